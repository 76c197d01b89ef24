// The skill effect table over scripted draws: test mode leaves the target alone, one roll for a
// group of conditions, revival and recovery of the dead, drains, the delay effects and their
// prediction, the refusals by battle kind and the stun the damage types feed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "support/output_capture.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace battle_object_effects_test {
namespace {

using table_test::Row;
using tenvo::battle::DamageResult;
using tenvo::battle::Object;

// What the fake battle flow answers and records for the target's battle chara.
struct FakeFlow {
  Object* object = nullptr;
  float atDelay = 0.0f;
  float behindNextTurn = 0.0f;
  std::vector<float> setDelays;
  int32_t revivals = 0;
  int32_t counters[3] = {};
  bool sbreakWaiting = false;
  std::vector<int32_t> voices;
  int32_t steals = 0;
};
FakeFlow& Flow() {
  static FakeFlow flow;
  return flow;
}

Row EffCondRow(uint32_t id) {
  Row row;
  row.I32(0, static_cast<int32_t>(id)).Str(8, "cond" + std::to_string(id)).I32(16, 1).U32(20, 2).I32(24, 3);
  return row.Flags(80, "");
}

class EffectTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    std::vector<Row> rows;
    for (const uint32_t id : {1u, 14u, 27u, 28u, 29u, 30u, 31u, 32u}) rows.push_back(EffCondRow(id));
    Load(tenvo::datatable::kHolderConditionInfo, {{"ConditionInfoTableData", 88, rows, {}}});
    // Constant 23: the delay scale.
    Load(tenvo::datatable::kHolderConstantValue, {{"ConstantValue", 8, {Row().I32(0, 23).I32(4, 10)}, {}}});
    Flow() = FakeFlow{};
    Flow().object = &target_;
    link_.charaInfo = [](const tenvo::battle::Chara*) {
      tenvo::battle::CharaInfo info;
      info.object = Flow().object;
      info.atDelay = Flow().atDelay;
      info.onAtBar = true;
      info.sbreakWaiting = Flow().sbreakWaiting;
      return info;
    };
    link_.turnTiming = [](const tenvo::battle::Chara*) { return Flow().behindNextTurn; };
    link_.setAtDelay = [](tenvo::battle::Chara*, float delay) { Flow().setDelays.push_back(delay); };
    link_.calcDelay = [](const tenvo::battle::Chara*, uint16_t skillId) { return skillId == 60 ? 12.0f : 0.0f; };
    link_.charaFunction = [](tenvo::battle::Chara*, const char*, const int32_t*, uint32_t) { return true; };
    link_.charaRevived = [](tenvo::battle::Chara*) { ++Flow().revivals; };
    link_.charaCounter = [](tenvo::battle::Chara*, uint32_t slot, int32_t amount, bool clear) {
      Flow().counters[slot] = clear ? 0 : Flow().counters[slot] + amount;
    };
    link_.activeVoice = [](int32_t id) {
      Flow().voices.push_back(id);
      return true;
    };
    link_.stealAtBonus = [](tenvo::battle::Chara*, tenvo::battle::Chara*, bool) {
      ++Flow().steals;
      return false;
    };
    tenvo::battle::InstallFlowLink(&link_);
    target_.battleChara = reinterpret_cast<tenvo::battle::Chara*>(0x20);
    attackerStatus_.str = 80;
    targetStatus_.def = 40;
  }
  void TearDown() override {
    tenvo::battle::InstallFlowLink(nullptr);
    RulesFixture::TearDown();
  }
  int32_t Eff(int32_t type, int32_t a, int32_t b = 0, int32_t c = 0, uint8_t mode = Object::kEffApply,
              DamageResult* result = nullptr, uint8_t stunMode = 0) {
    const int32_t values[3] = {a, b, c};
    DamageResult scratch;
    return target_.CheckEff(&attacker_, &skill_, type, values, result != nullptr ? result : &scratch, 0, 0, mode,
                            stunMode);
  }

  tenvo::battle::FlowLink link_;
};

TEST_F(EffectTest, TestModeComputesDamageButChangesNothing) {
  // A condition type answers 0 at once.
  EXPECT_EQ(Eff(31, 100, 3, 1, Object::kEffTest), 0);
  EXPECT_TRUE(target_.conditions.entries.IsEmpty());
  // A damage type fills the result with the low end of the variance, draws nothing and leaves the
  // HP and the stun gauge alone.
  targetStatus_.stunThreshold = 1000.0f;
  skill_.value128 = 100.0f;
  DamageResult predicted;
  EXPECT_EQ(Eff(12, 100, 0, 0, Object::kEffTest, &predicted), Object::kEffDamage);
  EXPECT_EQ(predicted.kind, DamageResult::kKindHpDamage);
  EXPECT_EQ(predicted.value, 135);  // E = 150, less a tenth
  EXPECT_EQ(drawCount_, 0u);
  EXPECT_EQ(targetStatus_.hp, 1000);
  EXPECT_EQ(targetStatus_.stunGauge, 0.0f);
  // The preview runs every entry in test mode.
  skill_.effects[0] = {12, 0, 100, 0, 0};
  skill_.effects[1] = {31, 0, 100, 3, 1};
  DamageResult previewed;
  target_.PreviewSkillEffects(&attacker_, &skill_, &previewed, 0, true);
  EXPECT_EQ(previewed.value, 135);
  EXPECT_TRUE(target_.conditions.entries.IsEmpty());
  EXPECT_EQ(targetStatus_.hp, 1000);
}

TEST_F(EffectTest, StatUpsOfOneEffectShareASingleRoll) {
  // One roll of the effect's chance; each sure condition still takes its own resistance draw.
  draws_ = {10};
  EXPECT_EQ(Eff(92, 50, 3, 1), Object::kEffPositive);
  EXPECT_EQ(drawCount_, 7u);
  EXPECT_EQ(target_.conditions.entries.GetCount(), 6u);
  // A failed roll adds none of them.
  target_.conditions.entries.Clear();
  draws_ = {60};
  EXPECT_EQ(Eff(92, 50, 3, 1), 0);
  EXPECT_EQ(drawCount_, 8u);
  EXPECT_TRUE(target_.conditions.entries.IsEmpty());
}

TEST_F(EffectTest, ABarrierTakesTheHitsItCanAndBreaksOnTheRest) {
  // STR 80 against DEF 40: power 40 makes E = 30, power 65 makes E = 80; the draw sets the
  // variance to 0.
  const struct {
    int32_t power;
    uint32_t draw;
    int32_t damage;
    int32_t shieldLeft;  // -1: the barrier is gone
    int32_t kind;
  } cases[] = {{40, 3, 0, 20, DamageResult::kKindGuard}, {65, 8, 30, -1, DamageResult::kKindHpDamage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.power);
    target_.conditions.entries.Clear();
    EXPECT_EQ(Eff(225, 50), Object::kEffPositive);
    const tenvo::battle::ConditionEntry* barrier = target_.conditions.Find(Object::kConditionShield);
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->shield, 50);
    target_.results.Clear();
    draws_ = {c.draw};
    DamageResult result;
    EXPECT_EQ(Eff(12, c.power, 0, 0, Object::kEffApply, &result), Object::kEffDamage);
    EXPECT_EQ(result.value, c.damage);
    EXPECT_EQ(result.kind, c.kind);
    barrier = target_.conditions.Find(Object::kConditionShield);
    EXPECT_EQ(barrier != nullptr ? barrier->shield : -1, c.shieldLeft);
  }
}

TEST_F(EffectTest, ConditionChancesByMode) {
  // A chance of 50 against a draw of 60: rolled when applying, met without draws, never tried in a
  // test.
  const struct {
    uint8_t mode;
    int32_t result;
    uint32_t draws;
  } cases[] = {{Object::kEffApply, 0, 1}, {Object::kEffNoRandom, Object::kEffHarmful, 0}, {Object::kEffTest, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    target_.conditions.entries.Clear();
    draws_ = {60};
    drawCount_ = 0;
    EXPECT_EQ(Eff(31, 50, 3, 1, c.mode), c.result);
    EXPECT_EQ(target_.conditions.entries.GetCount(), c.result != 0 ? 1u : 0u);
    EXPECT_EQ(drawCount_, c.draws);
  }
}

TEST_F(EffectTest, RecoveryOfTheDeadOnlyByRevival) {
  struct Case {
    int32_t type;
    int32_t a;
    int32_t hpAfter;
  };
  const Case cases[] = {{122, 300, 0}, {123, 30, 0}, {120, 25, 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    targetStatus_.hp = 0;
    EXPECT_EQ(Eff(c.type, c.a), Object::kEffRecovery);
    EXPECT_EQ(targetStatus_.hp, c.hpAfter);
  }
  // The revived chara's turn comes after its revival skill's delay, the marks of its fall gone.
  ASSERT_EQ(Flow().setDelays.size(), 1u);
  EXPECT_EQ(Flow().setDelays[0], 12.0f);
  EXPECT_EQ(Flow().revivals, 1);
}

TEST_F(EffectTest, CounterSlotsOfTheAttackerAddAndClear) {
  attacker_.battleChara = reinterpret_cast<tenvo::battle::Chara*>(0x30);
  EXPECT_EQ(Eff(256, 1, 5), 0);
  EXPECT_EQ(Eff(256, 1, 2), 0);
  EXPECT_EQ(Eff(256, 2, 4, 0, Object::kEffTest), 0);  // a test changes nothing
  EXPECT_EQ(Flow().counters[1], 7);
  EXPECT_EQ(Flow().counters[2], 0);
  EXPECT_EQ(Eff(257, 1, 0), 0);
  EXPECT_EQ(Flow().counters[1], 0);
}

TEST_F(EffectTest, EpDrainTakesWhatTheTargetHas) {
  target_.ep = 25;
  attacker_.ep = 0;
  DamageResult result;
  EXPECT_EQ(Eff(211, 80, 0, 0, Object::kEffApply, &result), Object::kEffDamage);
  EXPECT_EQ(result.value, 25);
  EXPECT_EQ(target_.ep, 0);
  EXPECT_EQ(attacker_.ep, 25);
}

TEST_F(EffectTest, DelayEffectsPushOrZeroTheTurn) {
  struct Case {
    const char* name;
    std::vector<int32_t> types;  // effects 45 with B = 20, 46
    int32_t speed;
    float behindNextTurn;
    float expected;  // the AT delay set, and the prediction
  };
  const Case cases[] = {
      {"scaled push", {45}, 10, 3.0f, 5.0f + 20.0f},                // 20 / 10 x 10 = 20
      {"at least behind the next turn", {45}, 100, 30.0f, 35.0f},  // 2 < 30
      {"zero delay", {46}, 10, 3.0f, 0.00001f},
      {"both", {45, 46}, 10, 3.0f, 0.00001f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target_.spd = c.speed;
    Flow().atDelay = 5.0f;
    Flow().behindNextTurn = c.behindNextTurn;
    Flow().setDelays.clear();
    skill_ = {};
    for (uint32_t i = 0; i < c.types.size(); ++i) skill_.effects[i] = {static_cast<uint16_t>(c.types[i]), 0, 100, 20, 0};
    EXPECT_FLOAT_EQ(target_.PredictDelay(&skill_), c.expected);
    for (const int32_t type : c.types) Eff(type, 100, 20);
    ASSERT_FALSE(Flow().setDelays.empty());
    EXPECT_FLOAT_EQ(Flow().setDelays.back(), c.types.back() == 46 ? 0.00001f : c.expected);
  }
  // A chara whose S-break turn waits keeps its place, without a resist code.
  Flow().sbreakWaiting = true;
  Flow().setDelays.clear();
  target_.results.Clear();
  EXPECT_EQ(Eff(45, 100, 20), 0);
  EXPECT_TRUE(Flow().setDelays.empty());
  EXPECT_EQ(target_.results.GetCount(), 0u);
  Flow().sbreakWaiting = false;
  // Overdrive turns the delay away with the resist code.
  target_.conditions.Add(53, 100, 3, 0);
  Flow().setDelays.clear();
  target_.results.Clear();
  EXPECT_EQ(Eff(45, 100, 20), 0);
  EXPECT_TRUE(Flow().setDelays.empty());
  ASSERT_EQ(target_.results.GetCount(), 1u);
  EXPECT_EQ(target_.results[0].result.kind, 13);
}

TEST_F(EffectTest, TakingOverTheAtBonusMarksTheTargetOnlyWhenItPassed) {
  static int32_t steals = 0;
  static bool passes = false;
  steals = 0;
  link_.stealAtBonus = [](tenvo::battle::Chara*, tenvo::battle::Chara*, bool extra) {
    ++steals;
    return passes && extra;
  };
  tenvo::battle::InstallFlowLink(&link_);
  for (const bool passing : {false, true}) {
    SCOPED_TRACE(passing);
    passes = passing;
    target_.results.Clear();
    EXPECT_EQ(Eff(221, 100), 0);
    ASSERT_EQ(target_.results.GetCount(), passing ? 1u : 0u);
    if (passing) {
      EXPECT_EQ(target_.results[0].result.kind, 47);
    }
  }
  // The test mode takes nothing.
  Eff(221, 100, 0, 0, Object::kEffTest);
  EXPECT_EQ(steals, 2);
}

TEST_F(EffectTest, EffectsOfTheOtherBattleKindAreRefused) {
  test::OutputCapture capture;
  EXPECT_EQ(Eff(3, 100, 100), 0);
  EXPECT_NE(capture.Debugger().find("CheckEff:: this skill dont use on turn battle"), std::string::npos);
  battles_.turnBattleActive = 0;
  capture.Clear();
  EXPECT_EQ(Eff(31, 100, 3, 1), 0);
  EXPECT_TRUE(target_.conditions.entries.IsEmpty());
  EXPECT_NE(capture.Debugger().find("CheckEff:: this skill dont use on field"), std::string::npos);
  // Unknown types and type 0 do nothing.
  EXPECT_EQ(Eff(0, 1), 0);
  EXPECT_EQ(Eff(2000, 1), 0);
}

TEST_F(EffectTest, PercentDamageFeedsTheStunGaugeWithWhatItDealt) {
  skill_.value128 = 100.0f;
  // Types 20 and 23: 10 % of 1000 HP; type 210: power 100 of E = 150, less a tenth at draw 0.
  const struct {
    int32_t type;
    int32_t a;
  } cases[] = {{20, 10}, {23, 10}, {210, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    targetStatus_.stunThreshold = 10000.0f;
    targetStatus_.stunGauge = 0.0f;
    targetStatus_.stunTurns = 0;
    DamageResult result;
    draws_ = {0};
    // The skill hit's stun mode of 1 does not hold the gauge back.
    EXPECT_EQ(Eff(c.type, c.a, 0, 0, Object::kEffApply, &result, 1), Object::kEffDamage);
    EXPECT_EQ(result.value, c.type == 210 ? 135 : 100);
    EXPECT_FLOAT_EQ(targetStatus_.stunGauge, static_cast<float>(result.value));
  }
}

TEST_F(EffectTest, StatusBonusesAndScenarioFlags) {
  // Types 150-154 raise the permanent bonuses; a test changes nothing.
  EXPECT_EQ(Eff(151, 7), Object::kEffLasting);
  EXPECT_EQ(Eff(151, 7, 0, 0, Object::kEffTest), 0);
  EXPECT_EQ(targetStatus_.bonusSet1[1], 7);  // STR
  // Flag 0 changes nothing but still answers a lasting change; flags beyond the block are refused.
  test::OutputCapture capture;
  EXPECT_EQ(Eff(254, 0), Object::kEffLasting);
  EXPECT_EQ(Eff(254, 0x8000), Object::kEffLasting);
  EXPECT_NE(capture.Debugger().find("シナリオフラグ範囲外アクセス"), std::string::npos);
}

TEST_F(EffectTest, KnockBackFacesTheAttacker) {
  static tenvo::chara::Actor* const kStriker = reinterpret_cast<tenvo::chara::Actor*>(0x18);
  static vmath::Vector3 strikerAt;
  tenvo::battle::FieldAiLink field;
  field.charaPosition = [](const tenvo::chara::Actor* chara) {
    return chara == kStriker ? strikerAt : vmath::Vector3(0.0f, 0.0f, 0.0f);
  };
  tenvo::battle::InstallFieldAiLink(&field);
  battles_.turnBattleActive = 0;
  Object striker{&attackerStatus_, kStriker};
  const struct {
    vmath::Vector3 at;
    float yaw;
  } cases[] = {
      {{3.0f, 5.0f, 0.0f}, 1.5707964f},  // height plays no part
      {{0.0f, 0.0f, -2.0f}, 3.1415927f},
      {{0.0f, 1.0f, 0.0f}, 3.1415927f},  // straight above: the last facing stays
  };
  for (const auto& c : cases) {
    strikerAt = c.at;
    target_.frameFlags = 0;
    const int32_t values[3] = {0, 0, 0};
    EXPECT_EQ(target_.CheckEff(&striker, &skill_, 25, values, nullptr, 0, 0, Object::kEffApply, 0), 0);
    EXPECT_FLOAT_EQ(target_.knockDownYaw, c.yaw);
    EXPECT_EQ(target_.frameFlags, Object::kKnockDownHit);
  }
  tenvo::battle::InstallFieldAiLink(nullptr);
}

TEST_F(EffectTest, FieldAttacksOnAMapObjectTakeItsDefenceWithoutVariance) {
  battles_.turnBattleActive = 0;
  attackerStatus_.ats = 60;
  tenvo::battle::Status objectStatus;
  objectStatus.def = 40;
  objectStatus.adf = 20;
  Object mapObject{&objectStatus, nullptr};
  // STR 80 against DEF 40 gives 150, ATS 60 against ADF 20 gives 125; a weapon class turns an
  // attack without a type of its own.
  const struct {
    int32_t type;
    int32_t weaponClass;
    int32_t value;
  } cases[] = {{3, 0, 150}, {4, 0, 125}, {4, 1, 150}, {3, 2, 125}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " class " << c.weaponClass);
    attackerStatus_.weaponClass = c.weaponClass;
    DamageResult result;
    const int32_t values[3] = {100, 100, 0};
    EXPECT_EQ(mapObject.CheckEff(&attacker_, &skill_, c.type, values, &result, 0, 0, Object::kEffApply, 0),
              Object::kEffDamage);
    EXPECT_EQ(result.value, c.value);
    EXPECT_EQ(result.kind, DamageResult::kKindHpDamage);
  }
  EXPECT_EQ(drawCount_, 0u);
}

TEST_F(EffectTest, ActiveVoicesOnlyInTurnBattlesAndNotInTests) {
  EXPECT_EQ(Eff(255, 12), 0);
  EXPECT_EQ(Eff(255, 13, 0, 0, Object::kEffTest), 0);
  battles_.turnBattleActive = 0;
  EXPECT_EQ(Eff(255, 14), 0);
  EXPECT_EQ(Flow().voices, std::vector<int32_t>{12});
}

TEST_F(EffectTest, ReflectedSkillsComeBackOnceAtTheirRecordedPower) {
  // The original skill: power from its cost (300), a fixed 100 on top and an AT-bonus theft.
  tenvo::datatable::SkillParam reflected{};
  reflected.kind = 12;
  reflected.cost = 300;
  reflected.effects[0] = {12, 0, 100, 0, 0};
  reflected.effects[1] = {24, 0, 100, 0, 0};
  reflected.effects[2] = {221, 0, 100, 0, 0};
  targetStatus_.str = 80;  // the original attacker's own STR against its own DEF of 40
  tenvo::chara::Actor* const other = reinterpret_cast<tenvo::chara::Actor*>(0x18);
  attacker_.reflectQueue.Add(Object::ReflectEntry{other, &reflected, 100});
  attacker_.reflectQueue.Add(Object::ReflectEntry{battle_rules_test::kCharaMarker, &reflected, 100});
  // A test sends nothing back.
  EXPECT_EQ(Eff(251, 0, 0, 0, Object::kEffTest), 0);
  EXPECT_EQ(attacker_.reflectQueue.GetCount(), 2u);
  EXPECT_EQ(Eff(251, 0), 0);
  // Power 100 of E = 150 less a tenth at draw 0, plus the fixed 100; the theft was blanked.
  EXPECT_EQ(targetStatus_.hp, 1000 - 135 - 100);
  EXPECT_EQ(Flow().steals, 0);
  ASSERT_EQ(attacker_.reflectQueue.GetCount(), 1u);
  EXPECT_EQ(attacker_.reflectQueue[0].attacker, other);
  // Released once: a second release has nothing left for this chara.
  EXPECT_EQ(Eff(251, 0), 0);
  EXPECT_EQ(targetStatus_.hp, 1000 - 235);
}

}  // namespace
}  // namespace battle_object_effects_test
