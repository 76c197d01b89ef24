/*
 * Turns the effect entries in a PassiveEffect into ratios, resist answers and percentages. Entries
 * of one kind combine in one of three ways: as multiplied fractions for the timing ratios, as
 * separate rolls for condition resistance, or as plain sums for rates and bonuses. The timing
 * ratios need an active turn battle, while the other queries work without one. Resistance takes
 * its rolls from the battle manager's generator, so calling it advances the battle's random
 * sequence.
 */
#include "battle/battle_passive_effect.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "battle/battle_manager.h"
#include "battle/battle_condition.h"
#include "battle/battle_object.h"

namespace tenvo::battle {
namespace {

constexpr uint8_t kSkillKindSCraft = 3;
constexpr uint8_t kSkillKindArts = 4;
constexpr int32_t kWholePercent = 100;
constexpr int64_t kRatioBound = 1 << 20;

bool InTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

}  // namespace

// Multiplies the reduced fraction into the pair without reducing the product: 150 makes 1/1 into
// 3/2, then 50 makes it 3/4.
void Ratio::MultiplyPercent(int32_t percent) {
  if (percent == 0) {
    num = 0;
    return;
  }
  const int32_t g = std::gcd(percent, kWholePercent);
  // The products are formed in 64 bits, so they cannot overflow before the halving below brings
  // them back into range.
  int64_t n = int64_t{num} * (percent / g);
  int64_t d = int64_t{den} * (kWholePercent / g);
  // Many stacked factors would overflow; past the bound the pair keeps its value approximately.
  while (std::max(std::abs(n), d) > kRatioBound) {
    n /= 2;
    // Held at 1 or more, so the denominator never becomes zero.
    d = std::max<int64_t>(d / 2, 1);
  }
  num = static_cast<int32_t>(n);
  den = static_cast<int32_t>(d);
}

// Entries with the same id stack by multiplication: 80 and 50 give 4/5 * 1/2 = 4/10.
Ratio PassiveEffect::Collect(uint16_t id) const {
  Ratio ratio;
  if (!InTurnBattle()) return ratio;
  for (const Entry& entry : entries) {
    if (entry.id == id) ratio.MultiplyPercent(entry.a);
  }
  return ratio;
}

Ratio PassiveEffect::GetDriveTimeRatio(const datatable::SkillParam* skill) const {
  if (skill == nullptr || skill->kind != kSkillKindArts) return Ratio{};
  return Collect(kEffectDriveTime);
}

Ratio PassiveEffect::GetStiffnessRatio(const datatable::SkillParam* skill) const {
  if (skill == nullptr || skill->kind != kSkillKindSCraft) return Ratio{};
  return Collect(kEffectSCraftStiffness);
}

bool PassiveEffect::ResistCondition(uint32_t type, int32_t chance) const {
  Manager* manager = Manager::GetInstance();
  bool resisted = false;
  for (const Entry& entry : entries) {
    bool byChance = false;
    bool byValue = false;
    if (entry.id >= 1100 && entry.id <= 1108) {
      // Maps ids in order, 1100 to type 1 and 1108 to type 9.
      byChance = type == static_cast<uint32_t>(entry.id - 1099);
    } else if (entry.id == 1110) {
      byChance = type == 11;
    } else if (entry.id == 1112) {
      byChance = type == 12;
    } else if (entry.id == 1111) {
      byValue = ConditionList::InGroup(type, 2);
    } else if (entry.id == 1114) {
      byValue = ConditionList::InGroup(type, 0);
    } else if (entry.id == kEffectDelayResist) {
      byValue = type == 49;
    }
    if (!byChance && !byValue) continue;
    // Drawn for each matching entry, even after one has already resisted, so the number of draws
    // depends only on the matches.
    const int64_t roll = manager != nullptr ? manager->Draw() % 100u : 0;
    if (byChance) {
      // With a = 30 and chance 80, e is 70 * 80 / 100 = 56, so rolls 57 to 99 resist. A chance of
      // 1000 or more gives 100, which no roll exceeds.
      const int64_t e = chance < 1000 ? int64_t{100 - entry.a} * chance / 100 : 100;
      resisted = resisted || e < roll;
    } else {
      resisted = resisted || roll < entry.a;
    }
  }
  return resisted;
}

int32_t PassiveEffect::GetEffectRate(uint16_t id, uint32_t valueIndex) const {
  int64_t rate = kWholePercent;
  for (const Entry& entry : entries) {
    if (entry.id != id) continue;
    const int32_t value = valueIndex == 0 ? entry.a : valueIndex == 1 ? entry.b : entry.c;
    // Adds differences from 100 rather than multiplying: values 120 and 130 give 100 + 20 + 30 =
    // 150.
    rate += int64_t{value} - kWholePercent;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(rate, INT32_MIN, INT32_MAX));
}

int32_t PassiveEffect::GetStunDamageBonus(const Object* object) {
  if (object == nullptr) return 0;
  int64_t sum = 0;
  for (const Entry& entry : object->passive.entries) {
    if (entry.id == kEffectStunDamage) sum += entry.a;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int32_t PassiveEffect::GetPartyATBonusBoost(const Object* const* members, uint32_t count) {
  int64_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Object* member = members[i];
    // Null slots and dead members are skipped, so the caller may pass a list with gaps.
    if (member == nullptr || member->IsDead()) continue;
    for (const Entry& entry : member->passive.entries) {
      if (entry.id == kEffectPartyATBonusBoost) sum += entry.a;
    }
  }
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace tenvo::battle
