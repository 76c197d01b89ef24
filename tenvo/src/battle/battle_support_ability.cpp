#include "battle/battle_support_ability.h"

namespace tenvo::battle {

// The abilities themselves come with the support-ability rules.
int32_t SupportAbility::GetSkillBonus(const datatable::SkillParam*) const { return 0; }

}  // namespace tenvo::battle
