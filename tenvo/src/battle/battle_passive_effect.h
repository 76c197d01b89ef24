// The passive rules of a combat entity's equipment and quartz as a skill's timing reads them: the
// drive-time ratio of arts and the stiffness ratio of S-crafts. The effect entries are those the
// equipment carries; the battle rules will derive them from the status, until then they are set
// directly.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "datatable/chara/datatable_skill.h"

namespace tenvo::battle {

// A (numerator, denominator) pair; 1/1 is no change.
struct Ratio {
  int32_t num = 1;
  int32_t den = 1;
  // Multiplies by `percent` %, reduced by the greatest common divisor of the percentage and 100;
  // 0 % gives a factor of 0/1. A pair grown past 2^20 is halved until it is not, so stacked
  // factors never overflow.
  void MultiplyPercent(int32_t percent);
};

class PassiveEffect {
 public:
  static constexpr uint32_t kEffectDriveTime = 1021;
  static constexpr uint32_t kEffectSCraftStiffness = 1026;

  // One effect entry of an equipped item or quartz.
  struct Entry {
    uint16_t id = 0;
    int32_t a = 0;
  };

  // Factor 1021 (a %) for arts; 1/1 outside a turn battle.
  Ratio GetDriveTimeRatio(const datatable::SkillParam* skill) const;
  // Factor 1026 (a %) for S-crafts; 1/1 outside a turn battle.
  Ratio GetStiffnessRatio(const datatable::SkillParam* skill) const;
  // Whether the equipment wards off a condition of the type; the effects that do wait on the
  // passive-effect rules.
  bool ResistCondition(uint32_t) const { return false; }

  vrx::Array<Entry> entries;

 private:
  Ratio Collect(uint16_t id) const;
};

}  // namespace tenvo::battle
