// The combat entity's skill costs and overdrive points.
#include <algorithm>
#include <cstdint>

#include "battle/combat/battle_object.h"
#include "battle/combat/battle_passive_effect.h"
#include "battlestatus/battlestatus_record.h"

namespace tenvo::battle {
namespace {

constexpr uint8_t kKindFirstCraft = 1;
constexpr uint8_t kKindSecondCraft = 2;
constexpr uint8_t kKindSCraft = 3;
constexpr uint8_t kKindArts = 4;

}  // namespace

// Fills `cost[0]` with the CP part and `cost[1]` with the EP part, and returns the amount. Kinds
// outside the switch return their base cost but leave both slots 0, so a caller that charges from
// the array takes nothing for them.
int32_t Object::GetSkillCost(const datatable::SkillParam* skill, int32_t cost[2]) const {
  cost[0] = 0;
  cost[1] = 0;
  if (skill == nullptr) return 0;
  const int32_t base = std::max<int32_t>(skill->cost, 0);
  switch (skill->kind) {
    case kKindArts: {
      // The equipment's factors multiply in single precision, as the menus show them.
      float m = 1.0f;
      PassiveEffect::Entry entries[PassiveEffect::kMaxEntries];
      const uint32_t count = PassiveEffect::CollectEntries(this, entries);
      for (uint32_t i = 0; i < count; ++i) {
        // A rate entry multiplies by its value, a cut entry by what it leaves. Rate 50 and cut 25
        // give 0.5 * 0.75 = 0.375, so a base of 200 costs 75.
        if (entries[i].id == PassiveEffect::kEffectArtsCostRate) m *= static_cast<float>(entries[i].a) / 100.0f;
        if (entries[i].id == PassiveEffect::kEffectArtsCostCut) m *= static_cast<float>(100 - entries[i].a) / 100.0f;
      }
      // A cut above 100 makes the factor negative; the floor turns that into a free cast instead
      // of a refund.
      const auto scaled = static_cast<int32_t>(static_cast<float>(base) * std::max(m, 0.0f));
      cost[1] = scaled;
      return scaled;
    }
    case kKindFirstCraft:
    case kKindSecondCraft:
      cost[(skill->letters & kSkillEpCraft) != 0 ? 1 : 0] = base;
      return base;
    case kKindSCraft:
      // An S-craft takes the whole CP gauge but never less than its base: base 100 costs 180 at
      // 180 CP, and still 100 at 60 CP.
      cost[0] = std::max(base, GetParam(kParamCp));
      return cost[0];
    default:
      return base;
  }
}

void Object::AddODPoints(int32_t points) {
  // Points wait while the overdrive they lead to is running.
  if (status_ == nullptr || conditions.Has(kConditionOverdrive)) return;
  // Summed in 64 bits and clamped before the narrowing, so a negative `points` stops at 0 instead
  // of wrapping in the 8-bit field.
  const int64_t sum = int64_t{status_->overdrivePoints} + points;
  status_->overdrivePoints = static_cast<uint8_t>(std::clamp<int64_t>(sum, 0, kMaxODPoints));
}

}  // namespace tenvo::battle
