// One off-screen screen's frame as the stand-in logs it: the passes by program, the edge
// composite by variant and the samplers of the final copies.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/graphics/light.h"
#include "core/graphics/render_device.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "graphics/lighting/graphics_ssao.h"
#include "tenvo/support/graphics/graphics_screen_pass_fixture.h"

namespace graphics_offscreen_frame_test {
namespace {

namespace d3d = plat::d3d11;
using tenvo::graphics::OffScreenRenderer;

// Renders a single 320x180 screen on a recording device and checks the logged commands. SetUp
// leaves the screen without an actor; a test adds one, and how it is added decides the edge
// composite. Frame then prepares, empties the log and renders, after which the helpers pick draws
// by program or clears by resource. The order matters: the preparation empties the light lists, so
// a test that needs a light has to run Frame's steps itself.
class OffScreenFrameTest : public graphics_test::ScreenPassFixture {
 protected:
  void SetUp() override {
    ScreenPassFixture::SetUp();
    // The manager is shut down and initialized again around the writing, so that the edge
    // composite's three programs are already there when Initialize runs.
    Graphics().Finalize();
    WritePrograms(graphics_test::dxbc::Stage::Vertex, {"post_popup_face_v"});
    WritePrograms(graphics_test::dxbc::Stage::Pixel, {"post_binary_alpha", "post_popup_face_p"});
    Graphics().Initialize();
    ASSERT_TRUE(off_.GetImpl().Initialize());
    // On a fresh renderer kAnySlot yields slot 0, which the tests then address by its number.
    ASSERT_EQ(off_.CreateScreen(320, 180, OffScreenRenderer::kAnySlot), 0);
  }
  void TearDown() override {
    // The renderer lets go of its resources while the base fixture is still up.
    off_.GetImpl().Finalize();
    ScreenPassFixture::TearDown();
  }
  void Frame() {
    off_.GetImpl().PrepareScreens(renderer_);
    // Emptying the log between the two steps drops what the preparation recorded, so the counts
    // below cover Render alone.
    context_->ClearLog();
    off_.GetImpl().Render(renderer_);
  }
  // The indexed draws whose pixel program has this name.
  std::vector<const d3d::StateSnapshot*> IndexedDrawsWith(const std::string& program) const {
    // The snapshots are borrowed from the log's entries, so they have to be examined before the
    // next Frame clears it.
    std::vector<const d3d::StateSnapshot*> draws;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command != d3d::Command::DrawIndexed || entry.snapshot == nullptr) continue;
      const d3d::Shader* shader = entry.snapshot->Stage(d3d::ShaderStage::Pixel).shader;
      // The first argument of an indexed draw is its index count. The edge fade mesh has 36
      // indices, six quads of two triangles, so other indexed draws are left out.
      if (shader != nullptr && shader->GetDebugName() == program && entry.args[0] == 36) {
        draws.push_back(entry.snapshot.get());
      }
    }
    return draws;
  }

  OffScreenRenderer off_;
  tenvo::chara::Actor actor_;
};

TEST_F(OffScreenFrameTest, AScreenRunsItsPassesAndGivesEveryPooledTargetBack) {
  // AddChara leaves the screen at variant 0, which has no edge fade mesh; the edge is therefore
  // composed by the binary alpha program and the indexed draw must be absent.
  ASSERT_TRUE(off_.AddChara(0, &actor_));
  Frame();
  std::vector<std::string> markers;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    if (entry.command == d3d::Command::BeginEvent) markers.push_back(entry.name);
  }
  ASSERT_FALSE(markers.empty());
  EXPECT_EQ(markers[0], "OffScreen");
  vrx::RenderTarget* target = off_.GetScreen(0)->target;
  // Cleared to zero, then to its clear colour (transparent black for a new screen).
  EXPECT_EQ(ClearsOf(target).size(), 2u);
  EXPECT_EQ(DrawsWith("post_outline_ex").size(), 1u);
  EXPECT_EQ(DrawsWith("post_popup_face_shadow").size(), 1u);
  EXPECT_EQ(DrawsWith("post_binary_alpha").size(), 1u);
  EXPECT_TRUE(IndexedDrawsWith("post_popup_face_p").empty());
  EXPECT_EQ(DrawsWith("post_fxaa_transparent").size(), 1u);
  EXPECT_TRUE(DrawsWith("post_fxaa_opaque").empty());
  const std::vector<const d3d::StateSnapshot*> copies = DrawsWith("post_copy");
  ASSERT_EQ(copies.size(), 2u);
  // The second copy is the one that lands in the screen's own target; the first writes to an
  // intermediate image.
  EXPECT_EQ(ResourceOf(copies[1]->state.renderTargets[0]), ResourceOf(target));
  // Drawn at the full size, both copies sample with state 0.
  EXPECT_EQ(copies[0]->Stage(d3d::ShaderStage::Pixel).samplers[0], copies[1]->Stage(d3d::ShaderStage::Pixel).samplers[0]);
  // A pass that kept its target would force the pool to make another one here, and the count would
  // rise above this value.
  const uint32_t pooled = Graphics().GetPooledCount();
  for (const auto& [format, depth] : {std::pair{8, false}, std::pair{12, true}, std::pair{4, false},
                                      std::pair{9, false}, std::pair{11, false}}) {
    tenvo::graphics::PooledRenderTarget* entry = Graphics().AcquireRenderTarget(format, 320, 180, depth);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Graphics().GetPooledCount(), pooled) << format;
    // Given back by hand, since a target still marked in use would not be there for the next frame
    // to take.
    entry->inUse = false;
  }

  // A reduced render scale filters the final copy.
  off_.SetRenderScale(0, 0.5f, 1.0f);
  Frame();
  const std::vector<const d3d::StateSnapshot*> scaled = DrawsWith("post_copy");
  ASSERT_EQ(scaled.size(), 2u);
  // The two copies now differ in sampler, while at full size they shared one.
  EXPECT_NE(scaled[0]->Stage(d3d::ShaderStage::Pixel).samplers[0], scaled[1]->Stage(d3d::ShaderStage::Pixel).samplers[0]);
  // The reduced width is 320 * 0.5 = 160.
  EXPECT_FLOAT_EQ(scaled[0]->state.viewport.width, 160.0f);

  // Paused: the target keeps its last image.
  off_.PauseScreen(0);
  Frame();
  // The log was emptied just before this Render, so no clear in it means the paused screen's image
  // was left untouched.
  EXPECT_TRUE(ClearsOf(target).empty());
}

TEST_F(OffScreenFrameTest, ACharaVariantComposesThroughItsEdgeFadeMesh) {
  // Variant 5 selects the mesh that fades the right and bottom borders, and turns the occlusion
  // light to x = -0.5, which the last check reads.
  ASSERT_TRUE(off_.GetImpl().AddCharaActor(0, &actor_, 5));
  Frame();
  EXPECT_TRUE(DrawsWith("post_binary_alpha").empty());
  const std::vector<const d3d::StateSnapshot*> edges = IndexedDrawsWith("post_popup_face_p");
  ASSERT_EQ(edges.size(), 1u);
  const d3d::BoundState& state = edges[0]->state;
  // One interleaved buffer is bound to both streams. A vertex has five floats, so the stride is 5
  // * 4 = 20 bytes; stream 1 starts 16 bytes in, past position and texture coordinate, and so
  // reads the alpha.
  EXPECT_EQ(state.vertexBuffers[0], state.vertexBuffers[1]);
  EXPECT_EQ(state.vertexStrides[0], 20u);
  EXPECT_EQ(state.vertexStrides[1], 20u);
  EXPECT_EQ(state.vertexOffsets[0], 0u);
  EXPECT_EQ(state.vertexOffsets[1], 16u);
  EXPECT_EQ(edges[0]->Stage(d3d::ShaderStage::Vertex).shader->GetDebugName(), "post_popup_face_v");
  // The scale constants (s, s) at pixel slot 2.
  EXPECT_EQ(graphics_test::Floats(Constants(edges[0], 2), 0, 2), (std::vector<float>{1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(off_.GetScreen(0)->occlusion->lightVector.x, -0.5f);
}

TEST_F(OffScreenFrameTest, TheShadowPassComesFirstAndTheCommonCubeLightsTheScreen) {
  ASSERT_TRUE(off_.AddChara(0, &actor_));
  vrx::Texture* cube = vrx::RenderDevice::GetInstance()->GetWhiteTexture();
  off_.SetDefaultEnvironment(cube);
  OffScreenRenderer::Impl& impl = off_.GetImpl();
  vrx::RenderTarget* cascade = impl.GetShadowMapRenderer()->GetCascadeMap();
  ASSERT_NE(cascade, nullptr);
  // Gives the log positions of the cascade map's depth clears. Resources are compared instead of
  // views, because different views can refer to the same texture.
  const auto cascadeClears = [&] {
    std::vector<size_t> at;
    const auto& log = context_->GetLog();
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].command == d3d::Command::ClearDepthStencilView &&
          ResourceOf(static_cast<const d3d::View*>(log[i].objects[0])) == ResourceOf(cascade)) {
        at.push_back(i);
      }
    }
    return at;
  };
  // Lists what was bound to one pixel shader slot, in log order. The second argument is the number
  // of views, so this matches binds of a single slot and not ranges that happen to cover it.
  const auto boundAt = [&](uint32_t slot) {
    std::vector<const d3d::Resource*> bound;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::SetShaderResources && entry.stage == d3d::ShaderStage::Pixel &&
          entry.args[0] == slot && entry.args[1] == 1) {
        bound.push_back(ResourceOf(static_cast<const d3d::View*>(entry.objects[0])));
      }
    }
    return bound;
  };

  // Without a directional light there is no shadow to draw.
  Frame();
  EXPECT_TRUE(cascadeClears().empty());
  const std::vector<const d3d::Resource*> environment = boundAt(17);
  ASSERT_FALSE(environment.empty());
  EXPECT_EQ(environment[0], static_cast<vrx::TextureDX11*>(cube)->GetResource());
  const std::vector<const d3d::Resource*> shadowMap = boundAt(16);
  ASSERT_FALSE(shadowMap.empty());
  // The cascade map is bound even in a frame that draws no shadow into it.
  EXPECT_EQ(shadowMap[0], ResourceOf(cascade));

  // With one, the screen's shadow pass runs before any of its targets is cleared. The
  // preparation empties the light lists, so the light joins after it.
  vrx::DirectionalLight sun;
  impl.PrepareScreens(renderer_);
  impl.GetLightList()->directionalLights.PushBack(&sun);
  context_->ClearLog();
  impl.Render(renderer_);
  // The list holds the address of a local light, so it is emptied before that light goes out of
  // scope.
  impl.GetLightList()->directionalLights.Clear();
  const std::vector<size_t> clears = cascadeClears();
  ASSERT_FALSE(clears.empty());
  size_t firstTargetClear = context_->GetLog().size();
  for (size_t i = 0; i < context_->GetLog().size(); ++i) {
    if (context_->GetLog()[i].command == d3d::Command::ClearRenderTargetView) {
      firstTargetClear = i;
      break;
    }
  }
  // Comparing the last cascade clear with the first colour clear puts all the shadow clears ahead
  // of the screen's targets.
  EXPECT_LT(clears.back(), firstTargetClear);
}

}  // namespace
}  // namespace graphics_offscreen_frame_test
