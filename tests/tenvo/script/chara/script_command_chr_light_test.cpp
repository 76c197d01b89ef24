// The character group's light commands on a bench chara: the own light switched apart from the
// model's lights, set up with every fade at rest, and faded by the chara's update (at once for a
// time of 0, keeping the easing for -1).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/graphics/light.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_light_test {
namespace {

using tenvo::chara::Actor;
using tenvo::script::CommandChr;

constexpr uint32_t kLit = 1;

class ChrLightCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kLit}});
    Frames(1);
  }
  Actor::PointLight& Own() { return Chara(kLit).pointLight; }
  // A point light hung on the chara's model under the name.
  vrx::ModelLight* AddModelLight(const char* name) {
    auto* record = new vrx::ModelLight();
    record->light = new vrx::PointLight();
    record->name = name;
    EXPECT_TRUE(Chara(kLit).modelInstance->AddLight(record));
    return record;
  }
};

// "" switches the own light only, "*" every model light, a name the one of that name.
TEST_F(ChrLightCommandTest, EnableSwitchesTheOwnLightApartFromTheModelsLights) {
  vrx::ModelLight* lamp = AddModelLight("lamp");
  vrx::ModelLight* torch = AddModelLight("torch");
  Start(CommandChr::kSetLightEnable, {"1", "1", "\"\""});
  EXPECT_TRUE(Chara(kLit).pointLightEnabled);
  EXPECT_FLOAT_EQ(Own().light.GetFade(), 1.0f);
  EXPECT_TRUE(lamp->enabled);
  EXPECT_TRUE(torch->enabled);

  Start(CommandChr::kSetLightEnable, {"1", "0", "\"*\""});
  EXPECT_FALSE(lamp->enabled);
  EXPECT_FALSE(torch->enabled);
  EXPECT_TRUE(Chara(kLit).pointLightEnabled);
  Start(CommandChr::kSetLightEnable, {"1", "1", "\"torch\""});
  EXPECT_FALSE(lamp->enabled);
  EXPECT_TRUE(torch->enabled);
  Start(CommandChr::kSetLightEnable, {"1", "0", "\"\""});
  EXPECT_FALSE(Chara(kLit).pointLightEnabled);
  EXPECT_TRUE(torch->enabled);
}

// A time of 0 sets the value at once; a fade over a second is half way at half a second (linear
// easing) and reaches its value; -1 keeps the fade's easing. The radius takes its base along.
TEST_F(ChrLightCommandTest, FadesJumpWithoutTimeAndRunInTheCharasUpdate) {
  Start(CommandChr::kSetLightEnable, {"1", "1", "\"\""});
  Start(CommandChr::kFadeLightIntensity, {"1", "4.0", "0.0", "0"});
  EXPECT_FLOAT_EQ(Own().light.intensity, 4.0f);

  Start(CommandChr::kFadeLightIntensity, {"1", "2.0", "1.0", "0"});
  Frames(30);
  EXPECT_NEAR(Own().light.intensity, 3.0f, 0.05f);
  Frames(40);
  EXPECT_FLOAT_EQ(Own().light.intensity, 2.0f);

  Start(CommandChr::kFadeLightScatter, {"1", "0.5", "1.0", "2"});
  Start(CommandChr::kFadeLightScatter, {"1", "0.25", "1.0", "-1"});
  EXPECT_EQ(Own().scatterTween.easing, static_cast<vrx::EasingType>(2));
  Frames(70);
  EXPECT_FLOAT_EQ(Own().light.scatterIntensity, 0.25f);

  Start(CommandChr::kFadeLightRadius, {"1", "6.0", "0.0", "0"});
  EXPECT_FLOAT_EQ(Own().light.radius, 6.0f);
  EXPECT_FLOAT_EQ(Own().light.animatedRadius, 6.0f);
  Start(CommandChr::kFadeLightColor, {"1", "1.0", "0.0", "0.5", "0.0", "0"});
  EXPECT_FLOAT_EQ(Own().light.color.z, 0.5f);
  Frames(1);
  EXPECT_FLOAT_EQ(Own().light.color.y, 0.0f);
}

// Set up writes the light and leaves no fade running: what was fading stays at the new values.
TEST_F(ChrLightCommandTest, SetUpStopsEveryRunningFade) {
  Start(CommandChr::kSetLightEnable, {"1", "1", "\"\""});
  Start(CommandChr::kFadeLightIntensity, {"1", "8.0", "1.0", "0"});
  Start(CommandChr::kFadeLightRadius, {"1", "8.0", "1.0", "0"});
  Start(CommandChr::kFadeLightColor, {"1", "0.0", "0.0", "0.0", "1.0", "0"});
  Frames(10);
  Start(CommandChr::kSetLight, {"1", "0.0", "1.0", "0.0", "0.2", "0.4", "0.6", "1.5", "3.0", "0.7", "0.9", "0", "40.0"});
  Frames(30);
  const vrx::PointLight& light = Own().light;
  EXPECT_FLOAT_EQ(light.intensity, 1.5f);
  EXPECT_FLOAT_EQ(light.radius, 3.0f);
  EXPECT_FLOAT_EQ(light.scatterIntensity, 3.0f);  // the set-up gives the scatter the radius
  EXPECT_FLOAT_EQ(light.color.y, 0.4f);
  EXPECT_FLOAT_EQ(light.attenuation, 0.7f);
  EXPECT_FLOAT_EQ(light.specularIntensity, 0.9f);
  EXPECT_FLOAT_EQ(light.GetFarClip(), 40.0f);
  EXPECT_EQ(Own().intensityTween.easing, vrx::kEasingCosineInOut);
  const vmath::Vector3 expected = Chara(kLit).GetTransform()->position + vmath::Vector3(0.0f, 1.0f, 0.0f);
  EXPECT_NEAR(vmath::Length(light.position - expected), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace script_command_chr_light_test
