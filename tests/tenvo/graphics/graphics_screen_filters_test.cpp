// FXAA, the deferred shadow mask, the monotone tint, the frame cross-fade and the colour blur over
// the Direct3D 11 stand-in, read from their constants and the draws they leave in the log.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/scene/graphics_deferred_shadow.h"
#include "graphics/post/graphics_fxaa.h"
#include "graphics/post/graphics_screen_filters.h"
#include "tenvo/support/graphics/graphics_screen_pass_fixture.h"

namespace graphics_screen_filters_test {
namespace {

namespace d3d = plat::d3d11;
namespace g = tenvo::graphics;
using graphics_test::Floats;
using graphics_test::FormatOf;
using vrx::RenderDataFormat;

// A snapshot keeps its bound shaders, resources and samplers in an array indexed by stage number,
// so the enumerator is cast once here.
constexpr uint32_t kPixel = static_cast<uint32_t>(d3d::ShaderStage::Pixel);

class ScreenFilterTest : public graphics_test::ScreenPassFixture {
 protected:
  // A new main colour target of that size; the device owns it.
  void AdoptBackBuffer(uint32_t width, uint32_t height) {
    vrx::RenderTargetDesc desc;
    desc.format = RenderDataFormat::R8G8B8A8_UNORM;
    desc.width = width;
    desc.height = height;
    // A later call replaces the main target set by an earlier one, which is how the cross-fade
    // test imitates a back buffer that grows in mid-run.
    device_->AdoptMainColorTarget(device_->CreateRenderTarget(desc));
  }
};

TEST_F(ScreenFilterTest, FXAAOpaqueFormPreparesThenFiltersAndTheTransparentFormOnlyFilters) {
  g::FXAARenderer fxaa;
  ASSERT_TRUE(fxaa.Initialize());
  vrx::RenderTarget* target = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* source = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  // Scale 0.5 makes the prepare step cover 960 of the 1920 columns, while the texel sizes checked
  // next still come from the full 1920 by 1080.
  fxaa.Render(renderer_, target, source->GetTexture(), 1920, 1080, 0.5f, 0.5f, false);
  EXPECT_EQ(Floats(Contents(fxaa.GetConstants(), 16), 0, 4),
            (std::vector<float>{0.75f / 1920.0f, 0.75f / 1080.0f, 1.0f / 1920.0f, 1.0f / 1080.0f}));
  const auto prepare = DrawsWith("post_fxaa_prepare");
  const auto opaque = DrawsWith("post_fxaa_opaque");
  ASSERT_EQ(prepare.size(), 1u);
  ASSERT_EQ(opaque.size(), 1u);
  EXPECT_EQ(FormatOf(prepare[0]->state.renderTargets[0]), d3d::FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(prepare[0]->state.viewport.width, 960.0f);
  EXPECT_EQ(ResourceOf(prepare[0]->state.stages[kPixel].resources[0]), ResourceOf(source));
  EXPECT_EQ(ResourceOf(opaque[0]->state.renderTargets[0]), ResourceOf(target));
  EXPECT_EQ(ResourceOf(opaque[0]->state.stages[kPixel].resources[0]), ResourceOf(prepare[0]->state.renderTargets[0]));
  EXPECT_EQ(Floats(Constants(opaque[0]), 2, 1)[0], 1.0f / 1920.0f);
  EXPECT_TRUE(DrawsWith("post_fxaa_transparent").empty());
  EXPECT_EQ(Graphics().GetPooledCount(), 1u);

  context_->ClearLog();
  // The last argument picks the transparent form. Counting all draws, not just the named one,
  // shows that it skips the prepare step.
  fxaa.Render(renderer_, target, source->GetTexture(), 1920, 1080, 1.0f, 1.0f, true);
  EXPECT_EQ(DrawsWith("post_fxaa_transparent").size(), 1u);
  EXPECT_EQ(Logged(d3d::Command::Draw).size(), 1u);
}

TEST_F(ScreenFilterTest, DeferredShadowBlursFromTheTermOrItsScaledCopyWithTheMatchingDepth) {
  g::DeferredShadowRenderer shadow;
  ASSERT_TRUE(shadow.Initialize(quad_->buffer));
  // The two scales differ so that swapped axes would show. The limits in words 4 and 5 are the
  // scale less half a texel: 0.5 - 0.5 / 1920 = 959.5 / 1920 and 1 - 0.5 / 1080 = 1079.5 / 1080.
  shadow.Update(renderer_, 1920, 1080, 1920.0f, 1080.0f, 0.5f, 1.0f);
  const float* words = shadow.GetWords();
  EXPECT_FLOAT_EQ(words[0], 1.0f / 1920.0f);
  EXPECT_FLOAT_EQ(words[1], 1.0f / 1080.0f);
  EXPECT_FLOAT_EQ(words[4], 959.5f / 1920.0f);
  EXPECT_FLOAT_EQ(words[5], 1079.5f / 1080.0f);
  EXPECT_FLOAT_EQ(words[6], 10.0f / 1920.0f);

  vrx::RenderTarget* depth = Target(RenderDataFormat::R32_FLOAT, 1920, 1080, true);
  vrx::RenderTarget* half = Target(RenderDataFormat::R32_FLOAT, 960, 540, true);
  struct Case {
    uint32_t maskWidth;
    uint32_t maskHeight;
    bool scaledCopy;
  };
  // A mask as wide as the depth is blurred straight from the term with the full depth. A mask of
  // half the size needs the term copied down first and the 960 by 540 depth beside it, so that
  // both blur inputs match.
  for (const Case& c : {Case{1920, 1080, false}, Case{960, 540, true}}) {
    vrx::RenderTarget* mask = Target(RenderDataFormat::R8_UNORM, c.maskWidth, c.maskHeight);
    context_->ClearLog();
    shadow.Render(renderer_, mask, depth->GetTexture(), half->GetTexture(), 1.0f, 1.0f);
    // DrawsWith compares whole program names: this one is the beginning of the blur's, yet each
    // search finds a single draw.
    const auto term = DrawsWith("post_deferred_shadow");
    const auto blur = DrawsWith("post_deferred_shadow_disk_blur");
    ASSERT_EQ(term.size(), 1u);
    ASSERT_EQ(blur.size(), 1u);
    // The width follows the scale given to Render, 1.0, and not the 0.5 that Update put into the
    // constants.
    EXPECT_EQ(term[0]->state.viewport.width, 1920.0f);
    EXPECT_EQ(FormatOf(term[0]->state.renderTargets[0]), d3d::FORMAT_R8_UNORM);
    EXPECT_EQ(ResourceOf(blur[0]->state.renderTargets[0]), ResourceOf(mask));
    const d3d::Resource* blurSource = ResourceOf(blur[0]->state.stages[kPixel].resources[0]);
    EXPECT_EQ(blurSource == ResourceOf(term[0]->state.renderTargets[0]), !c.scaledCopy) << c.maskWidth;
    EXPECT_EQ(ResourceOf(blur[0]->state.stages[kPixel].resources[1]), ResourceOf(c.scaledCopy ? half : depth));
    EXPECT_EQ(Floats(Constants(blur[0]), 6, 1)[0], words[6]);
  }
}

TEST_F(ScreenFilterTest, MonotoneWritesWhileStrengthOrValueIsAboveZeroAndDrawsBlendedOnAsk) {
  g::MonotoneRenderer monotone;
  ASSERT_TRUE(monotone.Initialize(quad_->buffer));
  // With the strength not started, value has to be 0 as well, since either one above zero makes
  // Update write.
  monotone.value = 0.0f;
  monotone.Update(renderer_, 0.1f);
  EXPECT_EQ(Writes(monotone.GetConstants()), 0u);
  monotone.color1 = vmath::Vector3(1.0f, 0.5f, 0.25f);
  monotone.strength.Start(1.0f, 1.0f, vrx::kEasingLinear);
  // Half of the linear run has passed, so the strength is 0.5 in float 7, behind the colour in
  // floats 0 to 2.
  monotone.Update(renderer_, 0.5f);
  EXPECT_EQ(Floats(Contents(monotone.GetConstants(), 32), 0, 8),
            (std::vector<float>{1.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f}));

  vrx::RenderTarget* target = Target(RenderDataFormat::R8G8B8A8_UNORM, 1920, 1080);
  vrx::RenderTarget* source = Target(RenderDataFormat::R8G8B8A8_UNORM, 1920, 1080);
  context_->ClearLog();
  monotone.Render(renderer_, target, source->GetTexture(), false, false, 1.0f, 1.0f);
  monotone.Render(renderer_, target, source->GetTexture(), true, true, 1.0f, 1.0f);
  const auto draws = DrawsWith("post_monotone");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_NE(draws[0]->state.blendState, draws[1]->state.blendState);
  EXPECT_NE(draws[0]->state.stages[kPixel].samplers[0], draws[1]->state.stages[kPixel].samplers[0]);
}

TEST_F(ScreenFilterTest, CrossFadeCapturesOnRequestDrawsWhileAlphaIsUpAndFollowsTheBackBuffer) {
  // Adopted before Initialize, because the capture takes its size from the main colour target.
  AdoptBackBuffer(1280, 720);
  g::CrossFadeRenderer fade;
  ASSERT_TRUE(fade.Initialize());
  vrx::RenderTarget* first = fade.GetCapture();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetTexture()->GetDesc().width, 1280u);
  vrx::RenderTarget* image = Target(RenderDataFormat::R8G8B8A8_UNORM, 1280, 720);

  // Alpha 0: the capture is taken, nothing is drawn.
  fade.captureRequest = true;
  fade.SetAlpha(0.0f);
  fade.Prepare(renderer_);
  context_->ClearLog();
  // Render reports whether it drew the fade over the image, so taking a capture alone returns
  // false. The request is used up by it and has to be made again for another capture.
  EXPECT_FALSE(fade.Render(renderer_, image, 1.0f, 1.0f));
  EXPECT_TRUE(fade.captured);
  EXPECT_FALSE(fade.IsCapturePending());
  EXPECT_TRUE(DrawsWith("post_copy_blend").empty());
  EXPECT_EQ(Logged(d3d::Command::Draw).size(), 1u);  // the capture's copy

  // A started fade draws the capture blended over the image at the uploaded alpha.
  fade.Start();
  // Prepare uploads the alpha, so it has to run after Start and before Render; Start has put the
  // alpha at 1.
  fade.Prepare(renderer_);
  EXPECT_EQ(Floats(Contents(fade.GetConstants(), 16), 0, 1)[0], 1.0f);
  context_->ClearLog();
  EXPECT_TRUE(fade.Render(renderer_, image, 1.0f, 1.0f));
  const auto blend = DrawsWith("post_copy_blend");
  ASSERT_EQ(blend.size(), 1u);
  EXPECT_EQ(ResourceOf(blend[0]->state.stages[kPixel].resources[0]), ResourceOf(fade.GetCapture()));

  // The back buffer grew: the next capture goes into a new target of its size.
  AdoptBackBuffer(1920, 1080);
  // Start is enough to have a capture taken, since captureRequest is not set again here.
  fade.Start();
  fade.Prepare(renderer_);
  fade.Render(renderer_, image, 1.0f, 1.0f);
  // The capture is asked for again because first was taken from the renderer before the target was
  // replaced.
  EXPECT_EQ(fade.GetCapture()->GetTexture()->GetDesc().width, 1920u);
  EXPECT_EQ(fade.GetCapture()->GetTexture()->GetDesc().height, 1080u);
}

TEST_F(ScreenFilterTest, ColourBlurDownsamplesBlursAndCorrectsWithItsStrength) {
  g::ColorBlurRenderer colorBlur;
  ASSERT_TRUE(colorBlur.Initialize(quad_->buffer, 1920, 1080));
  EXPECT_EQ(colorBlur.GetBlur().width, 480.0f);
  EXPECT_EQ(colorBlur.GetBlur().sigma, 4.5f);
  colorBlur.Update(renderer_, 1.0f);
  EXPECT_EQ(Writes(colorBlur.GetConstants()), 1u);  // the first one, dirty from the start
  // Adding 1e-8 to 1.0f rounds back to 1.0f, as neighbouring floats above 1 lie about 1.2e-7
  // apart, so no write may follow. The log is not cleared in between, and the counts add up: 1, 1,
  // 2.
  colorBlur.Update(renderer_, 1.0f + 1e-8f);
  EXPECT_EQ(Writes(colorBlur.GetConstants()), 1u);
  colorBlur.Update(renderer_, 0.5f);
  EXPECT_EQ(Writes(colorBlur.GetConstants()), 2u);
  EXPECT_EQ(Floats(Contents(colorBlur.GetConstants(), 16), 0, 4), (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f}));

  vrx::RenderTarget* target = Target(RenderDataFormat::R8G8B8A8_UNORM, 1920, 1080);
  vrx::RenderTarget* source = Target(RenderDataFormat::R8G8B8A8_UNORM, 1920, 1080);
  context_->ClearLog();
  colorBlur.Render(renderer_, target, source->GetTexture(), 1.0f, 1.0f);
  const auto copy = DrawsWith("post_copy");
  const auto correct = DrawsWith("post_colorcorrect");
  ASSERT_EQ(copy.size(), 1u);
  ASSERT_EQ(correct.size(), 1u);
  EXPECT_EQ(copy[0]->state.viewport.width, 480.0f);
  // One draw for each direction. The second ends in the target the copy drew into, which the
  // correction then reads at slot 1, so two pooled targets are enough.
  EXPECT_EQ(DrawsWith("post_gaussblur_low").size(), 2u);
  EXPECT_EQ(ResourceOf(correct[0]->state.renderTargets[0]), ResourceOf(target));
  EXPECT_EQ(ResourceOf(correct[0]->state.stages[kPixel].resources[0]), ResourceOf(source));
  EXPECT_EQ(ResourceOf(correct[0]->state.stages[kPixel].resources[1]), ResourceOf(copy[0]->state.renderTargets[0]));
  EXPECT_EQ(Floats(Constants(correct[0]), 0, 1)[0], 0.5f);
  EXPECT_EQ(Graphics().GetPooledCount(), 2u);
}

}  // namespace
}  // namespace graphics_screen_filters_test
