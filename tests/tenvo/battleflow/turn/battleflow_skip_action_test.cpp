// The presentation skip over a recording stage: arming, the bindings that start it, the inserted
// skill that holds it back, the darkening with its sound and effect capture, the end staging run
// once, an action ending without a skip, and a reset in the middle of a skip.
#include "battleflow/turn/battleflow_skip_action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "datatable/chara/datatable_skill.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"

namespace battleflow_test {
namespace {

using tenvo::battle::SkipAction;

class SkipActionTest : public ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    skip_.stage = &stage_;
    hero_ = MakeActing(1, "Hero", kParty);
    foe_ = MakeActing(2, "Mob", kMonster);
    hero_->targets.Add({foe_, 0, 0});
  }
  void TearDown() override {
    skip_.stage = nullptr;
    ActionFixture::TearDown();
  }
  void Arm() {
    skip_.BeginAction(hero_);
    skip_.skipArmed = 1;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) skip_.Update(0.1f);
  }

  RecordingSkipStage stage_;
  Chara* hero_ = nullptr;
  Chara* foe_ = nullptr;
};

TEST_F(SkipActionTest, OnlyABoundPressOnAnArmedActionStartsASkip) {
  struct Case {
    const char* name;
    tenvo::KeyBinding binding;
    int32_t key;
    int32_t pad;
    bool armed;
    bool expected;
  };
  const Case cases[] = {
      {"first key", {30, 126, -1, -1}, 30, -100, true, true},
      {"second key", {126, 31, -1, -1}, 31, -100, true, true},
      {"pad", {126, 126, 5, -1}, -1, 5, true, true},
      {"not armed", {30, 126, 5, -1}, 30, -100, false, false},
      {"nothing bound", {126, 126, -1, -1}, 126, -1, true, false},
      {"other key", {30, 126, 5, -1}, 40, -100, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    skip_.Reset();
    stage_.binding = c.binding;
    stage_.pressedKey = c.key;
    stage_.pressedPad = c.pad;
    skip_.BeginAction(hero_);
    skip_.skipArmed = c.armed ? 1 : 0;
    skip_.CheckInput(hero_);
    EXPECT_EQ(skip_.skipping != 0, c.expected);
    EXPECT_EQ(skip_.stateMachine.GetRequestedState() == SkipAction::kStateBegin, c.expected);
  }
}

TEST_F(SkipActionTest, AnUnfinishedInsertedSkillOrTheScriptFlagHoldsTheSkipBack) {
  Arm();
  EXPECT_TRUE(skip_.CanSkip());
  foe_->stateMachine.Reset(SkipAction::kCharaStateInserted);
  foe_->stateMachine.Update(0.0f);
  foe_->actionFinished = 0;
  EXPECT_FALSE(skip_.CanSkip());
  foe_->actionFinished = 1;
  EXPECT_TRUE(skip_.CanSkip());
  stage_.forbidden = true;
  EXPECT_FALSE(skip_.CanSkip());
}

TEST_F(SkipActionTest, ASkipDarkensSilencesStopsTheEffectsAndStagesTheDamageOnce) {
  tenvo::datatable::SkillParam damaging{};
  damaging.effects[0].id = 1;  // a damage effect
  hero_->currentSkill = &damaging;
  foe_->AddDamageRecord(hero_->GetObject(), 1, Chara::kHitFlagLanded);
  Arm();
  stage_.pressedKey = 30;
  stage_.fadeDone = false;
  skip_.CheckInput(hero_);
  Frames(2);
  EXPECT_EQ(skip_.stateMachine.GetCurrentState(), SkipAction::kStateBegin);
  EXPECT_TRUE(stage_.Saw("fade 1 20"));
  EXPECT_TRUE(stage_.Saw("sound_ani.SeBattleConfigScraftSkip"));
  EXPECT_TRUE(stage_.Saw("btlcom.AniBtlSkipInit"));
  EXPECT_FALSE(stage_.Saw("sounds 2"));
  stage_.fadeDone = true;
  Frames(2);
  EXPECT_EQ(skip_.stateMachine.GetCurrentState(), SkipAction::kStateSkipping);
  EXPECT_TRUE(stage_.Saw("colour 50"));
  EXPECT_TRUE(stage_.Saw("sounds 2"));
  EXPECT_TRUE(stage_.Saw("effects 2"));
  EXPECT_TRUE(stage_.Saw("stop 16-78"));
  EXPECT_TRUE(skip_.IsRunning());
  skip_.EndAction(hero_);
  Frames(3);
  EXPECT_TRUE(stage_.Saw("colour -1"));
  EXPECT_TRUE(stage_.Saw("fade 0 25"));
  EXPECT_TRUE(stage_.Saw("frame"));
  EXPECT_EQ(skip_.stateMachine.GetCurrentState(), SkipAction::kStateDamage);
  Frames(8);
  EXPECT_EQ(skip_.stateMachine.GetCurrentState(), SkipAction::kStateIdle);
  int damages = 0;
  for (const std::string& line : stage_.lines) damages += line == "damage" ? 1 : 0;
  EXPECT_EQ(damages, 1);
  EXPECT_TRUE(stage_.Saw("resume"));
  EXPECT_FALSE(skip_.IsRunning());
  hero_->currentSkill = nullptr;
}

TEST_F(SkipActionTest, AnActionEndingWithoutASkipGoesBackToIdleWithoutTheStaging) {
  Arm();
  skip_.EndAction(hero_);
  Frames(3);
  EXPECT_EQ(skip_.stateMachine.GetCurrentState(), SkipAction::kStateIdle);
  EXPECT_EQ(skip_.skipArmed, 0);
  EXPECT_FALSE(stage_.Saw("frame"));
  EXPECT_FALSE(stage_.Saw("btlcom.AniBtlPauseFilterOff"));
}

TEST_F(SkipActionTest, AResetWhileSkippingIsReportedAndLiftsTheDarkening) {
  Arm();
  stage_.pressedKey = 30;
  skip_.CheckInput(hero_);
  Frames(2);
  capture_.Clear();
  skip_.Reset();
  EXPECT_NE(Log().find(tenvo::battle::kMessageSkipUnfinished), std::string::npos) << Log();
  EXPECT_FALSE(skip_.IsRunning());
  EXPECT_EQ(skip_.skipArmed, 0);
  EXPECT_EQ(skip_.skipDarkened, 0);
  EXPECT_TRUE(stage_.Saw("fade 0 10"));
  EXPECT_TRUE(stage_.Saw("resume"));
}

TEST_F(SkipActionTest, TheSoundCaptureRecordsBlocksAndReleasesWithTheSkip) {
  const auto captures = [&] {
    std::vector<std::string> modes;
    for (const std::string& line : stage_.lines) {
      if (line.rfind("sounds ", 0) == 0) modes.push_back(line);
    }
    stage_.lines.clear();
    return modes;
  };
  // Skipped: recorded from the start, blocked once dark, unblocked and no longer recorded at the end.
  Arm();
  stage_.pressedKey = 30;
  skip_.CheckInput(hero_);
  Frames(2);
  skip_.EndAction(hero_);
  Frames(10);
  ASSERT_EQ(skip_.stateMachine.GetCurrentState(), SkipAction::kStateIdle);
  EXPECT_EQ(captures(), (std::vector<std::string>{"sounds 0", "sounds 2", "sounds 3", "sounds 1"}));
  // Not skipped: only the recording at its start, nothing until the next action.
  stage_.pressedKey = -1;
  Arm();
  skip_.CheckInput(hero_);
  Frames(3);
  skip_.EndAction(hero_);
  Frames(10);
  EXPECT_EQ(captures(), (std::vector<std::string>{"sounds 0"}));
  // Reset before the screen is dark: the recording stops.
  stage_.pressedKey = 30;
  stage_.fadeDone = false;
  Arm();
  skip_.CheckInput(hero_);
  Frames(2);
  skip_.Reset();
  EXPECT_EQ(captures(), (std::vector<std::string>{"sounds 0", "sounds 1"}));
}

}  // namespace
}  // namespace battleflow_test
