// The battle AI's think without a field: the use conditions with scripted draws, the scan of the
// routines (S-break, gates, routine calls and their cycles), the forced attack, letter A, the
// candidates and their reach, the target choice, and over a small navigation grid the area aim,
// the withdraw position and the decision with its move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "script/manager/script_manager.h"
#include "tenvo/battleflow/battleflow_grid_area.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tenvo/support/field/navigation_grid.h"
#include "tools/navigation_writer/navigation_writer.h"
#include "tools/table_writer/table_writer.h"

namespace {

using tenvo::battle::BattleAI;
using tenvo::battle::Chara;
using tenvo::datatable::SkillParam;
using Algo = BattleAI::Algo;

// Target letters of the skills: the other side, the own side; the listed mark every usable
// algorithm's skill carries; sight letters that see through everything.
constexpr uint32_t kOther = 0x200;
constexpr uint32_t kOwn = 0x100;
constexpr uint32_t kListed = 0x4000;
constexpr uint32_t kSeeAll = 0x3;

// Random numbers come from a queue and the trace text is collected, so a test fixes its rolls
// beforehand and can read what the think reported. The usual path: At places charas, Skill and
// AddAlgo equip the owner's AI, Think drives the state machine, and the test reads ai->decision
// through DecidedSkill and TargetIds.
class BattleAIThinkTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    draws_.clear();
    // An empty queue answers 0, the lowest roll, which passes the chance of any percent above 0.
    // Tests that do not care about chance therefore leave draws_ alone; the others must queue
    // their values in the order the think asks for them.
    battles_.randomSource = [this] {
      if (draws_.empty()) return 0u;
      const uint32_t draw = draws_.front();
      draws_.pop_front();
      return draw;
    };
    // The text lives in a static that outlasts a single test, so it has to be emptied here or a
    // search would find lines of an earlier test.
    traces().clear();
    tenvo::battle::Manager::traceHook = [](int32_t, const char* text) { traces() += std::string(text) + "\n"; };
  }
  void TearDown() override {
    // The hook is a static of the manager and would stay in place for later tests. Both callbacks
    // go before the base class tears down, so nothing it does can still reach draws_ or the trace
    // text.
    tenvo::battle::Manager::traceHook = nullptr;
    battles_.randomSource = nullptr;
    TurnFixture::TearDown();
  }
  static std::string& traces() {
    static std::string text;
    return text;
  }

  // A chara at (x, z) with HP 100 of 100.
  Chara* At(uint32_t chrId, uint32_t kind, float x, float z) {
    Chara* chara = MakePlain(chrId, kind);
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, z);
    chara->actor->RefreshTransform();
    // With a maximum of 100 an hp value is its own percentage: hp = 51 is 51%. The hp conditions
    // and the hp target kinds below count on that.
    StatusOf(chara).maxHp = 100;
    StatusOf(chara).hp = 100;
    return chara;
  }
  // An AI skill of the owner: listed, with the target letters, shape, reach and sight letters.
  static SkillParam* Skill(Chara* owner, uint16_t id, uint8_t kind = 2, uint32_t letters = kOther | kListed,
                           uint16_t shape = 0x1, float reach = 100.0f, uint32_t sight = kSeeAll) {
    SkillParam row = battleflow_test::MakeSkill(letters, shape, reach, 0.0f, 0.0f, 0);
    row.id = id;
    row.kind = kind;
    owner->ai->AddSkill(row, {});
    // The entry just added is the last one. Working on the stored row, not on the local copy, lets
    // callers go on changing what the think will read, such as rangeRadius or an effect id; the
    // pointer is good until the AI's skills are cleared.
    SkillParam& added = owner->ai->skills[owner->ai->skills.GetCount() - 1]->row;
    added.letters = letters;  // AddSkill reads letters from their text
    added.useFlags = sight;
    return &added;
  }
  // An algorithm of the routine: chance 100, unlimited, condition and target kind as given.
  static Algo& AddAlgo(Chara* owner, uint32_t routine, uint32_t skillId, const char* letters = "",
                       uint32_t condition = 0, uint32_t target = 0) {
    Algo algo;
    algo.skillId = skillId;
    // Percent 100 passes the highest roll and 255 uses stand for no limit, so by default an
    // algorithm is held back by nothing but its condition, its skill and its targets.
    algo.percent = 100;
    algo.maxUses = 255;
    algo.useCondition = condition;
    algo.targetKind = target;
    EXPECT_TRUE(owner->ai->AddAlgo(routine, algo, letters));
    // The routine is looked up by its id because its place in the list depends on the order in
    // which routines were first used. Returning the stored algorithm lets tests change percent or
    // uses later and compare its address with decision.algo.
    BattleAI::Routine* found = nullptr;
    for (BattleAI::Routine* r : owner->ai->routines) {
      if (r->id == static_cast<int32_t>(routine)) found = r;
    }
    return found->algos[found->algos.GetCount() - 1];
  }
  // Runs the think to its end and the machine back to idle; the frames the think took.
  static int Think(Chara* owner, int maxFrames = 200) {
    BattleAI* ai = owner->ai;
    ai->states.ChangeState(BattleAI::kStateThink);
    int frames = 0;
    while (frames < maxFrames) {
      ai->Update(1.0f / 30.0f);
      ++frames;
      // The end of the think shows first as a request for another state. The frame that makes the
      // request is already counted, so a think that ends at once returns 1, which several tests
      // check to show that no frame was spent on a skipped algorithm.
      if (ai->states.GetRequestedState() != BattleAI::kStateThink) break;
    }
    EXPECT_LT(frames, maxFrames) << "the think did not end";
    // The think has only requested its next state; two more updates carry the machine through it
    // and back to idle, so the next Think starts from the same state.
    for (int i = 0; i < 2; ++i) ai->Update(1.0f / 30.0f);
    EXPECT_EQ(ai->states.GetCurrentState(), BattleAI::kStateIdle);
    return frames;
  }
  static uint32_t DecidedSkill(const Chara* owner) {
    const SkillParam* skill = owner->ai->decision.skill;
    // 0 stands for no skill. A wait does not imply 0: an owner that has skill 60 waits with it, as
    // the cycling test shows.
    return skill != nullptr ? skill->id : 0;
  }
  static std::vector<uint32_t> TargetIds(const Chara* owner) {
    std::vector<uint32_t> ids;
    // The order is kept as decided, with the main target in front, so comparisons with this list
    // check the order as well as the members.
    for (const tenvo::battle::TargetEntry& entry : owner->ai->decision.targets) ids.push_back(entry.chara->chrId);
    return ids;
  }

  std::deque<uint32_t> draws_;
};

TEST_F(BattleAIThinkTest, UseTestsByLimitChanceHpCounterSideAndFlags) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  // Together with the owner these make three living charas of its side. The friend cases count the
  // owner itself: p1 = 3 matches exactly and p1 = 2 does not. The party chara is not counted.
  At(2, kMonster, 1.0f, 0.0f);
  At(3, kMonster, 2.0f, 0.0f);
  At(4, kParty, 5.0f, 0.0f);
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  ASSERT_NE(scripts, nullptr);
  // Flag 100 is set and 101 stays clear; the flag cases are built from this pair.
  scripts->SetScenarioFlag(100);
  struct Case {
    // The members follow the order of the rows below: condition, p1, p2, percent, maxUses, uses,
    // hp, counter, draw and the expected answer.
    const char* name;
    uint32_t condition;
    int32_t p1;
    int32_t p2;
    uint32_t percent;
    uint32_t maxUses;
    int32_t uses;
    int32_t hp;       // HP of 100
    int32_t counter;  // the owner's counter 0
    uint32_t draw;
    bool expected;
  };
  // Chance takes the draw modulo 100 and needs it below percent: 150 becomes 50 and fails at 50,
  // 49 passes. The hp condition holds above p2 and up to p1, so 50/0 takes 1 to 50, while 0/0
  // takes exactly 0. For friends p2 picks the comparison: 0 equal, 1 at least, -1 at most, and 2
  // fails. For flags p1 must be set and p2 must be clear, and a 0 leaves that half out.
  const Case cases[] = {
      {"unlimited uses never run out", 0, 0, 0, 100, 255, 1000, 100, 0, 0, true},
      {"max uses 0 never passes", 0, 0, 0, 100, 0, 0, 100, 0, 0, false},
      {"uses spent", 0, 0, 0, 100, 2, 2, 100, 0, 0, false},
      {"percent 100 passes the highest roll", 0, 0, 0, 100, 255, 0, 100, 0, 99, true},
      {"percent 0 fails", 0, 0, 0, 0, 255, 0, 100, 0, 0, false},
      {"draw 49 under percent 50", 0, 0, 0, 50, 255, 0, 100, 0, 49, true},
      {"draw 50 over percent 50", 0, 0, 0, 50, 255, 0, 100, 0, 50, false},
      {"draw 150 is 50 over percent 50", 0, 0, 0, 50, 255, 0, 100, 0, 150, false},
      {"hp 0/0 at 0%", 2, 0, 0, 100, 255, 0, 0, 0, 0, true},
      {"hp 0/0 at 1%", 2, 0, 0, 100, 255, 0, 1, 0, 0, false},
      {"hp 50/0 at 0%", 2, 50, 0, 100, 255, 0, 0, 0, 0, false},
      {"hp 50/0 at 1%", 2, 50, 0, 100, 255, 0, 1, 0, 0, true},
      {"hp 50/0 at 50%", 2, 50, 0, 100, 255, 0, 50, 0, 0, true},
      {"hp 50/0 at 51%", 2, 50, 0, 100, 255, 0, 51, 0, 0, false},
      {"counter at most 2: 0", 17, 2, 0, 100, 255, 0, 100, 0, 0, true},
      {"counter at most 2: 1", 17, 2, 0, 100, 255, 0, 100, 1, 0, true},
      {"counter at most 2: 2", 17, 2, 0, 100, 255, 0, 100, 2, 0, true},
      {"counter at most 2: 3", 17, 2, 0, 100, 255, 0, 100, 3, 0, false},
      {"counter at least 2: 3", 18, 2, 0, 100, 255, 0, 100, 3, 0, true},
      {"counter at least 2: 1", 18, 2, 0, 100, 255, 0, 100, 1, 0, false},
      {"counter index past the three reads the first", 18, 3, 7, 100, 255, 0, 100, 3, 0, true},
      {"counter index negative reads the first", 18, 3, -5, 100, 255, 0, 100, 3, 0, true},
      {"friends 3 exactly", 7, 3, 0, 100, 255, 0, 100, 0, 0, true},
      {"friends 2 exactly", 7, 2, 0, 100, 255, 0, 100, 0, 0, false},
      {"friends at least 3", 7, 3, 1, 100, 255, 0, 100, 0, 0, true},
      {"friends at least 4", 7, 4, 1, 100, 255, 0, 100, 0, 0, false},
      {"friends at most 3", 7, 3, -1, 100, 255, 0, 100, 0, 0, true},
      {"friends at most 2", 7, 2, -1, 100, 255, 0, 100, 0, 0, false},
      {"friends with p2 2", 7, 3, 2, 100, 255, 0, 100, 0, 0, false},
      {"flag set", 19, 100, 0, 100, 255, 0, 100, 0, 0, true},
      {"flag set and second clear", 19, 100, 101, 100, 255, 0, 100, 0, 0, true},
      {"flag clear", 19, 101, 0, 100, 255, 0, 100, 0, 0, false},
      {"flag 0x8000 as p1 counts clear", 19, 0x8000, 0, 100, 255, 0, 100, 0, 0, false},
      {"flag 0x8000 as p2 is ignored", 19, 100, 0x8000, 100, 255, 0, 100, 0, 0, true},
      {"flag 0x8000 as p2 alone passes", 19, 0, 0x8000, 100, 255, 0, 100, 0, 0, true},
      {"only p2, set", 19, 0, 100, 100, 255, 0, 100, 0, 0, false},
      {"condition 11 never", 11, 0, 0, 100, 255, 0, 100, 0, 0, false},
      {"battle start only in its context", 22, 0, 0, 100, 255, 0, 100, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Algo algo;
    algo.skillId = 900;
    algo.useCondition = c.condition;
    algo.condParam1 = c.p1;
    algo.condParam2 = c.p2;
    algo.percent = c.percent;
    algo.maxUses = c.maxUses;
    algo.uses = c.uses;
    // The owner is shared by the cases, so its hp and counter are written anew for each one. The
    // rest of the state sits in a fresh Algo.
    StatusOf(owner).hp = c.hp;
    owner->counters[0] = c.counter;
    draws_ = {c.draw};
    // The sixth argument is the context the check runs in. The table uses 2, where the battle
    // start condition 22 fails; the checks after the loop use 1, where it passes.
    EXPECT_EQ(owner->ai->CheckAlgo(owner->actor, nullptr, &algo, &algo, true, 2, false), c.expected);
  }
  // The rows with flag 0x8000 reach past the flag range. Such a read is logged and counts as
  // clear, which fails the flag as p1 and lets it through as p2.
  EXPECT_NE(Log().find("シナリオフラグ範囲外アクセス"), std::string::npos);
  // Percent 0 takes no draw; other contexts pass only their own kinds.
  Algo start;
  start.useCondition = 22;
  start.percent = 0;
  start.maxUses = 255;
  draws_ = {7};
  EXPECT_FALSE(owner->ai->CheckAlgo(owner->actor, nullptr, &start, &start, true, 1, false));
  // The 7 is still queued, so percent 0 was refused without a roll. This matters for scripted
  // draws: an algorithm switched off by percent 0 does not shift the values meant for those after
  // it.
  EXPECT_EQ(draws_.size(), 1u);
  start.percent = 100;
  EXPECT_TRUE(owner->ai->CheckAlgo(owner->actor, nullptr, &start, &start, true, 1, false));
  // The same algorithm with the plain condition 0 is refused in context 1 while the fifth argument
  // is true and accepted when it is false, so that argument is what holds a context to its own
  // kinds of condition.
  start.useCondition = 0;
  EXPECT_FALSE(owner->ai->CheckAlgo(owner->actor, nullptr, &start, &start, true, 1, false));
  EXPECT_TRUE(owner->ai->CheckAlgo(owner->actor, nullptr, &start, &start, false, 1, false));
  // Conditions 12 and 13: whether a living chara the owner summoned carries a summon id sharing a
  // bit with p1.
  Chara* summon = At(5, kMonster, 3.0f, 0.0f);
  summon->summoner = owner;
  // The id is a set of bits: 0x4 and 0x4 share one, 0x4 and 0x3 share none. Each mask is tried
  // with both conditions, which must give opposite answers.
  summon->summonId = 0x4;
  const struct {
    uint32_t condition;
    int32_t p1;
    bool expected;
  } summons[] = {{BattleAI::Use::kSummonedThere, 0x4, true},
                 {BattleAI::Use::kSummonedThere, 0x3, false},
                 {BattleAI::Use::kSummonedNotThere, 0x4, false},
                 {BattleAI::Use::kSummonedNotThere, 0x3, true}};
  for (const auto& c : summons) {
    SCOPED_TRACE(testing::Message() << c.condition << " " << c.p1);
    Algo algo;
    algo.skillId = 900;
    algo.useCondition = c.condition;
    algo.condParam1 = c.p1;
    algo.percent = 100;
    algo.maxUses = 255;
    draws_ = {0};
    EXPECT_EQ(owner->ai->CheckAlgo(owner->actor, nullptr, &algo, &algo, true, 2, false), c.expected);
  }
}

TEST_F(BattleAIThinkTest, SBreakTurnsPassOnlySBreakAlgorithmsWhileCallsAndGatesTestNormally) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  At(2, kParty, 3.0f, 0.0f);
  Skill(owner, 500);
  Skill(owner, 501);
  // Ids from 1090 on are routine calls: 1091 calls routine 1, 1092 routine 2 and 1090 routine 0
  // again. The one row 1090 serves them all, so no rows 1091 or 1092 are added.
  Skill(owner, 1090);
  Algo& plain = AddAlgo(owner, 0, 500);
  Algo& call = AddAlgo(owner, 0, 1091);
  Algo& sbreak = AddAlgo(owner, 1, 501, "", BattleAI::kUseWhenSBreak);
  // In a normal turn these values would stop the algorithm twice: its one use is spent, and a roll
  // of 99 misses percent 1. In the S-break turn it passes regardless.
  sbreak.maxUses = 1;
  sbreak.uses = 1;
  sbreak.percent = 1;
  owner->sbreakTurn = 1;
  draws_ = {99, 99};
  Think(owner);
  EXPECT_EQ(DecidedSkill(owner), 501u);
  EXPECT_EQ(owner->ai->decision.algo, &sbreak);
  // The use is counted even past the limit, from 1 to 2. The plain algorithm stands first in
  // routine 0 and would pass any other turn, yet it is passed over and its count stays 0.
  EXPECT_EQ(sbreak.uses, 2);
  EXPECT_EQ(plain.uses, 0);
  // A call whose own test fails (chance) is not followed even in an S-break turn.
  call.percent = 50;
  // 99 is not below 50, so routine 1 is not entered and the S-break algorithm inside it is not
  // reached. The plain one does not count in this turn, and what is left is the wait, without a
  // skill because the owner has no skill 60.
  draws_ = {99};
  Think(owner);
  EXPECT_EQ(DecidedSkill(owner), 0u);
  EXPECT_EQ(owner->ai->decision.actionKind, BattleAI::ActionKind::kWait);
}

TEST_F(BattleAIThinkTest, FailingGatesHideTheNextAlgorithmsThatGetThatFar) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  At(2, kParty, 3.0f, 0.0f);
  Skill(owner, 1090);  // rows of the routine calls and the gate
  for (uint16_t id = 500; id < 504; ++id) Skill(owner, id);
  // A closed gate is spent on the next algorithm that could otherwise be used. In {1095, 777, 500,
  // 501} the owner has no 777, so that entry does not use up the gate and 500 is the one hidden.
  // Closed gates do not add up: with both gates of the last case failing, 500 is still the one
  // algorithm skipped and 501 is decided.
  const struct {
    const char* name;
    std::vector<uint32_t> routine;  // skill ids; 1095 gates
    std::vector<uint32_t> failing;  // indices whose chance fails
    uint32_t decided;
  } cases[] = {
      {"a passing gate opens", {1095, 500, 501}, {}, 500},
      {"a failing gate hides the next", {1095, 500, 501}, {0}, 501},
      {"a skill the owner lacks is not the one hidden", {1095, 777, 500, 501}, {0}, 501},
      {"two failing gates hide the next non-gate", {1095, 1095, 500, 501}, {0}, 501},
      {"a hidden gate keeps it closed", {1095, 1095, 500, 501, 502}, {0, 1}, 501},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing drops the routines as well as the skills; otherwise the algorithms of the previous
    // case would stand in front of the new ones. The skills then have to be given again.
    owner->ai->Clear();
    for (uint16_t id : {uint16_t{1090}, uint16_t{500}, uint16_t{501}, uint16_t{502}}) Skill(owner, id);
    for (size_t i = 0; i < c.routine.size(); ++i) {
      Algo& algo = AddAlgo(owner, 0, c.routine[i]);
      for (uint32_t f : c.failing) {
        // Percent 0 fails without a draw, so the cases need no scripted rolls.
        if (f == i) algo.percent = 0;
      }
    }
    Think(owner);
    EXPECT_EQ(DecidedSkill(owner), c.decided);
  }
}

TEST_F(BattleAIThinkTest, RoutineCallsReturnToTheCallerAndMissingOnesAreLoggedEachThink) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  At(2, kParty, 3.0f, 0.0f);
  Skill(owner, 1090);
  Skill(owner, 500);
  // Only the target letter is passed, without kListed. Routine 2 thus offers nothing, and the scan
  // has to come back to routine 0 and go on behind the call to reach 500.
  Skill(owner, 501, 2, kOther);  // not listed: never chosen
  AddAlgo(owner, 0, 1093);       // routine 3 is not defined
  AddAlgo(owner, 0, 1092);
  AddAlgo(owner, 0, 500);
  AddAlgo(owner, 2, 501);
  const std::string missing = "指定のルーチンID(03)がありません。";
  for (int think = 1; think <= 2; ++think) {
    Think(owner);
    EXPECT_EQ(DecidedSkill(owner), 500u);
    const std::string log = capture_.StandardOutput();
    size_t count = 0;
    // The captured output grows over both thinks, so the message must be found once after the
    // first and twice after the second: once per think, neither silenced after the first time nor
    // repeated within one.
    for (size_t at = log.find(missing); at != std::string::npos; at = log.find(missing, at + 1)) ++count;
    EXPECT_EQ(count, static_cast<size_t>(think)) << log;
  }
  // Calls are tracked on a stack. A leftover entry would mean a routine that was entered and not
  // returned from.
  EXPECT_TRUE(owner->ai->routineStack.IsEmpty());
  // Without routine 0 the think ends at once with the wait.
  owner->ai->Clear();
  Skill(owner, 500);
  AddAlgo(owner, 1, 500);
  EXPECT_EQ(Think(owner), 1);
  EXPECT_EQ(owner->ai->decision.skill, nullptr);
}

TEST_F(BattleAIThinkTest, CyclingRoutineCallsEndTheThinkWithTheWait) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  At(2, kParty, 3.0f, 0.0f);
  Skill(owner, 1090);
  // The skill the wait is decided with when the owner has it. It is listed but carries no target
  // letters.
  Skill(owner, 60, 2, kListed);
  Skill(owner, 500);
  // Routine 0 calls routine 1, which calls routine 0 again, so 500 behind the first call is out of
  // reach. Without a limit on calls the scan would go round in a single frame for ever.
  AddAlgo(owner, 0, 1091);
  AddAlgo(owner, 0, 500);
  AddAlgo(owner, 1, 1090);
  EXPECT_EQ(Think(owner), 1);
  EXPECT_EQ(owner->ai->decision.actionKind, BattleAI::ActionKind::kWait);
  EXPECT_EQ(DecidedSkill(owner), 60u);
  // The wait comes from no algorithm, so the decision names none and no use can be counted for
  // one.
  EXPECT_EQ(owner->ai->decision.algo, nullptr);
  EXPECT_NE(Log().find("BattleAI: routine calls exceed 64 in one think ()"), std::string::npos) << Log();
}

TEST_F(BattleAIThinkTest, AConfusedOwnerAttacksAnyoneReachableAndCountsNoUse) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  Chara* ally = At(2, kMonster, 2.0f, 0.0f);
  Chara* party = At(3, kParty, 4.0f, 0.0f);
  // The attack needs no entry in a routine: the confused owner takes it straight from its skills.
  // The algorithm with 500 is there to show that routines are passed over.
  Skill(owner, 700, 1);  // the attack: the first AI skill of kind 1
  Skill(owner, 500);
  Algo& algo = AddAlgo(owner, 0, 500);
  owner->GetObject()->conditions.Add(BattleAI::kConditionConfused, 100, 3, 0);
  Think(owner);
  EXPECT_EQ(DecidedSkill(owner), 700u);
  EXPECT_EQ(owner->ai->decision.algo, nullptr);
  EXPECT_EQ(TargetIds(owner), std::vector<uint32_t>{ally->chrId});  // its own side first
  // The attack of kind 1 is decided as kSkill, while the kind 2 skill of the approach test ends as
  // kCraft.
  EXPECT_EQ(owner->ai->decision.actionKind, BattleAI::ActionKind::kSkill);
  EXPECT_EQ(algo.uses, 0);
  // Algorithms age at the end of a think even if it did not look at them, so elapsed grows while
  // uses stays.
  EXPECT_EQ(algo.elapsed, 1);
  // With nobody of its own side, the other side.
  RemoveListed(ally);
  Think(owner);
  EXPECT_EQ(TargetIds(owner), std::vector<uint32_t>{party->chrId});
  // Nobody at all: the wait, in one frame.
  RemoveListed(party);
  EXPECT_EQ(Think(owner), 1);
  EXPECT_EQ(owner->ai->decision.actionKind, BattleAI::ActionKind::kWait);
}

TEST_F(BattleAIThinkTest, LetterAEndsTheConditionsThatAreNotKept) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  At(2, kParty, 3.0f, 0.0f);
  Skill(owner, 500);
  AddAlgo(owner, 0, 500, "A");
  tenvo::battle::ConditionList& list = owner->GetObject()->conditions;
  list.Add(5, 100, 3, 0);
  // Type 6 is marked to be kept and stands between two that are not, so the removal has to skip an
  // entry in the middle of the list and still reach the one behind it.
  list.Add(6, 100, 3, 0)->keep = 1;
  list.Add(7, 100, 3, 0);
  Think(owner);
  // An assertion that stops the test, because the next line reads entry 0.
  ASSERT_EQ(list.entries.GetCount(), 1u);
  EXPECT_EQ(list.entries[0].type, 6u);
}

TEST_F(BattleAIThinkTest, CandidatesByReachSightAndLetterE) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  Chara* near = At(2, kParty, 3.0f, 0.0f);
  Chara* far = At(3, kParty, 30.0f, 0.0f);
  owner->GetObject()->mov = 5;
  struct Case {
    const char* name;
    // Shape 0x1 acts from where the user stands. The added bit 0x100 lets it move first, and then
    // mov decides what can be done about a target out of reach.
    uint16_t shape;
    float reach;
    uint32_t sight;
    const char* letters;
    int32_t mov;
    std::vector<uint32_t> kept;      // chrids left after step 2, in order
    std::vector<int32_t> reachKinds;
    std::vector<bool> partway;
  };
  // The reach is 5 with charas at 3 and 30. Reach kind 3 means in reach from the spot; kind 0 with
  // partway set means it can merely be approached. Letter E also leaves kind 0, but with partway
  // unset, because nothing was measured. With mov 0 there is no walking, so the far chara drops
  // out.
  const Case cases[] = {
      {"in place and seen", 0x1, 5.0f, kSeeAll, "", 5, {2, 3}, {3, 3}, {false, false}},
      {"in place and unseen: all dropped", 0x1, 5.0f, 0, "", 5, {}, {}, {}},
      {"moving: the far one approached", 0x101, 5.0f, kSeeAll, "", 5, {2, 3}, {3, 0}, {false, true}},
      {"moving without allowance: the far one dropped", 0x101, 5.0f, kSeeAll, "", 0, {2}, {3}, {false}},
      {"letter E checks nothing", 0x101, 5.0f, 0, "E", 0, {2, 3}, {0, 0}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner->ai->Clear();
    Skill(owner, 500, 2, kOther | kListed, c.shape, c.reach, c.sight);
    AddAlgo(owner, 0, 500, c.letters, 0, 1);
    owner->GetObject()->mov = c.mov;
    BattleAI* ai = owner->ai;
    ai->states.ChangeState(BattleAI::kStateThink);
    // Steps 0 and 1, then one candidate a frame.
    int frames = 0;
    // The think is stopped as soon as the selection step is due and before it runs, so the list is
    // still in the order of collection and not yet sorted by the target kind. The frame limit
    // keeps a stuck think from hanging the test.
    do {
      ai->Update(1.0f / 30.0f);
      ++frames;
    } while (ai->step != BattleAI::Step::kSelectTarget && frames < 10);
    if (std::string(c.letters).empty()) {
      // Two charas take two frames at one a frame, so the steps before the candidates cost no
      // frame of their own. The letter E case is left out because it tests nothing per chara.
      EXPECT_EQ(frames, 2);
    }
    std::vector<uint32_t> kept;
    std::vector<int32_t> kinds;
    std::vector<bool> partway;
    for (const BattleAI::Candidate& candidate : ai->candidates) {
      kept.push_back(candidate.target->chrId);
      kinds.push_back(candidate.reachKind);
      partway.push_back(candidate.partway);
    }
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(kinds, c.reachKinds);
    EXPECT_EQ(partway, c.partway);
    // The think was left halfway, so the machine is put back to idle by hand; the next case must
    // enter the think anew.
    ai->states.Reset(BattleAI::kStateIdle);
  }
  (void)near;
  (void)far;
}

TEST_F(BattleAIThinkTest, TheSampleMendHealsOneAllyAndItsCasterStepsTowardsOneOutOfReach) {
  // Mend as the sample content's skill table has it.
  std::string error;
  // The text table of the sample content is converted first and then loaded through the same
  // holder the game code reads, so the test follows the skill as it is written there.
  ASSERT_TRUE(tools::table::WriteTableFile(std::string(tenvo_test::SampleTablesFolder()) + "/t_skill.txt",
                                           "table/t_skill_sample.tbl", {}, &error))
      << error;
  tables_.GetHolder(tenvo::datatable::kHolderSkill)->Load("table/t_skill_sample.tbl");
  ASSERT_NE(tables_.GetSkillTable(), nullptr);
  const SkillParam* mend = tables_.GetSkillTable()->FindSkill(2, 1, tenvo::datatable::kAnySkillKind);
  ASSERT_NE(mend, nullptr);
  Chara* healer = At(1, kParty, 0.0f, 0.0f);
  Chara* near = At(2, kParty, 3.0f, 0.0f);
  Chara* far = At(3, kParty, 30.0f, 0.0f);
  At(4, kMonster, 5.0f, 5.0f);
  StatusOf(healer).ep = StatusOf(healer).maxEp = 100;
  StatusOf(near).hp = 10;
  StatusOf(far).hp = 10;
  // The reach comes from the content table and may be tuned. This guards the premise: at 30 or
  // more the far ally would be in reach and the later check for an approach would mean nothing.
  ASSERT_LT(mend->value36, 30.0f) << "the far ally is out of reach";

  // In battle it reaches the one ally aimed at.
  Chara::TargetList targets;
  healer->CollectTargets(mend, far->actor, targets);
  ASSERT_EQ(targets.GetCount(), 1u);
  EXPECT_EQ(targets[0].chara, far);

  // Its candidates: the healer and the ally in reach where it stands, and the one out of reach
  // approached along Mend's own route (the shape's bit 0x100: the user moves to act), never the
  // enemy.
  ASSERT_NE(mend->targetShape & BattleAI::kShapeMoveToAct, 0);
  healer->GetObject()->mov = 5;
  // The AI gets a copy with its letters put back from the table row, because AddSkill derives them
  // from text and the text given here is empty. Sight is opened fully since it is not what this
  // test is about.
  SkillParam row = *mend;
  healer->ai->AddSkill(row, {});
  SkillParam& added = healer->ai->skills[healer->ai->skills.GetCount() - 1]->row;
  added.letters = mend->letters;
  added.useFlags = kSeeAll;
  AddAlgo(healer, 0, mend->id, "", 0, BattleAI::Target::kNear);
  BattleAI* ai = healer->ai;
  ai->states.ChangeState(BattleAI::kStateThink);
  for (int frames = 0; ai->step != BattleAI::Step::kSelectTarget && frames < 10; ++frames) ai->Update(1.0f / 30.0f);
  std::vector<uint32_t> kept;
  std::vector<uint32_t> approached;
  // The healer counts as its own candidate, so the expected list is 1, 2, 3 in order of creation.
  // Of these the one 30 units away is marked partway.
  for (const BattleAI::Candidate& candidate : ai->candidates) {
    kept.push_back(candidate.target->chrId);
    if (candidate.partway) approached.push_back(candidate.target->chrId);
  }
  EXPECT_EQ(kept, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(approached, std::vector<uint32_t>{3});
}

TEST_F(BattleAIThinkTest, AnEmptyCollectionTriesTheNextAlgorithmInTheSameFrame) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  At(2, kParty, 3.0f, 0.0f);
  // The owner is the one monster, and the own-side letter by itself does not find the owner, so
  // this collection comes up empty.
  Skill(owner, 500, 2, kOwn | kListed);  // nobody of its own side
  Skill(owner, 501, 2, kListed, 0x1);    // no target letters: a position-only skill
  Skill(owner, 502, 2, kOwn | kListed | 0x400, 0x1);
  AddAlgo(owner, 0, 500);
  Algo& none = AddAlgo(owner, 0, 501, "", 0, BattleAI::Target::kNone);
  EXPECT_EQ(Think(owner), 1);
  EXPECT_EQ(DecidedSkill(owner), 501u);
  // A skill without target letters is a valid decision with an empty target list; it must not be
  // mistaken for a collection that found nobody.
  EXPECT_TRUE(owner->ai->decision.targets.IsEmpty());
  // With 501 switched off the scan runs through 500 and 501 to the third algorithm, still within
  // one frame. Its skill adds 0x400 to the own-side letter and its target kind is kSelf, and the
  // owner itself becomes the target.
  none.percent = 0;
  AddAlgo(owner, 0, 502, "", 0, BattleAI::Target::kSelf);
  EXPECT_EQ(Think(owner), 1);
  EXPECT_EQ(DecidedSkill(owner), 502u);
  EXPECT_EQ(TargetIds(owner), std::vector<uint32_t>{1});
}

TEST_F(BattleAIThinkTest, ATargetOutOfReachIsApproachedWithTheMoveSkill) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  At(2, kParty, 30.0f, 0.0f);
  owner->GetObject()->mov = 5;
  // Skill 61 is the one an approach is decided with. It is given here so that its absence cannot
  // be the reason for the wait: the target stays a candidate thanks to mov, and it is the route
  // that cannot be found.
  Skill(owner, 61, 2, kListed);
  Skill(owner, 500, 2, kOther | kListed, 0x101, 2.0f);
  AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kNear);
  Think(owner);
  // No navigation path: the close move fails, so nothing is decided.
  EXPECT_EQ(owner->ai->decision.actionKind, BattleAI::ActionKind::kWait);
}

TEST_F(BattleAIThinkTest, SummonSkillsNeedATurnAreaAndRoomForOneMoreMonster) {
  Chara* owner = At(1, kMonster, 0.0f, 0.0f);
  At(2, kParty, 3.0f, 0.0f);
  // The summon effect sits in the second slot here and in the first slot below; both must be
  // noticed.
  Skill(owner, 500)->effects[1].id = BattleAI::kEffectSummonOther;
  Skill(owner, 501);
  AddAlgo(owner, 0, 500);
  AddAlgo(owner, 0, 501);
  Think(owner);
  EXPECT_EQ(DecidedSkill(owner), 501u);  // no turn area: the summon is skipped

  SkillParam summon = battleflow_test::MakeSkill(kOther, 0x1);
  summon.effects[0].id = BattleAI::kEffectSummon;
  const SkillParam plain = battleflow_test::MakeSkill(kOther, 0x1);
  // Thirty more besides the owner make 31 monsters, which leaves room for one; the next makes 32
  // and closes it. The party chara does not count. CanUseSummonSkill passes here without a turn
  // area, so that need is tested apart from the number.
  for (uint32_t id = 10; id < 10 + 30; ++id) At(id, kMonster, 0.0f, 0.0f);
  EXPECT_TRUE(BattleAI::CanUseSummonSkill(&summon));  // 31 monsters
  At(99, kMonster, 0.0f, 0.0f);
  EXPECT_FALSE(BattleAI::CanUseSummonSkill(&summon));
  EXPECT_TRUE(BattleAI::CanUseSummonSkill(&plain));
}

// ---- Target selection over candidates laid out by the test ----

class BattleAISelectTest : public BattleAIThinkTest {
 protected:
  // The owner stands at the origin and has one skill, because the selection reads the decided
  // skill as well as the candidates.
  void SetUp() override {
    BattleAIThinkTest::SetUp();
    owner_ = At(1, kMonster, 0.0f, 0.0f);
    skill_ = Skill(owner_, 500);
  }
  // Candidates of the charas with their distances and reach kinds, the algorithm's target kind.
  void Lay(const std::vector<Chara*>& charas, const std::vector<int32_t>& reach, uint32_t kind, int32_t p1 = 0) {
    // The list is filled by hand so that order, distance and reach can be combined freely, without
    // going through the steps that collect and measure.
    BattleAI* ai = owner_->ai;
    ai->candidates.Clear();
    for (size_t i = 0; i < charas.size(); ++i) {
      BattleAI::Candidate c;
      c.target = charas[i]->actor;
      // The owner is at x = 0 and the charas lie along the x axis, so x is the distance.
      c.distance = charas[i]->actor->GetTransform()->position.x;
      c.reachKind = reach[i];
      c.partway = reach[i] == 0;
      ai->candidates.Add(c);
    }
    // A fresh Algo clears the target kind and parameters of the previous case, and stepEntered
    // makes the selection treat the step as just begun. Both are needed because the cases share
    // one AI.
    ai->work = Algo{};
    ai->work.targetKind = kind;
    ai->work.targetParam1 = p1;
    ai->decision.skill = skill_;
    ai->stepEntered = true;
  }
  std::vector<uint32_t> Order() const {
    std::vector<uint32_t> ids;
    for (const BattleAI::Candidate& c : owner_->ai->candidates) ids.push_back(c.target->chrId);
    return ids;
  }
  std::vector<uint32_t> Select() {
    owner_->ai->ThinkSelectTarget();
    return Order();
  }

  Chara* owner_ = nullptr;
  const SkillParam* skill_ = nullptr;
};

TEST_F(BattleAISelectTest, TargetKindsOrderTheCandidates) {
  Chara* a = At(2, kParty, 3.0f, 0.0f);
  Chara* b = At(3, kParty, 1.0f, 0.0f);
  Chara* c = At(4, kParty, 2.0f, 0.0f);
  StatusOf(a).hp = 40;
  StatusOf(b).hp = 90;
  StatusOf(c).hp = 60;
  // One chara carries condition 30, so the condition kind and its opposite must split the three
  // into {4} and {2, 3}.
  c->GetObject()->conditions.Add(30, 100, 3, 0);
  struct Case {
    const char* name;
    uint32_t kind;
    int32_t p1;
    std::vector<int32_t> reach;
    std::deque<uint32_t> draws;
    std::vector<uint32_t> expected;
  };
  // Kinds that sort leave the chosen chara in front. With 3 nearest but unreachable, the sorted 3,
  // 4, 2 becomes 4, 3, 2: the nearest reachable one moves up and the rest keep their order. For
  // random, draw 1 over the two reachable takes the second, id 4, and leaves it alone in the list.
  // With none reachable draw 2 of three brings 4 to the front and keeps the others behind it.
  const Case cases[] = {
      {"near", 1, 0, {1, 1, 1}, {}, {3, 4, 2}},
      {"near, nearest unreachable", 1, 0, {1, 0, 1}, {}, {4, 3, 2}},
      {"near, none reachable: the nearest", 1, 0, {0, 0, 0}, {}, {3, 4, 2}},
      {"far", 2, 0, {1, 1, 1}, {}, {2, 4, 3}},
      {"random among the reachable only", 0, 0, {0, 1, 1}, {1}, {4}},
      {"random with none reachable keeps all", 0, 0, {0, 0, 0}, {2}, {4, 3, 2}},
      {"many without an area acts as near", 4, 0, {1, 1, 1}, {}, {3, 4, 2}},
      {"condition", 7, 30, {1, 1, 1}, {}, {4}},
      {"not condition", 8, 30, {1, 1, 1}, {}, {2, 3}},
      {"hp at most 60, lowest first", 9, 60, {1, 1, 1}, {}, {2, 4}},
      {"most hp", 13, 0, {1, 1, 1}, {}, {3, 4, 2}},
      {"least hp", 14, 0, {1, 1, 1}, {}, {2, 4, 3}},
      {"chara by id, reachable", 22, 4, {1, 1, 1}, {}, {4, 3, 2}},
      {"chara by id, unreachable stays", 22, 4, {1, 1, 0}, {}, {2, 3, 4}},
      {"summon: nobody summoned", 11, 0, {1, 1, 1}, {}, {}},
      {"turn kind leaves the list", 23, 0, {1, 1, 1}, {}, {2, 3, 4}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    Lay({a, b, c}, t.reach, t.kind, t.p1);
    draws_ = t.draws;
    EXPECT_EQ(Select(), t.expected);
    // The selection moves on to the decision even if it left the list empty, as in the summon
    // case.
    EXPECT_EQ(owner_->ai->step, BattleAI::Step::kDecide);
  }
  // Summoned charas by the bits of their summon id; 0 takes any summoned one.
  b->summonId = 0x1;
  c->summonId = 0x2;
  Lay({a, b, c}, {1, 1, 1}, BattleAI::Target::kSummon, 2);
  EXPECT_EQ(Select(), (std::vector<uint32_t>{4}));
  Lay({a, b, c}, {1, 1, 1}, BattleAI::Target::kSummon, 0);
  EXPECT_EQ(Select(), (std::vector<uint32_t>{3, 4}));
}

TEST_F(BattleAISelectTest, AttractAndEvadeWeightsDrawBeforeTheTargetKind) {
  Chara* a = At(2, kParty, 3.0f, 0.0f);
  Chara* b = At(3, kParty, 1.0f, 0.0f);
  Chara* ally = At(4, kMonster, 2.0f, 0.0f);
  tenvo::battle::ConditionList& aList = a->GetObject()->conditions;
  tenvo::battle::ConditionList& bList = b->GetObject()->conditions;
  // A weight of 100 alone always wins its second roll, whatever the kind.
  aList.Add(BattleAI::kConditionAttract, 100, 3, 100);
  // By distance 3 would lead, so 2 in front can only come from the weight. The first draw picks
  // among the weighted charas, the second is compared with the weight: 99 is below 100.
  Lay({b, a}, {1, 1}, BattleAI::Target::kNear);
  draws_ = {0, 99};
  EXPECT_EQ(Select(), (std::vector<uint32_t>{2, 3}));
  // ... but not the summon kind, which is applied instead.
  Lay({b, a}, {1, 1}, BattleAI::Target::kSummon);
  draws_ = {0, 99};
  EXPECT_TRUE(Select().empty());
  // Condition 45 of the owner's own side weighs nothing.
  ally->GetObject()->conditions.Add(BattleAI::kConditionAttract, 100, 3, 100);
  aList.entries.Clear();
  Lay({b, ally}, {1, 1}, BattleAI::Target::kNear);
  draws_ = {0, 0};
  EXPECT_EQ(Select(), (std::vector<uint32_t>{3, 4}));
  // Equal totals favour attraction; a lost second roll forces nothing.
  aList.Add(BattleAI::kConditionAttract, 100, 3, 30);
  bList.Add(BattleAI::kConditionEvade, 100, 3, -30);
  Lay({b, a}, {1, 1}, BattleAI::Target::kNear);
  // A roll of 29 is below the weight of 30 and forces 2 to the front. The next run rolls 30, which
  // is not, and the near kind decides with 3 first.
  draws_ = {0, 29};
  EXPECT_EQ(Select(), (std::vector<uint32_t>{2, 3}));
  Lay({b, a}, {1, 1}, BattleAI::Target::kNear);
  draws_ = {0, 30};
  EXPECT_EQ(Select(), (std::vector<uint32_t>{3, 2}));
  // A larger evade total removes its drawn chara, but never the last one.
  bList.entries.Clear();
  // Evasion at 100 now outweighs the attraction of 30 still on the other chara. The drawn chara
  // leaves the list altogether instead of moving back; as the sole candidate it stays.
  bList.Add(BattleAI::kConditionEvade, 100, 3, 100);
  Lay({b, a}, {1, 1}, BattleAI::Target::kNear);
  draws_ = {0, 0};
  EXPECT_EQ(Select(), std::vector<uint32_t>{2});
  Lay({b}, {1}, BattleAI::Target::kNear);
  draws_ = {0, 0};
  EXPECT_EQ(Select(), std::vector<uint32_t>{3});
  // An equipped item with effect 1077 draws attention on any side.
  const uint32_t effect = offsetof(tenvo::datatable::ItemTableData, effects);
  LoadTable(tenvo::datatable::kHolderItem, "ItemTableData", sizeof(tenvo::datatable::ItemTableData),
            {table_test::Row().U32(0, 300).U16(effect, BattleAI::kItemEffectAttract).I32(
                effect + offsetof(tenvo::datatable::ItemEffect, a), 100)});
  // The conditions are cleared so that the item is the one weight left. The ally is farther away
  // than the other chara and on the owner's own side, yet it comes first.
  bList.entries.Clear();
  ally->GetObject()->conditions.entries.Clear();
  StatusOf(ally).equip[0] = 300;
  Lay({b, ally}, {1, 1}, BattleAI::Target::kNear);
  draws_ = {0, 0};
  EXPECT_EQ(Select(), (std::vector<uint32_t>{4, 3}));
}

TEST_F(BattleAISelectTest, WeightsOfOneAndOneDrawEachForHalfTheValues) {
  Chara* a = At(2, kParty, 3.0f, 0.0f);
  Chara* b = At(3, kParty, 1.0f, 0.0f);
  a->GetObject()->conditions.Add(BattleAI::kConditionAttract, 100, 3, 1);
  b->GetObject()->conditions.Add(BattleAI::kConditionAttract, 100, 3, 1);
  int first = 0;
  int second = 0;
  for (uint32_t draw = 0; draw < 4; ++draw) {
    // Kind 23 leaves the list as it is, so the chara in front shows the result of the weighted
    // draw and nothing else.
    Lay({a, b}, {1, 1}, 23);
    draws_ = {draw, 0};  // the second roll, 0, is below a weight of 1
    const std::vector<uint32_t> order = Select();
    first += order[0] == 2 ? 1 : 0;
    second += order[0] == 3 ? 1 : 0;
  }
  // Draws 0 to 3 over a total of 2 must split evenly. A boundary counted to the wrong side would
  // favour one of the two charas and make the counts differ.
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 2);
}

TEST_F(BattleAISelectTest, AConcentratedTargetIsKeptWhileItIsACandidate) {
  Chara* a = At(2, kParty, 3.0f, 0.0f);
  Chara* b = At(3, kParty, 1.0f, 0.0f);
  Chara* c = At(4, kParty, 2.0f, 0.0f);
  Lay({a, b, c}, {1, 1, 1}, BattleAI::Target::kConcentrate);
  draws_ = {0, 0};  // the shuffle puts the last first, then swaps the first two
  const std::vector<uint32_t> first = Select();
  const uint32_t chosen = first[0];
  // The choice is remembered by chara id outside the candidate list, which is why it outlasts a
  // list that is laid out anew.
  EXPECT_EQ(owner_->ai->concentratedTargetId, chosen);
  for (int think = 0; think < 3; ++think) {
    Lay({a, b, c}, {1, 1, 1}, BattleAI::Target::kConcentrate);
    // Other draws than in the first think, so the same result comes from the remembered target and
    // not from repeated rolls.
    draws_ = {1, 1, 1};
    EXPECT_EQ(Select()[0], chosen);
  }
  // Gone: a new one is drawn.
  std::vector<Chara*> rest;
  for (Chara* chara : {a, b, c}) {
    if (chara->chrId != chosen) rest.push_back(chara);
  }
  // The remembered chara is left out of the list. The check asks just that another one is taken
  // and remembered, so it does not depend on which draws are left in the queue.
  Lay(rest, {1, 1}, BattleAI::Target::kConcentrate);
  const uint32_t redrawn = Select()[0];
  EXPECT_NE(redrawn, chosen);
  EXPECT_EQ(owner_->ai->concentratedTargetId, redrawn);
}

// ---- Positions and decisions over a 20 x 20 navigation grid (1-unit cells from the origin) ----

class BattleAIRouteTest : public BattleAIThinkTest {
 protected:
  void SetUp() override {
    BattleAIThinkTest::SetUp();
    // The battle area covers the grid.
    ground_.Install(battles_, tools::nav::FlatGrid(20, 20), vmath::Vector3(10.0f, 0.0f, 10.0f), 30.0f);
  }
  void TearDown() override {
    battleflow_test::GridArea::Remove(battles_);
    BattleAIThinkTest::TearDown();
  }
  // One frame of the think; in the point tests of steps 3 and 5 `mostTested` keeps the most
  // points one frame took on (kept ones advance the cursor, dropped ones leave the list).
  static void Frame(BattleAI* ai, uint32_t* mostTested) {
    // Counting starts once the points are sampled, in phase 1, and the step is no longer fresh; in
    // other frames the list is being filled and its size says nothing about tests.
    const bool testing = (ai->step == BattleAI::Step::kAreaAim || ai->step == BattleAI::Step::kWithdraw) &&
                         ai->scanPhase == 1 && !ai->stepEntered;
    const uint64_t before = testing ? ai->areaPoints.GetCount() - ai->scanCursor : 0;
    ai->Update(1.0f / 30.0f);
    if (testing) {
      // What lies ahead of the cursor shrinks either way. From 300 points with the cursor at 0,
      // ten kept and six dropped leave 294 with the cursor at 10, so 284 remain and 16 were
      // tested. When the phase has ended the rest counts as 0, since the list may already be given
      // up.
      const uint64_t after = ai->scanPhase == 1 ? ai->areaPoints.GetCount() - ai->scanCursor : 0;
      if (before - after > *mostTested) *mostTested = static_cast<uint32_t>(before - after);
    }
  }
  // The whole think a frame at a time, then back to idle.
  static void ThinkCounting(Chara* owner, uint32_t* mostTested) {
    BattleAI* ai = owner->ai;
    ai->states.ChangeState(BattleAI::kStateThink);
    for (int frame = 0; frame < 500 && ai->states.GetRequestedState() == BattleAI::kStateThink; ++frame) {
      Frame(ai, mostTested);
    }
    EXPECT_NE(ai->states.GetRequestedState(), BattleAI::kStateThink) << "the think did not end";
    for (int i = 0; i < 2; ++i) ai->Update(1.0f / 30.0f);
  }
  static vmath::Vector3 Pos(const Chara* chara) { return chara->actor->GetTransform()->position; }
  static float PlanarSqr(const vmath::Vector3& a, const vmath::Vector3& b) {
    // Squared and without height, so limits have to be squared as well: an allowance of 3 is
    // compared as 9.
    return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
  }

  battleflow_test::GridArea ground_;
};

TEST_F(BattleAIRouteTest, ATargetOutOfReachIsApproachedAndOneInReachIsWalkedTo) {
  Chara* owner = At(1, kMonster, 1.0f, 1.0f);
  Chara* far = At(2, kParty, 15.0f, 1.0f);
  owner->GetObject()->mov = 3;
  Skill(owner, 61, 2, kListed);
  Skill(owner, 500, 2, kOther | kListed, 0x101, 1.0f);
  AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kNear);
  Think(owner);
  const BattleAI::Decision& decision = owner->ai->decision;
  // The decision names the move skill in place of the wanted one, while the target stays the chara
  // being approached.
  EXPECT_EQ(DecidedSkill(owner), 61u);
  EXPECT_TRUE(decision.approachOnly);
  EXPECT_EQ(decision.actionKind, BattleAI::ActionKind::kApproach);
  EXPECT_EQ(TargetIds(owner), std::vector<uint32_t>{far->chrId});
  EXPECT_NE(decision.route.kind, 0);
  EXPECT_NEAR(decision.route.end.x, 4.0f, 0.15f);  // three units of walk
  EXPECT_NEAR(decision.route.end.z, 1.0f, 0.15f);
  // Within the allowance: the skill itself, used from where its reach begins.
  owner->GetObject()->mov = 20;
  Think(owner);
  EXPECT_EQ(DecidedSkill(owner), 500u);
  EXPECT_FALSE(decision.approachOnly);
  EXPECT_EQ(decision.actionKind, BattleAI::ActionKind::kCraft);
  EXPECT_EQ(decision.route.kind, 1);
  EXPECT_NEAR(decision.route.end.x, 14.0f, 0.15f);
  EXPECT_EQ(TargetIds(owner), std::vector<uint32_t>{far->chrId});
}

TEST_F(BattleAIRouteTest, TheMainTargetLeadsTheListAndASkillHittingNobodyIsDropped) {
  Chara* owner = At(1, kMonster, 1.0f, 1.0f);
  At(2, kParty, 5.0f, 1.0f);
  Chara* main = At(3, kParty, 6.0f, 1.0f);
  // The two charas are one unit apart, so a circle of 1.5 around either hits both. What changes
  // between the two thinks is who leads the list, not who is in it.
  Skill(owner, 500, 2, kOther | kListed, 0x26, 10.0f)->rangeRadius = 1.5f;  // a circle at the aim
  Skill(owner, 501, 2, kOther | kListed, 0x1, 10.0f);  // on itself it hits nobody
  Algo& area = AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kChara);
  area.targetParam1 = static_cast<int32_t>(main->chrId);
  Think(owner);
  // Chara 3 is aimed at by id and comes first, although 2 was created earlier and stands nearer.
  EXPECT_EQ(DecidedSkill(owner), 500u);
  EXPECT_EQ(TargetIds(owner), (std::vector<uint32_t>{3, 2}));
  EXPECT_FLOAT_EQ(owner->ai->decision.targetPos.x, 6.0f);
  EXPECT_EQ(area.uses, 1);
  EXPECT_EQ(area.elapsed, 1);  // set to 0 by the use, aged by the end of the think
  EXPECT_EQ(area.lastUseStamp, battles_.actionCount);
  area.percent = 0;
  Algo& self = AddAlgo(owner, 0, 501, "", 0, BattleAI::Target::kSelf);
  AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kNear);
  Think(owner);
  // Aimed at the owner, 501 finds nobody to hit and is given up during the decision. No use may be
  // counted for it, and the scan goes on to the next algorithm.
  EXPECT_EQ(self.uses, 0);
  EXPECT_EQ(DecidedSkill(owner), 500u);
  EXPECT_EQ(TargetIds(owner), (std::vector<uint32_t>{2, 3}));
}

TEST_F(BattleAIRouteTest, SpecifyMovePosRedirectsTheMoveOnlyWhenItAnswersOne) {
  const char* answers[] = {"0", "1", "2", "1.5"};
  // The row Plain stays in the list for the chara that At makes; the owners of the four answers
  // follow it with a script file each.
  std::vector<chara_test::StatusRow> rows = {{"Plain"}};
  for (int i = 0; i < 4; ++i) {
    const std::string file = "moverfile" + std::to_string(i);
    rows.emplace_back("Mover" + std::to_string(i), "", "", "", file);
    // Every script sets the point (8, 0, 3) and differs only in what it returns, so a redirected
    // move can come only from the answer. 1.5 counts as 1 by its integer part and redirects; 0 and
    // 2 leave the owner where it stands.
    WriteScript("ai/ai_" + file,
                battleflow_test::Function("SpecifyMovePos", battleflow_test::Command(tenvo::script::CommandBtl::kSetAiPoint, {"0xFFFE", "8.0", "0.0", "3.0"}) +
                                               "  push " + answers[i] + "\n  pop_reg 0\n"));
  }
  LoadStatus(rows);
  At(2, kParty, 5.0f, 1.0f);
  const bool moves[] = {false, true, false, true};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(answers[i]);
    Chara* owner = MakeChara(static_cast<uint32_t>(10 + i), "Mover" + std::to_string(i), kMonster);
    owner->actor->GetTransform()->position = vmath::Vector3(1.0f, 0.0f, 1.0f);
    owner->actor->RefreshTransform();
    Skill(owner, 500, 2, kOther | kListed, 0x1, 10.0f);
    // Letter M is set on the algorithm whose move the script may redirect.
    AddAlgo(owner, 0, 500, "M", 0, BattleAI::Target::kNear);
    Think(owner);
    const BattleAI::Decision& decision = owner->ai->decision;
    EXPECT_EQ(DecidedSkill(owner), 500u);
    if (moves[i]) {
      EXPECT_EQ(decision.route.kind, 1);
      EXPECT_FLOAT_EQ(decision.route.end.x, 8.0f);
      EXPECT_FLOAT_EQ(decision.route.end.z, 3.0f);
    } else {
      EXPECT_EQ(decision.route.kind, 3);
      EXPECT_FLOAT_EQ(decision.route.end.x, 1.0f);
    }
    // The owners all use the same spot; each one leaves before the next comes, so that a case sees
    // just its own owner and the target.
    RemoveListed(owner);
  }
}

TEST_F(BattleAIRouteTest, AWithdrawStandsFarthestFromTheTargetWithinReachAndAllowance) {
  Chara* owner = At(1, kMonster, 5.0f, 5.0f);
  Chara* target = At(2, kParty, 8.0f, 6.0f);
  owner->GetObject()->mov = 3;
  Skill(owner, 500, 2, kOther | kListed, 0x1, 5.0f);
  Skill(owner, 501, 2, kListed, 0x1, 5.0f);
  // With letter E the think looks for a place to withdraw to. The second algorithm needs no target
  // and shows up when the first finds no place.
  AddAlgo(owner, 0, 500, "E", 0, BattleAI::Target::kNear);
  AddAlgo(owner, 0, 501, "", 0, BattleAI::Target::kNone);
  uint32_t most = 0;
  ThinkCounting(owner, &most);
  // Without this the limit below would also hold for a think that tested no points at all.
  EXPECT_GT(most, 0u);
  EXPECT_LE(most, BattleAI::kPointsPerFrame);
  // The farthest grid node from the target within 3 of the owner and nearer than 5 to the target.
  float best = 0.0f;
  for (int x = 0; x < 20; ++x) {
    for (int z = 0; z < 20; ++z) {
      const vmath::Vector3 node(static_cast<float>(x), 0.0f, static_cast<float>(z));
      const float d = PlanarSqr(node, Pos(target));
      // The allowance includes its edge, the reach does not. Node (4, 4) wins with 16 + 4 = 20;
      // node (5, 2) is exactly 25 from the target and falls out.
      if (PlanarSqr(node, Pos(owner)) <= 9.0f && d < 25.0f && d > best) best = d;
    }
  }
  const BattleAI::Decision& decision = owner->ai->decision;
  ASSERT_EQ(DecidedSkill(owner), 500u);
  EXPECT_EQ(decision.route.kind, 1);
  EXPECT_FLOAT_EQ(PlanarSqr(decision.route.end, Pos(target)), best);
  EXPECT_EQ(TargetIds(owner), std::vector<uint32_t>{2});

  // No allowance: only a node right under the owner counts.
  owner->GetObject()->mov = 0;
  Think(owner);
  EXPECT_EQ(DecidedSkill(owner), 500u);
  EXPECT_EQ(decision.route.kind, 3);
  owner->actor->GetTransform()->position = vmath::Vector3(5.5f, 0.0f, 5.5f);
  owner->actor->RefreshTransform();
  Think(owner);
  EXPECT_EQ(DecidedSkill(owner), 501u);
}

TEST_F(BattleAIRouteTest, AFailedWithdrawRouteKeepsTheChosenTargetWhereTheOwnerStands) {
  Chara* owner = At(1, kMonster, 5.0f, 5.0f);
  At(2, kParty, 8.0f, 6.0f);
  owner->GetObject()->mov = 3;
  Skill(owner, 500, 2, kOther | kListed, 0x1, 5.0f);
  AddAlgo(owner, 0, 500, "E", 0, BattleAI::Target::kNear);
  BattleAI* ai = owner->ai;
  ai->states.ChangeState(BattleAI::kStateThink);
  // The think is driven until the withdraw points are sampled, since that needs the grid. Taking
  // the path away earlier would end the think for another reason.
  for (int frame = 0; frame < 20 && !(ai->step == BattleAI::Step::kWithdraw && ai->scanPhase == 1); ++frame) {
    ai->Update(1.0f / 30.0f);
  }
  ASSERT_EQ(ai->step, BattleAI::Step::kWithdraw);
  battles_.turnAreaInfo.path = nullptr;  // the move route to the withdraw point fails
  for (int frame = 0; frame < 20 && ai->states.GetRequestedState() == BattleAI::kStateThink; ++frame) {
    ai->Update(1.0f / 30.0f);
  }
  EXPECT_EQ(DecidedSkill(owner), 500u);
  EXPECT_EQ(ai->decision.route.kind, 3);
  // The owner is about 3.2 units from the target with a reach of 5, so the skill can still be used
  // from its place and the decision is kept.
  EXPECT_FLOAT_EQ(ai->decision.route.end.x, 5.0f);
  EXPECT_EQ(TargetIds(owner), std::vector<uint32_t>{2});
}

TEST_F(BattleAIRouteTest, AreaAimPrefersTheNearerSampleAmongEqualHitsAndCapsItsPoints) {
  Chara* owner = At(1, kMonster, 1.0f, 1.0f);
  At(2, kParty, 12.0f, 1.0f);  // listed first, sampled first
  At(3, kParty, 5.0f, 1.0f);
  owner->GetObject()->mov = 20;
  Skill(owner, 500, 2, kOther | kListed, 0x26, 10.0f)->rangeRadius = 1.5f;
  AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kMany);
  uint32_t most = 0;
  ThinkCounting(owner, &most);
  ASSERT_EQ(DecidedSkill(owner), 500u);
  // Either aim hits one chara. The first sample belongs to the chara at 12, so the result shows
  // that an equal count falls to the nearer point and not to the earlier one.
  EXPECT_FLOAT_EQ(owner->ai->decision.targetPos.x, 5.0f);
  EXPECT_EQ(TargetIds(owner), std::vector<uint32_t>{3});
  EXPECT_TRUE(owner->ai->areaPoints.IsEmpty());
  // The points are given up with their memory after the think, not just emptied.
  EXPECT_EQ(owner->ai->areaPoints.GetCapacity(), 0u);

  // 350 units away: 300 points, at most 16 tested a frame, and the search ends.
  owner->ai->Clear();
  Skill(owner, 500, 2, kOther | kListed, 0x26, 10.0f)->rangeRadius = 400.0f;
  AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kMany);
  battles_.RemoveAllCharas();
  // Removing the charas takes the old owner too, so a new one is made and given its skill and
  // algorithm before its AI is used.
  owner = At(1, kMonster, 0.0f, 0.0f);
  At(4, kParty, 350.0f, 0.0f);
  Skill(owner, 500, 2, kOther | kListed, 0x26, 10.0f)->rangeRadius = 400.0f;
  AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kMany);
  BattleAI* ai = owner->ai;
  ai->states.ChangeState(BattleAI::kStateThink);
  uint64_t sampled = 0;
  most = 0;
  int frames = 0;
  for (; frames < 100 && ai->states.GetRequestedState() == BattleAI::kStateThink; ++frames) {
    Frame(ai, &most);
    // The count is taken once, when the points first appear, because tests drop points from the
    // list later.
    if (ai->step == BattleAI::Step::kAreaAim && sampled == 0) sampled = ai->areaPoints.GetCount();
  }
  EXPECT_EQ(sampled, BattleAI::kMaxAimPoints);
  EXPECT_EQ(most, BattleAI::kPointsPerFrame);
  // The integer division gives 18, a lower bound for 300 points at 16 a frame.
  EXPECT_GE(frames, 300 / 16);
  EXPECT_EQ(DecidedSkill(owner), 500u);
  EXPECT_FLOAT_EQ(ai->decision.targetPos.x, 350.0f);
}

TEST_F(BattleAIRouteTest, AnAreaAimWhosePointsAreAllDroppedTriesTheNextAlgorithm) {
  Chara* owner = At(1, kMonster, 1.0f, 1.0f);
  At(2, kParty, 2.0f, 1.0f);
  // The shape is the circle 0x26 with the bit 0x100 added, and the reach is 0, so no point can be
  // acted on from where the owner stands.
  Skill(owner, 500, 2, kOther | kListed, 0x126, 0.0f)->rangeRadius = 1.5f;  // moves to act, cannot move
  Skill(owner, 501, 2, kListed, 0x1, 5.0f);
  AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kMany);
  AddAlgo(owner, 0, 501, "", 0, BattleAI::Target::kNone);
  Think(owner);
  EXPECT_EQ(DecidedSkill(owner), 501u);
}

TEST_F(BattleAIRouteTest, AWholeThinkDecidesTheSameOnEveryRunWithTheSameDraws) {
  Chara* owner = At(1, kMonster, 3.0f, 3.0f);
  At(2, kMonster, 4.0f, 3.0f);
  At(3, kParty, 12.0f, 6.0f);
  At(4, kParty, 13.0f, 7.0f);
  At(5, kParty, 6.0f, 14.0f);
  owner->GetObject()->mov = 4;
  Skill(owner, 61, 2, kListed);
  Skill(owner, 500, 2, kOther | kListed, 0x26, 12.0f)->rangeRadius = 2.0f;
  Skill(owner, 501, 2, kOther | kListed, 0x101, 1.5f);
  Skill(owner, 502, 2, kOther | kListed, 0x1, 6.0f);
  // The percentages let the rolls lead through different algorithms over the six thinks, and the
  // last one at 100 catches what the others miss. Equal results thus cover the area aim, the
  // withdraw and the approach.
  AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kMany).percent = 40;
  AddAlgo(owner, 0, 502, "E", 0, BattleAI::Target::kRandom).percent = 50;
  AddAlgo(owner, 0, 501, "", 0, BattleAI::Target::kMostHp);
  std::vector<std::string> runs[2];
  for (auto& run : runs) {
    // The same seed gives both runs the same numbers. The source refers to this generator, so it
    // is set again for each run.
    std::mt19937 random(1234);
    battles_.randomSource = [&random] { return static_cast<uint32_t>(random()); };
    for (BattleAI::Routine* routine : owner->ai->routines) {
      // Uses and ages carry over from think to think, so the second run starts from cleared counts
      // like the first.
      for (Algo& algo : routine->algos) algo.uses = algo.elapsed = 0;
    }
    for (int think = 0; think < 6; ++think) {
      uint32_t most = 0;
      ThinkCounting(owner, &most);
      EXPECT_LE(most, BattleAI::kPointsPerFrame);
      const BattleAI::Decision& d = owner->ai->decision;
      // One line per think holds the skill, the route and the targets in order, so a difference
      // shows at which think the runs parted.
      std::string line = std::to_string(DecidedSkill(owner)) + " kind " + std::to_string(d.route.kind) + " end " +
                         std::to_string(d.route.end.x) + "," + std::to_string(d.route.end.z) + " targets";
      for (uint32_t id : TargetIds(owner)) line.append(" ").append(std::to_string(id));
      run.push_back(line);
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(BattleAIRouteTest, ACheckFunctionAnswersByItsIntegerPart) {
  const char* answers[] = {"1", "0", "2.5", "0.5", ""};
  // The answer is cut to an integer and holds if it is not 0: 2.5 gives 2 and passes, 0.5 gives 0
  // and fails. The last script has no CheckAlgoUse at all, which counts as no and is logged.
  const bool expected[] = {true, false, true, false, false};
  std::vector<chara_test::StatusRow> rows = {{"Plain"}};
  for (int i = 0; i < 5; ++i) {
    const std::string file = "checkfile" + std::to_string(i);
    rows.emplace_back("Check" + std::to_string(i), "", "", "", file);
    const std::string body = std::string(answers[i]).empty()
                                 ? battleflow_test::Function("Other", "")
                                 : battleflow_test::Function("CheckAlgoUse", "  push " + std::string(answers[i]) +
                                                                                 "\n  pop_reg 0\n");
    WriteScript("ai/ai_" + file, body);
  }
  LoadStatus(rows);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(answers[i]);
    Chara* owner = MakeChara(static_cast<uint32_t>(10 + i), "Check" + std::to_string(i), kMonster);
    Algo algo;
    algo.useCondition = BattleAI::Use::kCheckFunction;
    algo.percent = 100;
    algo.maxUses = 255;
    EXPECT_EQ(owner->ai->CheckAlgo(owner->actor, nullptr, &algo, &algo, true, 2, false), expected[i]);
  }
  EXPECT_NE(Log().find("AIファイル(ai/ai_checkfile4): AI_USE_CHECK_FUNCTIONを使用する場合はCheckAlgoUseという名前の関数が必要です。"),
            std::string::npos)
      << Log();
}

TEST_F(BattleAIRouteTest, AMovingSkillWhoseTargetIsHiddenFromTheRouteEndApproaches) {
  Chara* owner = At(1, kMonster, 1.0f, 1.0f);
  At(2, kParty, 7.0f, 1.0f);  // four units of walk bring it within reach
  owner->GetObject()->mov = 5;
  Skill(owner, 61, 2, kListed, 0x1, 0.0f);
  // Reach would be enough after the walk: 6 units apart less a reach of 2. It is the missing sight
  // from the end of the route that turns the use into an approach with 61.
  Skill(owner, 500, 2, kOther | kListed, 0x101, 2.0f, 0);  // no scene: nothing is in sight
  AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kNear);
  Think(owner);
  EXPECT_EQ(DecidedSkill(owner), 61u);
  EXPECT_TRUE(owner->ai->decision.approachOnly);
  EXPECT_NE(traces().find("ターゲット「Plain」との間に障害物あり"), std::string::npos) << traces();
  EXPECT_NE(traces().find("ターゲット「Plain」に届く？=Partway is_see=0"), std::string::npos) << traces();
  // Unable to move, the hidden target is no candidate.
  owner->GetObject()->mov = 0;
  Think(owner);
  EXPECT_EQ(owner->ai->decision.actionKind, BattleAI::ActionKind::kWait);
}

TEST_F(BattleAIRouteTest, ALineSkillIsAimedAtACharaWhoseLineHitsTheMost) {
  Chara* owner = At(1, kMonster, 1.0f, 1.0f);
  // This chara is about 13.6 units away and within the reach of 15, so it is passed over for the
  // number of hits, not for distance.
  At(2, kParty, 12.0f, 9.0f);  // alone off the line
  At(3, kParty, 1.0f, 6.0f);
  At(4, kParty, 1.0f, 11.0f);
  owner->GetObject()->mov = 2;
  Skill(owner, 500, 2, kOther | kListed, 0x14, 15.0f)->rangeRadius = 1.0f;
  AddAlgo(owner, 0, 500, "", 0, BattleAI::Target::kMany);
  Think(owner);
  ASSERT_EQ(DecidedSkill(owner), 500u);
  EXPECT_FLOAT_EQ(owner->ai->decision.targetPos.x, 1.0f);
  // The aims at 3 and at 4 lie on one line and hit the same two charas; the point taken is that of
  // the nearer one.
  EXPECT_FLOAT_EQ(owner->ai->decision.targetPos.z, 6.0f);
  EXPECT_EQ(TargetIds(owner), (std::vector<uint32_t>{3, 4}));
}

}  // namespace
