// The battle commands that feed the presentation: the gauges, the AT bar's preset order and
// inserted turns, the result dialog's opening and its wait, the action-name window, the sepith
// drops, the pop-ups, the brave attack's choice and the battle records scripts read and write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/brave/battleflow_brave_cutin.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battleflow/hud/battleflow_sepith_controller.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "datatable/chara/datatable_skill.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "tenvo/battleflow/script/battleflow_command_btl_fixture.h"

namespace battleflow_command_btl_hud_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::ResultDialog;
using tenvo::script::CommandBtl;

// Puts an empty save manager behind the singleton for each test, since the result and the battle
// records are read from save data.
class CommandBtlHudTest : public battleflow_test::CommandBtlFixture {
 protected:
  void SetUp() override {
    CommandBtlFixture::SetUp();
    tenvo::savedata::Manager::SetInstance(&save_);
  }
  void TearDown() override {
    // Tests point these three at locals of their own, which are gone by the time TearDown runs.
    // They are dropped first so the base fixture cannot follow them.
    battles_.resultDialog = nullptr;
    battles_.popups = nullptr;
    battles_.sepith = nullptr;
    tenvo::savedata::Manager::SetInstance(nullptr);
    CommandBtlFixture::TearDown();
  }

  tenvo::savedata::Manager save_;
};

TEST_F(CommandBtlHudTest, TheGaugesAreHeldToTheirRangesAndMarkOnlyAChange) {
  struct Case {
    const char* value;
    int32_t charge;
  };
  // 250 is held to 200 and -5 to 0, while 120 passes unchanged. The shown gauge eases toward the
  // new value, so its target and duration are checked and not a current value.
  for (const Case& c : {Case{"250", 200}, Case{"-5", 0}, Case{"120", 120}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Result(CommandBtl::kSetChargeGauge, {"0", c.value}), 0);
    EXPECT_EQ(hud_.chargeGauge, c.charge);
    EXPECT_FLOAT_EQ(hud_.chargeGaugeShown.target, static_cast<float>(c.charge));
    EXPECT_FLOAT_EQ(hud_.chargeGaugeShown.duration, tenvo::battle::Hud::kGaugeDisplayTime);
    EXPECT_EQ(hud_.chargeGaugeShown.easing, vrx::kEasingQuadraticOut);
  }
  // With 1 as the first argument the gauge is not set: the 120 of the last case stays.
  Run(nullptr, CommandBtl::kSetChargeGauge, {"1", "10"});
  EXPECT_EQ(hud_.chargeGauge, 120);

  hud_.bravePoints = 300;
  // The mark is cleared by hand, so that writing the same 300 again can be seen not to raise it.
  hud_.bravePointsChanged = false;
  EXPECT_EQ(Result(CommandBtl::kBraveGauge, {"0", "300"}), 0);
  EXPECT_FALSE(hud_.bravePointsChanged);
  // 600 is held to 500, which still differs from 300 and so counts as a change.
  Run(nullptr, CommandBtl::kBraveGauge, {"0", "600"});
  EXPECT_EQ(hud_.bravePoints, 500);
  EXPECT_TRUE(hud_.bravePointsChanged);
  // The first argument picks the operation: 0 sets and answers 0, 1 answers the current points,
  // and 2 answers 0.
  EXPECT_EQ(Result(CommandBtl::kBraveGauge, {"1", "0"}), 500);
  EXPECT_EQ(Result(CommandBtl::kBraveGauge, {"2", "0"}), 0);

  Run(nullptr, CommandBtl::kFadeHud, {"0", "0.5", "0.3", "3"});
  EXPECT_FLOAT_EQ(hud_.fades[0].target, 0.5f);
  EXPECT_FLOAT_EQ(hud_.fades[0].duration, 0.3f);
}

TEST_F(CommandBtlHudTest, TheQueuedOrderGivesDelaysAtTheNextSetUpAndInsertedTurnsComeFirst) {
  Chara* third = Listed(3, kMonster);
  Chara* seventh = Listed(7, kMonster);
  Chara* other = Listed(9, kMonster);
  // This only notes the chr id. The delays are given when SetupForBattle runs, so both calls have
  // to come before it.
  Run(nullptr, CommandBtl::kQueueTurnOrder, {"3"});
  Run(nullptr, CommandBtl::kQueueTurnOrder, {"7"});
  other->atDelay = 42.0f;
  bar_.SetupForBattle();
  // The place in the queue becomes the delay in steps of 10: 10 for the first and 20 for the
  // second. A chara that was not queued keeps its own 42.
  EXPECT_FLOAT_EQ(third->atDelay, 10.0f);
  EXPECT_FLOAT_EQ(seventh->atDelay, 20.0f);
  EXPECT_FLOAT_EQ(other->atDelay, 42.0f);

  Run(nullptr, CommandBtl::kSetAtDelay, {"9", "12.5"});
  EXPECT_FLOAT_EQ(other->atDelay, 12.5f);
  Run(nullptr, CommandBtl::kInsertTurn, {"9"});
  // A delay of 0 lies below the 10 and 20 of the others, which puts the inserted turn in front.
  EXPECT_FLOAT_EQ(other->atDelay, 0.0f);
  EXPECT_EQ(other->insertedTurn, 1);
  EXPECT_EQ(other->insertedTurnPass, 0);
}

TEST_F(CommandBtlHudTest, OpeningTheResultWaitsUntilTheDialogIsBackAtRest) {
  ResultDialog dialog;
  battles_.resultDialog = &dialog;
  battles_.turnBattleActive = 0;
  // Gives the record a defeated enemy with experience, so an empty record cannot be what keeps the
  // dialog shut in the cases below.
  save_.battleRecord.defeatedEnemies[0].experience = 10;
  // Each way of keeping the dialog shut: no wait, nothing opened.
  const auto suppressed = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Result(CommandBtl::kCanShowResult, {}), 0);
    tenvo::script::Thread* thread = Run(nullptr, CommandBtl::kOpenResult, {});
    // Run state 0 right after the call means the script went through to its end without stopping
    // at the wait.
    EXPECT_EQ(thread->GetRunState(), 0u);
    EXPECT_EQ(dialog.nextState, ResultDialog::kStateIdle);
  };
  // Each of the three conditions is raised alone and taken back before the next, so every refusal
  // has one cause.
  battles_.flags = 0x200;
  suppressed("battle flag");
  battles_.flags = 0;
  scripts_->flags = tenvo::script::Manager::kFlagNoResult;
  suppressed("script manager's bit");
  // The dialog's own opening after a quiet spell reads the same bit.
  EXPECT_FALSE(dialog.IsCalm());
  scripts_->flags = 0;
  EXPECT_TRUE(dialog.IsCalm());
  scripts_->SetScenarioFlag(92);
  suppressed("scenario flag");
  scripts_->ClearScenarioFlag(92);

  EXPECT_EQ(Result(CommandBtl::kCanShowResult, {}), 1);
  tenvo::script::Thread* thread = Run(nullptr, CommandBtl::kOpenResult, {});
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  EXPECT_EQ(dialog.nextState, ResultDialog::kStateIn);
  EXPECT_EQ(dialog.showing, 1);
  EXPECT_EQ(dialog.skip, 1);
  // Opening or showing counts as showable.
  EXPECT_EQ(Result(CommandBtl::kCanShowResult, {}), 1);
  // The dialog is not updated here, so the test moves its states by hand. With one state shown and
  // another pending the wait has to go on.
  dialog.state = ResultDialog::kStateExp;
  dialog.nextState = ResultDialog::kStateOut;
  thread->Update(1.0f / 30.0f);
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  // At rest means that the current and the next state are both idle; either one alone would not
  // end the wait.
  dialog.state = dialog.nextState = ResultDialog::kStateIdle;
  thread->Update(1.0f / 30.0f);
  EXPECT_EQ(thread->GetRunState(), 0u);

  // Shown without a wait; nothing while a turn battle runs.
  dialog.showing = 0;
  battles_.turnBattleActive = 1;
  Run(nullptr, CommandBtl::kShowResult, {});
  EXPECT_EQ(dialog.nextState, ResultDialog::kStateIdle);
  battles_.turnBattleActive = 0;
  Run(nullptr, CommandBtl::kShowResult, {});
  EXPECT_EQ(dialog.nextState, ResultDialog::kStateIn);
}

TEST_F(CommandBtlHudTest, SkillNamesShowTheActingCharasCurrentSkillOrTheNamedRow) {
  // The table holds 610 and 611 and nothing else, which makes 612 the row it lacks.
  LoadSkills({{610, 0xFFFF, 2}, {611, 0xFFFF, 2}});
  Chara* acting = Listed(1, kParty, "Hero");
  acting->playerSide = true;
  acting->currentSkill = Row(611);
  battles_.actingChara = acting;
  // 0xFFFF for the chara and 0 for the skill fall back to the acting chara and its current skill,
  // row 611. The next call names 610, so the two sources can be told apart.
  Run(nullptr, CommandBtl::kShowSkillName, {"0xFFFF", "0"});
  EXPECT_EQ(nameWindow_.skill, Row(611));
  EXPECT_TRUE(nameWindow_.playerSide);
  Run(nullptr, CommandBtl::kShowSkillName, {"1", "610"});
  EXPECT_EQ(nameWindow_.skill, Row(610));
  // A row the table lacks shows nothing new.
  const uint32_t shows = nameWindow_.showCount;
  Run(nullptr, CommandBtl::kShowSkillName, {"1", "612"});
  // The number of shows is compared and not the skill, because the window would still hold row 610
  // either way.
  EXPECT_EQ(nameWindow_.showCount, shows);
}

TEST_F(CommandBtlHudTest, DroppedSepithGoesToTheControllerAndEmptiesTheStore) {
  // The crystals' flight from a source with its body and the field's effects is the controller's
  // own test; here the listed monster has no body, so the controller throws out nothing.
  tenvo::battle::SepithController sepith;
  battles_.sepith = &sepith;
  Chara* monster = Listed(100, kMonster);
  int32_t* stored = monster->GetObject()->lastSepith;
  stored[0] = 2;
  stored[3] = 1;
  stored[7] = 3;
  Run(nullptr, CommandBtl::kDropSepith, {"100"});
  // All eight counts must be 0 after the drop, or the same sepith could be dropped a second time.
  for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(stored[kind], 0) << kind;
  EXPECT_EQ(sepith.GetActiveCount(), 0u);
  // Nobody to drop for: another chara's store is left alone.
  stored[2] = 4;
  Run(nullptr, CommandBtl::kDropSepith, {"55"});
  EXPECT_EQ(stored[2], 4);
}

TEST_F(CommandBtlHudTest, PopupsAreWaitedForUnlessPausedAndClearedWithTheHpGauges) {
  tenvo::battle::DamagePopup popups;
  ASSERT_TRUE(popups.Initialize(2));
  battles_.popups = &popups;
  EXPECT_FALSE(tenvo::script::IsWaiting(Run(nullptr, CommandBtl::kWaitPopups, {})));
  // Makes a group active by hand, so no damage has to be dealt for the wait to find something.
  popups.active.PushBack(&popups.groups[0]);
  tenvo::script::Thread* thread = Run(nullptr, CommandBtl::kWaitPopups, {});
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  // The group is still active here, so it is the pause alone that ends the wait.
  popups.suspended = 1;
  thread->Update(1.0f / 30.0f);
  EXPECT_EQ(thread->GetRunState(), 0u);
  popups.suspended = 0;
  Run(nullptr, CommandBtl::kClearPopups, {});
  EXPECT_TRUE(popups.active.IsEmpty());
}

TEST_F(CommandBtlHudTest, TheBraveAttackCommandWaitsForAChoiceOrTheCutinsEnd) {
  tenvo::script::Thread* thread = Run(nullptr, CommandBtl::kOpenBraveAttack, {});
  // An ASSERT, because the test goes on to write through this pointer.
  ASSERT_NE(brave_.cutin, nullptr);
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  thread->Update(1.0f / 30.0f);
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  // Any choice would do for the script; this one makes the mode differ from the 0 that stands for
  // no choice yet.
  brave_.cutin->chosenMode = tenvo::battle::kBraveModeRush;
  thread->Update(1.0f / 30.0f);
  EXPECT_EQ(thread->GetRunState(), 0u);

  // The choice stays in the cutin after the command has ended. Left in place, it would end the
  // next wait at once.
  brave_.cutin->chosenMode = 0;
  thread = Run(nullptr, CommandBtl::kOpenBraveAttack, {});
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  // From here on the cutin is gone, so the wait has to look at the brave attack for it anew on
  // each update and not keep a pointer.
  brave_.DestroyCutin();
  thread->Update(1.0f / 30.0f);
  EXPECT_EQ(thread->GetRunState(), 0u);
  // Without a brave attack to open the wait ends at once.
  battles_.braveAttack = nullptr;
  thread = Run(nullptr, CommandBtl::kOpenBraveAttack, {});
  thread->Update(1.0f / 30.0f);
  EXPECT_EQ(thread->GetRunState(), 0u);
}

TEST_F(CommandBtlHudTest, BattleRecordsScriptsReadAndWrite) {
  tenvo::savedata::DefeatedEnemyEntry& entry = save_.battleRecord.defeatedEnemies[0];
  entry.chrId = 100;
  std::strncpy(entry.name, "mon_beetle", sizeof(entry.name));
  EXPECT_EQ(Result(CommandBtl::kIsDefeated, {"\"mon_beetle\""}), 1);
  // "mon_bee" is the beginning of "mon_beetle", so this case fails if the names are compared by
  // prefix.
  EXPECT_EQ(Result(CommandBtl::kIsDefeated, {"\"mon_bee\""}), 0);
  // A chr id of 0 marks an unused entry: the name left in it must no longer count as defeated.
  entry.chrId = 0;
  EXPECT_EQ(Result(CommandBtl::kIsDefeated, {"\"mon_beetle\""}), 0);

  capture_.Clear();
  Run(nullptr, CommandBtl::kSetNoteFlag, {"\"mon_unknown\""});
  const std::string log = capture_.StandardOutput();
  const std::string line = "t_notemenu: no monster row for status id mon_unknown";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // The first and the last position agree only if the line was written exactly once.
  EXPECT_EQ(log.find(line), log.rfind(line));
  // A name without a monster row must not mark some other monster's note instead.
  for (const auto& note : save_.monsterNotes) EXPECT_EQ(note.flags, 0);
}

}  // namespace
}  // namespace battleflow_command_btl_hud_test
