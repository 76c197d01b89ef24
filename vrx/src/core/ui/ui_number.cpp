/*
 * Draws a short text as a row of textured cells, one pooled glyph per character that the glyph
 * order contains. Changes to the text or the sheet rectangle set layoutNeeded, and the next
 * OnUpdate runs LayoutGlyphs before it computes the final matrices. The layout fixes each glyph's
 * texture rectangle, priority offset and local matrix, with the pivot's alignment already
 * multiplied in, while the box and world matrices are applied afresh at every update. A changed
 * width, height or pivot therefore needs a new layout as well. The base class draws the first
 * usedGlyphs_ entries of the pool.
 */
#include "core/ui/ui_number.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_json.h"
#include "core/ui/ui_layout.h"

namespace vrx::ui {
namespace {

// Which point of the box the pivot puts on the origin, as fractions of its width and height.
// Unlike the centred kinds, codes outside 0 to 8 act as code 0.
Vector2 PivotFactors(int32_t pivot) {
  // Pivot 3, for example, is (1, 1): a box of 200 x 50 is shifted by (-200, -50), which puts its
  // far corner on the origin.
  static constexpr float kFactors[9][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.5f},
                                           {1.0f, 0.5f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}};
  if (pivot < 0 || pivot > 8) return Vector2(0.0f, 0.0f);
  return Vector2(kFactors[pivot][0], kFactors[pivot][1]);
}

// The integer part of a layout position, held to the int range (NaN gives 0).
int32_t IntegerPart(float value) {
  if (!(value == value)) return 0;
  // INT_MAX has no exact float, so the test uses 2^31, the first value too large. Casting a float
  // outside the int range is undefined, hence both limits come before the cast.
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int32_t>(value);
}

// The distance between two bounds, without overflow.
float Extent(int32_t least, int32_t greatest) {
  // A double holds every int32_t exactly, and the difference of two of them too; the int
  // subtraction could overflow.
  return static_cast<float>(std::fabs(static_cast<double>(greatest) - static_cast<double>(least)));
}

}  // namespace

float Number::NumRenderer::GetSortDepth() { return owner_->sortDepth + priorityOffset; }

// The texel offset is zero because textureRect already names the glyph's own cell.
void Number::NumRenderer::WriteInstance(ShaderConst::Instance* out) { WriteCell(out, color, Vector2(0.0f, 0.0f)); }

Number::Number() {
  width = 96.0f;
  height = 96.0f;
  if (MeshInstance* instance = GetMeshInstance()) instance->SetWorldMatrix(&drawMatrix);
}

// The glyphs are left out because each renderer points at its owner. The copy fills a pool of its
// own, so colours and offsets set on single glyphs of the source are not carried over.
Number::Number(const Number& other)
    : SheetItem(other),
      drawMatrix(other.drawMatrix),
      sheetRect(other.sheetRect),
      rows(other.rows),
      columns(other.columns),
      numberFlags(other.numberFlags),
      glyphOrder(other.glyphOrder),
      spacing(other.spacing),
      text(other.text),
      priorityAdvance(other.priorityAdvance) {
  if (MeshInstance* instance = GetMeshInstance()) instance->SetWorldMatrix(&drawMatrix);
  LayoutGlyphs();
}

Number::~Number() {
  for (NumRenderer*& glyph : glyphs_) ReleaseAndClear(glyph);
  glyphs_.RemoveAll();
}

const char* Number::SetValue(int32_t value) {
  layoutNeeded = true;
  // Sixteen characters are enough for the longest value, "-2147483648" with 11. With the default
  // glyph order the minus sign has no cell, so -42 shows "42" shifted right by one pitch.
  StaticString<16> digits;
  digits.Format("%d", value);
  if (char* buffer = text.Resize(digits.GetLength())) std::memcpy(buffer, digits.CStr(), digits.GetLength());
  return text.CStr();
}

Number::NumRenderer* Number::TakeGlyph(uint32_t index) {
  if (index < glyphs_.GetCount()) return glyphs_[index];
  auto* glyph = new (std::nothrow) NumRenderer(this);
  // Add is expected to return the new count, so any other result means the glyph was not stored
  // and is still ours to delete. This relies on `index` never skipping past the pool's end;
  // LayoutGlyphs raises it by one at a time.
  if (glyph == nullptr || glyphs_.Add(glyph) != static_cast<uint64_t>(index) + 1) {
    VRX_LOG(3, "ui::Number: no memory for the glyphs of %s", name.CStr());
    delete glyph;
    return nullptr;
  }
  return glyph;
}

void Number::LayoutGlyphs() {
  // The old result is cleared before the grid test, so a grid without rows or columns shows
  // nothing instead of the previous text. The test also guards the two divisions below.
  usedGlyphs_ = 0;
  bounds_ = Bounds();
  layoutNeeded = false;
  if (rows <= 0 || columns <= 0) return;
  const float cellWidth = sheetRect.z / static_cast<float>(columns);
  const float cellHeight = sheetRect.w / static_cast<float>(rows);
  const char* characters = text.CStr();
  const uint32_t length = text.GetLength();
  const char* order = glyphOrder.CStr();
  const uint32_t orderLength = glyphOrder.GetLength();
  for (uint32_t i = 0; i < length; ++i) {
    // A character outside the glyph order keeps its place: the next glyph stays at its own index.
    const void* found = std::memchr(order, characters[i], orderLength);
    if (found == nullptr) continue;
    // memchr finds the first match, so a character listed twice in the glyph order uses its
    // earlier cell.
    const auto cell = static_cast<int32_t>(static_cast<const char*>(found) - order);
    NumRenderer* glyph = TakeGlyph(usedGlyphs_);
    // Without memory the run is cut short here; the glyphs laid out so far are still aligned and
    // drawn.
    if (glyph == nullptr) break;
    glyph->priorityOffset = static_cast<float>(i) * priorityAdvance;
    // Cells count row by row: with 10 columns, cell 13 is column 3 of row 1. The row count only
    // sets the cell height, so the glyph order should not be longer than rows x columns.
    glyph->textureRect = vmath::Vector4(static_cast<float>(cell % columns) * cellWidth + sheetRect.x,
                                        static_cast<float>(cell / columns) * cellHeight + sheetRect.y, cellWidth,
                                        cellHeight);
    // One texel is one layout unit. With spacing 2 and cells 9.6 wide, the character at index 2
    // starts at 2 x 11.6 = 23.2.
    const float u = (static_cast<float>(spacing) + cellWidth) * static_cast<float>(i);
    // The half-cell shift makes a unit quad centred on its origin cover u to u + cellWidth after
    // scaling.
    glyph->localMatrix = vmath::Matrix4::Translation(vmath::Vector3(u + glyph->offset.x + 0.5f * cellWidth,
                                                                    glyph->offset.y + 0.5f * cellHeight, 0.0f)) *
                         vmath::Matrix4::Scale(vmath::Vector3(cellWidth, cellHeight, 1.0f));
    // The bounds ignore the glyph's offset and drop fractions: "42" on the default sheet ends at
    // 19.2, stored as 19.
    bounds_.minX = std::min(bounds_.minX, IntegerPart(u));
    bounds_.minY = std::min(bounds_.minY, 0);
    bounds_.maxX = std::max(bounds_.maxX, IntegerPart(u + cellWidth));
    bounds_.maxY = std::max(bounds_.maxY, IntegerPart(cellHeight));
    ++usedGlyphs_;
  }
  // The alignment depends on the bounds of the whole run, hence a second pass. bounds_ itself
  // stays unaligned.
  const vmath::Matrix4 alignment = GetAlignmentMatrix();
  for (uint32_t i = 0; i < usedGlyphs_; ++i) glyphs_[i]->localMatrix = alignment * glyphs_[i]->localMatrix;
}

vmath::Matrix4 Number::GetBoxMatrix() const {
  const Vector2 factors = PivotFactors(pivot);
  return vmath::Matrix4::Translation(vmath::Vector3(-factors.x * width, -factors.y * height, 0.0f));
}

vmath::Matrix4 Number::GetAlignmentMatrix() const {
  const Vector2 factors = PivotFactors(pivot);
  // Empty bounds hold INT_MAX and INT_MIN, whose distance would be enormous, so the run counts as
  // 0 x 0.
  const bool empty = bounds_.IsEmpty();
  const float runWidth = empty ? 0.0f : Extent(bounds_.minX, bounds_.maxX);
  const float runHeight = empty ? 0.0f : Extent(bounds_.minY, bounds_.maxY);
  // For a 96 wide box, a run of 19 and pivot 1, the shift is 77; the box matrix then takes off 96,
  // so the run spans -19 to 0. A run larger than the box gives a negative shift and overhangs it.
  return vmath::Matrix4::Translation(
      vmath::Vector3((width - runWidth) * factors.x, (height - runHeight) * factors.y, 0.0f));
}

void Number::OnUpdate(float, Layout* layout) {
  // Must come first, since the layout rewrites the local matrices and the used count read below.
  if (layoutNeeded) LayoutGlyphs();
  // Row-vector local x box x world x view-projection, written for column vectors.
  const vmath::Matrix4 placed = worldMatrix * GetBoxMatrix();
  const vmath::Matrix4 toScreen = layout != nullptr ? layout->viewProjection * placed : placed;
  for (uint32_t i = 0; i < usedGlyphs_; ++i) glyphs_[i]->finalMatrix = toScreen * glyphs_[i]->localMatrix;
}

void Number::SetAnimationValue(uint32_t target, const float value[4]) {
  if (target != kTargetNumberSheetRect) {
    Item::SetAnimationValue(target, value);
    return;
  }
  // The width and height change too, and with them the cell size and the pitch, so the whole run
  // is laid out again.
  sheetRect = vmath::Vector4(value[0], value[1], value[2], value[3]);
  layoutNeeded = true;
}

void Number::GetWorldQuad(vmath::Vector3* corner0, vmath::Vector3* corner1, vmath::Vector3* corner2,
                          vmath::Vector3* corner3) const {
  const vmath::Matrix4 placed = worldMatrix * GetBoxMatrix();
  if (bounds_.IsEmpty()) {
    const vmath::Vector3 origin = placed.GetTranslation();
    *corner0 = *corner1 = *corner2 = *corner3 = origin;
    return;
  }
  // The alignment is applied here because bounds_ does not contain it, unlike the glyphs' local
  // matrices.
  const vmath::Matrix4 matrix = placed * GetAlignmentMatrix();
  auto place = [&matrix](int32_t x, int32_t y) {
    const vmath::Vector4 p = matrix * vmath::Vector4(static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f);
    return vmath::Vector3(p.x, p.y, p.z);
  };
  *corner0 = place(bounds_.minX, bounds_.minY);
  *corner1 = place(bounds_.maxX, bounds_.minY);
  *corner2 = place(bounds_.minX, bounds_.maxY);
  *corner3 = place(bounds_.maxX, bounds_.maxY);
}

void Number::GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const {
  *min = vmath::Vector3(0.0f, 0.0f, 0.0f);
  *max = vmath::Vector3(width, height, 0.0f);
  *matrix = worldMatrix * GetBoxMatrix();
}

void Number::ReadProperties(const JSON& node) {
  Item::ReadProperties(node);
  ReadSheetKeys(node, "tex");
  // A node without a grid gets 0 rows and columns and lays out nothing until a preset's
  // CopyProperties supplies them.
  rows = JSON::GetInt(node, "row", 0);
  columns = JSON::GetInt(node, "column", 0);
  numberFlags = JSON::GetInt(node, "number_flag", 0);
  if (const char* order = ReadText(node, "number_order")) glyphOrder = order;
  spacing = JSON::GetInt(node, "number_spacing", 0);
  priorityAdvance = JSON::GetFloat(node, "prio_advance", 0.0f);
  if (const char* shown = ReadText(node, "str")) text = shown;
  const JSON rect = FindMember(node, "uv");
  if (rect.IsValid()) sheetRect = ReadTexelRect(rect);
  // Comes after ReadSheetKeys, which sets the name and declared size used here. With a preset,
  // CopySheet loads the font's texture instead.
  if (presetName.IsEmpty()) LoadTexture(textureName.CStr(), declaredTextureWidth, declaredTextureHeight);
  layoutNeeded = true;
}

void Number::WriteProperties(JSONImpl& writer) const {
  Item::WriteProperties(writer);
  WriteSheetKeys(writer, "tex");
  writer.WriteInt("row", rows);
  writer.WriteInt("column", columns);
  writer.WriteInt("number_flag", numberFlags);
  writer.WriteString("number_order", glyphOrder.CStr());
  writer.WriteInt("number_spacing", spacing);
  writer.WriteFloat("prio_advance", priorityAdvance);
  writer.WriteString("str", text.CStr());
  // WriteSheetKeys leaves this key out although ReadSheetKeys reads it.
  writer.WriteInt("blend", blend);
  WriteTexelRect(writer, "uv", sheetRect);
}

// The preset must be a Number, as the cast is unchecked. Text, spacing, box size and pivot stay
// the item's own.
void Number::CopyProperties(const Item& preset) {
  const auto& font = static_cast<const Number&>(preset);
  CopySheet(font);
  sheetRect = font.sheetRect;
  rows = font.rows;
  columns = font.columns;
  glyphOrder = font.glyphOrder.CStr();
  layoutNeeded = true;
}

// A source must be a Number. The result is null when memory runs out.
Item* CreateNumber(const Item* source) {
  if (source == nullptr) return new (std::nothrow) Number();
  return new (std::nothrow) Number(static_cast<const Number&>(*source));
}

}  // namespace vrx::ui
