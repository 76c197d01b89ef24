// What modules below the event manager read of the running event and ask of it (the event
// manager includes the script module, whose commands need it): the event's kind, flag and id, the
// scene's speaker order, the record of charas made for the event, the frame step of its state
// machine, which the field map's update runs, and its part in a map change. The event manager
// installs its hooks while it exists; without one no event runs and nothing is recorded.
#pragma once

#include <cstdint>

namespace tenvo::chara {
class Actor;
}

namespace tenvo::eventlink {

struct Hooks {
  uint32_t (*kind)(const void* manager) = nullptr;
  void (*computeSpeakerOrder)(void* manager) = nullptr;
  // Records a chara made for the event (destroyed with the scene) unless it is recorded already
  // or the record is full.
  void (*addCreatedChara)(void* manager, chara::Actor* chara) = nullptr;
  int32_t (*eventId)(const void* manager) = nullptr;
  void (*update)(void* manager, float dt) = nullptr;
  // Whether the running event lets the field create charas of the kinds in `mask`.
  bool (*creationAllowed)(const void* manager, uint32_t mask) = nullptr;
  // Whether the event asks the NPC table to re-bind NPCs where they stand rather than re-create them.
  bool (*npcInPlace)(const void* manager) = nullptr;
  // The flag the running event began with (a story event's begin option).
  bool (*flag)(const void* manager) = nullptr;
  // A map change lets go of the events of the map left; `plainChange` is a normal change (load
  // mode 0), through which a story event waiting to start on the next map keeps what starts it.
  void (*mapChanged)(void* manager, bool plainChange) = nullptr;
  // Whether an event waits to start on the map it belongs to, whether a chain of events is being
  // skipped as a whole, and whether a story event is under way (begun and not ended).
  bool (*eventPending)(const void* manager) = nullptr;
  bool (*chainSkipping)(const void* manager) = nullptr;
  bool (*storyActive)(const void* manager) = nullptr;
  // A map has loaded: the pending event's condition runs; the map's grids are in: the pending
  // event starts and the map's look points, event boxes and triggers follow the table.
  void (*prepareMapEvents)(void* manager) = nullptr;
  void (*refreshMapEvents)(void* manager) = nullptr;
  // Whether the event manager has paused the sound for the message log itself.
  bool (*logSoundPaused)(const void* manager) = nullptr;
  // What the message windows read of the running event: the fast-forward pulse of a held cancel,
  // whether the event has the message log open and whether the log may open now, and whether the
  // event has let the player's inputs in (an event command does; a new event closes them again).
  bool (*skipPulse)(const void* manager) = nullptr;
  bool (*messageLogOpen)(const void* manager) = nullptr;
  bool (*messageLogAvailable)(const void* manager) = nullptr;
  bool (*inputReleased)(const void* manager) = nullptr;
  // The charas of the innermost open event frame (the scene's base list while none is open),
  // with each entry's skip byte, at most `capacity` of them; their count.
  uint32_t (*frameCharas)(const void* manager, chara::Actor** charas, uint8_t* skips, uint32_t capacity) = nullptr;
  // Destroys the charas recorded as made for the event and empties the record.
  void (*destroyCreatedCharas)(void* manager) = nullptr;
};

// Makes `manager` the one asked; the last installed wins. `hooks` must outlive the install.
void Install(void* manager, const Hooks* hooks);
// Removes `manager` when it is the one installed.
void Uninstall(const void* manager);
// The current event kind; 0 (no event) without an event manager.
uint32_t CurrentKind();
// The left-to-right order of the scene's speakers; nothing without an event manager.
void ComputeSpeakerOrder();
void AddCreatedChara(chara::Actor* chara);
// The charas made only to speak go once the subtitle has closed; nothing without an event manager.
void DestroyCreatedCharas();
// The id of the current event; 0 without an event manager.
int32_t CurrentEventId();
// One frame of the event manager's state machine; nothing without an event manager.
void Update(float dt);
// Whether the running event lets the field create charas of the mask's kinds (4: monsters); true
// without an event manager.
bool IsCreationAllowed(uint32_t mask);
// The event manager's in-place flag for the NPC table; false without an event manager.
bool IsNpcInPlace();
// The running event's flag, as the field's event-begin hook passes it on; false without an event
// manager.
bool CurrentFlag();
// The map change's reset of the event manager; nothing without one.
void OnMapChanged(bool plainChange);
// False without an event manager.
bool IsEventPending();
bool IsChainSkipping();
// Whether the event manager has paused the sound for the message log itself; false without one.
bool IsLogSoundPaused();
// Whether an event runs: a story event under way or any event kind; false without an event
// manager.
bool IsEventRunning();
// The map load's two steps of the map's events; nothing without an event manager.
void PrepareMapEvents();
void RefreshMapEvents();
// The message windows' view of the event; all false without an event manager.
bool IsSkipPulse();
bool IsMessageLogOpen();
bool IsMessageLogAvailable();
bool IsInputReleased();
// The innermost event frame's charas and skip bytes into the arrays; 0 without an event manager.
uint32_t FrameCharas(chara::Actor** charas, uint8_t* skips, uint32_t capacity);

}  // namespace tenvo::eventlink
