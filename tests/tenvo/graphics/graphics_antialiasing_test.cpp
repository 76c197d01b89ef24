// The temporal resolve and the morphological anti-aliasing over the Direct3D 11 stand-in: the
// frame-time corrected weights and the reprojection, the history's reset and copy, and the three
// SMAA passes on their pooled targets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/graphics/camera.h"
#include "graphics/post/graphics_antialiasing.h"
#include "tenvo/support/graphics/graphics_screen_pass_fixture.h"

namespace graphics_antialiasing_test {
namespace {

namespace d3d = plat::d3d11;
namespace g = tenvo::graphics;
using graphics_test::Floats;
using graphics_test::FormatOf;
using vrx::RenderDataFormat;

// The snapshots index their stage bindings by number, hence the casts from the enum.
constexpr uint32_t kPixel = static_cast<uint32_t>(d3d::ShaderStage::Pixel);
constexpr uint32_t kVertex = static_cast<uint32_t>(d3d::ShaderStage::Vertex);

using AntiAliasingTest = graphics_test::ScreenPassFixture;

TEST_F(AntiAliasingTest, TemporalWeightsFollowTheFrameTimeAndAResetStartsFromACleanHistory) {
  g::TemporalAntiAliasing taa;
  ASSERT_TRUE(taa.Initialize(quad_->buffer, 1920, 1080));
  vrx::Camera camera;
  camera.Update();
  // The first frame: a reset, so the history is cleared and the reprojection is the identity.
  taa.UpdateConstants(renderer_, camera, 1.0f, 1.0f, 1.0f / 60.0f);
  // Exactly one clear, to zeros, is expected of the history.
  EXPECT_EQ(ClearsOf(taa.GetHistory()), (std::vector<std::vector<float>>{{0.0f, 0.0f, 0.0f, 0.0f}}));
  // The update uses the reset up, so the cases below run as ordinary frames.
  EXPECT_FALSE(taa.IsResetPending());

  struct Case {
    float dt;
    float weight0;
    float weight1;
    float frameScale;
  };
  // The weights are powers of their values at 60 frames a second: twice the frame time squares
  // them, 0.25 to 0.0625 and 0.75 to 0.5625. A time of 0 is a case of its own, with weights of 0
  // instead of a power of 0. The frame scale is 2000 / dt, so 1/30 gives 60000, and a time of 0
  // counts as 1/60.
  const Case cases[] = {{0.0f, 0.0f, 0.0f, 120000.0f},
                        {1.0f / 60.0f, 0.25f, 0.75f, 120000.0f},
                        {1.0f / 30.0f, 0.0625f, 0.5625f, 60000.0f}};
  // The camera moves once, before the loop. Only the first case sees motion, which leaves the
  // later ones to show the reprojection at rest.
  camera.eye = vmath::Vector3(1.0f, 0.0f, 10.0f);
  camera.Update();
  // The loop variable has to stay a reference, because the first case is recognised below by its
  // address.
  for (const Case& c : cases) {
    taa.UpdateConstants(renderer_, camera, 0.5f, 1.0f, c.dt);
    // The buffer of 112 bytes is read as 28 floats.
    const std::vector<float> words = Floats(Contents(taa.GetConstants(), 112), 0, 28);
    EXPECT_NEAR(words[20], c.weight0, 1e-6f) << c.dt;
    EXPECT_NEAR(words[21], c.weight1, 1e-6f) << c.dt;
    EXPECT_NEAR(words[22], c.frameScale, 0.05f) << c.dt;
    EXPECT_EQ(words[16], 0.0f);  // no jitter
    // The horizontal scale over the width gives the scaled size of a texel step.
    EXPECT_EQ(words[18], 0.5f / 1920.0f);
    // The frame before the loop had scale 1, so the first case gives 1 / 0.5 = 2 and the later
    // ones 0.5 / 0.5 = 1.
    EXPECT_EQ(words[24], &c == cases ? 2.0f : 1.0f);  // the last scale over this one
  }
  // Without motion the reprojection is the identity even with time passing.
  EXPECT_EQ(Floats(Contents(taa.GetConstants(), 112), 0, 1)[0], 1.0f);
  // The last float of the first row would hold a sideways shift; the tolerance allows for rounding
  // in the matrix products.
  EXPECT_NEAR(Floats(Contents(taa.GetConstants(), 112), 3, 1)[0], 0.0f, 1e-5f);

  taa.RequestReset();
  // The log is emptied so that the count below covers only the clear made by this reset.
  context_->ClearLog();
  taa.UpdateConstants(renderer_, camera, 1.0f, 1.0f, 1.0f / 60.0f);
  EXPECT_EQ(ClearsOf(taa.GetHistory()).size(), 1u);
  const std::vector<float> reset = Floats(Contents(taa.GetConstants(), 112), 0, 28);
  // A frame time of 1/60 would give 0.25 here; the reset forces 0, so nothing of the old history
  // is blended, while the frame scale keeps its usual value.
  EXPECT_EQ(reset[20], 0.0f);
  EXPECT_EQ(reset[22], 120000.0f);
  EXPECT_EQ(reset[24], 0.5f);  // last scale 0.5 over this frame's 1
}

TEST_F(AntiAliasingTest, TemporalResolveDrawsVelocityThenResolveAndKeepsTheResult) {
  g::TemporalAntiAliasing taa;
  ASSERT_TRUE(taa.Initialize(quad_->buffer, 1920, 1080));
  // Each input is a target of its own, so the slot checks below can tell them apart by resource.
  vrx::RenderTarget* destination = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* current = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* depth = Target(RenderDataFormat::R32_FLOAT, 1920, 1080, true);
  vrx::RenderTarget* further = Target(RenderDataFormat::R16G16B16A16_UINT, 1920, 1080);
  taa.Resolve(renderer_, destination, current->GetTexture(), depth->GetTexture(), further->GetTexture(), 0.5f, 0.5f);
  const auto velocity = DrawsWith("post_taa_camera_velocity");
  // One draw is expected under this name although the velocity shader's name starts with it, so
  // the lookup has to match whole names.
  const auto resolve = DrawsWith("post_taa");
  ASSERT_EQ(velocity.size(), 1u);
  ASSERT_EQ(resolve.size(), 1u);
  EXPECT_EQ(FormatOf(velocity[0]->state.renderTargets[0]), d3d::FORMAT_R16G16_FLOAT);
  // The scale of 0.5 is applied to the viewport: 1920 x 0.5 = 960.
  EXPECT_EQ(velocity[0]->state.viewport.width, 960.0f);
  const d3d::StageBindings& pixel = resolve[0]->state.stages[kPixel];
  EXPECT_EQ(ResourceOf(pixel.resources[0]), ResourceOf(current));
  EXPECT_EQ(ResourceOf(pixel.resources[1]), ResourceOf(depth));
  EXPECT_EQ(ResourceOf(pixel.resources[2]), ResourceOf(taa.GetHistory()));
  // The velocity target is internal to the resolve, so its resource is taken from the draw that
  // wrote it.
  EXPECT_EQ(ResourceOf(pixel.resources[3]), ResourceOf(velocity[0]->state.renderTargets[0]));
  EXPECT_EQ(ResourceOf(pixel.resources[4]), ResourceOf(further));
  // The last draw copies the destination into the history.
  const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::Draw);
  // Velocity, resolve and copy make three draws; the assert guards the index 2 used below.
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(ResourceOf(draws[2]->snapshot->state.renderTargets[0]), ResourceOf(taa.GetHistory()));
  EXPECT_EQ(ResourceOf(draws[2]->snapshot->state.stages[kPixel].resources[0]), ResourceOf(destination));
  // The velocity target is the one pooled target.
  EXPECT_EQ(Graphics().GetPooledCount(), 1u);
}

TEST_F(AntiAliasingTest, SMAARunsItsThreePassesOverTheScaledOutputAndGivesItsTargetsBack) {
  g::SMAARenderer smaa;
  ASSERT_TRUE(smaa.Initialize(quad_->buffer));
  smaa.UpdateConstants(renderer_, 1600, 900);
  // The reciprocals of the size come first, then the size itself.
  EXPECT_EQ(Floats(Contents(smaa.GetConstants(), 16), 0, 4),
            (std::vector<float>{1.0f / 1600.0f, 1.0f / 900.0f, 1600.0f, 900.0f}));
  vrx::RenderTarget* output = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1600, 900);
  vrx::RenderTarget* source = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1600, 900);
  context_->ClearLog();
  // The two scales differ so that a mix-up of the axes would show: 1600 x 0.75 = 1200 and 900 x
  // 0.5 = 450.
  smaa.Render(renderer_, output, source->GetTexture(), 0.75f, 0.5f);
  const auto edges = DrawsWith("post_smaa_edge_detect_p");
  const auto weights = DrawsWith("post_smaa_blend_weight_p");
  const auto final = DrawsWith("post_smaa_final_p");
  ASSERT_EQ(edges.size(), 1u);
  ASSERT_EQ(weights.size(), 1u);
  ASSERT_EQ(final.size(), 1u);
  for (const d3d::StateSnapshot* draw : {edges[0], weights[0], final[0]}) {
    EXPECT_EQ(draw->state.viewport.width, 1200.0f);
    EXPECT_EQ(draw->state.viewport.height, 450.0f);
    // The constants keep the full size, 1600 by 900, under the scaled viewport, and both the
    // vertex and the pixel stage of each pass must see them.
    EXPECT_EQ(Floats(draw->Constants(d3d::ShaderStage::Vertex, 2), 2, 1)[0], 1600.0f);
    EXPECT_EQ(Floats(Constants(draw), 3, 1)[0], 900.0f);
  }
  EXPECT_EQ(edges[0]->state.stages[kVertex].shader->GetDebugName(), "post_smaa_edge_detect_v");
  EXPECT_EQ(FormatOf(edges[0]->state.renderTargets[0]), d3d::FORMAT_R8G8_UNORM);
  EXPECT_EQ(ResourceOf(edges[0]->state.stages[kPixel].resources[0]), ResourceOf(source));
  EXPECT_EQ(FormatOf(weights[0]->state.renderTargets[0]), d3d::FORMAT_R8G8B8A8_UNORM);
  // The passes form a chain: the edges feed the weights, and the weights feed the final pass in
  // slot 1.
  EXPECT_EQ(ResourceOf(weights[0]->state.stages[kPixel].resources[0]), ResourceOf(edges[0]->state.renderTargets[0]));
  EXPECT_EQ(ResourceOf(final[0]->state.renderTargets[0]), ResourceOf(output));
  EXPECT_EQ(ResourceOf(final[0]->state.stages[kPixel].resources[1]), ResourceOf(weights[0]->state.renderTargets[0]));
  // The final pass draws over the output without clearing it first.
  EXPECT_EQ(ClearsOf(output).size(), 0u);
  const uint32_t pooled = Graphics().GetPooledCount();
  // The edge and weight targets differ in format, so they cannot share one pooled target.
  EXPECT_EQ(pooled, 2u);
  smaa.Render(renderer_, output, source->GetTexture(), 0.75f, 0.5f);
  // An unchanged count after a second run shows that the targets were given back and taken again;
  // a target kept by the first run would have made the pool grow.
  EXPECT_EQ(Graphics().GetPooledCount(), pooled);
}

}  // namespace
}  // namespace graphics_antialiasing_test
