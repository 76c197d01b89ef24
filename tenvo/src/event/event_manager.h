// The event manager: runs the scripted events of the field. The event commands begin and end
// events through it; it prepares the HUD, the cameras and the characters when an event begins
// and hands them back when it ends, keeps the characters of nested scenes on a stack of
// participant sets, unwinds open events and chains story events through the event queue. From
// the event table it switches the map's look points, event boxes and talk functions and starts
// the events of the map (event_manager_trigger.cpp); while an event runs it takes the player's
// fast-forward, message-log and skip inputs and skips events to their end functions
// (event_manager_input.cpp).
// Kinds: 0 none, 1 story event, 2 and 3 nested scenes, 4 a scene that remembers the controlled
// character, 6 a battle-side scene. Everything runs on the update thread.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct EventTableData;
struct FlagCondition;
}

namespace tenvo::event {

class EventQue;

// Fields of a monster-setting row (holder 8) that the manager reads.
struct MonsterSettingRow {
  static constexpr uint32_t kChrIdOffset = 8;
  static constexpr uint32_t kFlagsOffset = 32;
  static constexpr uint32_t kEventIdOffset = 40;
  static constexpr uint16_t kNoChara = 0xFFFF;

  static uint16_t GetChrId(const uint8_t* row);
  static uint16_t GetEventId(const uint8_t* row);
};

// The characters of one nested scene with the flags the scene gives them.
struct ParticipantSet {
  static constexpr uint32_t kCapacity = 32;

  struct Entry {
    chara::Actor* chara = nullptr;
    uint32_t flags = 0;
    uint8_t option = 0;
  };

  // Adds a chara, or ORs the flags into its entry when it is in the set; false, with an error
  // message, when the set is full.
  bool Add(chara::Actor* chara, uint32_t flags, uint8_t option);
  // Removes the chara's entry, keeping the order of the others.
  void Remove(const chara::Actor* chara);
  void Clear() { count = 0; kind = 0; orderComputed = 0; }

  Entry entries[kCapacity];
  uint32_t count = 0;
  // The kind of the scene that pushed the set.
  uint32_t kind = 0;
  uint8_t orderComputed = 0;
};

class Manager {
 public:
  static constexpr int32_t kStateCount = 6;
  enum State : int32_t { kStateIdle, kStateEvent, kStateFinalize, kStateSkipMenu, kStateMessageLog, kStateNone };
  static constexpr uint32_t kMaxCreatedCharas = 64;
  static constexpr uint32_t kMaxSpeakers = 32;
  // Loops of AbortEvents are bounded.
  static constexpr uint32_t kMaxAbortLoops = 21;
  // The kind that begins a story event with the begin option.
  static constexpr uint32_t kKindStoryWithOption = 100;
  // AbortEvents modes.
  static constexpr uint32_t kAbortEndEvents = 0;
  static constexpr uint32_t kAbortStopThreads = 1;
  static constexpr uint32_t kAbortBoth = 2;
  // IsCreationAllowed masks.
  static constexpr uint32_t kCreateNpcs = 2;
  static constexpr uint32_t kCreateMonsters = 4;
  // Chara flags the manager sets and tests.
  static constexpr uint32_t kCharaFlagPartyScene = 0x10 | 0x2;
  static constexpr uint32_t kCharaFlagScriptMove = 0x2000;
  static constexpr uint32_t kCharaFlagResumeThreads = 0x1000;
  static constexpr uint32_t kCharaFlagPlacedNpc = 0x100000;
  // The controlled chara and the followers.
  static constexpr uint32_t kMaxPartyCharas = 6;
  // Trigger kinds of event-table rows.
  static constexpr uint8_t kTriggerAutomatic = 1;
  static constexpr uint8_t kTriggerEventBox = 3;
  static constexpr uint8_t kTriggerTalk = 4;
  static constexpr uint8_t kTriggerLookPoint = 5;
  // The skip menu's layout and the game's pause while it is open.
  static constexpr int32_t kSkipMenuLayoutId = 84;
  static constexpr uint32_t kSkipMenuGroupMask = 4;
  static constexpr uint32_t kSkipPauseFlags = 0x77;
  static constexpr uint32_t kSkipPauseUiGroups = 0x101;
  static constexpr float kSkipSoundFade = 0.2f;
  // The loading-thread group the finalize state waits for.
  static constexpr uint32_t kFinalizeLoadGroup = 8;
  // Actions the event inputs read.
  static constexpr int32_t kActionLogMenu = 10;
  static constexpr int32_t kActionCancel = 25;
  static constexpr int32_t kActionEventSkip = 73;
  static constexpr int32_t kActionSkipThis = 74;
  static constexpr int32_t kActionSkipChain = 75;
  // The bit of the system data's keyboard option byte that opens the skip menu while the store's
  // overlay is up (the log key's bit is the one-key shortcut option the UI reads).
  static constexpr uint8_t kOptionSkipOnOverlay = 0x1;

  class SkipMenu;

  struct Speaker {
    float position = 0.0f;
    int32_t chrId = 0;
  };
  // A map jump an event leaves for a script to carry out.
  struct PendingMapJump {
    uint8_t set = 0;
    vrx::StaticString<32> map;
    vmath::Vector3 position;
    float rotation = 0.0f;
    uint32_t flags = 0;
  };

  struct EntryChara {
    int32_t chrId = 0;
    uint8_t keep = 0;
    uint8_t entered = 0;
  };

  // Registers with the field map manager to forget the charas it destroys.
  Manager();
  ~Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // The manager the links ask (the one created last); null while none exists.
  static Manager* GetInstalled();

  // Begins an event of a kind (100: a story event with the begin option). Always true.
  bool BeginEvent(uint32_t kind, chara::Actor* owner, int32_t eventId, bool option);
  // Ends the current event or scene; false, with nothing changed, when there is nothing to end.
  bool EndEvent();
  // Unwinds open events: mode 0 ends every open event, 1 stops script threads 0 and 1, 2 both.
  void AbortEvents(uint32_t mode);
  // Hands the field back before a story event ends.
  void ReturnToField();
  // Gives the top set's charas their scene state back and destroys the created charas; false,
  // with a message, when the stack is empty.
  bool ReleaseParticipants();
  // False while a chara of the top set is moved by a script.
  bool AreParticipantsIdle() const;
  void DestroyCreatedCharas();
  void ResetCharasForEvent(bool begin, bool option);
  void AddEntryChara(int32_t chrId);
  // The speakers of the top set from left to right on screen, once per scene.
  void ComputeSpeakerOrder();
  // Drops every pointer to a chara that is being destroyed.
  void ForgetChara(const chara::Actor* chara);
  // Whether the field may create NPCs (mask 2) or monsters (mask 4) while the event runs.
  bool IsCreationAllowed(uint32_t mask) const;
  // Back to state 0 with no current state.
  void ResetState();
  // A map change: no event runs any more and the scenes, the charas made for them and the queue
  // are forgotten (the map's charas go with its scene). Unless a plain change (load mode 0) takes
  // a story event to the map where it waits to start, everything else goes too: the event id, the
  // flags and counters, the speakers, entry charas and effects, the skip menu, and the state
  // machine returns to state 0.
  void ResetForMapChange(bool plainChange);

  // Adds a chara made only for the event; false, with an error message, beyond 64.
  bool AddCreatedChara(chara::Actor* chara);

  // ---- Triggers and map refresh ----
  // Starts the pending event when it belongs to the map, then switches the map's look points,
  // event boxes and event triggers from the rows (not during a chain skip).
  void RefreshMapEvents();
  // Runs the row's condition function, then tests the flag lists; another row of the same object
  // whose lists hold keeps the object live.
  void EvaluateLookPointCondition(uint32_t index, bool* evaluated, bool* off);
  void EvaluateEventBoxCondition(uint32_t index, bool* evaluated, bool* off);
  void EvaluateEventCondition(const datatable::EventTableData* row, bool* evaluated, bool* off);
  void EnableEventTrigger(const datatable::EventTableData* row, bool pendingStarted);
  void DisableEventTrigger(const datatable::EventTableData* row);
  // The event function of the first row of this map whose trigger name is `trigger` and whose
  // conditions hold; null when none ("sys_event" rows never qualify).
  const char* FindTriggeredEvent(const char* trigger);
  // Runs the condition function of the pending event when it belongs to the map.
  void PreparePendingEvent();
  // Starts the event of the current id, here or through a map change; while a turn battle runs it
  // is queued for the battle's end instead. Always true.
  bool StartEvent();
  // Clears the finish flag and starts the event of the current id. Always true.
  bool StartNextEvent();
  // Finishes the running event: the flag (false while a skip was asked for) is kept as the finish
  // flag; the staging's effects stop and the event's loaded effects go; the scene players are
  // released; entry charas neither in the party nor kept are destroyed; the row's scenario flag
  // is set and its end function runs. Always true.
  bool FinishEvent(bool flag);
  // Chooses the next event: the row of `id`, or for 0 the current row's next id. Always true.
  bool SetNextEvent(int32_t id);
  // The end kind of the current event's row; 0 without one.
  uint8_t GetEndKind() const;
  // True while a chain is skipped as a whole: chain skip set and the current row chains (end
  // kind 1) to a next id.
  bool IsChainSkipping() const;
  // Queues the next event of a story event that ends in a battle.
  void OnTurnBattleStart();

  // ---- Input and skipping ----
  // Whether the skip menu (forLog false) or the message log (forLog true) may open now.
  bool CanOpenEventMenu(bool forLog) const;
  bool CanOpenMessageLog() const;
  // While the event's message-log state runs: the log it opened is up.
  bool IsMessageLogOpen() const { return stateMachine_.GetCurrentState() == kStateMessageLog; }
  // Clears the scene and runs the current event's end function ("<function>_END") on script
  // thread 0, setting the row's scenario flag. Always true.
  bool SkipEvent(bool seamless);
  // Puts the time scales, script threads 0 and 1, the fades, the created and entry charas back.
  // Always true.
  bool ResetEventScene();
  SkipMenu* GetSkipMenu() const { return skipMenu_; }

  uint32_t GetKind() const { return kind_; }
  int32_t GetEventId() const { return eventId_; }
  int32_t GetPreviousEventId() const { return previousEventId_; }
  const vrx::Array<ParticipantSet>& GetParticipantStack() const { return stack_; }
  ParticipantSet& GetCurrentSet() { return currentSet_; }
  // The charas of the top frame of the stack, or of the current set while the stack is empty,
  // with each entry's option byte (the framings skip a non-zero one); at most `capacity`, their
  // count.
  uint32_t GetFrameCharas(chara::Actor** charas, uint8_t* skips, uint32_t capacity) const;
  const vrx::Array<Speaker>& GetSpeakerOrder() const { return speakers_; }
  const vrx::Array<EntryChara>& GetEntryCharas() const { return entryCharas_; }
  vrx::Array<EntryChara>& GetEntryCharas() { return entryCharas_; }
  vrx::Array<uint32_t>& GetEventEffects() { return effects_; }
  uint32_t GetCreatedCount() const { return createdCount_; }
  chara::Actor* GetCreatedChara(uint32_t i) const { return i < createdCount_ ? created_[i] : nullptr; }
  chara::Actor* GetKind4Chara() const { return kind4Chara_; }
  const vrx::StateMachine<Manager, kStateCount>& GetStateMachine() const { return stateMachine_; }
  void UpdateStateMachine(float time) { stateMachine_.Update(time); }

  EventQue* queue = nullptr;

  // Flags, one byte each.
  uint8_t pendingStart = 0;
  uint8_t storyActive = 0;
  uint8_t skipMenuShown = 0;
  uint8_t skipChosen = 0;
  uint8_t chainSkip = 0;
  uint8_t fieldRestored = 0;
  uint8_t beginOption = 0;
  uint8_t seamlessEnd = 0;
  // The running event takes the skip and message-log inputs: set by the event command that allows
  // its skip (ScpEventSkipEnable), cleared by BeginEvent, StartEvent and the story's end.
  uint8_t inputEnabled = 0;
  uint8_t ending = 0;
  uint8_t resumeSubScenes = 0;
  uint8_t imageValid = 0;
  uint8_t fastForwardPulse = 0;
  uint8_t delayLoadWait = 0;
  // Set by an event command: the NPC table re-binds NPCs where they stand instead of re-creating
  // them.
  uint8_t npcInPlace = 0;
  // Set while the manager holds the music and the sound effects paused itself (from the skip
  // menu's opening until the game resumes); a message log opened meanwhile leaves the sound alone.
  uint8_t logSoundPaused = 0;
  int32_t heldFrames = 0;
  int32_t pulseCount = 0;
  // The flag the last FinishEvent kept; cleared by StartNextEvent.
  uint8_t finishFlag = 0;
  PendingMapJump mapJump;

 private:
  static void StateIdle(Manager* manager, float time);
  static void StateEvent(Manager* manager, float time);
  static void StateFinalize(Manager* manager, float time);
  static void StateSkipMenu(Manager* manager, float time);
  static void StateMessageLog(Manager* manager, float time);

  // Whether a row's map is the field's current map or "sys_event".
  bool BelongsToMap(const char* map) const;
  // Starts a function of the row's scripts on script thread 0: the loaded map scripts for a row
  // of a real map, the resident "scena/sys_event" for a "sys_event" row.
  void RunRowFunction(const datatable::EventTableData& row, const char* name) const;
  // The row's end function: the event function followed by "_END".
  void RunEndFunction(const datatable::EventTableData& row) const;
  // Sets the row's scenario flag, sets ending and runs the end function (a skipped start).
  void StartAtEnd(const datatable::EventTableData& row);
  // The look-point, event-box or chara switch of a row's trigger.
  void SetLookPointLive(const char* name, bool live) const;
  void SetEventBoxLive(const char* name, bool live) const;
  // Pauses or resumes the current music line and every sound effect, and the game; the sound's
  // state is kept in logSoundPaused.
  void PauseSound(bool pause);
  void ClearFastForward();
  // Releases the skip menu's layout and deletes the menu; nothing without one.
  void DeleteSkipMenu();
  static void OnCharaDestroyed(void* context, chara::Actor* chara);

  // The event's row in the data-table manager's event table; null for id 0, without the table or
  // without a row, and the steps that read the row are then skipped.
  const datatable::EventTableData* FindRow(int32_t eventId) const;
  // Kind-1 steps of BeginEvent.
  void BeginStory(int32_t eventId, bool option);
  // Kinds 2, 3 and 4: the current set applied and pushed with the kind.
  void PushCurrentSet(uint32_t kind);
  // The top set's threads resumed, then the set popped.
  void PopTopSet();
  void EndStory();
  // The event camera hands its view back to the field camera (the whole view with `handOver`,
  // else its rotation only) and the field camera becomes current.
  void HandCameraBack(bool handOver);
  void EndScene(uint32_t kind);
  void EndKind4();
  // The party charas of kinds 1 and 2 take their kind's defaults after an event of the kind.
  void RestorePartyAfterEvent(uint32_t kind);
  void EndKind6();
  // Sets or clears chara flags on the controlled chara and the followers.
  void ChangePartyFlags(uint32_t set, uint32_t clear);
  // The controlled chara and the followers, at most six; none while a turn battle runs.
  uint32_t GetPartyCharas(chara::Actor** out) const;
  // Destroys each chara through the field map manager (from a copy of the list).
  static void DestroyCharas(const vrx::Array<chara::Actor*>& charas);

  vrx::StateMachine<Manager, kStateCount> stateMachine_;
  vrx::Array<ParticipantSet> stack_;
  vrx::Array<Speaker> speakers_;
  ParticipantSet currentSet_;
  vrx::Array<EntryChara> entryCharas_;
  vrx::Array<uint32_t> effects_;
  chara::Actor* created_[kMaxCreatedCharas] = {};
  uint32_t createdCount_ = 0;
  chara::Actor* kind4Chara_ = nullptr;
  SkipMenu* skipMenu_ = nullptr;
  uint32_t kind_ = 0;
  int32_t eventId_ = 0;
  int32_t previousEventId_ = 0;
};

// Messages of the event manager, byte for byte.
inline constexpr char kMessageTooManyEnds[] = "event_endの呼び出し回数が多すぎです";
inline constexpr char kMessageNextWithEnd[] = "EV_NEXTでEVENT_ENDが呼ばれています。t_evtableを確認してください。";
inline constexpr char kMessageNoEntryChara[] = "no exist entry chara";
inline constexpr char kMessageSetFull[] = "event: the participant set is full (32); chara %u dropped";
inline constexpr char kMessageCreatedFull[] = "event: 64 created charas already; chara %u dropped";
inline constexpr char kOnChrEventEntry[] = "system.OnChrEventEntry";
inline constexpr char kMessageNoLookPoint[] = "ルックポイントが見つかりません(%s)";
inline constexpr char kMessageNoEventBox[] = "イベントボックスが見つかりません(%s)";
inline constexpr char kMessageNoNextEvent[] = "次のイベントが設定されていません。";
inline constexpr char kMessageStartAfterBattle[] = "event %d waits in the queue for the turn battle's end";
inline constexpr char kMessageNoChainNext[] = "イベントまとめてスキップの次のイベントが設定されていません。";
inline constexpr char kMessageOpenMessageLog[] = "event::Manager OpenMessageLogMenu";
inline constexpr char kSysEventMap[] = "sys_event";
inline constexpr char kOnEventFinalize[] = "OnEventFinalize";

}  // namespace tenvo::event
