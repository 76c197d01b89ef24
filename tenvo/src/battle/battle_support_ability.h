// The support abilities a chara's combat entity holds (cover, finishing blows, aid and the like)
// and the skill bonus they give. Held empty until the support-ability rules fill it: the bonus is
// then 0 for every skill.
#pragma once

#include <cstdint>

namespace tenvo::datatable {
struct SkillParam;
}

namespace tenvo::battle {

class SupportAbility {
 public:
  // The percentage the holder's abilities add to `skill`'s damage or recovery.
  int32_t GetSkillBonus(const datatable::SkillParam* skill) const;
  // Forgets every ability and activation (the end of a battle).
  void Clear() {}
};

}  // namespace tenvo::battle
