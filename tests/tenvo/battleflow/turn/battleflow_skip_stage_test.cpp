// The skip's stage over the running game: the damage pop-ups held while the screen is dark, the
// action's sound effects recorded and blocked through the game sound manager, and the camera
// shake drawn afresh when the targets are framed.
#include "battleflow/turn/battleflow_skip_stage.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "camera/camera_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "sound/sound_manager.h"

namespace battleflow_skip_stage_test {
namespace {

using tenvo::battle::FieldSkipStage;

TEST(FieldSkipStageTest, TheDarkScreenHoldsThePopupsAndBlocksTheActionsSounds) {
  tenvo::battle::Manager battles;
  tenvo::battle::DamagePopup popups;
  battles.popups = &popups;
  tenvo::battle::Manager::SetInstance(&battles);
  tenvo::sound::Manager sounds;
  tenvo::sound::Manager::SetInstance(&sounds);
  FieldSkipStage stage;
  stage.PausePopups(true);
  EXPECT_EQ(popups.suspended, 1);
  stage.CaptureSounds(tenvo::sound::Manager::kCaptureStart);
  stage.CaptureSounds(tenvo::sound::Manager::kCaptureBlock);
  EXPECT_NE(sounds.GetFlags() & tenvo::sound::Manager::kFlagBlocked, 0u);
  stage.CaptureSounds(tenvo::sound::Manager::kCaptureUnblock);
  EXPECT_EQ(sounds.GetFlags() & tenvo::sound::Manager::kFlagBlocked, 0u);
  stage.PausePopups(false);
  EXPECT_EQ(popups.suspended, 0);
  tenvo::sound::Manager::SetInstance(nullptr);
  battles.popups = nullptr;
  tenvo::battle::Manager::SetInstance(nullptr);
}

TEST(FieldSkipStageTest, FramingTheTargetsStartsTheCameraShakeAfresh) {
  auto field = std::make_unique<tenvo::fieldmap::Manager>();
  tenvo::fieldmap::Manager::SetInstance(field.get());
  tenvo::camera::Manager cameras;
  tenvo::camera::Manager::SetInstance(&cameras);
  vrx::ShakeGenerator& shake = cameras.shakes[0];
  shake.duration = 3.0f;
  shake.elapsed = 1.0f;
  shake.period = 0.5f;
  shake.amplitude[0] = 2.0f;
  tenvo::battle::Chara chara;
  FieldSkipStage stage;
  stage.FrameTargets(&chara);
  EXPECT_FLOAT_EQ(shake.duration, 0.0f);
  EXPECT_FLOAT_EQ(shake.elapsed, 0.0f);
  EXPECT_FLOAT_EQ(shake.amplitude[0], 0.0f);
  EXPECT_FLOAT_EQ(shake.period, 1.0f / 30.0f);
  tenvo::camera::Manager::SetInstance(nullptr);
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace battleflow_skip_stage_test
