// Writes font glyph table files (".fnt"): a 40-byte header with the glyph count, the default
// font size and the glyph margin, then 24-byte glyph records. It can also make broken files (a count that claims more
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

// A glyph's placement, as the text layout reads it: stored at the record offsets the engine's
// Font::LetterInfo names.
struct Letter {
  uint32_t code = 0;
  uint8_t flags = 0;  // 0x1 half width, 0x2 left in a fixed cell, 0x4 right in a fixed cell
  uint16_t x = 0;     // texture cell, texels
  uint16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t page = 0;
  int16_t bearingX = 0;
  int16_t offsetY = 0;
  int16_t advance = 0;
};

// The record of a letter.
Glyph MakeGlyph(const Letter& letter);

struct Description {
  uint16_t defaultSize = 48;
  int16_t glyphMargin = 0;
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
