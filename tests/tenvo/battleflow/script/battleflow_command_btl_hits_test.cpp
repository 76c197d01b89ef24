// The battle commands that stage hits: scripted hits on a group, hit reactions, bonus lifts, the
// hit check and its cache, the pull toward a point and its wait, survival floors and fixed
// values; and the sample content's skill functions landing their hits through them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_thread.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tools/tool_text.h"

namespace battleflow_command_btl_hits_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::HitEntry;
using tenvo::battle::Object;
using tenvo::script::CommandBtl;

constexpr uint32_t kFixedDamage = Object::kEffectFixedDamage;
// An effect that restores a fixed amount: with 10 it takes the target of the sample function
// AniBtlMend from 50 HP to 60.
constexpr uint32_t kFixedRecovery = 122;

// Builds a skill with one effect. The other slots stay zero through the value initialisation, so a
// hit carries nothing besides the effect asked for.
tenvo::datatable::SkillParam SkillOf(uint32_t effect, int32_t amount) {
  tenvo::datatable::SkillParam skill{};
  skill.id = 900;
  skill.kind = 2;
  // The row keeps effect ids in 16 bits, so an id above 65535 would lose its upper part here.
  skill.effects[0].id = static_cast<uint16_t>(effect);
  skill.effects[0].a = amount;
  return skill;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search goes on one position after the last match, so overlapping matches count as well:
  // "aa" is found twice in "aaa". The tests use the count to prove that a warning came exactly
  // once.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each test decides hit or miss itself by planting flags with Aim, then runs a battle command on a
// real script thread and looks at HP, reactions or the wait that follows.
class CommandBtlHitsTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    // A fixed damage of 10 turns the expected HP into plain subtraction. The test of the sample
    // scripts replaces this skill for each of its cases.
    skill_ = SkillOf(kFixedDamage, 10);
  }
  void TearDown() override {
    // The threads were made with actors as their owners, so they go before the field's list is
    // emptied and the base fixture comes down.
    threads_.clear();
    field_->charas.RemoveAll();
    tenvo::battle::InstallFlowLink(nullptr);
    ActionFixture::TearDown();
  }

  // A listed chara on the field, where chr ids find it.
  Chara* MakeListed(uint32_t chrId, uint32_t kind) {
    Chara* chara = MakeActing(chrId, kind == kParty ? "Hero" : "Mob", kind);
    field_->charas.PushBack(chara->actor);
    return chara;
  }

  // A chara resting idle, where a hit plays its damage reaction.
  Chara* MakeIdle(uint32_t chrId, uint32_t kind) {
    Chara* chara = MakeListed(chrId, kind);
    // The reset is followed by one update, so the machine has run in idle before a test aims a hit
    // at the chara.
    chara->stateMachine.Reset(Chara::kStateIdle);
    chara->Update(0.1f);
    return chara;
  }
  // The attacker with the current skill, its targets and the action's stored hit checks.
  void Aim(Chara* attacker, const std::vector<std::pair<Chara*, uint32_t>>& hits) {
    // The attacker keeps a pointer and the command reads the skill after Aim has returned, which
    // is why skill_ is a member and not a local.
    attacker->currentSkill = &skill_;
    Object* object = attacker->GetObject();
    // The stored checks start over, but targets are only added to: aiming the same attacker twice
    // would keep the earlier ones in its group.
    object->hitCount = 0;
    for (const auto& [target, flags] : hits) {
      attacker->targets.Add(tenvo::battle::TargetEntry{target});
      // An entry names its target by battle object, not by chara. Flags of 0 record a target that
      // belongs to the group but was missed.
      object->hits[object->hitCount++] = HitEntry{flags, 0, target->GetObject()};
    }
  }
  // Runs command 13 `index` with the arguments on a new thread of `owner` (a script "hits" whose
  // command stands on line 42); the thread lives until the test ends.
  tenvo::script::Thread* Run(tenvo::chara::Actor* owner, uint32_t index, const std::vector<std::string>& arguments) {
    vrx::script::Script* script = AssembleScript(battleflow_test::Function("Main", "  line 42\n" +
                                                                            battleflow_test::Command(index, arguments)));
    // A command that waits leaves its thread unfinished for the test to update, so the thread has
    // to outlive this call; threads_ owns it.
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", owner));
    tenvo::script::Thread* thread = threads_.back().get();
    // 77 is an answer no case expects. A command that leaves register 0 alone therefore cannot
    // pass for one that answered 0.
    thread->SetRegister(0, vrx::script::Value::FromInt(77));
    // The call runs the script up to its end or its first wait, so the effects of a command can be
    // checked as soon as Run returns.
    EXPECT_TRUE(thread->Call(script, 0, nullptr, 0));
    return thread;
  }
  static bool Reacts(const Chara* chara) {
    // Reads the requested state, because no update runs between the command and the check that
    // would make it the current one.
    return chara->reactionMachine.GetRequestedState() == Chara::kReactionDamage;
  }

  tenvo::datatable::SkillParam skill_{};
  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

TEST_F(CommandBtlHitsTest, AScriptedHitLandsOnEveryBattleCharaOfTheGroup) {
  Chara* attacker = MakeListed(1, kParty);
  Chara* first = MakeListed(100, kMonster);
  Chara* second = MakeListed(101, kMonster);
  Chara* missed = MakeListed(102, kMonster);
  Aim(attacker, {{first, HitEntry::kHit}, {second, HitEntry::kHit}, {missed, 0}});
  // With 0xFFEB the hit goes to the attacker's whole target group, and 0xFFFE makes the script's
  // owner the attacker. Each target that was hit goes from 100 to 90, while the one with flags 0
  // keeps its 100.
  Run(attacker->actor, CommandBtl::kScriptAttack, {"0xFFEB", "0xFFFE", "0", "100"});
  EXPECT_EQ(StatusOf(first).hp, 90);
  EXPECT_EQ(StatusOf(second).hp, 90);
  EXPECT_EQ(StatusOf(missed).hp, 100);
  // A single chara as the group, and an attacker that is no battle chara.
  Run(attacker->actor, CommandBtl::kScriptAttack, {"100", "0xFFFE", "0", "100"});
  // From 90 to 80: the stored check is not used up by the first command and lets the second hit
  // land as well.
  EXPECT_EQ(StatusOf(first).hp, 80);
  // 55 names no chara. Without an attacker no damage is dealt, although the target and its stored
  // check are valid.
  Run(attacker->actor, CommandBtl::kScriptAttack, {"100", "55", "0", "100"});
  EXPECT_EQ(StatusOf(first).hp, 80);
}

TEST_F(CommandBtlHitsTest, TheDamageAnimationOfAGroupWithItsOwnerWarnsOnceAndPlaysTheOthers) {
  Chara* owner = MakeIdle(1, kParty);
  Chara* plain = MakeIdle(100, kMonster);
  Chara* critical = MakeIdle(101, kMonster);
  Chara* defended = MakeIdle(102, kMonster);
  Chara* reflected = MakeIdle(103, kMonster);
  // The owner stands first in its own group and counts as hit, so the command has to pass over it
  // and still reach the targets behind it.
  Aim(owner, {{owner, HitEntry::kHit},
              {plain, HitEntry::kHit},
              {critical, HitEntry::kHit | HitEntry::kCritical},
              {defended, HitEntry::kHit | HitEntry::kDefended},
              {reflected, HitEntry::kHit | HitEntry::kReflected}});
  // Drops what the set-up printed, so the count below covers this one command.
  capture_.Clear();
  Run(owner->actor, CommandBtl::kDamageAnime, {"0xFFEB", "1"});
  EXPECT_EQ(Count(capture_.StandardOutput(), "ani(42): 自分へ btl_damage_anime() を使用することは来ません。"), 1u) << Log();
  EXPECT_FALSE(Reacts(owner));
  // A critical hit plays the reaction just as a plain one does. Defended and reflected targets
  // stay still although their kHit bit is set.
  EXPECT_TRUE(Reacts(plain));
  EXPECT_TRUE(Reacts(critical));
  EXPECT_FALSE(Reacts(defended));
  EXPECT_FALSE(Reacts(reflected));
  // Without a battle chara of its own the script has no attacker: nothing happens.
  Chara* later = MakeIdle(104, kMonster);
  owner->targets.Add(tenvo::battle::TargetEntry{later});
  // The target is in the owner's group, but a thread started with a null owner has no chara whose
  // skill and hit checks could be used.
  Run(nullptr, CommandBtl::kDamageAnime, {"104", "1"});
  EXPECT_FALSE(Reacts(later));
}

TEST_F(CommandBtlHitsTest, TheBonusLiftsOnlyHitTargetsThatAreDown) {
  Chara* owner = MakeIdle(1, kParty);
  Chara* stunned = MakeIdle(100, kMonster);
  Chara* standing = MakeIdle(101, kMonster);
  Chara* missedDown = MakeIdle(102, kMonster);
  Chara* goingUp = MakeIdle(103, kMonster);
  for (Chara* chara : {stunned, missedDown, goingUp}) {
    // Current and requested both stand on the stun, so the chara is down and will stay down.
    // Changing requested alone is what sets goingUp apart.
    chara->stateMachine.stack[0].current = chara->stateMachine.stack[0].requested = Chara::kStateStun;
  }
  // Down now, but already asked to stand.
  goingUp->stateMachine.stack[0].requested = Chara::kStateIdle;
  // One target meets all conditions; each of the others lacks one: standing is not down,
  // missedDown was not hit and goingUp is about to leave the state.
  Aim(owner, {{stunned, HitEntry::kHit}, {standing, HitEntry::kHit}, {missedDown, 0}, {goingUp, HitEntry::kHit}});
  Run(owner->actor, CommandBtl::kDamageBonus, {"0xFFEB", "1.5", "3"});
  // The second argument becomes the least time the target stays down, and the lift shows as a new
  // knock-down reaction.
  EXPECT_FLOAT_EQ(stunned->knockDownMinTime, 1.5f);
  EXPECT_EQ(stunned->reactionMachine.GetRequestedState(), Chara::kReactionKnockDown);
  // Time and reaction are both checked, since a target that is passed over must keep its old
  // values in full and not merely skip the animation.
  for (const Chara* chara : {standing, missedDown, goingUp}) {
    EXPECT_FLOAT_EQ(chara->knockDownMinTime, 0.0f);
    EXPECT_NE(chara->reactionMachine.GetRequestedState(), Chara::kReactionKnockDown);
  }
}

TEST_F(CommandBtlHitsTest, TheHitCheckAnswersTheCheckWordAndItsCacheCanBeEmptied) {
  Chara* attacker = MakeListed(1, kParty);
  Chara* plain = MakeListed(100, kMonster);
  Chara* critical = MakeListed(101, kMonster);
  Chara* reflected = MakeListed(102, kMonster);
  Aim(attacker, {{plain, HitEntry::kHit},
                 {critical, HitEntry::kHit | HitEntry::kCritical},
                 {reflected, HitEntry::kHit | HitEntry::kReflected}});
  struct Case {
    const char* attacker;
    const char* target;
    int32_t expected;
  };
  // The answer is a word of bits: 0x1 for the hit, 0x2 more for a critical one, giving 0x3, and
  // 0x20 more for a reflected one, giving 0x21. An unknown chara on either side answers 0.
  const Case cases[] = {
      {"1", "100", 0x1}, {"1", "101", 0x3}, {"1", "102", 0x21}, {"1", "55", 0}, {"55", "100", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attacker << " on " << c.target);
    // The thread has no owner here: both charas come from the arguments, so the check works from a
    // script that belongs to nobody.
    EXPECT_EQ(vrx::script::Value(Run(nullptr, CommandBtl::kCheckHit, {c.attacker, c.target})->GetRegister(0)).GetInt(),
              c.expected);
  }
  Run(nullptr, CommandBtl::kClearHitCache, {"1"});
  EXPECT_EQ(attacker->GetObject()->hitCount, 0u);
  // Once the count is 0, the lookup no longer finds a target that had an entry a moment ago.
  EXPECT_EQ(attacker->GetObject()->FindHitEntry(plain->GetObject()), nullptr);
}

TEST_F(CommandBtlHitsTest, TheAbsorbClampsItsAnglesOnceAndPullsTheHitTargets) {
  Chara* owner = MakeListed(1, kParty);
  // Three different coordinates, so a swapped axis would show in the comparison below.
  owner->actor->GetTransform()->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
  Chara* hit = MakeListed(100, kMonster);
  Chara* missed = MakeListed(101, kMonster);
  Aim(owner, {{hit, HitEntry::kHit}, {missed, 0}});
  capture_.Clear();
  // In order: the pulling chara, the point, the speed 2.5, the duration 0.5, the start and end
  // angles and a last 0. 120 is held to 90 and -200 to -90, and two angles out of range still give
  // one warning.
  Run(owner->actor, CommandBtl::kAbsorb, {"0xFFFE", "0xFFFE", "2.5", "0.5", "120", "-200", "0"});
  EXPECT_EQ(Count(capture_.StandardOutput(), "ani(42): btl_ablsorb()の角度に指定出来るのは 90 ～ -90 です。"), 1u) << Log();
  chara_test::ExpectNear(hit->knockBack.source, vmath::Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_FLOAT_EQ(hit->knockBack.duration, 0.5f);
  EXPECT_FLOAT_EQ(hit->knockBack.speed, 2.5f);
  EXPECT_FLOAT_EQ(hit->knockBack.startAngle, 90.0f);
  EXPECT_FLOAT_EQ(hit->knockBack.endAngle, -90.0f);
  // -1 is the duration of a chara without a timed pull, so the missed target was left alone.
  EXPECT_FLOAT_EQ(missed->knockBack.duration, -1.0f);
  // Angles within the range say nothing; outside a turn battle nothing is pulled.
  capture_.Clear();
  battles_.turnBattleActive = 0;
  // 90 and -90 are the limits themselves and still allowed. The speed differs from the first call,
  // so finding 2.5 afterwards shows that the earlier pull was not overwritten.
  Run(owner->actor, CommandBtl::kAbsorb, {"0xFFFE", "0xFFFE", "7.0", "3.0", "90", "-90", "0"});
  EXPECT_EQ(Log().find("btl_ablsorb"), std::string::npos);
  EXPECT_FLOAT_EQ(hit->knockBack.speed, 2.5f);
  battles_.turnBattleActive = 1;
  // Without an owner, 0xFFFE is the pulling chara's own place.
  owner->actor->GetTransform()->position = vmath::Vector3(4.0f, 5.0f, 6.0f);
  // Chara 1 is named outright because there is no owner to stand for it. It was moved first, so
  // the point read now can be told from the one of the first call.
  Run(nullptr, CommandBtl::kAbsorb, {"1", "0xFFFE", "1.0", "1.0", "0", "0", "0"});
  chara_test::ExpectNear(hit->knockBack.source, vmath::Vector3(4.0f, 5.0f, 6.0f));
}

TEST_F(CommandBtlHitsTest, TheWaitForThePullLastsWhileAHitTargetIsPulledForASetTime) {
  Chara* owner = MakeListed(1, kParty);
  Chara* hit = MakeListed(100, kMonster);
  Aim(owner, {{hit, HitEntry::kHit}});
  const std::vector<std::string> wait = {"0xFFFE"};

  // A duration of 0 is kept as -1: nothing to wait for.
  Run(owner->actor, CommandBtl::kAbsorb, {"0xFFFE", "0xFFFE", "1.0", "0.0", "0", "0", "0"});
  EXPECT_FLOAT_EQ(hit->knockBack.duration, -1.0f);
  // A pull without a set time must not hold the script, or the wait would have no end to reach.
  EXPECT_FALSE(tenvo::script::IsWaiting(Run(owner->actor, CommandBtl::kWaitAbsorb, wait)));

  // A positive duration: the target's own update pulls it toward the point at the given speed
  // and runs the pull out; the wait lasts until then.
  owner->actor->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 0.0f);
  hit->actor->GetTransform()->position = vmath::Vector3(10.0f, 0.0f, 0.0f);
  Run(owner->actor, CommandBtl::kAbsorb, {"0xFFFE", "0xFFFE", "3.0", "0.5", "0", "0", "0"});
  tenvo::script::Thread* thread = Run(owner->actor, CommandBtl::kWaitAbsorb, wait);
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  // Half of the 0.5 passes. At speed 3.0 the target covers 0.75 toward the origin, from 10 to
  // 9.25.
  hit->UpdateKnockBack(0.25f);
  EXPECT_FLOAT_EQ(hit->actor->GetTransform()->position.x, 9.25f);
  // The wait is tested again in the thread's own update. 0.25 of the pull is left, so the script
  // stays where it is.
  thread->Update(1.0f / 30.0f);
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  // The second 0.25 uses up the duration. The thread notices at its next update, so the order of
  // these two lines matters.
  hit->UpdateKnockBack(0.25f);
  thread->Update(1.0f / 30.0f);
  EXPECT_FALSE(tenvo::script::IsWaiting(thread));
  EXPECT_EQ(thread->GetRunState(), 0u);

  // A chara that no longer resolves ends the wait at once.
  hit->knockBack.duration = 0.5f;
  // The duration was set by hand and no update runs it down, so the lookup of the chara is all
  // that can end this wait.
  thread = Run(owner->actor, CommandBtl::kWaitAbsorb, {"1"});
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  // Outside a turn battle chr id 1 no longer resolves, although the chara itself still exists.
  battles_.turnBattleActive = 0;
  thread->Update(1.0f / 30.0f);
  EXPECT_EQ(thread->GetRunState(), 0u);
  battles_.turnBattleActive = 1;
  EXPECT_FALSE(tenvo::script::IsWaiting(Run(owner->actor, CommandBtl::kWaitAbsorb, {"55"})));
}

TEST_F(CommandBtlHitsTest, SurvivalFloorsAndFixedValuesTakeTheirShareOfTheMaximumHp) {
  Chara* chara = MakeListed(1, kParty);
  Object* object = chara->GetObject();
  struct Case {
    const char* what;
    uint32_t index;
    int32_t maxHp;
    std::vector<std::string> arguments;
    int32_t appended;  // -1: nothing appended
  };
  // Shares are cut to whole HP: 10 percent of 1234 is 123.4 and gives 123, 50 percent of 999 gives
  // 499. 99999 times 100000 is 9999900000, too large for 32 bits, before the division by 100
  // brings it to 99999000, so the product needs 64 bits.
  const Case cases[] = {
      {"survival as given", CommandBtl::kSetSurvival, 1234, {"0", "1", "10", "7"}, 10},
      {"survival in percent", CommandBtl::kSetSurvival, 1234, {"1", "1", "10", "7"}, 123},
      {"survival past 32 bits", CommandBtl::kSetSurvival, 99999, {"1", "1", "100000"}, 99999000},
      {"survival of another mode", CommandBtl::kSetSurvival, 1234, {"3", "1", "10"}, -1},
      {"survival of a chara without one", CommandBtl::kSetSurvival, 1234, {"0", "55", "10"}, -1},
      {"a fixed value", CommandBtl::kQueueFixedValue, 999, {"1", "50", "0"}, 50},
      {"a fixed value in percent", CommandBtl::kQueueFixedValue, 999, {"1", "50", "1"}, 499},
      {"a fixed value past 32 bits", CommandBtl::kQueueFixedValue, 99999, {"1", "100000", "1"}, 99999000},
      {"a fixed value of a chara without one", CommandBtl::kQueueFixedValue, 999, {"55", "50", "0"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one object, so both lists are emptied first; otherwise the counts would add
    // up from case to case.
    object->holdHp.RemoveAll();
    object->forcedValues.RemoveAll();
    StatusOf(chara).maxHp = c.maxHp;
    Run(nullptr, c.index, c.arguments);
    const bool survival = c.index == CommandBtl::kSetSurvival;
    const uint64_t count = survival ? object->holdHp.GetCount() : object->forcedValues.GetCount();
    // This has to be an ASSERT: the lines below read element 0, which exists only if the count is
    // right.
    ASSERT_EQ(count, c.appended < 0 ? 0u : 1u);
    if (c.appended < 0) continue;
    EXPECT_EQ(survival ? object->holdHp[0].minHp : object->forcedValues[0], c.appended);
    if (survival) {
      // The optional fourth argument is a scenario flag kept with the floor; a call without it
      // stores 0.
      EXPECT_EQ(object->holdHp[0].scenarioFlag, c.arguments.size() > 3 ? 7u : 0u);
    }
  }
  // Mode 2 empties the floors.
  Run(nullptr, CommandBtl::kSetSurvival, {"0", "1", "5"});
  Run(nullptr, CommandBtl::kSetSurvival, {"2", "1"});
  EXPECT_TRUE(object->holdHp.IsEmpty());
}

// The sample content's skill functions stage their hits with commands 13 0 and 13 1: run on a
// battle chara with a target, the hit lands and the target reacts.
TEST_F(CommandBtlHitsTest, TheSampleSkillFunctionsLandTheirHitsOnTheTarget) {
  // The test reads the scripts of the sample content and runs them as they are, so it also depends
  // on the function names in those files.
  struct Case {
    const char* file;
    const char* function;
    uint32_t effect;
    int32_t hpAfter;
    bool reacts;
  };
  const Case cases[] = {
      {"ani/chr000", "AniBtlAttack", kFixedDamage, 40, true},
      {"ani/chr000", "AniBtlRisingEdge", kFixedDamage, 40, true},
      {"ani/mon000", "AniBtlAttack", kFixedDamage, 40, true},
      {"ani/btlmagic", "AniBtlMend", kFixedRecovery, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << "." << c.function);
    std::string text;
    ASSERT_TRUE(tools::ReadTextFile(std::string(tenvo_test::SampleScriptsFolder()) + "/" + c.file + ".txt", &text));
    vrx::script::Script* script = AssembleScript(text);
    Chara* user = MakeIdle(1, kParty);
    // The recovery is aimed at a party member and the damage at a monster, so each function meets
    // the side it is meant for.
    Chara* target = MakeIdle(100, c.effect == kFixedRecovery ? kParty : kMonster);
    // Starting from 50 leaves room in both directions: 10 damage gives 40 and 10 recovery gives
    // 60.
    StatusOf(target).hp = 50;
    skill_ = SkillOf(c.effect, 10);
    Aim(user, {{target, HitEntry::kHit}});
    tenvo::script::Thread thread("skill", user->actor);
    // Called by name because one file can hold several functions; chr000 supplies two of the
    // cases.
    ASSERT_TRUE(thread.CallByName(script, c.function, nullptr, 0));
    EXPECT_EQ(StatusOf(target).hp, c.hpAfter);
    EXPECT_EQ(Reacts(target), c.reacts);
    // The next pass makes charas 1 and 100 again, so the old ones leave both lists before a lookup
    // by chr id could find them.
    user->currentSkill = nullptr;
    field_->charas.RemoveAll();
    battles_.RemoveAllCharas();
  }
}

}  // namespace
}  // namespace battleflow_command_btl_hits_test
