/*
 * Answers store queries through the manager singleton, where a missing or unstarted manager gives
 * false before the SDK query or the overlay flag is consulted.
 */
#include "core/store/store_device.h"

#include "core/store/steam/store_steam.h"
#include "platform/store/plat_store.h"

namespace vrx::store {

bool IsDeviceQueryTrue() {
  const steam::Manager* store = steam::Manager::GetInstance();
  return store != nullptr && store->IsInitialized() && plat::store::GetDeviceQuery();
}

bool IsOverlayActive() {
  const steam::Manager* store = steam::Manager::GetInstance();
  return store != nullptr && store->IsInitialized() && store->IsOverlayActive();
}

}  // namespace vrx::store
