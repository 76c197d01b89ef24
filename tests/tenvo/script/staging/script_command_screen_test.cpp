// The screen commands on the field's scene renderer: the motion blur's kinds, stages and envelope,
// the depth of field's focus and ranges, the captured background and its wait, and the filters,
// glow and tone map.
#include "script/staging/script_command_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/graphics/camera.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/post/graphics_dof.h"
#include "graphics/post/graphics_glow.h"
#include "graphics/post/graphics_motion_blur.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/post/graphics_screen_filters.h"
#include "graphics/post/graphics_tone_mapping.h"
#include "graphics/scene/graphics_negaposi_renderer.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/visibility/graphics_area_masks.h"
#include "tenvo/support/staging_command_fixture.h"

namespace script_command_screen_test {
namespace {

using tenvo::graphics::DOFRenderer;
using tenvo::graphics::MotionBlurRenderer;
using tenvo::script::Thread;
using vmath::Vector3;
using vrx::script::Value;

// The fixture's own Start takes the group as its first argument; the overload in the class below
// fills in this one, while the Result calls name it themselves.
constexpr uint32_t kScreenGroup = 19;

// The tests run a command through a script thread and then read the renderers' public state, so
// they need no graphics device and no drawn frame.
class ScreenCommandTest : public staging_test::StagingCommandFixture {
 protected:
  void SetUp() override {
    StagingCommandFixture::SetUp();
    renderer_ = &Field().sceneRenderer;
    // A fatal failure in SetUp keeps the test body from running, so Blur() and Dof() can
    // dereference their pointers without a check of their own.
    ASSERT_NE(renderer_->GetMotionBlur(), nullptr);
    ASSERT_NE(renderer_->GetDOF(), nullptr);
    ASSERT_NE(renderer_->GetCaptureFilter(), nullptr);
    ASSERT_NE(renderer_->GetCrossFade(), nullptr);
    camera_.eye = Vector3(0.0f, 0.0f, 10.0f);
    camera_.target = Vector3(0.0f, 0.0f, 0.0f);
    camera_.Update();
  }

  Thread* Start(uint32_t index, const std::vector<std::string>& arguments) {
    // Declaring Start here hides the base's version with the group argument, so the call has to be
    // qualified.
    return StagingCommandFixture::Start(kScreenGroup, index, arguments);
  }
  MotionBlurRenderer& Blur() { return *renderer_->GetMotionBlur(); }
  DOFRenderer& Dof() { return *renderer_->GetDOF(); }
  // The blur's frames without a device: the fade and the constant words.
  void BlurFrames(int frames, float dt) {
    // The time that passes is frames times dt: nine frames of 0.1 step 0.9 seconds. A dt of 0
    // still writes the constant words but adds no time to the envelope.
    for (int i = 0; i < frames; ++i) Blur().Update(nullptr, camera_, 1.0f, 1.0f, dt);
  }

  // Borrowed from the field and set in SetUp; the fixture never deletes it.
  tenvo::graphics::SceneRenderer* renderer_ = nullptr;
  vrx::Camera camera_;
};

TEST_F(ScreenCommandTest, CameraBlurHoldsUntilEndedAndItsEnvelopeEndsOnItsOwn) {
  Start(1, {"200", "1", "7", "15", "0", "0", "0", "0"});
  EXPECT_EQ(Blur().mode, MotionBlurRenderer::kModeCamera);
  EXPECT_EQ(Blur().layer, MotionBlurRenderer::kLayerScene);
  EXPECT_FLOAT_EQ(Blur().cameraDepthEnd, 15.0f);
  // Twelve seconds pass. With the last three arguments at 0 the blur has no lifetime, so it stays
  // at full weight until a command ends it.
  BlurFrames(120, 0.1f);
  EXPECT_EQ(Blur().mode, MotionBlurRenderer::kModeCamera);
  EXPECT_FLOAT_EQ(Blur().GetFadeValue(), 1.0f);
  // Started without a fade-out, a timed end takes the weight away at once.
  Start(4, {"0.5"});
  BlurFrames(1, 0.1f);
  EXPECT_FLOAT_EQ(Blur().GetFadeValue(), 0.0f);
  // Six frames make 0.6 seconds, past the 0.5 given to command 4. The mode goes off only then,
  // although the weight was already 0 after the first frame.
  BlurFrames(5, 0.1f);
  EXPECT_EQ(Blur().mode, MotionBlurRenderer::kModeOff);

  Start(1, {"200", "1", "7", "15", "0", "0", "0", "0"});
  // An end time of 0 switches the mode off inside the command itself, since no frame runs before
  // the check.
  Start(0, {"0"});
  EXPECT_EQ(Blur().mode, MotionBlurRenderer::kModeOff);

  Start(1, {"200", "1", "7", "15", "0", "0.2", "0.5", "0.3"});
  // The last three times add up to 0.2 + 0.5 + 0.3 = 1.0 second. Nine frames reach 0.9 and the
  // blur is still on; two more reach 1.1 and it has ended without an end command.
  BlurFrames(9, 0.1f);
  EXPECT_EQ(Blur().mode, MotionBlurRenderer::kModeCamera);
  BlurFrames(2, 0.1f);
  EXPECT_EQ(Blur().mode, MotionBlurRenderer::kModeOff);
}

TEST_F(ScreenCommandTest, RadialAndLineBlursTakeTheirPointStageAndChara) {
  // Screen (960, 540) of the 1920 x 1080 frame is its middle.
  Start(2, {"960", "540", "0", "0", "50", "1", "0", "0", "0", "0", "0", "0", "0", "0"});
  EXPECT_EQ(Blur().mode, MotionBlurRenderer::kModeRadial);
  EXPECT_FALSE(Blur().pointInWorld);
  EXPECT_EQ(Blur().layer, MotionBlurRenderer::kLayerScene);
  BlurFrames(1, 0.0f);
  // The centre is stored as a fraction of the frame: 960 / 1920 and 540 / 1080 both give 0.5.
  EXPECT_FLOAT_EQ(Blur().GetWords()[20], 0.5f);
  EXPECT_FLOAT_EQ(Blur().GetWords()[21], 0.5f);
  Start(2, {"0", "0", "0", "1", "50", "1", "0", "0", "0", "0", "0", "0", "0", "1"});
  EXPECT_TRUE(Blur().pointInWorld);
  EXPECT_EQ(Blur().layer, MotionBlurRenderer::kLayerApplication);

  // The angle is given in degrees and kept in radians, so 90 becomes pi / 2. The layer is back at
  // the scene afterwards, so a start does not inherit the application layer of the blur before it.
  Start(25, {"1", "2", "3", "90", "40", "1", "0", "0", "0", "0", "0"});
  EXPECT_EQ(Blur().mode, MotionBlurRenderer::kModeLine);
  EXPECT_NEAR(Blur().angle, vrx::kPi / 2.0f, 1e-5f);
  EXPECT_EQ(Blur().layer, MotionBlurRenderer::kLayerScene);
  EXPECT_FLOAT_EQ(Blur().scale, 0.0f);

  // On a chara: a missing node or a missing chara changes nothing.
  MakeCharas({{5, tenvo::chara::kCharaKindNpc, Vector3(0.0f, 0.0f, 0.0f)}});
  // The line blur started above is the marker here: had either call of command 3 gone through, the
  // mode would read radial at the check that follows.
  Start(3, {"5", "\"NoSuchNode\"", "0", "0", "0", "50", "1", "0", "0", "0", "0", "0", "0", "0"});
  Start(3, {"77", "\"\"", "0", "0", "0", "50", "1", "0", "0", "0", "0", "0", "0", "0"});
  Start(26, {"5", "\"NoSuchNode\"", "0", "0", "0", "0", "50", "1", "0", "0", "0", "0", "0"});
  EXPECT_EQ(Blur().mode, MotionBlurRenderer::kModeLine);
  // The same chara with a node its model does have: the blur now replaces the line blur, and its
  // point counts as a world point.
  Start(3, {"5", "\"Head\"", "0", "0", "0", "50", "1", "0", "0", "0", "0", "0", "0", "0"});
  EXPECT_EQ(Blur().mode, MotionBlurRenderer::kModeRadial);
  EXPECT_TRUE(Blur().pointInWorld);
  EXPECT_EQ(Blur().layer, MotionBlurRenderer::kLayerScene);
}

TEST_F(ScreenCommandTest, DepthOfFieldFocusRangesAndWeights) {
  Start(5, {"1"});
  EXPECT_TRUE(Dof().active);
  Start(10, {"2", "2", "0", "-1"});
  EXPECT_FLOAT_EQ(Dof().focusNear.current, 2.0f);
  // Near and far were both given as 2. The far distance ends up 0.01 behind the near one, which
  // keeps the focus range from having zero width.
  EXPECT_FLOAT_EQ(Dof().focusFar.current, 2.01f);
  Start(20, {"0", "0", "-1"});
  // A strength of 0 is stored as 0.0001, so the value stays above zero.
  EXPECT_FLOAT_EQ(Dof().strengthA.current, 0.0001f);
  Start(21, {"0.5", "1.0", "-1"});
  // This change takes 1.0 second, so the new value is in target straight away while current still
  // has to move there; the untimed changes above can be checked in current.
  EXPECT_FLOAT_EQ(Dof().strengthB.target, 0.5f);

  MakeCharas({{5, tenvo::chara::kCharaKindNpc, Vector3(2.0f, 0.0f, 0.0f)}});
  // A node that cannot be found leaves the mode as it was, still on the camera target.
  Start(8, {"5", "\"NoSuchNode\"", "0", "0", "0", "1", "0", "-1"});
  EXPECT_EQ(Dof().GetMode(), DOFRenderer::kFocusCameraTarget);
  Start(8, {"5", "\"\"", "0", "1", "0", "1", "0", "-1"});
  EXPECT_EQ(Dof().GetMode(), DOFRenderer::kFocusNode);
  // Only the sixth argument differs from the call before: 1 keeps following the node, 0 gives a
  // fixed focus.
  Start(8, {"5", "\"\"", "0", "1", "0", "0", "0", "-1"});
  EXPECT_EQ(Dof().GetMode(), DOFRenderer::kFocusFixed);
  Start(9, {"4", "5", "6", "0", "-1"});
  EXPECT_EQ(Dof().GetMode(), DOFRenderer::kFocusFixed);
  // The mode was already fixed before command 9, so it is the point's z of 6 that shows the
  // command took effect.
  EXPECT_FLOAT_EQ(Dof().GetFocusPoint().z, 6.0f);
  Start(7, {"0", "-1"});
  EXPECT_EQ(Dof().GetMode(), DOFRenderer::kFocusCameraTarget);
}

TEST_F(ScreenCommandTest, TheCapturedBackgroundShowsOnceCapturedAndItsWaitTakesARun) {
  tenvo::graphics::ScreenCaptureFilter& filter = *renderer_->GetCaptureFilter();
  tenvo::graphics::CrossFadeRenderer& capture = *renderer_->GetCrossFade();
  // Type 2 changes nothing, not even the capture.
  capture.captureRequest = false;
  Start(17, {"0", "2"});
  EXPECT_FALSE(capture.captureRequest);
  EXPECT_FLOAT_EQ(filter.cover.current, 0.0f);

  Start(17, {"0", "0"});
  EXPECT_FLOAT_EQ(filter.cover.current, 1.0f);
  EXPECT_FLOAT_EQ(filter.blurAmount.current, 4.0f);
  // The command only asks for a capture. The cover is already at 1, but captured stays false until
  // a picture has been taken, and the query answers 0 until then.
  EXPECT_TRUE(capture.captureRequest);
  EXPECT_FALSE(capture.captured);
  EXPECT_EQ(Result(kScreenGroup, 27, {}).GetInt(), 0);
  // No frame is drawn here, so the test sets the flag that a finished capture would set.
  capture.captured = true;
  EXPECT_EQ(Result(kScreenGroup, 27, {}).GetInt(), 1);

  Start(18, {"0"});
  EXPECT_FLOAT_EQ(filter.cover.current, 0.0f);
  EXPECT_EQ(Result(kScreenGroup, 27, {}).GetInt(), 0);
  // The cover is already down, yet the wait still holds the thread on its first execution and lets
  // it go on at the next run, even one of zero time.
  Thread* thread = Start(19, {});
  EXPECT_TRUE(Waiting(thread));
  thread->Run(0.0f);
  EXPECT_FALSE(Waiting(thread));
}

TEST_F(ScreenCommandTest, FiltersGlowAndToneMap) {
  tenvo::graphics::MonotoneRenderer& monotone = *renderer_->GetMonotone();
  Start(11, {"1", "0.5", "-1"});
  // A time of 0.5 was given, so the new strength shows in target; the call without a time below
  // puts its value into current at once.
  EXPECT_FLOAT_EQ(monotone.strength.target, 1.0f);
  EXPECT_FLOAT_EQ(monotone.strength.duration, 0.5f);
  Start(11, {"0"});
  EXPECT_FLOAT_EQ(monotone.strength.current, 0.0f);
  Start(12, {"0.1", "0.2", "0.3"});
  EXPECT_FLOAT_EQ(monotone.color1.z, 0.3f);
  Start(13, {"0.4", "0.5", "0.6"});
  EXPECT_FLOAT_EQ(monotone.color2.x, 0.4f);
  Start(14, {"0.7"});
  EXPECT_FLOAT_EQ(renderer_->GetNegaPosi()->intensity.current, 0.7f);
  Start(15, {"0.6"});
  Start(16, {"1", "0", "0"});
  // Read after both commands, which shows that setting the colour with command 16 keeps the
  // intensity set by command 15.
  EXPECT_FLOAT_EQ(renderer_->GetMapMask()->intensity.current, 0.6f);
  EXPECT_FLOAT_EQ(renderer_->GetMapMask()->color.y, 0.0f);

  tenvo::graphics::GlowRenderer& glow = *renderer_->GetGlow();
  Start(23, {"1.2", "0.5"});
  EXPECT_FLOAT_EQ(glow.scriptIntensity, 1.2f);
  EXPECT_FLOAT_EQ(glow.scriptThreshold, 0.5f);
  Start(23, {"1.5"});
  // A threshold left out becomes 0 rather than keeping the 0.5 of the call before.
  EXPECT_FLOAT_EQ(glow.scriptThreshold, 0.0f);
  Start(24, {});
  // Command 24 takes no arguments and puts back the fixed pair 1.0 and 0.85, not the values in
  // force before command 23.
  EXPECT_FLOAT_EQ(glow.scriptIntensity, 1.0f);
  EXPECT_FLOAT_EQ(glow.scriptThreshold, 0.85f);

  tenvo::graphics::ToneMapping& toneMap = *renderer_->GetToneMapping();
  toneMap.UpdateConstants(nullptr);
  toneMap.UpdateConstants(nullptr);
  // Two updates go by first, so that word 13 has come to rest at 0 and the 1 after command 22 can
  // only come from that command.
  EXPECT_FLOAT_EQ(toneMap.GetConstantWords()[13], 0.0f);
  Start(22, {});
  toneMap.UpdateConstants(nullptr);
  EXPECT_FLOAT_EQ(toneMap.GetConstantWords()[13], 1.0f);
}

}  // namespace
}  // namespace script_command_screen_test
