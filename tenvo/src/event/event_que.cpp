/*
 * Holds back events and script functions that cannot start yet and later starts them on script
 * thread 0. SetEventQue adds entries; OrganaizeEventQue and OnTurnBattleEnd each pick one and pass
 * it to Run, which refuses while the thread is asynchronous, and otherwise marks the entry and
 * hands a copy to ExecuteEntry. A started entry stays in the array, marked executed, until
 * OrganaizeEventQue erases it from the front or the queue is cleared.
 */
#include "event/event_que.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::event {
namespace {

const char* CurrentMapName() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->currentMapName.CStr() : "";
}

bool ResolvesWithoutMap(const char* name) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return false;
  uint32_t index = script::kNoFunction;
  return scripts->FindFunction(name, nullptr, &index, script::kOwnerKeyAny) != nullptr && index != script::kNoFunction;
}

script::Thread* ThreadZero() {
  script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? scripts->FindNamedThread(EventQue::kThreadId) : nullptr;
}

}  // namespace

uint64_t EventQue::SetEventQue(const char* functionName) {
  EventQueEntry entry;
  entry.functionName = functionName;
  // The stored name is tested, not the argument, so a name that was cut is judged in the form in
  // which it will be looked up later.
  if (!ResolvesWithoutMap(entry.functionName.CStr())) entry.mapName = CurrentMapName();
  VRX_LOG(0, kMessageQueueName, entry.functionName.CStr());
  entries_.PushBack(entry);
  return entries_.GetCount();
}

void EventQue::SetEventQue(int32_t id, bool skip) {
  for (EventQueEntry& queued : entries_) {
    if (queued.id != id) continue;
    if (skip) queued.skip = 1;
    return;
  }
  EventQueEntry entry;
  entry.id = id;
  entry.skip = skip ? 1 : 0;
  // The empty name never resolves, so the entry is bound to the current map.
  entry.mapName = CurrentMapName();
  VRX_LOG(0, kMessageQueueId, id);
  entries_.PushBack(entry);
}

bool EventQue::ExecuteEntry(const EventQueEntry& entry) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return false;
  if (entry.id != 0) {
    // The script function takes the id and then the skip flag as 0 or 1: id 120 with skip set
    // arrives as 120, 1.
    const uint32_t arguments[2] = {vrx::script::Value::FromInt(entry.id).GetWord(),
                                   vrx::script::Value::FromInt(entry.skip != 0 ? 1 : 0).GetWord()};
    return scripts->RunFunctionOnThread(kThreadId, kExecuteEventNext, nullptr, nullptr, arguments, 2);
  }
  if (entry.mapName.IsEmpty()) {
    return scripts->RunFunctionOnThread(kThreadId, entry.functionName.CStr(), nullptr, nullptr, nullptr, 0);
  }
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const uint32_t mapScriptCount = field != nullptr ? field->mapScriptCount : 0;
  for (uint32_t i = 0; i < mapScriptCount && i < fieldmap::Manager::kMaxMapScripts; ++i) {
    vrx::script::Script* script = field->mapScripts[i];
    if (script == nullptr) continue;
    const uint32_t index = script->FindFunctionIndex(entry.functionName.CStr());
    if (index == script::kNoFunction) continue;
    script::Thread* thread = scripts->FindNamedThread(kThreadId);
    if (thread == nullptr || thread->IsAsyncRunning()) return false;
    // Both are cleared so that the function does not inherit the actor and object of whatever used
    // the thread before.
    thread->owner = nullptr;
    thread->object = nullptr;
    return thread->Call(script, index, nullptr, 0);
  }
  VRX_LOG(2, kMessageNoMapFunction, entry.functionName.CStr());
  return false;
}

bool EventQue::MayRunHere(const EventQueEntry& entry) {
  return entry.mapName.IsEmpty() || std::strcmp(entry.mapName.CStr(), CurrentMapName()) == 0;
}

EventQue::Serve EventQue::Run(EventQueEntry& entry, const char* format, bool logId) {
  const script::Thread* thread = ThreadZero();
  if (thread != nullptr && thread->IsAsyncRunning()) {
    VRX_LOG(2, kMessageHeldBack, entry.functionName.CStr(), entry.id);
    return Serve::kHeld;
  }
  // Marked before the call, because the entry may be gone after it. The mark also stays when
  // nothing could be started, so a failing entry is not tried again.
  entry.executed = 1;
  if (logId) {
    VRX_LOG(0, format, entry.id);
  } else {
    VRX_LOG(0, format, entry.functionName.CStr());
  }
  // The entry is copied: a script it starts may begin an event, which empties the queue.
  const EventQueEntry copy = entry;
  ExecuteEntry(copy);
  return Serve::kRan;
}

// With an executed entry, a named entry of another map and id 120 queued, the first two are erased
// and 120 runs, staying in front until the next serve. An id entry may run away from its map,
// since StartEvent can jump to the right one. A held entry ends the serve, so later entries do not
// overtake it.
void EventQue::OrganaizeEventQue() {
  while (!entries_.IsEmpty()) {
    EventQueEntry& first = entries_[0];
    if (first.executed == 0 && MayRunHere(first)) {
      // Logged by name, which is empty for an id entry of this map.
      Run(first, kMessageServeName, false);
      return;
    }
    if (first.id != 0 && first.executed == 0) {
      Run(first, kMessageServeId, true);
      return;
    }
    if (first.executed == 0) {
      VRX_LOG(2, kMessageDroppedOtherMap, first.functionName.CStr(), first.mapName.CStr(), CurrentMapName());
    }
    entries_.Erase(entries_.begin());
  }
}

bool EventQue::OnTurnBattleEnd(const TurnBattleEnd& end) {
  if (end.endCode == 1 || end.endCode == 2 || end.gameOverPhase == TurnBattleEnd::kGameOverPhase) return false;
  Serve served = Serve::kNone;
  for (EventQueEntry& entry : entries_) {
    if (entry.executed != 0) continue;
    if (MayRunHere(entry) || entry.id != 0) {
      served = entry.id != 0 ? Run(entry, kMessageBattleEndId, true) : Run(entry, kMessageBattleEndName, false);
      break;
    }
  }
  // A held entry is not kNone, so a waiting event also holds off the autosave. With nothing served
  // and end code 0, startFlags 0x2 requests the save, while 0xA contains 0x8 and does not.
  if (served == Serve::kNone && end.endCode == 0 && (end.startFlags & TurnBattleEnd::kStartedByEvent) == 0) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) save->RequestAutoSave();
  }
  return served == Serve::kRan;
}

}  // namespace tenvo::event
