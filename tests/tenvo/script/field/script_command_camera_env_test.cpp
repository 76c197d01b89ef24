// The camera and environment map commands: the field camera's tweens, the environment overrides
// with their mask bits, resets to the map's own values, the immediate star and rain overrides,
// and the overrides' life across environment changes and skipped story events.
#include "script/field/script_command_camera_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/math/vrx_math.h"
#include "fieldmap/scene/fieldmap_environment_override.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "tenvo/support/field/map_command_fixture.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace script_command_camera_env_test {
namespace {

using tenvo::fieldmap::Environment;
using tenvo::fieldmap::EnvironmentOverride;
using vrx::kPi;

class CameraEnvCommandTest : public map_test::MapCommandFixture {
 protected:
  void SetUp() override {
    MapCommandFixture::SetUp();
    Environment* base = scene_->GetBaseEnvironment();
    ASSERT_NE(base, nullptr);
    ASSERT_NE(InForce(), nullptr);
    base->SetLightColor(vmath::Vector4(0.9f, 0.8f, 0.7f, 1.0f));
    base->windForce = 1.0f;
    base->starCount = 40;
    base->rainCountScale = 0.75f;
    base->fogNear = 11.0f;
    base->fogHeightMax = 50.0f;
    scene_->BlendToShownScene(0.0f);
    scene_->referenceSettings.aoIntensity = scene_->currentSettings.aoIntensity = 0.6f;
  }
  Environment* InForce() { return scene_->GetEnvironmentInForce(); }
  Environment* Base() { return scene_->GetBaseEnvironment(); }
  uint32_t Mask() { return scene_->environmentOverride.GetMask(); }
  // The field camera keeps its distance on the map's while it follows a leader; without one
  // the commands' tween eases on its own.
  void Step(float dt) {
    field_->fieldCamera.charaDistance.Update(dt);
    scene_->Update(dt);
  }
};

TEST_F(CameraEnvCommandTest, CameraTweensJumpWithoutTimeAndEaseFromTheCurrentValueWithIt) {
  Start(4, {"8.0"});
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.current, 8.0f);
  Start(4, {"10.0", "1.0"});
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.start, 8.0f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.current, 9.0f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.current, 10.0f);

  Start(6, {"-30", "0"});
  EXPECT_NEAR(field_->fieldCamera.restPitch.current, -kPi / 6.0f, 1e-6f);
  Start(5, {"1.0", "2.0"});
  const vmath::Vector3 offset = field_->fieldCamera.lookOffset.current;
  EXPECT_FLOAT_EQ(offset.x, 1.0f);
  EXPECT_FLOAT_EQ(offset.y, 2.0f);
  EXPECT_FLOAT_EQ(offset.z, 0.0f);
}

TEST_F(CameraEnvCommandTest, QueriesAnswerTheFieldOfViewInDegreesAndTheSelectedEnvironment) {
  scene_->currentSettings.fov = 0.5f;
  EXPECT_NEAR(Call(7, {}).GetFloat(), 28.6478898f, 1e-3f);
  Base()->id = 3;
  EXPECT_EQ(Call(11, {}).GetInt(), 3);
  field_->SetScene(nullptr);
  EXPECT_EQ(Call(11, {}).GetInt(), 0);
  EXPECT_EQ(Call(7, {}).GetInt(), kUnset);  // no scene: no result
}

TEST_F(CameraEnvCommandTest, SetCommandsSetTheirBitAndResetCommandsEaseBackToTheBase) {
  struct Case {
    uint32_t set;
    std::vector<std::string> setArgs;
    uint32_t reset;
    std::vector<std::string> resetArgs;
    uint32_t bit;
  };
  const Case cases[] = {
      {46, {"0.2", "0.3", "0.4", "0", "0", "-1"}, 47, {"0", "0", "-1"}, EnvironmentOverride::kLightColor},
      {48, {"0.1", "0.1", "0.1"}, 49, {}, EnvironmentOverride::kShadowColor},
      {50, {"0.5", "0.5", "0.5", "1", "2", "3", "4", "5"}, 51, {}, EnvironmentOverride::kFog},
      {52, {"1", "2", "3"}, 53, {}, EnvironmentOverride::kAtmosphere},
      {54, {"7"}, 55, {}, EnvironmentOverride::kStarCount},
      {69, {"0.25"}, 70, {}, EnvironmentOverride::kAOIntensity},
      {91, {"2.5"}, 92, {}, EnvironmentOverride::kRainCountScale},
      {13, {"3.0"}, 13, {"-1"}, EnvironmentOverride::kWindForce},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    Start(c.set, c.setArgs);
    EXPECT_EQ(Mask(), c.bit);
    Start(c.reset, c.resetArgs);
    EXPECT_EQ(Mask(), 0u);
  }
  // Every part is back at the map's values.
  EXPECT_FLOAT_EQ(InForce()->GetLightColor().x, 0.9f);
  EXPECT_FLOAT_EQ(InForce()->fogNear, 11.0f);
  EXPECT_FLOAT_EQ(InForce()->fogHeightMax, 50.0f);
  EXPECT_EQ(InForce()->starCount, 40);
  EXPECT_FLOAT_EQ(InForce()->rainCountScale, 0.75f);
  EXPECT_FLOAT_EQ(InForce()->windForce, 1.0f);
  EXPECT_FLOAT_EQ(scene_->currentSettings.aoIntensity, 0.6f);
}

TEST_F(CameraEnvCommandTest, FogWithEightArgumentsIsAtOnceAndLinearAndEveryValueLands) {
  scene_->environmentOverride.fogNear.easing = vrx::kEasingCosineInOut;
  Start(50, {"0.1", "0.2", "0.3", "4", "5", "6", "7", "8"});
  const Environment& fog = *InForce();
  EXPECT_FLOAT_EQ(fog.fogColor.x, 0.1f);
  EXPECT_FLOAT_EQ(fog.fogColor.z, 0.3f);
  EXPECT_FLOAT_EQ(fog.fogColor.w, 1.0f);
  EXPECT_FLOAT_EQ(fog.fogNear, 4.0f);
  EXPECT_FLOAT_EQ(fog.fogFar, 5.0f);
  EXPECT_FLOAT_EQ(fog.fogIntensity, 6.0f);
  EXPECT_FLOAT_EQ(fog.fogHeightMin, 7.0f);
  EXPECT_FLOAT_EQ(fog.fogHeightMax, 8.0f);
  EXPECT_EQ(scene_->environmentOverride.fogNear.easing, vrx::kEasingLinear);
}

TEST_F(CameraEnvCommandTest, TimedOverridesEaseWithTheirCurveAndMinusOneIsLinear) {
  // Light colour over 2 s with the cosine curve: halfway at 1 s, alpha forced to 1.
  Start(46, {"0.1", "0.0", "0.7", "2.0", "3", "-1"});
  EXPECT_FLOAT_EQ(InForce()->GetLightColor().x, 0.9f);
  Step(1.0f);
  EXPECT_NEAR(InForce()->GetLightColor().x, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(InForce()->GetLightColor().w, 1.0f);
  // The reset with -1 does not carry the cosine curve over: it is linear.
  Step(1.0f);
  Start(47, {"2.0", "-1", "-1"});
  EXPECT_EQ(scene_->environmentOverride.lightColor.easing, vrx::kEasingLinear);
  Step(0.5f);
  EXPECT_NEAR(InForce()->GetLightColor().x, 0.3f, 1e-5f);
  Step(1.5f);

  // The wind force goes back to the map's value in two seconds with the cosine curve.
  Start(13, {"3.0"});
  Start(13, {"-1", "2.0"});
  EXPECT_EQ(Mask() & EnvironmentOverride::kWindForce, 0u);
  Step(1.0f);
  EXPECT_NEAR(InForce()->windForce, 2.0f, 1e-5f);
  Step(0.5f);
  EXPECT_NEAR(InForce()->windForce, 3.0f - 2.0f * (0.5f * std::cos(kPi * 1.75f) + 0.5f), 1e-4f);
}

TEST_F(CameraEnvCommandTest, StarAndRainOverridesAreImmediateAndNegativeOrMissingValuesDiffer) {
  Start(54, {});  // a missing count overrides with 0
  EXPECT_EQ(InForce()->starCount, 0);
  EXPECT_EQ(Mask(), EnvironmentOverride::kStarCount);
  Start(54, {"-1"});
  EXPECT_EQ(InForce()->starCount, 40);
  EXPECT_EQ(Mask(), 0u);
  Start(91, {"0"});
  EXPECT_FLOAT_EQ(InForce()->rainCountScale, 0.0f);
  Start(91, {"-0.5"});
  EXPECT_FLOAT_EQ(InForce()->rainCountScale, 0.75f);
  Start(69, {"-1", "0"});  // a negative intensity resets
  EXPECT_FLOAT_EQ(scene_->currentSettings.aoIntensity, 0.6f);
  EXPECT_EQ(Mask(), 0u);
}

TEST_F(CameraEnvCommandTest, OverridesSurviveEnvironmentChangesAndStopWhenAStoryEventIsSkipped) {
  Start(54, {"9"});
  Start(48, {"0.3", "0.3", "0.3"});
  // The map's environment changes and is shown again at once; the overrides are rewritten.
  Base()->starCount = 77;
  Base()->shadowColor = vmath::Vector4(0.8f, 0.8f, 0.8f, 0.8f);
  Start(12, {"0"});
  EXPECT_EQ(InForce()->starCount, 77);
  Step(0.1f);
  EXPECT_EQ(InForce()->starCount, 9);
  EXPECT_FLOAT_EQ(InForce()->shadowColor.x, 0.3f);

  // A skipped story event stops the overrides where they stand and puts the camera back.
  scene_->currentSettings.charaDistance = 7.0f;
  Start(4, {"12.0", "1.0"});
  field_->OnEventEnd(2, false);
  EXPECT_NE(Mask(), 0u);
  field_->OnEventEnd(1, false);
  EXPECT_EQ(Mask(), 0u);
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.current, 7.0f);
  Start(12, {"0"});
  Step(0.1f);
  EXPECT_EQ(InForce()->starCount, 77);
}

TEST_F(CameraEnvCommandTest, LightColourOfAnotherScreenLeavesTheFieldAlone) {
  for (const char* screen : {"8", "-2", "3"}) {
    Start(47, {"1.0", "0", screen});
    Start(46, {"0.1", "0.1", "0.1", "0", "0", screen});
  }
  EXPECT_EQ(Mask(), 0u);
  EXPECT_FLOAT_EQ(InForce()->GetLightColor().x, 0.9f);
}

// Screens 0-7 take the colour on the off-screen renderer's screen; the reset eases an active
// screen back to the default light.
TEST_F(CameraEnvCommandTest, LightColourOfAnOffScreenScreenGoesToThatScreen) {
  // A screen's target and constants need a device.
  test::DX11TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  auto offScreen = std::make_unique<tenvo::graphics::OffScreenRenderer>();
  tenvo::graphics::OffScreenRenderer::SetInstance(offScreen.get());
  EXPECT_EQ(offScreen->CreateScreen(64, 64, 5), 5);
  const tenvo::graphics::OffScreenRenderer::Screen& screen = *offScreen->GetScreen(5);

  Start(46, {"0.1", "0.2", "0.3", "0", "0", "5"});
  EXPECT_FLOAT_EQ(screen.lightColor.current.y, 0.2f);
  Start(47, {"2.0", "0", "5"});  // eased: not there yet
  offScreen->GetImpl().Update(1.0f);
  EXPECT_NEAR(screen.lightColor.current.x, 0.6f, 1e-5f);
  Start(47, {"0", "-1", "5"});  // at once
  EXPECT_FLOAT_EQ(screen.lightColor.current.x, 1.1f);
  EXPECT_FLOAT_EQ(screen.lightColor.current.z, 1.0266666f);
  EXPECT_EQ(Mask(), 0u);  // the field's light is untouched
  tenvo::graphics::OffScreenRenderer::SetInstance(nullptr);
  offScreen.reset();
  device.StopReleaseThread(false);
}

TEST_F(CameraEnvCommandTest, WithoutEnvironmentsTheOverridesDoNothing) {
  tenvo::fieldmap::Scene bare;
  bare.environmentOverride.SetStarCount(3);
  bare.environmentOverride.SetWindForce(1.0f, 0.0f);
  EXPECT_EQ(bare.environmentOverride.GetMask(), 0u);
}

}  // namespace
}  // namespace script_command_camera_env_test
