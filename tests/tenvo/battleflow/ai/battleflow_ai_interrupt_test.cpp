// The AI's interrupt choice with scripted draws: the moments a chara is asked at, the after-turn
// conditions with their limits, the restart of the turn count, stuns and letter A, routine calls
// and the refusal of badly targeted interrupts.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"

namespace {

using tenvo::battle::BattleAI;
using tenvo::battle::Chara;
using tenvo::datatable::SkillParam;
using Algo = BattleAI::Algo;
using Use = BattleAI::Use;

constexpr uint32_t kInterruptListed = 0x4000;

class BattleAIInterruptTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    draws_.clear();
    // Hands out the scripted draws from the front. An empty script gives 0, the lowest draw, which
    // passes any chance above 0, so tests that do not care about chance need no script.
    battles_.randomSource = [this] {
      if (draws_.empty()) return 0u;
      const uint32_t draw = draws_.front();
      draws_.pop_front();
      return draw;
    };
    owner_ = MakeActing(1, "Mob", kMonster);
    for (uint16_t id : {uint16_t{500}, uint16_t{501}, uint16_t{502}, uint16_t{1074}, uint16_t{1090}}) Skill(id);
  }
  void TearDown() override {
    battles_.randomSource = nullptr;
    ActionFixture::TearDown();
  }
  // An AI skill of the owner with the Ani function "AniSkill" (or `ani`).
  SkillParam* Skill(uint16_t id, uint16_t shape = 0, const char* ani = "AniSkill") {
    SkillParam row{};
    row.id = id;
    row.chrId = 0xFFFF;
    row.kind = 2;
    row.targetShape = shape;
    row.value36 = 2.0f;
    BattleAI::SkillTexts texts;
    texts.texts[0] = ani;
    const std::string name = "skill" + std::to_string(id);
    texts.texts[1] = name.c_str();
    owner_->ai->AddSkill(row, texts);
    // AddSkill appends, so the new skill is the last one. The letters are set on the stored row,
    // not on the local `row`, which is gone after the return.
    SkillParam& added = owner_->ai->skills[owner_->ai->skills.GetCount() - 1]->row;
    added.letters = kInterruptListed;
    return &added;
  }
  // Adds an algorithm that passes by default: a chance of 100 and up to 255 uses. It returns the
  // stored entry, so a test can still change limits and counters after adding it.
  Algo& AddAlgo(uint32_t routine, uint32_t skillId, uint32_t condition, uint32_t target = BattleAI::Target::kSelf,
                const char* letters = "") {
    Algo algo;
    algo.skillId = skillId;
    algo.percent = 100;
    algo.maxUses = 255;
    algo.useCondition = condition;
    algo.targetKind = target;
    EXPECT_TRUE(owner_->ai->AddAlgo(routine, algo, letters));
    for (BattleAI::Routine* r : owner_->ai->routines) {
      // Found by id and not by index, because ids may have gaps: a test adds routines 0 and 2
      // without a 1.
      if (r->id == static_cast<int32_t>(routine)) return r->algos[r->algos.GetCount() - 1];
    }
    // Reached if the routine was not found. It merely gives the function something to return.
    return owner_->ai->routines[0]->algos[0];
  }
  // Runs one choice and returns the skill's id, or 0 for no interrupt. The target starts as null,
  // so a null result also covers a choice that sets none.
  uint32_t Choose(uint32_t context, Chara** target = nullptr) {
    Chara* chosenTarget = nullptr;
    const SkillParam* skill = owner_->ai->ChooseInterrupt(owner_->actor, context, &chosenTarget);
    if (target != nullptr) *target = chosenTarget;
    return skill != nullptr ? skill->id : 0;
  }

  Chara* owner_ = nullptr;
  std::deque<uint32_t> draws_;
};

TEST_F(BattleAIInterruptTest, MomentsAskOnlyTheCharasTheyConcern) {
  // One algorithm for each moment: 500 answers at a death and 501 after a turn. The id returned
  // thus shows which moment was accepted.
  AddAlgo(0, 500, Use::kTurnEndDie);
  AddAlgo(0, 501, Use::kAfterAllTurns);
  Chara* other = MakeActing(2, "Mob", kMonster);
  const SkillParam queued1074 = [] {
    SkillParam row{};
    row.id = 1074;
    return row;
  }();
  // Context 3 asks after a turn and context 4 at the owner's death. A waiting 1074 or a running
  // S-break turn blocks the first but not the second.
  const struct {
    const char* name;
    uint32_t context;
    bool dead;
    bool queued;
    bool sbreak;
    uint32_t expected;
  } cases[] = {
      {"alive after a turn", 3, false, false, false, 501},
      {"dead after a turn", 3, true, false, false, 0},
      {"dead at its death", 4, true, false, false, 500},
      {"alive at its death", 4, false, false, false, 0},
      {"an interrupt 1074 waits", 3, false, true, false, 0},
      {"an S-break turn runs", 3, false, false, true, 0},
      {"the death is asked even with 1074 waiting", 4, true, true, true, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatusOf(owner_).hp = c.dead ? 0 : 100;
    battles_.insertQueue.Clear();
    // The entry keeps a pointer to queued1074, so the row has to live until the queue is cleared
    // after the loop.
    if (c.queued) battles_.insertQueue.Add({other, nullptr, 6, &queued1074});
    // Both the queue entry and the S-break turn belong to the other chara: they hold back the
    // owner although it has no part in them.
    other->sbreakTurn = c.sbreak ? 1 : 0;
    EXPECT_EQ(Choose(c.context), c.expected);
  }
  battles_.insertQueue.Clear();
  // Without any interrupt condition in its routines the chara is not asked at all.
  owner_->ai->routines[0]->algos.Clear();
  // kRandom is not an interrupt condition, so it does not make the chara one that is asked.
  AddAlgo(0, 501, Use::kRandom);
  StatusOf(owner_).hp = 100;
  EXPECT_EQ(Choose(3), 0u);
}

TEST_F(BattleAIInterruptTest, TurnEndHpFiresAtItsHpWithinUsesAndChance) {
  Algo& algo = AddAlgo(0, 500, Use::kTurnEndHp);
  // condParam1 is the threshold and is itself included: 30 fires and 31 does not.
  algo.condParam1 = 30;
  algo.condParam2 = 0;
  // One use spent out of 2 still fires, two out of 2 do not. A draw must lie below the chance:
  // with 40 percent, 39 is taken and 40 is refused.
  const struct {
    const char* name;
    int32_t hp;
    uint32_t maxUses;
    int32_t uses;
    uint32_t percent;
    uint32_t draw;
    bool chosen;
  } cases[] = {
      {"at 30%", 30, 255, 0, 100, 0, true},   {"at 1%", 1, 255, 0, 100, 0, true},
      {"at 31%", 31, 255, 0, 100, 0, false},  {"uses left", 30, 2, 1, 100, 0, true},
      {"uses spent", 30, 2, 2, 100, 0, false}, {"draw under chance", 30, 255, 0, 40, 39, true},
      {"draw at chance", 30, 255, 0, 40, 40, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatusOf(owner_).hp = c.hp;
    algo.maxUses = c.maxUses;
    algo.uses = c.uses;
    algo.percent = c.percent;
    // Any value but 0, so that it shows whether the count was restarted. A choice sets it to 0 and
    // a refusal leaves the 4.
    algo.elapsed = 4;
    draws_ = {c.draw};
    EXPECT_EQ(Choose(3), c.chosen ? 500u : 0u);
    EXPECT_EQ(algo.uses, c.chosen ? c.uses + 1 : c.uses);
    EXPECT_EQ(algo.elapsed, c.chosen ? 0 : 4);
  }
}

TEST_F(BattleAIInterruptTest, TurnEndCountCountsFromTheLastChoice) {
  Algo& algo = AddAlgo(0, 500, Use::kTurnEndCount);
  // The algorithm needs two turns since its last choice. It starts with 5, so the first question
  // succeeds and sets the count to 0; after one turn end the count is 1 and it refuses, after two
  // it fires again.
  algo.condParam1 = 2;
  algo.elapsed = 5;
  algo.lastUseStamp = 9;
  Chara* other = MakeActing(2, "Mob", kMonster);
  EXPECT_EQ(Choose(3), 500u);
  EXPECT_EQ(algo.elapsed, 0);
  // An interrupt restarts the turn count but leaves the stamp of the last use as it was.
  EXPECT_EQ(algo.lastUseStamp, 9);
  EXPECT_EQ(Choose(3), 0u);
  // The turn that ended is the other chara's, so the count covers turns of others too and not just
  // the owner's own.
  owner_->ai->OnTurnEnd(other->actor);
  EXPECT_EQ(Choose(3), 0u);
  owner_->ai->OnTurnEnd(other->actor);
  EXPECT_EQ(Choose(3), 500u);
}

TEST_F(BattleAIInterruptTest, AStunnedOwnerTakesOnlyLetterAInterruptsWhichEndTheStun) {
  // The plain algorithm stands first and would win without the stun. Its use count of 0 below
  // shows that it was passed over and not tried.
  Algo& plain = AddAlgo(0, 500, Use::kAfterAllTurns);
  Algo& lettered = AddAlgo(0, 501, Use::kAfterAllTurns, BattleAI::Target::kSelf, "A");
  // The stun is set up in three places: condition 30, the remaining stun turns and the gauge. The
  // chosen interrupt has to clear all three, or the owner would act while partly stunned.
  owner_->GetObject()->conditions.Add(30, 100, 3, 0);
  StatusOf(owner_).stunTurns = 2;
  StatusOf(owner_).stunGauge = 50;
  EXPECT_EQ(Choose(3), 501u);
  EXPECT_EQ(plain.uses, 0);
  EXPECT_EQ(lettered.uses, 1);
  EXPECT_FALSE(owner_->IsStunned());
  EXPECT_EQ(StatusOf(owner_).stunGauge, 0);
  EXPECT_FALSE(owner_->GetObject()->conditions.Has(30));
  // Without a lettered algorithm a stunned owner has nothing to offer.
  lettered.flags = 0;
  StatusOf(owner_).stunTurns = 1;
  EXPECT_EQ(Choose(3), 0u);
  // A refused choice must not end the stun as a side effect.
  EXPECT_TRUE(owner_->IsStunned());
}

TEST_F(BattleAIInterruptTest, RoutineCallsScanTheCalledRoutineUnderTheSameMoment) {
  // Ids from 1090 on are calls: 1090 plus n scans routine n, so 1092 goes to routine 2. There 500
  // waits for a death and is skipped after a turn, so 502 is chosen before 501 gets its chance.
  AddAlgo(0, 1092, Use::kRandom);  // a call passes by its own chance
  AddAlgo(0, 501, Use::kAfterAllTurns);
  AddAlgo(2, 500, Use::kTurnEndDie);  // only at a death
  Algo& afterTurn = AddAlgo(2, 502, Use::kAfterAllTurns);
  EXPECT_EQ(Choose(3), 502u);
  EXPECT_EQ(afterTurn.uses, 1);
  StatusOf(owner_).hp = 0;
  EXPECT_EQ(Choose(4), 500u);
  // A routine that ends without a choice returns to the algorithm after the call.
  afterTurn.percent = 0;
  StatusOf(owner_).hp = 100;
  EXPECT_EQ(Choose(3), 501u);
  // A call of a missing routine ends the choice; calls that cycle end it with one line.
  owner_->ai->Clear();
  Skill(1090);
  Skill(500);
  // 1093 asks for routine 3, which does not exist. The 500 after it could be chosen but is not
  // reached, because the failed call ends the whole choice.
  AddAlgo(0, 1093, Use::kRandom);
  AddAlgo(0, 500, Use::kAfterAllTurns);
  EXPECT_EQ(Choose(3), 0u);
  EXPECT_NE(Log().find("指定のルーチンID(03)がありません。"), std::string::npos) << Log();
  owner_->ai->Clear();
  Skill(1090);
  Skill(500);
  // Routine 0 calls routine 1 and 1090 calls routine 0 again. Without a limit on calls this would
  // not end; the limit of 64 stops it and leaves a log line.
  AddAlgo(0, 1091, Use::kRandom);
  AddAlgo(0, 500, Use::kAfterAllTurns);
  AddAlgo(1, 1090, Use::kRandom);
  EXPECT_EQ(Choose(3), 0u);
  EXPECT_NE(Log().find("BattleAI: routine calls exceed 64 in one think"), std::string::npos) << Log();
}

TEST_F(BattleAIInterruptTest, TargetKindsAndAniFunctionsDecideWhatIsKept) {
  Chara* acting = MakeActing(2, "Mob", kParty);
  acting->actor->GetTransform()->position = vmath::Vector3(1.0f, 0.0f, 0.0f);
  // The position was written straight into the transform, so a refresh has to follow before
  // distances are measured.
  acting->actor->RefreshTransform();
  Skill(600, 0, "AniMissing");
  Skill(601, Chara::kShapeSingle);
  // The order matters. The skill without an Ani function costs a use and the scan goes on; the one
  // with a target other than the owner costs a use and ends the choice, so the third is not tried.
  Algo& noAni = AddAlgo(0, 600, Use::kAfterAllTurns);
  Algo& near = AddAlgo(0, 500, Use::kAfterAllTurns, BattleAI::Target::kNear);
  Algo& later = AddAlgo(0, 501, Use::kAfterAllTurns);
  Chara* target = acting;
  EXPECT_EQ(Choose(3, &target), 0u);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(noAni.uses, 1);
  EXPECT_EQ(near.uses, 1);
  EXPECT_EQ(later.uses, 0);
  EXPECT_NE(Log().find("Aniファンクションが見つかりません("), std::string::npos) << Log();
  EXPECT_NE(Log().find("AIデータエラー：割り込み技のターゲット指定は「自分」のみ。"), std::string::npos) << Log();
  // Target kind 23 with a single-target skill aims at the acting chara within reach.
  near.targetKind = BattleAI::Target::kTurnChara;
  near.skillId = 601;
  battles_.actingChara = acting;
  EXPECT_EQ(Choose(3, &target), 601u);
  EXPECT_EQ(target, acting);
  // From 1 to 10 units away the acting chara goes out of reach, and the interrupt is dropped
  // instead of being kept without a target.
  acting->actor->GetTransform()->position = vmath::Vector3(10.0f, 0.0f, 0.0f);
  acting->actor->RefreshTransform();
  EXPECT_EQ(Choose(3, &target), 0u);
  // With nobody acting there is nothing to aim at, so a single-target skill is refused as well.
  battles_.actingChara = nullptr;
  EXPECT_EQ(Choose(3, &target), 0u);
  // Without the single-target shape it is kept with no target.
  near.skillId = 500;
  EXPECT_EQ(Choose(3, &target), 500u);
  EXPECT_EQ(target, nullptr);
}

TEST_F(BattleAIInterruptTest, Skill1074NeverInterruptsRightBeforeTheOwnersTurn) {
  Algo& interrupt = AddAlgo(0, 1074, Use::kAfterAllTurns);
  Chara* other = MakeActing(2, "Mob", kParty);
  bar_.Reset();
  // The first icon is the next to act. With the owner in front 1074 is refused; with the other
  // chara in front it is allowed.
  bar_.NewIcon(owner_);
  bar_.NewIcon(other);
  EXPECT_EQ(Choose(3), 0u);
  bar_.Reset();
  bar_.NewIcon(other);
  bar_.NewIcon(owner_);
  EXPECT_EQ(Choose(3), 1074u);
  EXPECT_EQ(interrupt.uses, 1);

  // The next to act is the manager's: a held front chara (condition 23) or one that left the turn
  // order is passed over, so the owner behind it acts next; an ailment of type 2 holds nobody.
  const struct {
    const char* name;
    uint32_t condition;
    uint32_t actionFlags;
    uint32_t chosen;
  } cases[] = {{"held", Chara::kConditionHeld, 0, 0}, {"left the order", 0, 0x2, 0}, {"type 2", 2, 0, 1074}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The conditions are removed before each case, otherwise the held state of the first one would
    // also decide the others.
    other->GetObject()->conditions.entries.Clear();
    if (c.condition != 0) other->GetObject()->conditions.Add(c.condition, 0, 3, 0);
    other->actionFlags = c.actionFlags;
    EXPECT_EQ(Choose(3), c.chosen);
  }
}

}  // namespace
