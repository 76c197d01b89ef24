// The battle manager's insert queue: the order its entries run in, what starting one asks of its
// chara, and what the end of an action queues.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"

namespace {

using tenvo::battle::Chara;
using tenvo::battle::Manager;
using Entry = tenvo::battle::Manager::InsertEntry;

// Records each chara and reason passed to the support trigger hook. It is a static behind a
// function so that a lambda without captures can reach it; SetUp empties it for each test.
std::vector<std::pair<Chara*, int32_t>>& Asked() {
  static std::vector<std::pair<Chara*, int32_t>> asked;
  return asked;
}

// Gives the tests a party chara and a monster with loaded skills. The tests step the queue by hand
// through ProcessInsertQueue and set insertDone themselves where a chara's inserted action should
// count as finished.
class BattleInsertQueueTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    // The reflection's Ani function keeps its first value in the global "first".
    for (const char* name : {"refl0", "refl1", "refl2"}) {
      // The globals are numbered in order of declaration, so "first" is index 1. The endless wait
      // keeps the function running after it has stored the value.
      WriteScript(std::string("ani/") + name,
                  "global is_armed\nglobal first\nfunction AniReflect\n  param a\n  param b\n  param c\n"
                  "  push_local -4\n  pop_global 1\nloop:\n  push 1.0\n  command 0 7 1\n  drop_values 1\n"
                  "  jump loop\n  return\n");
    }
    // Each reflector name has a script of its own, so the three can be told apart.
    LoadActionRows({{"Hero", "full"}, {"Mob", "full"}, {"R0", "refl0"}, {"R1", "refl1"}, {"R2", "refl2"}});
    table_test::Row attack = SkillRowOf(62, 1, 0, 0x1);
    attack.Flags(8, "E").F32(36, 1.5f).U16(48, 1);
    table_test::Row reflect = SkillRowOf(67, 5, 0);
    // A started reflection runs the function named here, the looping one written above.
    reflect.Str(144, "AniReflect");
    LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", 176, {attack, SkillRowOf(66, 1, 0, 0x1), reflect});
    hero_ = MakeActing(1, "Hero", kParty);
    mob_ = MakeActing(2, "Mob", kMonster);
    // A constant 0 makes the chance rolls repeatable, so a counter rate of 100 is sure to pass.
    battles_.randomSource = [] { return 0u; };
    Asked().clear();
  }
  void TearDown() override {
    // The hook is static and would stay installed for later tests.
    Manager::supportTriggerHook = nullptr;
    battles_.randomSource = nullptr;
    // Entries hold plain pointers to charas and to ability rows that were locals of the test body
    // and are gone by now, so they are dropped before the fixture is taken down.
    battles_.insertQueue.Clear();
    battles_.actingChara = nullptr;
    ActionFixture::TearDown();
  }
  // Reset only requests the idle state; the update enters it, which leaves the chara ready to take
  // an inserted action.
  static void Idle(Chara* chara) {
    chara->stateMachine.Reset(Chara::kStateIdle);
    chara->Update(0.1f);
  }
  static size_t Count(const std::string& text, const std::string& line) {
    size_t count = 0;
    // The search resumes one character after a hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
  }

  Chara* hero_ = nullptr;
  Chara* mob_ = nullptr;
};

TEST_F(BattleInsertQueueTest, ASupportAbilityQueuedLastRunsBeforeTwoInsertedSkills) {
  Chara* x = MakeActing(3, "Mob", kMonster);
  Chara* y = MakeActing(4, "Mob", kMonster);
  for (Chara* chara : {hero_, x, y}) Idle(chara);
  std::vector<uint8_t> row(56, 0);
  battles_.InsertSkill(x, Row(62), nullptr);
  battles_.InsertSkill(y, Row(62), nullptr);
  // The entry keeps only a pointer to the row's bytes, so the vector has to live until the queue
  // is done with it.
  battles_.AppendInsert(Entry{hero_, nullptr, Manager::kInsertSupportAbility, nullptr, 0, row.data()});
  ASSERT_EQ(battles_.insertQueue[0].chara, hero_);

  // The ability's first step runs in the frame it starts (with nobody to support it is over).
  battles_.ProcessInsertQueue();
  EXPECT_EQ(hero_->insertDone, 1);
  // The ability is already over, yet X has to wait: a finished entry is retired on the next call,
  // which then starts the one behind it.
  EXPECT_EQ(x->stateMachine.depth, 0);
  battles_.ProcessInsertQueue();
  EXPECT_EQ(x->stateMachine.GetRequestedState(), Chara::kStateInterruptSkill);
  EXPECT_EQ(x->insertSkill, Row(62));
  EXPECT_EQ(y->stateMachine.depth, 0);
  battles_.ProcessInsertQueue();
  EXPECT_EQ(y->stateMachine.depth, 0);  // X has not finished
  // Set by hand in place of playing the skill to its end; the queue looks at this mark before it
  // goes on to Y.
  x->insertDone = 1;
  battles_.ProcessInsertQueue();
  EXPECT_EQ(y->stateMachine.GetRequestedState(), Chara::kStateInterruptSkill);
  y->insertDone = 1;
  battles_.ProcessInsertQueue();
  EXPECT_TRUE(battles_.insertQueue.IsEmpty());
}

// Unlike inserted skills, which run one after another, neighbouring reflections all start in a
// single pass. Each gets its place among them, 0 to 2, and its script function receives that
// number as a float.
TEST_F(BattleInsertQueueTest, ThreeReflectionsStartTogetherWithTheirOrdinals) {
  Chara* reflectors[3] = {MakeActing(5, "R0", kMonster), MakeActing(6, "R1", kMonster), MakeActing(7, "R2", kMonster)};
  for (Chara* chara : reflectors) {
    Idle(chara);
    battles_.AppendInsert(Entry{chara, nullptr, Manager::kInsertReflect, nullptr});
  }
  battles_.ProcessInsertQueue();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reflectors[i]->reflectIndex, i);
    // The pass only requests the state; this update enters it and starts AniReflect, without which
    // the global read below would not be set.
    reflectors[i]->Update(0.1f);
    EXPECT_EQ(reflectors[i]->GetState(), Chara::kStateReflect);
  }
  const uint32_t first = reflectors[2]->actor->aniScript->GetGlobalValues()[1];
  EXPECT_EQ(first, vrx::script::Value::FromFloat(2.0f).GetWord());
  EXPECT_NE(battleLog().find("0:+--- 反射実行(R2) --------------------"), std::string::npos) << battleLog();
}

TEST_F(BattleInsertQueueTest, ARevivalRunsOnlyForACharaStillDown) {
  // The living case comes first because its entry is discarded at once, leaving the queue empty.
  // The revival of the fallen chara stays queued as started and would block an entry behind it.
  for (const bool dead : {false, true}) {
    Idle(hero_);
    StatusOf(hero_).hp = dead ? 0 : 100;
    battles_.AppendInsert(Entry{hero_, nullptr, Manager::kInsertRevive, nullptr});
    battles_.ProcessInsertQueue();
    EXPECT_EQ(battles_.insertQueue.IsEmpty(), !dead) << dead;
    EXPECT_EQ(hero_->stateMachine.GetRequestedState(), dead ? Chara::kStateResurrectItem : Chara::kStateIdle);
  }
}

TEST_F(BattleInsertQueueTest, AKnockedDownCharaHoldsTheQueueAndAFullStackRetiresItsEntry) {
  Idle(mob_);
  mob_->reactionMachine.Reset(Chara::kReactionKnockDown);
  mob_->reactionMachine.Update(0.0f);
  battles_.AppendInsert(Entry{mob_, nullptr, Manager::kInsertCounter, nullptr});
  capture_.Clear();
  battles_.ProcessInsertQueue();
  battles_.ProcessInsertQueue();
  // Each held pass calls this script function, which cannot be found here, so two error lines
  // prove that both passes were held.
  EXPECT_EQ(Count(capture_.StandardOutput(), "スクリプト関数名が不正 (btlcom.AniBtlPauseFilterOff)"), 2u) << Log();
  EXPECT_EQ(battles_.insertQueue[0].state, Manager::kInsertWaiting);
  mob_->reactionMachine.Reset(Chara::kReactionNone);
  mob_->reactionMachine.Update(0.0f);
  battles_.ProcessInsertQueue();
  EXPECT_EQ(mob_->stateMachine.GetRequestedState(), Chara::kStateCounter);
  // Takes the counter's level off again; with it still on the stack, the third push below would
  // not fit.
  mob_->stateMachine.PopState();

  // Three levels in use: the counter cannot be pushed and leaves the queue at once.
  ASSERT_TRUE(mob_->stateMachine.PushState(Chara::kStateWaitCamera));
  ASSERT_TRUE(mob_->stateMachine.PushState(Chara::kStateWaitCamera));
  ASSERT_TRUE(mob_->stateMachine.PushState(Chara::kStateWaitCamera));
  // The first counter's entry is still in the queue as started and would keep the next ones
  // waiting.
  battles_.insertQueue.Clear();
  battles_.AppendInsert(Entry{mob_, nullptr, Manager::kInsertCounter, nullptr});
  battles_.AppendInsert(Entry{hero_, nullptr, Manager::kInsertDeathCamera, nullptr});
  battles_.ProcessInsertQueue();
  EXPECT_NE(battleLog().find("3:Insert queue: the state stack of chara 2 is full; an entry of kind 4 is dropped"),
            std::string::npos)
      << battleLog();
  // Dropping the counter does not cost a pass: the death camera behind it starts in the same call.
  ASSERT_EQ(battles_.insertQueue.GetCount(), 1u);
  EXPECT_EQ(battles_.insertQueue[0].state, Manager::kInsertStarted);
  EXPECT_EQ(hero_->stateMachine.GetRequestedState(), Chara::kStateDeathInterrupt);
}

TEST_F(BattleInsertQueueTest, AfterAnActionOnlyTheFirstCounterQueuesAndABlockedSupporterIsNeverAsked) {
  // The mob attacks the hero and an ally, who both could counter; a second monster is held.
  Chara* ally = MakeActing(3, "Hero", kParty);
  Chara* other = MakeActing(4, "Mob", kMonster);
  Chara* held = MakeActing(5, "Mob", kMonster);
  for (Chara* chara : {hero_, mob_, ally, other, held}) Idle(chara);
  // This condition is what keeps the held monster from being asked for support.
  tenvo::battle::ConditionEntry bound;
  bound.type = 23;
  bound.level = 1;
  held->GetObject()->conditions.entries.Add(bound);
  // Both may counter the mob, and with the roll fixed at 0 a rate of 100 succeeds for both, so
  // only the rule of one counter per action keeps the ally out.
  for (Chara* chara : {hero_, ally}) {
    chara->counterTarget = mob_;
    chara->GetObject()->counterRate = 100;
  }
  Manager::supportTriggerHook = [](Chara* chara, int32_t reason) {
    Asked().emplace_back(chara, reason);
    // Refusing every request keeps support entries out of the queue, so the count below covers the
    // counter alone.
    return false;
  };
  battles_.actingChara = mob_;
  mob_->currentSkill = Row(62);
  // The order of the targets decides who counters: the hero is listed first.
  mob_->targets.Add(tenvo::battle::TargetEntry{hero_, 0, 0});
  mob_->targets.Add(tenvo::battle::TargetEntry{ally, 0, 0});

  // A charge that only began queues nothing.
  mob_->chargedSkill = Row(62);
  battles_.ProcessAfterAction(mob_);
  EXPECT_TRUE(battles_.insertQueue.IsEmpty());
  EXPECT_TRUE(Asked().empty());

  mob_->chargedSkill = nullptr;
  battles_.ProcessAfterAction(mob_);
  ASSERT_EQ(battles_.insertQueue.GetCount(), 1u);
  EXPECT_EQ(battles_.insertQueue[0].chara, hero_);
  EXPECT_EQ(battles_.insertQueue[0].kind, Manager::kInsertCounter);
  ASSERT_FALSE(Asked().empty());
  for (const auto& [chara, reason] : Asked()) EXPECT_NE(chara, held) << reason;
  // The acting chara itself is asked last, with reason 7.
  EXPECT_EQ(Asked().back(), std::make_pair(mob_, 7));

  // The start of a craft (the manager's step before an action) asks the mob's allies (reason 4),
  // never the held one.
  Asked().clear();
  // A copy is altered, so row 62 in the loaded table keeps its own kind.
  tenvo::datatable::SkillParam craft = *Row(62);
  craft.kind = 2;
  mob_->currentSkill = &craft;
  battles_.RunPreAction();
  ASSERT_FALSE(Asked().empty());
  EXPECT_EQ(Asked()[0], std::make_pair(other, 4));
  for (const auto& [chara, reason] : Asked()) EXPECT_NE(chara, held) << reason;
}

// After an action a chara that keeps reflected hits plays them back, unless one came from an
// attacker that has fallen.
TEST_F(BattleInsertQueueTest, AfterAnActionACharaKeepingReflectedHitsPlaysThemBack) {
  Chara* other = MakeActing(3, "Mob", kMonster);
  for (Chara* chara : {hero_, mob_, other}) Idle(chara);
  battles_.actingChara = mob_;
  mob_->currentSkill = Row(62);
  struct Case {
    const char* name;
    bool attackerFallen;
    bool reflects;
  };
  for (const Case& c : {Case{"from a standing attacker", false, true}, Case{"from a fallen one", true, false}}) {
    // The entry queued by the standing case would otherwise still be found in the second one.
    battles_.insertQueue.Clear();
    StatusOf(other).hp = c.attackerFallen ? 0 : 10;
    hero_->GetObject()->reflectQueue.Clear();
    hero_->GetObject()->reflectQueue.PushBack(tenvo::battle::Object::ReflectEntry{other->actor, Row(62), 100});
    battles_.ProcessAfterAction(mob_);
    bool reflect = false;
    // The queue is searched for the hero's reflection instead of being counted, since the action
    // may queue other entries as well.
    for (const Entry& entry : battles_.insertQueue) {
      reflect = reflect || (entry.chara == hero_ && entry.kind == Manager::kInsertReflect);
    }
    EXPECT_EQ(reflect, c.reflects) << c.name;
  }
  hero_->GetObject()->reflectQueue.Clear();
}

// Four entries go in and three remain: the mob's strike is removed, while its other ability and
// its reflection stay. The hero's entry uses the same strike row and survives, so the row alone
// does not decide; the entry must also belong to the fallen chara.
TEST_F(BattleInsertQueueTest, AFallenCharaLosesOnlyItsQueuedStrikesAtTheActor) {
  std::vector<uint8_t> strike(56, 0);
  // The two rows differ in this byte alone, 3 for the strike and 4 for the aid.
  strike[3] = 3;
  std::vector<uint8_t> aid(56, 0);
  aid[3] = 4;
  battles_.AppendInsert(Entry{mob_, nullptr, Manager::kInsertSupportAbility, nullptr, 0, strike.data()});
  battles_.AppendInsert(Entry{mob_, nullptr, Manager::kInsertSupportAbilitySelf, nullptr, 0, aid.data()});
  battles_.AppendInsert(Entry{mob_, nullptr, Manager::kInsertReflect, nullptr});
  battles_.AppendInsert(Entry{hero_, nullptr, Manager::kInsertSupportAbility, nullptr, 0, strike.data()});
  battles_.NotifyCharaDefeated(mob_);
  ASSERT_EQ(battles_.insertQueue.GetCount(), 3u);
  // The order left is by kind, not by time of queueing: the support ability added last leads, and
  // the reflection stands before the self ability that was added ahead of it.
  EXPECT_EQ(battles_.insertQueue[0].chara, hero_);
  EXPECT_EQ(battles_.insertQueue[1].kind, Manager::kInsertReflect);
  EXPECT_EQ(battles_.insertQueue[2].kind, Manager::kInsertSupportAbilitySelf);
}

}  // namespace
