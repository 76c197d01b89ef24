/*
 * Drives battle charas through the states that carry out an action and checks what each leaves
 * behind: points paid, targets kept, name window, push priority and the next state asked for. A
 * test makes charas, gives them a skill and targets, lets Enter reset the state machine and run
 * one frame, then steps Update itself and closes animations with EndAni. The battle manager, skip
 * and name window are shared by the cases of a loop, so each loop removes its charas before the
 * next case reuses their ids.
 */
#include <gtest/gtest.h>

#include <string>

#include "achievement/achievement_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/collision/collision_collider.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"
#include "tenvo/support/tactical_bonus_rows.h"

namespace {

using tenvo::battle::Chara;

// Adds five skill rows and the achievement works to the action fixture. The rows differ in kind,
// so a test picks its path through the states by the row it hands to Enter.
class BattleCharaExecTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    // 80 a craft of kind 1 (30 CP), 81 an S-craft (100 CP), 82 an art (20 EP), 83 a craft of
    // kind 2, 84 another skill (kind 5).
    LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", 176,
              {SkillRowOf(80, 1, 30, 0x1), SkillRowOf(81, 3, 100), SkillRowOf(82, 4, 20), SkillRowOf(83, 2, 0),
               SkillRowOf(84, 5, 0)});
    LoadConstants({{23, 100}});
    tenvo::achievement::Manager::SetInstance(&works_);
    works_.Initialize();
    for (int32_t work : {79, 80}) tenvo::achievement::WriteWork(work, 0);
  }
  void TearDown() override {
    tenvo::achievement::Manager::SetInstance(nullptr);
    ActionFixture::TearDown();
  }
  // The chara enters `state` with `skill` as its skill.
  // A main collider with a push priority no kind gives.
  static vrx::Collider* GiveCollider(Chara* chara) {
    // The collider is handed to the actor and the caller keeps a pointer to read it. 55 also
    // differs from the 100 and -10 the tests expect, so an untouched priority can be told from a
    // written one.
    auto* collider = new vrx::SphereCollider();
    collider->priority = 55;
    chara->actor->SetMainCollider(collider);
    return collider;
  }
  // The skill is set before the reset, since the Update below runs the state's first frame with
  // it. Those 0.1 s have passed when Enter returns, and timing sums in the tests must count them.
  // The chara keeps the pointer, so a skill made on the stack has to outlive the frames that
  // follow.
  static void Enter(Chara* chara, int32_t state, const tenvo::datatable::SkillParam* skill) {
    chara->currentSkill = skill;
    chara->stateMachine.Reset(state);
    chara->Update(0.1f);
  }

  tenvo::achievement::Manager works_;
};

// From 200 CP and 50 EP, the craft leaves 200 - 30 = 170 CP and the art 50 - 20 = 30 EP, while the
// S-craft empties the whole 200 although its row says 100. Work 79 rises for the party's S-craft
// and work 80 for its art; the enemy's art pays the same EP but leaves work 80 at 0.
TEST_F(BattleCharaExecTest, ExecutionPaysItsCostOnceNamesTheSkillAndCountsThePlayersWorks) {
  const struct {
    const char* name;
    uint16_t skill;
    uint32_t kind;
    int32_t cp;
    int32_t ep;
    int32_t work79;
    int32_t work80;
    bool named;
  } cases[] = {
      {"craft", 80, kParty, 170, 50, 0, 0, false},   {"S-craft", 81, kParty, 0, 50, 1, 0, true},
      {"art", 82, kParty, 200, 30, 0, 1, true},      {"enemy art", 82, kMonster, 200, 30, 0, 0, true},
      {"kind-2 craft", 83, kParty, 200, 50, 0, 0, true}, {"other skill", 84, kParty, 200, 50, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t work : {79, 80}) tenvo::achievement::WriteWork(work, 0);
    nameWindow_ = tenvo::battle::ActionNameWindow{};
    battleflow_test::RecordingSkipStage polled;
    skip_.stage = &polled;
    skip_.skipArmed = 1;
    Chara* chara = MakeActing(1, c.kind == kParty ? "Hero" : "Mob", c.kind);
    Chara* blocked = MakeActing(2, "Mob", kMonster);
    Chara* open = MakeActing(3, "Mob", kMonster);
    chara->GetObject()->GetStatus()->maxCp = 200;
    chara->GetObject()->GetStatus()->maxEp = 50;
    chara->GetObject()->cp = 200;
    chara->GetObject()->ep = 50;
    // Entered with 1 where the next target has 0. Execution drops this one, so a single target is
    // left below.
    chara->targets.Add({blocked, 1, 0});
    chara->targets.Add({open, 0, 0});
    // It chose its command as the commander.
    vrx::Collider* collider = GiveCollider(chara);
    collider->flags = 0x02000000;
    // Two bits are set, 0x10000000 and 0x08000000. The end of the action takes away the first and
    // leaves the second, as the last check of the case shows.
    chara->actor->extraColliderWord = 0x18000000;
    Enter(chara, Chara::kStateExecSkill, Row(c.skill));
    // Acting, it pushes the others aside.
    EXPECT_EQ(collider->priority, 100);
    // Three further frames in the same state show that the cost is charged once: a craft charged
    // twice would stand at 140 CP.
    for (int frame = 0; frame < 3; ++frame) chara->Update(0.1f);
    EXPECT_EQ(chara->GetObject()->cp, c.cp);
    EXPECT_EQ(chara->GetObject()->ep, c.ep);
    EXPECT_EQ(tenvo::achievement::ReadWork(79), c.work79);
    EXPECT_EQ(tenvo::achievement::ReadWork(80), c.work80);
    EXPECT_EQ(nameWindow_.shown, c.named);
    if (c.named) {
      EXPECT_EQ(nameWindow_.skill, Row(c.skill));
    }
    ASSERT_EQ(chara->targets.GetCount(), 1u);
    EXPECT_EQ(chara->targets[0].chara, open);
    EXPECT_TRUE(Plays(chara, "AniSkill"));
    EXPECT_GT(polled.polls, 0u);
    EXPECT_FALSE(skip_.IsRunning());
    EXPECT_EQ(chara->actionFinished, 0);
    EndAni(chara);
    chara->Update(0.1f);
    EXPECT_EQ(chara->actionFinished, 1);
    EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateIdle);
    // Its action over, it is no longer the commander but still stands in the battle.
    EXPECT_EQ(collider->flags, 0u);
    EXPECT_EQ(chara->actor->extraColliderWord, 0x08000000u);
    battles_.RemoveAllCharas();
    // The stage is a local of the loop body, so skip_ must not keep pointing at it.
    skip_.stage = nullptr;
  }
}

// Both cases are turned away on the first frame of the charge: the art is given no target, the
// craft has one 10 units off that it cannot reach. Either way chargedSkill is dropped, ArtsFailed
// shows the message, and the 200 CP and 50 EP stay as they were.
TEST_F(BattleCharaExecTest, AFailedChargeEndsInArtsFailedWithItsCostUnpaid) {
  const struct {
    const char* name;
    uint16_t skill;
    bool farTarget;  // the target stands out of reach: the route fails
  } cases[] = {{"art that lost its targets", 82, false}, {"craft whose route failed", 80, true}};
  // The window tells the text table's text of the key.
  LoadTable(tenvo::datatable::kHolderText, "TextTableData", 16,
            {chara_test::Row().Str(0, "TXT_BTL_ARTS_FAILED").Str(8, "The art fizzled")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    battleLog().clear();
    Chara* chara = MakeActing(1, "Hero", kParty);
    Chara* target = MakeActing(2, "Mob", kMonster);
    target->actor->GetTransform()->position = vmath::Vector3(10.0f, 0.0f, 0.0f);
    chara->GetObject()->cp = 200;
    chara->GetObject()->ep = 50;
    chara->chargedSkill = Row(c.skill);
    if (c.farTarget) {
      chara->targetActor = target->actor;
      chara->targetPos = vmath::Vector3(10.0f, 0.0f, 0.0f);
    }
    Enter(chara, Chara::kStateArtsBegin, Row(c.skill));
    EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateArtsFailed);
    EXPECT_EQ(chara->chargedSkill, nullptr);
    EXPECT_EQ(battleLog().find("(chrid[1])の[skill80]は移動失敗の為不発") != std::string::npos, c.farTarget)
        << battleLog();
    chara->Update(0.1f);
    EXPECT_EQ(nameWindow_.text.CStr(), std::string("The art fizzled"));
    EXPECT_EQ(nameWindow_.skill, Row(c.skill));
    EndAni(chara);
    // Ends on the first frame past a second in the state (0.1 s went by on its first frame).
    const int frames = StepUntil(chara, 0.25f, 10, [chara] { return chara->actionFinished != 0; });
    // The state sees the time gone before each frame: 0.1, 0.35, 0.6, 0.85 and then 1.1 s, so the
    // fifth step is the first past one second.
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(chara->GetObject()->cp, 200);
    EXPECT_EQ(chara->GetObject()->ep, 50);
    battles_.RemoveAllCharas();
  }
}

// With the queue empty the release plays AniBtlArts and asks for ExecSkill after it ends. With an
// entry waiting it skips the animation and stacks two states, ExecSkill requested at the bottom
// and WaitInsertQueue above it, so execution follows once the wait is popped.
TEST_F(BattleCharaExecTest, AReleaseBehindABusyInsertQueueExecutesWithoutItsAnimation) {
  for (bool busy : {true, false}) {
    SCOPED_TRACE(busy);
    Chara* chara = MakeActing(1, "Hero", kParty);
    Chara* target = MakeActing(2, "Mob", kMonster);
    chara->chargedSkill = Row(82);
    chara->actionFlags |= 0x800000;  // its targets are already collected
    chara->targets.Add({target, 0, 0});
    if (busy) battles_.insertQueue.Add({target, nullptr, 1, Row(80)});
    Enter(chara, Chara::kStateArtsBegin, Row(82));
    EXPECT_EQ(Plays(chara, "AniBtlArts"), !busy);
    if (busy) {
      ASSERT_EQ(chara->stateMachine.depth, 1);
      EXPECT_EQ(chara->stateMachine.stack[0].requested, Chara::kStateExecSkill);
      EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateWaitInsertQueue);
    } else {
      chara->Update(0.1f);
      EXPECT_EQ(chara->GetState(), Chara::kStateArtsBegin);
      EndAni(chara);
      chara->Update(0.1f);
      EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateExecSkill);
    }
    EXPECT_EQ(chara->currentSkill, Row(82));
    // The queued entry points at a chara, so the queue is emptied before the charas are removed.
    battles_.insertQueue.Clear();
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaExecTest, OnlyACraftsMoveIsCutOnTheFirstFramePastFifteenSeconds) {
  const struct {
    uint16_t skill;
    bool cut;
  } cases[] = {{80, true}, {83, true}, {81, false}, {82, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skill);
    Chara* chara = MakeActing(1, "Hero", kParty);
    // The test never steps this mover, so x stays at 0 unless the state itself puts the chara at
    // the target of 5.
    auto* mover = new tenvo::chara::MoveController(chara->actor);
    chara->actor->moveController = mover;
    mover->flags = tenvo::chara::MoveController::MoveFlags::CHR_MOVE_FLAG_POINT;
    mover->target = vmath::Vector3(5.0f, 0.0f, 0.0f);
    Enter(chara, Chara::kStateExecSkill, Row(c.skill));
    capture_.Clear();
    // With the 0.1 s of Enter, the thirtieth of these frames finds 0.1 + 29 * 0.5 = 14.6 s gone
    // and the one after the loop 15.1 s, the first past the limit.
    for (int frame = 0; frame < 30; ++frame) chara->Update(0.5f);
    EXPECT_FLOAT_EQ(chara->actor->GetTransform()->position.x, 0.0f);
    chara->Update(0.5f);
    EXPECT_FLOAT_EQ(chara->actor->GetTransform()->position.x, c.cut ? 5.0f : 0.0f);
    EXPECT_EQ(Log().find("StateExecSkill: chr_wait_move() is time out!") != std::string::npos, c.cut);
    EXPECT_EQ(mover->IsMoving(), !c.cut);
    battles_.RemoveAllCharas();
  }
}

// AniBtlWait and AniBtlWeak count as resting and get three seconds, AniSkill gets six, and with no
// animation running the chara goes idle on its first frame. Giving up also logs which animation
// was still running.
TEST_F(BattleCharaExecTest, TheScriptWaitGivesUpAfterThreeSecondsOfRestingElseSix) {
  const struct {
    const char* running;  // null: the script ended
    int frames;           // of 0.5 s until the chara goes idle
  } cases[] = {{"AniBtlWait", 8}, {"AniBtlWeak", 8}, {"AniSkill", 14}, {nullptr, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.running != nullptr ? c.running : "none");
    battleLog().clear();
    Chara* chara = MakeActing(1, "Hero", kParty);
    if (c.running != nullptr) chara->actor->PlayAni(tenvo::chara::Actor::ANI_THREAD_0, c.running, 0.0f, 1.0f, 0);
    // Reset is called without Enter, so no time has gone yet. The first frame finds 0 s, the
    // seventh 3.0 s and the eighth 3.5 s, which is past three; past six comes on the fourteenth,
    // with 6.5 s.
    chara->stateMachine.Reset(Chara::kStateWaitSkillScript);
    const int frames = StepUntil(chara, 0.5f, 20, [chara] {
      return chara->stateMachine.GetRequestedState() == Chara::kStateIdle;
    });
    EXPECT_EQ(frames, c.frames);
    const std::string expected = std::string("技スクリプトの終了処理を確認してください(ani/full.") +
                                 (c.running != nullptr ? c.running : "") + ")";
    EXPECT_EQ(battleLog().find(expected) != std::string::npos, c.running != nullptr) << battleLog();
    battles_.RemoveAllCharas();
  }
}

// A chara already defending keeps its flag, plays nothing and finishes on the second frame, and
// its collider is left alone. One that is not plays AniBtlDefend and finishes when that ends.
TEST_F(BattleCharaExecTest, ADefendWhileDefendingEndsOnTheNextFrame) {
  for (bool defending : {true, false}) {
    SCOPED_TRACE(defending);
    Chara* chara = MakeActing(1, "Hero", kParty);
    if (defending) chara->GetObject()->flags |= tenvo::battle::Object::kFlagDefending;
    const vrx::Collider* collider = GiveCollider(chara);
    Enter(chara, Chara::kStateDefend, Row(84));
    EXPECT_EQ(Plays(chara, "AniBtlDefend"), !defending);
    // A party member's own push priority comes back when it takes up its defence.
    EXPECT_EQ(collider->priority, defending ? 55 : -10);
    EXPECT_NE(chara->GetObject()->flags & tenvo::battle::Object::kFlagDefending, 0u);
    chara->Update(0.1f);
    EXPECT_EQ(chara->actionFinished, defending ? 1 : 0);
    if (!defending) {
      EndAni(chara);
      chara->Update(0.1f);
      EXPECT_EQ(chara->actionFinished, 1);
    }
    battles_.RemoveAllCharas();
  }
}

// Three uses by one chara follow one another, so the counts build up: a potion that is held, an
// item id beyond the save records, and a skill that belongs to no item. The bonus counter rises
// for the first two and stays for the third.
TEST_F(BattleCharaExecTest, AnItemIsConsumedOnceAndAnItemlessUseSkillExecutesNothing) {
  LoadTable(tenvo::datatable::kHolderItem, "ItemTableData", sizeof(tenvo::datatable::ItemTableData),
            {table_test::Row().U32(0, 100).Flags(8, "B").U32(184, 99).Str(200, "potion"),
             table_test::Row().U32(0, 6000).Flags(8, "B").U32(184, 99).Str(200, "beyond the records")});
  const tenvo::datatable::ItemTable* items = tables_.GetItemTable();
  ASSERT_EQ(items->GetItemSkills().GetCount(), 2u);
  const tenvo::datatable::SkillParam* use = &items->GetItemSkills()[0].skill;
  tenvo::item::Manager::ConnectSaveData(*save_);
  // Two potions, so that a second deduction on a later frame would show as 0 instead of 1.
  ASSERT_TRUE(save_->AddItem(100, 2));
  LoadTable(tenvo::datatable::kHolderBattleSys, tactical_bonus_test::kSection, tactical_bonus_test::kRowSize,
            tactical_bonus_test::Rows());
  const uint32_t bonus = save_->tacticalBonuses[2].times;

  Chara* chara = MakeActing(1, "Hero", kParty);
  const vrx::Collider* collider = GiveCollider(chara);
  Enter(chara, Chara::kStateItem, use);
  EXPECT_TRUE(Plays(chara, "AniBtlItem"));
  EXPECT_EQ(collider->priority, -10);
  EXPECT_EQ(save_->GetItemCount(100), 1u);
  EXPECT_EQ(save_->tacticalBonuses[2].times, bonus + 1);
  EXPECT_EQ(skip_.skipArmed, 1);
  chara->Update(0.1f);
  EXPECT_EQ(save_->GetItemCount(100), 1u);
  EndAni(chara);
  chara->Update(0.1f);
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateExecSkill);

  // An item id past the save data's records touches none of them and is told.
  capture_.Clear();
  Enter(chara, Chara::kStateItem, &items->GetItemSkills()[1].skill);
  EXPECT_TRUE(Plays(chara, "AniBtlItem"));
  EXPECT_NE(Log().find("不正なアイテムIDでセーブデータにアクセスしようとしています(6000)"), std::string::npos) << Log();
  EXPECT_EQ(save_->tacticalBonuses[2].times, bonus + 2);
  // Ends this use's animation, because the next case checks that AniBtlItem does not play.
  EndAni(chara);

  // A use skill whose id no item generated is a data fault: nothing is used up or executed.
  tenvo::datatable::SkillParam orphan = *use;
  // The copy differs from the potion's skill in its id alone, so the refusal comes down to the
  // missing item.
  orphan.id = 1180;
  capture_.Clear();
  Enter(chara, Chara::kStateItem, &orphan);
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateCannotAct);
  EXPECT_FALSE(Plays(chara, "AniBtlItem"));
  EXPECT_EQ(save_->GetItemCount(100), 1u);
  EXPECT_EQ(save_->tacticalBonuses[2].times, bonus + 2);
  EXPECT_NE(Log().find("item skill 1180 of chara 1"), std::string::npos) << Log();
}

// Opening the attack takes mode from 3 to 0. While brave_ stays active the starter's action is
// unfinished and the partner keeps its wait state on the stack. When the test drops active, the
// starter finishes with the skill and position of its saved context, and the partner pops back to
// depth 0.
TEST_F(BattleCharaExecTest, TheBraveAttackOpensAndItsParticipantsWaitForItsEnd) {
  Chara* starter = MakeActing(1, "Hero", kParty);
  Chara* partner = MakeActing(2, "Hero", kParty);
  Chara* foe = MakeActing(3, "Mob", kMonster);
  brave_.active = true;
  brave_.mode = 3;
  brave_.initiator = starter;
  starter->savedContexts[0].skill = Row(80);
  starter->savedContexts[0].targetPos = vmath::Vector3(1.0f, 0.0f, 2.0f);
  // The turn battle gets ready: the starter takes its target and opens the attack.
  starter->targetActor = foe->actor;
  partner->OnTurnBattleReady(false);
  EXPECT_TRUE(partner->targets.IsEmpty());
  starter->OnTurnBattleReady(false);
  ASSERT_EQ(starter->targets.GetCount(), 1u);
  EXPECT_EQ(starter->targets[0].chara, foe);
  EXPECT_EQ(starter->stateMachine.GetRequestedState(), Chara::kStateBraveAttack);
  starter->Update(0.1f);
  EXPECT_EQ(brave_.mode, 0);
  EXPECT_EQ(brave_.stateMachine.GetRequestedState(), tenvo::battle::BraveAttack::kStateOpen);
  partner->stateMachine.Reset(Chara::kStateIdle);
  partner->stateMachine.PushState(Chara::kStateBraveAttackWait);
  for (int frame = 0; frame < 3; ++frame) {
    starter->Update(0.1f);
    partner->Update(0.1f);
  }
  EXPECT_EQ(starter->actionFinished, 0);
  EXPECT_EQ(partner->stateMachine.depth, 1);
  brave_.active = false;
  starter->Update(0.1f);
  partner->Update(0.1f);
  EXPECT_EQ(starter->actionFinished, 1);
  EXPECT_EQ(starter->currentSkill, Row(80));
  EXPECT_FLOAT_EQ(starter->targetPos.z, 2.0f);
  EXPECT_EQ(partner->stateMachine.depth, 0);
}

// displayMode 0 marks who takes part and 2 who is set aside. The user, its target and the chara
// that target covers stay at 0; the bystander and the ally go to 2, even when the ally's support
// ability fired for the user.
TEST_F(BattleCharaExecTest, ASkillSetsAsideWhoTakesNoPartAndMayLeaveTheViewToItsUser) {
  UseFieldScene();
  using tenvo::fieldmap::CameraController;
  tenvo::datatable::SupportAbilityParam bonus{};
  bonus.kind = 6;
  const struct {
    const char* name;
    uint32_t letters;
    bool listedForSupport;  // an ally's support ability fired for the user
    bool cameraLeft;
    bool named;
  } cases[] = {{"plain craft", 0, false, false, true}, {"framing craft lent by an ally", 0x1000, true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nameWindow_ = tenvo::battle::ActionNameWindow{};
    field_->fieldCamera.controlFlags = 0;
    Chara* user = MakeActing(1, "Hero", kParty);
    Chara* guard = MakeActing(2, "Mob", kMonster);
    Chara* covered = MakeActing(3, "Mob", kMonster);
    Chara* bystander = MakeActing(4, "Mob", kMonster);
    Chara* ally = MakeActing(5, "Hero", kParty);
    if (c.listedForSupport) {
      tenvo::battle::SupportActivation fired;
      fired.row = &bonus;
      fired.targets.Add(1);
      ally->GetObject()->support.activations.PushBack(fired);
    }
    // The user strikes the guard, which covers another.
    guard->stateMachine.Reset(Chara::kStateCovering);
    guard->Update(0.0f);
    // The covered chara is not among the user's targets; it is reached through the guard's own
    // list.
    guard->targets.Add({covered, 0, 0});
    user->targets.Add({guard, 0, 0});
    // Works on a copy, so the added letter does not stay in the loaded row for later use.
    tenvo::datatable::SkillParam craft = *Row(83);
    craft.letters |= c.letters;
    Enter(user, Chara::kStateExecSkill, &craft);
    for (const Chara* chara : {user, guard, covered}) EXPECT_EQ(chara->actor->battleLook.displayMode, 0);
    EXPECT_EQ(bystander->actor->battleLook.displayMode, 2);
    EXPECT_EQ(ally->actor->battleLook.displayMode, 2);
    EXPECT_EQ((field_->fieldCamera.controlFlags & CameraController::kInactive) != 0, c.cameraLeft);
    EXPECT_EQ(nameWindow_.shown, c.named);
    battles_.RemoveAllCharas();
  }
  // A failed art hands the view over too, with the look point held.
  field_->fieldCamera.controlFlags = 0;
  Chara* caster = MakeActing(1, "Hero", kParty);
  Enter(caster, Chara::kStateArtsFailed, Row(82));
  EXPECT_EQ(field_->fieldCamera.controlFlags, CameraController::kLookAtFrozen | CameraController::kInactive);
}

}  // namespace
