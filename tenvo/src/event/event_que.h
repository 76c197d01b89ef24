// The queue of events that cannot start when they are asked for: an event box entered during a
// turn battle, the next event of a story event that ends in a battle, an event a script queues
// while another runs. An entry names an event of the event table by id or a script function by
// name. The queue is served, one entry at a time, when a story event ends and when a turn battle
// ends; every entry runs on script thread 0.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace tenvo::event {

struct EventQueEntry {
  // An event-table id; 0 for a named entry.
  int32_t id = 0;
  // The function of a named entry; empty for an id entry.
  vrx::StaticString<32> functionName;
  // The map the entry was queued on when its function does not resolve without one; else empty.
  vrx::StaticString<32> mapName;
  uint8_t executed = 0;
  // Passed to "system.ExecuteEventNext" for an id entry.
  uint8_t skip = 0;
};

// How a turn battle ended, as the battle manager's turn-battle end hands it over.
struct TurnBattleEnd {
  static constexpr uint32_t kStartedByEvent = 0x8;
  static constexpr uint32_t kGameOverPhase = 4;

  int32_t endCode = 0;
  uint32_t gameOverPhase = 0;
  uint32_t startFlags = 0;
};

class EventQue {
 public:
  // The thread every entry runs on (named thread 0).
  static constexpr uint32_t kThreadId = 0xF0;

  EventQue() = default;
  EventQue(const EventQue&) = delete;
  EventQue& operator=(const EventQue&) = delete;

  // Queues a named entry (the name cut to 31 characters); a name that does not resolve on its own
  // is bound to the current map. The same name may be queued twice. Answers the new count.
  uint64_t SetEventQue(const char* functionName);
  // Queues an id entry bound to the current map; when the id is queued already, only a true skip
  // is passed on to that entry.
  void SetEventQue(int32_t id, bool skip);
  // Starts the entry on script thread 0; false when nothing started.
  bool ExecuteEntry(const EventQueEntry& entry);
  // Serves the queue when a story event ends: drops executed entries and named entries of other
  // maps from the front, then runs the first that may run. An entry held back because thread 0
  // is in its asynchronous section stays queued, unexecuted, for the next serve.
  void OrganaizeEventQue();
  // Serves the queue when a turn battle ends, unless the battle was lost or left (end codes 1
  // and 2, game-over phase 4): runs the first entry that may run, removing nothing. When none
  // ran (and none was held back), a battle with end code 0 not started by an event requests an
  // autosave. Answers whether an entry ran.
  bool OnTurnBattleEnd(const TurnBattleEnd& end);
  // Empties the queue, keeping its storage.
  void Clear() { entries_.RemoveAll(); }

  const vrx::Array<EventQueEntry>& GetEntries() const { return entries_; }

 private:
  enum class Serve { kRan, kHeld, kNone };
  // Whether the entry may run on the current map.
  static bool MayRunHere(const EventQueEntry& entry);
  // Marks the entry executed, logs its id or name with `format` and runs it; held back while
  // thread 0 runs asynchronously.
  Serve Run(EventQueEntry& entry, const char* format, bool logId);

  vrx::Array<EventQueEntry> entries_;
};

// Messages of the event queue, byte for byte.
inline constexpr char kMessageQueueName[] = "EventQue::SetEventQue(%s)";
inline constexpr char kMessageQueueId[] = "EventQue::SetEventQue(%d)";
inline constexpr char kMessageServeName[] = "EventQue::OrganaizeEventQue(%s)";
inline constexpr char kMessageServeId[] = "EventQue::OrganaizeEventQue(%d)";
inline constexpr char kMessageBattleEndName[] = "EventQue::OnTurnBattleEnd(%s)";
inline constexpr char kMessageBattleEndId[] = "EventQue::OnTurnBattleEnd(%d)";
inline constexpr char kMessageHeldBack[] = "EventQue: script thread 0 runs asynchronously; the entry waits (%s|%d)";
inline constexpr char kMessageDroppedOtherMap[] = "EventQue: %s was queued on map %s and is dropped on map %s";
inline constexpr char kMessageNoMapFunction[] = "EventQue: no map script has %s; nothing runs";
inline constexpr char kExecuteEventNext[] = "system.ExecuteEventNext";

}  // namespace tenvo::event
