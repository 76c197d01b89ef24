/*
 * Supplies the default for implementations that ignore the achievement list.
 */
#include "core/trophy/trophy_manager.h"

namespace vrx::trophy {

void ManagerImpl::SetAchievementList(const AchievementRecord*, uint32_t) {}

}  // namespace vrx::trophy
