// The framework's font list: the fonts the asset configuration names, each a glyph table file
// kept whole in memory and a texture held through the resource cache, and the glyph look-up by
// character code that the UI text renderer draws with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"

namespace vrx {

class Texture;

// Glyph table file layout (little-endian): glyph count (u32) at 8, default font size (u16) at 12,
// glyph margin (i16) at 14, glyph records from 40, sorted by ascending code.
inline constexpr uint32_t kFontHeaderSize = 40;
inline constexpr uint32_t kFontGlyphSize = 24;
inline constexpr uint32_t kFontDefaultSize = 48;
inline constexpr uint32_t kFontGlyphMarginOffset = 14;

class Font : public Singleton<Font> {
 public:
  // One glyph record as stored: the UTF-16 code unit, then where the glyph lies in the font's
  // texture and how it is placed on the pen line.
  struct LetterInfo {
    uint32_t code;
    uint8_t flags;  // kLetterHalfWidth, kLetterLeftInCell, kLetterRightInCell
    uint8_t reserved0[3];
    uint16_t x;  // texture cell, texels
    uint8_t page;  // the texture channel the glyph is drawn in
    uint8_t reserved1;
    uint16_t y;
    uint16_t width;
    uint16_t height;
    int16_t bearingX;  // pixels at the font's base size
    int16_t offsetY;
    int16_t advance;
  };
  static constexpr uint8_t kLetterHalfWidth = 0x1;
  static constexpr uint8_t kLetterLeftInCell = 0x2;
  static constexpr uint8_t kLetterRightInCell = 0x4;

  struct Entry {
    uint8_t* fileData = nullptr;       // the whole glyph table file (framework allocator)
    const uint8_t* header = nullptr;   // fileData
    const LetterInfo* glyphs = nullptr; // fileData + 40
    uint32_t glyphCount = 0;           // as many records as the file really holds
    uint32_t searchStep = 0;           // half the smallest power of two not below the count
    Texture* texture = nullptr;        // held through the resource cache
    uint32_t fontSize = kFontDefaultSize;
  };

  Font() = default;
  ~Font() override;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Loads every font of the asset configuration: 0 on success, 1 on failure (fonts loaded before
  // the failure stay until Finalize).
  int32_t Initialize();
  // Releases every font; 0.
  int32_t Finalize();

  // The record of `code` in font `index`, or null.
  const LetterInfo* FindGlyph(uint16_t code, uint32_t index) const;
  // The glyph margin of font 0's header, which fixed-pitch text subtracts from wide glyphs; 0
  // without fonts.
  int32_t GetGlyphMargin() const;

  uint32_t GetFontCount() const { return static_cast<uint32_t>(fonts_.GetCount()); }
  const Entry* GetEntry(uint32_t index) const { return index < GetFontCount() ? fonts_[index] : nullptr; }

  // Half the smallest power of two that is not below `count` (0 for 0 or 1).
  static uint32_t ComputeSearchStep(uint32_t count);

 private:
  static void DestroyEntry(Entry* entry);

  Array<Entry*> fonts_;
};
static_assert(sizeof(Font::LetterInfo) == kFontGlyphSize);
static_assert(offsetof(Font::LetterInfo, x) == 8 && offsetof(Font::LetterInfo, y) == 12);
static_assert(offsetof(Font::LetterInfo, advance) == 22);

}  // namespace vrx
