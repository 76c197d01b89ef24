#include "battle/battle_passive_effect.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "battle/battle_manager.h"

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

void Ratio::MultiplyPercent(int32_t percent) {
  if (percent == 0) {
    num = 0;
    return;
  }
  const int32_t g = std::gcd(percent, kWholePercent);
  int64_t n = int64_t{num} * (percent / g);
  int64_t d = int64_t{den} * (kWholePercent / g);
  // Many stacked factors would overflow; past the bound the pair keeps its value approximately.
  while (std::max(std::abs(n), d) > kRatioBound) {
    n /= 2;
    d = std::max<int64_t>(d / 2, 1);
  }
  num = static_cast<int32_t>(n);
  den = static_cast<int32_t>(d);
}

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

}  // namespace tenvo::battle
