// The screen-capture filter over the Direct3D 11 stand-in: its fades driving the tint and the
// colour correction, the capture it asks for while fading in, and its draws: the colour blur, the
// optional fifteen-tap blur, the copy of the source and the tint.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/post/graphics_screen_filters.h"
#include "tenvo/support/graphics/graphics_screen_pass_fixture.h"

namespace graphics_screen_capture_filter_test {
namespace {

namespace d3d = plat::d3d11;
namespace g = tenvo::graphics;
using graphics_test::Floats;
using graphics_test::QuadExtent;
using vrx::RenderDataFormat;

constexpr uint32_t kPixel = static_cast<uint32_t>(d3d::ShaderStage::Pixel);

class CaptureFilterTest : public graphics_test::ScreenPassFixture {
 protected:
  void SetUp() override {
    ScreenPassFixture::SetUp();
    vrx::RenderTargetDesc desc;
    desc.format = RenderDataFormat::R8G8B8A8_UNORM;
    desc.width = 1920;
    desc.height = 1080;
    device_->AdoptMainColorTarget(device_->CreateRenderTarget(desc));
    ASSERT_TRUE(capture_.Initialize());
    ASSERT_TRUE(filter_.Initialize(&capture_, 1920, 1080));
    context_->ClearLog();
  }
  void TearDown() override {
    filter_.Release();
    capture_.Release();
    ScreenPassFixture::TearDown();
  }

  // The capture takes a frame of `image`, as the scene's cross-fade step does.
  void Capture(vrx::RenderTarget* image) {
    capture_.captureRequest = true;
    capture_.Prepare(renderer_);
    capture_.Render(renderer_, image, 1.0f, 1.0f);
  }

  g::CrossFadeRenderer capture_;
  g::ScreenCaptureFilter filter_;
};

TEST_F(CaptureFilterTest, UpdateDrivesTheTintAndAsksForCapturesWhileFadingIn) {
  // Cover 0: the fades move and the tint follows them, but nothing is uploaded.
  filter_.color.Start(vmath::Vector3(0.5f, 0.5f, 0.5f), 1.0f, vrx::kEasingLinear);
  filter_.amount.Start(1.0f, 1.0f, vrx::kEasingLinear);
  filter_.Update(renderer_, 0.5f);
  g::MonotoneRenderer& tint = filter_.GetTint();
  EXPECT_EQ(tint.color1.x, 0.75f);
  EXPECT_EQ(tint.strength.current, 0.5f);
  EXPECT_EQ(tint.strength.duration, 0.0f);
  EXPECT_EQ(tint.value, 0.0f);
  EXPECT_EQ(Writes(tint.GetConstants()), 0u);
  EXPECT_EQ(Writes(filter_.GetColorBlur().GetConstants()), 0u);
  EXPECT_FALSE(capture_.captureRequest);

  // Fading in with a request: the capture is asked for with the variant as its hidden value.
  capture_.captured = true;
  filter_.variant = 1;
  filter_.requestState = g::ScreenCaptureFilter::kRequesting;
  filter_.cover.Start(1.0f, 1.0f, vrx::kEasingLinear);
  filter_.Update(renderer_, 0.25f);
  EXPECT_TRUE(capture_.captureRequest);
  EXPECT_FALSE(capture_.captured);
  EXPECT_EQ(capture_.hidden, 1);
  EXPECT_EQ(filter_.GetPreviousVariant(), 1);
  EXPECT_EQ(tint.value, 0.25f);
  EXPECT_EQ(Writes(tint.GetConstants()), 1u);
  EXPECT_EQ(Writes(filter_.GetColorBlur().GetConstants()), 1u);
  // A colour-blur strength that moves by less than the epsilon leaves its constants.
  filter_.colorBlurStrength.Set(1.0f + 5e-8f);
  filter_.Update(renderer_, 0.25f);
  EXPECT_EQ(Writes(filter_.GetColorBlur().GetConstants()), 1u);
  filter_.colorBlurStrength.Set(0.5f);
  filter_.Update(renderer_, 0.25f);
  EXPECT_EQ(Writes(filter_.GetColorBlur().GetConstants()), 2u);
  EXPECT_EQ(Floats(Contents(filter_.GetColorBlur().GetConstants(), 16), 0, 1)[0], 0.5f);

  // Covering: fully up, or on the way to full without asking for frames.
  EXPECT_FALSE(filter_.Covers());
  filter_.requestState = 0;
  EXPECT_TRUE(filter_.Covers());
  filter_.ResetParameters();
  EXPECT_FALSE(filter_.Covers());
  EXPECT_EQ(filter_.color.current.x, 1.0f);
  EXPECT_EQ(filter_.colorBlurStrength.current, 1.0f);
}

TEST_F(CaptureFilterTest, RenderCorrectsBlursOnlyWithABlurAmountCopiesTheSourceAndTints) {
  vrx::RenderTarget* image = Target(RenderDataFormat::R8G8B8A8_UNORM, 1920, 1080);
  vrx::RenderTarget* destination = Target(RenderDataFormat::R8G8B8A8_UNORM, 1920, 1080);
  Capture(image);
  ASSERT_TRUE(filter_.HasCapture());
  filter_.cover.Set(1.0f);
  filter_.Update(renderer_, 0.0f);
  EXPECT_TRUE(filter_.IsDrawable());

  // No blur amount: colour correction, the copy of the capture, the tint.
  context_->ClearLog();
  ASSERT_TRUE(filter_.Render(renderer_, nullptr, destination, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_TRUE(DrawsWith("post_gaussblur").empty());
  ASSERT_EQ(DrawsWith("post_colorcorrect").size(), 1u);
  EXPECT_EQ(ResourceOf(DrawsWith("post_colorcorrect")[0]->state.stages[kPixel].resources[0]),
            ResourceOf(capture_.GetCapture()));
  const auto tint = DrawsWith("post_monotone");
  ASSERT_EQ(tint.size(), 1u);
  EXPECT_EQ(ResourceOf(tint[0]->state.renderTargets[0]), ResourceOf(destination));
  EXPECT_EQ(ResourceOf(tint[0]->state.stages[kPixel].resources[0]),
            ResourceOf(DrawsWith("post_colorcorrect")[0]->state.renderTargets[0]));

  // A blur amount adds the fifteen-tap blur, whose result is tinted; the destination's own
  // texture as the source is copied first, so no draw reads the target it writes.
  filter_.blurAmount.Set(2.0f);
  filter_.Update(renderer_, 0.0f);
  context_->ClearLog();
  ASSERT_TRUE(filter_.Render(renderer_, destination->GetTexture(), destination, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
  const auto blur = DrawsWith("post_gaussblur");
  ASSERT_EQ(blur.size(), 2u);
  EXPECT_EQ(ResourceOf(DrawsWith("post_monotone")[0]->state.stages[kPixel].resources[0]),
            ResourceOf(blur[1]->state.renderTargets[0]));
  const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::Draw);
  for (const d3d::LogEntry* draw : draws) {
    const d3d::BoundState& state = draw->snapshot->state;
    for (uint32_t slot = 0; slot < 4; ++slot) {
      const d3d::Resource* read = ResourceOf(state.stages[kPixel].resources[slot]);
      EXPECT_TRUE(read == nullptr || read != ResourceOf(state.renderTargets[0])) << slot;
    }
  }
  const auto copy = DrawsWith("post_copy");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(ResourceOf(copy.back()->state.renderTargets[0]), ResourceOf(destination));
  EXPECT_NE(ResourceOf(copy.back()->state.stages[kPixel].resources[0]), ResourceOf(destination));
}

TEST_F(CaptureFilterTest, TheCopiesReadThePartOfTheirSourceThatItsScaleGives) {
  vrx::RenderTarget* image = Target(RenderDataFormat::R8G8B8A8_UNORM, 1920, 1080);
  // A frame larger than the render size, as the application's is.
  vrx::RenderTarget* frame = Target(RenderDataFormat::R8G8B8A8_UNORM, 2560, 1440);
  // A capture taken at half scale: only its top-left quarter holds the image.
  capture_.captureRequest = true;
  capture_.Prepare(renderer_);
  capture_.Render(renderer_, image, 0.5f, 0.5f);
  filter_.cover.Set(1.0f);
  filter_.Update(renderer_, 0.0f);

  context_->ClearLog();
  ASSERT_TRUE(filter_.Render(renderer_, nullptr, frame, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
  const auto copy = DrawsWith("post_copy");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(ResourceOf(copy.back()->state.stages[kPixel].resources[0]), ResourceOf(capture_.GetCapture()));
  EXPECT_EQ(QuadExtent(copy.back()), (std::vector<float>{0.5f, 0.5f}));

  // The frame under the filter, whole: copied first at its own size, then read over all of it.
  context_->ClearLog();
  ASSERT_TRUE(filter_.Render(renderer_, frame->GetTexture(), frame, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
  const d3d::StateSnapshot* last = DrawsWith("post_copy").back();
  EXPECT_EQ(QuadExtent(last), (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(last->state.viewport.width, 2560.0f);
  const d3d::Resource* under = ResourceOf(last->state.stages[kPixel].resources[0]);
  bool copied = false;
  for (const d3d::LogEntry* draw : Logged(d3d::Command::Draw)) {
    const d3d::BoundState& state = draw->snapshot->state;
    if (ResourceOf(state.renderTargets[0]) != under) continue;
    copied = ResourceOf(state.stages[kPixel].resources[0]) == ResourceOf(frame) && state.viewport.width == 2560.0f &&
             state.viewport.height == 1440.0f;
  }
  EXPECT_TRUE(copied);
}

}  // namespace
}  // namespace graphics_screen_capture_filter_test
