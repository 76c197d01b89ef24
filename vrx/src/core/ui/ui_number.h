// The number item of a UI layout: a short string (as a rule a decimal number) drawn with glyphs
// cut from one glyph sheet, a texture whose grid cells hold the characters of the item's glyph
// order. Glyphs keep their texel size, advance by a fixed pitch and may step their draw priority
// glyph by glyph. Fonts are shared through preset layouts.
#pragma once

#include <climits>
#include <cstdint>

#include "core/ui/ui_sheet_item.h"
#include "core/text/vrx_string.h"

namespace vrx::ui {

inline constexpr uint32_t kNumberTypeHash = 0x6EC3E59D;  // the name hash of "Number"

// The animation track a number adds to the item's: the sheet rectangle.
inline constexpr uint32_t kTargetNumberSheetRect = 6;

class Number : public SheetItem {
 public:
  // One glyph. Code may tint or displace single glyphs through their colour and offset; the
  // number sets neither after creating the renderer.
  class NumRenderer : public CellRenderer {
   public:
    explicit NumRenderer(Number* owner) : CellRenderer(owner) {}
    // The item's sort depth plus the glyph's priority offset.
    float GetSortDepth() override;
    // The glyph colour times the item's colour and alpha.
    void WriteInstance(ShaderConst::Instance* out) override;

    vmath::Vector4 color{1.0f, 1.0f, 1.0f, 1.0f};
    Vector2 offset{0.0f, 0.0f};  // layout units
    float priorityOffset = 0.0f;
  };

  // The glyph bounds of the last layout, in layout units; empty (least above greatest) when no
  // glyph was laid out.
  struct Bounds {
    int32_t minX = INT_MAX;
    int32_t minY = INT_MAX;
    int32_t maxX = INT_MIN;
    int32_t maxY = INT_MIN;
    bool IsEmpty() const { return minX > maxX || minY > maxY; }
  };

  // Ten digits "0123456789" in one row of a 96 x 96 sheet, no text.
  Number();
  // The sheet copy with every value of the number but its glyph pool, then laid out at once.
  Number(const Number& other);
  // Hands every pooled glyph to the render device's deferred release.
  ~Number() override;

  // Lays the glyphs out when needed, then computes their final matrices.
  void OnUpdate(float dt, Layout* layout) override;
  uint32_t GetTypeHash() const override { return kNumberTypeHash; }
  const char* GetTypeName() const override { return "Number"; }
  // Track 6: the sheet rectangle (laid out again); other tracks the item's.
  void SetAnimationValue(uint32_t target, const float value[4]) override;
  // The corners of the glyph bounds, placed by the alignment, box and world matrices; all four
  // at the box's origin while no glyph is laid out.
  void GetWorldQuad(vmath::Vector3* corner0, vmath::Vector3* corner1, vmath::Vector3* corner2,
                    vmath::Vector3* corner3) const override;
  // The box from (0, 0) to (width, height), placed by world x box matrix.
  void GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const override;
  // The item's keys, then the number's; without a preset the sheet is loaded.
  void ReadProperties(const JSON& node) override;
  void WriteProperties(JSONImpl& writer) const override;
  // The preset is the font: its texture, sheet rectangle, grid and glyph order.
  void CopyProperties(const Item& preset) override;

  // Shows `value` in decimal ("%d"), laid out at the next update; returns the text.
  const char* SetValue(int32_t value);
  // Lays the glyphs of the text out now: one per character found in the glyph order, at a pitch
  // of spacing + cell width by character index. A grid without rows or columns lays out nothing.
  void LayoutGlyphs();

  // The translation that puts the pivot's point of the box on the origin.
  vmath::Matrix4 GetBoxMatrix() const;
  // The translation that moves the glyph run within the box so that the pivot places the run.
  vmath::Matrix4 GetAlignmentMatrix() const;
  const Bounds& GetBounds() const { return bounds_; }
  const Array<NumRenderer*>& GetGlyphs() const { return glyphs_; }
  uint32_t GetUsedGlyphCount() const { return usedGlyphs_; }

  // The world matrix of the mesh instance; never changed.
  vmath::Matrix4 drawMatrix = vmath::Matrix4::Identity();
  // The glyph grid in texels: x, y its corner, z its width, w its height.
  vmath::Vector4 sheetRect{0.0f, 0.0f, 96.0f, 96.0f};
  int32_t rows = 1;
  int32_t columns = 10;
  // Kept and written back for the game; the number does not read them.
  int32_t numberFlags = 0;
  // The character of each grid cell, row by row.
  StaticString<64> glyphOrder{"0123456789"};
  // Extra advance between glyphs, layout units.
  int32_t spacing = 0;
  // After changing it, set layoutNeeded or call LayoutGlyphs.
  String text;
  // Sort-depth offset per character index.
  float priorityAdvance = 0.0f;
  bool layoutNeeded = false;

 protected:
  uint32_t GetCellCount() const override { return usedGlyphs_; }
  CellRenderer* GetCell(uint32_t index) override { return glyphs_[index]; }

 private:
  // The glyph at `index` of the pool, made when the pool is shorter; null without memory.
  NumRenderer* TakeGlyph(uint32_t index);

  Bounds bounds_;
  // Owned; only grows. Glyphs from the used count on wait for a longer text.
  Array<NumRenderer*> glyphs_;
  uint32_t usedGlyphs_ = 0;
};

Item* CreateNumber(const Item* source);

}  // namespace vrx::ui
