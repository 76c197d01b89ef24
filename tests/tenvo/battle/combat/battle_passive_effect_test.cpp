// The equipment's passive rules over items written by the test: ratios, bonuses, resistances,
// the pinch and heal triggers, absorption and what holds outside a turn battle.
#include "battle/combat/battle_passive_effect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace battle_passive_effect_test {
namespace {

using table_test::Row;
using tenvo::battle::Object;
using tenvo::battle::PassiveEffect;
using tenvo::battle::Ratio;

// One effect entry of an item: the effect id and its three values. Values left out of a braced
// list are 0, and what a, b and c mean depends on the id.
struct Effect {
  uint16_t id;
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
};

// An item row with up to five effect entries and an element.
Row ItemRow(uint32_t id, const std::vector<Effect>& effects, uint8_t element = 0) {
  Row row = Row().U32(0, id).U32(4, 0xFFFF).U8(30, element);
  for (size_t i = 0; i < effects.size(); ++i) {
    // Entries start at offset 44 and are 16 bytes apart: the second has its id at 60 and its
    // values at 64, 68 and 72.
    const uint32_t at = 44 + 16 * static_cast<uint32_t>(i);
    row.U16(at, effects[i].id).I32(at + 4, effects[i].a).I32(at + 8, effects[i].b).I32(at + 12, effects[i].c);
  }
  return row;
}

Row CondRow(uint32_t id) {
  return Row().I32(0, static_cast<int32_t>(id)).Str(8, "cond" + std::to_string(id)).I32(16, 1).U32(20, 2).I32(24, 3).Flags(80, "");
}

// A skill of the kind; crafts deal physical turn damage.
tenvo::datatable::SkillParam Skill(uint8_t kind, uint8_t element = 0) {
  // Starts with all fields zero, so kinds outside 1 to 3 have no effect until a test fills one in;
  // the arts and item skills below depend on that.
  tenvo::datatable::SkillParam skill{};
  skill.kind = kind;
  skill.element = element;
  if (kind >= 1 && kind <= 3) skill.effects[0].id = 12;
  return skill;
}

// Puts passive effects on the fixture's target_ and attacker_ by writing item rows and equipping
// them. Tests that go through several cases call Unequip before Equip, because Equip writes only
// the slots it needs and would leave older quartz in the others.
class PassiveTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    Load(tenvo::datatable::kHolderConditionInfo,
         {{"ConditionInfoTableData", 88, {CondRow(1), CondRow(10), CondRow(20), CondRow(27)}, {}},
          {"ConditionTypeParam", 8, {}, {}}});
  }
  // Adds the items (ids from 700 on) to the item table and equips them on `status`: the first in
  // equipment slot 1, the rest in quartz slots 0, 1, ...
  void Equip(tenvo::battle::Status& status, const std::vector<std::vector<Effect>>& items, uint8_t element = 0) {
    for (size_t i = 0; i < items.size(); ++i) {
      // Ids continue from the number of rows written so far, so they are not reused within a test:
      // one item gets 700, and a following call with two gets 701 and 702.
      const auto id = static_cast<uint32_t>(700 + rows_.size());
      rows_.push_back(ItemRow(id, items[i], element));
      if (i == 0) {
        status.equip[1] = id;
      } else {
        status.quartz[i - 1] = id;
      }
    }
    // Loads the complete list again and not just the new rows, so that items equipped earlier on
    // the other status can still be found.
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), rows_, {}}});
  }
  std::vector<Row> rows_;
  // Empties the slots but keeps the rows, which also keeps the numbering of later items going.
  void Unequip(tenvo::battle::Status& status) {
    for (uint32_t& id : status.equip) id = 0;
    for (uint32_t& id : status.quartz) id = 0;
  }
};

TEST_F(PassiveTest, RatiosMultiplyTheirFactorsReducedPerFactor) {
  // Factors multiply as fractions: 40 % twice is 2/5 * 2/5 = 4/25, and 50 % with 75 % is 3/8.
  // Without a matching entry the ratio stays 1/1. The factor bound to an element is taken as
  // written, hence 50/100, and is skipped when its denominator is 0.
  const struct {
    const char* name;
    std::vector<std::vector<Effect>> items;
    uint8_t kind;
    bool drive;
    int32_t num, den;
    uint8_t element = 0;
  } cases[] = {
      {"drive of arts", {{{1021, 50}}}, 4, true, 1, 2},
      {"drive of a craft", {{{1021, 50}}}, 2, true, 1, 1},
      {"two quartz of 40 on an S-craft", {{{1026, 40}}, {{1026, 40}}}, 3, false, 4, 25},
      {"S-craft factor on arts", {{{1026, 50}}}, 4, false, 1, 1},
      {"zero", {{{1026, 0}}}, 3, false, 0, 1},
      {"second crafts and any skill", {{{1086, 50}, {1028, 75}}}, 2, false, 3, 8},
      {"arts of the item's element, not reduced", {{{1027, 50, 100}}}, 4, false, 50, 100, 3},
      {"arts of another element", {{{1027, 50, 100}}}, 4, false, 1, 1, 2},
      {"zero denominator skipped", {{{1027, 50, 0}}}, 4, false, 1, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Unequip(targetStatus_);
    Equip(targetStatus_, c.items, 3);
    // The items carry element 3. A case that leaves its element at 0 gets a skill of the same
    // element, so a mismatch occurs only where the table asks for one.
    const tenvo::datatable::SkillParam skill = Skill(c.kind, c.element == 0 ? 3 : c.element);
    const Ratio ratio = c.drive ? target_.passive.GetDriveTimeRatio(&skill) : target_.passive.GetStiffnessRatio(&skill);
    EXPECT_EQ(ratio.num, c.num);
    EXPECT_EQ(ratio.den, c.den);
  }
}

TEST_F(PassiveTest, StackedFactorsStayWithinRange) {
  Ratio ratio;
  // Plain multiplication by 3/100 would push the denominator past 32 bits at the fifth factor. The
  // ratio has to scale both parts down, may shrink to 0, and must keep a denominator above 0.
  for (int i = 0; i < 80; ++i) ratio.MultiplyPercent(3);
  EXPECT_GE(ratio.num, 0);
  EXPECT_GT(ratio.den, 0);
  EXPECT_LE(ratio.den, 1 << 20);
  Ratio grown;
  // In the other direction 3/2 is applied 80 times. The numerator has to stay within the limit,
  // and the scaling must not lose the fact that the ratio is above 1.
  for (int i = 0; i < 80; ++i) grown.MultiplyPercent(150);
  EXPECT_GT(grown.num, grown.den);
  EXPECT_LE(grown.num, 1 << 20);
}

TEST_F(PassiveTest, ItemsWithoutARowOrAFirstEntryAreSkipped) {
  // The second item has a valid effect behind an empty first entry. An id of 0 in front skips the
  // whole item, so its 50 must not reach the speed.
  Equip(targetStatus_, {{{1079, 10}}, {{0}, {1079, 50}}});
  targetStatus_.equip[4] = 999;  // no row
  PassiveEffect::Entry entries[PassiveEffect::kMaxEntries];
  const uint32_t count = PassiveEffect::CollectEntries(&target_, entries);
  // The first item contributes all five of its entries, blank ones included, and the other two
  // items none. The speed is therefore 1 + 10 / 100.
  ASSERT_EQ(count, 5u);
  EXPECT_EQ(entries[0].id, 1079);
  EXPECT_EQ(entries[0].itemId, 700u);
  EXPECT_EQ(entries[0].slot, 0u);
  EXPECT_FLOAT_EQ(target_.passive.GetMoveSpeedRatio(), 1.1f);
}

TEST_F(PassiveTest, OutsideATurnBattleOnlyTheAlwaysRulesHold) {
  // The same items are queried with the turn battle on and off. Move speed (20 - 5 = +15 %),
  // effect rates and the stun damage bonus hold in both; the other queries fall back to their
  // neutral answer on the field.
  Equip(targetStatus_, {{{1079, 20}, {1080, 5}, {1038, 100, 50}, {1036, 25}, {263, 150}}});
  Equip(attackerStatus_, {{{1079, 20}, {1080, 5}, {1038, 100, 50}, {1036, 25}, {263, 150}},
                          {{1028, 50, 40}, {1021, 50}, {1100, 100}, {1035, 4}, {1032, 30}}});
  const tenvo::datatable::SkillParam attack = Skill(1);
  tenvo::datatable::SkillParam arts = Skill(4);
  // Gives the arts an area; the range bonus applies only to a skill that has one. Half the value
  // of 4 is added, so 3.0 becomes 5.0.
  arts.targetShape = 0x4;
  for (const bool turn : {true, false}) {
    // The next random rolls. A 5 lets the resistance to condition 1 succeed, so a false answer can
    // only come from the missing turn battle.
    draws_ = {5};
    SCOPED_TRACE(turn);
    battles_.turnBattleActive = turn ? 1 : 0;
    EXPECT_FLOAT_EQ(target_.passive.GetMoveSpeedRatio(), 1.15f);
    EXPECT_EQ(target_.passive.GetEffectRate(263, 0), 150);
    EXPECT_EQ(PassiveEffect::GetStunDamageBonus(&target_), 25);
    EXPECT_EQ(target_.passive.GetDamageBonus(&attacker_, &attack), turn ? 40 : 0);
    EXPECT_EQ(attacker_.passive.GetDriveTimeRatio(&arts).den, turn ? 2 : 1);
    EXPECT_EQ(attacker_.passive.ResistCondition(1, 100), turn);
    EXPECT_FLOAT_EQ(attacker_.passive.ModifySkillRange(&arts, 3.0f), turn ? 5.0f : 3.0f);
    EXPECT_EQ(PassiveEffect::GetRecoveryBonus(&attacker_, &arts), turn ? 30 : 0);
    // A roll of 0 is below the chance of 100, so absorption succeeds whenever the rule applies at
    // all.
    draws_ = {0};
    const int32_t hpBefore = targetStatus_.hp;
    EXPECT_EQ(target_.passive.TryAbsorb(&attacker_, &attack, 100), turn);
    EXPECT_EQ(targetStatus_.hp, hpBefore);  // already at full HP
  }
}

TEST_F(PassiveTest, EffectRatesAddTheirDistanceFromAHundred) {
  // Each entry adds its distance from 100: 150 and 70 give 100 + 50 - 30 = 120. Other effect ids
  // are ignored, and with no entry the rate is 100. Value indexes 1 and 2 read the second and
  // third value of the entry.
  const struct {
    std::vector<Effect> effects;
    uint16_t id;
    uint32_t valueIndex;
    int32_t rate;
  } cases[] = {
      {{}, 263, 0, 100},
      {{{263, 150}, {263, 70}}, 263, 0, 120},
      {{{260, 120}, {263, 500}, {260, 90}}, 260, 0, 110},
      {{{262, 100, 130, 40}}, 262, 1, 130},
      {{{262, 100, 130, 40}}, 262, 2, 40},
  };
  for (const auto& c : cases) {
    Unequip(targetStatus_);
    if (!c.effects.empty()) Equip(targetStatus_, {c.effects});
    EXPECT_EQ(target_.passive.GetEffectRate(c.id, c.valueIndex), c.rate) << c.effects.size();
  }
}

TEST_F(PassiveTest, ConditionsAreWardedOffByRollsAgainstTheChanceOrTheValue) {
  Equip(targetStatus_, {{{1100, 100}}});
  Equip(attackerStatus_, {{{PassiveEffect::kEffectDelayResist, 30}}});
  uint32_t roll = 0;
  // The lambda holds a reference to roll, so the loop has to count with this outer variable for
  // each draw to return the current number.
  battles_.randomSource = [&roll]() { return roll; };
  for (roll = 0; roll < 100; ++roll) {
    SCOPED_TRACE(roll);
    // Effect 1100 covers condition 1 but not 2. At value 100 it wards off chances of 100 and 999
    // on rolls from 1 upwards, and a chance of 1000 is not resisted. The delay resistance compares
    // the roll with its own value instead, so condition 49 is stopped on 0 to 29.
    EXPECT_EQ(target_.passive.ResistCondition(1, 100), roll >= 1);
    EXPECT_EQ(target_.passive.ResistCondition(1, 999), roll >= 1);
    EXPECT_FALSE(target_.passive.ResistCondition(1, 1000));
    EXPECT_FALSE(target_.passive.ResistCondition(2, 100));
    EXPECT_EQ(attacker_.passive.ResistCondition(49, 100), roll < 30);
    EXPECT_FALSE(attacker_.passive.ResistCondition(1, 100));
  }
}

TEST_F(PassiveTest, PinchConditionsFireOncePerFallBelowAFifth) {
  // Strength up (level 1, chance 100, 3 turns) and HP regeneration of 5 for 2 turns.
  Equip(targetStatus_, {{{1059, 100, 3, 1}, {1064, 5, 2}}});
  // The limit is 200 and includes 200 itself. Falling further to 150 and 100 stays quiet, 201 arms
  // the trigger again, and 199 fires a second time.
  const struct {
    int32_t hp;
    bool fires;
  } steps[] = {{300, false}, {200, true}, {150, false}, {100, false}, {201, false}, {199, true}, {150, false}};
  targetStatus_.hp = 1000;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.hp);
    // Cleared before each step, so a condition found afterwards was added by that step and is not
    // left from an earlier one.
    target_.conditions.entries.Clear();
    // The change goes through AddHP because that is where the trigger is checked; the 1000 written
    // directly above fires nothing.
    target_.AddHP(step.hp - targetStatus_.hp, false);
    ASSERT_EQ(targetStatus_.hp, step.hp);
    const tenvo::battle::ConditionEntry* up = target_.conditions.Find(27);
    const tenvo::battle::ConditionEntry* regen = target_.conditions.Find(20);
    EXPECT_EQ(up != nullptr, step.fires && step.hp <= 200);
    if (up == nullptr || regen == nullptr) continue;
    EXPECT_EQ(up->turns, 3);
    EXPECT_EQ(regen->turns, 2);
    EXPECT_EQ(regen->value, 5);
  }
  // Healing above a fifth re-armed the trigger without firing; a reset forgets it.
  EXPECT_EQ(target_.passive.pinchTriggers.count, 1u);
  target_.ResetBattleState();
  EXPECT_EQ(target_.passive.pinchTriggers.count, 0u);
}

TEST_F(PassiveTest, DamageBonusScalesWithTheAttackersHpAndClass) {
  const tenvo::datatable::SkillParam physical = Skill(1);
  // Effect 1069 grows with the attacker's HP and 1068 with the HP lost. At 499 of 1000 their
  // shares are 14.97 and 15.03, which must add up to 30; cutting each down separately would give
  // 29. For the stunned target 15 and the second value of 1028, 5, are added.
  const struct {
    const char* name;
    std::vector<Effect> effects;
    int32_t hp, maxHp;
    int32_t stunTurns;
    uint32_t weaponClass;
    int32_t bonus;
  } cases[] = {
      {"rising at full HP", {{1069, 30}}, 1000, 1000, 0, 1, 30},
      {"falling at full HP", {{1068, 30}}, 1000, 1000, 0, 1, 0},
      {"falling at 0 HP", {{1068, 30}}, 0, 1000, 0, 1, 30},
      {"half HP", {{1068, 30}, {1069, 30}}, 499, 1000, 0, 1, 30},
      {"magical entries on a physical hit", {{1070, 30}, {1071, 30}}, 500, 1000, 0, 1, 0},
      {"magical weapon turns the hit magical", {{1070, 30}, {1071, 30}}, 499, 1000, 0, 2, 30},
      {"no max HP counts as full", {{1069, 30}}, 0, 0, 0, 1, 30},
      {"stunned target", {{1067, 15}, {1028, 100, 5}}, 1000, 1000, 1, 1, 20},
      {"not stunned", {{1067, 15}}, 1000, 1000, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Unequip(attackerStatus_);
    Equip(attackerStatus_, {c.effects});
    attackerStatus_.hp = c.hp;
    attackerStatus_.maxHp = c.maxHp;
    attackerStatus_.weaponClass = static_cast<int32_t>(c.weaponClass);
    targetStatus_.stunTurns = c.stunTurns;
    // Called on the target's passive, yet the bonus comes from the attacker's items, HP and weapon
    // class; the target contributes only its stun.
    EXPECT_EQ(target_.passive.GetDamageBonus(&attacker_, &physical), c.bonus);
  }
}

TEST_F(PassiveTest, AbsorptionTakesTheLastSuccessfulRoll) {
  // Two chances of 50 % for 20 and 40 % of the damage. Effect 1039 would heal 90 at a sure chance
  // if it counted for this physical hit, so a wrong match would show at once.
  Equip(targetStatus_, {{{1038, 50, 20}, {1038, 50, 40}, {1039, 100, 90}}});
  const tenvo::datatable::SkillParam physical = Skill(1);
  attackerStatus_.weaponClass = 1;
  // Both entries roll, even after a success, and the later success replaces the earlier one: 10
  // and 10 heal 40, not 60. A roll must be below the chance, so 50 fails and 49 succeeds.
  const struct {
    std::vector<uint32_t> draws;
    bool absorbed;
    int32_t healed;
  } cases[] = {{{10, 10}, true, 40}, {{10, 60}, true, 20}, {{60, 60}, false, 0}, {{50, 49}, true, 40}};
  for (const auto& c : cases) {
    // Starts below the maximum so that the healed amount is visible in the HP.
    targetStatus_.hp = 500;
    target_.results.Clear();
    draws_ = c.draws;
    EXPECT_EQ(target_.passive.TryAbsorb(&attacker_, &physical, 100), c.absorbed);
    EXPECT_EQ(targetStatus_.hp, 500 + c.healed);
    ASSERT_EQ(target_.results.GetCount(), c.absorbed ? 1u : 0u);
    if (c.absorbed) {
      EXPECT_EQ(target_.results[0].result.kind, tenvo::battle::DamageResult::kKindHpRecovery);
    }
  }
}

TEST_F(PassiveTest, EvasionRangeAndAreaBonuses) {
  Equip(targetStatus_, {{{1019, 7}, {1084, 50, 20}, {1084, 30, 100}, {1035, 3}, {1033, 2}}});
  targetStatus_.hp = 400;  // 40 %: the first low-HP entry counts, the second does not
  EXPECT_EQ(target_.passive.GetEvasionBonus(true), 7);
  EXPECT_EQ(target_.passive.GetEvasionBonus(false), 20);
  // Shares the equipped status but has no chara, and without one the passive effects give nothing.
  Object charaless{&targetStatus_, nullptr};
  EXPECT_EQ(charaless.passive.GetEvasionBonus(true), 0);

  tenvo::datatable::SkillParam arts = Skill(4);
  EXPECT_FLOAT_EQ(target_.passive.ModifySkillRange(&arts, 2.0f), 2.0f);  // no area
  arts.targetShape = 0x4;
  // Half of the 3 is added to the range, 2.0 + 1.5. The area bonus below adds its full 2, and only
  // for the support item, not for the arts.
  EXPECT_FLOAT_EQ(target_.passive.ModifySkillRange(&arts, 2.0f), 3.5f);
  tenvo::datatable::SkillParam item = Skill(6);
  item.effects[0].id = 122;  // a recovery: support type
  EXPECT_FLOAT_EQ(target_.passive.ModifySkillArea(&item, 1.0f), 3.0f);
  EXPECT_FLOAT_EQ(target_.passive.ModifySkillArea(&arts, 1.0f), 1.0f);
}

TEST_F(PassiveTest, HealingAnAllyGivesCpOncePerTurn) {
  Equip(attackerStatus_, {{{1087, 10}}});
  tenvo::datatable::SkillParam heal = Skill(4);
  heal.effects[0].id = 122;
  tenvo::battle::DamageResult healed;
  healed.kind = tenvo::battle::DamageResult::kKindHpRecovery;
  const struct {
    const char* name;
    bool sameSide;
    bool hasResult;
    int32_t cp;
  } cases[] = {{"ally healed", true, true, 10}, {"no recovery", true, false, 0}, {"other side", false, true, 0}};
  tenvo::battle::Status otherStatus;
  // The second argument only has to be non-null here, as an object without a chara gets no passive
  // effects. No actor exists at that address, so nothing in this test may read through it.
  Object ally{&otherStatus, reinterpret_cast<tenvo::chara::Actor*>(0x30)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    attacker_.cp = 0;
    // The trigger list remembers that the bonus was given this turn. Emptying it lets each case
    // earn CP afresh, while the two calls below may still give only 10 and not 20.
    attacker_.passive.healTriggers.Clear();
    ally.results.Clear();
    ally.charaKind = c.sameSide ? battle_rules_test::kMonsterKind : 2;
    // The hit itself is not enough: the ally must hold an HP recovery result, here entered with
    // the attacker as its source.
    if (c.hasResult) ally.AddResult(healed, &attacker_);
    attacker_.passive.OnHitDealt(&ally, &heal);
    attacker_.passive.OnHitDealt(&ally, &heal);
    EXPECT_EQ(attacker_.cp, c.cp);
  }
  // Healing itself gives nothing.
  attacker_.cp = 0;
  attacker_.passive.healTriggers.Clear();
  attacker_.AddResult(healed, &attacker_);
  attacker_.passive.OnHitDealt(&attacker_, &heal);
  EXPECT_EQ(attacker_.cp, 0);
}

TEST_F(PassiveTest, CraftHitsInflictTheAttackersConditions) {
  // Poison at chance 100 for 2 turns on craft hits.
  Equip(attackerStatus_, {{{1047, 100, 2}}});
  tenvo::datatable::SkillParam craft = Skill(1);
  craft.effects[0].id = 12;  // turn damage
  tenvo::datatable::SkillParam arts = Skill(4);
  // The arts carry the same damage effect as the craft, so only the skill kind can explain why
  // they do not poison.
  arts.effects[0].id = 12;
  tenvo::battle::DamageResult damage;
  damage.kind = tenvo::battle::DamageResult::kKindHpDamage;
  const struct {
    const char* name;
    const tenvo::datatable::SkillParam* skill;
    bool damaged;
    uint32_t letters;
    bool poisoned;
  } cases[] = {
      {"craft hit", &craft, true, 0, true},
      {"no damage this frame", &craft, false, 0, false},
      {"arts hit", &arts, true, 0, false},
      {"skill without hooks", &craft, true, 0x80000000u, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    target_.conditions.entries.Clear();
    target_.results.Clear();
    if (c.damaged) target_.AddResult(damage, &attacker_);
    // Works on a copy because several cases share the craft and each sets its own letters; the top
    // bit turns the passive reactions off.
    tenvo::datatable::SkillParam skill = *c.skill;
    skill.letters = c.letters;
    // Runs on the target but uses the attacker's item, and it needs the damage result to be in the
    // target's list already.
    target_.passive.OnHitTaken(&attacker_, &skill);
    EXPECT_EQ(target_.conditions.Has(1), c.poisoned);
  }
}

TEST_F(PassiveTest, PartyBoostCountsLivingMembersInATurnBattle) {
  Equip(attackerStatus_, {{{PassiveEffect::kEffectPartyATBonusBoost, 15}}});
  // Reusing the item id equips the second member without writing another row. The boosts add up,
  // 15 + 15 = 30, the null member is passed over, and a member at 0 HP no longer counts.
  targetStatus_.equip[1] = attackerStatus_.equip[1];
  const Object* members[] = {&attacker_, &target_, nullptr};
  EXPECT_EQ(PassiveEffect::GetPartyATBonusBoost(members, 3), 30);
  targetStatus_.hp = 0;
  EXPECT_EQ(PassiveEffect::GetPartyATBonusBoost(members, 3), 15);
  battles_.turnBattleActive = 0;
  EXPECT_EQ(PassiveEffect::GetPartyATBonusBoost(members, 3), 0);
}

}  // namespace
}  // namespace battle_passive_effect_test
