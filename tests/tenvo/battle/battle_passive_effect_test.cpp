/*
 * Checks how passive effect entries, an id followed by its values, turn into time ratios,
 * percentage rates and resistance to conditions. Time factors multiply as reduced fractions,
 * whereas rates add up their differences from 100. The ratio and resistance tests install a local
 * manager as the global instance, which supplies the turn-battle state or the scripted draws, and
 * unset it before it goes out of scope.
 */
#include "battle/battle_passive_effect.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/battle_manager.h"
#include "datatable/chara/datatable_skill.h"

namespace {

using tenvo::battle::PassiveEffect;
using tenvo::battle::Ratio;

tenvo::datatable::SkillParam SkillOfKind(uint8_t kind) {
  tenvo::datatable::SkillParam skill{};
  skill.kind = kind;
  return skill;
}

TEST(PassiveEffect, RatiosTakeTheirEffectsReducedPerFactorInATurnBattle) {
  tenvo::battle::Manager manager;
  tenvo::battle::Manager::SetInstance(&manager);
  manager.turnBattleActive = 1;
  // Drive time reads id 1021 and stiffness id 1026; other ids are skipped. Two 50s give 1/2 * 1/2
  // = 1/4 with the 1021 entry between them ignored, and 75/100 reduces to 3/4. The skill kind
  // decides too: 1021 shortens kind 4 but not kind 2.
  const struct {
    const char* name;
    std::vector<PassiveEffect::Entry> entries;
    uint8_t kind;
    bool drive;
    int32_t num, den;
  } cases[] = {
      {"drive of arts", {{1021, 50}}, 4, true, 1, 2},
      {"drive of a craft", {{1021, 50}}, 2, true, 1, 1},
      {"two S-craft factors", {{1026, 50}, {1021, 10}, {1026, 50}}, 3, false, 1, 4},
      {"stiffness of arts", {{1026, 50}}, 4, false, 1, 1},
      {"zero", {{1026, 0}}, 3, false, 0, 1},
      {"75 percent", {{1021, 75}}, 4, true, 3, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PassiveEffect effect;
    for (const PassiveEffect::Entry& entry : c.entries) effect.entries.PushBack(entry);
    const tenvo::datatable::SkillParam skill = SkillOfKind(c.kind);
    const Ratio ratio = c.drive ? effect.GetDriveTimeRatio(&skill) : effect.GetStiffnessRatio(&skill);
    EXPECT_EQ(ratio.num, c.num);
    EXPECT_EQ(ratio.den, c.den);
  }
  // Outside a turn battle, and for no skill, nothing changes.
  PassiveEffect effect;
  effect.entries.PushBack({1021, 50});
  const tenvo::datatable::SkillParam arts = SkillOfKind(4);
  // The turn battle is still active here, so the null skill alone keeps the ratio at 1. The next
  // call changes only the battle state.
  EXPECT_EQ(effect.GetDriveTimeRatio(nullptr).den, 1);
  manager.turnBattleActive = 0;
  EXPECT_EQ(effect.GetDriveTimeRatio(&arts).den, 1);
  tenvo::battle::Manager::SetInstance(nullptr);
}

// Exact products would overflow 32 bits long before 80 factors. The terms must stay within 1 << 20
// without the denominator reaching 0 or a growing ratio falling back to 1.
TEST(PassiveEffect, StackedFactorsStayWithinRange) {
  Ratio ratio;
  for (int i = 0; i < 80; ++i) ratio.MultiplyPercent(3);
  EXPECT_GE(ratio.num, 0);
  EXPECT_GT(ratio.den, 0);
  EXPECT_LE(ratio.den, 1 << 20);
  Ratio grown;
  for (int i = 0; i < 80; ++i) grown.MultiplyPercent(150);
  EXPECT_GT(grown.num, grown.den);
  EXPECT_LE(grown.num, 1 << 20);
}

}  // namespace

namespace passive_rates_test {

using tenvo::battle::PassiveEffect;

TEST(PassiveEffect, EffectRatesAddTheirDistanceFromAHundred) {
  // Starting from 100, 150 and 70 give 100 + 50 - 30 = 120, where multiplying would give 105. The
  // index picks among the values after the id, so index 1 of {262, 100, 130, 40} reads 130.
  const struct {
    std::vector<PassiveEffect::Entry> entries;
    uint32_t valueIndex;
    int32_t rate;
  } cases[] = {
      {{}, 0, 100},
      {{{263, 150}, {263, 70}}, 0, 120},
      {{{260, 120}, {263, 500}, {260, 90}}, 0, 110},
      {{{262, 100, 130, 40}}, 1, 130},
      {{{262, 100, 130, 40}}, 2, 40},
  };
  for (const auto& c : cases) {
    PassiveEffect effect;
    for (const PassiveEffect::Entry& entry : c.entries) effect.entries.PushBack(entry);
    const uint16_t id = c.entries.empty() ? 263 : c.entries[0].id;
    EXPECT_EQ(effect.GetEffectRate(id, c.valueIndex), c.rate);
  }
}

TEST(PassiveEffect, ConditionsAreWardedOffByRollsAgainstTheChanceOrTheValue) {
  tenvo::battle::Manager manager;
  tenvo::battle::Manager::SetInstance(&manager);
  uint32_t roll = 0;
  // Captured by reference, so the loop variable below is itself the draw and each value from 0 to
  // 99 is tried.
  manager.randomSource = [&roll]() { return roll; };
  PassiveEffect type1;
  type1.entries.PushBack({1100, 100});
  PassiveEffect delay;
  delay.entries.PushBack({PassiveEffect::kEffectDelayResist, 30});
  for (roll = 0; roll < 100; ++roll) {
    SCOPED_TRACE(roll);
    // The two kinds of entry compare in opposite directions: here draw 0 lets the condition
    // through and 1 to 99 ward it off, while the delay entry of 30 wards off draws 0 to 29.
    EXPECT_EQ(type1.ResistCondition(1, 100), roll >= 1);
    EXPECT_FALSE(type1.ResistCondition(1, 1000));
    EXPECT_FALSE(type1.ResistCondition(2, 100));
    EXPECT_EQ(delay.ResistCondition(49, 100), roll < 30);
    EXPECT_FALSE(delay.ResistCondition(1, 100));
  }
  tenvo::battle::Manager::SetInstance(nullptr);
}

}  // namespace passive_rates_test
