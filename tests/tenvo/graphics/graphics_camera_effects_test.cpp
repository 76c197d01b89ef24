// The depth of field and the motion blur over the Direct3D 11 stand-in: their focus and fade
// rules, the constant words they write for a camera, and the draws they leave in the log.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/graphics/camera.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/post/graphics_dof.h"
#include "graphics/post/graphics_motion_blur.h"
#include "tenvo/support/graphics/graphics_screen_pass_fixture.h"

namespace graphics_camera_effects_test {
namespace {

namespace d3d = plat::d3d11;
namespace g = tenvo::graphics;
using graphics_test::Floats;
using graphics_test::FormatOf;
using graphics_test::QuadExtent;
using vrx::RenderDataFormat;

// The stages array of a logged draw is indexed by a plain integer, which a scoped enum does not
// convert to by itself.
constexpr uint32_t kPixel = static_cast<uint32_t>(d3d::ShaderStage::Pixel);

class CameraEffectsTest : public graphics_test::ScreenPassFixture {
 protected:
  // A camera at (0, 0, 10) looking at the origin.
  static vrx::Camera Camera(const vmath::Vector3& eye = vmath::Vector3(0.0f, 0.0f, 10.0f)) {
    vrx::Camera camera;
    // The target is derived from the eye, so a camera moved to (10.5, 0, 10) looks at (10.5, 0,
    // 0): it is shifted but not turned, and its focus distance stays 10.
    camera.eye = eye;
    camera.target = vmath::Vector3(eye.x, eye.y, eye.z - 10.0f);
    camera.Update();
    return camera;
  }

  // A model of root > "head", the head placed at (1, 2, 3).
  static std::unique_ptr<vrx::ModelInstance> Model() {
    auto model = std::make_unique<vrx::ModelInstance>(nullptr, 0);
    auto* root = new vrx::DAGNode;
    root->SetName("root");
    auto* head = new vrx::DAGNode;
    head->SetName("head");
    // The world matrix is written directly, so the head's place does not depend on the root's
    // transform or on an update of the hierarchy.
    head->transform.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 2.0f, 3.0f));
    root->AddChild(head);
    model->SetRoot(root);
    return model;
  }
};

TEST_F(CameraEffectsTest, FocusRangeAndNodeRules) {
  g::DOFRenderer dof;
  // A range of no width is opened by 0.01 at its far end (5 becomes 5.01) while the near end
  // stays. The duration of 0 makes both values current at once.
  dof.SetFocusRange(5.0f, 5.0f, 0.0f, -1);
  EXPECT_EQ(dof.focusNear.current, 5.0f);
  EXPECT_FLOAT_EQ(dof.focusFar.current, 5.01f);
  // With a duration of one second the call moves only the target. No update runs in this test, so
  // the current far value is still the 5.01 from before.
  dof.SetFocusRange(2.0f, 8.0f, 1.0f, 0);
  EXPECT_EQ(dof.focusFar.target, 8.0f);
  EXPECT_FLOAT_EQ(dof.focusFar.current, 5.01f);  // the leg runs over a second

  std::unique_ptr<vrx::ModelInstance> model = Model();
  // A node name that the model lacks makes the call fail before it changes anything: mode and
  // focus point both keep their earlier values.
  EXPECT_FALSE(dof.FocusOnNode(model.get(), "tail", vmath::Vector3(0.0f, 0.0f, 0.0f), true, 0.0f, -1));
  EXPECT_EQ(dof.GetMode(), g::DOFRenderer::kFocusCameraTarget);
  EXPECT_EQ(dof.focus.current.x, 0.0f);
  ASSERT_TRUE(dof.FocusOnNode(model.get(), "head", vmath::Vector3(0.0f, 1.0f, 0.0f), true, 0.0f, -1));
  EXPECT_EQ(dof.GetMode(), g::DOFRenderer::kFocusNode);
  // The head's world height of 2 plus the offset's 1.
  EXPECT_EQ(dof.focus.current.y, 3.0f);
  // Not following: the point stays where it was, and the model is not kept.
  ASSERT_TRUE(dof.FocusOnNode(model.get(), "", vmath::Vector3(0.0f, 0.0f, 0.0f), false, 0.0f, -1));
  // An empty node name is accepted, unlike the unknown "tail" above. With following off the focus
  // becomes a fixed point.
  EXPECT_EQ(dof.GetMode(), g::DOFRenderer::kFocusFixed);

  // A model being destroyed: a focus that follows it starts again from the defaults, a blur at
  // one of its nodes stops; other models change nothing.
  ASSERT_TRUE(dof.FocusOnNode(model.get(), "head", vmath::Vector3(0.0f, 0.0f, 0.0f), true, 0.0f, -1));
  // Set by hand so that the check after ForgetModel can see it being cleared.
  dof.active = true;
  // This second model has the same node names as the first, so the focus has to be matched by the
  // model instance and not by the name "head".
  std::unique_ptr<vrx::ModelInstance> other = Model();
  dof.ForgetModel(other.get());
  EXPECT_EQ(dof.GetMode(), g::DOFRenderer::kFocusNode);
  dof.ForgetModel(model.get());
  EXPECT_EQ(dof.GetMode(), g::DOFRenderer::kFocusCameraTarget);
  EXPECT_FALSE(dof.active);
  g::MotionBlurRenderer blur;
  // Starting at a node needs no Initialize: only the state of the blur is used here, nothing is
  // drawn.
  ASSERT_TRUE(blur.StartAtNode(model.get(), "head", vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 100.0f, 1.0f, 0.0f, 0.0f,
                               0.0f, 0.0f, 0.0f));
  blur.ForgetModel(other.get());
  EXPECT_EQ(blur.mode, g::MotionBlurRenderer::kModeLine);
  blur.ForgetModel(model.get());
  EXPECT_EQ(blur.mode, g::MotionBlurRenderer::kModeOff);

  // ForgetModel has already restored the defaults, so the range is moved away from them first.
  // Otherwise the checks below could pass without Reset doing anything.
  dof.SetFocusRange(1.0f, 2.0f, 0.0f, -1);
  dof.Reset();
  EXPECT_FALSE(dof.active);
  EXPECT_EQ(dof.focusFar.current, g::DOFRenderer::kDefaultFocusFar);
  EXPECT_EQ(dof.blurSize.current, g::DOFRenderer::kDefaultBlurSize);
  EXPECT_EQ(dof.focus.easing, vrx::kEasingCosineInOut);
}

TEST_F(CameraEffectsTest, DepthOfFieldWritesItsWordsAndDrawsCircleThenBokeh) {
  g::DOFRenderer dof;
  ASSERT_TRUE(dof.Initialize(quad_->buffer, 1920, 1080));
  const vrx::Camera camera = Camera();
  // Inactive: nothing is written.
  dof.Update(renderer_, camera, 1.0f / 30.0f, 1.0f, 1.0f);
  EXPECT_EQ(Writes(dof.GetConstants()), 0u);
  dof.active = true;
  // Durations of 0 make the range, and the focus set below, current before the one update that
  // writes the words.
  dof.SetFocusRange(2.0f, 6.0f, 0.0f, -1);
  dof.strengthA.Set(0.5f);
  dof.strengthB.Set(0.25f);
  dof.FocusOnCameraTarget(0.0f, -1);
  // The two last arguments are the render scale: half the width, the full height. Only the
  // horizontal limit and the blur size shrink with it in the words below.
  dof.Update(renderer_, camera, 1.0f / 30.0f, 0.5f, 1.0f);
  ASSERT_TRUE(dof.IsActive());
  // 48 bytes are read back, of which the first nine floats are compared.
  const std::vector<float> words = Floats(Contents(dof.GetConstants(), 48), 0, 9);
  // The eye is 10 from its target, so the near distance of 2 gives the limits 10 - 2 = 8 and 10 +
  // 2 = 12. The two values of 0.25 after them agree with 1 / (6 - 2), the inverse width of the
  // range; the last two are strengthA and strengthB.
  const std::vector<float> expected = {960.0f / 1920.0f - 1.0f / 960.0f, 1.0f - 1.0f / 1080.0f, 3.0f * 0.5f,
                                       10.0f - 2.0f, 10.0f + 2.0f, 0.25f, 0.25f, 0.5f, 0.25f};
  // Limit u: floor(1920 x 0.5) / 1920 - 1 / floor(1920 x 0.5).
  for (uint32_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(words[i], expected[i], 1e-5f) << i;

  vrx::RenderTarget* final = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* color = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* depth = Target(RenderDataFormat::R32_FLOAT, 1920, 1080, true);
  // Clearing the log after the targets exist leaves only the draws of Render in it.
  context_->ClearLog();
  dof.Render(renderer_, final, color->GetTexture(), depth->GetTexture(), 0.5f, 1.0f);
  const auto coc = DrawsWith("post_dof_coc");
  const auto bokeh = DrawsWith("post_dof_bokeh");
  ASSERT_EQ(coc.size(), 1u);
  ASSERT_EQ(bokeh.size(), 1u);
  EXPECT_EQ(FormatOf(coc[0]->state.renderTargets[0]), d3d::FORMAT_R16G16B16A16_FLOAT);
  EXPECT_EQ(coc[0]->state.viewport.width, 960.0f);
  EXPECT_EQ(ResourceOf(coc[0]->state.stages[kPixel].resources[0]), ResourceOf(color));
  EXPECT_EQ(ResourceOf(coc[0]->state.stages[kPixel].resources[1]), ResourceOf(depth));
  EXPECT_EQ(ResourceOf(bokeh[0]->state.renderTargets[0]), ResourceOf(final));
  // The two passes are chained through an intermediate target: the circle pass reads colour and
  // depth and writes it, the bokeh pass reads it and writes the final target.
  EXPECT_EQ(ResourceOf(bokeh[0]->state.stages[kPixel].resources[0]), ResourceOf(coc[0]->state.renderTargets[0]));
  // The blur size reaches the bokeh draw already scaled: 3 x 0.5.
  EXPECT_EQ(Floats(Constants(bokeh[0]), 2, 1)[0], 1.5f);
  EXPECT_EQ(Graphics().GetPooledCount(), 1u);
  dof.Render(renderer_, final, color->GetTexture(), depth->GetTexture(), 0.5f, 1.0f);
  // Still one after a second render: the intermediate target goes back to the pool and is taken
  // again, so drawing every frame does not add targets.
  EXPECT_EQ(Graphics().GetPooledCount(), 1u);
}

TEST_F(CameraEffectsTest, MotionBlurFadesThroughItsPhases) {
  g::MotionBlurRenderer blur;
  ASSERT_TRUE(blur.Initialize(quad_->buffer, 1920, 1080));
  const vrx::Camera camera = Camera();
  blur.mode = g::MotionBlurRenderer::kModeRadial;
  // No fade-in: full strength at once, holding.
  blur.SetFade(0.0f, 0.5f, 0.5f);
  EXPECT_EQ(blur.GetPhase(), g::MotionBlurRenderer::kPhaseHold);
  // Hold and fade-out last 0.5 each and an update advances 0.25. The first leaves the blur holding
  // at 1, the second uses up the hold, the third is halfway through the fade-out (1 - 0.25 / 0.5 =
  // 0.5) and the fourth reaches the end, where the applied mode turns off.
  blur.Update(renderer_, camera, 1.0f, 1.0f, 0.25f);
  EXPECT_EQ(blur.GetFadeValue(), 1.0f);
  blur.Update(renderer_, camera, 1.0f, 1.0f, 0.25f);
  EXPECT_EQ(blur.GetPhase(), g::MotionBlurRenderer::kPhaseFadeOut);
  blur.Update(renderer_, camera, 1.0f, 1.0f, 0.25f);
  EXPECT_FLOAT_EQ(blur.GetFadeValue(), 0.5f);
  EXPECT_EQ(blur.GetAppliedMode(), g::MotionBlurRenderer::kModeRadial);
  blur.Update(renderer_, camera, 1.0f, 1.0f, 0.25f);
  EXPECT_EQ(blur.GetAppliedMode(), g::MotionBlurRenderer::kModeOff);

  // A hold time of 0 holds until the next command.
  blur.mode = g::MotionBlurRenderer::kModeRadial;
  blur.SetFade(0.1f, 0.0f, 0.1f);
  EXPECT_EQ(blur.GetPhase(), g::MotionBlurRenderer::kPhaseFadeIn);
  // Ten seconds of updates, far beyond the fade-in of 0.1. A hold that counted 0 as an elapsed
  // time would have faded out long before the end.
  for (int i = 0; i < 100; ++i) blur.Update(renderer_, camera, 1.0f, 1.0f, 0.1f);
  EXPECT_EQ(blur.GetPhase(), g::MotionBlurRenderer::kPhaseHold);
  EXPECT_EQ(blur.GetAppliedMode(), g::MotionBlurRenderer::kModeRadial);
}

TEST_F(CameraEffectsTest, MotionBlurWordsForTheCameraAndScreenPoints) {
  g::MotionBlurRenderer blur;
  ASSERT_TRUE(blur.Initialize(quad_->buffer, 1920, 1080));
  blur.mode = g::MotionBlurRenderer::kModeCamera;
  // No fade-in and a hold of 0: full strength from the first update, for as long as the test runs.
  blur.SetFade(0.0f, 0.0f, 0.0f);
  const vrx::Camera still = Camera();
  blur.Update(renderer_, still, 1.0f, 1.0f, 0.1f);  // from the identity: a cut
  // The second update compares the camera with itself, so the frame is no longer blanked and word
  // 23 is 1.
  blur.Update(renderer_, still, 1.0f, 1.0f, 0.1f);
  std::vector<float> words = Floats(Contents(blur.GetConstants(), 112), 0, 28);
  EXPECT_FLOAT_EQ(words[16], 200.0f / 960.0f);
  EXPECT_EQ(words[17], 7.0f);
  EXPECT_FLOAT_EQ(words[18], 1.0f / 8.0f);
  EXPECT_EQ(words[23], 1.0f);
  // The blur image is 960 x 540, half the screen. Words 24 and 25 limit sampling to its last
  // column and row, 959 of 960 and 539 of 540.
  EXPECT_FLOAT_EQ(words[24], 959.0f / 960.0f);
  EXPECT_FLOAT_EQ(words[25], 539.0f / 540.0f);
  // Words 0 to 15: the previous view-projection inverted and transposed.
  const vmath::Matrix4 inverse = vmath::Inverse(still.viewProjection);
  EXPECT_NEAR(words[3], inverse.col[3].x, 1e-4f);
  EXPECT_NEAR(words[12], inverse.col[0].w, 1e-4f);
  // A jump of the camera by more than 10 blanks the frame; equal depths give 1.
  blur.cameraDepthEnd = blur.cameraDepthStart;
  blur.Update(renderer_, Camera(vmath::Vector3(10.5f, 0.0f, 10.0f)), 1.0f, 1.0f, 0.1f);
  words = Floats(Contents(blur.GetConstants(), 112), 0, 28);
  EXPECT_EQ(words[23], 0.0f);
  EXPECT_EQ(words[18], 1.0f);
  // The camera has not moved since the jump, so the blanking lasts a single frame.
  blur.Update(renderer_, Camera(vmath::Vector3(10.5f, 0.0f, 10.0f)), 1.0f, 1.0f, 0.1f);
  EXPECT_EQ(Floats(Contents(blur.GetConstants(), 112), 23, 1)[0], 1.0f);

  // A screen point in 1920 x 1080 pixels, scaled by the render scale; no depth range.
  blur.mode = g::MotionBlurRenderer::kModeRadial;
  // The middle of the 1920 x 1080 screen: 960 / 1920 and 540 / 1080 give 0.5 in words 20 and 21 at
  // full render scale.
  blur.point = vmath::Vector3(960.0f, 540.0f, 0.0f);
  blur.pointInWorld = false;
  blur.intensity = 0.5f;
  blur.scale = 0.0f;
  blur.Update(renderer_, still, 1.0f, 1.0f, 0.1f);
  words = Floats(Contents(blur.GetConstants(), 112), 0, 28);
  EXPECT_EQ(words[20], 0.5f);
  EXPECT_EQ(words[21], 0.5f);
  EXPECT_EQ(words[22], 1.0f);
  EXPECT_EQ(words[23], 0.5f);
  EXPECT_EQ(words[17], 0.0f);
  EXPECT_EQ(words[18], 0.0f);
  blur.Update(renderer_, still, 0.5f, 1.0f, 0.1f);
  // At half the horizontal scale the image fills only the left half of its target, so the point
  // moves along: 0.5 x 0.5 = 0.25.
  EXPECT_EQ(Floats(Contents(blur.GetConstants(), 112), 20, 1)[0], 0.25f);

  // A line at a world point: its direction, and the depth range from the point's depth; equal
  // depths give 0 here.
  std::unique_ptr<vrx::ModelInstance> model = Model();
  EXPECT_FALSE(blur.StartAtNode(model.get(), "tail", vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 100.0f, 1.0f, 0.0f,
                                0.0f, 0.0f, 1.0f, 2.0f));
  // Without a model or a node name the vector itself is taken as the world position, here the
  // origin.
  ASSERT_TRUE(blur.StartAtNode(nullptr, "", vmath::Vector3(0.0f, 0.0f, 0.0f), 0.5f, 100.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                               1.0f, 1.0f));
  blur.Update(renderer_, still, 1.0f, 1.0f, 0.1f);
  words = Floats(Contents(blur.GetConstants(), 112), 0, 28);
  // In line mode words 20 and 21 carry a direction instead of a point. The angle is in radians and
  // runs from the vertical axis: an angle of 0 gives (0, 1).
  EXPECT_FLOAT_EQ(words[20], std::sin(0.5f));
  EXPECT_FLOAT_EQ(words[21], std::cos(0.5f));
  // The origin lies 10 in front of the camera, and the start depth of 1 is counted from there: 10
  // + 1 = 11.
  EXPECT_NEAR(words[17], 11.0f, 1e-4f);
  EXPECT_EQ(words[18], 0.0f);
}

TEST_F(CameraEffectsTest, MotionBlurDrawsAtHalfSizeAndBlendsOverTheTarget) {
  g::MotionBlurRenderer blur;
  ASSERT_TRUE(blur.Initialize(quad_->buffer, 1920, 1080));
  vrx::RenderTarget* target = Target(RenderDataFormat::R16G16B16A16_FLOAT, 1920, 1080);
  vrx::RenderTarget* depth = Target(RenderDataFormat::R32_FLOAT, 1920, 1080, true);
  vrx::RenderTarget* extra = Target(RenderDataFormat::R32_FLOAT, 960, 540, true);
  const vrx::Camera camera = Camera();
  // Update has to come first, since it advances the fade and writes the constants that Render
  // draws with. The log is cleared between the two so that it holds the draws of one render.
  const auto run = [&] {
    blur.Update(renderer_, camera, 1.0f, 1.0f, 0.1f);
    context_->ClearLog();
    // The target is passed both as destination and as source. Direct3D 11 does not allow a
    // resource to be read and written in the same draw, which is why the blur goes through an
    // image of its own.
    blur.Render(renderer_, target, target->GetTexture(), depth->GetTexture(), extra->GetTexture());
  };
  blur.mode = g::MotionBlurRenderer::kModeCamera;
  blur.SetFade(0.0f, 0.0f, 0.0f);
  run();
  auto drawn = DrawsWith("post_motion_blur_camera");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->state.viewport.width, 960.0f);
  EXPECT_EQ(FormatOf(drawn[0]->state.renderTargets[0]), d3d::FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(ResourceOf(drawn[0]->state.stages[kPixel].resources[2]), ResourceOf(extra));
  auto copy = DrawsWith("post_copy");
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(ResourceOf(copy[0]->state.renderTargets[0]), ResourceOf(target));
  EXPECT_EQ(ResourceOf(copy[0]->state.stages[kPixel].resources[0]), ResourceOf(drawn[0]->state.renderTargets[0]));
  // The differing blend states separate the two steps: the blur fills its own image, the copy is
  // blended over what the target already holds.
  EXPECT_NE(copy[0]->state.blendState, drawn[0]->state.blendState);

  // The camera blur belongs to the scene: on the application's layer it draws nothing.
  blur.layer = g::MotionBlurRenderer::kLayerApplication;
  run();
  EXPECT_TRUE(Logged(d3d::Command::Draw).empty());
  blur.mode = g::MotionBlurRenderer::kModeLine;
  run();
  EXPECT_EQ(DrawsWith("post_motion_blur_line").size(), 1u);
  // One intermediate image serves all the runs above, whichever mode or layer they used.
  EXPECT_EQ(Graphics().GetPooledCount(), 1u);
}

TEST_F(CameraEffectsTest, UnderAScaledFrameTheApplicationLayerBlursTheWholeFrame) {
  g::MotionBlurRenderer blur;
  ASSERT_TRUE(blur.Initialize(quad_->buffer, 1920, 1080));
  // The scene's quad reads the scaled part of its sources; the frame of the application is whole.
  vrx::SetFullScreenQuadScale(quad_->buffer, renderer_, 0.5f, 0.5f);
  // The frame is larger than the 1920 x 1080 given to Initialize, so the blur's viewport (from the
  // half-size image) and the copy's viewport (from the frame) can be told apart.
  vrx::RenderTarget* frame = Target(RenderDataFormat::R8G8B8A8_UNORM, 2560, 1440);
  blur.mode = g::MotionBlurRenderer::kModeRadial;
  blur.point = vmath::Vector3(960.0f, 540.0f, 0.0f);
  blur.SetFade(0.0f, 0.0f, 0.0f);
  struct Case {
    int32_t layer;
    float drawnScale;
  };
  // Both layers get the same scaled quad and the same 0.5 in Update. The scene layer draws 480
  // wide and copies to 1280 x 720; the application layer has to ignore the scale and draws 960
  // wide and copies to 2560 x 1440.
  for (const Case& c : {Case{g::MotionBlurRenderer::kLayerScene, 0.5f}, Case{g::MotionBlurRenderer::kLayerApplication, 1.0f}}) {
    SCOPED_TRACE(c.layer);
    blur.layer = c.layer;
    blur.Update(renderer_, Camera(), 0.5f, 0.5f, 0.0f);
    context_->ClearLog();
    // The radial blur is drawn here without a depth or an extra texture.
    blur.Render(renderer_, frame, frame->GetTexture(), nullptr, nullptr);
    const auto radial = DrawsWith("post_motion_blur_radial");
    const auto copy = DrawsWith("post_copy");
    ASSERT_EQ(radial.size(), 1u);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(radial[0]->state.viewport.width, 960.0f * c.drawnScale);
    EXPECT_EQ(copy[0]->state.viewport.width, 2560.0f * c.drawnScale);
    EXPECT_EQ(copy[0]->state.viewport.height, 1440.0f * c.drawnScale);
    // The quad's extent is the part of the source it reads. It must match the viewport, or the
    // application's frame would be blurred from a quarter of itself, stretched.
    EXPECT_EQ(QuadExtent(radial[0]), (std::vector<float>{c.drawnScale, c.drawnScale}));
    EXPECT_EQ(QuadExtent(copy[0]), (std::vector<float>{c.drawnScale, c.drawnScale}));
    // The centre of the screen, in the part of the half-size image that is drawn.
    EXPECT_EQ(blur.GetWords()[20], 0.5f * c.drawnScale);
    // For the scene floor(959 x 0.5) = 479, so the limit is 479 / 960 and samples stay inside the
    // half that was drawn.
    EXPECT_EQ(blur.GetWords()[24], std::floor(959.0f * c.drawnScale) / 960.0f);
  }
}

}  // namespace
}  // namespace graphics_camera_effects_test
