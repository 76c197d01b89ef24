// The event manager's side of the event, look-point and event-box tables: which triggers of the
// current map are live, which event a trigger starts, and the start and chaining of table events.
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/text/vrx_string.h"
#include "datatable/world/datatable_event.h"
#include "datatable/manager/datatable_manager.h"
#include "event/event_manager.h"
#include "event/event_que.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::event {
namespace {

constexpr char kNone[] = "NONE";
// A marker cell with this text counts as no marker, and EnableEventTrigger then leaves the look
// point's markerName as it was.
constexpr char kNullMarker[] = "Ev_null";

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }
// A null matches nothing here, not even another null, so a row with a missing name or map cell
// selects no object and no map.
bool Equals(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }
bool IsSysEvent(const char* map) { return Equals(map, kSysEventMap); }

// The qualified name "<file>.<function>", empty (so that the lookup fails with its message)
// when it does not fit.
vrx::StaticString<64> QualifiedName(const char* file, const char* function) {
  // The buffer holds 63 characters and the terminator. A 40-character file and a 30-character
  // function need 40 + 1 + 30 = 71, so an Append fails and the name is cleared rather than passed
  // on cut, where it could match some other function.
  vrx::StaticString<64> name;
  if (!name.Append(file) || !name.Append(".") || !name.Append(function)) name = "";
  return name;
}

// Part 1 of a row's condition: its function, resolved with no owner and run to its end. Its
// result is not used; what it does (setting flags) counts for part 2.
void RunConditionFunction(const char* file, const char* function) {
  // An empty cell and the text "NONE" both mean that the row has no condition function; its flag
  // lists alone then decide.
  if (IsEmpty(function) || Equals(function, kNone)) return;
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  // The call has to be synchronous: callers read the scenario flags through FlagsHold right after
  // it, and flags set later would be missed by that evaluation.
  scripts->CallObjectFunctionSync(nullptr, QualifiedName(file, function).CStr(), nullptr);
}

// The condition function of an event row: "sys_event.<function>" for a "sys_event" row,
// "<map>.<function>" otherwise.
void RunEventConditionFunction(const datatable::EventTableData& row) {
  RunConditionFunction(IsSysEvent(row.map) ? kSysEventMap : row.map, row.conditionFunction);
}

// Part 2: every flag of list A set and none of list B.
bool FlagsHold(const datatable::FlagCondition& condition) {
  // Without a script manager the condition counts as not holding, so triggers end up off rather
  // than on.
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr &&
         scripts->CheckScenarioFlags(condition.listA, condition.countA, condition.listB, condition.countB);
}

const datatable::EventTable* EventTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetEventTable() : nullptr;
}

// EvaluateLookPointCondition and EvaluateEventBoxCondition: the same walk over two row layouts.
template <typename Table>
void EvaluateObjectCondition(const Table* table, uint32_t index, const fieldmap::Manager* field, bool* evaluated,
                             bool* off) {
  // Both results get their failure values first (not evaluated, off), so a missing table or an
  // index past its end leaves the object switched off.
  if (evaluated != nullptr) *evaluated = false;
  if (off != nullptr) *off = true;
  if (table == nullptr || index >= table->GetCount()) return;
  const auto& row = table->GetData(index);
  // Just the row asked for runs its function; the rows compared below are judged by their flag
  // lists alone.
  RunConditionFunction(row.map, row.function);
  bool holds = false;
  // Several rows may name the same object. If row 4 fails its own flags but row 9 has the same
  // name, belongs to this map and holds, row 4 reports "on" as well. Without this search the
  // refresh, which switches the object once per row, would let the last row win.
  for (uint32_t i = 0; i < table->GetCount() && !holds; ++i) {
    if (i == index) continue;
    const auto& other = table->GetData(i);
    const bool onMap = field != nullptr && (Equals(other.map, field->currentMapName.CStr()) || IsSysEvent(other.map));
    holds = onMap && Equals(other.name, row.name) && FlagsHold(other.condition);
  }
  if (evaluated != nullptr) *evaluated = true;
  if (off != nullptr) *off = !holds && !FlagsHold(row.condition);
}

}  // namespace

// A "sys_event" row belongs to whichever map is loaded, but with no field manager even such a row
// is refused.
bool Manager::BelongsToMap(const char* map) const {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && (Equals(map, field->currentMapName.CStr()) || IsSysEvent(map));
}

// Starts a function on named thread 0, looking in the loaded map scripts for a map row and in the
// resident script for a "sys_event" row. It reports nothing: when the thread is in its
// asynchronous section or no map script has the name, the function is not started and the caller
// is not told.
void Manager::RunRowFunction(const datatable::EventTableData& row, const char* name) const {
  script::Manager* scripts = script::Manager::GetInstance();
  script::Thread* thread = scripts != nullptr ? scripts->GetNamedThread(0) : nullptr;
  if (thread == nullptr || thread->IsAsyncRunning() || name == nullptr) return;
  if (!IsSysEvent(row.map)) {
    // The first loaded map script that has the function.
    const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    // Both limits matter: mapScriptCount says how many scripts there are, and kMaxMapScripts keeps
    // the index inside the array. A slot may be null, so the script is tested before it is
    // searched.
    for (uint32_t i = 0; field != nullptr && i < field->mapScriptCount && i < fieldmap::Manager::kMaxMapScripts; ++i) {
      vrx::script::Script* script = field->mapScripts[i];
      const uint32_t index = script != nullptr ? script->FindFunctionIndex(name) : script::kNoFunction;
      if (index != script::kNoFunction) {
        thread->Call(script, index, nullptr, 0);
        return;
      }
    }
    return;
  }
  thread->owner = nullptr;
  thread->CallByName(scripts->GetResidentScript(static_cast<uint32_t>(script::ResidentScript::kSysEvent)), name,
                     nullptr, 0);
}

// The end function is found by its name alone: a row whose function is "ev_010" ends with
// "ev_010_END". A name too long for the buffer runs nothing.
void Manager::RunEndFunction(const datatable::EventTableData& row) const {
  vrx::StaticString<64> name;
  if (!name.Append(row.function) || !name.Append("_END")) return;
  RunRowFunction(row, name.CStr());
}

// Used while a chain of events is being skipped: the row's own function does not run, but its
// scenario flag is set and its end function is called. The flag goes first, so that the end
// function and conditions judged later see it set.
void Manager::StartAtEnd(const datatable::EventTableData& row) {
  if (script::Manager* scripts = script::Manager::GetInstance()) scripts->SetScenarioFlag(row.scenarioFlag);
  ending = 1;
  RunEndFunction(row);
}

// An unknown name is logged and otherwise ignored, so one bad table row does not stop the refresh
// of the others.
void Manager::SetLookPointLive(const char* name, bool live) const {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  fieldmap::LookPoint* point = field != nullptr ? field->FindLookPoint(name) : nullptr;
  if (point == nullptr) {
    VRX_LOG(3, kMessageNoLookPoint, name != nullptr ? name : "");
    return;
  }
  point->SetLive(live);
}

void Manager::SetEventBoxLive(const char* name, bool live) const {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  fieldmap::EventBox* box = field != nullptr ? field->FindEventBox(name) : nullptr;
  if (box == nullptr) {
    VRX_LOG(3, kMessageNoEventBox, name != nullptr ? name : "");
    return;
  }
  box->SetLive(live);
}

// Either output pointer may be null. The second is the inverse of live, which is why
// RefreshMapEvents passes !off to SetLookPointLive.
void Manager::EvaluateLookPointCondition(uint32_t index, bool* evaluated, bool* off) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  EvaluateObjectCondition(tables != nullptr ? tables->GetLookPointTable() : nullptr, index,
                          fieldmap::Manager::GetInstance(), evaluated, off);
}

void Manager::EvaluateEventBoxCondition(uint32_t index, bool* evaluated, bool* off) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  EvaluateObjectCondition(tables != nullptr ? tables->GetEventBoxTable() : nullptr, index,
                          fieldmap::Manager::GetInstance(), evaluated, off);
}

// Unlike the look-point and event-box versions, this one does not search for rows of the same
// name: an event row stands on its own flags, read after its condition function has run.
void Manager::EvaluateEventCondition(const datatable::EventTableData* row, bool* evaluated, bool* off) {
  if (evaluated != nullptr) *evaluated = false;
  if (off != nullptr) *off = true;
  if (row == nullptr) return;
  RunEventConditionFunction(*row);
  if (evaluated != nullptr) *evaluated = true;
  if (off != nullptr) *off = !FlagsHold(row->condition);
}

// Works in a fixed order: the event waiting for this map, then look points, event boxes and event
// rows. The waiting event has to come first, because whether it started decides if automatic
// events may begin in the same pass.
void Manager::RefreshMapEvents() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  bool pendingStarted = false;
  if (pendingStart != 0 && eventId_ != 0) {
    const datatable::EventTableData* row = FindRow(eventId_);
    if (row != nullptr && BelongsToMap(row->map)) {
      // Cleared before the function runs, so that a later refresh does not start the same event
      // again; pendingStarted remembers the start for the rest of this pass.
      pendingStart = 0;
      pendingStarted = true;
      if (chainSkip != 0) {
        // The row's own function is not run on this path, so the kind is set directly before the
        // end function is called.
        kind_ = 1;
        StartAtEnd(*row);
      } else {
        RunRowFunction(*row, row->function);
      }
    }
  }
  // Read after the pending start, since a function run there may change it. While the field is
  // skipping a chain, the triggers of this map are left as they are.
  if (field->chainSkipping != 0) return;

  const datatable::Manager* tables = datatable::Manager::GetInstance();
  if (const datatable::LookPointTable* points = tables != nullptr ? tables->GetLookPointTable() : nullptr) {
    for (uint32_t i = 0; i < points->GetCount(); ++i) {
      const datatable::LookPointTableData& row = points->GetData(i);
      if (!BelongsToMap(row.map)) continue;
      bool evaluated = false;
      bool off = true;
      EvaluateLookPointCondition(i, &evaluated, &off);
      SetLookPointLive(row.name, !off);
      // The marker name follows only a row whose own condition holds, whatever the row order.
      fieldmap::LookPoint* point = !off ? field->FindLookPoint(row.name) : nullptr;
      if (point != nullptr && !IsEmpty(row.string16) && FlagsHold(row.condition)) point->markerName = row.string16;
    }
  }
  if (const datatable::EventBoxTable* boxes = tables != nullptr ? tables->GetEventBoxTable() : nullptr) {
    for (uint32_t i = 0; i < boxes->GetCount(); ++i) {
      const datatable::EventBoxTableData& row = boxes->GetData(i);
      if (!BelongsToMap(row.map)) continue;
      bool evaluated = false;
      bool off = true;
      EvaluateEventBoxCondition(i, &evaluated, &off);
      SetEventBoxLive(row.name, !off);
    }
  }
  // Event rows are applied after the two object tables, so where an event row without a trigger
  // text names the same box or look point, the state it sets is the one that remains.
  if (const datatable::EventTable* events = EventTable()) {
    for (uint32_t i = 0; i < events->GetEventCount(); ++i) {
      const datatable::EventTableData& row = events->GetEvent(i);
      // chainSkipping is tested again for each row, because condition functions and automatic
      // events run inside this loop and may change it.
      if (!BelongsToMap(row.map) || field->chainSkipping != 0) continue;
      bool evaluated = false;
      bool off = true;
      EvaluateEventCondition(&row, &evaluated, &off);
      if (off) {
        DisableEventTrigger(&row);
      } else {
        EnableEventTrigger(&row, pendingStarted);
      }
    }
  }
}

// What going live means depends on the trigger kind: an automatic row starts its event at once, a
// box or look-point row switches on the object named in its function cell, and a talk row hands
// its function to a chara.
void Manager::EnableEventTrigger(const datatable::EventTableData* row, bool pendingStarted) {
  if (row == nullptr) return;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  switch (row->triggerKind) {
    case kTriggerAutomatic:
      // An automatic event is held off when a pending event was started in this pass, which would
      // have used the same script thread, and when fieldRestored is set.
      if (!pendingStarted && fieldRestored == 0) {
        storyActive = 1;
        RunRowFunction(*row, row->function);
      }
      break;
    case kTriggerEventBox:
      // A row with a trigger text is found through FindTriggeredEvent instead, so its function
      // cell is not taken as the name of a box.
      if (IsEmpty(row->trigger)) SetEventBoxLive(row->function, true);
      break;
    case kTriggerTalk:
      // Every chara takes the talk function; a party member shows no event marker over its head.
      if (chara::Actor* chara = field != nullptr ? field->FindChara(row->chrId) : nullptr) {
        // A function cell "ev_talk" becomes "map.ev_talk". When two live rows name the same chara,
        // the later one in the table replaces the talk function of the earlier one.
        chara->talkFunction.Format("map.%s", row->function != nullptr ? row->function : "");
        chara->SelectMarkerEvent();
        const fieldmap::Party* party = field->GetCurrentParty();
        if (party == nullptr || party->Find(static_cast<int32_t>(row->chrId)) < 0) chara->UpdateEventMarker();
      }
      break;
    case kTriggerLookPoint: {
      if (!IsEmpty(row->trigger)) break;
      fieldmap::LookPoint* point = field != nullptr ? field->FindLookPoint(row->function) : nullptr;
      if (point == nullptr) {
        VRX_LOG(3, kMessageNoLookPoint, row->function != nullptr ? row->function : "");
        break;
      }
      point->SetLive(true);
      if (point->lp_type == fieldmap::LookPoint::kTypeNormal) point->ShowMarker(fieldmap::LookPoint::kMarkerNormal);
      if (point->lp_type == fieldmap::LookPoint::kTypeShop) point->ShowMarker(fieldmap::LookPoint::kMarkerShop);
      if (!IsEmpty(row->marker) && !Equals(row->marker, kNullMarker)) point->markerName = row->marker;
      break;
    }
    default:
      break;
  }
}

void Manager::DisableEventTrigger(const datatable::EventTableData* row) {
  // Rows with a trigger text are looked up on demand by FindTriggeredEvent, so there is no object
  // to switch off for them.
  if (row == nullptr || !IsEmpty(row->trigger)) return;
  // A talk row only refreshes the marker of an NPC that shows one.
  if (row->triggerKind == kTriggerTalk) {
    fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    chara::Actor* chara = field != nullptr ? field->FindChara(row->chrId) : nullptr;
    if (chara != nullptr && chara->kind == chara::kCharaKindNpc) {
      chara->SelectMarkerEvent();
      if (chara->eventMarker != nullptr || chara->GetMapIconId() != 0) chara->UpdateEventMarker();
    }
  }
  if (row->triggerKind == kTriggerEventBox) SetEventBoxLive(row->function, false);
  if (row->triggerKind == kTriggerLookPoint) SetLookPointLive(row->function, false);
}

// Returns the function cell of the first row, in table order, whose flags hold and whose map and
// trigger text match; "sys_event" rows get no special treatment here, unlike in BelongsToMap.
// Condition functions run before the map and trigger are compared, so a call has script side
// effects even when it finds nothing. The result points into table data and is not the caller's to
// free.
const char* Manager::FindTriggeredEvent(const char* trigger) {
  const datatable::EventTable* events = EventTable();
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (events == nullptr || field == nullptr || trigger == nullptr) return nullptr;
  for (uint32_t i = 0; i < events->GetEventCount(); ++i) {
    const datatable::EventTableData& row = events->GetEvent(i);
    if (IsEmpty(row.trigger)) continue;
    bool evaluated = false;
    bool off = true;
    EvaluateEventCondition(&row, &evaluated, &off);
    if (evaluated && !off && Equals(row.map, field->currentMapName.CStr()) && Equals(row.trigger, trigger)) {
      return row.function;
    }
  }
  return nullptr;
}

// Runs just the condition function, so that the flags it sets are in place early. pendingStart
// stays set, and RefreshMapEvents does the actual start.
void Manager::PreparePendingEvent() {
  if (pendingStart == 0 || eventId_ == 0) return;
  const datatable::EventTableData* row = FindRow(eventId_);
  if (row != nullptr && BelongsToMap(row->map)) RunEventConditionFunction(*row);
}

// Takes one of three paths for a known eventId_: queue it behind a running turn battle, run it now
// when its row belongs to the loaded map, or jump to the row's map. The result is true on all of
// them, so it does not tell whether the event has run yet.
bool Manager::StartEvent() {
  // A story event's begin keeps only its own monsters on the field, which would take a running
  // turn battle's from under it: the event waits in the queue, which the battle's end serves.
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->turnBattleActive != 0 && queue != nullptr && FindRow(eventId_) != nullptr) {
    VRX_LOG(2, kMessageStartAfterBattle, eventId_);
    queue->SetEventQue(eventId_, false);
    // The queue is responsible for the start from here on; with pendingStart left set,
    // RefreshMapEvents could start the same event a second time.
    pendingStart = 0;
    return true;
  }
  seamlessEnd = 0;
  if (kind_ == 2 || kind_ == 3 || kind_ == 4) AbortEvents(kAbortBoth);
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->Reset();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (const datatable::EventTableData* row = FindRow(eventId_)) {
    if (BelongsToMap(row->map) && field != nullptr && field->chainSkipping == 0) {
      RunEventConditionFunction(*row);
      pendingStart = 0;
      if (chainSkip != 0) {
        StartAtEnd(*row);
      } else {
        RunRowFunction(*row, row->function);
      }
    } else {
      // The map change starts the event: RefreshMapEvents on the new map runs it.
      pendingStart = 1;
      storyActive = 1;
      if (field != nullptr) field->MapJump(row->map, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0);
      imageValid = 0;
    }
  }
  // StartAtEnd sets ending to 1 on the skipping path, so it is reset just when nothing is being
  // skipped.
  if (chainSkip == 0) ending = 0;
  inputEnabled = 0;
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->MarkMessageLogConversationEnd();
  return true;
}

// An id of 0 asks for the row chained after the current one: if the current row has nextId 120,
// eventId_ becomes 120 and pendingStart 1. Nothing is started here. A missing target sets eventId_
// to 0, which the pending checks read as no event, and the result is true in that case too.
bool Manager::SetNextEvent(int32_t id) {
  const datatable::EventTableData* target = nullptr;
  if (id != 0) {
    target = FindRow(id);
  } else {
    const datatable::EventTableData* current = FindRow(eventId_);
    if (current != nullptr && current->nextId != 0) target = FindRow(current->nextId);
  }
  if (target == nullptr) {
    VRX_LOG(3, kMessageNoNextEvent);
    eventId_ = 0;
    return true;
  }
  pendingStart = 1;
  eventId_ = target->id;
  return true;
}

uint8_t Manager::GetEndKind() const {
  const datatable::EventTableData* row = FindRow(eventId_);
  return row != nullptr ? row->endKind : 0;
}

// Skipping goes on while chainSkip is set, the current row ends with kEventEndNext and it names a
// next id. Whether that next row exists is not checked here; SetNextEvent looks it up.
bool Manager::IsChainSkipping() const {
  if (chainSkip == 0 || eventId_ == 0) return false;
  const datatable::EventTableData* row = FindRow(eventId_);
  if (row == nullptr || row->endKind != datatable::kEventEndNext) return false;
  if (row->nextId == 0) {
    VRX_LOG(3, kMessageNoChainNext);
    return false;
  }
  return true;
}

// Queues the follow-up of an event that ends in a battle as soon as the battle starts, so that it
// is already waiting when the battle's end serves the queue. The next row is looked up first,
// which keeps unknown ids out of the queue.
void Manager::OnTurnBattleStart() {
  if (kind_ == 0) return;
  const datatable::EventTableData* row = FindRow(eventId_);
  if (row == nullptr) return;
  if (row->endKind == datatable::kEventEndNext) VRX_LOG(3, kMessageNextWithEnd);
  if (row->endKind == datatable::kEventEndBattle && row->nextId != 0 && FindRow(row->nextId) != nullptr &&
      queue != nullptr) {
    queue->SetEventQue(row->nextId, false);
  }
}

}  // namespace tenvo::event
