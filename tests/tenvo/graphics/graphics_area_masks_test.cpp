// The battle-area mask over navigation grids made by the navigation writer (its margins, size,
// five-cell test and bounds, and the view-constant words it leads to) and the map mask's
// constants and draw over the Direct3D 11 stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "battle/field/battle_turn_area.h"
#include "graphics/visibility/graphics_area_masks.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "tenvo/support/graphics/graphics_screen_pass_fixture.h"
#include "tenvo/support/field/navigation_grid.h"
#include "shell/shell_loading_thread.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace graphics_area_masks_test {
namespace {

namespace d3d = plat::d3d11;
namespace g = tenvo::graphics;
namespace nav = tools::nav;
using navigation_test::LoadGrid;
using graphics_test::Floats;
using vrx::RenderDataFormat;

constexpr uint32_t kPixel = static_cast<uint32_t>(d3d::ShaderStage::Pixel);

// An area over the square of cells first..last at height 0.
tenvo::battle::TurnAreaInfo Cells(const vrx::SceneNavigationPath* path, int32_t first, int32_t last) {
  tenvo::battle::TurnAreaInfo area;
  area.path = path;
  area.minX = area.minZ = first;
  area.maxX = area.maxZ = last;
  return area;
}

class AreaMaskTest : public graphics_test::ScreenPassFixture {
 protected:
  // The texel at (column, row) of the mask's texture.
  static uint32_t Texel(const g::BattleAreaMask& mask, uint32_t column, uint32_t row) {
    auto* resource = static_cast<vrx::TextureDX11*>(mask.GetTexture())->GetResource();
    uint32_t texel = 0;
    std::memcpy(&texel,
                static_cast<const uint8_t*>(resource->GetSubresourceData(0)) + (row * mask.GetWidth() + column) * 4, 4);
    return texel;
  }
};

TEST_F(AreaMaskTest, TextureSizesArePowersOfTwoOfAtLeast32) {
  const struct {
    int32_t span;
    uint32_t size;
  } cases[] = {{-5, 32}, {0, 32}, {20, 32}, {32, 32}, {33, 64}, {50, 64}, {64, 64}, {65, 128}};
  for (const auto& c : cases) EXPECT_EQ(g::BattleAreaMask::TextureSize(c.span), c.size) << c.span;
}

TEST_F(AreaMaskTest, AnAreaIsRasterisedWithItsMarginsFiveCellTestAndBounds) {
  nav::Grid grid = nav::FlatGrid(200, 200);
  grid.originX = -50.0f;
  grid.originZ = 10.0f;
  // A hole at the diagonal neighbour (x + 1, z - 1) of cell (95, 96).
  grid.At(0, 96, 95) = nav::Grid::kHole;
  const auto path = LoadGrid(grid);
  g::BattleAreaMask mask;
  const tenvo::battle::TurnAreaInfo area = Cells(path.get(), 90, 100);
  ASSERT_TRUE(mask.Build(area, 0.5f));
  EXPECT_EQ(mask.GetWidth(), 64u);
  EXPECT_EQ(mask.GetHeight(), 64u);
  // First column and row 70; the bounds span the corners of the first and last texels.
  EXPECT_EQ(mask.minX, 70.0f - 50.0f);
  EXPECT_EQ(mask.minZ, 70.0f + 10.0f);
  EXPECT_EQ(mask.maxX - mask.minX, 63.0f);
  EXPECT_EQ(mask.maxZ - mask.minZ, 63.0f);
  EXPECT_EQ(Texel(mask, 20, 20), g::BattleAreaMask::kInside);
  EXPECT_EQ(Texel(mask, 95 - 70, 96 - 70), 0u);  // its diagonal neighbour is a hole
  EXPECT_EQ(Texel(mask, 96 - 70, 95 - 70), 0u);  // the hole itself
  EXPECT_EQ(Texel(mask, 95 - 70, 95 - 70), g::BattleAreaMask::kInside);
  // A wrong height is outside everywhere.
  tenvo::battle::TurnAreaInfo raised = area;
  raised.height = 3.0f;
  ASSERT_TRUE(mask.Build(raised, 0.5f));
  EXPECT_EQ(Texel(mask, 20, 20), 0u);

  // The mask's rectangle is what the view constants carry: 1 / 63 for 64 texels of size 1.
  g::TurnAreaRecord record;
  record.minX = mask.minX;
  record.minZ = mask.minZ;
  record.maxX = mask.maxX;
  record.maxZ = mask.maxZ;
  g::ViewConstantInputs in;
  in.viewWidth = 1920.0f;
  in.viewHeight = 1080.0f;
  in.activeTurnArea = &record;
  uint32_t words[16];
  g::WriteViewConstants(in, words);
  float rectangle[4];
  std::memcpy(rectangle, words + 4, sizeof rectangle);
  EXPECT_EQ(rectangle[0], mask.minX);
  EXPECT_FLOAT_EQ(rectangle[2], 1.0f / 63.0f);
  in.activeTurnArea = nullptr;
  g::WriteViewConstants(in, words);
  std::memcpy(rectangle, words + 4, sizeof rectangle);
  EXPECT_EQ(std::vector<float>(rectangle, rectangle + 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(AreaMaskTest, MarginsClampAtTheGridAndCellsPastItAreOutside) {
  const auto path = LoadGrid(nav::FlatGrid(40, 40));
  g::BattleAreaMask mask;
  ASSERT_TRUE(mask.Build(Cells(path.get(), 5, 15), 0.5f));
  EXPECT_EQ(mask.minX, 0.0f);  // column 0, not 5 - 20
  EXPECT_EQ(mask.GetWidth(), 64u);  // columns 0 to 35 wanted
  EXPECT_EQ(Texel(mask, 0, 10), 0u);   // its diagonal neighbours lie outside the grid
  EXPECT_EQ(Texel(mask, 1, 10), g::BattleAreaMask::kInside);
  EXPECT_EQ(Texel(mask, 39, 10), 0u);
  EXPECT_EQ(Texel(mask, 50, 10), 0u);  // past the grid

  // Without a grid: no texture, empty bounds; a rebuild gives the old texture back.
  EXPECT_FALSE(mask.Build(tenvo::battle::TurnAreaInfo{}, 0.5f));
  EXPECT_EQ(mask.GetTexture(), nullptr);
  EXPECT_EQ(mask.minX, FLT_MAX);
  EXPECT_EQ(mask.maxX, -FLT_MAX);
}

TEST_F(AreaMaskTest, MapMaskWritesItsColourAndIntensityEveryFrameAndDrawsFromTheImage) {
  g::MapMaskRenderer mapMask;
  ASSERT_TRUE(mapMask.Initialize(quad_->buffer));
  mapMask.color = vmath::Vector3(0.2f, 0.4f, 0.6f);
  mapMask.Update(renderer_, 0.1f);
  mapMask.intensity.Start(1.0f, 1.0f, vrx::kEasingLinear);
  mapMask.Update(renderer_, 0.25f);
  EXPECT_EQ(Writes(mapMask.GetConstants()), 2u);
  EXPECT_EQ(Floats(Contents(mapMask.GetConstants(), 16), 0, 4), (std::vector<float>{0.2f, 0.4f, 0.6f, 0.25f}));

  vrx::RenderTarget* target = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* color = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* gbuffer = Target(RenderDataFormat::R16G16B16A16_UINT, 1920, 1080);
  vrx::RenderTarget* depth = Target(RenderDataFormat::R32_FLOAT, 1920, 1080, true);
  context_->ClearLog();
  mapMask.Draw(renderer_, target, color->GetTexture(), gbuffer->GetTexture(), depth->GetTexture(), 0.5f, 0.5f);
  const auto draws = DrawsWith("post_map_mask");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->state.viewport.width, 960.0f);
  EXPECT_EQ(draws[0]->state.renderTargetCount, 1u);
  EXPECT_EQ(draws[0]->state.depthStencil, nullptr);
  for (uint32_t slot = 0; slot < 3; ++slot) {
    vrx::RenderTarget* inputs[3] = {color, gbuffer, depth};
    EXPECT_EQ(ResourceOf(draws[0]->state.stages[kPixel].resources[slot]), ResourceOf(inputs[slot])) << slot;
  }
  mapMask.Reset();
  EXPECT_EQ(mapMask.intensity.current, 0.0f);
  EXPECT_EQ(mapMask.color.x, 1.0f);
}

TEST_F(AreaMaskTest, AQueuedMaskReachesTheAccumulatorOnlyOnceBuilt) {
  const auto path = LoadGrid(nav::FlatGrid(100, 100));
  tenvo::battle::TurnAreaInfo info;
  info.path = path.get();
  info.minX = info.minZ = 40;
  info.maxX = info.maxZ = 50;
  tenvo::graphics::SceneAccumulator accumulator;

  // A loading thread that has not run the job yet: the area is gathered without its mask.
  {
    tenvo::LoadingThread loading;
    tenvo::LoadingThread::SetInstance(&loading);
    tenvo::graphics::TurnAreaRecord record;
    const std::shared_ptr<g::BattleAreaMaskTask> queued = g::QueueBattleAreaMask(info, 0.5f);
    ASSERT_NE(queued, nullptr);
    EXPECT_FALSE(queued->IsReady());
    g::AccumulateTurnArea(accumulator, record, queued);
    ASSERT_EQ(accumulator.turnAreas.GetCount(), 1u);
    EXPECT_EQ(accumulator.activeTurnArea, nullptr);
    EXPECT_EQ(accumulator.activeTurnAreaMask, nullptr);
    tenvo::LoadingThread::SetInstance(nullptr);
    accumulator.turnAreas.RemoveAll();
  }  // the loading thread goes and calls the job cancelled

  // Without a loading thread the mask is built at once and the area becomes the active one.
  tenvo::graphics::TurnAreaRecord record;
  const std::shared_ptr<g::BattleAreaMaskTask> task = g::QueueBattleAreaMask(info, 0.5f);
  ASSERT_TRUE(task->IsReady());
  g::AccumulateTurnArea(accumulator, record, task);
  ASSERT_EQ(accumulator.activeTurnArea, &record);
  EXPECT_EQ(accumulator.activeTurnAreaMask, task);
  EXPECT_EQ(record.mask, task->mask.GetTexture());
  EXPECT_EQ(record.minX, 20.0f);
  EXPECT_EQ(record.maxX - record.minX, 63.0f);
}

}  // namespace
}  // namespace graphics_area_masks_test
