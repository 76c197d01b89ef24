// The turn loop: the delays at turn begin, the path of a turn for able and stunned charas with
// the battle script's hooks, the gauges of the fallen hidden as a command ends, the result check,
// the insert waits after an action and the condition steps at the action's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_turn_state.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battleflow/hud/battleflow_hud_command.h"
#include "battleflow/turn/battleflow_escape_gauge.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "battleflow/turn/battleflow_wave.h"
#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/script/script_command.h"
#include "core/ui/ui_item.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "support/output_capture.h"
#include "ui/panels/ui_gauge.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_turn_state_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::TurnState;

// The group the test scripts report through: command i records (i, owner chr id).
constexpr uint32_t kRecordGroup = 27;

class HookRecorder : public vrx::script::command::CommandBase {
 public:
  struct Call {
    uint32_t index;
    uint32_t ownerId;
  };
  bool Execute(vrx::script::Thread* base, uint32_t index) override {
    auto* thread = static_cast<tenvo::script::Thread*>(base);
    calls.push_back({index, thread->owner != nullptr ? thread->owner->chrId : 0xFFFFu});
    return true;
  }
  uint32_t FindUnusedIndex() override { return 100; }
  uint32_t GetFlags(uint32_t) override { return 1; }
  uint32_t AddFlags(uint32_t index, uint32_t) override { return index; }

  std::vector<Call> calls;
};

std::string Reporting(const std::string& name, uint32_t index) {
  return "function " + name + "\n  command " + std::to_string(kRecordGroup) + " " + std::to_string(index) +
         " 0\n  return\n";
}

// Indices the scripts report with.
constexpr uint32_t kOwnCommandBegin = 1;
constexpr uint32_t kSystemCommandBegin = 2;
constexpr uint32_t kPauseFilterOff = 3;
constexpr uint32_t kOwnTurnBegin = 4;
constexpr uint32_t kSystemTurnBegin = 5;

class TurnStateTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    recorder_ = new HookRecorder;
    scripts_->SetCommandGroup(kRecordGroup, recorder_);
    battles_.turnState = &turn_;
    battles_.escapeGauge = &gauge_;
    WriteScript("battle/btlsys", Reporting("BattleCommandBegin", kSystemCommandBegin) +
                                     Reporting("BattleTurnBegin", kSystemTurnBegin) + "function BattleTurnEnd\n  return\n");
    WriteScript("ani/btlcom", Reporting("AniBtlPauseFilterOff", kPauseFilterOff));
    ASSERT_NE(scripts_->LoadScript("battle/btlsys", tenvo::script::kOwnerKeyAny, 0, false), nullptr);
    ASSERT_NE(scripts_->LoadScript("ani/btlcom", tenvo::script::kOwnerKeyAny, 0, false), nullptr);
  }
  void TearDown() override {
    battles_.turnState = nullptr;
    battles_.escapeGauge = nullptr;
    battles_.battleScript = nullptr;
    TurnFixture::TearDown();
  }

  // A turn taker done with its last action.
  Chara* Fighter(uint32_t chrId, uint32_t kind, float delay) {
    Chara* chara = MakeTurnTaker(chrId, kind, delay);
    chara->actionFinished = 1;
    return chara;
  }
  void UseBattleScript(const std::string& text) { battles_.battleScript = AssembleScript(text); }
  // Enters `slot` and runs `frames` frames, the script threads after each.
  void Run(int32_t slot, int frames) {
    turn_.Start(false);
    turn_.machine.Reset(slot);
    Step(frames);
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      turn_.Update(1.0f / 30.0f);
      scripts_->UpdateNamedThreads(1.0f / 30.0f);
    }
  }
  std::vector<uint32_t> Reported() const {
    std::vector<uint32_t> indices;
    for (const HookRecorder::Call& call : recorder_->calls) indices.push_back(call.index);
    return indices;
  }

  TurnState turn_;
  tenvo::battle::EscapeGauge gauge_;
  HookRecorder* recorder_ = nullptr;  // owned by the script manager
};

TEST_F(TurnStateTest, TurnBeginTakesTheChosenDelayFromEveryoneButTheBenched) {
  struct Case {
    float chosen;
    float other;
    float otherAfter;
  };
  // A delay of at most 0.00001 counts as none; equal delays go to the earlier chara.
  const Case cases[] = {{0.000004f, 20.0f, 20.0f}, {12.0f, 20.0f, 8.0f}, {12.0f, 12.0f, 0.0f}, {0.0f, 3.0f, 3.0f}};
  for (const Case& c : cases) {
    battles_.RemoveAllCharas();
    bar_.Reset();
    Chara* chosen = Fighter(1, kParty, c.chosen);
    Chara* other = Fighter(2, kMonster, c.other);
    Chara* benched = Fighter(4, tenvo::chara::kCharaKindReserve, 30.0f);
    // A reserve member that joined the battle takes its turns like the others.
    Chara* joined = Fighter(5, tenvo::chara::kCharaKindReserve, 30.0f);
    battles_.joinedCharas.Add(joined);
    Run(TurnState::kSlotTurnBegin, 1);
    EXPECT_FLOAT_EQ(joined->atDelay, 30.0f - (c.chosen <= 0.00001f ? 0.0f : c.chosen)) << c.chosen;
    EXPECT_EQ(turn_.chara, chosen) << c.chosen;
    EXPECT_EQ(battles_.actingChara, chosen);
    EXPECT_FLOAT_EQ(chosen->atDelay, 0.0f);
    EXPECT_FLOAT_EQ(other->atDelay, c.otherAfter) << c.chosen;
    EXPECT_FLOAT_EQ(benched->atDelay, 30.0f) << c.chosen;
  }
}

TEST_F(TurnStateTest, AnAbleCharaOpensCommandInputWithTheBattleScriptsHookElseTheSystems) {
  for (const bool own : {true, false}) {
    recorder_->calls.clear();
    battles_.RemoveAllCharas();
    bar_.Reset();
    if (own) {
      UseBattleScript(Reporting("BattleCommandBegin", kOwnCommandBegin) + Reporting("BattleTurnBegin", kOwnTurnBegin));
    } else {
      UseBattleScript("function Other\n  return\n");
    }
    Chara* chara = Fighter(7, kParty, 1.0f);
    Fighter(8, kMonster, 9.0f);
    std::vector<int32_t> slots;
    turn_.Start(false);
    turn_.machine.Reset(TurnState::kSlotTurnBegin);
    for (int i = 0; i < 6; ++i) {
      Step(1);
      if (slots.empty() || slots.back() != turn_.state) slots.push_back(turn_.state);
    }
    EXPECT_EQ(slots, (std::vector<int32_t>{TurnState::kSlotTurnBegin, TurnState::kSlotWaitInsert,
                                           TurnState::kSlotCommandBegin}))
        << own;
    // The acting chara's action begins with the pause filter lifted, then the hooks run for it.
    const std::vector<uint32_t> expected =
        own ? std::vector<uint32_t>{kPauseFilterOff, kOwnTurnBegin, kOwnCommandBegin}
            : std::vector<uint32_t>{kPauseFilterOff, kSystemTurnBegin, kSystemCommandBegin};
    EXPECT_EQ(Reported(), expected) << own;
    for (const HookRecorder::Call& call : recorder_->calls) {
      if (call.index != kPauseFilterOff) {
        EXPECT_EQ(call.ownerId, 7u);
      }
    }
    EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateCommand);
  }
}

TEST_F(TurnStateTest, AStunnedCharaGoesFromTurnBeginStraightToTheReactionWait) {
  Chara* chara = Fighter(7, kParty, 1.0f);
  Fighter(8, kMonster, 9.0f);
  StatusOf(chara).stunTurns = 1;
  turn_.Start(false);
  turn_.machine.Reset(TurnState::kSlotTurnBegin);
  Step(2);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotWaitReaction);
  Step(1);
  EXPECT_EQ(turn_.state, TurnState::kSlotWaitReaction);
  const std::vector<uint32_t> reported = Reported();
  EXPECT_EQ(std::count(reported.begin(), reported.end(), kSystemCommandBegin), 0);
}

TEST_F(TurnStateTest, TheResultCheckFollowsItsPrecedence) {
  struct Case {
    bool enemyStands;
    bool partyStands;
    int32_t forced;
    int32_t slot;
  };
  const Case cases[] = {
      {true, true, 0, TurnState::kSlotTurnEnd},     {false, true, 0, TurnState::kSlotVictory},
      {true, true, 1, TurnState::kSlotVictory},     {true, false, 1, TurnState::kSlotGameOver},
      {true, true, 2, TurnState::kSlotGameOver},    {true, true, 5, TurnState::kSlotGameOver},
      {false, false, 0, TurnState::kSlotGameOver},  {true, true, 4, TurnState::kSlotForcedEnd},
      {false, true, 4, TurnState::kSlotVictory},
  };
  Chara* party = Fighter(1, kParty, 0.0f);
  Chara* enemy = Fighter(2, kMonster, 0.0f);
  for (const Case& c : cases) {
    StatusOf(party).hp = c.partyStands ? 10 : 0;
    StatusOf(enemy).hp = c.enemyStands ? 10 : 0;
    turn_.Start(false);
    turn_.forcedResult = c.forced;
    turn_.machine.Reset(TurnState::kSlotCheckResult);
    Step(1);
    EXPECT_EQ(turn_.machine.GetRequestedState(), c.slot)
        << c.enemyStands << c.partyStands << " forced " << c.forced;
  }
}

TEST_F(TurnStateTest, WithTheEnemiesGoneANextWaveIsAwaitedBeforeTheTurnEnds) {
  // One row of wave 1 for the battle's area; the monsters' data loads through a job that waits.
  static tenvo::datatable::MonsterSettingParam row{};
  row.statusName = "mons";
  row.areaName = "area";
  row.waveNumber = 1;
  static void (*job)(void*, bool) = nullptr;
  static void* jobUser = nullptr;
  tenvo::battle::WaveLink link;
  link.rowCount = [] { return 1u; };
  link.row = [](uint32_t) -> const tenvo::datatable::MonsterSettingParam* { return &row; };
  link.areaName = [](const tenvo::fieldmap::MonsterAreaActor*) { return "area"; };
  link.queueJob = [](void (*j)(void*, bool), void* user) {
    job = j;
    jobUser = user;
    return 0u;
  };
  tenvo::battle::InstallWaveLink(&link);
  tenvo::battle::BattleQueManager waves;
  char area = 0;
  waves.Reset(reinterpret_cast<tenvo::fieldmap::MonsterAreaActor*>(&area));
  battles_.waves = &waves;
  Chara* enemy = Fighter(2, kMonster, 0.0f);
  Fighter(1, kParty, 0.0f);
  StatusOf(enemy).hp = 0;
  turn_.Start(false);
  turn_.machine.Reset(TurnState::kSlotCheckResult);
  Step(1);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotWaitNextWave);
  waves.Update(0.0f);
  Step(2);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotWaitNextWave);
  ASSERT_NE(job, nullptr);
  job(jobUser, false);
  waves.Update(0.0f);  // loaded: staging starts and, with no script running, ends
  waves.Update(0.0f);
  Step(1);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotTurnEnd);
  // The next check finds no wave 2: the battle is won.
  turn_.machine.Reset(TurnState::kSlotCheckResult);
  Step(1);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotVictory);
  battles_.waves = nullptr;
  tenvo::battle::InstallWaveLink(nullptr);
}

TEST_F(TurnStateTest, TheCheckHookRunsWithTheCharaBeforeTheTableDecides) {
  // The check hook runs with the chara's actor as owner before the table decides.
  UseBattleScript(Reporting("BattleCheckResult", 9));
  Chara* party = Fighter(1, kParty, 0.0f);
  Fighter(2, kMonster, 0.0f);
  turn_.Start(false);
  turn_.chara = party;
  turn_.machine.Reset(TurnState::kSlotCheckResult);
  Step(1);
  EXPECT_EQ(Reported(), (std::vector<uint32_t>{9}));
  EXPECT_EQ(recorder_->calls[0].ownerId, 1u);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotTurnEnd);
}

TEST_F(TurnStateTest, OutcomeCommandStoresOnlyWinLoseAndAllowedLoss) {
  const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 2}, {5, 5}, {4, 0}, {3, 0}, {-1, 0}};
  for (const auto& [outcome, stored] : cases) {
    turn_.SetForcedResult(outcome);
    EXPECT_EQ(turn_.forcedResult, stored) << outcome;
  }
}

TEST_F(TurnStateTest, AfterTheActionTheInsertQueueIsAwaitedOrThePauseFilterTurnedOff) {
  Chara* actor = Fighter(1, kParty, 0.0f);
  Chara* other = Fighter(2, kMonster, 5.0f);
  // Empty queue: the filter script runs and the action ends.
  turn_.Start(false);
  turn_.chara = actor;
  turn_.machine.Reset(TurnState::kSlotAction);
  Step(2);
  EXPECT_EQ(Reported(), (std::vector<uint32_t>{kPauseFilterOff}));
  EXPECT_EQ(turn_.machine.depth, 0);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotActionEnd);

  // A queued entry: the wait is pushed over the action's end instead, and it pops once empty.
  recorder_->calls.clear();
  turn_.machine.Reset(TurnState::kSlotAction);
  Step(1);
  battles_.insertQueue.Add({other, nullptr, tenvo::battle::Manager::kInsertSkill, nullptr});
  Step(1);
  EXPECT_TRUE(Reported().empty());
  EXPECT_EQ(turn_.machine.depth, 1);
  Step(2);
  EXPECT_EQ(turn_.state, TurnState::kSlotWaitInsertQueue);
  battles_.insertQueue.Clear();
  Step(1);
  EXPECT_EQ(turn_.machine.depth, 0);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotActionEnd);
}

TEST_F(TurnStateTest, FinishActionStepsTheConditionsWithTheMasksOfEachChara) {
  // An entry counted by mask bit 0x1 shows the actor's mask; bit 0x80 of a benched member's mask
  // advances its list's phase.
  struct Case {
    uint32_t actorKind;
    uint32_t benchedPhase;
  };
  const Case cases[] = {{kParty, 1}, {kMonster, 0}};
  for (const Case& c : cases) {
    battles_.RemoveAllCharas();
    Chara* actor = Fighter(1, c.actorKind, 0.0f);
    Chara* watcher = Fighter(2, kMonster, 5.0f);
    Chara* benched = Fighter(3, tenvo::chara::kCharaKindReserve, 5.0f);
    for (Chara* chara : {actor, watcher, benched}) {
      tenvo::battle::ConditionEntry entry;
      entry.type = 100;
      entry.turns = 3;
      entry.phaseMask = 0x1;
      chara->GetObject()->conditions.entries.Add(entry);
      // Every entity forgets the damage of the action; only the actor's stun runs down.
      chara->GetObject()->damageDealt = 40;
      chara->GetObject()->GetStatus()->stunTurns = 4;
    }
    // A push priority left from acting or choosing goes back to the kind's own.
    auto* collider = new vrx::SphereCollider();
    collider->priority = 100;
    watcher->actor->SetMainCollider(collider);
    bar_.fixedOrder.Clear();
    bar_.fixedOrder.Add(7);
    bar_.fixedOrder.Add(9);
    battles_.FinishAction(actor);
    EXPECT_EQ(collider->priority, 20);
    // The bar ends the actor's turn: the preset order moves on.
    ASSERT_EQ(bar_.fixedOrder.GetCount(), 1u);
    EXPECT_EQ(bar_.fixedOrder[0], 9u);
    EXPECT_EQ(actor->GetObject()->conditions.entries[0].turns, 2) << c.actorKind;
    EXPECT_EQ(watcher->GetObject()->conditions.entries[0].turns, 3) << c.actorKind;
    EXPECT_EQ(benched->GetObject()->conditions.entries[0].turns, 3) << c.actorKind;
    EXPECT_EQ(benched->GetObject()->conditions.phase, c.benchedPhase) << c.actorKind;
    EXPECT_EQ(watcher->GetObject()->conditions.phase, 0u) << c.actorKind;
    EXPECT_EQ(actor->GetObject()->GetStatus()->stunTurns, 3);
    EXPECT_EQ(watcher->GetObject()->GetStatus()->stunTurns, 4);
    EXPECT_EQ(watcher->GetObject()->damageDealt, 0);
    EXPECT_EQ(bar_.stateMachine.GetRequestedState(), tenvo::battle::TurnATBar::kStateTurnEnded);
    EXPECT_EQ(hud_.machine.GetRequestedState(), tenvo::battle::Hud::kStateActionEnd);
    // Without a brave attack the HUD and the ring come back to full alpha.
    EXPECT_FLOAT_EQ(hud_.fades[0].target, 1.0f);
    EXPECT_FLOAT_EQ(hud_.fades[0].duration, 0.2f);
    EXPECT_EQ(hud_.fades[0].easing, vrx::kEasingCosineInOut);
  }
}

TEST_F(TurnStateTest, TheActionsEndQueuesTheRevivalOfACharaWearingTheOnceReviveItem) {
  tenvo::datatable::ItemTableData item{};
  LoadTable(tenvo::datatable::kHolderItem, "ItemTableData", sizeof item,
            {table_test::Row().U32(0, 700).U16(44, 1046).Str(200, "Charm")});
  Chara* actor = Fighter(1, kMonster, 0.0f);
  Chara* wearer = Fighter(2, kParty, 5.0f);
  StatusOf(wearer).equip[1] = 700;
  StatusOf(wearer).hp = 0;
  battles_.FinishAction(actor);
  ASSERT_EQ(battles_.insertQueue.GetCount(), 1u);
  EXPECT_EQ(battles_.insertQueue[0].chara, wearer);
  EXPECT_EQ(battles_.insertQueue[0].kind, tenvo::battle::Manager::kInsertRevive);
  battles_.insertQueue.Clear();
}

TEST_F(TurnStateTest, FinishActionReportsAnSCraftSpaceStillOnStage) {
  Chara* actor = Fighter(1, kParty, 0.0f);
  tenvo::battle::SCraftSpace space;
  battles_.scraftSpace = &space;
  space.active = &space.defaultSpace;
  test::OutputCapture capture;
  battles_.FinishAction(actor);
  // The space is only reported: the battle's end is what brings it back.
  EXPECT_TRUE(space.IsActive());
  EXPECT_NE(capture.StandardOutput().find("エラー：Ｓクラ用シーンが戻っていません"), std::string::npos);
  space.active = nullptr;
  battles_.scraftSpace = nullptr;
}

TEST_F(TurnStateTest, TheActionsEndAsksForInsertChecksAndWaitsForWhatTheyQueue) {
  LoadSkills({{500}});
  Chara* actor = Fighter(1, kParty, 0.0f);
  Chara* other = Fighter(2, kMonster, 5.0f);
  other->aiInterruptSkill = Row(500);
  battles_.actingChara = actor;
  turn_.Start(false);
  turn_.chara = actor;
  Step(1);
  ASSERT_EQ(battles_.insertQueue.GetCount(), 1u);
  EXPECT_EQ(battles_.insertQueue[0].chara, other);
  EXPECT_EQ(turn_.machine.depth, 1);
  Step(1);
  EXPECT_EQ(turn_.state, TurnState::kSlotWaitInsertQueue);
}

TEST_F(TurnStateTest, WithNobodyToTakeTheTurnTheResultCheckDecides) {
  Chara* fallen = Fighter(1, kParty, 0.0f);
  StatusOf(fallen).hp = 0;
  Run(TurnState::kSlotTurnBegin, 1);
  EXPECT_EQ(turn_.chara, nullptr);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotCheckResult);
  Step(1);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotGameOver);
  Step(1);
  EXPECT_EQ(turn_.result, TurnState::kResultDefeat);
}

TEST_F(TurnStateTest, ARemovedCharaStopsBeingTheActingOne) {
  Chara* actor = Fighter(1, kParty, 0.0f);
  Fighter(2, kMonster, 5.0f);
  Run(TurnState::kSlotTurnBegin, 1);
  ASSERT_EQ(battles_.actingChara, actor);
  RemoveListed(actor);
  EXPECT_EQ(battles_.actingChara, nullptr);
  EXPECT_EQ(turn_.chara, nullptr);
}


TEST_F(TurnStateTest, CharasThatCannotActKeepTheirTurnsOnTheBarAndTakeThemInTurn) {
  // Delays are stiffness / SPD x 100; a chara that cannot act waits the stun stiffness, 30.
  LoadConstants({{23, 100}});
  LoadSkills({{65, 0xFFFF, 1, "", 0, 30}});
  Chara* leader = Fighter(1, tenvo::chara::kCharaKindPlayer, 10.0f);
  Chara* monster = Fighter(2, kMonster, 15.0f);
  // Stunned for good, both pass every turn; their rows give no fresh turn to one that lost its
  // own, so each turn has to land where the bar shows it.
  for (Chara* chara : {leader, monster}) StatusOf(chara).stunTurns = 100;
  for (auto& row : turnRows_) row->growth[4].base = 0;
  bar_.SetupForBattle();
  turn_.Start(false);
  std::vector<uint32_t> turns;
  for (int frame = 0; frame < 30 * 20 && turns.size() < 5; ++frame) {
    const int32_t before = turn_.state;
    Step(1);
    bar_.Update(1.0f / 30.0f);
    for (Chara* chara : {leader, monster}) chara->Update(1.0f / 30.0f);
    if (turn_.state == TurnState::kSlotTurnBegin && before != TurnState::kSlotTurnBegin) {
      turns.push_back(turn_.chara != nullptr ? turn_.chara->chrId : 0u);
    }
  }
  EXPECT_EQ(turns, (std::vector<uint32_t>{1, 2, 1, 2, 1}));
  // Each holds one live turn, at the front the one whose turn runs.
  std::vector<uint32_t> live;
  for (const tenvo::battle::TurnATBar::Icon* icon : bar_.order) {
    if (icon->removal == tenvo::battle::TurnATBar::kLive && icon->chara != nullptr) live.push_back(icon->chara->chrId);
  }
  EXPECT_EQ(live, (std::vector<uint32_t>{1, 2}));
}

TEST_F(TurnStateTest, ATurnsBeginTellsEveryCharaAndAgesTheDamageRecordsUnlessItIsAnExtraTurn) {
  Chara* actor = Fighter(1, kParty, 0.0f);
  Chara* other = Fighter(2, kMonster, 5.0f);
  for (const bool extra : {false, true}) {
    other->lastAnimSlot = 4;
    actor->extraTurn = extra ? 1 : 0;
    const int32_t before = battles_.actionCount;
    battles_.BeginCharaTurn(actor);
    EXPECT_EQ(other->lastAnimSlot, -1) << extra;
    EXPECT_EQ(battles_.actionCount, before + (extra ? 0 : 1)) << extra;
  }
}

// The areas of a turn: the battle area shows for a monster that acts (not for the party's turn,
// which the command ring presents); the command's end empties the move and skill areas and fades
// the battle area, and the HUD closes an open command ring.
TEST_F(TurnStateTest, TheTurnsAreasShowForAMonstersTurnAndClearWhenTheCommandIsChosen) {
  tenvo::battle::TurnAreaActor area;
  tenvo::battle::TurnAreaActor move;
  tenvo::battle::TurnAreaActor range;
  battles_.battleArea = &area;
  battles_.moveArea = &move;
  battles_.skillRange = &range;
  Chara* party = Fighter(1, kParty, 0.0f);
  Chara* monster = Fighter(2, kMonster, 5.0f);
  scripts_->SetScenarioFlag(3);
  for (Chara* chara : {party, monster}) {
    area.ChangeFlags(0, tenvo::battle::TurnAreaActor::kMarkerFlag);
    battles_.SetupTurnPresentation(chara);
    EXPECT_EQ((area.GetFlags() & tenvo::battle::TurnAreaActor::kMarkerFlag) != 0, chara == monster) << chara->chrId;
    EXPECT_FALSE(scripts_->GetScenarioFlag(3));
  }
  EXPECT_FLOAT_EQ(area.fade.target, 1.0f);
  move.ChangeFlags(tenvo::battle::TurnAreaActor::kMarkerFlag, 0);
  // The HUD closes the command ring only while it stands open.
  std::unique_ptr<tenvo::battle::CommandRing> ring;
  {
    test::OutputCapture quiet;  // a ring without its items logs each one
    ring = std::make_unique<tenvo::battle::CommandRing>(nullptr, nullptr, nullptr);
  }
  hud_.ring = ring.get();
  // The monster's turn went to the HUD's action state; a closed ring leaves it there.
  EXPECT_EQ(hud_.machine.GetRequestedState(), tenvo::battle::Hud::kStateTurnAction);
  monster->commandKind = tenvo::battle::CommandKind::kCraft;
  battles_.EndCommandInput(monster);
  EXPECT_EQ(hud_.machine.GetRequestedState(), tenvo::battle::Hud::kStateTurnAction);
  ring->openClose.stack[0].current = ring->openClose.stack[0].requested = tenvo::battle::CommandRing::kOpen;
  battles_.EndCommandInput(monster);
  EXPECT_EQ(move.GetFlags() & tenvo::battle::TurnAreaActor::kMarkerFlag, 0u);
  EXPECT_FLOAT_EQ(move.GetRadius(), 0.0f);
  EXPECT_FLOAT_EQ(range.GetRadius(), 0.0f);
  EXPECT_FLOAT_EQ(area.fade.target, 0.0f);
  EXPECT_EQ(hud_.machine.GetRequestedState(), tenvo::battle::Hud::kStateCommandClose);
  hud_.ring = nullptr;
  battles_.battleArea = nullptr;
  battles_.moveArea = nullptr;
  battles_.skillRange = nullptr;
}

// The command's end hides the HP gauges of the fallen at once; a standing chara's stays.
TEST_F(TurnStateTest, TheCommandsEndHidesTheGaugesOfTheFallen) {
  Chara* standing = Fighter(1, kParty, 0.0f);
  Chara* fallen = Fighter(2, kMonster, 5.0f);
  Chara* const charas[2] = {standing, fallen};
  vrx::ui::NullItem roots[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(charas[i]->hpGauge, nullptr);
    charas[i]->hpGauge->root = &roots[i];
    charas[i]->hpGauge->hp = new tenvo::ui::HPGauge();
  }
  standing->hpGauge->hp->target = 40.0f;
  standing->commandKind = tenvo::battle::CommandKind::kCraft;
  battles_.EndCommandInput(standing);
  EXPECT_FALSE(roots[0].IsHidden());
  EXPECT_TRUE(roots[1].IsHidden());
  for (Chara* chara : charas) chara->hpGauge->root = nullptr;
}

// A chosen craft takes the camera's sideways offset back; a monster's command tilts a camera lower
// than 5 degrees up to them, a party member's leaves the pitch.
TEST_F(TurnStateTest, AChosenCommandEasesTheCamerasOffsetBackAndTiltsItForAMonster) {
  auto field = std::make_unique<tenvo::fieldmap::Manager>();
  tenvo::fieldmap::Manager::SetInstance(field.get());
  tenvo::camera::CameraData record;
  tenvo::fieldmap::CameraController& camera = field->fieldCamera;
  camera.data = &record;
  Chara* party = Fighter(1, kParty, 0.0f);
  Chara* monster = Fighter(2, kMonster, 5.0f);
  for (Chara* chara : {party, monster}) {
    record.pitch.Set(vmath::Quat::Identity());
    camera.lookOffset.Set(vmath::Vector3(-0.75f, 1.4f, 0.0f));
    chara->commandKind = tenvo::battle::CommandKind::kCraft;
    battles_.EndCommandInput(chara);
    EXPECT_FLOAT_EQ(camera.lookOffset.target.x, 0.0f) << chara->chrId;
    EXPECT_FLOAT_EQ(camera.lookOffset.target.y, 1.4f) << chara->chrId;
    const float tilt = std::asin(record.pitch.target.x) * 2.0f;
    EXPECT_NEAR(tilt, chara == monster ? 0.08726646f : 0.0f, 1e-5f) << chara->chrId;
  }
  camera.data = nullptr;
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

// Once everyone has settled after the action the field camera follows again: what the staging
// still eased is held where it stands, an event's offsets are gone and the distance eases back.
TEST_F(TurnStateTest, TheActionsEndHoldsTheCamerasTweensAndDropsTheEventsOffsets) {
  auto field = std::make_unique<tenvo::fieldmap::Manager>();
  tenvo::fieldmap::Manager::SetInstance(field.get());
  tenvo::camera::CameraData record;
  tenvo::fieldmap::CameraController& camera = field->fieldCamera;
  camera.data = &record;
  record.distance.Set(9.0f);
  record.pitch.Set(vmath::Quat::Identity());
  record.pitch.Start(vmath::Quat::RotationX(0.5f), 2.0f, vrx::kEasingCosineInOut);
  camera.charaDistance.Set(6.0f);
  camera.eventOffset = vmath::Vector3(0.0f, 0.5f, 1.0f);
  camera.controlFlags = tenvo::fieldmap::CameraController::kFitting;
  Chara* actor = Fighter(1, kParty, 0.0f);
  Fighter(2, kMonster, 5.0f);
  turn_.Start(false);
  turn_.chara = actor;
  turn_.machine.Reset(TurnState::kSlotActionEnd);
  Step(1);
  for (Chara* chara : battles_.charas) chara->actionFinished = 1;
  hud_.state = tenvo::battle::Hud::kStateIdle;
  Step(1);
  EXPECT_EQ(turn_.machine.GetRequestedState(), TurnState::kSlotCheckResult);
  EXPECT_TRUE(record.pitch.IsFinished());
  EXPECT_FLOAT_EQ(camera.eventOffset.y, 0.0f);
  EXPECT_FLOAT_EQ(camera.eventOffset.z, 0.0f);
  EXPECT_EQ(camera.controlFlags, tenvo::fieldmap::CameraController::kLookAtFrozen);
  EXPECT_FLOAT_EQ(camera.charaDistance.current, 9.0f);
  EXPECT_FLOAT_EQ(camera.charaDistance.target, 6.0f);
  camera.data = nullptr;
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace battleflow_turn_state_test
