/*
 * Turns script calls into operations on the field minimap's fast-travel spots. Single-spot
 * commands hand argument 1 straight to the operation through ForSpot; area and region commands go
 * through ForEach, which walks the spot list and applies the same per-spot operation to each
 * match. The operation travels as a member pointer, so a handler only pairs a selector with an
 * operation. The spot lists and the jump table are looked up again at each call and not kept, so
 * nothing here goes stale when the field map changes.
 */
#include "script/field/script_command_mapjump.h"

#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/minimap_mapjump_spots.h"

namespace tenvo::script {
namespace {

using minimap::MapJumpSpots;
using vrx::script::command::CommandFlag;

const datatable::MapJumpTable* JumpTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetMapJumpTable() : nullptr;
}

}  // namespace

// Handlers are registered with no flags, and the closing loop gives all the entries kNormal.
// Entries 0 and 14 share the empty handler, so a script that calls them passes through without
// effect.
CommandMapJump::CommandMapJump() {
  SetHandler(0, &CommandMapJump::ScpMapJumpNone, 0);
  SetHandler(1, &CommandMapJump::ScpMapJumpSetRegion, 0);
  SetHandler(2, &CommandMapJump::ScpMapJumpRevealSpot, 0);
  SetHandler(3, &CommandMapJump::ScpMapJumpRevealArea, 0);
  SetHandler(4, &CommandMapJump::ScpMapJumpRevealRegion, 0);
  SetHandler(5, &CommandMapJump::ScpMapJumpDisableSpot, 0);
  SetHandler(6, &CommandMapJump::ScpMapJumpDisableArea, 0);
  SetHandler(7, &CommandMapJump::ScpMapJumpDisableRegion, 0);
  SetHandler(8, &CommandMapJump::ScpMapJumpVisitSpot, 0);
  SetHandler(9, &CommandMapJump::ScpMapJumpVisitArea, 0);
  SetHandler(10, &CommandMapJump::ScpMapJumpVisitRegion, 0);
  SetHandler(11, &CommandMapJump::ScpMapJumpUnvisitSpot, 0);
  SetHandler(12, &CommandMapJump::ScpMapJumpUnvisitArea, 0);
  SetHandler(13, &CommandMapJump::ScpMapJumpUnvisitRegion, 0);
  SetHandler(14, &CommandMapJump::ScpMapJumpNone, 0);
  SetHandler(15, &CommandMapJump::ScpMapJumpJumpToSpot, 0);
  SetHandler(16, &CommandMapJump::ScpMapJumpNotifyNewSpots, 0);
  SetHandler(17, &CommandMapJump::ScpMapJumpResetSpots, 0);
  // Normal runs only: never on the loading thread.
  for (uint32_t i = 0; i < kCount; ++i) AddFlags(i, CommandFlag::kNormal);
}

// Null either when there is no field map or when the field map has no spot lists; callers treat
// both alike and do nothing.
MapJumpSpots* CommandMapJump::Spots() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->mapJumpSpots : nullptr;
}

void CommandMapJump::ForSpot(Thread* thread, SpotOperation operation) {
  // The id is not checked here. A negative argument reaches the operation as a very large unsigned
  // number.
  if (MapJumpSpots* spots = Spots()) (spots->*operation)(static_cast<uint32_t>(thread->GetArgInt(1)));
}

void CommandMapJump::ForEach(Thread* thread, int32_t MapJumpSpots::Spot::*key, uint32_t limit,
                             SpotOperation operation) {
  MapJumpSpots* spots = Spots();
  // The unsigned conversion lets one comparison refuse both ends of the range: -1 becomes
  // 4294967295 and fails the limit just as region 7 does against 6.
  const uint32_t value = static_cast<uint32_t>(thread->GetArgInt(1));
  if (spots == nullptr || value > limit) return;
  // By index: the operations change bytes of the entries, never the list.
  const vrx::Array<MapJumpSpots::Spot>& list = spots->GetSpots();
  for (uint64_t i = 0; i < list.GetCount(); ++i) {
    // Converting back loses nothing, since the value is at most the limit by now. An entry whose
    // key is negative matches no argument. With argument 3 in an area command, each spot whose
    // areaId is 3 gets the operation by its own spotId.
    if (list[i].*key == static_cast<int32_t>(value)) (spots->*operation)(static_cast<uint32_t>(list[i].spotId));
  }
}

void CommandMapJump::ForArea(Thread* thread, SpotOperation operation) {
  ForEach(thread, &MapJumpSpots::Spot::areaId, MapJumpSpots::kMaxAreaId, operation);
}

void CommandMapJump::ForRegion(Thread* thread, SpotOperation operation) {
  ForEach(thread, &MapJumpSpots::Spot::region, MapJumpSpots::kRegionCount - 1, operation);
}

void CommandMapJump::ScpMapJumpNone(Thread*) {}

void CommandMapJump::ScpMapJumpSetRegion(Thread* thread) {
  if (MapJumpSpots* spots = Spots()) spots->SetShownRegion(static_cast<uint32_t>(thread->GetArgInt(1)));
}

void CommandMapJump::ScpMapJumpRevealSpot(Thread* thread) { ForSpot(thread, &MapJumpSpots::RevealSpot); }
void CommandMapJump::ScpMapJumpRevealArea(Thread* thread) { ForArea(thread, &MapJumpSpots::RevealSpot); }
void CommandMapJump::ScpMapJumpRevealRegion(Thread* thread) { ForRegion(thread, &MapJumpSpots::RevealSpot); }
void CommandMapJump::ScpMapJumpDisableSpot(Thread* thread) { ForSpot(thread, &MapJumpSpots::DisableSpot); }
void CommandMapJump::ScpMapJumpDisableArea(Thread* thread) { ForArea(thread, &MapJumpSpots::DisableSpot); }
void CommandMapJump::ScpMapJumpDisableRegion(Thread* thread) { ForRegion(thread, &MapJumpSpots::DisableSpot); }
void CommandMapJump::ScpMapJumpVisitSpot(Thread* thread) { ForSpot(thread, &MapJumpSpots::VisitSpot); }
void CommandMapJump::ScpMapJumpVisitArea(Thread* thread) { ForArea(thread, &MapJumpSpots::VisitSpot); }
void CommandMapJump::ScpMapJumpVisitRegion(Thread* thread) { ForRegion(thread, &MapJumpSpots::VisitSpot); }
void CommandMapJump::ScpMapJumpUnvisitSpot(Thread* thread) { ForSpot(thread, &MapJumpSpots::UnvisitSpot); }
void CommandMapJump::ScpMapJumpUnvisitArea(Thread* thread) { ForArea(thread, &MapJumpSpots::UnvisitSpot); }
void CommandMapJump::ScpMapJumpUnvisitRegion(Thread* thread) { ForRegion(thread, &MapJumpSpots::UnvisitSpot); }

void CommandMapJump::ScpMapJumpJumpToSpot(Thread* thread) {
  // Goes to the field map manager and not to the spot lists, which is why a jump still works
  // without a minimap.
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->FastTravel(static_cast<uint32_t>(thread->GetArgInt(1)));
  }
}

void CommandMapJump::ScpMapJumpNotifyNewSpots(Thread*) {
  // The jump table may be null when no table manager exists; it is passed on as it is.
  if (MapJumpSpots* spots = Spots()) spots->NotifyNewMapJumpSpots(JumpTable());
}

void CommandMapJump::ScpMapJumpResetSpots(Thread*) {
  if (MapJumpSpots* spots = Spots()) spots->BuildSpotLists(JumpTable());
}

}  // namespace tenvo::script
