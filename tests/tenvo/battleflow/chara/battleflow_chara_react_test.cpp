/*
 * Drives a battle chara through hits, knock downs, evasions and cancelled charges, and checks the
 * animation, state machine, records and effects that result. The tests build charas with the
 * fixture's helpers, set the fields that decide the outcome, call the entry point and then step
 * Update by hand with fixed times, because a requested state is entered in a later Update. Fixture
 * members such as battles_, turnState_ and bar_, and global instances such as the flow link,
 * outlive a single table case. Loops over cases therefore put back what they changed and remove
 * their charas before the next round.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "battle/manager/battle_flow_link.h"
#include "battle/combat/battle_object.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/vfx/vfx_manager.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"
#include "tenvo/support/graphics/bench_effects.h"

namespace {

using tenvo::battle::Chara;

class BattleCharaReactTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    // These two rows are what Row(82) and Row(81) return in the tests below: 82 stands for charged
    // arts and 81 for a charged craft. They must be loaded before a test sets chargedSkill or
    // currentSkill.
    LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", 176, {SkillRowOf(82, 4, 20), SkillRowOf(81, 3, 0)});
  }
  // A chara resting idle with its wait animation.
  Chara* MakeIdle(uint32_t chrId, const std::string& row, uint32_t kind) {
    Chara* chara = MakeActing(chrId, row, kind);
    // Reset picks the state and the Update after it enters it, which starts the wait animation.
    // Without that Update a test would begin with the chara still outside its idle state.
    chara->stateMachine.Reset(Chara::kStateIdle);
    chara->Update(0.1f);
    return chara;
  }
};

TEST_F(BattleCharaReactTest, TheDamageAnimationFollowsHealthArmsChargeAndStun) {
  // The rows sit on both sides of each choice. An hp of 20 still counts as weak while 21 does not,
  // and at 21 the armed flag picks between AniBtlDamage and AniDamage. Being stunned gives the
  // weak animation even at 100 hp, and charging arts gives the battle animation to an unarmed
  // chara.
  const struct {
    const char* name;
    const char* row;
    uint32_t kind;
    int32_t hp;
    bool armed;
    bool chargingArts;
    bool stunned;
    const char* expected;
  } cases[] = {
      {"weak at exactly 20 %", "Hero", kParty, 20, true, false, false, "AniBtlDamageWeak"},
      {"armed at 21 %", "Hero", kParty, 21, true, false, false, "AniBtlDamage"},
      {"unarmed at 21 %", "Hero", kParty, 21, false, false, false, "AniDamage"},
      {"a monster is never weak", "Mob", kMonster, 20, false, false, false, "AniDamage"},
      {"weak without its weak wait", "Bare", kParty, 20, false, false, false, "AniDamage"},
      {"stunned", "Hero", kParty, 100, false, false, true, "AniBtlDamageWeak"},
      {"charging arts without its animation", "Hero", kParty, 100, false, true, false, "AniBtlDamage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* chara = MakeIdle(1, c.row, c.kind);
    StatusOf(chara).hp = c.hp;
    SetArmed(chara, c.armed);
    if (c.stunned) StatusOf(chara).stunTurns = 1;
    if (c.chargingArts) chara->chargedSkill = Row(82);
    // A null attacker and zero damage are enough here, since the animation depends on the state of
    // the chara that is hit.
    chara->StartDamageReaction(nullptr, 0);
    chara->Update(0.1f);
    EXPECT_EQ(chara->reactionMachine.GetCurrentState(), Chara::kReactionDamage);
    EXPECT_TRUE(Plays(chara, c.expected));
    // This has to be fatal, because building a std::string from a null pointer on the next check
    // would be undefined behaviour.
    ASSERT_NE(chara->damageAniName, nullptr);
    EXPECT_EQ(std::string(chara->damageAniName), c.expected);
    // The next case creates a chara with id 1 again, so the present one has to go first.
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaReactTest, AHitDuringADamageReactionRestartsItAndItsEndReturnsToTheWait) {
  Chara* chara = MakeIdle(1, "Hero", kParty);
  chara->StartDamageReaction(nullptr, 0);
  for (int frame = 0; frame < 3; ++frame) chara->Update(0.1f);
  EXPECT_EQ(chara->reactionMachine.GetFramesInState(), 3);
  // The second hit arrives after three frames in the state. One more Update then shows 1 frame
  // rather than 4, which proves that the reaction was entered anew and did not just carry on.
  chara->StartDamageReaction(nullptr, 0);
  chara->Update(0.1f);
  EXPECT_EQ(chara->reactionMachine.GetCurrentState(), Chara::kReactionDamage);
  EXPECT_EQ(chara->reactionMachine.GetFramesInState(), 1);
  // Ending the animation by hand lets the next Update see it as finished. That Update drops the
  // reaction, clears damageAniName and goes back to the wait animation.
  EndAni(chara);
  chara->Update(0.1f);
  EXPECT_EQ(chara->reactionMachine.GetRequestedState(), Chara::kReactionNone);
  EXPECT_EQ(chara->damageAniName, nullptr);
  EXPECT_TRUE(Plays(chara, "AniBtlWait"));
}

TEST_F(BattleCharaReactTest, AHitOnABusyCharaShakesItByItsResistance) {
  LoadActionRows({{"Hero", "full", 0.5f}});
  Chara* chara = MakeActing(1, "Hero", kParty);
  // The skill is set before the state is entered, so the chara is busy executing row 82 when the
  // hit comes. A busy chara keeps its action and answers with a model shake in place of the damage
  // reaction.
  chara->currentSkill = Row(82);
  chara->stateMachine.Reset(Chara::kStateExecSkill);
  chara->Update(0.1f);
  chara->StartDamageReaction(nullptr, 0);
  EXPECT_NE(chara->reactionMachine.GetRequestedState(), Chara::kReactionDamage);
  const vrx::ShakeGenerator& shake = chara->actor->modelShake;
  // A shake of 0.2 s with a period of 1/30 s makes six periods. No Update runs after the hit, so
  // the elapsed time is still zero.
  EXPECT_FLOAT_EQ(shake.duration, 0.2f);
  EXPECT_FLOAT_EQ(shake.period, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(shake.elapsed, 0.0f);
  const float expected[4] = {0.25f, 0.05f, 0.25f, 0.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(shake.amplitude[i], expected[i]) << i;
}

TEST_F(BattleCharaReactTest, AKnockDownEndsWithItsAnimationAndMinimumTimeOrAfterFourSeconds) {
  LoadActionRows({{"Hero", "full"}, {"Mob", "full", 0.0f, 1}});
  // The end is the later of the animation's end and the minimum time: 1.0 and 2.0 give 2.0, while
  // 1.5 and 0.5 give 1.5. A minimum of 9.0 with an endless animation is cut at 4.0. Turn state 6
  // outranks that limit, so holding it until 5.0 ends the knock down at 5.0.
  const struct {
    const char* name;
    const char* row;
    uint32_t kind;
    float minimum;
    float aniEnds;     // negative: never
    float turnHolds;   // turn state 6 until this time
    bool dead;
    float endsAt;
    int32_t next;
  } cases[] = {
      {"animation then minimum time", "Hero", kParty, 2.0f, 1.0f, 0.0f, false, 2.0f, Chara::kReactionGetUp},
      {"minimum time then animation", "Hero", kParty, 0.5f, 1.5f, 0.0f, false, 1.5f, Chara::kReactionGetUp},
      {"at the latest after 4 s", "Hero", kParty, 9.0f, -1.0f, 0.0f, false, 4.0f, Chara::kReactionGetUp},
      {"turn state 6 held", "Hero", kParty, 0.0f, 0.5f, 5.0f, false, 5.0f, Chara::kReactionGetUp},
      {"a dead monster that stays down", "Mob", kMonster, 0.0f, 0.5f, 0.0f, true, 0.5f, Chara::kReactionNone},
      {"a dead member gets up", "Hero", kParty, 0.0f, 0.5f, 0.0f, true, 0.5f, Chara::kReactionGetUp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* chara = MakeIdle(1, c.row, c.kind);
    if (c.dead) StatusOf(chara).hp = 0;
    // The knock down is entered directly and not through a hit, so the minimum time has to be
    // filled in by hand.
    chara->knockDownMinTime = c.minimum;
    chara->reactionMachine.Reset(Chara::kReactionKnockDown);
    float endsAt = -1.0f;
    // Twenty frames of 0.5 s reach well past the latest expected end of 5.0. If the state is never
    // left, endsAt stays at -1 and the comparison below fails instead of the loop running forever.
    for (int frame = 0; frame < 20 && endsAt < 0.0f; ++frame) {
      // The counter is read before Update, so endsAt is the time at which the deciding frame
      // began. All times in the table are multiples of 0.5 and are met exactly by the steps.
      const float time = chara->reactionMachine.stateCounter;
      turnState_.state = time < c.turnHolds ? 6 : 0;
      // The check on the playing animation keeps this from ending a different one, such as the
      // wait animation that still runs before the first Update.
      if (c.aniEnds >= 0.0f && time >= c.aniEnds && Plays(chara, "AniBtlKnockDown")) EndAni(chara);
      chara->Update(0.5f);
      if (chara->reactionMachine.GetRequestedState() != Chara::kReactionKnockDown) endsAt = time;
    }
    EXPECT_FLOAT_EQ(endsAt, c.endsAt);
    EXPECT_EQ(chara->reactionMachine.GetRequestedState(), c.next);
    if (c.next == Chara::kReactionGetUp) {
      // Entering the get-up state plays the closing animation and uses up the minimum time, so it
      // cannot carry over to a later knock down.
      chara->Update(0.5f);
      EXPECT_TRUE(Plays(chara, "AniBtlKnockDownEnd"));
      EXPECT_FLOAT_EQ(chara->knockDownMinTime, 0.0f);
      EndAni(chara);
      chara->Update(0.5f);
      EXPECT_EQ(chara->reactionMachine.GetRequestedState(), Chara::kReactionNone);
      // A dead member does get up, but it does not return to the wait animation.
      EXPECT_EQ(Plays(chara, "AniBtlWait"), !c.dead);
    }
    // MakeIdle runs an Update before the loop above sets the turn state again, so a leftover 6
    // would already affect the next case.
    turnState_.state = 0;
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaReactTest, DamageRecordsKeepTheLastSixteenHitsOfTheirKinds) {
  Chara* chara = MakeActing(1, "Hero", kParty);
  Chara* attacker = MakeActing(2, "Mob", kMonster);
  tenvo::battle::Object* object = attacker->GetObject();
  // Hits of kinds 2, 41 and 8 leave no record.
  for (int32_t kind : {2, 41, 8}) chara->AddDamageRecord(object, kind, 0);
  EXPECT_TRUE(chara->damageRecords.IsEmpty());
  // Seventeen records go into a list that keeps sixteen. The stamp comes from actionCount, so the
  // hit stamped 0 is dropped and stamps 1 to 16 remain, oldest first.
  for (int32_t i = 0; i < 17; ++i) {
    battles_.actionCount = i;
    chara->AddDamageRecord(object, i % 2 == 0 ? 11 : 46, Chara::kHitFlagLanded);
  }
  ASSERT_EQ(chara->damageRecords.GetCount(), 16u);
  EXPECT_EQ(chara->damageRecords[0].stamp, 1);
  EXPECT_EQ(chara->damageRecords[15].stamp, 16);
  // A landed attack keeps the marks; an attack without the mark clears them all.
  chara->AddDamageRecord(object, 1, Chara::kHitFlagLanded);
  EXPECT_EQ(chara->damageRecords[0].hitFlags, Chara::kHitFlagLanded);
  chara->AddDamageRecord(object, 12, Chara::kHitFlagLanded);
  chara->AddDamageRecord(object, 1, 0);
  for (const tenvo::battle::DamageRecord& record : chara->damageRecords) EXPECT_EQ(record.hitFlags, 0u);
  EXPECT_EQ(chara->damageRecords[15].kind, 1);

  // A hit the combat rules apply reaches the records through the flow link.
  tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  // The list is emptied so that the single record counted below can only come from ApplySkillHit.
  // The fixed damage of 10 takes the chara from 100 to 90 hp.
  chara->damageRecords.Clear();
  tenvo::datatable::SkillParam hit{};
  hit.effects[0].id = tenvo::battle::Object::kEffectFixedDamage;
  hit.effects[0].a = 10;
  EXPECT_EQ(chara->GetObject()->ApplySkillHit(object, &hit, Chara::kHitFlagLanded, 0, 0.0f, 0, 0),
            tenvo::battle::Object::kHitApplied);
  // The link is global and a failing ASSERT leaves the test at once, so it is removed before the
  // fatal check.
  tenvo::battle::InstallFlowLink(nullptr);
  ASSERT_EQ(chara->damageRecords.GetCount(), 1u);
  EXPECT_EQ(chara->damageRecords[0].attacker, object);
  EXPECT_EQ(chara->damageRecords[0].kind, 1);
  EXPECT_EQ(StatusOf(chara).hp, 90);
}

TEST_F(BattleCharaReactTest, AnOverkillBurstsItsEffectOnTheFieldsCommonEffects) {
  vrx::vfx::Manager vfx;
  test::SetUpBenchEffects(vfx, {"vfx/battle_sys/overkill_burst.vfx"});
  // A fatal failure inside a helper ends only that helper, so the test has to ask for it and stop
  // here itself.
  ASSERT_FALSE(HasFatalFailure());
  vrx::vfx::Manager::SetInstance(&vfx);
  auto field = std::make_unique<tenvo::fieldmap::Manager>();
  field->effects = new tenvo::EffectController(1, tenvo::fieldmap::Manager::kCommonEffectSlots);
  tenvo::fieldmap::Manager::SetInstance(field.get());
  ASSERT_TRUE(field->effects->LoadEffect(110, "battle_sys/overkill_burst", false));
  const int32_t burst = field->effects->GetSlot(110)->dataId;
  // Counts the live instances that share the burst's data id. The count is not reset between
  // cases, so the case without a burst comes first.
  const auto bursts = [&] {
    uint32_t count = 0;
    for (const tenvo::EffectController::Instance* instance : field->effects->instances) {
      if (instance->dataId == burst) ++count;
    }
    return count;
  };
  // Overkill at twice the HP left.
  LoadConstants({{16, 2}, {17, 50}});
  Chara* monster = MakeActing(1, "Mob", kMonster);
  Chara* hero = MakeActing(2, "Hero", kParty);
  tenvo::datatable::SkillParam hit{};
  hit.effects[0].id = tenvo::battle::Object::kEffectFixedDamage;
  tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  const struct {
    int32_t hp;
    int32_t damage;
    uint32_t bursts;
  } cases[] = {{10, 19, 0}, {10, 20, 1}};
  for (const auto& c : cases) {
    StatusOf(monster).hp = c.hp;
    monster->damageRecords.Clear();
    hit.effects[0].a = c.damage;
    monster->GetObject()->ApplySkillHit(hero->GetObject(), &hit, Chara::kHitFlagLanded, 0, 0.0f, 0, 0);
    EXPECT_EQ(StatusOf(monster).hp, 0) << c.damage;
    EXPECT_EQ(bursts(), c.bursts) << c.damage;
    bool overkillRecord = false;
    for (const tenvo::battle::DamageRecord& record : monster->damageRecords) overkillRecord |= record.kind == 11;
    EXPECT_EQ(overkillRecord, c.bursts != 0) << c.damage;
  }
  // The order matters: the field is unregistered before it is destroyed, and the effect manager
  // stays registered until the field is gone. No global may keep pointing at these locals once the
  // test returns.
  tenvo::battle::InstallFlowLink(nullptr);
  tenvo::fieldmap::Manager::SetInstance(nullptr);
  field.reset();
  vrx::vfx::Manager::SetInstance(nullptr);
}

TEST_F(BattleCharaReactTest, AnEvadedCraftLinksItsAttackerUntilAHitLandsOrTheAttackerGoes) {
  Chara* chara = MakeActing(1, "Hero", kParty);
  Chara* attacker = MakeActing(2, "Mob", kMonster);
  tenvo::battle::Object* object = attacker->GetObject();
  tenvo::datatable::SkillParam craft{};
  craft.kind = 2;
  // The action's stored hit check decides the outcome: flags 0 a miss, kHit a hit.
  object->hits[0].target = chara->GetObject();
  object->hitCount = 1;
  tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  // Replays the same craft with a different stored outcome, so the hit check is the one thing that
  // changes between calls.
  const auto apply = [&](uint32_t outcome) {
    object->hits[0].flags = outcome;
    chara->GetObject()->ApplySkillHit(object, &craft, Chara::kHitFlagLanded, 0, 0.0f, 0, 0);
  };
  apply(0);
  EXPECT_EQ(chara->evadedAttacker, attacker);
  apply(tenvo::battle::HitEntry::kHit);
  EXPECT_EQ(chara->evadedAttacker, nullptr);
  // Another miss sets the link again, because the removal check below needs one to clear.
  apply(0);
  tenvo::battle::InstallFlowLink(nullptr);
  ASSERT_EQ(chara->evadedAttacker, attacker);
  chara->OnCharaRemoved(attacker, attacker->actor);
  EXPECT_EQ(chara->evadedAttacker, nullptr);
}

TEST_F(BattleCharaReactTest, TheWaitAnimationFitsTheCharaAndNeverInterruptsSharedActions) {
  const struct {
    const char* name;
    int32_t state;
    int setup;  // 0 none, 1 stunned, 2 charging arts, 3 charging a craft, 4 dead
    const char* expected;
  } cases[] = {
      {"idle", Chara::kStateIdle, 0, "AniBtlWait"},
      {"stunned", Chara::kStateIdle, 1, "AniBtlStun"},
      {"charging arts", Chara::kStateIdle, 2, "AniBtlAria"},
      {"charging a craft", Chara::kStateIdle, 3, "AniBtlCharge"},
      {"dead", Chara::kStateIdle, 4, "AniSkill"},
      {"brave attack", Chara::kStateBraveAttack, 0, "AniSkill"},
      {"brave attack wait", Chara::kStateBraveAttackWait, 0, "AniSkill"},
      {"support ability", Chara::kStateSupportAbility, 0, "AniSkill"},
      {"covering", Chara::kStateCovering, 0, "AniSkill"},
      {"cover end", Chara::kStateCoverEnd, 0, "AniSkill"},
      {"interrupt skill", Chara::kStateInterruptSkill, 0, "AniSkill"},
      {"counter", Chara::kStateCounter, 0, "AniSkill"},
      {"reflect", Chara::kStateReflect, 0, "AniSkill"},
  };
  brave_.active = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* chara = MakeActing(1, "Hero", kParty);
    chara->stateMachine.Reset(c.state);
    chara->Update(0.1f);
    ASSERT_EQ(chara->GetState(), c.state);
    // The setup follows the Update, so the state is entered by an ordinary chara and the condition
    // first matters when the wait animation is chosen.
    if (c.setup == 1) StatusOf(chara).stunTurns = 1;
    if (c.setup == 2) chara->chargedSkill = Row(82);
    if (c.setup == 3) chara->chargedSkill = Row(81);
    if (c.setup == 4) StatusOf(chara).hp = 0;
    // AniSkill serves as a marker. If PlayIdleAnimation declines to act, as for a dead chara or a
    // shared action, the marker is still playing.
    chara->actor->PlayAni(tenvo::chara::Actor::ANI_THREAD_0, "AniSkill", 0.0f, 1.0f, 0);
    chara->PlayIdleAnimation(0.2f, false, false);
    EXPECT_TRUE(Plays(chara, c.expected));
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaReactTest, HitsDropSepithOnlyUnderTheActingAttackersSepithBonus) {
  LoadATBonus(1, 5, 3);
  LoadATBonus(2, 6, 3);
  // The first row meets all the conditions, and the others break one each: the bonus is not
  // active, the attacker is not the acting chara, or the bonus is a different one.
  const struct {
    const char* name;
    int32_t bonus;
    bool active;
    bool acting;
    bool drops;
  } cases[] = {{"sepith bonus", 1, true, true, true},
               {"bonus not active", 1, false, true, false},
               {"attacker not acting", 1, true, false, false},
               {"another bonus", 2, true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadATBonus(static_cast<uint8_t>(c.bonus), c.bonus == 1 ? 5 : 6, 3);
    Chara* chara = MakeIdle(1, "Mob", kMonster);
    Chara* attacker = MakeActing(2, "Hero", kParty);
    bar_.bonus->ResetAll();
    bar_.bonus->GiveBonus(attacker, nullptr, c.bonus, 0);
    // Written after GiveBonus so that the inactive case still has a bonus assigned and differs in
    // this flag alone.
    bar_.bonus->active = c.active;
    battles_.actingChara = c.acting ? attacker : nullptr;
    StatusOf(chara).sepithDrop[0] = 1;
    // The battle record belongs to a global manager, so gains from the previous case would
    // otherwise be counted again.
    tenvo::savedata::Manager::GetInstance()->battleRecord.Reset();
    chara->StartDamageReaction(attacker, 40);
    EXPECT_EQ(tenvo::savedata::Manager::GetInstance()->battleRecord.sepithGains[0] != 0, c.drops);
    // Cleared before the charas are removed, so that it does not go on pointing at the attacker.
    battles_.actingChara = nullptr;
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaReactTest, CancellingAChargeForgetsItsSkillAndMayGoIdle) {
  Chara* chara = MakeActing(1, "Hero", kParty);
  Chara* other = MakeActing(2, "Mob", kMonster);
  chara->chargedSkill = Row(82);
  chara->stateMachine.Reset(Chara::kStateCharging);
  chara->Update(0.1f);
  // Its turns on the AT bar show the aria mark, as another chara's does.
  tenvo::battle::TurnATBar::Icon* mine = bar_.NewIcon(chara);
  tenvo::battle::TurnATBar::Icon* theirs = bar_.NewIcon(other);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  mine->SetAria(1);
  theirs->SetAria(1);
  // Emptied here so that the message searched for below must come from CancelAria itself.
  capture_.Clear();
  chara->CancelAria(true, 2);
  EXPECT_EQ(mine->aria, 0);
  EXPECT_EQ(theirs->aria, 1);
  EXPECT_EQ(chara->chargedSkill, nullptr);
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateIdle);
  // No such animation function is found in this setup, so the logged lookup failure is the
  // evidence that the cancel animation was requested for chara 1.
  EXPECT_NE(Log().find("Ani関数が見つかりません (chrid=1)(btlcom.AniBtlCancelAria)"), std::string::npos) << Log();
}

}  // namespace
