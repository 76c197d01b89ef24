// The damage and recovery formulas over scripted draws: the base damage and its variance, a zero
// base's coin, guard stance, shields, extra element damage, forced values, the field random rate,
// recovery modes and large amounts, and the S-craft ratio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace battle_object_damage_test {
namespace {

using table_test::Row;
using tenvo::battle::DamageResult;
using tenvo::battle::HitEntry;
using tenvo::battle::Object;
using tenvo::battle::Status;

using battle_rules_test::kMonsterKind;

class DamageTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    // Constant 20: critical 150 %; 76: the party's field random rate, 50 to 50 %.
    Load(tenvo::datatable::kHolderConstantValue,
         {{"ConstantValue", 12, {Row().I32(0, 20).I32(4, 150).I32(8, 150), Row().I32(0, 76).I32(4, 50).I32(8, 50)}, {}}});
    Load(tenvo::datatable::kHolderBattleSys,
         {{"BattleSCraftDamageRatio", 4, {Row().U16(0, 50).U16(2, 120), Row().U16(0, 100).U16(2, 150)}, {}}});
  }
  // A hit of STR `str` against DEF `def` with power 100.
  int32_t Hit(int32_t str, int32_t def, bool fixed, DamageResult* result = nullptr, int32_t type = 12) {
    attackerStatus_.str = str;
    targetStatus_.def = def;
    return target_.CalcDamage(&attacker_, &skill_, type, 100, 0, result, 0, fixed);
  }
};

TEST_F(DamageTest, TheBaseDamageVariesByATenthEitherWay) {
  // STR 80, DEF 40: E = (400 - 100) x 0.5 = 150, a variance of -15..15 by the draw.
  const struct {
    uint32_t draw;
    int32_t damage;
  } cases[] = {{0, 135}, {15, 150}, {30, 165}, {31, 135}, {0xFFFFFFFF, 138}};
  for (const auto& c : cases) {
    draws_ = {c.draw};
    DamageResult result;
    EXPECT_EQ(Hit(80, 40, false, &result), c.damage) << c.draw;
    EXPECT_EQ(result.kind, DamageResult::kKindHpDamage);
  }
  draws_ = {30};
  EXPECT_EQ(Hit(80, 40, true), 135);  // fixed: the lowest variance, no draw
  EXPECT_EQ(draws_.size(), 1u);

  // A defence that makes E negative leaves D at 0: the hit is 0 or 1 by the draw's low bit.
  draws_ = {0, 1};
  EXPECT_EQ(Hit(80, 1000, false), 1);
  draws_ = {0, 2};
  EXPECT_EQ(Hit(80, 1000, false), 0);

  // Either side without a chara: nothing, the result untouched.
  Object mapObject(&targetStatus_, nullptr);
  DamageResult untouched;
  untouched.value = 77;
  EXPECT_EQ(mapObject.CalcDamage(&attacker_, &skill_, 12, 100, 0, &untouched, 0, false), 0);
  EXPECT_EQ(untouched.value, 77);
}

TEST_F(DamageTest, AFixedHitNeverDrawsFromTheBattle) {
  // The low end of each draw: the variance, the zero base's coin and the party's field rate.
  const struct {
    int32_t def;
    int32_t type;
    uint32_t attackerKind;
    int32_t damage;
  } cases[] = {{40, 12, kMonsterKind, 135}, {1000, 12, kMonsterKind, 0}, {40, 1, Object::kKindPartyMember, 67}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    attacker_.charaKind = c.attackerKind;
    drawCount_ = 0;
    DamageResult result;
    EXPECT_EQ(Hit(80, c.def, true, &result, c.type), c.damage);
    EXPECT_EQ(result.kind, DamageResult::kKindHpDamage);
    EXPECT_EQ(drawCount_, 0u);
  }
}

TEST_F(DamageTest, GuardStanceRatesAndCriticalsScaleTheTurnDamage) {
  // STR 4, DEF 0: E = 10, the draw 0 gives the variance -1, so D = 9.
  draws_ = {0};
  target_.flags |= Object::kFlagDefending;
  EXPECT_EQ(Hit(4, 0, false), 5);  // 9 - trunc(4.5)
  target_.flags = 0;

  targetStatus_.damageRate[3] = 50;
  draws_ = {15};
  EXPECT_EQ(Hit(80, 40, false), 75);
  targetStatus_.damageRate[3] = 100;

  // A critical hit entry adds constant 20 - 100 = 50 % of D; fixed leaves the critical out.
  attacker_.hits[0] = HitEntry{HitEntry::kHit | HitEntry::kCritical, 0, &target_};
  attacker_.hitCount = 1;
  draws_ = {15};
  DamageResult result;
  EXPECT_EQ(Hit(80, 40, false, &result), 225);
  EXPECT_NE(result.flags & DamageResult::kCritical, 0u);
  EXPECT_EQ(Hit(80, 40, true), 135);
}

TEST_F(DamageTest, AShieldTakesWhatItCanAndBreaksOnTheRest) {
  // STR 2, DEF 0: D = 5 (no variance below E = 10), scaled by the target's rate to the hit.
  const struct {
    int32_t rate;
    int32_t damage;
    int32_t shieldLeft;  // -1: the condition is gone
    int32_t kind;
  } cases[] = {{500, 0, 15, DamageResult::kKindGuard}, {1200, 20, -1, DamageResult::kKindHpDamage},
               {800, 0, -1, DamageResult::kKindGuard}};
  for (const auto& c : cases) {
    target_.conditions.entries.Clear();
    target_.results.Clear();
    target_.conditions.Add(Object::kConditionShield, 0, 3, 0)->shield = 40;
    targetStatus_.damageRate[3] = c.rate;
    DamageResult result;
    result.extraCount = 2;
    EXPECT_EQ(Hit(2, 0, false, &result), c.damage) << c.rate;
    EXPECT_EQ(result.kind, c.kind) << c.rate;
    const tenvo::battle::ConditionEntry* shield = target_.conditions.Find(Object::kConditionShield);
    EXPECT_EQ(shield != nullptr ? shield->shield : -1, c.shieldLeft) << c.rate;
    if (c.kind == DamageResult::kKindGuard) {
      EXPECT_EQ(result.extraCount, 0u);
      ASSERT_EQ(target_.results.GetCount(), 1u);
      EXPECT_EQ(target_.results[0].result.value, c.rate / 20);
    }
  }
  // A skill with effect 23 goes through the shield.
  target_.conditions.entries.Clear();
  target_.conditions.Add(Object::kConditionShield, 0, 3, 0)->shield = 40;
  targetStatus_.damageRate[3] = 500;
  skill_.effects[0].id = 23;
  EXPECT_EQ(Hit(2, 0, false), 25);
  EXPECT_EQ(target_.conditions.Find(Object::kConditionShield)->shield, 40);
}

TEST_F(DamageTest, ExtraElementDamageStopsAtSevenExtras) {
  skill_.kind = 1;
  skill_.effects[0] = {21, 0, 3, 50, 0};
  for (const uint32_t held : {0u, 6u, 7u}) {
    DamageResult result;
    result.extraCount = held;
    for (uint32_t i = 0; i < held; ++i) result.extras[i] = {static_cast<int32_t>(10 + i), 1};
    draws_ = {15};
    EXPECT_EQ(Hit(80, 40, false, &result), 150);
    if (held < DamageResult::kMaxExtras) {
      ASSERT_EQ(result.extraCount, held + 1);
      EXPECT_EQ(result.extras[held].id, 3);
      EXPECT_EQ(result.extras[held].amount, 75);
    } else {
      EXPECT_EQ(result.extraCount, held);
    }
  }
  // The same element again adds to its extra.
  DamageResult twice;
  twice.extraCount = 1;
  twice.extras[0] = {3, 5};
  draws_ = {15};
  Hit(80, 40, false, &twice);
  EXPECT_EQ(twice.extraCount, 1u);
  EXPECT_EQ(twice.extras[0].amount, 80);
}

TEST_F(DamageTest, ForcedValuesReplaceTheDamageFirstInFirstOutInATurnBattle) {
  target_.forcedValues.Add(7);
  target_.forcedValues.Add(8);
  EXPECT_EQ(Hit(80, 40, true), 135);  // fixed leaves them
  EXPECT_EQ(Hit(80, 40, false), 7);
  EXPECT_EQ(Hit(80, 40, false), 8);
  EXPECT_TRUE(target_.forcedValues.IsEmpty());
  battles_.turnBattleActive = 0;
  target_.forcedValues.Add(9);
  draws_ = {15};
  EXPECT_EQ(Hit(80, 40, false), 150);
  EXPECT_EQ(target_.forcedValues.GetCount(), 1u);
}

TEST_F(DamageTest, TheFieldRandomRateScalesAPartyMembersHits) {
  battles_.turnBattleActive = 0;
  attacker_.charaKind = Object::kKindPartyMember;
  draws_ = {15, 0};
  DamageResult result;
  EXPECT_EQ(Hit(80, 40, false, &result, Object::kDamageFieldPhysical), 75);  // constant 76: 50 %
  EXPECT_NE(result.flags & DamageResult::kFieldRandomRate, 0u);
  // The target's range (constant 74) has no row: the rate of 10 %.
  attacker_.charaKind = kMonsterKind;
  target_.charaKind = Object::kKindPartyMember;
  draws_ = {15};
  EXPECT_EQ(Hit(80, 40, false, nullptr, Object::kDamageFieldPhysical), 15);
  // Magical types read ATS against ADF and say so.
  attackerStatus_.ats = 80;
  targetStatus_.adf = 40;
  draws_ = {15};
  DamageResult magic;
  target_.charaKind = kMonsterKind;
  EXPECT_EQ(target_.CalcDamage(&attacker_, &skill_, 15, 100, 0, &magic, 0, false), 150);
  EXPECT_NE(magic.flags & DamageResult::kMagical, 0u);
}

TEST_F(DamageTest, RecoveryIsExactForLargeAmountsAndNothingInOtherModes) {
  targetStatus_.maxHp = 9999999;
  targetStatus_.hp = 1;
  DamageResult result;
  EXPECT_EQ(target_.RecoverHP(nullptr, nullptr, 1000000, &result, 2), 0);
  EXPECT_EQ(targetStatus_.hp, 1);
  EXPECT_EQ(target_.RecoverHP(nullptr, nullptr, 1000000, &result, 0), 1000000);
  EXPECT_EQ(targetStatus_.hp, 1000001);
  EXPECT_EQ(result.kind, DamageResult::kKindHpRecovery);
  // A critical caster adds constant 20 - 100 = 50 %; a forced value takes the place of HP only.
  attacker_.hits[0] = HitEntry{HitEntry::kHit | HitEntry::kCritical, 0, &target_};
  attacker_.hitCount = 1;
  EXPECT_EQ(target_.RecoverHP(&attacker_, nullptr, 1000000, &result, 0), 1500000);
  EXPECT_EQ(targetStatus_.hp, 2500001);
  target_.forcedValues.Add(3);
  EXPECT_EQ(target_.RecoverEP(&attacker_, nullptr, 10, &result, 0), 15);
  EXPECT_EQ(result.kind, DamageResult::kKindEpRecovery);
  EXPECT_EQ(target_.RecoverHP(&attacker_, nullptr, 10, &result, 0), 3);
  EXPECT_EQ(target_.RecoverCP(nullptr, nullptr, 10, &result, 1), 0);
}

TEST_F(DamageTest, TheSCraftRatioFollowsTheCurrentCp) {
  const struct {
    int32_t cp;
    int32_t ratio;
  } cases[] = {{30, 100}, {50, 120}, {99, 120}, {200, 150}};
  for (const auto& c : cases) {
    attacker_.cp = c.cp;
    EXPECT_EQ(attacker_.UpdateSCraftRatio(), c.ratio) << c.cp;
    EXPECT_EQ(attacker_.sCraftRatio, c.ratio);
  }
  // A player-side S-craft adds the ratio above 100 as a percentage of D.
  attacker_.charaKind = Object::kKindPartyMember;
  target_.statusLetters = Object::kLetterNoLevelAdjust;
  skill_.kind = 3;
  draws_ = {15};
  EXPECT_EQ(Hit(80, 40, false), 150 + 75);
}

// The battle chara's action state the cover test reports.
int32_t g_damageCoverState = 0;

TEST_F(DamageTest, CoverAbilitiesAddTheirBonusWhileTheTargetCovers) {
  tenvo::battle::FlowLink link;
  link.charaInfo = [](const tenvo::battle::Chara*) {
    tenvo::battle::CharaInfo info;
    info.state = g_damageCoverState;
    return info;
  };
  tenvo::battle::InstallFlowLink(&link);
  static int chara = 0;
  target_.battleChara = reinterpret_cast<tenvo::battle::Chara*>(&chara);
  // Two covers of 120 and 110 and one finishing-blow ability: +30 % of D = 150 while covering.
  tenvo::datatable::SupportAbilityParam rows[3] = {};
  rows[0].kind = 2;
  rows[0].bonus = 120;
  rows[1].kind = 2;
  rows[1].bonus = 110;
  rows[2].kind = 1;
  rows[2].bonus = 300;
  for (const tenvo::datatable::SupportAbilityParam& row : rows) {
    tenvo::battle::SupportActivation activation;
    activation.row = &row;
    target_.support.activations.Add(activation);
  }
  const struct {
    int32_t state;
    int32_t damage;
  } cases[] = {{49, 150 + 45}, {11, 150}};
  for (const auto& c : cases) {
    g_damageCoverState = c.state;
    draws_ = {15};
    EXPECT_EQ(Hit(80, 40, false), c.damage) << c.state;
  }
  target_.support.activations.Clear();
  target_.battleChara = nullptr;
  tenvo::battle::InstallFlowLink(nullptr);
}

// AT bonuses the attacker's battle chara holds: effect 4 raises criticals, effect 6 arts.
bool DamageAtBonuses(const tenvo::battle::Chara*, int32_t kind, int32_t* value) {
  if (kind != 4 && kind != 6) return false;
  *value = kind == 4 ? 50 : 130;
  return true;
}

TEST_F(DamageTest, AtBonusesRaiseCriticalsAndArtsOfDamageAndRecovery) {
  tenvo::battle::FlowLink link;
  link.atBonus = &DamageAtBonuses;
  tenvo::battle::InstallFlowLink(&link);
  static int chara = 0;
  attacker_.battleChara = reinterpret_cast<tenvo::battle::Chara*>(&chara);
  // D = 150; a critical takes constant 20 (150) plus the bonus of 50: +100 % of D.
  attacker_.hits[0] = HitEntry{HitEntry::kHit | HitEntry::kCritical, 0, &target_};
  attacker_.hitCount = 1;
  draws_ = {15};
  EXPECT_EQ(Hit(80, 40, false), 300);
  // An art adds the bonus of 130 - 100 = 30 % of D.
  attacker_.hitCount = 0;
  skill_.kind = 4;
  draws_ = {15};
  EXPECT_EQ(Hit(80, 40, false), 195);
  // Recovery: critical 200 % and the art's 30 % of the amount; outside a turn battle neither bonus.
  attacker_.hitCount = 1;
  targetStatus_.hp = 1;
  EXPECT_EQ(target_.RecoverHP(&attacker_, &skill_, 100, nullptr, 0), 230);
  battles_.turnBattleActive = 0;
  EXPECT_EQ(target_.RecoverHP(&attacker_, &skill_, 100, nullptr, 0), 150);
  tenvo::battle::InstallFlowLink(nullptr);
}

}  // namespace
}  // namespace battle_object_damage_test
