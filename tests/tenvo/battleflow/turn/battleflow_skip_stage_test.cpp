// The skip's stage over the running game: the damage pop-ups held while the screen is dark, the
// action's sound effects recorded and blocked through the game sound manager, the world sped up
// through the application's time-scale override, and the camera shake drawn afresh when the
// targets are framed.
#include "battleflow/turn/battleflow_skip_stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "camera/camera_manager.h"
#include "core/audio/engine/audio.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/support/sound_fixture.h"

namespace battleflow_skip_stage_test {
namespace {

using tenvo::battle::FieldSkipStage;
using tenvo::battle::SkipAction;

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
  // The action's own shake and one a script started in the other slot.
  for (vrx::ShakeGenerator& shake : cameras.shakes) {
    shake.duration = 3.0f;
    shake.elapsed = 1.0f;
    shake.period = 0.5f;
    shake.amplitude[0] = 2.0f;
  }
  tenvo::battle::Chara chara;
  FieldSkipStage stage;
  stage.FrameTargets(&chara);
  for (const vrx::ShakeGenerator& shake : cameras.shakes) {
    EXPECT_FALSE(shake.IsActive());
    EXPECT_FLOAT_EQ(shake.elapsed, 0.0f);
    EXPECT_FLOAT_EQ(shake.amplitude[0], 0.0f);
    EXPECT_FLOAT_EQ(shake.period, 1.0f / 30.0f);
  }
  tenvo::camera::Manager::SetInstance(nullptr);
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

// A skip driven through its states over the game's sound manager and the battle's pop-up pool.
class SkipStageSoundTest : public sound_test::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    LoadSETable({sound_test::SERow(10002, "hit", 1)});
    battles_.popups = &popups_;
    tenvo::battle::Manager::SetInstance(&battles_);
    skip_.stage = &stage_;
  }
  void TearDown() override {
    skip_.stage = nullptr;
    battles_.popups = nullptr;
    tenvo::battle::Manager::SetInstance(nullptr);
    SoundFixture::TearDown();
  }
  // What the skip key does on an armed action.
  void PressSkip() {
    skip_.skipping = 1;
    skip_.stateMachine.ChangeState(SkipAction::kStateBegin);
  }

  tenvo::battle::Manager battles_;
  tenvo::battle::DamagePopup popups_;
  FieldSkipStage stage_;
  SkipAction skip_;
};

TEST_F(SkipStageSoundTest, TheDarkSkipStopsTheActionsSoundsAndHoldsThePopupsUntilItsStagingEnds) {
  skip_.BeginAction(nullptr);
  skip_.skipArmed = 1;
  const vrx::audio::PlayId during = sounds_.PlaySE(10002);
  ASSERT_NE(during, vrx::audio::kNoPlayId);
  PressSkip();
  ClearCommands();
  skip_.Update(0.1f);
  EXPECT_EQ(popups_.suspended, 1);
  const std::vector<const vrx::audio::AudioCommand*> stops = Commands(vrx::audio::kCommandStopSe);
  ASSERT_EQ(stops.size(), 1u);
  const auto stop = test::AudioTestEngine::BlockOf<vrx::audio::StopSeBlock>(stops[0]);
  EXPECT_EQ(stop.selector.playId, during);
  EXPECT_FLOAT_EQ(stop.fade, 0.1f);
  EXPECT_EQ(sounds_.PlaySE(10002), vrx::audio::kNoPlayId);

  skip_.Update(0.1f);
  skip_.EndAction(nullptr);
  skip_.Update(0.1f);
  ASSERT_EQ(skip_.stateMachine.GetCurrentState(), SkipAction::kStateEnd);
  EXPECT_EQ(popups_.suspended, 1);
  EXPECT_EQ(sounds_.GetFlags(), 0u);
  ClearCommands();
  EXPECT_NE(sounds_.PlaySE(10002), vrx::audio::kNoPlayId);
  EXPECT_EQ(Plays().size(), 1u);
  EXPECT_TRUE(sounds_.GetRecordedPlays().empty());
  skip_.Update(0.1f);
  ASSERT_EQ(skip_.stateMachine.GetCurrentState(), SkipAction::kStateDamage);
  EXPECT_EQ(popups_.suspended, 0);
}

// While the screen is dark the world runs fifty times as fast through the application's override
// of its time scales; the skip's end gives the normal speed back.
TEST_F(SkipStageSoundTest, TheDarkSkipSpeedsTheWorldUpThroughTheApplicationsOverrideUntilItEnds) {
  float scales[4] = {-1.0f, -1.0f, -1.0f, 0.0f};
  tenvo::battle::InstallSkipOverride(scales);
  skip_.BeginAction(nullptr);
  skip_.skipArmed = 1;
  PressSkip();
  skip_.Update(0.1f);
  EXPECT_EQ(std::vector<float>(scales, scales + 4), (std::vector<float>{50.0f, 50.0f, 50.0f, 0.0f}));
  skip_.Update(0.1f);
  skip_.EndAction(nullptr);
  skip_.Update(0.1f);
  ASSERT_EQ(skip_.stateMachine.GetCurrentState(), SkipAction::kStateEnd);
  EXPECT_EQ(std::vector<float>(scales, scales + 4), (std::vector<float>{-1.0f, -1.0f, -1.0f, 0.0f}));
  tenvo::battle::InstallSkipOverride(nullptr);
}

TEST_F(SkipStageSoundTest, AResetInTheMiddleOfASkipLetsThePopupsGoAndStopsRecording) {
  skip_.BeginAction(nullptr);
  skip_.skipArmed = 1;
  PressSkip();
  skip_.Update(0.1f);
  ASSERT_EQ(popups_.suspended, 1);
  skip_.Reset();
  EXPECT_EQ(popups_.suspended, 0);
  EXPECT_EQ(sounds_.GetFlags() & tenvo::sound::Manager::kFlagRecord, 0u);
}

}  // namespace
}  // namespace battleflow_skip_stage_test
