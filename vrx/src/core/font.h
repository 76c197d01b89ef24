// The framework's font list: the fonts the asset configuration names, each a glyph table file
// kept whole in memory and a texture held through the resource cache, and the glyph look-up by
// character code that the UI text renderer draws with.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_singleton.h"

namespace vrx {

class Texture;

// Glyph table file layout (little-endian): glyph count (u32) at 8, default font size (u16) at 12,
// glyph records from 40, sorted by ascending code.
inline constexpr uint32_t kFontHeaderSize = 40;
inline constexpr uint32_t kFontGlyphSize = 24;
inline constexpr uint32_t kFontDefaultSize = 48;

// One glyph record: the UTF-16 code unit, then the placement and metrics the text renderer reads.
struct FontGlyph {
  uint32_t code;
  uint8_t metrics[20];
};
static_assert(sizeof(FontGlyph) == kFontGlyphSize);

class Font : public Singleton<Font> {
 public:
  struct Entry {
    uint8_t* fileData = nullptr;       // the whole glyph table file (framework allocator)
    const uint8_t* header = nullptr;   // fileData
    const FontGlyph* glyphs = nullptr; // fileData + 40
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
  const FontGlyph* FindGlyph(uint16_t code, uint32_t index) const;

  uint32_t GetFontCount() const { return static_cast<uint32_t>(fonts_.GetCount()); }
  const Entry* GetEntry(uint32_t index) const { return index < GetFontCount() ? fonts_[index] : nullptr; }

  // Half the smallest power of two that is not below `count` (0 for 0 or 1).
  static uint32_t ComputeSearchStep(uint32_t count);

 private:
  static void DestroyEntry(Entry* entry);

  Array<Entry*> fonts_;
};

}  // namespace vrx
