#include "tools/font_writer/font_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace tools::font {
namespace {

void PutU32(std::vector<uint8_t>& out, uint64_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<Glyph> MakeGlyphs(uint32_t count, uint32_t first, uint32_t step) {
  std::vector<Glyph> glyphs(count);
  for (uint32_t i = 0; i < count; ++i) {
    glyphs[i].code = first + i * step;
    std::memset(glyphs[i].metrics, static_cast<int>(i & 0xFF), sizeof glyphs[i].metrics);
  }
  return glyphs;
}

std::vector<uint8_t> WriteFont(const Description& description) {
  std::vector<uint8_t> out(kHeaderSize + kGlyphSize * description.glyphs.size(), 0);
  std::memcpy(out.data(), "FONT", 4);
  PutU32(out, 8, description.glyphCount.value_or(static_cast<uint32_t>(description.glyphs.size())));
  out[12] = static_cast<uint8_t>(description.defaultSize);
  out[13] = static_cast<uint8_t>(description.defaultSize >> 8);
  for (size_t i = 0; i < description.glyphs.size(); ++i) {
    const uint64_t at = kHeaderSize + kGlyphSize * i;
    PutU32(out, at, description.glyphs[i].code);
    std::memcpy(&out[at + 4], description.glyphs[i].metrics, sizeof description.glyphs[i].metrics);
  }
  if (description.truncateTo && *description.truncateTo < out.size()) out.resize(*description.truncateTo);
  return out;
}

bool WriteFontFile(const std::string& path, const Description& description, std::string* error) {
  const std::filesystem::path target(path);
  std::error_code code;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), code);
  const std::vector<uint8_t> bytes = WriteFont(description);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    if (error != nullptr) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tools::font
