// The result dialog's flow on its own layout: the calm field that opens it by itself, the HUD
// plates sliding out and back, Open and its refusals, the automatic mode's end wait by the
// display setting with its end hook, the wait mode's confirm, the flags its end clears and a map
// load's release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_game_data.h"
#include "tenvo/battleflow/result/battleflow_result_fixture.h"

namespace battleflow_result_test {
namespace {

using tenvo::battle::ResultDialog;

constexpr char kHookMissing[] = "スクリプト関数名が不正 (btlsys.BattleResultEnd)";

class ResultDialogTest : public ResultFixture {
 protected:
  void SetUp() override {
    ResultFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeDialog({{"in", 0.2f}, {"out", 0.2f}}));
    MakeRoster({1});
  }
  // A won fight: one enemy of 10 experience and chara 1 in the party.
  void FillRecord() {
    save_->battleRecord.defeatedEnemies[0].chrId = 1000;
    save_->battleRecord.defeatedEnemies[0].level = 1;
    save_->battleRecord.defeatedEnemies[0].experience = 10;
    save_->battleRecord.party[0].chrId = 1;
    save_->battleRecord.party[0].reserved16 = 0x1;
  }
  // Frames of `dt` until the dialog is in `state` (at most 30 s); the seconds taken.
  float RunUntil(int32_t state, float dt = 0.05f) {
    float seconds = 0.0f;
    while (dialog_.state != state && seconds < 30.0f) {
      Frame(dt);
      seconds += dt;
    }
    return seconds;
  }
  size_t HookMessages() const {
    const std::string log = capture_.Debugger();
    size_t count = 0;
    for (size_t at = log.find(kHookMissing); at != std::string::npos; at = log.find(kHookMissing, at + 1)) ++count;
    return count;
  }
  vrx::ui::Item* HudPlates() const { return layout_->root->Find("status_plates", vrx::ui::kFindWholeTree, false); }
};

TEST_F(ResultDialogTest, AnEmptyRecordKeepsTheDialogIdle) {
  dialog_.Open();
  RunUntil(ResultDialog::kStateHudOut);
  EXPECT_EQ(dialog_.state, ResultDialog::kStateIdle);
  EXPECT_EQ(dialog_.nextState, ResultDialog::kStateIdle);
  EXPECT_FLOAT_EQ(dialog_.autoOpenTimer, 0.0f);
}

TEST_F(ResultDialogTest, ACalmFieldOpensItAfterTwoSecondsWithTheHudPlatesOut) {
  FillRecord();
  // Calm for more than 2 s, then the next frame.
  const float calm = RunUntil(ResultDialog::kStateHudOut, 0.1f);
  EXPECT_GT(calm, 2.05f);
  EXPECT_LT(calm, 2.25f);
  EXPECT_FLOAT_EQ(HudPlates()->translation.target.x, 300.0f);
  EXPECT_FLOAT_EQ(HudPlates()->alpha.target, 0.0f);
  // More than 0.3 s out, then the next frame.
  const float out = RunUntil(ResultDialog::kStateIn, 0.1f);
  EXPECT_GT(out, 0.35f);
  EXPECT_LT(out, 0.55f);
  EXPECT_FALSE(dialog_.layout->root->IsHidden());
  EXPECT_EQ(dialog_.plates[0]->chrId, 1u);
  EXPECT_FALSE(save_->battleRecord.HoldsResult());
  // Open while it shows does not tally again.
  FillRecord();
  dialog_.Open();
  RunUntil(ResultDialog::kStateExp);
  dialog_.Open();
  Frame();
  EXPECT_TRUE(save_->battleRecord.HoldsResult());
  EXPECT_EQ(dialog_.nextState, ResultDialog::kStateExp);
}

TEST_F(ResultDialogTest, TheFieldStirringWhileThePlatesSlideOutSendsThemBack) {
  FillRecord();
  RunUntil(ResultDialog::kStateHudOut, 0.1f);
  scripts_->SetScenarioFlag(92);
  RunUntil(ResultDialog::kStateIdle, 0.1f);
  EXPECT_FLOAT_EQ(HudPlates()->translation.target.x, 0.0f);
  EXPECT_FLOAT_EQ(HudPlates()->alpha.target, 1.0f);
  // Suppressed, it stays idle.
  RunUntil(ResultDialog::kStateHudOut, 0.1f);
  EXPECT_EQ(dialog_.state, ResultDialog::kStateIdle);
}

TEST_F(ResultDialogTest, TheAutomaticModeEndsAfterTheDisplayTimeAndRunsItsHookOnce) {
  struct Case {
    uint8_t setting;
    float wait;
  };
  for (const Case& c : {Case{0, 3.0f}, Case{10, 8.0f}, Case{40, 8.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.setting));
    capture_.Clear();
    save_->GetSystemData().body[tenvo::savedata::SystemSaveData::kResultDisplayOffset] = c.setting;
    FillRecord();
    dialog_.Open();
    RunUntil(ResultDialog::kStateSupport);
    // Confirm does nothing outside the wait mode.
    Action(20, tenvo::ui::kKeyPressed);
    const float shown = RunUntil(ResultDialog::kStateOut);
    ReleaseAll();
    EXPECT_NEAR(shown, c.wait, 0.11f);
    EXPECT_EQ(HookMessages(), 0u);
    RunUntil(ResultDialog::kStateIdle);
    EXPECT_EQ(HookMessages(), 1u);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(HookMessages(), 1u);
  }
}

TEST_F(ResultDialogTest, TheWaitModeEndsOnConfirmWithoutTheHook) {
  FillRecord();
  dialog_.Open();
  dialog_.SetWaitMode();
  EXPECT_FALSE(ResultItem("skip")->IsHidden());
  RunUntil(ResultDialog::kStateSupport);
  for (int i = 0; i < 200; ++i) Frame();
  EXPECT_EQ(dialog_.state, ResultDialog::kStateSupport);
  Action(20, tenvo::ui::kKeyPressed);
  Frame();
  ReleaseAll();
  EXPECT_EQ(dialog_.nextState, ResultDialog::kStateOut);
  RunUntil(ResultDialog::kStateIdle);
  EXPECT_EQ(HookMessages(), 0u);
  EXPECT_EQ(dialog_.showing, 0);
  EXPECT_TRUE(ResultItem("skip")->IsHidden());
}

// A battle start closes an open dialog through its out state; the mode it was opened in decides
// whether the end hook runs there.
TEST_F(ResultDialogTest, ABattleStartClosesTheDialogKeepingItsMode) {
  for (const bool wait : {true, false}) {
    SCOPED_TRACE(wait);
    capture_.Clear();
    FillRecord();
    dialog_.Open();
    if (wait) dialog_.SetWaitMode();
    RunUntil(ResultDialog::kStateExp);
    dialog_.OnBattleStart(0);
    EXPECT_TRUE(ResultItem("skip")->IsHidden());
    RunUntil(ResultDialog::kStateIdle);
    EXPECT_EQ(HookMessages(), wait ? 0u : 1u);
    EXPECT_EQ(dialog_.showing, 0);
  }
}

TEST_F(ResultDialogTest, ItsEndClearsTheResultFlagsButTwoHundredNinety) {
  scripts_->SetScenarioFlags(287, 298);
  FillRecord();
  dialog_.Open();
  RunUntil(ResultDialog::kStateOut);
  RunUntil(ResultDialog::kStateIdle);
  for (uint32_t flag = 287; flag <= 298; ++flag) EXPECT_EQ(scripts_->GetScenarioFlag(flag), flag == 290) << flag;
}

TEST_F(ResultDialogTest, TheMessageLogKeyWhilePlatesCountOpensTheLogAndTheDialogStays) {
  UseFieldScene();
  FillRecord();
  dialog_.Open();
  RunUntil(ResultDialog::kStateExp);
  Action(10, tenvo::ui::kKeyPressed);
  Frame();
  ReleaseAll();
  EXPECT_EQ(field_->stateMachine.GetRequestedState(), tenvo::fieldmap::Manager::kStateMessageLog);
  EXPECT_EQ(dialog_.state, ResultDialog::kStateExp);
  EXPECT_EQ(dialog_.nextState, ResultDialog::kStateExp);
}

TEST_F(ResultDialogTest, AMapLoadReturnsItToIdleHidden) {
  FillRecord();
  dialog_.Open();
  RunUntil(ResultDialog::kStateLevelUpVoice);
  dialog_.RequestRelease();
  Frame();
  EXPECT_EQ(dialog_.state, ResultDialog::kStateIdle);
  EXPECT_TRUE(dialog_.layout->root->IsHidden());
  EXPECT_FALSE(dialog_.plates[0]->HoldsChara());
  EXPECT_FLOAT_EQ(ResultItem("status_plates")->translation.current.y, 0.0f);
}

}  // namespace
}  // namespace battleflow_result_test
