/*
 * Drives battle charas frame by frame through stun, freeze, defeat, revival and leaving, and
 * checks the final state together with the CP, conditions and counters changed on the way. A test
 * sets hit points, gauges or a state directly, then calls Update, where a requested state is
 * entered on a following frame. Animations are ended by hand, so the steps that wait for one stay
 * put until the test lets them go. The battle manager, the achievement works and the save data are
 * shared by the cases of a test, so loops remove their charas and reset the counts they compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "achievement/achievement_manager.h"
#include "battle/combat/battle_condition.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/vfx/vfx_instance.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "savedata/savedata_manager.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"
#include "tenvo/support/tactical_bonus_rows.h"

namespace {

using tenvo::battle::Chara;

// "Hero", "Mob" and "Rare" have the full set of animations, while "Bare" lacks the defeat one. The
// letters at the end of the "Hero" and "Rare" rows set those two apart from "Mob".
class BattleCharaDefeatTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    LoadActionRows(
        {{"Hero", "full", 0.0f, 0, "E"}, {"Mob", "full"}, {"Rare", "full", 0.0f, 0, "", "P"}, {"Bare", "bare"}});
    LoadConstants({{23, 100}});
    tenvo::achievement::Manager::SetInstance(&works_);
    works_.Initialize();
    // The works are zeroed so that the tests can compare them with plain kill counts.
    for (int32_t work : {82, 87, 91}) tenvo::achievement::WriteWork(work, 0);
  }
  void TearDown() override {
    // The manager is a member of this fixture, so the global pointer is cleared before the member
    // is destroyed.
    tenvo::achievement::Manager::SetInstance(nullptr);
    ActionFixture::TearDown();
  }
  Chara* MakeIdle(uint32_t chrId, const std::string& row, uint32_t kind) {
    Chara* chara = MakeActing(chrId, row, kind);
    // Reset only asks for the state; the one Update after it enters idle, which is where Defeat
    // has to start from.
    chara->stateMachine.Reset(Chara::kStateIdle);
    chara->Update(0.1f);
    return chara;
  }
  // Defeats the idle chara: the frame that sends it dying and the frame that enters its defeat.
  static void Defeat(Chara* chara) {
    StatusOf(chara).hp = 0;
    chara->Update(0.1f);
    chara->Update(0.1f);
    // A fatal failure here leaves only this helper, and the calling test goes on with its next
    // line.
    ASSERT_EQ(chara->GetState(), Chara::kStateDying);
  }

  tenvo::achievement::Manager works_;
};

TEST_F(BattleCharaDefeatTest, AStunOutlastsAKnockDownAndTheReleasedCharaActsAgain) {
  Chara* chara = MakeIdle(1, "Hero", kParty);
  StatusOf(chara).stunThreshold = 10;
  // A gauge equal to the threshold is already enough for a stun; it need not go past it.
  StatusOf(chara).stunGauge = 10;
  chara->Update(0.1f);
  chara->Update(0.1f);
  EXPECT_EQ(chara->GetState(), Chara::kStateStun);
  EXPECT_TRUE(Plays(chara, "AniBtlStun"));
  // The combat rules' stun start stands in: one stun turn, the gauge emptied.
  StatusOf(chara).stunGauge = 0;
  StatusOf(chara).stunTurns = 1;
  // Reactions run on a machine of their own, so the chara can be knocked down while its main state
  // remains the stun.
  chara->reactionMachine.Reset(Chara::kReactionKnockDown);
  chara->Update(0.1f);
  // The stun turns are used up while the chara still lies on the ground. It must stay in the stun
  // state for as long as the knock-down animation has not ended.
  StatusOf(chara).stunTurns = 0;
  for (int frame = 0; frame < 5; ++frame) chara->Update(0.1f);
  EXPECT_EQ(chara->GetState(), Chara::kStateStun);
  EndAni(chara);  // the knock-down ends, the get-up starts
  chara->Update(0.1f);
  chara->Update(0.1f);
  EXPECT_EQ(chara->reactionMachine.GetCurrentState(), Chara::kReactionGetUp);
  EXPECT_EQ(chara->GetState(), Chara::kStateStun);
  EndAni(chara);
  // Idle alone is not enough: depth 0 also says that no pushed state is left. StepUntil gives up
  // after 10 frames, so a count below 10 means the condition was really met.
  const int frames = StepUntil(chara, 0.1f, 10, [chara] {
    return chara->stateMachine.depth == 0 && chara->GetState() == Chara::kStateIdle;
  });
  EXPECT_LT(frames, 10);
  EXPECT_EQ(chara->reactionMachine.GetCurrentState(), Chara::kReactionNone);
  EXPECT_TRUE(chara->CanTakeTurn());
  chara->BeginCommand();
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateCommand);
}

TEST_F(BattleCharaDefeatTest, AStayingMemberRestsDeadUntilRevivedWhileAMonsterIsRemoved) {
  const struct {
    const char* name;
    const char* row;
    uint32_t kind;
    int32_t cp;
    int32_t cpAfter;
    int32_t enemies;
    int32_t finalState;
  } cases[] = {{"member who stays", "Hero", kParty, 300, 100, 0, Chara::kStateDead},
               {"monster", "Mob", kMonster, 150, 0, 1, Chara::kStateRemoved}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    battles_.defeatedEnemyCount = 0;
    // Any turn other than the reset value -1 will do; it must turn up again as the chara's
    // defeatTurn.
    battles_.turnCount = 7;
    tenvo::achievement::WriteWork(87, 0);
    battleLog().clear();
    Chara* chara = MakeIdle(1, c.row, c.kind);
    // The maximum is raised along with the CP so that 300 is a valid amount for the chara to hold.
    chara->GetObject()->GetStatus()->maxCp = c.cp;
    chara->GetObject()->cp = c.cp;
    chara->GetObject()->conditions.Add(9, 100, 3, 0);
    chara->GetObject()->conditions.Add(3, 100, 3, 0);
    Defeat(chara);
    EXPECT_TRUE(Plays(chara, "AniBtlDead"));
    EXPECT_NE(battleLog().find("戦闘不能：1("), std::string::npos) << battleLog();
    // Without the end of the animation, further frames must not move the defeat on.
    for (int frame = 0; frame < 3; ++frame) chara->Update(0.1f);
    EXPECT_EQ(chara->GetState(), Chara::kStateDying);
    // The end of the fall settles the defeat: the member's CP drops from 300 to 100 and the
    // monster's from 150 to 0, both conditions go and the turn is stored. Only the monster adds to
    // the enemy count and to work 87.
    EndAni(chara);
    chara->Update(0.1f);
    chara->Update(0.1f);
    EXPECT_EQ(chara->GetObject()->cp, c.cpAfter);
    EXPECT_TRUE(chara->GetObject()->conditions.entries.IsEmpty());
    EXPECT_EQ(chara->defeatTurn, 7);
    EXPECT_EQ(battles_.defeatedEnemyCount, c.enemies);
    EXPECT_EQ(tenvo::achievement::ReadWork(87), c.enemies);
    // The second end leads to the final state, which is dead for the member, who stays in the
    // battle, and removed for the monster.
    EndAni(chara);
    for (int frame = 0; frame < 3; ++frame) chara->Update(0.1f);
    EXPECT_EQ(chara->GetState(), c.finalState);
    if (c.finalState == Chara::kStateDead) {
      // Giving a dead member hit points is all a revival needs here: the next frame asks for idle
      // and forgets the defeat turn.
      StatusOf(chara).hp = 40;
      chara->Update(0.1f);
      EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateIdle);
      EXPECT_EQ(chara->defeatTurn, -1);
    }
    // Each case makes its chara with id 1 again, so the old one has to go first.
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaDefeatTest, ADefeatWithoutItsAnimationEndsOnceTheAniThreadIsIdle) {
  Chara* chara = MakeIdle(1, "Bare", kMonster);
  ASSERT_TRUE(Plays(chara, "AniBtlWait"));
  Defeat(chara);
  // The row has no defeat animation, so nothing is left running to wait for. The idle thread
  // itself lets the state move on, one request per frame, to dead and then to removed.
  EXPECT_TRUE(AniIdle(chara));
  chara->Update(0.1f);
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateDead);
  chara->Update(0.1f);
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateRemoved);
}

TEST_F(BattleCharaDefeatTest, PartnersFallOnTheSameFrameAndKillsCountForTheAttacker) {
  Chara* attacker = MakeIdle(1, "Hero", kParty);
  Chara* leader = MakeIdle(2, "Mob", kMonster);
  Chara* bound = MakeIdle(3, "Rare", kMonster);
  Chara* loose = MakeIdle(4, "Mob", kMonster);
  tenvo::datatable::MonsterSettingParam setting{};
  bound->actor->monsterSetting = &setting;
  bound->partner = leader;
  // Bit 0x1 is what makes a partner fall along with the leader. The loose one names the same
  // partner without the bit and keeps its 100 hit points.
  bound->partnerFlags = 0x1;
  loose->partner = leader;
  // The damage records are how a kill finds its attacker. The bound partner needs one too, since
  // it falls through the leader and not from a blow of its own.
  for (Chara* foe : {leader, bound}) foe->AddDamageRecord(attacker->GetObject(), 12, 0);
  LoadTable(tenvo::datatable::kHolderBattleSys, tactical_bonus_test::kSection, tactical_bonus_test::kRowSize,
            tactical_bonus_test::Rows());
  // The count is read beforehand because the check is on the increase and not on the total.
  const uint32_t bonus = save_->tacticalBonuses[5].times;

  Defeat(leader);
  // The partner's hit points are already 0 although it has not been updated since the leader fell.
  // Its own two frames then take it into the dying state.
  EXPECT_EQ(StatusOf(bound).hp, 0);
  EXPECT_EQ(StatusOf(loose).hp, 100);
  bound->Update(0.1f);
  bound->Update(0.1f);
  EXPECT_EQ(bound->GetState(), Chara::kStateDying);
  for (Chara* foe : {leader, bound}) {
    EndAni(foe);
    foe->Update(0.1f);
    foe->Update(0.1f);
  }
  // Both falls count for the attacker, the bound partner's included, while work 91 moves for only
  // one of the two.
  EXPECT_EQ(attacker->actionKillCount, 2);
  EXPECT_EQ(save_->tacticalBonuses[5].times, bonus + 2);
  EXPECT_EQ(tenvo::achievement::ReadWork(82), 2);
  EXPECT_EQ(tenvo::achievement::ReadWork(87), 2);
  EXPECT_EQ(tenvo::achievement::ReadWork(91), 1);
  EXPECT_EQ(battles_.defeatedEnemyCount, 2);
}

TEST_F(BattleCharaDefeatTest, TheOwnSideConditionEndsWithTheActionOfTheSkillThatAskedForIt) {
  LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", 176, {SkillRowOf(82, 4, 0)});
  const struct {
    const char* name;
    uint32_t mode;
    bool asked;  // the skill's action asked for the end
    bool suspended;
    bool chargingArts;
    bool ends;
  } cases[] = {{"asked", 1, true, false, false, true},       {"not asked", 1, false, false, false, false},
               {"acting chara's turn start", 2, true, false, false, false},
               {"suspended", 1, true, true, false, false}, {"charging arts", 1, true, false, true, false}};
  // Condition 51 ends only when everything agrees: mode 1, the request bit 0x20000, an entry that
  // is not suspended and no charged skill. Each failing case breaks exactly one of these.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* chara = MakeActing(1, "Hero", kParty);
    tenvo::battle::ConditionEntry* entry = chara->GetObject()->conditions.Add(51, 100, 3, 0);
    entry->suspended = c.suspended ? 1 : 0;
    if (c.asked) chara->actionFlags |= 0x20000;
    if (c.chargingArts) chara->chargedSkill = Row(82);
    chara->ProcessConditions(c.mode, 0);
    EXPECT_EQ(chara->GetObject()->conditions.entries.IsEmpty(), c.ends);
    // The request is used up whatever comes of it. In the suspended case the condition stays, yet
    // the bit is gone, so it cannot end the condition at a later call.
    EXPECT_EQ(chara->actionFlags & 0x20000, 0u);
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaDefeatTest, AFrozenCharaHoldsItsClipsAndSkipsTheSlotsItLacks) {
  Chara* chara = MakeActing(1, "Hero", kParty);
  auto* animation = new tenvo::chara::Actor::CharaAnimationController(chara->actor, nullptr);
  chara->actor->animationController = animation;
  // The controller has three slots while the freeze also asks for numbers 3 and 4. Those are
  // refused with a log line each, and the freeze must still finish for the slots that exist.
  animation->slotCount = 3;
  for (uint32_t slot = 0; slot < 3; ++slot) animation->slots[slot].clip = 5;
  chara->GetObject()->conditions.Add(2, 100, 3, 0)->flags |= 0x4;
  // The chara is defending when it freezes, so that the freeze can be seen to drop the guard.
  chara->GetObject()->flags |= tenvo::battle::Object::kFlagDefending;
  capture_.Clear();
  chara->stateMachine.Reset(Chara::kStateFrozen);
  chara->Update(0.1f);
  EXPECT_TRUE(Plays(chara, "AniBtlStun"));
  EXPECT_EQ(chara->GetObject()->flags & tenvo::battle::Object::kFlagDefending, 0u);
  for (uint32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(animation->slots[slot].clip, -1) << slot;
  for (const char* line : {"アニメスロット番号が不正(3)", "アニメスロット番号が不正(4)"}) {
    EXPECT_NE(Log().find(line), std::string::npos) << Log();
  }
  EXPECT_EQ(chara->GetState(), Chara::kStateFrozen);
}

TEST_F(BattleCharaDefeatTest, LeavingFadesOutAndDisablesTheChara) {
  Chara* chara = MakeActing(1, "Mob", kMonster);
  chara->actor->colorLayers.alphaTween.Set(1.0f);
  chara->stateMachine.Reset(Chara::kStateLeave);
  int frames = 0;
  // The alpha tween is stepped by the test next to the chara, since leaving waits for the fade.
  // The 20 frame limit keeps a fade that never ends from looping forever, and at least 4 frames,
  // or 0.2 seconds, must pass before the removal.
  for (; frames < 20 && chara->GetState() != Chara::kStateRemoved; ++frames) {
    chara->Update(0.05f);
    chara->actor->colorLayers.alphaTween.Update(0.05f);
  }
  EXPECT_EQ(chara->GetState(), Chara::kStateRemoved);
  EXPECT_NE(chara->actor->charaFlags & tenvo::chara::Actor::kCharaFlagDisable, 0u);
  EXPECT_GE(frames, 4);
}

TEST_F(BattleCharaDefeatTest, ARevivalFiredForTheFallenCharaKeepsItsCpAndConditions) {
  tenvo::datatable::SupportAbilityParam revival{};
  revival.kind = 5;
  tenvo::datatable::SupportAbilityParam cover{};
  cover.kind = 2;
  const struct {
    const char* name;
    const tenvo::datatable::SupportAbilityParam* row;  // fired by an ally, for the listed chara
    int32_t listed;
    int32_t cpAfter;
    bool keepsConditions;
  } cases[] = {{"no ability fired", nullptr, 0, 100, false},
               {"a revival for it", &revival, 1, 300, true},
               {"a cover for it", &cover, 1, 100, false},
               {"a revival for another", &revival, 9, 100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The ally and its fired ability must be in place before the fall, because that is when they
    // are looked up.
    Chara* ally = MakeIdle(2, "Hero", kParty);
    if (c.row != nullptr) {
      tenvo::battle::SupportActivation fired;
      fired.row = c.row;
      // Targets are listed by chara id. The fallen chara is 1, so the case that lists 9 must not
      // help it.
      fired.targets.Add(c.listed);
      ally->GetObject()->support.activations.PushBack(fired);
    }
    Chara* chara = MakeIdle(1, "Hero", kParty);
    chara->GetObject()->GetStatus()->maxCp = 300;
    chara->GetObject()->cp = 300;
    chara->GetObject()->conditions.Add(9, 100, 3, 0);
    Defeat(chara);
    // The fall leaves the body's reactions at full weight.
    for (const float weight : chara->actor->battleLook.reactionWeights) EXPECT_FLOAT_EQ(weight, 1.0f);
    EndAni(chara);
    chara->Update(0.1f);
    chara->Update(0.1f);
    // A revival does not skip the dead state. It only spares the CP, 300 instead of 100, and the
    // conditions.
    ASSERT_EQ(chara->GetState(), Chara::kStateDead);
    EXPECT_EQ(chara->GetObject()->cp, c.cpAfter);
    EXPECT_EQ(chara->GetObject()->conditions.Has(9), c.keepsConditions);
    battles_.RemoveAllCharas();
  }
}

TEST_F(BattleCharaDefeatTest, TheEffectOfSlot113StopsOnAFreezeAStunAFallAndTheBattlesEnd) {
  const struct {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers and get the chara as
    // their argument.
    void (*run)(Chara* chara);
  } cases[] = {
      {"frozen",
       [](Chara* chara) {
         chara->stateMachine.Reset(Chara::kStateFrozen);
         chara->Update(0.1f);
       }},
      {"stunned",
       [](Chara* chara) {
         chara->stateMachine.Reset(Chara::kStateStun);
         chara->Update(0.1f);
       }},
      {"fallen", [](Chara* chara) { Defeat(chara); }},
      {"the battle's end", [](Chara* chara) { chara->LeaveBattle(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* chara = MakeIdle(1, "Hero", kParty);
    tenvo::EffectController effects(5000, 4);
    vrx::vfx::Instance marked;
    vrx::vfx::Instance other;
    tenvo::EffectController::Instance slot113;
    tenvo::EffectController::Instance slot112;
    slot113.key = 113;
    slot113.effect = &marked;
    slot112.key = 112;
    slot112.effect = &other;
    // Both effects start from the same distance. Slot 112 is the witness that only the effect with
    // key 113 is stopped, which shows as a far distance of 0.
    marked.farDistance = other.farDistance = 5.0f;
    effects.instances.PushBack(&slot113);
    effects.instances.PushBack(&slot112);
    tenvo::EffectController* own = chara->actor->effectController;
    chara->actor->effectController = &effects;
    c.run(chara);
    EXPECT_FLOAT_EQ(marked.farDistance, 0.0f);
    EXPECT_FLOAT_EQ(other.farDistance, 5.0f);
    // The instances are locals of this loop pass, so they are unlinked and the actor's own
    // controller is put back before the charas are removed.
    effects.instances.Clear();
    chara->actor->effectController = own;
    battles_.RemoveAllCharas();
  }
}

}  // namespace
