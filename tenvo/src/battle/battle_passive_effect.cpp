#include "battle/battle_passive_effect.h"

#include <numeric>

#include "battle/battle_manager.h"

namespace tenvo::battle {
namespace {

constexpr uint8_t kSkillKindSCraft = 3;
constexpr uint8_t kSkillKindArts = 4;
constexpr int32_t kWholePercent = 100;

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
  num *= percent / g;
  den *= kWholePercent / g;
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
