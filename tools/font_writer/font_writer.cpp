#include "tools/font_writer/font_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace tools::font {
namespace {

void PutU32(std::vector<uint8_t>& out, uint64_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutU16(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

Glyph MakeGlyph(const Letter& letter) {
  Glyph glyph;
  glyph.code = letter.code;
  // Metric byte i is record byte i + 4.
  uint8_t* m = glyph.metrics;
  m[0] = letter.flags;
  PutU16(m + 4, letter.x);
  m[6] = letter.page;
  PutU16(m + 8, letter.y);
  PutU16(m + 10, letter.width);
  PutU16(m + 12, letter.height);
  PutU16(m + 14, static_cast<uint16_t>(letter.bearingX));
  PutU16(m + 16, static_cast<uint16_t>(letter.offsetY));
  PutU16(m + 18, static_cast<uint16_t>(letter.advance));
  return glyph;
}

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
  PutU16(&out[12], description.defaultSize);
  PutU16(&out[14], static_cast<uint16_t>(description.glyphMargin));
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
