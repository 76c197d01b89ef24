// The field's places and map scripts: running a map-script function and counting the map-jump
// spots of the place the player enters.
#include <cstdint>

#include "datatable/datatable_mapjump.h"
#include "datatable/datatable_place.h"
#include "datatable/datatable_manager.h"
#include "fieldmap/fieldmap_manager.h"
#include "scenario_flags.h"

namespace tenvo::fieldmap {

bool Manager::CallMapScriptFunction(const char* name, const uint32_t* arguments, uint32_t count) {
  if (name == nullptr || scriptLink == nullptr || scriptLink->callMapScriptFunction == nullptr) return false;
  return scriptLink->callMapScriptFunction(name, arguments, count);
}

void Manager::MarkVisitedJumpSpots() {
  if (!currentPlaceValid) return;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MapJumpTable* table = tables != nullptr ? tables->GetMapJumpTable() : nullptr;
  if (table == nullptr) return;
  for (uint32_t i = 0; i < table->GetSpotCount(); ++i) {
    const datatable::MapJumpSpotData& row = table->GetSpot(i);
    // The row's second field is the place the spot stands in.
    if (row.spotId < 0 || static_cast<uint32_t>(row.region) != currentPlace.id) continue;
    if ((row.letters & datatable::kMapJumpSpotLetterA) != 0) continue;
    scenario::SetFlag(datatable::kMapJumpUnlockFlag + static_cast<uint32_t>(row.spotId));
  }
  if (minimapLink.notifyNewMapJumpSpots != nullptr) minimapLink.notifyNewMapJumpSpots(minimapLink.context);
}

}  // namespace tenvo::fieldmap
