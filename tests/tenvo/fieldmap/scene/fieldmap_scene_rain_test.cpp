// The field scene's rain: played in the field's effect controller while the environment in force
// has it, scaled by its count scale, let go one second after it is switched off, stopped at once
// by StopRainEffect, the end of a story event and the scene's clean-up.
#include <gtest/gtest.h>

#include <string>

#include "core/vfx/vfx_manager.h"
#include "chara/model/chara_effect_controller.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "tenvo/support/field/map_command_fixture.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace fieldmap_scene_rain_test {
namespace {

using tenvo::EffectController;
using tenvo::fieldmap::Environment;

const vrx::vfx::ShaderEntry kRainShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};

class SceneRainTest : public map_test::MapCommandFixture {
 protected:
  void SetUp() override {
    MapCommandFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tools::WriteVfx("vfx/rain.vfx", tools::kEmptyVfx, &error)) << error;
    vrx::vfx::InitParam param;
    param.shaders = kRainShaders;
    param.shaderCount = 1;
    param.capacities[vrx::vfx::Manager::kCapacityInstances] = 4;
    ASSERT_TRUE(effects_.Initialize(param));
    vrx::vfx::Manager::SetInstance(&effects_);
    field_->effects = new EffectController(1, tenvo::fieldmap::Manager::kCommonEffectSlots);
    ASSERT_TRUE(field_->effects->LoadEffect(311, "rain", false));
    ASSERT_NE(scene_->GetBaseEnvironment(), nullptr);
  }
  void TearDown() override {
    delete field_->effects;
    field_->effects = nullptr;
    vrx::vfx::Manager::SetInstance(nullptr);
    MapCommandFixture::TearDown();
  }
  void SetRain(bool on, float countScale) {
    Environment* base = scene_->GetBaseEnvironment();
    base->rainEnable = on;
    base->rainCountScale = countScale;
    scene_->BlendToShownScene(0.0f);
  }
  // The playing rain, kept alive by an emitter; null when none plays under the scene's key.
  EffectController::Instance* Rain() {
    EffectController::Instance* rain = field_->effects->FindInstance(scene_->rainEffect);
    if (rain != nullptr && rain->effect->activeEmitters.IsEmpty()) rain->effect->activeEmitters.PushBack(&emitter_);
    return rain;
  }

  vrx::vfx::Manager effects_;
  vrx::vfx::EmitterInstance emitter_;
};

TEST_F(SceneRainTest, RainFollowsTheEnvironmentAndPlaysOnOneSecondAfterItIsSwitchedOff) {
  scene_->Update(0.1f);
  EXPECT_EQ(scene_->rainEffect, -1);
  SetRain(true, 0.5f);
  scene_->Update(0.1f);
  ASSERT_EQ(scene_->rainEffect, 1024);
  EffectController::Instance* rain = Rain();
  ASSERT_NE(rain, nullptr);
  EXPECT_EQ(rain->effect->GetDataId(), 311u);
  EXPECT_FLOAT_EQ(rain->effect->countScale.current, 0.5f);
  SetRain(true, 0.25f);
  scene_->Update(0.1f);
  EXPECT_EQ(scene_->rainEffect, 1024);  // the same effect, rescaled
  EXPECT_FLOAT_EQ(rain->effect->countScale.current, 0.25f);

  rain->effect->farDistance = 40.0f;  // cleared when the effect is stopped
  SetRain(false, 0.25f);
  scene_->Update(0.1f);
  EXPECT_EQ(scene_->rainEffect, -1);
  field_->effects->Update(0.5f);
  EXPECT_FLOAT_EQ(rain->effect->farDistance, 40.0f);
  field_->effects->Update(0.5f);
  EXPECT_FLOAT_EQ(rain->effect->farDistance, 0.0f);
}

TEST_F(SceneRainTest, StopRainEffectAndTheCleanUpStopAtOnce) {
  SetRain(true, 1.0f);
  scene_->Update(0.1f);
  EffectController::Instance* rain = Rain();
  ASSERT_NE(rain, nullptr);
  rain->effect->farDistance = 40.0f;
  scene_->StopRainEffect();
  EXPECT_EQ(scene_->rainEffect, -1);
  EXPECT_FLOAT_EQ(rain->effect->farDistance, 0.0f);

  // A handle the controller does not know is logged.
  scene_->rainEffect = 77;
  capture_.Clear();
  scene_->Update(0.1f);
  EXPECT_NE(capture_.Debugger().find("SetRainCountScale: 存在しないエフェクトスロットです(77)"), std::string::npos);

  // A story event's end stops it too, and its instance goes with the other effects that do not
  // survive the event.
  scene_->rainEffect = -1;
  scene_->Update(0.1f);
  const EffectController::Instance* during = Rain();
  ASSERT_NE(during, nullptr);
  field_->OnEventEnd(1, true);
  EXPECT_EQ(scene_->rainEffect, -1);
  for (const EffectController::Instance* instance : field_->effects->instances) EXPECT_NE(instance, during);

  scene_->Update(0.1f);
  EffectController::Instance* again = Rain();
  ASSERT_NE(again, nullptr);
  again->effect->farDistance = 40.0f;
  scene_->Cleanup();
  EXPECT_EQ(scene_->rainEffect, -1);
  EXPECT_FLOAT_EQ(again->effect->farDistance, 0.0f);
}

}  // namespace
}  // namespace fieldmap_scene_rain_test
