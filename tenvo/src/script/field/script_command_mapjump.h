// Group 21, the map-jump commands: scenario scripts reveal, disable and visit the fast-travel
// spots of the field minimap one by one, by area or by region, choose the world-map region the
// minimap shows, announce newly usable spots, reset the lists, and jump to a spot. Without a
// minimap on the field every command but the jump does nothing; none answers or waits.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "minimap/minimap_mapjump_spots.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

class CommandMapJump : public vrx::script::command::Command<CommandMapJump, Thread, 18> {
 public:
  CommandMapJump();

 private:
  using SpotOperation = void (minimap::MapJumpSpots::*)(uint32_t id);
  // The field minimap's lists; null when there is none.
  static minimap::MapJumpSpots* Spots();
  // The operation on the spot of argument 1.
  static void ForSpot(Thread* thread, SpotOperation operation);
  // The operation on every spot whose area (0-18) or region (0-6) is argument 1, in list order.
  static void ForArea(Thread* thread, SpotOperation operation);
  static void ForRegion(Thread* thread, SpotOperation operation);
  // The operation on every spot whose `key` field is argument 1, an argument up to `limit`.
  static void ForEach(Thread* thread, int32_t minimap::MapJumpSpots::Spot::*key, uint32_t limit,
                      SpotOperation operation);

  void ScpMapJumpNone(Thread* thread);
  void ScpMapJumpSetRegion(Thread* thread);
  void ScpMapJumpRevealSpot(Thread* thread);
  void ScpMapJumpRevealArea(Thread* thread);
  void ScpMapJumpRevealRegion(Thread* thread);
  void ScpMapJumpDisableSpot(Thread* thread);
  void ScpMapJumpDisableArea(Thread* thread);
  void ScpMapJumpDisableRegion(Thread* thread);
  void ScpMapJumpVisitSpot(Thread* thread);
  void ScpMapJumpVisitArea(Thread* thread);
  void ScpMapJumpVisitRegion(Thread* thread);
  void ScpMapJumpUnvisitSpot(Thread* thread);
  void ScpMapJumpUnvisitArea(Thread* thread);
  void ScpMapJumpUnvisitRegion(Thread* thread);
  void ScpMapJumpJumpToSpot(Thread* thread);
  void ScpMapJumpNotifyNewSpots(Thread* thread);
  void ScpMapJumpResetSpots(Thread* thread);
};

}  // namespace tenvo::script
