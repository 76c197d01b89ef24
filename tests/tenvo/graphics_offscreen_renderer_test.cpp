// The off-screen renderer's render flow: what Initialize makes and what a frame renders.
#include "graphics/graphics_offscreen_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "chara/chara_actor.h"
#include "core/graphics/render_resource.h"
#include "graphics/graphics_manager.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace graphics_offscreen_renderer_test {
namespace {

using tenvo::graphics::OffScreenRenderer;
using Impl = tenvo::graphics::OffScreenRenderer::Impl;
namespace d3d = plat::d3d11;

// Runs the four combinations of side and bottom fade. A vertex is five floats: x, y, u, v and
// alpha.
TEST(OffScreenEdgeFadeTest, TheFadedBordersHaveAlphaZero) {
  struct Case {
    const char* label;
    bool right;
    bool bottom;
  };
  for (const Case& c : {Case{"left", false, false}, Case{"left bottom", false, true}, Case{"right", true, false},
                        Case{"right bottom", true, true}}) {
    SCOPED_TRACE(c.label);
    float vertices[Impl::kEdgeFadeVertexCount * Impl::kEdgeFadeVertexFloats];
    Impl::BuildEdgeFadeVertices(c.right, c.bottom, vertices);
    for (uint32_t i = 0; i < Impl::kEdgeFadeVertexCount; ++i) {
      const float* v = vertices + i * Impl::kEdgeFadeVertexFloats;
      // x follows from u, so u = 0 lies at the left edge, -1, and u = 1 at the right edge, 1.
      EXPECT_FLOAT_EQ(v[0], 2.0f * v[2] - 1.0f);
      // Exact comparison works because the border vertices carry exactly 0, 1 or -1. Alpha is 0 on
      // the faded side or, if asked for, on the bottom edge, and 1 everywhere else.
      const bool fadedEdge = c.right ? v[2] == 1.0f : v[2] == 0.0f;
      const bool fadedBottom = c.bottom && v[1] == -1.0f;
      EXPECT_FLOAT_EQ(v[4], fadedEdge || fadedBottom ? 0.0f : 1.0f) << i;
    }
    // The main quad ends at y = -0.91 (v = 0.955), the strip below runs to the bottom edge.
    EXPECT_FLOAT_EQ(vertices[1], -0.91f);
    // v runs downwards while y runs upwards, so v = (1 - y) / 2 = (1 + 0.91) / 2 = 0.955.
    EXPECT_FLOAT_EQ(vertices[3], 0.955f);
    EXPECT_FLOAT_EQ(vertices[4 * Impl::kEdgeFadeVertexFloats + 1], -1.0f);
    EXPECT_FLOAT_EQ(vertices[23 * Impl::kEdgeFadeVertexFloats + 2], 1.0f);
  }
  uint16_t indices[Impl::kEdgeFadeIndexCount];
  Impl::BuildEdgeFadeIndices(indices);
  // 24 vertices form six quads with six indices each, so indices 24 to 35 belong to the last two
  // quads. A quad starting at n is split into n, n + 1, n + 2 and n + 2, n + 1, n + 3.
  const std::vector<uint16_t> lastColumn(indices + 24, indices + 36);
  EXPECT_EQ(lastColumn, (std::vector<uint16_t>{16, 17, 18, 18, 17, 19, 20, 21, 22, 22, 21, 23}));
}

class OffScreenRenderTest : public test::DX11DeviceTest {
 protected:
  void SetUp() override {
    DX11DeviceTest::SetUp();
    // The manager is made the global instance before the renderer exists, and TearDown undoes this
    // in reverse: the renderer goes first, then the manager's resources, then the instance
    // pointer.
    tenvo::graphics::Manager::SetInstance(&graphics_);
    renderer_offscreen_ = std::make_unique<OffScreenRenderer>();
  }
  void TearDown() override {
    renderer_offscreen_.reset();
    graphics_.Finalize();
    tenvo::graphics::Manager::SetInstance(nullptr);
    device_->StopReleaseThread(false);  // what went through the deferred release
    DX11DeviceTest::TearDown();
  }
  // Lists the colour clears first and the depth clears after them, so the result serves for
  // counting and not for the order in which the clears ran.
  std::vector<const d3d::LogEntry*> Clears() const {
    std::vector<const d3d::LogEntry*> clears = Logged(d3d::Command::ClearRenderTargetView);
    for (const d3d::LogEntry* entry : Logged(d3d::Command::ClearDepthStencilView)) clears.push_back(entry);
    return clears;
  }

  tenvo::graphics::Manager graphics_;
  std::unique_ptr<OffScreenRenderer> renderer_offscreen_;
};

TEST_F(OffScreenRenderTest, InitializeMakesTheSharedResources) {
  Impl& impl = renderer_offscreen_->GetImpl();
  context_->ClearLog();
  ASSERT_TRUE(impl.Initialize());
  EXPECT_NE(impl.GetLightIndexBuffer(), nullptr);
  EXPECT_EQ(impl.GetLightIndexBuffer()->GetDesc().size, Impl::kLightIndexBytes);
  ASSERT_NE(impl.GetExposureTexture(), nullptr);
  EXPECT_EQ(impl.GetExposureTexture()->GetDesc().format, vrx::RenderDataFormat::R32G32_FLOAT);
  // The log was emptied before Initialize, so the first colour clear in it is the one for the
  // exposure texture, whose two channels both start at 1.
  const d3d::LogEntry* exposure = Logged(d3d::Command::ClearRenderTargetView).at(0);
  EXPECT_FLOAT_EQ(exposure->values[0], 1.0f);
  EXPECT_FLOAT_EQ(exposure->values[1], 1.0f);
  for (uint32_t i = 0; i < Impl::kEdgeFadeMeshCount; ++i) ASSERT_NE(impl.GetEdgeFadeMesh(i), nullptr) << i;
  // Five floats of four bytes each make the stride of 20.
  EXPECT_EQ(impl.GetEdgeFadeMesh(0)->GetDesc().stride, 20u);
  ASSERT_NE(impl.GetEdgeFadeIndices(), nullptr);
  EXPECT_EQ(impl.GetLightCapacity(), Impl::kLightCapacity);
  // Initialize leaves the mesh batch unset, so code that runs right after it must not count on
  // one.
  EXPECT_EQ(impl.GetMeshBatch(), nullptr);
  impl.Finalize();
  EXPECT_EQ(impl.GetLightIndexBuffer(), nullptr);
  EXPECT_EQ(impl.GetEdgeFadeMesh(3), nullptr);
}

TEST_F(OffScreenRenderTest, AFrameClearsTheScreensThatRenderThroughPooledTargets) {
  ASSERT_TRUE(renderer_offscreen_->GetImpl().Initialize());
  tenvo::chara::Actor shown;
  tenvo::chara::Actor* chara = &shown;
  ASSERT_EQ(renderer_offscreen_->CreateScreen(320, 180, -1), 0);
  ASSERT_EQ(renderer_offscreen_->CreateScreen(64, 64, -1), 1);  // no characters: not drawn
  ASSERT_EQ(renderer_offscreen_->CreateScreen(32, 32, -1), 2);
  // Screens 0 and 2 share the same actor, so pausing is the only reason for screen 2 to be left
  // out, and screen 1 is left out for having no actor.
  renderer_offscreen_->AddChara(0, chara, 0);
  renderer_offscreen_->AddChara(2, chara, 0);
  renderer_offscreen_->PauseScreen(2);
  renderer_offscreen_->SetClearColor(0, 0.25f, 0.5f, 0.75f, 1.0f);
  OffScreenRenderer::Screen screen;
  ASSERT_TRUE(renderer_offscreen_->GetScreen(0, &screen));
  ASSERT_NE(screen.target, nullptr);

  context_->ClearLog();
  renderer_offscreen_->GetImpl().Render(renderer_);
  // Colour, depth and three G-buffer targets at the screen's size, all given back.
  EXPECT_EQ(graphics_.GetPooledCount(), 5u);
  for (const auto& [format, depth] : {std::pair{8, false}, std::pair{12, true}, std::pair{4, false},
                                      std::pair{9, false}, std::pair{11, false}}) {
    // If no free entry matched, the pool would make a sixth one. A count that stays at 5 therefore
    // shows that the frame used this format and depth at 320 by 180 and gave the target back.
    tenvo::graphics::PooledRenderTarget* entry = graphics_.AcquireRenderTarget(format, 320, 180, depth);
    EXPECT_EQ(graphics_.GetPooledCount(), 5u) << format;
    entry->inUse = false;
  }
  const std::vector<const d3d::LogEntry*> clears = Clears();
  ASSERT_EQ(clears.size(), 6u);  // four colour targets, the screen's target, the depth target
  // The screen's own target is the last colour target to be cleared, so back() finds it and its
  // values are those given to SetClearColor.
  const d3d::LogEntry* screenClear = Logged(d3d::Command::ClearRenderTargetView).back();
  EXPECT_FLOAT_EQ(screenClear->values[0], 0.25f);
  EXPECT_FLOAT_EQ(screenClear->values[2], 0.75f);
  EXPECT_FLOAT_EQ(Logged(d3d::Command::ClearDepthStencilView)[0]->values[0], 0.0f);

  // Released and paused screens render nothing.
  renderer_offscreen_->ReleaseScreen(0);
  context_->ClearLog();
  renderer_offscreen_->GetImpl().Render(renderer_);
  // None of the three screens is left to draw: 0 is released, 1 has no characters and 2 is still
  // paused. Without a screen to draw, not even the pooled targets are cleared.
  EXPECT_TRUE(Clears().empty());
  renderer_offscreen_->GetImpl().Finalize();
}

}  // namespace
}  // namespace graphics_offscreen_renderer_test
