// Writes font glyph table files (".fnt"): a 40-byte header with the glyph count and the default
// font size, then 24-byte glyph records. It can also make broken files (a count that claims more
// records than are stored, a file cut short), so that the reader's refusals are tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools::font {

inline constexpr uint32_t kHeaderSize = 40;
inline constexpr uint32_t kGlyphSize = 24;

struct Glyph {
  uint32_t code = 0;
  uint8_t metrics[20] = {};  // bytes 4 to 23 of the record, stored as given
};

struct Description {
  uint16_t defaultSize = 48;
  std::vector<Glyph> glyphs;  // stored in this order (the engine expects ascending codes)
  // Test-only: stored in place of the real glyph count, and a cut of the file.
  std::optional<uint32_t> glyphCount;
  std::optional<uint64_t> truncateTo;
};

// `count` glyphs with the codes first, first + step, first + 2 step, ...; each record's metric
// bytes hold the low byte of its index, so a found record can be told apart.
std::vector<Glyph> MakeGlyphs(uint32_t count, uint32_t first, uint32_t step);

std::vector<uint8_t> WriteFont(const Description& description);

// Writes the file to `path`, creating missing folders.
bool WriteFontFile(const std::string& path, const Description& description, std::string* error);

}  // namespace tools::font
