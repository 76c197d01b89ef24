/*
 * Passes the achievement list on to the sink when one is set.
 */
#include "core/trophy/steam/trophy_manager_steam.h"

namespace vrx::trophy {

void ManagerImplSteam::SetAchievementList(const AchievementRecord* records, uint32_t count) {
  if (sink_ != nullptr) sink_(records, count);
}

}  // namespace vrx::trophy
