/*
 * Runs a chara's battle turn through its state machine and checks the result at the two entry
 * points, BeginCommand for choosing a command and StartAction for carrying it out. The tests set
 * the chara's status, skill and command by hand, make the call, then read the requested states on
 * the stack or step Update with fixed times. The stack holds the action state in entry 0 and the
 * preludes above it, which finish first. Skills, constants, HUD, target cursor and battle manager
 * come from the fixture and are shared by the cases of one test, so the table loops remove their
 * charas and the tests set again what an earlier pass changed.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_target_cursor.h"
#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace {

using tenvo::battle::Chara;
using tenvo::battle::CommandKind;

class BattleCharaTurnTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    // 60 wait, 63 defend, 70 an attack (kind 1), 71 a craft, 72 an art, each driving 10 and
    // standing 20.
    LoadSkills({{60, 0xFFFF, 1},
                {63, 0xFFFF, 5},
                {70, 0xFFFF, 1, "", 10, 20},
                {71, 0xFFFF, 2, "", 10, 20},
                {72, 0xFFFF, 4, "", 10, 20}});
  }
  // The states of the stack from entry 0 up to the depth, as requested.
  static std::vector<int32_t> Stack(const Chara* chara) {
    // The bound is inclusive because depth is the index of the top entry, not a count: depth 0
    // still yields one state, and an action with one prelude has depth 1 and yields two. The
    // bottom entry comes first in the result.
    std::vector<int32_t> states;
    for (int32_t i = 0; i <= chara->stateMachine.depth; ++i) states.push_back(chara->stateMachine.stack[i].requested);
    return states;
  }
  // Returns the chara straight after StartAction with no Update run, so callers see the stack as
  // it was requested. The scale goes in first because it decides whether StartAction chooses a
  // charge. The areas are shown beforehand so that a fade target of 0 afterwards can be put down
  // to StartAction.
  Chara* Start(CommandKind kind, uint16_t skill, int32_t scale = 100) {
    LoadConstants({{23, scale}});
    Chara* chara = MakePlain(1, kParty);
    StatusOf(chara).hp = StatusOf(chara).maxHp = 100;
    chara->commandKind = kind;
    chara->currentSkill = Row(skill);
    chara->ShowSkillAreas();
    chara->StartAction();
    return chara;
  }
};

TEST_F(BattleCharaTurnTest, CommandKindsEnterTheirActionStatesAfterTheirPreludes) {
  constexpr int32_t kPre = Chara::kStatePreAction;
  constexpr int32_t kCam = Chara::kStateWaitCamera;
  const struct {
    const char* name;
    CommandKind kind;
    uint16_t skill;
    int32_t scale;  // ConstantValue 23: 0 makes every cast time 0
    // Listed bottom first. {kStateExecSkill, kPre} means the pre-action runs on top and the skill
    // executes once it is popped; a single entry means the action starts without a prelude.
    std::vector<int32_t> stack;
    bool hidesAreas;  // the skill areas shown while choosing fade out
  } cases[] = {
      {"defend with the wait skill", CommandKind::kDefend, 60, 100, {Chara::kStatePass}, true},
      {"defend", CommandKind::kDefend, 63, 100, {Chara::kStateDefend, kPre}, true},
      {"craft with a cast time of 0", CommandKind::kCraft, 71, 0, {Chara::kStateExecSkill, kPre}, true},
      {"craft with a cast time", CommandKind::kCraft, 71, 100, {Chara::kStateCharge, kCam}, false},
      {"attack", CommandKind::kAttack, 70, 0, {Chara::kStateExecSkill, kPre}, true},
      {"S-break craft", CommandKind::kSBreakCraft, 71, 100, {Chara::kStateCharge, kCam}, false},
      {"move", CommandKind::kMove, 71, 100, {Chara::kStateExecSkill, kPre}, false},
      {"arts at once", CommandKind::kArts, 72, 0, {Chara::kStateArtsBegin, kPre}, false},
      {"arts with a cast time", CommandKind::kArts, 72, 100, {Chara::kStateCharge, kCam}, false},
      {"item", CommandKind::kItem, 71, 100, {Chara::kStateItem, kPre}, true},
      {"S-break impossible", CommandKind::kSBreakImpossible, 71, 100, {Chara::kStateSkipTurn}, true},
      {"give back", CommandKind::kGiveBack, 71, 100, {Chara::kStatePass}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* chara = Start(c.kind, c.skill, c.scale);
    // The scale alone turns craft 71 from {ExecSkill, PreAction} at 0 into {Charge, WaitCamera} at
    // 100. Move and item do not charge even at 100.
    EXPECT_EQ(Stack(chara), c.stack);
    // StartAction consumes the command in every row, including those that pass or skip the turn.
    EXPECT_EQ(chara->commandKind, CommandKind::kNone);
    EXPECT_FLOAT_EQ(chara->skillArea->fade.target, c.hidesAreas ? 0.0f : 1.0f);
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaTurnTest, TheThirdOfThePresetOrderCastsFor30WhateverItsSkill) {
  bar_.fixedOrder.Add(5);
  bar_.fixedOrder.Add(6);
  // The chara made by Start is number 1, so it has to be added third, after 5 and 6.
  bar_.fixedOrder.Add(1);
  Chara* chara = Start(CommandKind::kCraft, 71, 0);
  // Scale 0 sends the same craft straight to kStateExecSkill in the table above. Charging here
  // shows that the preset order overrides the computed cast time.
  EXPECT_EQ(Stack(chara), (std::vector<int32_t>{Chara::kStateCharge, Chara::kStateWaitCamera}));
  EXPECT_NE(battleLog().find("ディレイ値 1("), std::string::npos);
}

TEST_F(BattleCharaTurnTest, SealingConditionsRefuseTheirKindAndTheTurnIsConsumed) {
  const struct {
    uint32_t condition;
    CommandKind kind;
    uint16_t skill;
    // Conditions 6 and 7 are paired with kinds they refuse and kinds they let through, so a check
    // that refused everything would fail: 7 stops the art but neither craft nor attack, while 6
    // stops craft and attack but not the art.
    bool refused;
  } cases[] = {{7, CommandKind::kArts, 72, true},   {7, CommandKind::kCraft, 71, false},
               {6, CommandKind::kCraft, 71, true},  {6, CommandKind::kArts, 72, false},
               {6, CommandKind::kAttack, 70, true}, {7, CommandKind::kAttack, 70, false}};
  LoadConstants({{23, 100}});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.condition << " skill " << c.skill);
    Chara* chara = MakePlain(1, kParty);
    StatusOf(chara).hp = StatusOf(chara).maxHp = 100;
    tenvo::battle::ConditionList& conditions = chara->GetObject()->conditions;
    conditions.Add(c.condition, 100, 3, 0);
    chara->commandKind = c.kind;
    chara->currentSkill = Row(c.skill);
    chara->StartAction();
    // Entry 0 is compared rather than the whole stack, since the accepted commands differ in their
    // action states and preludes.
    EXPECT_EQ(chara->stateMachine.stack[0].requested == Chara::kStateCannotAct, c.refused);
    // The mask covers two bits, 0x10000 and 0x80. A refusal must set both; for an accepted
    // command, having just one of them would still pass.
    EXPECT_EQ((chara->actionFlags & 0x10080) == 0x10080, c.refused);
    // The field is expected to hold the number of the refusing condition itself, for example 7 for
    // the refused art, and 0 when nothing refused.
    EXPECT_EQ(conditions.blockingTypes, c.refused ? c.condition : 0u);
    EXPECT_EQ(conditions.entries[0].flags & 0x1, c.refused ? 1u : 0u);
    battles_.RemoveAllCharas();
  }
  // No skill, a stun and a closed turn gate refuse too; the refused turn ends after the wait.
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    Chara* chara = MakePlain(1, kParty);
    StatusOf(chara).hp = StatusOf(chara).maxHp = 100;
    chara->commandKind = CommandKind::kCraft;
    // Variants 1 and 2 keep a valid skill, so each pass has a single reason for the refusal.
    chara->currentSkill = variant == 0 ? nullptr : Row(71);
    if (variant == 1) StatusOf(chara).stunTurns = 1;
    // This 23 is a condition number and has nothing to do with entry 23 of the constants loaded
    // above.
    if (variant == 2) chara->GetObject()->conditions.Add(23, 100, 3, 0);
    chara->StartAction();
    EXPECT_EQ(Stack(chara), std::vector<int32_t>{Chara::kStateCannotAct});
    // Stops early if the turn finishes, so the check after the loop catches a wait that is too
    // short. Three updates of 1.0 must leave the turn open and the fourth must end it.
    for (int frame = 0; frame < 3 && chara->actionFinished == 0; ++frame) chara->Update(1.0f);
    EXPECT_EQ(chara->actionFinished, 0);
    chara->Update(1.0f);
    EXPECT_EQ(chara->actionFinished, 1);
    EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateIdle);
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaTurnTest, StartActionLeavesAtMostThreeEntriesWhateverTheStackHeld) {
  LoadConstants({{23, 100}});
  Chara* chara = MakePlain(1, kParty);
  StatusOf(chara).hp = StatusOf(chara).maxHp = 100;
  chara->stateMachine.Reset(Chara::kStateIdle);
  chara->stateMachine.PushState(Chara::kStateCounter);
  chara->stateMachine.PushState(Chara::kStateInterruptSkill);
  chara->stateMachine.PushState(Chara::kStateReflect);
  // Guards the setup: four entries are on the stack, one more than may remain after StartAction,
  // so leftovers would show up in the comparison below.
  ASSERT_EQ(chara->stateMachine.depth, 3);
  // With the charged skill equal to the current one, the art begins at once although the scale is
  // 100. The same command without a charged skill goes to kStateCharge in the table of the first
  // test.
  chara->chargedSkill = Row(72);
  chara->currentSkill = Row(72);
  chara->commandKind = CommandKind::kArts;
  chara->StartAction();
  EXPECT_EQ(Stack(chara),
            (std::vector<int32_t>{Chara::kStateArtsBegin, Chara::kStatePreAction, Chara::kStateWaitCamera}));
  // The preludes run top down and hand over to the action state.
  for (int frame = 0; frame < 6; ++frame) chara->Update(0.5f);
  // Both preludes have been popped within the six updates, leaving the action state as the sole
  // entry.
  EXPECT_EQ(chara->stateMachine.depth, 0);
}

TEST_F(BattleCharaTurnTest, PreActionWaitsForTheInsertQueue) {
  Chara* chara = Start(CommandKind::kDefend, 63);
  // Queued before the first Update, so the pre-action already finds an entry waiting when it runs.
  battles_.insertQueue.Add({chara, nullptr, 1, Row(71)});
  chara->Update(0.1f);
  chara->Update(0.1f);
  EXPECT_EQ(chara->GetState(), Chara::kStateWaitInsertQueue);
  // The wait replaces the pre-action in entry 1 instead of being pushed above it. Defend stays
  // untouched in entry 0.
  EXPECT_EQ(chara->stateMachine.depth, 1);
  battles_.insertQueue.Clear();
  // One update with an empty queue is enough to pop the wait and uncover the defend state.
  chara->Update(0.1f);
  EXPECT_EQ(chara->stateMachine.depth, 0);
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateDefend);
}

TEST_F(BattleCharaTurnTest, CommandsComeFromTheHudUnlessConfusedOrAiDriven) {
  const struct {
    const char* name;
    uint32_t kind;
    bool confused;
    bool aiControlled;
    bool hudTakesCommands;
    CommandKind expected;
    uint16_t skill;
    uint32_t extraColliderWord;  // the player's chara stands as the commander
  } cases[] = {{"player", kParty, false, false, true, CommandKind::kCraft, 71, 0x18000000},
               {"player without the HUD's command phase", kParty, false, false, false, CommandKind::kPass, 60,
                0x18000000},
               {"confused member", kParty, true, false, true, CommandKind::kPass, 60, 0x18000000},
               {"AI-controlled member", kParty, false, true, true, CommandKind::kPass, 60, 0},
               {"monster", kMonster, false, false, true, CommandKind::kPass, 60, 0}};
  // The HUD offers the craft in every case, so a case that ends with kPass and skill 60 shows that
  // the offer was not taken.
  hud_.command = {static_cast<uint32_t>(CommandKind::kCraft), Row(71)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hud_.takesCommands = c.hudTakesCommands;
    Chara* chara = MakePlain(1, c.kind);
    StatusOf(chara).hp = StatusOf(chara).maxHp = 100;
    chara->aiControlled = c.aiControlled ? 1 : 0;
    if (c.confused) chara->GetObject()->conditions.Add(9, 100, 3, 0);
    auto* collider = new vrx::SphereCollider();
    // A known starting value, so the check below can tell whether the flag was exchanged.
    collider->flags = 0x01000000;
    chara->actor->SetMainCollider(collider);
    chara->BeginCommand();
    // Six frames are an upper limit; if the state is not reached by then, the next check fails
    // instead of the loop hanging.
    for (int frame = 0; frame < 6 && chara->GetState() != Chara::kStateCommandReady; ++frame) chara->Update(0.1f);
    EXPECT_EQ(chara->GetState(), Chara::kStateCommandReady);
    // Whoever chooses a command gives way to everyone else.
    EXPECT_EQ(collider->priority, -100);
    EXPECT_EQ(chara->actor->extraColliderWord, c.extraColliderWord);
    // For the commander, 0x02000000 replaces 0x01000000 rather than being added to it. The
    // confused member and the one without a command phase still count as commanders, although they
    // pass.
    EXPECT_EQ(collider->flags, c.extraColliderWord != 0 ? 0x02000000u : 0x01000000u);
    EXPECT_EQ(chara->commandKind, c.expected);
    EXPECT_EQ(chara->currentSkill, Row(c.skill));
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaTurnTest, BeginCommandPassesAHeldCharaAndSkipsAnSBreakThatReachesNobodyOrCannotBePaid) {
  LoadSkills({{310, 0xFFFF, 3, "BE", 0, 0, 100}});
  Chara* chara = MakePlain(1, kParty);
  StatusOf(chara).hp = StatusOf(chara).maxHp = 100;
  StatusOf(chara).crafts[0] = 310;
  StatusOf(chara).sbreakCraftId = 310;
  chara->SelectSBreakSkill(0);
  chara->sbreakTurn = 1;
  chara->GetObject()->cp = 100;
  // Paid for, but no opponent to reach.
  chara->BeginCommand();
  EXPECT_EQ(chara->commandKind, CommandKind::kSBreakImpossible);
  // The foe now gives the S-break somebody to reach, so with cp at 50 the price is the one thing
  // left to fail. At exactly 100 it is accepted.
  Chara* foe = MakePlain(2, kMonster);
  StatusOf(foe).hp = StatusOf(foe).maxHp = 10;
  chara->GetObject()->cp = 50;
  chara->BeginCommand();
  EXPECT_EQ(chara->commandKind, CommandKind::kSBreakImpossible);
  chara->GetObject()->cp = 100;
  chara->BeginCommand();
  EXPECT_EQ(chara->commandKind, CommandKind::kNone);
  // With a target and enough cp, the earlier kSBreakImpossible is cleared and the normal command
  // state is requested.
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateCommand);
  // Condition 3 holds the chara. The S-break could still be paid and reach the foe, so kPass here
  // shows that being held takes precedence.
  chara->GetObject()->conditions.Add(3, 100, 3, 0);
  chara->BeginCommand();
  EXPECT_EQ(chara->commandKind, CommandKind::kPass);
}

TEST_F(BattleCharaTurnTest, ARequestDuringAnUnfinishedInterruptSkillIsLogged) {
  Chara* chara = MakePlain(1, kMonster);
  tenvo::datatable::SkillParam skill{};
  skill.kind = 1;
  // The chara keeps a pointer to this local, so the skill must stay in scope while the chara is
  // updated.
  chara->insertSkill = &skill;
  chara->stateMachine.Reset(Chara::kStateInterruptSkill);
  chara->Update(0.1f);
  // Drops whatever was logged so far, so the search below sees just what the state change writes.
  capture_.Clear();
  chara->stateMachine.ChangeState(Chara::kStateIdle);
  EXPECT_NE(Log().find("割り込みスキルが中断されました。進行不能の可能性があります。"), std::string::npos);
  // The message is a warning, not a veto: the requested state changes all the same.
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateIdle);
  // Marks the interrupt skill as finished. No Update runs between the two requests, and the second
  // one must stay silent. The search uses a shorter text, so any message about interrupt skills
  // would fail it.
  chara->insertDone = 1;
  capture_.Clear();
  chara->stateMachine.ChangeState(Chara::kStateIdle);
  EXPECT_EQ(Log().find("割り込みスキル"), std::string::npos);
}

TEST_F(BattleCharaTurnTest, ThePlayersCommandHoldsTheFieldPlayerAimsItsAttackAndShowsItsAreasUntilChosen) {
  UseFieldScene();
  using tenvo::fieldmap::CameraController;
  using tenvo::fieldmap::Player;
  // 62 the normal attack.
  LoadSkills({{62, 0xFFFF, 1}, {71, 0xFFFF, 2, "", 10, 20}});
  tenvo::battle::TargetCursor& cursor = battles_.targetCursor;
  cursor.turnMode = true;
  // An empty command keeps the player in the choosing state, so the cursor, camera and areas can
  // be checked before anything is chosen.
  hud_.command = {};
  hud_.takesCommands = true;
  for (const uint32_t kind : {kParty, kMonster}) {
    SCOPED_TRACE(kind);
    // The party pass changes the camera flags, the field player and the cursor, so they are put
    // back before each kind. Otherwise the monster pass could see what the party pass left behind.
    field_->fieldCamera.controlFlags = CameraController::kInactive;
    field_->player.states.Reset(Player::kStateBattleIdle);
    cursor.skill = nullptr;
    Chara* chara = MakePlain(1, kind);
    StatusOf(chara).hp = StatusOf(chara).maxHp = 100;
    chara->BeginCommand();
    chara->Update(0.1f);
    chara->Update(0.1f);
    const bool player = kind == kParty;
    EXPECT_EQ(field_->player.states.GetRequestedState(), player ? Player::kStateBattleWait : Player::kStateBattleIdle);
    EXPECT_EQ((field_->fieldCamera.controlFlags & CameraController::kInactive) == 0, player);
    // The target cursor aims the player's normal attack while the command is chosen.
    EXPECT_EQ(cursor.skill, player ? Row(62) : nullptr);
    EXPECT_FLOAT_EQ(chara->skillArea->fade.target, player ? 1.0f : 0.0f);
    if (player) {
      // Choosing lets the field player go back to its battle stance.
      hud_.command = {static_cast<uint32_t>(CommandKind::kCraft), Row(71)};
      chara->Update(0.1f);
      EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateCommandReady);
      EXPECT_EQ(field_->player.states.GetRequestedState(), Player::kStateBattleIdle);
      // Emptied again so that the monster pass does not begin with a command already chosen.
      hud_.command = {};
    }
    battles_.RemoveAllCharas();
  }
  // The cursor is a reference into the battle manager, so these settings would outlive the loop.
  cursor.turnMode = false;
  cursor.skill = nullptr;
}

TEST_F(BattleCharaTurnTest, ARefusedTurnTellsWhyOnceTheCameraSettledOrTwoSecondsWent) {
  LoadConstants({{23, 100}});
  LoadTable(tenvo::datatable::kHolderText, "TextTableData", 16,
            {chara_test::Row().Str(0, "TXT_BTL_CONDITION_INFO_CAN_ACTION").Str(8, "Cannot act")});
  tenvo::battle::ActionNameWindow window;
  // The manager is given the address of a local, which is why the pointer is set back to null at
  // the end of the test.
  battles_.actionNameWindow = &window;
  Chara* chara = MakePlain(1, kParty);
  StatusOf(chara).hp = StatusOf(chara).maxHp = 100;
  StatusOf(chara).stunTurns = 1;
  chara->commandKind = CommandKind::kCraft;
  chara->currentSkill = Row(71);
  chara->StartAction();
  // Without a battle camera to settle, the text waits two seconds in the state.
  chara->Update(1.0f);
  chara->Update(1.0f);
  EXPECT_FALSE(window.shown);
  // Updates adding up to exactly 2.0 leave the window hidden; this further 0.1 passes the limit
  // and shows it.
  chara->Update(0.1f);
  ASSERT_TRUE(window.shown);
  EXPECT_EQ(std::string(window.text.CStr()), "Cannot act");
  EXPECT_EQ(window.skill, nullptr);
  EXPECT_TRUE(window.playerSide);
  EXPECT_FLOAT_EQ(window.duration, 0.5f);
  // The turn ends once the window has closed, not before.
  for (int i = 0; i < 3; ++i) chara->Update(0.1f);
  EXPECT_EQ(chara->actionFinished, 0);
  // Updating the chara does not advance the window here, so the test drives it itself, for at most
  // 40 steps of 0.1, or 4 seconds.
  for (int i = 0; i < 40 && !window.IsClosed(); ++i) window.Update(0.1f);
  ASSERT_TRUE(window.IsClosed());
  chara->Update(0.1f);
  EXPECT_NE(chara->actionFinished, 0);
  // A battle camera that rests on the chara (no field view to move) lets it tell at once.
  tenvo::battle::CameraController camera;
  battles_.camera = &camera;
  // Assigning a fresh value resets the window in place, so the pointer held by the manager stays
  // valid.
  window = tenvo::battle::ActionNameWindow{};
  chara->StartAction();
  // A single step of 0.1 is enough here, against 2.1 without a camera, so the text was not waiting
  // for the time limit.
  chara->Update(0.1f);
  EXPECT_TRUE(window.shown);
  battles_.camera = nullptr;
  battles_.actionNameWindow = nullptr;
}

}  // namespace
