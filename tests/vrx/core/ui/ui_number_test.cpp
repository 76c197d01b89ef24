// UI numbers: glyph layout from the sheet grid (pitch, gaps, pivots, priorities), grids without
// rows or columns, presets as fonts, the glyph records and the texture reference kept by
// LoadTexture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "ui_render_fixture.h"

namespace ui_number_test {
namespace {

using vrx::ui::Layout;
using vrx::ui::Number;
using UiNumberTest = ui_render_fixture::UiRenderFixture;

// Checks numbers at three depths: bare objects built by NewDigits and laid out directly, numbers
// loaded from layout text with or without a preset, and the bytes their glyphs write for
// rendering. Setting a value or text marks or requires a new layout, OnUpdate then gives the
// glyphs their final matrices, and CoveredX reads positions back from those. Numbers from
// NewDigits belong to the test and are deleted by it, while those found in an instanced layout go
// with that layout. The shaders are initialized before anything else in each test.
std::string NumberLayout(const std::vector<std::string>& numbers) {
  return ui_render_fixture::KindLayout(vrx::ui::kNumberTypeHash, numbers);
}

// A number on a sheet of ten 32 x 32 digits in one row.
Number* NewDigits(const char* order = "0123456789") {
  // Made outside a layout and without a texture, so the caller has to delete it. A cell is 320 /
  // 10 = 32 wide and 32 / 1 = 32 high.
  auto* number = static_cast<Number*>(vrx::ui::CreateNumber(nullptr));
  number->sheetRect = vmath::Vector4(0.0f, 0.0f, 320.0f, 32.0f);
  number->rows = 1;
  number->columns = 10;
  number->glyphOrder = order;
  return number;
}

// The x range glyph `index` covers under its final matrix.
std::pair<float, float> CoveredX(const Number& number, uint32_t index) {
  // The matrix maps a unit square centred on the origin to the glyph, so the points x = -0.5 and x
  // = 0.5 land on its left and right edges.
  const vmath::Matrix4& matrix = number.GetGlyphs()[index]->finalMatrix;
  return {(matrix * vmath::Vector4(-0.5f, 0.0f, 0.0f, 1.0f)).x, (matrix * vmath::Vector4(0.5f, 0.0f, 0.0f, 1.0f)).x};
}

void ExpectCoveredX(const Number& number, uint32_t index, float from, float to) {
  const auto range = CoveredX(number, index);
  EXPECT_NEAR(range.first, from, 1e-4f) << "glyph " << index;
  EXPECT_NEAR(range.second, to, 1e-4f) << "glyph " << index;
}

TEST_F(UiNumberTest, GlyphsAdvanceByPitchFromTheirCharacterIndexAndThePivotPlacesTheRun) {
  InitializeWithGameShaders();
  Number* number = NewDigits();
  EXPECT_STREQ(number->SetValue(120), "120");
  // Setting the value does not place anything yet; glyphs and bounds are read after this call.
  number->OnUpdate(0.0f, nullptr);
  ASSERT_EQ(number->GetUsedGlyphCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) ExpectCoveredX(*number, i, 32.0f * i, 32.0f * i + 32.0f);
  // Source rectangles are in texels: the digit's place in the order times the cell width of 32.
  EXPECT_FLOAT_EQ(number->GetGlyphs()[0]->textureRect.x, 32.0f);  // '1'
  EXPECT_FLOAT_EQ(number->GetGlyphs()[1]->textureRect.x, 64.0f);  // '2'
  EXPECT_FLOAT_EQ(number->GetGlyphs()[2]->textureRect.x, 0.0f);   // '0'
  EXPECT_FLOAT_EQ(number->GetGlyphs()[2]->textureRect.z, 32.0f);
  EXPECT_EQ(number->GetBounds().maxX, 96);

  // The run, not the box, is placed: its right edge on the origin for pivot 1, its centre for 8.
  const struct {
    int32_t pivot;
    float from;
    float top;
  } pivots[] = {{1, -96.0f, 0.0f}, {8, -48.0f, -16.0f}, {3, -96.0f, -32.0f}, {9, 0.0f, 0.0f}};
  // The box is made larger than the run on purpose. Placed by the box, pivot 1 would start at -200
  // and pivot 8 at -100; placed by the run of 96 they start at -96 and -48.
  number->width = 200.0f;
  number->height = 50.0f;
  for (const auto& c : pivots) {
    SCOPED_TRACE(c.pivot);
    number->pivot = c.pivot;
    // pivot is a plain field, so changing it moves nothing until the glyphs are laid out again.
    number->LayoutGlyphs();
    number->OnUpdate(0.0f, nullptr);
    ExpectCoveredX(*number, 0, c.from, c.from + 32.0f);
    ExpectCoveredX(*number, 2, c.from + 64.0f, c.from + 96.0f);
    // The point y = -0.5 is the top edge: 0 for pivot 1, -16 for the vertical centre of a 32 high
    // run, -32 where the bottom edge sits on the origin.
    const vmath::Vector4 top = number->GetGlyphs()[0]->finalMatrix * vmath::Vector4(0.0f, -0.5f, 0.0f, 1.0f);
    EXPECT_NEAR(top.y, c.top, 1e-4f);
    vmath::Vector3 corners[4];
    number->GetWorldQuad(&corners[0], &corners[1], &corners[2], &corners[3]);
    // The world quad follows the run of three pitches too, and not the width of 200.
    EXPECT_NEAR(corners[0].x, c.from, 1e-4f);
    EXPECT_NEAR(corners[3].x, c.from + 96.0f, 1e-4f);
  }

  // The same value again is laid out again: a sheet changed meanwhile shows.
  number->pivot = 0;
  number->sheetRect = vmath::Vector4(0.0f, 32.0f, 320.0f, 32.0f);
  number->SetValue(120);
  // Treating an equal value as no change would leave the glyphs on the old sheet row.
  EXPECT_TRUE(number->layoutNeeded);
  number->OnUpdate(0.0f, nullptr);
  EXPECT_FLOAT_EQ(number->GetGlyphs()[0]->textureRect.y, 32.0f);

  // -45 without '-' in the order: the first pitch stays empty and the digits keep indices 1, 2.
  number->sheetRect = vmath::Vector4(0.0f, 0.0f, 320.0f, 32.0f);
  number->SetValue(-45);
  number->OnUpdate(0.0f, nullptr);
  ASSERT_EQ(number->GetUsedGlyphCount(), 2u);
  ExpectCoveredX(*number, 0, 32.0f, 64.0f);
  ExpectCoveredX(*number, 1, 64.0f, 96.0f);
  EXPECT_FLOAT_EQ(number->GetGlyphs()[0]->textureRect.x, 128.0f);  // '4'
  // The bounds begin at the first glyph drawn, not at the empty pitch before it.
  EXPECT_EQ(number->GetBounds().minX, 32);
  EXPECT_EQ(number->GetGlyphs().GetCount(), 3u);  // the pool keeps the third renderer

  // A spacing of -4 on 32-texel cells gives a pitch of 28; priorities step per character index.
  number->spacing = -4;
  number->priorityAdvance = 0.1f;
  number->sortDepth = 5.0f;
  // Written to the field without SetValue, so the layout has to be requested on the next line.
  number->text = "1x2";  // 'x' is in no cell: a gap of one pitch
  number->LayoutGlyphs();
  number->OnUpdate(0.0f, nullptr);
  ASSERT_EQ(number->GetUsedGlyphCount(), 2u);
  ExpectCoveredX(*number, 0, 0.0f, 32.0f);
  // '2' has character index 2 and starts at 2 * 28 = 56. It still covers 32 units, as the spacing
  // changes the advance and not the glyph size.
  ExpectCoveredX(*number, 1, 56.0f, 88.0f);
  EXPECT_FLOAT_EQ(number->GetGlyphs()[0]->GetSortDepth(), 5.0f);
  // The step counts characters, not glyphs: the second glyph has index 2, so 5.0 + 2 * 0.1 = 5.2.
  EXPECT_FLOAT_EQ(number->GetGlyphs()[1]->GetSortDepth(), 5.2f);
  delete number;
}

TEST_F(UiNumberTest, AGridWithoutRowsOrColumnsLaysOutNoGlyph) {
  InitializeWithGameShaders();
  Number* number = NewDigits();
  // Starts with one visible glyph, so the zero counts below show that an earlier layout is dropped
  // and not left standing.
  number->SetValue(7);
  number->OnUpdate(0.0f, nullptr);
  ASSERT_EQ(number->GetUsedGlyphCount(), 1u);
  // A zero on either side, and a negative count, which a test for zero alone would let through.
  const int32_t grids[][2] = {{0, 10}, {1, 0}, {-1, 10}};
  for (const auto& grid : grids) {
    number->rows = grid[0];
    number->columns = grid[1];
    number->SetValue(42);
    number->OnUpdate(0.0f, nullptr);
    EXPECT_EQ(number->GetUsedGlyphCount(), 0u);
    EXPECT_TRUE(number->GetBounds().IsEmpty());
    vmath::Vector3 corners[4];
    number->GetWorldQuad(&corners[0], &corners[1], &corners[2], &corners[3]);
    // Left and right corners coincide: an empty run has a quad of no width, despite the value 42.
    EXPECT_FLOAT_EQ(corners[3].x, corners[0].x);
  }
  delete number;
}

TEST_F(UiNumberTest, ANumberNamingAPresetTakesItsFontAndKeepsItsOwnTextSizeAndPivot) {
  InitializeWithGameShaders();
  // Half as wide as the 320 that the font preset declares, which is where its horizontal scale of
  // 320 / 160 = 2 comes from.
  WriteTexture("digits", 160, 64);
  WriteLayout("layout/number_preset.lay",
              NumberLayout({R"("name": "font", "tex": "digits", "tex_w": 320, "row": 2, "column": 5,
                             "number_order": "9876543210", "uv": {"x": 0, "y": 0, "z": 160, "w": 64})",
                            R"("name": "plain", "tex": "digits", "row": 2, "column": 5,
                             "uv": {"x": 0, "y": 0, "z": 160, "w": 64})"}));
  // The presets have to be registered before the layout that names them is instanced.
  ASSERT_TRUE(manager_.AddPresetLayout("layout/number_preset.lay"));
  // The rows, columns, order and uv given for hp differ from the preset's, so the checks can tell
  // which side won. Its text, size and pivot are the values that must survive.
  Layout* layout = Instance(NumberLayout({R"("name": "hp", "flag": 0, "alpha": 1, "preset": "font", "str": "42",
                                            "width": 50, "height": 20, "pivot": 1, "row": 7, "column": 7,
                                            "number_order": "01", "uv": {"x": 1, "y": 1, "z": 1, "w": 1})",
                                          R"("name": "mp", "flag": 0, "alpha": 1, "preset": "plain", "str": "9")"}),
                            4);
  ASSERT_NE(layout, nullptr);
  auto* hp = static_cast<Number*>(layout->root->Find("hp", 1, false));
  auto* mp = static_cast<Number*>(layout->root->Find("mp", 1, false));
  ASSERT_NE(hp, nullptr);
  ASSERT_NE(mp, nullptr);
  EXPECT_STREQ(hp->text.CStr(), "42");
  EXPECT_FLOAT_EQ(hp->width, 50.0f);
  EXPECT_EQ(hp->pivot, 1);
  EXPECT_EQ(hp->rows, 2);
  EXPECT_EQ(hp->columns, 5);
  EXPECT_STREQ(hp->glyphOrder.CStr(), "9876543210");
  EXPECT_FLOAT_EQ(hp->sheetRect.z, 160.0f);
  ASSERT_NE(hp->texture, nullptr);
  // Declared twice as wide as it is: doubled when the preset loads, doubled again in the copy.
  EXPECT_FLOAT_EQ(hp->texelScale.x, 4.0f);
  EXPECT_FLOAT_EQ(hp->texelScale.y, 1.0f);
  // The plain preset declares no width, so there is no factor to double.
  EXPECT_FLOAT_EQ(mp->texelScale.x, 1.0f);

  // '4' is cell 5 of "9876543210": row 1, column 0 of 32 x 32 cells.
  manager_.Update(0.0f);
  // The cells are 160 / 5 = 32 wide and 64 / 2 = 32 high. Cell 7 is in row 7 / 5 = 1, column 7 % 5
  // = 2, hence x = 64 and y = 32 for the second glyph.
  ASSERT_EQ(hp->GetUsedGlyphCount(), 2u);
  EXPECT_FLOAT_EQ(hp->GetGlyphs()[0]->textureRect.x, 0.0f);
  EXPECT_FLOAT_EQ(hp->GetGlyphs()[0]->textureRect.y, 32.0f);
  EXPECT_FLOAT_EQ(hp->GetGlyphs()[1]->textureRect.x, 64.0f);  // '2' is cell 7
  EXPECT_FLOAT_EQ(hp->GetGlyphs()[1]->textureRect.y, 32.0f);
}

TEST_F(UiNumberTest, EveryUsedGlyphWritesItsRecordAndReloadingKeepsOneTextureReference) {
  InitializeWithGameShaders();
  WriteTexture("digits", 320, 32);
  Layout* layout = Instance(NumberLayout({R"("name": "n", "flag": 0, "alpha": 0.5, "color": {"r": 0.5, "g": 1, "b": 1},
      "specular": {"r": 0.1, "g": 0.2, "b": 0.3}, "dfade_start": 3, "dfade_width": 0, "tex": "digits", "tex_sh": 2,
      "row": 1, "column": 10, "uv": {"x": 0, "y": 0, "z": 320, "w": 32}, "str": "305", "prio_advance": 0.5)"}),
                            5);
  ASSERT_NE(layout, nullptr);
  auto* number = static_cast<Number*>(layout->root->Find("n", 1, false));
  ASSERT_NE(number, nullptr);
  // Lays out "305", so that glyph 1 exists before it is tinted below.
  manager_.Update(0.0f);
  number->GetGlyphs()[1]->color = vmath::Vector4(1.0f, 0.5f, 1.0f, 0.5f);  // code tints one glyph
  vrx::Renderer* renderer = device_->Immediate();
  manager_.PrepareRender(renderer);
  // The three glyphs share one batch, each with a holder of its own.
  ASSERT_EQ(Batch(0)->GetHolders().GetCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Number::NumRenderer* glyph = number->GetGlyphs()[i];
    const std::vector<uint8_t> record = RendererRecord(0, glyph);
    // 128 bytes are 32 floats; FloatAt counts in floats, so index 16 is byte 64.
    ASSERT_EQ(record.size(), 128u);
    const vmath::Vector4 tint = i == 1 ? vmath::Vector4(1.0f, 0.5f, 1.0f, 0.5f) : vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    const vmath::Vector4& r = glyph->textureRect;
    // Number colour times glyph tint, component by component: for the middle glyph 0.5 * 1, 1 *
    // 0.5, 1 * 1 and alpha 0.5 * 0.5 = 0.25.
    const float expected[] = {0.5f * tint.x, tint.y, tint.z, 0.5f * tint.w,
                              r.x / 320.0f, r.y / 64.0f, r.z / 320.0f, r.w / 64.0f,
                              -1.0f, 3.0f, 0.0f, 0.0f};
    for (size_t k = 0; k < std::size(expected); ++k) EXPECT_FLOAT_EQ(FloatAt(record, 16 + k), expected[k]) << k;
    EXPECT_FLOAT_EQ(FloatAt(record, 3), glyph->finalMatrix.GetTranslation().x);
    // The green part of the specular colour, passed through unchanged.
    EXPECT_FLOAT_EQ(FloatAt(record, 30), 0.2f);
  }
  // Two characters on from the first: 2 * 0.5 = 1.
  EXPECT_FLOAT_EQ(number->GetGlyphs()[2]->GetSortDepth(), number->sortDepth + 1.0f);

  // A texel scale of 0 gives the transform (0, 0, 0, 0), as no texture does.
  number->texelScale = vrx::Vector2(0.0f, 2.0f);
  manager_.PrepareRender(renderer);
  const std::vector<uint8_t> zeroed = RendererRecord(0, number->GetGlyphs()[0]);
  ASSERT_EQ(zeroed.size(), 128u);
  for (size_t k = 20; k < 24; ++k) EXPECT_EQ(FloatAt(zeroed, k), 0.0f) << k;
  Number* bare = NewDigits();
  EXPECT_EQ(bare->GetTexelFactors().x, 0.0f);
  EXPECT_EQ(bare->GetTexelFactors().y, 0.0f);
  delete bare;

  // Loading by name twice and deleting the number leaves no reference behind: the texture goes.
  manager_.ReleaseLayout(layout);
  manager_.DestroyReleasedLayouts();
  manager_.UnregisterLayout(5);
  cache_->FlushDelayedRelease(true);
  // Releases are carried out over later frames, so several are run before the byte count is taken.
  for (int frame = 0; frame < 4; ++frame) {
    device_->Present(0);
    device_->RunReleasePass();
  }
  // Must be measured with the first "digits" texture gone; otherwise loading it again would not
  // raise the count.
  const int64_t before = device_->GetTextureBytes();
  Number* loader = NewDigits();
  loader->LoadTexture("digits", 0, 0);
  // The second load must not leave the reference of the first behind. An extra one would keep the
  // texture alive after the delete, and the final count would stay above the starting one.
  loader->LoadTexture("digits", 0, 0);
  ASSERT_NE(loader->texture, nullptr);
  EXPECT_TRUE(loader->textureOwned);
  EXPECT_GT(device_->GetTextureBytes(), before);
  delete loader;
  cache_->FlushDelayedRelease(true);
  for (int frame = 0; frame < 4; ++frame) {
    device_->Present(0);
    device_->RunReleasePass();
  }
  EXPECT_EQ(device_->GetTextureBytes(), before);
}

}  // namespace
}  // namespace ui_number_test
