/*
 * Keeps the fast-travel state of map-jump spots and areas in two lists filled from the map-jump
 * table. BuildSpotLists has to run first: it drops all earlier state, and the reveal, disable,
 * visit and unvisit calls ignore an id it did not list. Those calls change one spot and then bring
 * its area's usable or complete byte into line. NotifyNewMapJumpSpots records what it announced in
 * scenario flags, so rebuilding the lists does not repeat a notice.
 */
#include "minimap/minimap_mapjump_spots.h"

#include "datatable/world/datatable_mapjump.h"
#include "scenario/scenario_flags.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::minimap {
namespace {

// The first spot row of the id, whatever its variant.
const datatable::MapJumpSpotData* FirstRow(const datatable::MapJumpTable& table, int32_t id) {
  for (uint32_t i = 0; i < table.GetSpotCount(); ++i) {
    if (table.GetSpot(i).spotId == id) return &table.GetSpot(i);
  }
  return nullptr;
}

}  // namespace

void MapJumpSpots::BuildSpotLists(const datatable::MapJumpTable* table) {
  spots_.Clear();
  areas_.Clear();
  if (table == nullptr) return;
  for (uint32_t i = 0; i < table->GetAreaCount(); ++i) {
    const datatable::MapJumpAreaData& row = table->GetArea(i);
    areas_.PushBack(Area{row.areaId, row.region, 0, 0});
  }
  for (uint32_t i = 0; i < table->GetSpotCount(); ++i) {
    const datatable::MapJumpSpotData& row = table->GetSpot(i);
    // FindSpot searches the list built so far, so the first accepted row of an id supplies its
    // area and region, and later variants are dropped.
    if (!datatable::MapJumpTable::IsSpotIdAccepted(row.spotId) || FindSpot(row.spotId) != nullptr) continue;
    spots_.PushBack(Spot{row.spotId, row.areaId, row.region, 0, 0, 0});
  }
}

const MapJumpSpots::Spot* MapJumpSpots::FindSpot(int32_t id) const {
  for (const Spot& spot : spots_) {
    if (spot.spotId == id) return &spot;
  }
  return nullptr;
}

const MapJumpSpots::Area* MapJumpSpots::FindArea(int32_t id) const {
  for (const Area& area : areas_) {
    if (area.areaId == id) return &area;
  }
  return nullptr;
}

MapJumpSpots::Spot* MapJumpSpots::FindSpotEntry(uint32_t id) {
  return id > kMaxSpotId ? nullptr : const_cast<Spot*>(FindSpot(static_cast<int32_t>(id)));
}

MapJumpSpots::Area* MapJumpSpots::FindAreaEntry(int32_t id) {
  // Area 0 means no area, so a spot that carries it changes no area byte.
  return id == 0 ? nullptr : const_cast<Area*>(FindArea(id));
}

void MapJumpSpots::RevealSpot(uint32_t id) {
  Spot* spot = FindSpotEntry(id);
  if (spot == nullptr) return;
  // Known is set even while the spot is locked. Usable then needs another reveal after the unlock
  // flag is set, because nothing else here sets it.
  spot->known = 1;
  if (!scenario::GetFlag(datatable::kMapJumpUnlockFlag + id)) return;
  spot->usable = 1;
  if (Area* area = FindAreaEntry(spot->areaId)) area->usable = 1;
}

void MapJumpSpots::DisableSpot(uint32_t id) {
  Spot* spot = FindSpotEntry(id);
  if (spot == nullptr) return;
  // Cleared before the scan so that the spot does not keep its own area usable. With spots 10 and
  // 11 usable in area 3, disabling 10 stops at 11 and keeps the area; disabling 11 next clears it.
  spot->usable = 0;
  Area* area = FindAreaEntry(spot->areaId);
  if (area == nullptr) return;
  for (const Spot& other : spots_) {
    if (other.areaId == spot->areaId && other.usable != 0) return;
  }
  area->usable = 0;
}

void MapJumpSpots::VisitSpot(uint32_t id) {
  Spot* spot = FindSpotEntry(id);
  if (spot == nullptr) return;
  spot->visited = 1;
  Area* area = FindAreaEntry(spot->areaId);
  if (area == nullptr) return;
  uint8_t complete = 1;
  for (const Spot& other : spots_) {
    if (other.areaId == spot->areaId && other.visited == 0) complete = 0;
  }
  area->complete = complete;
}

void MapJumpSpots::UnvisitSpot(uint32_t id) {
  Spot* spot = FindSpotEntry(id);
  if (spot == nullptr) return;
  spot->visited = 0;
  if (Area* area = FindAreaEntry(spot->areaId)) area->complete = 0;
}

void MapJumpSpots::NotifyNewMapJumpSpots(const datatable::MapJumpTable* table) {
  ui::Manager* ui = ui::Manager::GetInstance();
  if (table == nullptr || ui == nullptr) return;
  for (const Spot& spot : spots_) {
    const uint32_t id = static_cast<uint32_t>(spot.spotId);
    if (id > kMaxSpotId || spot.known == 0 || !scenario::GetFlag(datatable::kMapJumpUnlockFlag + id)) continue;
    // The list keeps no letters, so the quiet letter is read from the table again.
    const datatable::MapJumpSpotData* row = FirstRow(*table, spot.spotId);
    if (row == nullptr || (row->letters & datatable::kMapJumpSpotQuiet) != 0) continue;
    if (scenario::GetFlag(datatable::kMapJumpNoticeFlag + id)) continue;
    if (ui->QueueMapJumpSpotNotice(id)) scenario::SetFlag(datatable::kMapJumpNoticeFlag + id);
  }
}

void MapJumpSpots::SetShownRegion(uint32_t region) {
  if (region < kRegionCount) shownRegion_ = region;
}

}  // namespace tenvo::minimap
