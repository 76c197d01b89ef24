// The game's own event commands (entries 20-51 of group 3): finishing, chaining and queueing
// events, skipping, entering charas and waiting for their loads, talk flags and their stashes,
// the party brought to a stop before a speaker, and the map jump an event leaves pending.
#include <bit>
#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_event.h"
#include "datatable/world/datatable_npc.h"
#include "event/event_manager.h"
#include "event/event_que.h"
#include "event/event_script_command.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/post/graphics_screen_filters.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/staging/ui_speed_up_indicator.h"

namespace tenvo::event {
namespace {

using vrx::script::command::CommandFlag;
using vrx::script::ThreadState;
using vrx::script::Value;

// The chain type of an event row that finishes behind the menu background.
constexpr uint8_t kFlowChainBehindMenu = 3;
// Global work the skip enable resets, and the scenario flag it clears.
constexpr uint32_t kFlowSkipWorkCount = 10;
// ScpEventSkipEnable resets global work 0 to 9, so scripts that keep values in those ten slots
// lose them when skipping is enabled.
constexpr uint32_t kFlowSkipClearedFlag = 382;
// Chara flags the preparation list always gives, and those the talk entries skip.
constexpr uint32_t kFlowPreparedFlag = 0x20;
// Tested by ScpEventTalkFlagSetEntry alone; a script that names such a chara directly can still
// set its talk flags.
constexpr uint32_t kFlowNoEntryTalk = 0x800000;
// The party's stop before a speaker.
constexpr float kFlowReadyTimeout = 1.5f;
// Compared with the absolute angle to the target, so a member exactly on the limit or nearer to
// facing it keeps its heading.
constexpr float kFlowReadyTurnAngle = 1.2217305f;  // 70 degrees
constexpr float kFlowReadyTurnTime = 0.5f;
constexpr float kFlowLookBlend = 0.2f;
// Mode 3 gives a stopped member this bit and then kFlowMode3LaterFlags, 0x12 together, after its
// zero-time updates.
constexpr uint32_t kFlowMode3Flags = 0x10;
constexpr uint32_t kFlowMode3LaterFlags = 0x2;
constexpr uint32_t kFlowMemberLookFlag = 0x100;
// The player's automatic look modes that a speaker's look replaces.
constexpr uint32_t kFlowLookAutoBits = 0x6;
// Chara flags of a follower held on a ladder.
constexpr uint32_t kFlowLadderFlags = 0xC;
constexpr int32_t kFlowWaitAniFlags = 14;
// The same value as kStoryLoadPriority in the class, but a separate constant: changing one leaves
// the other as it is.
constexpr float kFlowLoadPriority = 99999.0f;
// The code given to GetActor to find the speaker. It also lies inside the talk-flag id range
// 0..0xFFFF, so a command that takes either must try the chara first.
constexpr uint32_t kFlowEventSelf = 0xFFFE;

// The multi-pass commands use this bit to tell their first pass from a later one: clear means set
// up, set means go on waiting. A path that ends such a command has to clear it, or the next
// waiting command on the thread would skip its set-up.
bool FlowWaiting(const script::Thread* thread) { return (thread->GetRunState() & ThreadState::kCommandWait) != 0; }

void FlowHold(script::Thread* thread, bool waiting) {
  if (waiting) {
    thread->AddRunState(ThreadState::kCommandWait);
  } else {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

void FlowResultInt(script::Thread* thread, int32_t value) { thread->SetResultInt(value); }

// The event manager, only while a field map exists (the commands that need it do nothing
// otherwise).
Manager* FlowEvents() { return fieldmap::Manager::GetInstance() != nullptr ? Manager::GetInstalled() : nullptr; }

// Id 0 means no event and gives null, as do missing tables, so callers need one null check for all
// these cases.
const datatable::EventTableData* FlowRow(int32_t id) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::EventTable* table = tables != nullptr ? tables->GetEventTable() : nullptr;
  return table != nullptr && id != 0 ? table->FindEvent(id) : nullptr;
}

// The charas of the innermost event frame, or of the base list while none is open.
uint32_t FlowFrameCharas(const Manager& events, chara::Actor** out) {
  // GetFrameCharas also fills a skip byte for each chara; the commands here have no use for them,
  // so they end with this call. The caller's array must hold ParticipantSet::kCapacity pointers.
  uint8_t skips[ParticipantSet::kCapacity] = {};
  return events.GetFrameCharas(out, skips, ParticipantSet::kCapacity);
}

// One running async script is enough to count the chara as busy; empty thread slots are passed
// over.
bool FlowScriptsRunAsync(const chara::Actor& chara) {
  for (const script::Thread* thread : chara.scriptThreads) {
    if (thread != nullptr && thread->IsAsyncRunning()) return true;
  }
  return false;
}

// Busy means either work on the loading thread or an async script of the chara's own. Both entry
// commands wait on this before they look at the delayed load.
bool FlowLoadInFlight(const chara::Actor& chara) { return chara.BusyOnLoadingThread() || FlowScriptsRunAsync(chara); }

// The talk-flag id a script gave: refused (logged) outside 0..0xFFFF, a negative number included.
bool FlowTalkId(int32_t value, uint32_t* id) {
  if (value < 0 || value > 0xFFFF) {
    VRX_LOG(3, script::kMessageTalkFlagRange);
    return false;
  }
  *id = static_cast<uint32_t>(value);
  return true;
}

// A stash number: the integers 1 to 3 only.
int32_t FlowStashSlot(const script::Thread* thread) {
  // The result is the script's number, counted from 1, and 0 stands for "no stash". A missing
  // argument, a float such as 2.0 and a number such as 4 all give 0, so FlowStash can refuse them
  // with one test.
  if (thread->GetArgCount() < 1) return 0;
  const Value value = thread->GetArg(1);
  if (value.GetTag() != Value::Tag::kInt) return 0;
  const int32_t slot = value.GetInt();
  return slot >= 1 && slot <= static_cast<int32_t>(savedata::Manager::kTalkFlagStashCount) ? slot : 0;
}

// Armed charas get the battle wait, so a chara that has not put its weapon away does not drop into
// the unarmed pose.
void FlowPlayWait(chara::Actor* chara, float blend) {
  chara->PlayAni(chara::Actor::ANI_THREAD_0, chara->IsArmed() ? "AniBtlWait" : "AniWait", blend, 1.0f, 0);
}

}  // namespace

// The numbers are the entries' places in group 3, which has 52, so 51 is the last that fits.
// Scripts reach a command by its number: moving a line to another number changes what existing
// scripts call. Entry 30 keeps its place with an empty handler, the one entry here registered as
// async.
void CommandEvent::RegisterFlow() {
  SetHandler(20, &CommandEvent::ScpEventFinish, CommandFlag::kNormal);
  SetHandler(21, &CommandEvent::ScpEventStartNext, CommandFlag::kNormal);
  SetHandler(22, &CommandEvent::ScpEventSetNext, CommandFlag::kNormal);
  SetHandler(23, &CommandEvent::ScpEventIsOtherMap, CommandFlag::kNormal);
  SetHandler(24, &CommandEvent::ScpEventReturnField, CommandFlag::kNormal);
  SetHandler(25, &CommandEvent::ScpEventGetKind, CommandFlag::kNormal);
  SetHandler(26, &CommandEvent::ScpEventSkipEnable, CommandFlag::kNormal);
  SetHandler(27, &CommandEvent::ScpEventBatchSkipClear, CommandFlag::kNormal);
  SetHandler(28, &CommandEvent::ScpEventChrKeep, CommandFlag::kNormal);
  SetHandler(29, &CommandEvent::ScpEventChrEntry, CommandFlag::kNormal);
  SetEmptyHandler(30, CommandFlag::kAsync);
  SetHandler(31, &CommandEvent::ScpEventChrAdd, CommandFlag::kNormal);
  SetHandler(32, &CommandEvent::ScpEventTalkFlagSet, CommandFlag::kNormal);
  SetHandler(33, &CommandEvent::ScpEventTalkFlagClear, CommandFlag::kNormal);
  SetHandler(34, &CommandEvent::ScpEventTalkFlagClearAll, CommandFlag::kNormal);
  SetHandler(35, &CommandEvent::ScpEventTalkFlagSetEntry, CommandFlag::kNormal);
  SetHandler(36, &CommandEvent::ScpEventPartyReady, CommandFlag::kNormal);
  SetHandler(37, &CommandEvent::ScpEventChrIsEntry, CommandFlag::kNormal);
  SetHandler(38, &CommandEvent::ScpEventTalkRefresh, CommandFlag::kNormal);
  SetHandler(39, &CommandEvent::ScpEventGetId, CommandFlag::kNormal);
  SetHandler(40, &CommandEvent::ScpEventQueue, CommandFlag::kNormal);
  SetHandler(41, &CommandEvent::ScpEventGetParentKind, CommandFlag::kNormal);
  SetHandler(42, &CommandEvent::ScpEventMapJump, CommandFlag::kNormal);
  SetHandler(43, &CommandEvent::ScpEventHasMapJump, CommandFlag::kNormal);
  SetHandler(44, &CommandEvent::ScpEventTalkStart, CommandFlag::kNormal);
  SetHandler(45, &CommandEvent::ScpEventTalkFlagStash, CommandFlag::kNormal);
  SetHandler(46, &CommandEvent::ScpEventTalkFlagUnstash, CommandFlag::kNormal);
  SetHandler(47, &CommandEvent::ScpEventGetSavedPosition, CommandFlag::kNormal);
  SetHandler(48, &CommandEvent::ScpEventChrWaitLoad, CommandFlag::kNormal);
  SetHandler(49, &CommandEvent::ScpEventGetFinishFlag, CommandFlag::kNormal);
  SetHandler(50, &CommandEvent::ScpEventTalkFlagSetGroup, CommandFlag::kNormal);
  SetHandler(51, &CommandEvent::ScpEventTalkFlagClearGroup, CommandFlag::kNormal);
}

// ---- Flow ----

void CommandEvent::ScpEventFinish(script::Thread* thread) {
  Manager* events = FlowEvents();
  if (events == nullptr) return;
  // The flag is passed on to FinishEvent and also opens the menu background path. With 0 the event
  // finishes on the first pass, whatever its row says.
  const bool flag = thread->GetArgInt(1) != 0;
  const datatable::EventTableData* row = FlowRow(events->GetEventId());
  // The background is staged only for a flagged finish that is not being skipped, and only when
  // the event's row has the matching end kind. An event without a row finishes directly.
  if (flag && events->skipChosen == 0 && events->chainSkip == 0 && row != nullptr &&
      row->endKind == kFlowChainBehindMenu) {
    fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    graphics::ScreenCaptureFilter* filter = field->sceneRenderer.GetCaptureFilter();
    const graphics::CrossFadeRenderer* capture = field->sceneRenderer.GetCrossFade();
    // Without a cross-fade renderer there is no capture to wait for, so that counts as ready;
    // otherwise the wait below could not end.
    const bool ready = capture == nullptr || capture->captured;
    if (!FlowWaiting(thread)) {
      // The filter must be both requested and completely faded in. With a cover of 0.6 it is not
      // fully on, so the effect is requested and the command waits.
      const bool fullyOn = filter != nullptr && filter->requestState != 0 && filter->cover.current >= 1.0f;
      // First pass: request the background unless it is already up and captured, then hold the
      // thread. Without a filter the event finishes at once. Later passes wait for the capture
      // alone and do not look at the cover again.
      if (filter != nullptr && !(fullyOn && ready)) {
        field->SetMenuBackgroundEffect(true, 0.0f, 0);
        FlowHold(thread, true);
        return;
      }
    } else if (!ready) {
      return;
    }
  }
  // The hold is released before FinishEvent runs, so the thread is no longer marked as waiting
  // while the event is being closed.
  FlowHold(thread, false);
  events->FinishEvent(flag);
}

void CommandEvent::ScpEventStartNext(script::Thread* /*thread*/) {
  if (Manager* events = FlowEvents()) events->StartNextEvent();
}

void CommandEvent::ScpEventSetNext(script::Thread* thread) {
  if (Manager* events = FlowEvents()) events->SetNextEvent(thread->GetArgInt(1));
}

void CommandEvent::ScpEventIsOtherMap(script::Thread* thread) {
  // The installed manager is asked without the field check of FlowEvents, because this command has
  // an answer even when no field exists: 1.
  const Manager* events = Manager::GetInstalled();
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const datatable::EventTableData* row = events != nullptr ? FlowRow(events->GetEventId()) : nullptr;
  // The answer is 0 only if the event's map is known, equals the current map by name and no chain
  // skip is running. Every gap, such as a row without a map, counts as another map; so does the
  // same map while chainSkipping is set.
  const bool here = row != nullptr && field != nullptr && row->map != nullptr &&
                    std::strcmp(row->map, field->currentMapName.CStr()) == 0 && field->chainSkipping == 0;
  FlowResultInt(thread, here ? 0 : 1);
}

void CommandEvent::ScpEventReturnField(script::Thread* /*thread*/) {
  if (Manager* events = FlowEvents()) events->ReturnToField();
}

void CommandEvent::ScpEventGetKind(script::Thread* thread) {
  const Manager* events = Manager::GetInstalled();
  FlowResultInt(thread, events != nullptr ? static_cast<int32_t>(events->GetKind()) : 0);
}

void CommandEvent::ScpEventSkipEnable(script::Thread* /*thread*/) {
  Manager* events = FlowEvents();
  if (events == nullptr) return;
  // Input is enabled even when there is no script manager; just the resets below depend on one.
  events->inputEnabled = 1;
  if (script::Manager* scripts = script::Manager::GetInstance()) {
    // The slots take a script value's word, so -1 is wrapped as an integer Value first; the bare
    // number would lack the tag that scripts read.
    for (uint32_t i = 0; i < kFlowSkipWorkCount; ++i) scripts->SetGlobalWork(i, Value::FromInt(-1).GetWord());
    scripts->ClearScenarioFlag(kFlowSkipClearedFlag);
  }
}

void CommandEvent::ScpEventBatchSkipClear(script::Thread* /*thread*/) {
  // ScpEventFinish reads chainSkip too: while it is set, a finish does not go behind the menu
  // background.
  if (Manager* events = Manager::GetInstalled()) events->chainSkip = 0;
}

void CommandEvent::ScpEventGetId(script::Thread* thread) {
  const Manager* events = Manager::GetInstalled();
  FlowResultInt(thread, events != nullptr ? events->GetEventId() : 0);
}

void CommandEvent::ScpEventQueue(script::Thread* thread) {
  const int32_t id = thread->GetArgInt(1);
  Manager* events = Manager::GetInstalled();
  // An id without a row in the event table is dropped here and does not reach the queue. That
  // includes 0, the result of FlowRow for which is null.
  if (events == nullptr || events->queue == nullptr || FlowRow(id) == nullptr) return;
  events->queue->SetEventQue(id, thread->GetArgInt(2) != 0);
}

void CommandEvent::ScpEventGetParentKind(script::Thread* thread) {
  const Manager* events = Manager::GetInstalled();
  const vrx::Array<ParticipantSet>* stack = events != nullptr ? &events->GetParticipantStack() : nullptr;
  const uint64_t count = stack != nullptr ? stack->GetCount() : 0;
  // The innermost event is the last set on the stack, so its parent is the one before: with three
  // sets it is index 1. The count is unsigned, so the test for two or more must come before the
  // subtraction. With fewer the answer is 0.
  FlowResultInt(thread, count >= 2 ? static_cast<int32_t>((*stack)[count - 2].kind) : 0);
}

void CommandEvent::ScpEventMapJump(script::Thread* thread) {
  Manager* events = Manager::GetInstalled();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (events == nullptr || field == nullptr || events->mapJump.set == 0) {
    FlowResultInt(thread, 0);
    return;
  }
  // This is a reference into the manager, and the map name passed below points into the same
  // record. The jump must therefore be made before the record is overwritten with a default one,
  // which drops the request.
  Manager::PendingMapJump& jump = events->mapJump;
  field->MapJump(jump.map.CStr(), "", jump.position, jump.rotation, jump.flags);
  jump = Manager::PendingMapJump{};
  FlowResultInt(thread, 1);
}

void CommandEvent::ScpEventHasMapJump(script::Thread* thread) {
  const Manager* events = Manager::GetInstalled();
  FlowResultInt(thread, events != nullptr && events->mapJump.set != 0 ? 1 : 0);
}

void CommandEvent::ScpEventGetFinishFlag(script::Thread* thread) {
  const Manager* events = Manager::GetInstalled();
  FlowResultInt(thread, events != nullptr && events->finishFlag != 0 ? 1 : 0);
}

void CommandEvent::ScpEventGetSavedPosition(script::Thread* thread) {
  const Manager* events = FlowEvents();
  // The position handed out is where this chara stands at the time of the call, not a stored
  // point. Without such a chara the three out arguments are left untouched, so the script keeps
  // the values it had.
  chara::Actor* remembered = events != nullptr ? events->GetKind4Chara() : nullptr;
  if (remembered == nullptr) return;
  const vmath::Vector3 position = remembered->GetTransform()->position;
  thread->SetOutArg(1, Value::FromFloat(position.x));
  thread->SetOutArg(2, Value::FromFloat(position.y));
  thread->SetOutArg(3, Value::FromFloat(position.z));
}

// ---- Charas ----

void CommandEvent::ScpEventChrKeep(script::Thread* thread) {
  Manager* events = FlowEvents();
  const chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (events == nullptr || chara == nullptr) return;
  // Entries are matched by chara id rather than by pointer, and the loop does not stop at the
  // first match. A chara that was not entered changes nothing.
  for (Manager::EntryChara& entry : events->GetEntryCharas()) {
    if (entry.chrId == static_cast<int32_t>(chara->chrId)) entry.keep = 1;
  }
}

void CommandEvent::ScpEventChrEntry(script::Thread* thread) {
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (chara == nullptr) {
    FlowHold(thread, false);
    return;
  }
  // The wait word is shared by the thread's commands and may still hold another's data, such as
  // the float bits of ScpEventPartyReady, so a first pass starts from 0.
  if (!FlowWaiting(thread)) thread->waitWord = 0;
  uint32_t& step = thread->waitWord;
  // Step 0 lets a load already under way finish, at raised priority. Step 1 asks for the delayed
  // load and step 2 waits for it. When nothing is in the way, one call runs from step 0 to the
  // entry without holding the thread.
  if (step == 0) {
    if (FlowLoadInFlight(*chara)) {
      chara->loadPriority = kFlowLoadPriority;
      FlowHold(thread, true);
      return;
    }
    step = 1;
  }
  if (step == 1 || step == 2) {
    // A chara is ready if it has no delayed load, is loaded, or sits in the loading state with no
    // job (id 0), where waiting would have nothing to end it. In each case nothing may be in
    // flight.
    const bool ready = (!chara->delayLoadMode || chara->loaded.load() ||
                        (chara->delayLoadStates.GetCurrentState() == chara::Actor::kDelayLoadStateLoading &&
                         chara->loadJobId.load() == 0)) &&
                       !FlowLoadInFlight(*chara);
    if (!ready) {
      // The load is requested once; moving to step 2 keeps later passes from asking again.
      if (step == 1) {
        chara->StartDelayLoad();
        step = 2;
      }
      FlowHold(thread, true);
      return;
    }
  }
  FlowHold(thread, false);
  // From here the command does not wait again, so the init script and the steps after it run once
  // for each entry, and not before the load is over.
  if (chara->kind == chara::kCharaKindNpc && chara->npcPlacement != nullptr) chara->RunNpcInitScript();
  savedata::Manager* save = savedata::Manager::GetInstance();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // The player and charas that have a field interface are in play already; the costume update
  // below is for charas outside the party that have a save record.
  const bool activeMember =
      field != nullptr && (field->player.GetChara() == chara || field->FindCharaInterface(chara) != nullptr);
  if (save != nullptr && save->FindCharaRecord(static_cast<uint16_t>(chara->chrId)) != nullptr && !activeMember) {
    chara->UpdateCostume();
  }
  if (Manager* events = Manager::GetInstalled()) events->AddEntryChara(static_cast<int32_t>(chara->chrId));
  const uint32_t set = static_cast<uint32_t>(thread->GetArgInt(2));
  const uint32_t clear = static_cast<uint32_t>(thread->GetArgInt(3));
  // Set comes before clear, so a bit named in both ends up off: set 3 and clear 1 leave bit 2 on
  // and bit 1 off. A mask of 0 makes no call.
  if (set != 0) chara->SetCharaFlags(chara->charaFlags | set);
  if (clear != 0) chara->SetCharaFlags(chara->charaFlags & ~clear);
}

void CommandEvent::ScpEventChrAdd(script::Thread* thread) {
  Manager* events = Manager::GetInstalled();
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (events == nullptr || chara == nullptr) return;
  const uint32_t flags = static_cast<uint32_t>(thread->GetArgInt(2)) | kFlowPreparedFlag;
  ParticipantSet& list = events->GetCurrentSet();
  // A chara already listed gets no second entry: the flags are applied to it at once, and the
  // third argument is ignored.
  for (uint32_t i = 0; i < list.count; ++i) {
    if (list.entries[i].chara != chara) continue;
    chara->SetCharaFlags(chara->charaFlags | flags);
    return;
  }
  // A full list takes no more charas, without a word.
  if (list.count >= ParticipantSet::kCapacity) return;
  list.Add(chara, flags, static_cast<uint8_t>(thread->GetArgInt(3)));
}

void CommandEvent::ScpEventChrWaitLoad(script::Thread* thread) {
  Manager* events = Manager::GetInstalled();
  if (events == nullptr) {
    FlowHold(thread, false);
    return;
  }
  chara::Actor* charas[ParticipantSet::kCapacity] = {};
  // The list is read again on each pass, so the pointers are not kept from one frame to the next
  // while the thread waits.
  const uint32_t count = FlowFrameCharas(*events, charas);
  uint32_t& step = thread->waitWord;
  // The first pass looks for loads in flight and raises their priority. If there are none the
  // command ends here, without starting delayed loads. Otherwise it goes on into the loop below in
  // the same call, with step 1.
  if (!FlowWaiting(thread)) {
    step = 0;
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
      if (charas[i] == nullptr || !FlowLoadInFlight(*charas[i])) continue;
      charas[i]->loadPriority = kFlowLoadPriority;
      any = true;
    }
    if (!any) return;
    FlowHold(thread, true);
    step = 1;
  }
  // A thread resumed with a stale step must not wait for ever.
  if (step != 1 && step != 2) {
    FlowHold(thread, false);
    return;
  }
  bool allReady = true;
  for (uint32_t i = 0; i < count; ++i) {
    chara::Actor* chara = charas[i];
    if (chara == nullptr || !chara->delayLoadMode) continue;
    const int32_t state = chara->delayLoadStates.GetCurrentState();
    // A chara in the loading state with no job and nothing loaded has nothing running that could
    // finish, so it must not hold up the others.
    const bool idleUnloaded = state == chara::Actor::kDelayLoadStateLoading && chara->loadJobId.load() == 0 &&
                              !chara->loaded.load();
    if (state == chara::Actor::kDelayLoadStateActive || idleUnloaded) continue;
    allReady = false;
    // Delayed loads are started in step 1 only. The step becomes 2 after the loop, not inside it,
    // so that every unready chara of that pass gets its request; later passes just check.
    if (step == 1) chara->StartDelayLoad();
  }
  step = 2;
  FlowHold(thread, !allReady);
}

void CommandEvent::ScpEventChrIsEntry(script::Thread* thread) {
  // Written first, so that each early return below answers no.
  FlowResultInt(thread, 0);
  const Manager* events = Manager::GetInstalled();
  const chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (events == nullptr || chara == nullptr) return;
  chara::Actor* frame[ParticipantSet::kCapacity] = {};
  if (FlowFrameCharas(*events, frame) == 0) return;
  bool entered = false;
  // All open event frames are searched, not just the innermost, and then the charas the events
  // created. A chara entered by an outer event thus counts as entered inside a nested one.
  for (const ParticipantSet& set : events->GetParticipantStack()) {
    for (uint32_t i = 0; i < set.count && i < ParticipantSet::kCapacity; ++i) {
      entered = entered || set.entries[i].chara == chara;
    }
  }
  for (uint32_t i = 0; i < events->GetCreatedCount(); ++i) entered = entered || events->GetCreatedChara(i) == chara;
  FlowResultInt(thread, entered ? 1 : 0);
}

void CommandEvent::ScpEventTalkStart(script::Thread* thread) {
  if (chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)))) chara->StartTalk(0);
}

// ---- Talk flags ----

void CommandEvent::ScpEventTalkFlagSet(script::Thread* thread) {
  const int32_t code = thread->GetArgInt(1);
  const uint8_t bits = static_cast<uint8_t>(thread->GetArgInt(2));
  // The code is tried as a chara first and taken as a bare talk-flag id only if no chara answers.
  // Codes such as 0xFFFE are valid ids as well, so the other order would write the flags of the
  // wrong id.
  if (chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(code))) {
    chara->SetTalkFlag(bits);
    return;
  }
  script::Manager* scripts = script::Manager::GetInstance();
  uint32_t id = 0;
  if (scripts != nullptr && FlowTalkId(code, &id)) scripts->SetTalkFlags(id, bits);
}

void CommandEvent::ScpEventTalkFlagClear(script::Thread* thread) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  int32_t code = thread->GetArgInt(1);
  const uint8_t bits = static_cast<uint8_t>(thread->GetArgInt(2));
  if (const chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(code))) {
    // An NPC whose placement names a scenario flag keeps its talk state there: that flag is
    // cleared whole and the bits argument plays no part. Other charas go on with their chara id as
    // the talk-flag id.
    const uint32_t flag = chara->npcPlacement != nullptr ? chara->npcPlacement->talkScenarioFlag : 0u;
    if (flag != 0) {
      // The scenario manager logs a number out of range and changes nothing.
      scripts->ClearScenarioFlag(flag);
      return;
    }
    code = static_cast<int32_t>(chara->chrId);
  }
  uint32_t id = 0;
  if (FlowTalkId(code, &id)) scripts->ClearTalkFlags(id, bits);
}

void CommandEvent::ScpEventTalkFlagClearAll(script::Thread* /*thread*/) {
  if (script::Manager* scripts = script::Manager::GetInstance()) {
    // sizeof covers the whole table because talkFlags is an array member; as a pointer it would
    // clear a few bytes. Scenario flags and the stashes in the save data stay as they are.
    std::memset(scripts->talkFlags, 0, sizeof(scripts->talkFlags));
  }
}

void CommandEvent::ScpEventTalkFlagSetEntry(script::Thread* thread) {
  const Manager* events = Manager::GetInstalled();
  if (events == nullptr) return;
  chara::Actor* charas[ParticipantSet::kCapacity] = {};
  const uint32_t count = FlowFrameCharas(*events, charas);
  const uint8_t bits = static_cast<uint8_t>(thread->GetArgInt(1));
  for (uint32_t i = 0; i < count; ++i) {
    chara::Actor* chara = charas[i];
    // Of the charas in the innermost frame, just NPCs take the bits, and those with the exempting
    // flag are passed over.
    if (chara == nullptr || chara->kind != chara::kCharaKindNpc || (chara->charaFlags & kFlowNoEntryTalk) != 0) {
      continue;
    }
    chara->SetTalkFlag(bits);
  }
}

namespace {

void FlowTalkGroup(script::Thread* thread, bool set) {
  script::Manager* scripts = script::Manager::GetInstance();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ChrDataTable* table = tables != nullptr ? tables->GetChrDataTable() : nullptr;
  if (scripts == nullptr || table == nullptr) return;
  const int32_t group = thread->GetArgInt(1);
  const uint8_t bits = static_cast<uint8_t>(thread->GetArgInt(2));
  // The group comes from the data table and the flags are changed by id, so the charas need not be
  // present in the field. Scenario flags of placements are not touched, unlike in
  // ScpEventTalkFlagClear.
  for (uint32_t i = 0; i < table->GetTalkCharaCount(); ++i) {
    const datatable::TalkChrData& row = table->GetTalkChara(i);
    if (row.group != group) continue;
    if (set) {
      scripts->SetTalkFlags(row.chrId, bits);
    } else {
      scripts->ClearTalkFlags(row.chrId, bits);
    }
  }
}

void FlowStash(script::Thread* thread, bool keep) {
  script::Manager* scripts = script::Manager::GetInstance();
  savedata::Manager* save = savedata::Manager::GetInstance();
  const int32_t slot = FlowStashSlot(thread);
  if (scripts == nullptr || save == nullptr || slot == 0) return;
  // Both copies below move kTalkFlagStashBytes, so a change to the size of the flag table must be
  // matched in the save data; this stops the build if it is not.
  static_assert(sizeof(scripts->talkFlags) == savedata::Manager::kTalkFlagStashBytes);
  // Script numbers start at 1 and the array at 0: stash 3 is talkFlagStashes[2]. The test for slot
  // 0 above keeps the index from going below the array.
  uint8_t* area = save->talkFlagStashes[slot - 1];
  if (keep) {
    std::memcpy(area, scripts->talkFlags, savedata::Manager::kTalkFlagStashBytes);
  } else {
    // A restore replaces the whole table, so flags set since the stash are lost. The stash itself
    // is kept and can be restored again.
    std::memcpy(scripts->talkFlags, area, savedata::Manager::kTalkFlagStashBytes);
  }
}

}  // namespace

void CommandEvent::ScpEventTalkFlagSetGroup(script::Thread* thread) { FlowTalkGroup(thread, true); }

void CommandEvent::ScpEventTalkFlagClearGroup(script::Thread* thread) { FlowTalkGroup(thread, false); }

void CommandEvent::ScpEventTalkFlagStash(script::Thread* thread) { FlowStash(thread, true); }

void CommandEvent::ScpEventTalkFlagUnstash(script::Thread* thread) { FlowStash(thread, false); }

void CommandEvent::ScpEventTalkRefresh(script::Thread* /*thread*/) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->RefreshTalkEvents();
}

// ---- The party's stop before a speaker ----

void CommandEvent::ScpEventPartyReady(script::Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) {
    FlowHold(thread, false);
    return;
  }
  const int32_t mode = thread->GetArgInt(1);
  const uint32_t flags = static_cast<uint32_t>(thread->GetArgInt(2));
  const bool keepStill = (flags & 1) != 0;
  fieldmap::CharaInterface* party[fieldmap::Manager::kMaxPartyCharas] = {};
  const uint32_t count = field->GetPartyCharas(party);
  // Mode 4 has no speaker and aims at the player's talk target. Mode 3 can run without a speaker;
  // the other modes end at once if there is none.
  chara::Actor* speaker = mode == 4 ? nullptr : thread->GetActor(kFlowEventSelf);
  chara::Actor* target = mode == 4 ? field->player.talkTarget : speaker;
  if (speaker == nullptr && mode != 3 && mode != 4) {
    FlowHold(thread, false);
    return;
  }
  // Mode 2 leaves out the party-member kind. Those members still look at the speaker and have
  // their model yaw reset, but are not stopped, disarmed, turned or waited for.
  const auto counted = [mode](const chara::Actor* member) {
    return !(mode == 2 && member->kind == chara::kCharaKindPartyMember);
  };
  // The wait's elapsed seconds are kept in the thread's wait word as a float's bits.
  if (!FlowWaiting(thread)) {
    thread->waitWord = std::bit_cast<uint32_t>(0.0f);
    chara::Actor* player = field->player.GetChara();
    if (mode == 4 && player != nullptr) {
      if (player->moveController != nullptr) {
        // Movement is tested before Cancel, because the wait animation is blended in only for a
        // chara that was on the move.
        if (player->moveController->IsMoving()) FlowPlayWait(player, kFlowLookBlend);
        player->moveController->Cancel();
      }
      // The point where the target has its eyes, taken now: the player keeps looking there even
      // as the target moves or goes.
      if (target != nullptr && player->lookIK != nullptr) {
        player->lookIK->flags &= ~kFlowLookAutoBits;
        player->lookIK->LookAtPosition(chara::LookIKController::GetLookPoint(*target), kFlowLookBlend);
      }
    }
    for (uint32_t i = 0; i < count; ++i) {
      chara::Actor* member = party[i]->GetChara();
      if (member == nullptr) continue;
      if (mode != 4 && speaker != nullptr && member->lookIK != nullptr) {
        // The player's own look is switched off by bits in the look controller, the other members'
        // by a chara flag. Unlike the fixed point of mode 4, this look is tied to the speaker as
        // an actor.
        if (member == player) {
          member->lookIK->flags &= ~kFlowLookAutoBits;
        } else {
          member->SetCharaFlags(member->charaFlags & ~kFlowMemberLookFlag);
        }
        member->lookIK->LookAtActor(speaker, kFlowLookBlend);
      }
      member->SetModelYaw(0.0f, 0.0f, 0.0f);
      if (!counted(member)) continue;
      if (member->moveController != nullptr && member->moveController->IsMoving()) {
        FlowPlayWait(member, kFlowLookBlend);
        member->moveController->Cancel();
      }
      // The cast to Follower relies on the chara kind, so the kind test has to stay in front of
      // it. Clearing the ladder flags may be enough to free the member, so the ladder is asked
      // again and the warp is used only if it is still there.
      if (member->kind == chara::kCharaKindPartyMember && party[i]->IsOnLadder()) {
        member->SetCharaFlags(member->charaFlags & ~kFlowLadderFlags);
        if (party[i]->IsOnLadder()) static_cast<fieldmap::Follower*>(party[i])->WarpToLeader(fieldmap::Follower::kWarpFadeIn);
      }
      if (!keepStill) {
        // Disarming takes time and is what the later passes wait for; a member without a drawn
        // weapon goes straight to the wait animation.
        if (party[i]->IsArmed()) {
          party[i]->Disarm(true);
        } else {
          member->PlayAni(chara::Actor::ANI_THREAD_0, "AniWait", 0.0f, 1.0f, kFlowWaitAniFlags);
        }
      }
    }
    // The first pass always holds the thread, even when nobody is armed, so the closing part below
    // runs on a later call.
    FlowHold(thread, true);
    return;
  }
  if (!keepStill) {
    float rate = 1.0f;
    // The indicator is reached through a pointer to a pointer, and both must be set before its
    // rate is read; otherwise the rate stays 1.
    if (const ui::Manager* ui = ui::Manager::GetInstance(); ui != nullptr && ui->speedUpIndicator != nullptr &&
                                                               *ui->speedUpIndicator != nullptr) {
      rate = (*ui->speedUpIndicator)->GetSpeedRate();
    }
    // Dividing by the speed-up rate keeps the timeout from running out early in fast play: a step
    // of 0.1 at rate 2 adds 0.05, so 1.5 seconds take about 30 such passes. A rate of 0 or less
    // counts as 1, which avoids a division by zero.
    const float elapsed = std::bit_cast<float>(thread->waitWord) + thread->GetTimeStep() / (rate > 0.0f ? rate : 1.0f);
    thread->waitWord = std::bit_cast<uint32_t>(elapsed);
    bool armed = false;
    for (uint32_t i = 0; i < count; ++i) {
      const chara::Actor* member = party[i]->GetChara();
      armed = armed || (member != nullptr && counted(member) && party[i]->IsArmed());
    }
    // The wait ends as soon as no counted member is armed. The timeout bounds it, so a member that
    // stays armed cannot block the event.
    if (elapsed < kFlowReadyTimeout && armed) return;
  }
  FlowHold(thread, false);
  for (uint32_t i = 0; i < count; ++i) {
    chara::Actor* member = party[i]->GetChara();
    if (member == nullptr || !counted(member)) continue;
    // The follower's state is reset before the animation or turn below is given, so the new order
    // comes last.
    if (member->kind == chara::kCharaKindPartyMember) static_cast<fieldmap::Follower*>(party[i])->ResetState();
    // This branch comes before the keepStill test, so mode 3 plays the wait animation even when
    // the script asked to keep still. It does not turn the member.
    if (mode == 3) {
      member->PlayAni(chara::Actor::ANI_THREAD_0, "AniWait", 0.0f, 1.0f, kFlowWaitAniFlags);
      // The stop shows at once, not a frame later.
      member->UpdateStates(0.0f);
      member->Update(0.0f);
      member->UpdateModel(0.0f);
      member->SetCharaFlags(member->charaFlags | kFlowMode3Flags);
      member->SetCharaFlags(member->charaFlags | kFlowMode3LaterFlags);
      continue;
    }
    if (keepStill) continue;
    if (target != nullptr && member->turnController != nullptr) {
      const vmath::Vector3 to = target->GetTransform()->position - member->GetTransform()->position;
      // Yaw is measured on the ground from +z towards +x: a target at (1, 0, 0) from the member
      // gives 90 degrees. Straight above or below there is no direction, so the member's own yaw
      // is used and no turn results.
      const float yaw = (to.x * to.x + to.z * to.z) > 0.0f ? std::atan2(to.x, to.z) : member->GetYaw();
      // A member facing +z turns for a target at 90 degrees but not for one at 45. One that turns
      // skips the wait animation below, which would otherwise be played over the turn.
      if (std::fabs(member->GetAngleToYaw(yaw)) > kFlowReadyTurnAngle) {
        member->turnController->TurnToYaw(yaw, kFlowReadyTurnTime, chara::TurnController::TurnFlag::kDuration, 3,
                                          0.017453292f);
        continue;
      }
    }
    member->PlayAni(chara::Actor::ANI_THREAD_0, "AniWait", 0.0f, 1.0f, kFlowWaitAniFlags);
  }
}

}  // namespace tenvo::event
