#include "core/trophy/steam/trophy_manager_steam.h"

#include "core/store/steam/store_steam.h"

namespace vrx::trophy {

void ManagerImplSteam::SetAchievementList(const AchievementRecord* records, uint32_t count) {
  if (store::steam::Manager* store = store::steam::Manager::GetInstance()) {
    store->SetAchievementList(records, count);
  }
}

}  // namespace vrx::trophy
