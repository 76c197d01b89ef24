// The screen passes over the Direct3D 11 stand-in: the Gaussian blur's taps, the glow, the god
// rays, the tone map, the outline, the ambient occlusion and the reflections, read from their
// constants and from the draws and dispatches they leave in the context's log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/camera.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/dx11/render_state_dx11.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "graphics/post/graphics_gauss_blur.h"
#include "graphics/post/graphics_glow.h"
#include "graphics/lighting/graphics_godray.h"
#include "graphics/post/graphics_outline.h"
#include "graphics/scene/graphics_scene_pass.h"
#include "graphics/lighting/graphics_ssao.h"
#include "graphics/lighting/graphics_ssr.h"
#include "graphics/post/graphics_tone_mapping.h"
#include "tenvo/support/graphics/graphics_draw_log.h"
#include "tenvo/support/graphics/graphics_fixture.h"
#include "tenvo/support/graphics/graphics_screen_pass_fixture.h"

namespace graphics_screen_passes_test {
namespace {

namespace d3d = plat::d3d11;
namespace dxbc = mesh_test::dxbc;
namespace g = tenvo::graphics;
using graphics_test::Floats;
using graphics_test::FormatOf;
using vrx::RenderDataFormat;

constexpr uint32_t kPixel = static_cast<uint32_t>(d3d::ShaderStage::Pixel);
constexpr uint32_t kCompute = static_cast<uint32_t>(d3d::ShaderStage::Compute);

using ScreenPassTest = graphics_test::ScreenPassFixture;

TEST_F(ScreenPassTest, GaussBlurTapsWeightsLimitsAndDirectionsReachTheDraws) {
  // Sigma 0 counts as 0.01: tap 0 carries all the weight.
  float taps[g::GaussBlurRenderer::kMaxConstantFloats] = {};
  // After the kind come the direction, the scale, the size in pixels and sigma. Each tap takes
  // four floats: the offset in the first two and the weight in the third, hence the index k * 4 +
  // 2.
  g::GaussBlurRenderer::WriteTaps(g::GaussBlurRenderer::kKindSeven, 1.0f, 0.0f, 1.0f, 1.0f, 960.0f, 540.0f, 0.0f, taps);
  EXPECT_EQ(taps[2], 1.0f);
  for (uint32_t k = 1; k < 7; ++k) EXPECT_EQ(taps[k * 4 + 2], 0.0f) << k;

  g::GaussBlurRenderer blur;
  ASSERT_TRUE(blur.Initialize(quad_->buffer, g::GaussBlurRenderer::kKindFifteen));
  blur.width = 960.0f;
  blur.height = 540.0f;
  blur.sigma = 2.0f;
  // UpdateConstants has to run before Render: it fills one buffer for each direction and takes the
  // dirty mark off.
  blur.UpdateConstants(renderer_);
  EXPECT_FALSE(blur.dirty);
  vrx::RenderTarget* intermediate = Target(RenderDataFormat::R8G8B8A8_UNORM, 960, 540);
  vrx::RenderTarget* output = Target(RenderDataFormat::R8G8B8A8_UNORM, 960, 540);
  vrx::RenderTarget* source = Target(RenderDataFormat::R8G8B8A8_UNORM, 960, 540);
  // The first draw goes from the source into the intermediate, the second from the intermediate
  // into the output, so the intermediate must be a different target from the other two.
  blur.Render(renderer_, intermediate, output, source->GetTexture(), 1.0f, 1.0f);
  const std::vector<const d3d::StateSnapshot*> draws = DrawsWith("post_gaussblur");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(ResourceOf(draws[0]->state.renderTargets[0]), ResourceOf(intermediate));
  EXPECT_EQ(ResourceOf(draws[0]->state.stages[kPixel].resources[0]), ResourceOf(source));
  EXPECT_EQ(ResourceOf(draws[1]->state.renderTargets[0]), ResourceOf(output));
  EXPECT_EQ(ResourceOf(draws[1]->state.stages[kPixel].resources[0]), ResourceOf(intermediate));
  const std::vector<float> first = Floats(Constants(draws[0]), 0, 62);
  const std::vector<float> second = Floats(Constants(draws[1]), 0, 62);
  // Tap order 0, +1 .. +7, -1 .. -7; the first pass runs along (1, 0), the second along (0, 1).
  EXPECT_EQ(first[4], 1.0f / 960.0f);
  EXPECT_EQ(first[5], 0.0f);
  // Tap 8 is the first on the negative side, because taps 1 to 7 hold the positive offsets; it
  // mirrors tap 1 and must weigh the same.
  EXPECT_EQ(first[8 * 4], -1.0f / 960.0f);
  EXPECT_NEAR(second[4], 0.0f, 1e-9f);
  EXPECT_FLOAT_EQ(second[5], 1.0f / 540.0f);
  EXPECT_FLOAT_EQ(second[8 * 4 + 1], -1.0f / 540.0f);
  float sum = 0.0f;
  // The weights have to add up to 1, or the blur would brighten or darken the image.
  for (uint32_t k = 0; k < 15; ++k) sum += first[k * 4 + 2];
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  EXPECT_EQ(first[4 + 2], first[8 * 4 + 2]);
  // The limits follow the taps: 1 - 1/960 at scale 1.
  EXPECT_EQ(first[60], 1.0f - 1.0f / 960.0f);
  EXPECT_EQ(first[61], 1.0f - 1.0f / 540.0f);

  // Marked dirty again with the same parameters, as owners do every frame, the buffers are not
  // written again; a changed parameter reaches them.
  const std::vector<uint8_t> written = Contents(blur.GetConstants(0), 256);
  context_->ClearLog();
  blur.dirty = true;
  blur.UpdateConstants(renderer_);
  EXPECT_FALSE(blur.dirty);
  // A buffer can be written through UpdateSubresource or through Map, so both must be missing from
  // the log.
  EXPECT_TRUE(Logged(d3d::Command::UpdateSubresource).empty());
  EXPECT_TRUE(Logged(d3d::Command::Map).empty());
  blur.sigma = 3.0f;
  blur.dirty = true;
  blur.UpdateConstants(renderer_);
  const std::vector<uint8_t> rewritten = Contents(blur.GetConstants(0), 256);
  EXPECT_NE(rewritten, written);
  float expected[g::GaussBlurRenderer::kMaxConstantFloats] = {};
  // WriteTaps gives the reference, called with direction (1, 0) because GetConstants(0) belongs to
  // the first pass.
  g::GaussBlurRenderer::WriteTaps(g::GaussBlurRenderer::kKindFifteen, 1.0f, 0.0f, 1.0f, 1.0f, 960.0f, 540.0f, 3.0f,
                                  expected);
  EXPECT_EQ(Floats(rewritten, 0, 62), std::vector<float>(expected, expected + 62));

  // A kind outside 0 to 2 is refused: no constants, nothing drawn.
  capture_.Clear();
  g::GaussBlurRenderer refused;
  EXPECT_FALSE(refused.Initialize(quad_->buffer, 3));
  // Without an argument Logged gives the text captured since Clear, not the context's command log.
  EXPECT_NE(Logged().find("kind 3"), std::string::npos);
  EXPECT_EQ(refused.GetConstants(0), nullptr);
  EXPECT_EQ(refused.GetConstants(1), nullptr);
  context_->ClearLog();
  // A renderer whose Initialize failed can still be called: with null constant buffers both calls
  // have to return without drawing.
  refused.UpdateConstants(renderer_);
  refused.Render(renderer_, intermediate, output, source->GetTexture(), 1.0f, 1.0f);
  EXPECT_TRUE(Logged(d3d::Command::Draw).empty());
}

TEST_F(ScreenPassTest, GlowWritesItsWordsTakesScriptValuesAndGivesItsTargetsBack) {
  g::GlowRenderer glow;
  ASSERT_TRUE(glow.Initialize(quad_->buffer, 1920, 1080));
  glow.Update(renderer_, 1.0f, 1.0f);
  // The pointer is fetched once and read after each later Update, so it has to show the renderer's
  // current words and not a copy.
  const float* words = glow.GetConstantWords();
  EXPECT_FLOAT_EQ(words[g::GlowRenderer::kWordFadeScale], 0.025f);
  // The first level is half of 1920, 960 wide, and the limit stops one texel short of the edge.
  // Each level has a width and a height limit, which puts level 4's height at word 9: 540 >> 4 =
  // 33.
  EXPECT_EQ(words[0], 1.0f - 1.0f / 960.0f);
  EXPECT_EQ(words[9], 1.0f - 1.0f / 33.0f);  // level 4: 1080 / 2 >> 4
  // An empty fade span has no reciprocal; the scale must come out as 0 instead of infinity, in the
  // words and in the uploaded buffer alike.
  glow.fadeEnd = glow.fadeStart;
  glow.Update(renderer_, 1.0f, 1.0f);
  EXPECT_EQ(words[g::GlowRenderer::kWordFadeScale], 0.0f);
  EXPECT_EQ(Floats(Contents(glow.GetConstants(), 80), 15, 1)[0], 0.0f);
  // The same scale and words again write nothing; a new scale rewrites the quads and the limits.
  context_->ClearLog();
  glow.Update(renderer_, 1.0f, 1.0f);
  EXPECT_TRUE(Logged(d3d::Command::Map).empty());
  glow.Update(renderer_, 0.5f, 0.5f);
  EXPECT_FALSE(Logged(d3d::Command::Map).empty());
  EXPECT_EQ(Floats(Contents(glow.GetConstants(), 80), 0, 1)[0], words[0]);
  EXPECT_EQ(words[0], g::GaussBlurRenderer::Limit(960.0f, 0.5f));
  glow.Update(renderer_, 1.0f, 1.0f);

  const float one = 0.4f;
  // Only one value is given, so the second counts as 0 and does not fall back to the 0.85 that
  // ResetParameters restores.
  glow.SetScriptParameters(&one, 1);
  EXPECT_EQ(glow.scriptIntensity, 0.4f);
  EXPECT_EQ(glow.scriptThreshold, 0.0f);
  glow.ResetParameters();
  EXPECT_EQ(glow.scriptIntensity, 1.0f);
  EXPECT_EQ(glow.scriptThreshold, 0.85f);

  vrx::RenderTarget* output = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  // The array is in the order of the shader slots, with the depth last, while Render takes the
  // depth right after the colour.
  vrx::RenderTarget* inputs[4] = {Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080),
                                  Target(RenderDataFormat::R16G16B16A16_UINT, 1920, 1080),
                                  Target(RenderDataFormat::R8G8B8A8_UINT, 1920, 1080),
                                  Target(RenderDataFormat::R32_FLOAT, 1920, 1080, true)};
  context_->ClearLog();
  glow.Render(renderer_, output, inputs[0]->GetTexture(), inputs[3]->GetTexture(), inputs[1]->GetTexture(),
              inputs[2]->GetTexture(), 1.0f, 1.0f);
  const std::vector<const d3d::StateSnapshot*> high = DrawsWith("post_glowhighpass");
  ASSERT_EQ(high.size(), 1u);
  const uint32_t order[4] = {0, 1, 2, 3};  // colour, scene targets 0 and 1, depth
  for (uint32_t slot : order) {
    EXPECT_EQ(ResourceOf(high[0]->state.stages[kPixel].resources[slot]), ResourceOf(inputs[slot])) << slot;
  }
  EXPECT_EQ(high[0]->state.viewport.width, 960.0f);
  // Five levels with two directions each make ten draws.
  EXPECT_EQ(DrawsWith("post_gaussblur").size(), 10u);
  const std::vector<const d3d::StateSnapshot*> combine = DrawsWith("post_glowcombine");
  ASSERT_EQ(combine.size(), 1u);
  EXPECT_EQ(ResourceOf(combine[0]->state.renderTargets[0]), ResourceOf(output));
  for (uint32_t slot = 1; slot <= 5; ++slot) {
    EXPECT_EQ(FormatOf(combine[0]->state.stages[kPixel].resources[slot]), d3d::FORMAT_R16G16B16A16_FLOAT) << slot;
  }
  // All eleven went back: a second pass makes no new target.
  const uint32_t pooled = Graphics().GetPooledCount();
  // Eleven fits one target for the high pass and an intermediate and an output for each of the
  // five blurs.
  EXPECT_EQ(pooled, 11u);
  glow.Render(renderer_, output, inputs[0]->GetTexture(), inputs[3]->GetTexture(), inputs[1]->GetTexture(),
              inputs[2]->GetTexture(), 1.0f, 1.0f);
  EXPECT_EQ(Graphics().GetPooledCount(), pooled);
}

TEST_F(ScreenPassTest, GodRaysProjectTheSourceWidenTheirStepsAndBlurBackAndForth) {
  g::GodRayParam rays;
  ASSERT_TRUE(rays.Create(960, 540));
  vrx::Camera camera;
  // From z = 10 the camera looks along -z at the origin, so a source at z = 20 is behind it.
  camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
  camera.target = vmath::Vector3(0.0f, 0.0f, 0.0f);
  camera.Update();
  float words[3][16];
  for (uint32_t step = 0; step < 3; ++step) rays.WriteConstants(camera, 1.0f, 1.0f, step, words[step]);
  // Word 5 carries the side of the camera as a sign: 1 in front, -1 behind.
  EXPECT_EQ(words[0][5], 1.0f);  // in front
  EXPECT_NEAR(words[0][0], 0.5f, 1e-6f);
  // The radius is 30 / 540 at step 0 and grows 1.5 times with each step: 0.0556, 0.0833, 0.125.
  EXPECT_FLOAT_EQ(words[0][2], 30.0f / 540.0f);
  EXPECT_FLOAT_EQ(words[1][2], 30.0f / 540.0f * 1.5f);
  EXPECT_FLOAT_EQ(words[2][3], 30.0f / 540.0f * 2.25f);
  EXPECT_EQ(words[0][12], 1.0f / 960.0f);
  EXPECT_EQ(words[0][14], 1.0f - 1.0f / 960.0f);
  rays.position = vmath::Vector3(0.0f, 0.0f, 20.0f);  // behind the camera
  rays.WriteConstants(camera, 1.0f, 1.0f, 0, words[0]);
  EXPECT_EQ(words[0][5], -1.0f);
  // In the background the position is a direction from the camera: behind stays behind.
  rays.isBackground = 1;
  // (0, 0, -1) is the direction in which the camera looks, so the sign turns back to 1.
  rays.position = vmath::Vector3(0.0f, 0.0f, -1.0f);
  rays.WriteConstants(camera, 1.0f, 1.0f, 0, words[0]);
  EXPECT_EQ(words[0][5], 1.0f);

  rays.UpdateConstants(renderer_, camera, 1.0f, 1.0f);
  vrx::RenderTarget* output = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* color = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* depth = Target(RenderDataFormat::R32_FLOAT, 960, 540, true);
  context_->ClearLog();
  rays.Render(renderer_, quad_->buffer, color->GetTexture(), depth->GetTexture(), output, 1.0f, 1.0f);
  ASSERT_EQ(DrawsWith("post_godraymask").size(), 1u);
  const std::vector<const d3d::StateSnapshot*> blurs = DrawsWith("post_godrayblur");
  ASSERT_EQ(blurs.size(), 3u);
  const d3d::Resource* a = ResourceOf(DrawsWith("post_godraymask")[0]->state.renderTargets[0]);
  const d3d::Resource* b = ResourceOf(blurs[0]->state.renderTargets[0]);
  EXPECT_NE(a, b);
  // The blur goes back and forth between two targets, since a draw cannot read the one it writes.
  // With three steps the last result lies in b, so the combine step must read b; a fourth step
  // would move it to a.
  const d3d::Resource* expected[3][2] = {{a, b}, {b, a}, {a, b}};
  for (uint32_t step = 0; step < 3; ++step) {
    EXPECT_EQ(ResourceOf(blurs[step]->state.stages[kPixel].resources[0]), expected[step][0]) << step;
    EXPECT_EQ(ResourceOf(blurs[step]->state.renderTargets[0]), expected[step][1]) << step;
    EXPECT_FLOAT_EQ(Floats(Constants(blurs[step]), 2, 1)[0], 30.0f / 540.0f * g::GodRayParam::kStepRadius[step]);
  }
  const std::vector<const d3d::StateSnapshot*> combine = DrawsWith("post_godraycombine");
  ASSERT_EQ(combine.size(), 1u);
  EXPECT_EQ(ResourceOf(combine[0]->state.stages[kPixel].resources[1]), b);
  EXPECT_EQ(ClearsOf(output), (std::vector<std::vector<float>>{{0.0f, 0.0f, 0.0f, 0.0f}}));
  // Only a and b come from the pool, and both are back after the pass, or the second Render would
  // raise the count.
  EXPECT_EQ(Graphics().GetPooledCount(), 2u);
  rays.Render(renderer_, quad_->buffer, color->GetTexture(), depth->GetTexture(), output, 1.0f, 1.0f);
  EXPECT_EQ(Graphics().GetPooledCount(), 2u);
}

TEST_F(ScreenPassTest, ToneMapMeasuresIntoTheExposureApplyReadsAndResetsForOneFrame) {
  g::ToneMapping tone;
  ASSERT_TRUE(tone.Initialize(quad_->buffer));
  // The counts fit groups of 32 pixels, rounded up so that a partial group at the edge is measured
  // too: 960 / 32 = 30 and 540 / 32 = 16.9, which gives 17.
  EXPECT_EQ(g::ToneMapping::HistogramGroups(960), 30u);
  EXPECT_EQ(g::ToneMapping::HistogramGroups(540), 17u);
  tone.UpdateConstants(renderer_);
  const float* words = tone.GetConstantWords();
  EXPECT_EQ(words[0], 960.0f);
  EXPECT_EQ(words[1], 540.0f);
  EXPECT_FLOAT_EQ(words[4], 0.70f);
  EXPECT_FLOAT_EQ(words[5], 0.99f);
  // The first update after Initialize asks for a reset, as nothing has been measured yet. The next
  // update takes the request back, so the word is 1 for a single frame, and RequestReset repeats
  // that.
  EXPECT_EQ(words[g::ToneMapping::kWordReset], 1.0f);
  tone.UpdateConstants(renderer_);
  EXPECT_EQ(words[g::ToneMapping::kWordReset], 0.0f);
  tone.RequestReset();
  tone.UpdateConstants(renderer_);
  EXPECT_EQ(words[g::ToneMapping::kWordReset], 1.0f);
  tone.UpdateConstants(renderer_);
  EXPECT_EQ(words[g::ToneMapping::kWordReset], 0.0f);

  vrx::RenderTarget* color = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* output = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  context_->ClearLog();
  // Measure comes first, because Apply maps with the exposure that Measure writes.
  tone.Measure(renderer_, color->GetTexture());
  tone.Apply(renderer_, output, color->GetTexture(), 1.0f, 1.0f);
  const std::vector<const d3d::StateSnapshot*> luminance = DrawsWith("post_tonemap_lum");
  ASSERT_EQ(luminance.size(), 1u);
  EXPECT_EQ(FormatOf(luminance[0]->state.renderTargets[0]), d3d::FORMAT_R32_FLOAT);
  EXPECT_EQ(luminance[0]->state.viewport.width, 960.0f);
  std::vector<const d3d::LogEntry*> dispatches = Logged(d3d::Command::Dispatch);
  ASSERT_EQ(dispatches.size(), 3u);
  // The order matters: the histogram is cleared, then filled in 30 by 17 groups over the luminance
  // image, then reduced to one exposure by a single group.
  const uint32_t groups[3][3] = {{8, 1, 1}, {30, 17, 1}, {1, 1, 1}};
  const char* programs[3] = {"post_tonemap_clear", "post_tonemap_histogram", "post_tonemap_update"};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::vector<uint32_t>(dispatches[i]->args, dispatches[i]->args + 3),
              std::vector<uint32_t>(groups[i], groups[i] + 3)) << i;
    EXPECT_EQ(dispatches[i]->snapshot->state.stages[kCompute].shader->GetDebugName(), programs[i]);
  }
  // The exposure the update writes is what the mapping reads at pixel slot 4.
  const d3d::Resource* exposure = ResourceOf(dispatches[2]->snapshot->state.computeUavs[1]);
  // Without this check two null pointers would compare equal below and the test would pass with
  // nothing bound.
  ASSERT_NE(exposure, nullptr);
  EXPECT_EQ(exposure, static_cast<vrx::TextureDX11*>(tone.GetExposureTexture())->GetResource());
  const std::vector<const d3d::StateSnapshot*> mapped = DrawsWith("post_tonemap");
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(ResourceOf(mapped[0]->state.stages[kPixel].resources[4]), exposure);
  EXPECT_EQ(ResourceOf(mapped[0]->state.renderTargets[0]), ResourceOf(output));
  // The luminance target is the only pooled one; the exposure belongs to the tone mapper, which
  // hands it out through GetExposureTexture.
  EXPECT_EQ(Graphics().GetPooledCount(), 1u);
}

TEST_F(ScreenPassTest, OutlineConstantsFollowTheScaleAndTheSourceIsThePoolsToGiveBack) {
  // Twelve rows of four floats: row 3 ends with the two limits, and rows 4 to 11 hold eight
  // samples, each an offset and, in the third float, its weight.
  float rows[48];
  g::OutLineRenderer::Parameters parameters;
  g::OutLineRenderer::WriteConstants(parameters, 1920.0f, 1080.0f, 1.0f, 1.0f, rows);
  EXPECT_EQ(std::vector<float>(rows + 12, rows + 16),
            (std::vector<float>{1.0f / 30.0f, 0.08f, 1.0f - 1.0f / 1920.0f, 1.0f - 1.0f / 1080.0f}));
  EXPECT_EQ(rows[4], 1.0f / 8.0f);  // 1 / (A1 - A0)
  float weights = 0.0f;
  for (uint32_t row = 4; row < 12; ++row) weights += rows[row * 4 + 2];
  EXPECT_FLOAT_EQ(weights, 1.0f);
  EXPECT_FLOAT_EQ(rows[5 * 4], 0.5f / 1920.0f);  // half a reference pixel
  // A span of 0 counts as the smallest span instead of dividing by 0.
  parameters.d1 = parameters.d0;
  g::OutLineRenderer::WriteConstants(parameters, 1920.0f, 1080.0f, 1.0f, 1.0f, rows);
  // 1.1920929e-7 is the machine epsilon of float, 2 to the power -23, so the reciprocal is
  // 8388608: large but finite.
  EXPECT_EQ(rows[5], 1.0f / 1.1920929e-7f);

  g::OutLineRenderer outline;
  ASSERT_TRUE(outline.Initialize(quad_->buffer));
  context_->ClearLog();
  outline.UpdateConstants(renderer_, 1920, 1080, 1920, 1080, 1.0f, 1.0f);
  EXPECT_EQ(Writes(outline.GetConstants()), 1u);
  context_->ClearLog();
  outline.UpdateConstants(renderer_, 1920, 1080, 1920, 1080, 1.0f, 1.0f);
  EXPECT_EQ(Writes(outline.GetConstants()), 0u);
  // A change of 0.001 in one scale is enough for a write. The log was not cleared, but its count
  // was still 0.
  outline.UpdateConstants(renderer_, 1920, 1080, 1920, 1080, 1.0f, 0.999f);
  EXPECT_EQ(Writes(outline.GetConstants()), 1u);

  vrx::RenderTarget* depth = Target(RenderDataFormat::R32_FLOAT, 640, 360, true);
  // Made with new so that its lifetime can end in the middle of the test: deleting it returns the
  // source to the pool, which RenderOutline then draws from.
  g::scene_pass::PooledTargets* held = new g::scene_pass::PooledTargets;
  vrx::RenderTarget* source =
      outline.RenderSource(renderer_, *held, 640, 360, 320, 180, depth->GetTexture(), nullptr, nullptr);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetTexture()->GetDesc().format, RenderDataFormat::R16G16_FLOAT);
  ASSERT_EQ(DrawsWith("post_outline_ex_source").size(), 1u);
  EXPECT_EQ(DrawsWith("post_outline_ex_source")[0]->state.viewport.width, 320.0f);
  delete held;  // the caller gives it back
  vrx::RenderTarget* destination = Target(RenderDataFormat::R16G16B16A16_FLOAT, 640, 360);
  context_->ClearLog();
  outline.RenderOutline(renderer_, destination, nullptr, depth->GetTexture(), nullptr, nullptr, nullptr, 1.0f, 1.0f);
  const std::vector<const d3d::StateSnapshot*> drawn = DrawsWith("post_outline_ex");
  ASSERT_EQ(drawn.size(), 1u);
  // The pool hands out the entry released above, and source still points to it because the pool
  // keeps the target. Had held kept it, a second target would be needed and the count would be 2.
  EXPECT_EQ(ResourceOf(drawn[0]->state.stages[kPixel].resources[1]), ResourceOf(source));  // the same entry again
  EXPECT_EQ(Graphics().GetPooledCount(), 1u);
}

TEST_F(ScreenPassTest, AmbientOcclusionSizesConstantsFirstFrameAndOffScreenForm) {
  struct Case {
    int32_t quality;
    uint32_t width;
    uint32_t expectedWidth;
    int32_t samples;
  };
  // Qualities 0 to 2 work at half width, truncated: 1281 / 2 = 640. Quality 3 keeps the full
  // width, and so does 7.
  const Case cases[] = {{0, 1920, 960, 0}, {1, 1281, 640, 4}, {2, 1920, 960, 8}, {3, 1920, 1920, 16}, {7, 1920, 1920, 8}};
  for (const Case& c : cases) {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t samples = 8;
    g::SSAORenderer::QualitySize(c.quality, c.width, 1080, &width, &height, &samples);
    EXPECT_EQ(width, c.expectedWidth) << c.quality;
    EXPECT_EQ(samples, c.samples) << c.quality;
  }

  g::SSAORenderer ssao;
  ASSERT_TRUE(ssao.Initialize(640, 360, false, 3));
  // An empty range would divide by zero; the float at byte 48 must be 1 instead.
  ssao.map.rangeEnd = ssao.map.rangeStart;
  uint8_t bytes[g::SSAORenderer::kMainConstantBytes];
  ssao.WriteMainConstants(1.0f, 1.0f, bytes);
  EXPECT_EQ(Floats(std::vector<uint8_t>(bytes, bytes + sizeof bytes), 12, 1)[0], 1.0f);  // offset 48
  uint32_t samples = 0;
  // The sample count is an integer among floats, so its bits are copied instead of being read as a
  // float.
  std::memcpy(&samples, bytes + 24, 4);
  EXPECT_EQ(samples, 16u);
  EXPECT_EQ(Floats(std::vector<uint8_t>(bytes, bytes + sizeof bytes), 20, 3),
            (std::vector<float>{0.538125f, 0.18566f, -0.43192f}));

  // A scale change rewrites the constants on two frames in a row, then not again.
  vrx::Camera camera;
  camera.Update();
  ssao.UpdateConstants(renderer_, camera, 1.0f, 1.0f);
  EXPECT_FALSE(ssao.IsConstantsDirty());
  // The constants hold the ratio of the last scale to the new one: 1.0 / 0.5 = 2. It is right for
  // this frame only, as the next has 0.5 / 0.5 = 1, so the dirty mark must stay on for one more
  // write.
  ssao.UpdateConstants(renderer_, camera, 0.5f, 0.5f);
  EXPECT_TRUE(ssao.IsConstantsDirty());
  EXPECT_EQ(Floats(Contents(ssao.GetMainConstants(), 336), 18, 1)[0], 2.0f);  // last / new scale
  ssao.UpdateConstants(renderer_, camera, 0.5f, 0.5f);
  EXPECT_FALSE(ssao.IsConstantsDirty());
  EXPECT_EQ(Floats(Contents(ssao.GetMainConstants(), 336), 18, 1)[0], 1.0f);
  // A script's direction moved by 0.05 keeps them; by 0.2 it rewrites them.
  const vmath::Vector3 direction = ssao.lightVector;
  ssao.SetLightVector(direction + vmath::Vector3(0.05f, 0.0f, 0.0f));
  // Small moves are stored without a rewrite, so lightVector can be ahead of the constants for a
  // while.
  EXPECT_FALSE(ssao.IsConstantsDirty());
  EXPECT_FLOAT_EQ(ssao.lightVector.x, direction.x + 0.05f);
  ssao.SetLightVector(direction + vmath::Vector3(0.25f, 0.0f, 0.0f));
  EXPECT_TRUE(ssao.IsConstantsDirty());
  ssao.UpdateConstants(renderer_, camera, 1.0f, 1.0f);
  // A map colour moved by a squared distance above 0.01 rewrites them too.
  g::SSAORenderer::MapValues values = ssao.map;
  values.color = vmath::Vector3(0.2f, 0.0f, 0.0f);
  ssao.SetMapValues(values);
  EXPECT_TRUE(ssao.IsConstantsDirty());

  // The first frame clears the own target to (1, 1, 1, 0) and draws the occlusion without the
  // depth test; the next tests depth with its own state.
  g::SSAORenderer field;
  ASSERT_TRUE(field.Initialize(640, 360, false, 3));
  vrx::RenderTarget* depth = Target(RenderDataFormat::R32_FLOAT, 640, 360, true);
  for (int frame = 0; frame < 2; ++frame) {
    field.UpdateConstants(renderer_, camera, 1.0f, 1.0f);
    context_->ClearLog();
    field.Render(renderer_, depth, nullptr, nullptr, nullptr, 1.0f, 1.0f);
    const std::vector<const d3d::StateSnapshot*> occlusion = DrawsWith("post_ssao");
    ASSERT_EQ(occlusion.size(), 1u);
    EXPECT_EQ(occlusion[0]->state.depthStencilState, DepthState(frame == 0 ? 1 : field.GetDepthState())) << frame;
    // Slot 3 reads the result the frame before left behind. The first frame has none, which is why
    // the target is cleared then.
    EXPECT_EQ(ResourceOf(occlusion[0]->state.stages[kPixel].resources[3]), ResourceOf(field.GetResult()));
    EXPECT_EQ(ClearsOf(field.GetResult()).size(), frame == 0 ? 1u : 0u);
    if (frame == 0) {
      EXPECT_EQ(ClearsOf(field.GetResult())[0], (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
    }
    EXPECT_EQ(DrawsWith("post_ssaoblur").size(), 2u);
  }

  // The off-screen form has no own target and down-samples a depth of another width.
  g::SSAORenderer face;
  // Quality 1 halves the size to 320 by 180, so the 640 wide depth no longer fits and is
  // down-sampled first.
  ASSERT_TRUE(face.Initialize(640, 360, true, 1));
  EXPECT_EQ(face.GetResult(), nullptr);
  vrx::RenderTarget* destination = Target(RenderDataFormat::R8G8B8A8_UNORM, 640, 360);
  context_->ClearLog();
  face.RenderFaceShadow(renderer_, destination, nullptr, depth, nullptr, nullptr, 1.0f, 1.0f);
  EXPECT_EQ(DrawsWith("post_depthcopy_downsample").size(), 1u);
  ASSERT_EQ(DrawsWith("post_popup_face_shadow").size(), 1u);
  EXPECT_EQ(DrawsWith("post_popup_face_shadow")[0]->state.renderTargets[0]->PeekResource()->GetSubresourceLayout(0).width,
            320u);
  ASSERT_EQ(DrawsWith("post_ssaocombine").size(), 1u);
  EXPECT_EQ(ResourceOf(DrawsWith("post_ssaocombine")[0]->state.renderTargets[0]), ResourceOf(destination));
}

TEST_F(ScreenPassTest, ReflectionsSizeAndStepsByQualityAndTheFirstFrameReadsAClearedResult) {
  struct Case {
    int32_t quality;
    uint32_t width;
    uint32_t height;
    int32_t steps;
  };
  // Qualities 1 and 2 trace at half size and differ in the steps alone, 8 against 64; quality 3
  // traces at full size with 128.
  for (const Case& c : {Case{1, 960, 540, 8}, Case{2, 960, 540, 64}, Case{3, 1920, 1080, 128}}) {
    g::ScreenSpaceReflection ssr;
    ASSERT_TRUE(ssr.Initialize(quad_->buffer, 1920, 1080, c.quality));
    EXPECT_EQ(ssr.GetWidth(), c.width);
    EXPECT_EQ(ssr.GetHeight(), c.height);
    EXPECT_EQ(ssr.GetSteps(), c.steps);
    EXPECT_EQ(ssr.GetResult()->GetTexture()->GetDesc().width, c.width);
  }
  g::ScreenSpaceReflection ssr;
  ASSERT_TRUE(ssr.Initialize(quad_->buffer, 1920, 1080, 1));
  vmath::Matrix4 previous = vmath::Matrix4::Identity();
  // The translation is the only part that differs from identity, so finding 5 at float 7 shows the
  // layout: the matrix starts at float 4, and its first row ends with x.
  previous.col[3] = vmath::Vector4(5.0f, 6.0f, 7.0f, 1.0f);
  ssr.UpdateConstants(renderer_, previous, 1.0f, 1.0f);
  const std::vector<uint8_t> bytes = Contents(ssr.GetConstants(), 80);
  int32_t steps = 0;
  std::memcpy(&steps, bytes.data(), 4);
  EXPECT_EQ(steps, 8);
  EXPECT_EQ(Floats(bytes, 1, 3), (std::vector<float>{30.0f, 1.0f, 1.0f}));
  EXPECT_EQ(Floats(bytes, 4 + 3, 1)[0], 5.0f);  // stored transposed: the translation at 3, 7, 11
  for (int frame = 0; frame < 2; ++frame) {
    context_->ClearLog();
    vrx::Texture* inputs[4] = {};
    ssr.Render(renderer_, inputs, 1.0f, 1.0f);
    bool clearedBeforeTrace = false;
    // The scan stops at the first draw, so a clear after it would not count. Views are compared by
    // their resource, because the clear and the trace may use different views of the same texture.
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::ClearRenderTargetView &&
          ResourceOf(static_cast<const d3d::View*>(entry.objects[0])) == ResourceOf(ssr.GetResult())) {
        clearedBeforeTrace = entry.values[0] == 0.0f && entry.values[3] == 0.0f;
      }
      if (entry.command == d3d::Command::Draw) break;
    }
    EXPECT_EQ(clearedBeforeTrace, frame == 0) << frame;
    const std::vector<const d3d::StateSnapshot*> trace = DrawsWith("post_ssr");
    ASSERT_EQ(trace.size(), 1u);
    // Slot 4 reads the result of the frame before, so the first frame must find it cleared to
    // zeros instead of undefined contents.
    EXPECT_EQ(ResourceOf(trace[0]->state.stages[kPixel].resources[4]), ResourceOf(ssr.GetResult()));
    EXPECT_EQ(DrawsWith("post_gaussblur_low").size(), 2u);
  }
}

}  // namespace
}  // namespace graphics_screen_passes_test
