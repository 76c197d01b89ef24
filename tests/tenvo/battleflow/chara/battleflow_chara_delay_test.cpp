/*
 * Checks how long a chara waits until its next turn and what the start and end of an action do
 * around that number. A delay comes from the skill's drive or stiffness, the speed and the
 * conditions; EndAction stores it in atDelay, and the delays of the other charas feed back into
 * the one of a stunned chara. Constant row 23 is the scale of all of this, so a test that expects
 * a delay other than zero has to load it first. The acting chara is read from the battle manager
 * and is set by hand where it matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/combat/battle_condition.h"
#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace {

using tenvo::battle::Chara;

class BattleCharaDelayTest : public battleflow_test::TurnFixture {};

TEST_F(BattleCharaDelayTest, DelaysScaleBySpeedWithTheirCorrections) {
  // Skill 10 drives 40 and stands 3 (kind 2); skill 11 stands 40; skill 12 stands 0; delay = base
  // / SPD x 100.
  LoadSkills({{10, 0xFFFF, 2, "", 40, 3}, {11, 0xFFFF, 2, "", 0, 40}, {12, 0xFFFF, 2, "", 0, 0}});
  LoadConstants({{23, 100}});
  struct Condition {
    uint32_t type;
    int32_t value;
    bool suspended;
  };
  const struct {
    const char* name;
    uint16_t skill;
    bool drive;
    int32_t spd;
    std::vector<Condition> conditions;
    float expected;
    // The first case works out as 3 / 1000 x 100 = 0.3, raised to 1, and speed 0 as 40 / 1 x 100 =
    // 4000. Type 12 halves at 50 but changes nothing at 0 or 100. Type 19 goes below the minimum
    // of 1, and works even while suspended, unlike type 26.
    const char* logged;  // a correction line the battle log must hold; null: none
  } cases[] = {
      {"0.3 rounds up to 1", 10, false, 1000, {}, 1.0f, nullptr},
      {"0 stays 0", 12, false, 100, {}, 0.0f, nullptr},
      {"SPD 0 reads as 1", 11, false, 0, {}, 4000.0f, nullptr},
      {"drive time", 10, true, 100, {}, 40.0f, nullptr},
      {"haste halves drive", 10, true, 100, {{26, 0, false}}, 20.0f, "駆動時間(skill10)：補正 40.0 -> 20.0 (1/2)"},
      {"haste halves stiffness", 11, false, 100, {{26, 0, false}}, 20.0f, "硬直時間(skill11)：補正 40.0 -> 20.0 (1/2)"},
      {"suspended haste", 11, false, 100, {{26, 0, true}}, 40.0f, nullptr},
      {"type 12 at 50", 11, false, 100, {{12, 50, false}}, 20.0f, "(1/2)"},
      {"type 12 at 100", 11, false, 100, {{12, 100, false}}, 40.0f, nullptr},
      {"type 12 at 0", 11, false, 100, {{12, 0, false}}, 40.0f, nullptr},
      {"type 19 even suspended", 11, false, 100, {{19, 0, true}}, 0.00001f, nullptr},
      {"type 19 leaves 0", 12, false, 100, {{19, 0, false}}, 0.0f, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* chara = MakePlain(1, kParty, c.spd);
    for (const Condition& condition : c.conditions) {
      // The entry is marked right after it is added, so it is already in its final form when the
      // delay is computed.
      chara->GetObject()->conditions.Add(condition.type, 100, 3, condition.value)->suspended = condition.suspended;
    }
    battleLog().clear();
    EXPECT_FLOAT_EQ(chara->ComputeDelay(Row(c.skill), c.drive, true, nullptr), c.expected);
    const std::string& log = battleLog();
    if (c.logged != nullptr) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    } else {
      // Cases without an expected line also check that no correction was logged, type 19 included,
      // although it changes the result.
      EXPECT_EQ(log.find("補正"), std::string::npos) << log;
    }
    EXPECT_NE(log.find("2:| ディレイ値 1("), std::string::npos) << log;
    RemoveListed(chara);
  }
}

TEST_F(BattleCharaDelayTest, AStunnedCharaWaitsBehindTheNearestCharaThatCanAct) {
  LoadConstants({{23, 100}});
  const struct {
    int16_t stiffness;
    // The base is the larger of row 65's stiffness and the nearest delay, 5: 10 / 50 x 100 = 20,
    // and with a stiffness of 2 it is 5 / 50 x 100 = 10.
    float expected;
  } cases[] = {{10, 20.0f}, {2, 10.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stiffness);
    LoadSkills({{65, 0xFFFF, 1, "", 0, c.stiffness}, {11, 0xFFFF, 2, "", 0, 40}});
    Chara* stunned = MakePlain(1, kParty, 50);
    Chara* ahead = MakePlain(2, kMonster);
    Chara* later = MakePlain(3, kMonster);
    Chara* alsoStunned = MakePlain(4, kMonster);
    ahead->atDelay = 5.0f;
    later->atDelay = 25.0f;
    // This chara is nearest but stunned, so it must be passed over. If its 3 counted, the second
    // case would give 6 instead of 10.
    alsoStunned->atDelay = 3.0f;
    StatusOf(alsoStunned).stunTurns = 2;
    StatusOf(stunned).stunTurns = 1;
    // The skill's own stiffness does not count: max(row 65, 5) / 50 x 100.
    EXPECT_FLOAT_EQ(stunned->ComputeDelay(Row(11), false, false, nullptr), c.expected);
    battles_.RemoveAllCharas();
  }
}

// No constants are loaded, so row 23 is missing. Both calls must return 0 instead of failing, and
// the message must appear for the first of them only.
TEST_F(BattleCharaDelayTest, WithoutTheDelayScaleEveryDelayIsZeroAndTheRowIsNamedOnce) {
  LoadSkills({{11, 0xFFFF, 2, "", 0, 40}});
  Chara* chara = MakePlain(1, kParty);
  capture_.Clear();
  EXPECT_EQ(chara->ComputeDelay(Row(11), false, false, nullptr), 0.0f);
  EXPECT_EQ(chara->ScaleDelay(30.0f), 0.0f);
  const std::string log = capture_.StandardOutput();
  const size_t first = log.find("ConstantValue row 23 is missing");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("ConstantValue row 23 is missing", first + 1), std::string::npos) << log;
}

TEST_F(BattleCharaDelayTest, EndActionStoresTheDelayAndEveryAiCountsTheTurnOnce) {
  LoadSkills({{11, 0xFFFF, 2, "", 0, 40}});
  LoadConstants({{23, 100}});
  Chara* chara = MakePlain(1, kParty, 100, "Brains");
  Chara* ally = MakePlain(2, kParty, 100, "Brains");
  Chara* enemy = MakePlain(3, kMonster, 100, "Brains");
  chara->currentSkill = Row(11);
  chara->actionFlags |= tenvo::battle::ActionFlags::kAiAfterActionPending;
  // A value other than zero shows that the acting chara's own count is reset, not merely left
  // alone.
  chara->ai->waitTurns = 4;
  battles_.actingChara = chara;
  battleLog().clear();
  chara->EndAction(false);
  EXPECT_FLOAT_EQ(chara->atDelay, 40.0f);
  EXPECT_EQ(chara->actionFinished, 1);
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateIdle);
  EXPECT_EQ(chara->ai->waitTurns, 0);
  // The others count one more turn of waiting. Only the enemy also counts a hostile turn, because
  // the action came from the opposite side.
  EXPECT_EQ(ally->ai->waitTurns, 1);
  EXPECT_EQ(ally->ai->hostileTurns, 0);
  EXPECT_EQ(enemy->ai->waitTurns, 1);
  EXPECT_EQ(enemy->ai->hostileTurns, 1);
  EXPECT_NE(battleLog().find("の行動終了(skill11)(delay=40.0)"), std::string::npos) << battleLog();

  // Third in the preset order: 30 whatever the skill; an S-break turn keeps the delay; a charged
  // skill goes on charging.
  bar_.fixedOrder.Add(9);
  bar_.fixedOrder.Add(8);
  bar_.fixedOrder.Add(1);
  // The argument true makes the chara wait for the skill script instead of asking for idle.
  chara->EndAction(true);
  EXPECT_FLOAT_EQ(chara->atDelay, 30.0f);
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateWaitSkillScript);
  // The chara is still third in the preset order, so keeping 7 shows that the S-break turn takes
  // precedence over the 30 of that place.
  chara->sbreakTurn = 1;
  chara->atDelay = 7.0f;
  chara->chargedSkill = Row(11);
  chara->EndAction(false);
  EXPECT_FLOAT_EQ(chara->atDelay, 7.0f);
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateCharging);
  battles_.actingChara = nullptr;
}

TEST_F(BattleCharaDelayTest, BeginActionAddsOverdrivePointsRunsTheTurnStartAndAsksForItsVoice) {
  LoadConstants({{23, 100}, {34, 10}, {35, 40}});
  const struct {
    int32_t hp;
    int32_t points;
    int32_t expected;
    bool overdrive;
    bool heldBack;  // the script system's flag 0x10 of byte 0x107
  } cases[] = {{21, 0, 10, false, false}, {20, 0, 40, false, false}, {50, 95, 100, true, false},
               {50, 95, 95, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hp << (c.heldBack ? " held back" : ""));
    // Flags are numbered by bit, so byte 0x107 times 8 plus bit 4 addresses the mask 0x10.
    if (c.heldBack) scripts_->SetScenarioFlag(0x107 * 8 + 4);
    Chara* chara = MakePlain(1, kMonster);
    Chara* other = MakePlain(2, kMonster);
    tenvo::battle::Object* object = chara->GetObject();
    object->overdriveHolder = object;
    object->odPoints = c.points;
    StatusOf(chara).hp = c.hp;
    StatusOf(chara).maxHp = 100;
    other->GetObject()->overdriveHolder = other->GetObject();
    battles_.turnChrId = 1;
    hud_.voiceRequests.Clear();
    capture_.Clear();
    // Every chara's model shows whole again for the new action.
    chara->actor->battleLook.visibility = 3;
    other->actor->battleLook.visibility = 3;
    chara->BeginAction(chara, false);
    // The call goes to every chara with the acting one as its argument. Both have their visibility
    // reset, but only the acting one gains points and asks for the voice.
    other->BeginAction(chara, false);
    EXPECT_EQ(chara->actor->battleLook.visibility, 0u);
    EXPECT_EQ(other->actor->battleLook.visibility, 0u);
    EXPECT_EQ(object->odPoints, c.expected);
    EXPECT_EQ(other->GetObject()->odPoints, 0);
    EXPECT_EQ(object->conditions.Has(Chara::kConditionOverdrive), c.overdrive);
    if (c.overdrive) {
      EXPECT_EQ(object->conditions.Find(Chara::kConditionOverdrive)->value, 100);
    }
    ASSERT_EQ(hud_.voiceRequests.GetCount(), 1u);
    EXPECT_EQ(hud_.voiceRequests[0].type, 1);
    EXPECT_EQ(hud_.voiceRequests[0].actor, chara->actor);
    EXPECT_NE(Log().find("btlcom.AniBtlTurnStart"), std::string::npos) << Log();
    // The flag lives in the script system and not in the charas, so it would otherwise carry over
    // past this case.
    scripts_->ClearScenarioFlag(0x107 * 8 + 4);
    battles_.RemoveAllCharas();
  }
  // Silent, or stunned: no voice.
  Chara* chara = MakePlain(1, kMonster);
  hud_.voiceRequests.Clear();
  chara->BeginAction(chara, true);
  StatusOf(chara).stunTurns = 1;
  chara->BeginAction(chara, false);
  EXPECT_TRUE(hud_.voiceRequests.IsEmpty());
}

TEST_F(BattleCharaDelayTest, WaitCameraResumesThePusherAfterTwoSeconds) {
  Chara* chara = MakePlain(1, kMonster);
  chara->stateMachine.Reset(Chara::kStateHold);
  chara->Update(0.1f);
  chara->stateMachine.PushState(Chara::kStateWaitCamera);
  // Three frames of 0.5 make 1.5 seconds, so the pushed state must still be there. The fourth
  // reaches 2 seconds, and by the fifth the hold state below it is back, since a push keeps the
  // pusher on the stack.
  for (int frame = 0; frame < 3; ++frame) chara->Update(0.5f);
  EXPECT_EQ(chara->stateMachine.depth, 1);
  chara->Update(0.5f);
  chara->Update(0.5f);
  EXPECT_EQ(chara->stateMachine.depth, 0);
  EXPECT_EQ(chara->GetState(), Chara::kStateHold);
}

}  // namespace
