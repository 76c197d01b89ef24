// The passive rules of a combat entity's equipment and quartz as a skill's timing reads them: the
// drive-time ratio of arts and the stiffness ratio of S-crafts. The effect entries are those the
// equipment carries; the battle rules will derive them from the status, until then they are set
// directly.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "datatable/chara/datatable_skill.h"

namespace tenvo::battle {

class Object;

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
  static constexpr uint32_t kEffectPartyATBonusBoost = 1073;

  // One effect entry of an equipped item or quartz.
  struct Entry {
    uint16_t id = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
  };
  static constexpr uint32_t kEffectStunDamage = 1036;
  static constexpr uint32_t kEffectDelayResist = 1113;

  // Factor 1021 (a %) for arts; 1/1 outside a turn battle.
  Ratio GetDriveTimeRatio(const datatable::SkillParam* skill) const;
  // Factor 1026 (a %) for S-crafts; 1/1 outside a turn battle.
  Ratio GetStiffnessRatio(const datatable::SkillParam* skill) const;
  // Whether the equipment wards off a condition of the type inflicted at `chance`: each matching
  // entry rolls on its own (1100-1108 types 1-9, 1110 type 11, 1112 type 12 against the chance;
  // 1111 and 1114 conditions of groups 2 and 0, 1113 the delay, against A).
  bool ResistCondition(uint32_t type, int32_t chance) const;
  // 100 plus the value (A, B or C by `valueIndex` 0..2) less 100 of every entry `id`.
  int32_t GetEffectRate(uint16_t id, uint32_t valueIndex) const;
  // The percentage the owner's equipment adds to the stun damage it deals.
  static int32_t GetStunDamageBonus(const Object* object);

  // The percentage the AT-bonus draw adds to the weights: A of every entry 1073 of the living
  // members the caller lists as the party.
  static int32_t GetPartyATBonusBoost(const Object* const* members, uint32_t count);

  vrx::Array<Entry> entries;

 private:
  Ratio Collect(uint16_t id) const;
};

}  // namespace tenvo::battle
