/*
 * Runs events from begin to end. BeginEvent prepares the field for a kind and enters the event
 * state; EndEvent undoes this and falls back to the enclosing event, or to idle. Kind 1 is a story
 * event described by a table row. Kinds 2, 3 and 4 push the participants gathered in currentSet_
 * onto a stack, so scenes nest and may run inside a story, which storyActive remembers while kind_
 * names the innermost event. Other modules reach the manager through installed function tables,
 * and ForgetChara keeps its lists free of destroyed charas.
 */
#include "event/event_manager.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "core/math/vrx_shake.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "chara/model/chara_effect_controller.h"
#include "chara/model/chara_attach_object.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/ui/ui_manager.h"
#include "datatable/world/datatable_event.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "event/event_que.h"
#include "event/event_skip_menu.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_quest_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::event {
namespace {

// Rows are raw bytes, so the copy avoids a misaligned or wrongly typed read. The offset is not
// checked: it must leave room for a T inside the row.
template <typename T>
T ReadField(const uint8_t* row, uint32_t offset) {
  T value;
  std::memcpy(&value, row + offset, sizeof value);
  return value;
}

// What ResetCharasForEvent plays and stops: the wait animation on the animation thread, the look
// flag of an armed leader after an event begun with the option, the chara effects of the event's
// local ids.
constexpr uint32_t kAniThread = 2;
constexpr char kAniWait[] = "AniWait";
constexpr char kAniBattleWait[] = "AniBtlWait";
constexpr float kWaitAniBlend = 0.4f;
constexpr uint32_t kLookFlagArmedAfterEvent = 0x80;
constexpr int32_t kCharaEffectKeyFirst = 16;
constexpr int32_t kCharaEffectKeyLast = 31;

// The chara flags bits a party scene sets and clears, one at a time.
constexpr uint32_t kPartySceneBits[] = {0x10, 0x2};

void SetPlayerControl(bool enabled) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->player.SetControlEnabled(enabled);
}

void ClearScriptWaiting() {
  if (ui::Manager* ui = ui::Manager::GetInstance()) ui->scriptWaiting = 0;
}

// The monster-setting rows of the map: the merged list when it is not empty, else the table's
// own section.
vrx::Array<const uint8_t*> MonsterSettingRows() {
  vrx::Array<const uint8_t*> rows;
  datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MonsterSettingTable* table = tables != nullptr ? tables->GetMonsterSettingTable() : nullptr;
  if (table == nullptr) return rows;
  // A merged list that is not empty replaces the section; the two are never joined. Either way the
  // array holds pointers to rows, not copies of them.
  if (!table->GetParams().IsEmpty()) return table->GetParams();
  const uint32_t section = table->FindSection("MonsterSettingParam");
  const uint32_t count = table->GetRowCount(section);
  for (uint32_t i = 0; i < count; ++i) rows.PushBack(table->GetRow(section, i));
  return rows;
}

// The field's charas of a kind, copied under the chara-list lock so that the caller may destroy
// them after the walk.
vrx::Array<chara::Actor*> CharasOfKind(uint32_t kind) {
  vrx::Array<chara::Actor*> out;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return out;
  // Held only for the walk: the result is a snapshot, and charas added afterwards are not in it.
  plat::ScopedLock lock(field->charaListLock);
  for (chara::Actor* chara : field->charas) {
    if (chara != nullptr && chara->kind == kind) out.PushBack(chara);
  }
  return out;
}

}  // namespace

uint16_t MonsterSettingRow::GetChrId(const uint8_t* row) { return ReadField<uint16_t>(row, kChrIdOffset); }
uint16_t MonsterSettingRow::GetEventId(const uint8_t* row) { return ReadField<uint16_t>(row, kEventIdOffset); }

// A chara stands in a set at most once. Adding it again merges the flags and keeps the first
// option: 0x10, then 0x2, leaves one entry with 0x12.
bool ParticipantSet::Add(chara::Actor* chara, uint32_t flags, uint8_t option) {
  if (chara == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].chara != chara) continue;
    entries[i].flags |= flags;
    return true;
  }
  // Only a new chara gets here, so a full set still takes more flags for its members.
  if (count >= kCapacity) {
    VRX_LOG(3, kMessageSetFull, chara->chrId);
    return false;
  }
  entries[count++] = Entry{chara, flags, option};
  return true;
}

// Closes the gap in place and keeps the order: A, B, C without B becomes A, C with a count of 2.
void ParticipantSet::Remove(const chara::Actor* chara) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].chara != chara) entries[kept++] = entries[i];
  }
  count = kept;
}

namespace {

// The entries are matched to the hooks by position. Many have the same signature, so two swapped
// entries would still compile and answer the wrong question.
const eventlink::Hooks kEventHooks = {
    [](const void* manager) { return static_cast<const Manager*>(manager)->GetKind(); },
    [](void* manager) { static_cast<Manager*>(manager)->ComputeSpeakerOrder(); },
    [](void* manager, chara::Actor* chara) {
      auto* events = static_cast<Manager*>(manager);
      // Full lists and repeats are turned away here because AddCreatedChara does not look for
      // repeats, and a chara listed twice would be destroyed twice by DestroyCreatedCharas.
      if (chara == nullptr || events->GetCreatedCount() >= Manager::kMaxCreatedCharas) return;
      for (uint32_t i = 0; i < events->GetCreatedCount(); ++i) {
        if (events->GetCreatedChara(i) == chara) return;
      }
      events->AddCreatedChara(chara);
    },
    [](const void* manager) { return static_cast<const Manager*>(manager)->GetEventId(); },
    [](void* manager, float dt) { static_cast<Manager*>(manager)->UpdateStateMachine(dt); },
    [](const void* manager, uint32_t mask) { return static_cast<const Manager*>(manager)->IsCreationAllowed(mask); },
    [](const void* manager) { return static_cast<const Manager*>(manager)->npcInPlace != 0; },
    [](const void* manager) { return static_cast<const Manager*>(manager)->beginOption != 0; },
    [](void* manager, bool plainChange) { static_cast<Manager*>(manager)->ResetForMapChange(plainChange); },
    [](const void* manager) { return static_cast<const Manager*>(manager)->pendingStart != 0; },
    [](const void* manager) { return static_cast<const Manager*>(manager)->IsChainSkipping(); },
    [](const void* manager) { return static_cast<const Manager*>(manager)->storyActive != 0; },
    [](void* manager) { static_cast<Manager*>(manager)->PreparePendingEvent(); },
    [](void* manager) { static_cast<Manager*>(manager)->RefreshMapEvents(); },
    [](const void* manager) { return static_cast<const Manager*>(manager)->logSoundPaused != 0; },
    [](const void* manager) { return static_cast<const Manager*>(manager)->fastForwardPulse != 0; },
    [](const void* manager) { return static_cast<const Manager*>(manager)->IsMessageLogOpen(); },
    [](const void* manager) { return static_cast<const Manager*>(manager)->CanOpenMessageLog(); },
    [](const void* manager) { return static_cast<const Manager*>(manager)->inputEnabled != 0; },
    [](const void* manager, chara::Actor** charas, uint8_t* skips, uint32_t capacity) {
      return static_cast<const Manager*>(manager)->GetFrameCharas(charas, skips, capacity);
    },
    [](void* manager) { static_cast<Manager*>(manager)->DestroyCreatedCharas(); },
};

// The event boxes' side of the story events: the manager made last, while it lives.
Manager* gBoxEvents = nullptr;

const char* FindBoxEvent(const char* boxName) {
  return gBoxEvents != nullptr ? gBoxEvents->FindTriggeredEvent(boxName) : nullptr;
}

void QueueBoxEvent(const char* function) {
  Manager* events = gBoxEvents;
  EventQue* queue = events != nullptr ? events->queue : nullptr;
  if (queue == nullptr || function == nullptr) return;
  // A box event is dropped while any entry queued by id waits, or when its own name waits already.
  // Names that differ only after the 31st character count as the same.
  for (const EventQueEntry& queued : queue->GetEntries()) {
    if (queued.id != 0) return;
    // Queued names are cut to 31 characters.
    if (std::strncmp(queued.functionName.CStr(), function, 31) == 0) return;
  }
  queue->SetEventQue(function);
}

const fieldmap::EventBoxEventLink kEventBoxEventLink = {&FindBoxEvent, &QueueBoxEvent};

bool EventRunsForCharas() { return gBoxEvents != nullptr && gBoxEvents->GetKind() != 0; }

// The chara takes part when the running event holds its id with the entered byte set.
bool EventUsesChara(uint32_t chrId) {
  if (!EventRunsForCharas()) return false;
  // AddEntryChara fills this list and ResetCharasForEvent empties it, so a chara counts from its
  // entry until the charas are next reset.
  for (const Manager::EntryChara& entry : gBoxEvents->GetEntryCharas()) {
    if (static_cast<uint32_t>(entry.chrId) == chrId && entry.entered != 0) return true;
  }
  return false;
}

const chara::EventLink kCharaEventLink = {&EventRunsForCharas, &EventUsesChara};

}  // namespace

Manager::Manager() {
  stateMachine_.user = this;
  // The table is filled before ResetState below selects the idle state from it.
  stateMachine_.states[kStateIdle] = &Manager::StateIdle;
  stateMachine_.states[kStateEvent] = &Manager::StateEvent;
  stateMachine_.states[kStateFinalize] = &Manager::StateFinalize;
  stateMachine_.states[kStateSkipMenu] = &Manager::StateSkipMenu;
  stateMachine_.states[kStateMessageLog] = &Manager::StateMessageLog;
  ResetState();
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    // Destroyed charas are reported to ForgetChara through this listener, which is set only if the
    // field manager exists by now.
    field->charaDestroyedListener = &Manager::OnCharaDestroyed;
    field->charaDestroyedContext = this;
  }
  eventlink::Install(this, &kEventHooks);
  // Set before the two links below are installed, because their functions work through this
  // pointer.
  gBoxEvents = this;
  fieldmap::InstallEventBoxEventLink(&kEventBoxEventLink);
  chara::InstallEventLink(&kCharaEventLink);
}

Manager* Manager::GetInstalled() { return gBoxEvents; }

Manager::~Manager() {
  eventlink::Uninstall(this);
  // A manager made later has taken the pointer over; then its links must stay, and only the older
  // manager's own parts are taken down.
  if (gBoxEvents == this) {
    gBoxEvents = nullptr;
    fieldmap::InstallEventBoxEventLink(nullptr);
    chara::InstallEventLink(nullptr);
  }
  DeleteSkipMenu();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // The same test for the listener: it is cleared only while its context is still this manager.
  if (field != nullptr && field->charaDestroyedContext == this) {
    field->charaDestroyedListener = nullptr;
    field->charaDestroyedContext = nullptr;
  }
}

// The field keeps a plain function pointer, so the manager comes back as the context.
void Manager::OnCharaDestroyed(void* context, chara::Actor* chara) { static_cast<Manager*>(context)->ForgetChara(chara); }

// Zeroes the fast-forward pulse and its two counters, so that nothing left by one event reaches
// the next.
void Manager::StateIdle(Manager* manager, float) {
  manager->fastForwardPulse = 0;
  manager->heldFrames = 0;
  manager->pulseCount = 0;
}

void Manager::ResetState() { stateMachine_.Reset(kStateIdle); }

void Manager::DeleteSkipMenu() {
  if (skipMenu_ == nullptr) return;
  // The layout is released before the menu is deleted, since the pointer to it is kept in the
  // menu. Setting the member to null afterwards makes a second call harmless.
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance(); ui != nullptr && skipMenu_->layout != nullptr) {
    ui->ReleaseLayout(skipMenu_->layout);
  }
  delete skipMenu_;
  skipMenu_ = nullptr;
}

void Manager::ResetForMapChange(bool plainChange) {
  // This first part runs for every map change, also when a waiting story event survives it: the
  // scenes, participants and queued events belong to the map being left.
  previousEventId_ = 0;
  kind_ = 0;
  // Only the references are dropped here; no saved state is popped and no created chara is
  // destroyed.
  stack_.RemoveAll();
  currentSet_.Clear();
  std::fill(std::begin(created_), std::end(created_), nullptr);
  createdCount_ = 0;
  if (queue != nullptr) queue->Clear();
  // Only a story event that waits to start on the next map goes on there; one whose script ran
  // on the map left ends with it (its threads stop), or nothing would fade the next map in.
  if (plainChange && storyActive != 0 && pendingStart != 0) return;
  eventId_ = 0;
  for (uint8_t* flag : {&pendingStart, &storyActive, &skipMenuShown, &skipChosen, &chainSkip, &fieldRestored,
                        &beginOption, &seamlessEnd, &inputEnabled, &ending, &resumeSubScenes, &imageValid,
                        &fastForwardPulse, &delayLoadWait, &npcInPlace}) {
    *flag = 0;
  }
  heldFrames = 0;
  pulseCount = 0;
  speakers_.RemoveAll();
  entryCharas_.RemoveAll();
  effects_.RemoveAll();
  DeleteSkipMenu();
  kind4Chara_ = nullptr;
  ResetState();
}

// Null for id 0, without the tables, or when no row is found; callers read null as an event
// without special rules.
const datatable::EventTableData* Manager::FindRow(int32_t eventId) const {
  if (eventId == 0) return nullptr;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::EventTable* events = tables != nullptr ? tables->GetEventTable() : nullptr;
  return events != nullptr ? events->FindEvent(eventId) : nullptr;
}

// The caller's array must hold kMaxPartyCharas pointers. The controlled chara comes first and the
// followers after it in field order.
uint32_t Manager::GetPartyCharas(chara::Actor** out) const {
  battle::Manager* battles = battle::Manager::GetInstance();
  // In a turn battle the party reads as empty, so the callers that change its flags or restore its
  // defaults then do nothing.
  if (battles != nullptr && battles->turnBattleActive != 0) {
    VRX_LOG(3, fieldmap::kMessagePartyInTurnBattle);
    return 0;
  }
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return 0;
  uint32_t count = 0;
  if (field->player.chara != nullptr) out[count++] = field->player.chara;
  plat::ScopedLock lock(field->charaListLock);
  for (chara::Actor* chara : field->charas) {
    if (count >= kMaxPartyCharas) break;
    // The controlled chara can itself be of the follower kind; the last test keeps it from being
    // listed twice.
    if (chara != nullptr && chara->kind == chara::Actor::kKindFollower && chara != field->player.chara) {
      out[count++] = chara;
    }
  }
  return count;
}

// Bits outside kPartySceneBits are ignored. With flags 0x1, setting 0x10 gives 0x11 and clearing
// it gives 0x1 again; a bit both set and cleared ends cleared.
void Manager::ChangePartyFlags(uint32_t set, uint32_t clear) {
  chara::Actor* party[kMaxPartyCharas] = {};
  const uint32_t count = GetPartyCharas(party);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t flags = party[i]->charaFlags;
    for (uint32_t bit : kPartySceneBits) {
      if ((set & bit) != 0) flags |= bit;
      if ((clear & bit) != 0) flags &= ~bit;
    }
    party[i]->SetCharaFlags(flags);
  }
}

// The list must be a copy, as destroying a chara leads through the field's listener to
// ForgetChara, which edits this manager's own arrays.
void Manager::DestroyCharas(const vrx::Array<chara::Actor*>& charas) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  for (chara::Actor* chara : charas) field->DestroyChara(chara);
}

// ---- Begin ----

bool Manager::BeginEvent(uint32_t kind, chara::Actor* owner, int32_t eventId, bool option) {
  (void)owner;
  // Folded into kind 1 here, so the rest of the code tests one story kind and finds the difference
  // in beginOption.
  if (kind == kKindStoryWithOption) {
    kind = 1;
    option = true;
  }
  // Cleared for every kind; BeginStory sets it again when the story has the option.
  beginOption = 0;
  if (ui::Manager* ui = ui::Manager::GetInstance()) {
    ui->ClearSystemLog();
    ui->scriptWaiting = 0;
  }
  if (battle::Manager* battles = battle::Manager::GetInstance()) battles->CloseWindows();
  // Entries queued before the event are dropped; those added while a story runs are left for
  // EndStory to serve.
  if (queue != nullptr) queue->Clear();

  if (kind == 1) {
    BeginStory(eventId, option);
  } else if (kind == 2 || kind == 3) {
    PushCurrentSet(kind);
  } else if (kind == 4) {
    PushCurrentSet(kind);
    fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    kind4Chara_ = field != nullptr ? field->player.chara : nullptr;
    // PushCurrentSet takes control away only for the outermost scene, while kind 4 takes it at any
    // depth. EndKind4 gives it back in the same way.
    SetPlayerControl(false);
  } else if (kind_ == 6) {
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->OnEventBegin(6, false);
  }

  // Assigned only after the begin steps, because BeginStory must still see the previous kind to
  // know whether scenes are open.
  kind_ = kind;
  inputEnabled = 0;
  stateMachine_.ChangeState(kStateEvent);
  return true;
}

void Manager::BeginStory(int32_t eventId, bool option) {
  // Open scenes are ended first, but script threads 0 and 1 are left running: resumeSubScenes
  // makes EndStory stop them.
  if (kind_ == 2 || kind_ == 3 || kind_ == 4) {
    AbortEvents(kAbortEndEvents);
    resumeSubScenes = 1;
  }
  effects_.RemoveAll();
  // Set only after the unwinding above. Were it 1 already, EndEvent would fall back from the last
  // scene to kind 1, and the loop in AbortEvents would end the story that is just beginning.
  storyActive = 1;
  beginOption = option ? 1 : 0;

  // The event camera takes over with the field camera's view.
  if (camera::Manager* cameras = camera::Manager::GetInstance()) {
    // Slot 1 is the event camera's and slot 0 the field camera's, to which HandCameraBack returns.
    cameras->ChangeCamera(1);
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->eventCamera.TakeView(field->fieldCamera);
  }
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->OnEventBegin(1, option);

  // An id of 0 keeps the id set earlier. This comes before ResetCharasForEvent, which looks the
  // row up by eventId_.
  if (eventId != 0) eventId_ = eventId;
  ResetCharasForEvent(true, option);

  const datatable::EventTableData* row = FindRow(eventId_);
  // An event without a row still runs, but takes no control from the player and hides or removes
  // no chara.
  if (row == nullptr) return;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  SetPlayerControl(false);
  // Without the option the whole party is disabled; AddEntryChara clears the flag again for each
  // member that enters the event.
  if (!option && field != nullptr) {
    if (const fieldmap::Party* party = field->GetCurrentParty()) {
      for (uint32_t i = 0; i < party->count && i < fieldmap::Party::kCapacity; ++i) {
        if (chara::Actor* member = field->FindChara(party->entries[i].chrId)) {
          member->SetCharaFlags(member->charaFlags | chara::Actor::kCharaFlagDisable);
        }
      }
    }
  }

  const vrx::Array<const uint8_t*> monsterRows = MonsterSettingRows();
  vrx::Array<uint16_t> eventCharas;
  for (const uint8_t* monster : monsterRows) {
    if (static_cast<int32_t>(MonsterSettingRow::GetEventId(monster)) != eventId) continue;
    if (MonsterSettingRow::GetChrId(monster) != MonsterSettingRow::kNoChara) {
      eventCharas.PushBack(MonsterSettingRow::GetChrId(monster));
    }
  }

  const uint32_t flags = row->letters;
  vrx::Array<chara::Actor*> doomed;
  for (chara::Actor* npc : CharasOfKind(chara::Actor::kKindNpc)) {
    // An NPC whose chr id was collected above stays, whatever the row's letters say.
    if (std::find(eventCharas.begin(), eventCharas.end(), npc->chrId) != eventCharas.end()) continue;
    // A kept NPC only closes its event marker, which arrives with the character actor.
    if (npc->optionController == nullptr && (flags & datatable::kEventKeepNpcs) != 0) continue;
    doomed.PushBack(npc);
  }
  DestroyCharas(doomed);

  // 'E' keeps the map's monsters and takes no event-start image.
  if ((flags & datatable::kEventKeepMonsters) != 0) return;
  doomed.RemoveAll();
  for (chara::Actor* monster : CharasOfKind(chara::Actor::kKindMonster)) {
    const auto* setting = reinterpret_cast<const uint8_t*>(monster->monsterSetting);
    // Only monsters placed for this very event stay; one without a setting row goes too.
    // ReturnToField enables those that stayed.
    if (setting == nullptr || static_cast<int32_t>(MonsterSettingRow::GetEventId(setting)) != eventId_) {
      doomed.PushBack(monster);
    }
  }
  DestroyCharas(doomed);
}

uint32_t Manager::GetFrameCharas(chara::Actor** charas, uint8_t* skips, uint32_t capacity) const {
  // The innermost scene's set, or the one still being gathered when no scene is open.
  const ParticipantSet& set = stack_.IsEmpty() ? currentSet_ : stack_[stack_.GetCount() - 1];
  const uint32_t count = std::min(set.count, capacity);
  for (uint32_t i = 0; i < count; ++i) {
    charas[i] = set.entries[i].chara;
    skips[i] = set.entries[i].option;
  }
  return count;
}

void Manager::PushCurrentSet(uint32_t kind) {
  uint32_t outer = 0;
  // Control is taken once, with the outermost scene; EndScene gives it back when the stack is
  // empty again. The enclosing kind is read here, before the push changes the top.
  if (stack_.IsEmpty()) {
    SetPlayerControl(false);
  } else {
    outer = stack_[stack_.GetCount() - 1].kind;
  }
  ParticipantSet set;
  set.kind = kind;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* controlled = field != nullptr ? field->player.chara : nullptr;
  for (uint32_t i = 0; i < currentSet_.count; ++i) {
    const ParticipantSet::Entry& entry = currentSet_.entries[i];
    // The state is saved before the event's flags are added, so that popping it in
    // ReleaseParticipants brings back the chara without them.
    entry.chara->PushSavedState();
    entry.chara->SetCharaFlags(entry.chara->charaFlags | entry.flags);
    entry.chara->OnTalkBegin(controlled, static_cast<int32_t>(kind));
    set.entries[set.count++] = entry;
  }
  // The next scene gathers its participants from an empty set, even while this one is open.
  currentSet_.Clear();
  stack_.PushBack(set);
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->OnEventBegin(kind, false);
  // A kind 2 scene inside a kind 3 one lifts the party-scene flag for its duration; EndScene sets
  // it again.
  if (kind == 2 && outer == 3) ChangePartyFlags(0, kCharaFlagPartyScene);
}

// ---- End ----

bool Manager::EndEvent() {
  const uint32_t kind = kind_;
  // A scene can end only while its set is on the stack; kinds 1 and 6 push none and need no such
  // test.
  const bool sceneKind = kind == 2 || kind == 3 || kind == 4;
  // A refused end changes nothing: the map's events are refreshed only for an end that happens.
  if (!(kind == 1 || kind == 6 || (sceneKind && !stack_.IsEmpty()))) {
    VRX_LOG(3, kMessageTooManyEnds);
    return false;
  }
  RefreshMapEvents();

  if (kind == 1) {
    EndStory();
  } else if (kind == 2 || kind == 3) {
    EndScene(kind);
  } else if (kind == 4) {
    EndKind4();
  } else {
    EndKind6();
  }

  // The last line logged ends the conversation: the message log draws its separator there.
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->MarkMessageLogConversationEnd();
  if (quest::Manager* quests = quest::Manager::GetInstance()) quests->RefreshQuests();
  // Falls back one level per end. For a story holding a kind 3 scene that holds a kind 2 scene,
  // three ends take kind_ from 2 to 3, then to 1, then to 0. Only the last step resets the state
  // machine; before it the enclosing event keeps running.
  if ((kind == 2 || kind == 3) && !stack_.IsEmpty()) {
    kind_ = stack_[stack_.GetCount() - 1].kind;
  } else if (kind != 1 && storyActive != 0) {
    // The story event the scene ran in is still open: its own end comes later.
    kind_ = 1;
  } else {
    ClearScriptWaiting();
    kind_ = 0;
    ResetState();
  }
  beginOption = 0;
  // ReturnToField reads this flag, so it must run before the end for a seamless return to take
  // effect.
  seamlessEnd = 0;
  return true;
}

void Manager::EndStory() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr && field->player.chara != nullptr) field->player.SetControlEnabled(true);
  storyActive = 0;
  chainSkip = 0;

  // The queue is held back when the event leads into a battle: its entries are neither served nor
  // removed here.
  bool serveQueue = true;
  if (const datatable::EventTableData* row = FindRow(eventId_)) {
    if (row->endKind == datatable::kEventEndNext) VRX_LOG(3, kMessageNextWithEnd);
    if (row->endKind == datatable::kEventEndBattle) serveQueue = false;
  }
  if (serveQueue && queue != nullptr) queue->OrganaizeEventQue();

  // Unless the field was handed back already, the field camera continues the event's view.
  if (fieldRestored == 0) HandCameraBack(true);

  // eventId_ itself is not cleared, so the row of the event just ended can still be found.
  previousEventId_ = eventId_;
  fieldRestored = 0;
  inputEnabled = 0;
  ending = 0;
  if (resumeSubScenes != 0) {
    // This mode skips the loop over EndEvent, so it cannot come back into this method, and with
    // kind_ still 1 no participants are released.
    AbortEvents(kAbortStopThreads);
    resumeSubScenes = 0;
  }
}

// Wakes threads 0 and 1 of the charas that carry the resume flag, then drops the set. Saved states
// are not popped here: ReleaseParticipants needs the set on the stack and so must come before the
// end.
void Manager::PopTopSet() {
  if (stack_.IsEmpty()) return;
  const ParticipantSet& top = stack_[stack_.GetCount() - 1];
  for (uint32_t i = 0; i < top.count; ++i) {
    chara::Actor* chara = top.entries[i].chara;
    if ((chara->charaFlags & kCharaFlagResumeThreads) == 0) continue;
    for (uint32_t t : {chara::Actor::THREAD_0, chara::Actor::THREAD_1}) {
      if (chara->scriptThreads[t] != nullptr) {
        chara->scriptThreads[t]->ClearRunState(vrx::script::ThreadState::kSuspended);
      }
    }
  }
  stack_.RemoveLast();
}

void Manager::RestorePartyAfterEvent(uint32_t kind) {
  chara::Actor* party[kMaxPartyCharas] = {};
  const uint32_t count = GetPartyCharas(party);
  for (uint32_t i = 0; i < count; ++i) {
    // The controlled chara is listed whatever its kind, so one that is neither leader nor follower
    // is passed over.
    if (party[i]->kind == chara::Actor::kKindLeader || party[i]->kind == chara::Actor::kKindFollower) {
      party[i]->ApplyKindDefaults(static_cast<int32_t>(kind), false);
    }
  }
}

void Manager::EndScene(uint32_t kind) {
  PopTopSet();
  // Read after the pop, so this is the kind of the scene around the one that ends, or 0.
  const uint32_t outer = stack_.IsEmpty() ? 0 : stack_[stack_.GetCount() - 1].kind;
  // The party-scene flag lasts as long as the innermost scene is of kind 3: a 3 inside a 3 leaves
  // it set, and a 2 closing inside a 3 puts it back.
  if (kind == 3 && outer != 3) ChangePartyFlags(0, kCharaFlagPartyScene);
  if (kind == 2 && outer == 3) ChangePartyFlags(kCharaFlagPartyScene, 0);
  // The party, the field and the player's control are restored only with the outermost scene; an
  // inner end leaves them to the scene around it.
  if (stack_.IsEmpty()) {
    speakers_.RemoveAll();
    RestorePartyAfterEvent(kind);
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->OnEventEnd(kind, false);
    if (battle::Manager* battles = battle::Manager::GetInstance()) battles->ClearMonsterTargets(static_cast<int32_t>(kind));
    SetPlayerControl(true);
  }
}

void Manager::EndKind4() {
  PopTopSet();
  kind4Chara_ = nullptr;
  RestorePartyAfterEvent(4);
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->OnEventEnd(4, false);
  if (battle::Manager* battles = battle::Manager::GetInstance()) battles->ClearMonsterTargets(4);
  SetPlayerControl(true);
}

// No set was pushed for this kind, so there is none to pop.
void Manager::EndKind6() {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->OnEventEnd(6, false);
  if (battle::Manager* battles = battle::Manager::GetInstance()) battles->ClearMonsterTargets(6);
  ResetCharasForEvent(false, false);
}

// ---- Unwinding and hand-back ----

void Manager::AbortEvents(uint32_t mode) {
  // Comes first because it works on the set at the top of the stack, which the ends below remove.
  if ((kind_ == 2 || kind_ == 3) && !stack_.IsEmpty()) ReleaseParticipants();
  ClearScriptWaiting();
  SetPlayerControl(true);
  if (mode == kAbortEndEvents || mode == kAbortBoth) {
    // Each end lowers kind_ by one level. A refused end leaves it unchanged, as for a scene kind
    // with an empty stack, and the limit then ends the loop.
    for (uint32_t i = 0; i < kMaxAbortLoops && kind_ != 0; ++i) EndEvent();
  }
  if (mode == kAbortStopThreads || mode == kAbortBoth) {
    if (script::Manager* scripts = script::Manager::GetInstance()) {
      for (uint32_t index : {0u, 1u}) {
        if (script::Thread* thread = scripts->GetNamedThread(index)) thread->Stop();
      }
    }
  }
}

void Manager::ReturnToField() {
  // Set before the rest: ResetCharasForEvent below then picks the charas that entered the event,
  // EndStory leaves the camera alone, and IsCreationAllowed lifts its limits.
  fieldRestored = 1;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr) {
    field->RefreshPlace();
    // The leader's move starts afresh here, so that the event boxes do not see a move from where
    // the leader stood before the event.
    field->player.UpdateLastPosition(true);
  }
  // A seamless end continues the event's view; otherwise the field camera keeps its rotation and
  // goes back behind the leader.
  HandCameraBack(seamlessEnd != 0);
  ResetCharasForEvent(false, seamlessEnd != 0);
  // After a seamless end the followers stay where the event left them; otherwise they are brought
  // to the leader.
  if (field != nullptr && seamlessEnd == 0) {
    for (uint32_t i = 0; i < field->followerCount && i < fieldmap::Manager::kMaxFollowers; ++i) {
      if (fieldmap::Follower* follower = field->followers[i]) follower->WarpToLeader(fieldmap::Follower::kWarpFaceLeader);
    }
  }
  if (kind_ == 1) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) save->positionTrail.Clear();
  }
  if (camera::Manager* cameras = camera::Manager::GetInstance()) {
    // Fresh generators end any shake still running, so it does not go on in the field.
    for (vrx::ShakeGenerator& shake : cameras->shakes) shake = vrx::ShakeGenerator{};
  }
  if (eventId_ == 0) return;
  // The event's own monsters, which BeginStory spared, now lose the disable flag and take part in
  // the field.
  for (chara::Actor* monster : CharasOfKind(chara::Actor::kKindMonster)) {
    const auto* setting = reinterpret_cast<const uint8_t*>(monster->monsterSetting);
    if (setting != nullptr && static_cast<int32_t>(MonsterSettingRow::GetEventId(setting)) == eventId_) {
      monster->SetCharaFlags(monster->charaFlags & ~chara::Actor::kCharaFlagDisable);
    }
  }
}

// With handOver the field camera goes on from the event's view. Without a field manager only the
// camera slot is changed.
void Manager::HandCameraBack(bool handOver) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr) {
    field->eventCamera.HandBack(field->fieldCamera, handOver);
  } else if (camera::Manager* cameras = camera::Manager::GetInstance()) {
    cameras->ChangeCamera(0);
  }
}

// Picks the charas, resets each by its kind and by the option, then empties the entry list. It
// runs at a story's begin, in ReturnToField and at the end of kind 6.
void Manager::ResetCharasForEvent(bool begin, bool option) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) {
    entryCharas_.RemoveAll();
    return;
  }
  const battle::Manager* battles = battle::Manager::GetInstance();
  const bool turnBattle = battles != nullptr && battles->turnBattleActive != 0;
  const datatable::EventTableData* row = FindRow(eventId_);
  const bool battleEnd = row != nullptr && row->endKind == datatable::kEventEndBattle;
  vrx::Array<chara::Actor*> selected;
  {
    // The lock covers only the picking; the resets below work on the copied list without it.
    plat::ScopedLock lock(field->charaListLock);
    for (chara::Actor* chara : field->charas) {
      if (chara == nullptr) continue;
      // Once the field is handed back, exactly the charas that entered are taken, NPCs and
      // monsters among them. Before that it is the reverse: entry does not count, and NPCs and
      // monsters are passed over.
      if (fieldRestored != 0) {
        bool entered = false;
        for (const EntryChara& entry : entryCharas_) {
          entered = entered || (static_cast<uint32_t>(entry.chrId) == chara->chrId && entry.entered != 0);
        }
        if (!entered) continue;
      } else if (chara->kind == chara::Actor::kKindNpc || chara->kind == chara::Actor::kKindMonster) {
        continue;
      }
      selected.PushBack(chara);
    }
  }
  for (chara::Actor* chara : selected) {
    // Each release moves the next object to the front, so index 0 is read again. A refused release
    // must leave the loop, or it would never end.
    while (!chara->attachObjects.IsEmpty()) {
      if (!chara->ReleaseAttachObject(chara->attachObjects[0]->id)) break;
    }
    // Without the option a chara is reset at begin and end alike. With it, the reset comes only at
    // the end of an event that leads into a battle, so a begin with the option keeps the chara as
    // it stands.
    bool resetChara = !option || (!begin && battleEnd);
    if (chara->kind == chara::Actor::kKindLeader && !turnBattle) {
      field->player.ResetState();
      if (begin && option) {
        chara->PlayAni(kAniThread, chara->IsArmed() ? kAniBattleWait : kAniWait, kWaitAniBlend, 1.0f, 0);
      } else if (!begin && option && chara->IsArmed() && chara->lookIK != nullptr) {
        chara->lookIK->flags |= kLookFlagArmedAfterEvent;
      }
    } else if (chara->kind == chara::Actor::kKindFollower) {
      // Stays null for a chara of the follower kind that no follower object holds; it is still
      // reset or animated below.
      fieldmap::Follower* follower = nullptr;
      for (uint32_t i = 0; i < field->followerCount && i < fieldmap::Manager::kMaxFollowers; ++i) {
        if (field->followers[i] != nullptr && field->followers[i]->chara == chara) follower = field->followers[i];
      }
      if (follower != nullptr && !turnBattle) follower->ResetState();
      if (begin) {
        // The follower's battle stance is the field battle's; the chara keeps no flag of it.
        if (option) {
          chara->PlayAni(kAniThread, chara->IsArmed() ? kAniBattleWait : kAniWait, kWaitAniBlend, 1.0f, 0);
        } else {
          chara->Reset(0);
        }
      }
      // Followers had their reset above, at the begin only, so the common one is skipped for them.
      resetChara = false;
    }
    if (resetChara) chara->Reset(0);
    if (chara->effectController != nullptr) chara->effectController->StopKeys(kCharaEffectKeyFirst, kCharaEffectKeyLast);
  }
  // Emptied last, since the picking reads it; a second call after the hand-back therefore finds no
  // chara to reset.
  entryCharas_.RemoveAll();
}

bool Manager::ReleaseParticipants() {
  if (stack_.IsEmpty()) {
    VRX_LOG(3, kMessageTooManyEnds);
    return false;
  }
  const ParticipantSet& top = stack_[stack_.GetCount() - 1];
  // The set stays on the stack for EndEvent to drop. A second call before that end would pop each
  // chara's state once more.
  for (uint32_t i = 0; i < top.count; ++i) top.entries[i].chara->PopSavedState();
  // Comes after the pops: a created chara may also be a participant, and destroying it takes it
  // out of the set.
  DestroyCreatedCharas();
  return true;
}

bool Manager::AreParticipantsIdle() const {
  // A chara is busy while a script moves it (flag 0x2000) and its move controller moves.
  if (stack_.IsEmpty()) return true;
  const ParticipantSet& top = stack_[stack_.GetCount() - 1];
  for (uint32_t i = 0; i < top.count; ++i) {
    const chara::Actor* chara = top.entries[i].chara;
    // A move without the script-move flag does not count, so a chara walking by itself keeps
    // nobody waiting.
    if (chara != nullptr && (chara->charaFlags & kCharaFlagScriptMove) != 0 && chara->moveController != nullptr &&
        chara->moveController->IsMoving()) {
      return false;
    }
  }
  return true;
}

void Manager::DestroyCreatedCharas() {
  vrx::Array<chara::Actor*> copy;
  for (uint32_t i = 0; i < createdCount_; ++i) copy.PushBack(created_[i]);
  // Zeroed before the destroying, so ForgetChara finds nothing to close up here and the copy alone
  // leads the loop.
  createdCount_ = 0;
  DestroyCharas(copy);
}

bool Manager::AddCreatedChara(chara::Actor* chara) {
  if (chara == nullptr) return false;
  if (createdCount_ >= kMaxCreatedCharas) {
    // A chara refused here stays off the list, so DestroyCreatedCharas does not remove it with the
    // event.
    VRX_LOG(3, kMessageCreatedFull, chara->chrId);
    return false;
  }
  created_[createdCount_++] = chara;
  return true;
}

void Manager::AddEntryChara(int32_t chrId) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* chara = field != nullptr ? field->FindChara(chrId) : nullptr;
  if (chara == nullptr) {
    VRX_LOG(3, kMessageNoEntryChara);
    return;
  }
  EntryChara* record = nullptr;
  // One record per chr id: a second entry of the same chara reuses it, but still runs the entry
  // function again.
  for (EntryChara& entry : entryCharas_) {
    if (entry.chrId == chrId) record = &entry;
  }
  if (record == nullptr) {
    entryCharas_.PushBack(EntryChara{chrId, 0, 1});
    // Taken after the push, which may move the array's storage.
    record = &entryCharas_[entryCharas_.GetCount() - 1];
  }
  if (chara->npcPlacement != nullptr) chara->SetCharaFlags(chara->charaFlags | kCharaFlagPlacedNpc);
  record->entered = 1;
  // Undoes the disabling BeginStory did to the party, so the chara appears from here on.
  chara->SetCharaFlags(chara->charaFlags & ~chara::Actor::kCharaFlagDisable);

  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t index = script::kNoFunction;
  // A script found under the chara's id wins; only without one is the chara's animation script
  // asked, by the function's bare name.
  vrx::script::Script* script = scripts->FindFunction(kOnChrEventEntry, nullptr, &index, chara->chrId);
  if ((script == nullptr || index == script::kNoFunction) && chara->aniScript != nullptr) {
    // For a name of the form "A.b" this leaves "b". The constant must contain a dot, as the result
    // of the search is not tested.
    const char* function = std::strchr(kOnChrEventEntry, '.') + 1;
    index = chara->aniScript->FindFunctionIndex(function);
    script = index != script::kNoFunction ? chara->aniScript : nullptr;
  }
  if (script == nullptr || index == script::kNoFunction) {
    VRX_LOG(3, script::kMessageBadFunctionName, kOnChrEventEntry);
    return;
  }
  // The entry function gets 1 when the event began with the option, else 0.
  const uint32_t argument = vrx::script::Value::FromInt(beginOption != 0 ? 1 : 0).GetWord();
  scripts->CallFunctionSync(chara, nullptr, script, index, &argument, 1);
}

void Manager::ComputeSpeakerOrder() {
  if (stack_.IsEmpty()) return;
  ParticipantSet& top = stack_[stack_.GetCount() - 1];
  // The order is worked out once per set, so camera moves later in the scene do not reshuffle the
  // speakers.
  if (top.orderComputed != 0) return;
  speakers_.RemoveAll();
  // A local copy of the view, so that updating it for the projection leaves the manager's camera
  // untouched.
  vrx::Camera view;
  if (camera::Manager* cameras = camera::Manager::GetInstance()) {
    view.eye = cameras->camera.eye;
    view.target = cameras->camera.target;
    view.up = cameras->camera.up;
    view.fov = cameras->camera.fov;
    view.aspect = cameras->camera.aspect;
    view.nearClip = cameras->camera.nearClip;
    view.farClip = cameras->camera.farClip;
  }
  view.Update();

  struct Pair {
    chara::Actor* chara;
    float x;
  };
  Pair pairs[kMaxSpeakers];
  uint32_t n = 0;
  // Participants past kMaxSpeakers are left out in set order, before the sort, and not by their
  // place on the screen.
  for (uint32_t i = 0; i < top.count && n < kMaxSpeakers; ++i) {
    pairs[n++] = Pair{top.entries[i].chara, view.WorldToScreen(top.entries[i].chara->GetTransform()->position).x};
  }
  // Ascending screen x. Charas with the same x may come out in either order.
  std::sort(pairs, pairs + n, [](const Pair& a, const Pair& b) { return a.x < b.x; });
  for (uint32_t i = 0; i < n; ++i) {
    // Ranks are spread evenly from 0 to 1, whatever the real distances: three charas get 0, 0.5
    // and 1. A single one gets 0.5, which also avoids dividing by zero.
    const float position = n < 2 ? 0.5f : static_cast<float>(i) / static_cast<float>(n - 1);
    speakers_.PushBack(Speaker{position, static_cast<int32_t>(pairs[i].chara->chrId)});
  }
  top.orderComputed = 1;
}

void Manager::ForgetChara(const chara::Actor* chara) {
  if (chara == nullptr) return;
  // The chara can stand in several nested sets, so all of them are searched. The speakers hold chr
  // ids and no pointers, and need no cleaning.
  for (ParticipantSet& set : stack_) set.Remove(chara);
  currentSet_.Remove(chara);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < createdCount_; ++i) {
    if (created_[i] != chara) created_[kept++] = created_[i];
  }
  createdCount_ = kept;
  // Records are matched by chr id. Erase gives the element after the removed one, so the loop
  // steps on only when nothing was erased.
  for (EntryChara* entry = entryCharas_.begin(); entry != entryCharas_.end();) {
    entry = entry->chrId == static_cast<int32_t>(chara->chrId) ? entryCharas_.Erase(entry) : entry + 1;
  }
  if (kind4Chara_ == chara) kind4Chara_ = nullptr;
}

bool Manager::IsCreationAllowed(uint32_t mask) const {
  // Creation is limited only while a story event is the innermost one and has not yet handed the
  // field back.
  if (fieldRestored != 0 || kind_ != 1 || eventId_ == 0) return true;
  const datatable::EventTableData* row = FindRow(eventId_);
  if (row == nullptr) return true;
  if ((row->letters & mask) != 0) return true;
  // An event that leads into a battle may create monsters even without the letter for it; other
  // masks get no such exception.
  return mask == kCreateMonsters && row->endKind == datatable::kEventEndBattle;
}

}  // namespace tenvo::event
