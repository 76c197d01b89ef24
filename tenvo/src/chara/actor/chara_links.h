// What the chara asks of the modules that sit above it (they include the chara): one link record
// per neighbour, installed by that module when it starts (the script runtime, the field map and
// the application). A link that is not installed answers "nothing there" and logs once.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vectormath/vectormath.h"

namespace vrx {
class Actor;
class Scene;
class SceneElementsAccumulator;
}  // namespace vrx
namespace vrx::script {
class Script;
}

namespace tenvo::script {
class Thread;
}

namespace tenvo::ui {
class CharaIcon;
}

namespace tenvo::fieldmap {
class LookPoint;
}

namespace tenvo {
class EffectController;
struct InteractionSphereFeedback;
}

namespace tenvo::chara {

class Actor;

// One marker event the field keeps for its NPCs: which icon the map and the overhead marker show
// for a chara while the scenario condition holds.
struct MarkerEvent {
  static constexpr uint8_t kTargetChara = 1;
  static constexpr uint16_t kKindMain = 426;
  static constexpr uint16_t kKindQuest = 427;
  uint16_t iconId = 0;
  uint16_t markerKind = 0;  // smaller kinds win; 426 main, 427 quest, 428 sub event, others hide
  const uint16_t* requiredFlags = nullptr;
  uint32_t requiredCount = 0;
  const uint16_t* forbiddenFlags = nullptr;
  uint32_t forbiddenCount = 0;
  uint8_t targetType = 0;
  uint16_t chrId = 0;
  uint16_t questId = 0;  // 0 none

  // A look-point event (target type 4) names its look point.
  static constexpr uint8_t kTargetLookPoint = 4;
  const char* targetName = nullptr;
};

// Whether the event may be offered now: its scenario condition holds and it is not tied to a quest
// (1 to 255) that is under way or done.
bool MarkerEventHolds(const MarkerEvent& event);

// The script runtime's side: the Ani-function lookup beyond the chara's own scripts, the five
// named threads and synchronous calls.
struct ScriptLink {
  // The qualified-name lookup ("file.func" or "func") with `context` as the context thread and
  // owner key 0xFFFF; the script and index, or null.
  vrx::script::Script* (*findFunction)(const char* name, const script::Thread* context, uint32_t* index) = nullptr;
  // The resident script "ani/common", or null.
  vrx::script::Script* (*aniCommon)() = nullptr;
  // A thread of that full name with the chara as owner; null when none could be made.
  script::Thread* (*createThread)(const char* name, Actor* owner) = nullptr;
  void (*destroyThread)(script::Thread* thread) = nullptr;
  // Starts a function from its beginning, replacing what ran; false when it did not start.
  bool (*call)(script::Thread* thread, vrx::script::Script* script, uint32_t index, const uint32_t* arguments,
               uint32_t count) = nullptr;
  // Whether the thread runs (its run flags are not 0), and the name of its current function.
  bool (*isRunning)(const script::Thread* thread) = nullptr;
  const char* (*currentFunctionName)(const script::Thread* thread) = nullptr;
  void (*stop)(script::Thread* thread) = nullptr;
  // Runs a function to its end (or first wait) on a temporary thread with the chara as owner and
  // `count` script argument words.
  bool (*callSync)(Actor* owner, vrx::script::Script* script, uint32_t index, const uint32_t* arguments,
                   uint32_t count) = nullptr;
  // Loads "script/<name>.dat" for the owner key with the release kind, sharing a loaded one when
  // `reuse`; null when it cannot be loaded. Unloading drops one reference.
  vrx::script::Script* (*loadScript)(const char* name, uint32_t ownerKey, uint32_t kind, bool reuse) = nullptr;
  void (*unloadScript)(vrx::script::Script* script) = nullptr;
  // One frame of a thread.
  void (*updateThread)(script::Thread* thread, float dt) = nullptr;
  // Whether the thread runs its asynchronous section on the loading thread.
  bool (*isAsyncRunning)(const script::Thread* thread) = nullptr;

  // Talk: starts a function by its qualified name (looked up for the owner's chr id) on named
  // thread `threadId` with the owner as the thread's; a name that does not resolve is logged
  // ("スクリプト関数名が不正 (%s)"), and it, a thread busy asynchronously or a call that did not
  // start answer false.
  bool (*runOnNamedThread)(uint32_t threadId, const char* name, Actor* owner, const uint32_t* arguments,
                           uint32_t count) = nullptr;
  // Sets or clears the owner's suspend bit (run-state bit 1) of a thread.
  void (*setSuspended)(script::Thread* thread, bool suspended) = nullptr;
};

// Release kinds the chara loads its scripts with (the script manager's kinds).
inline constexpr uint32_t kScriptKindChara = 2;
inline constexpr uint32_t kScriptKindCharaExtra = 4;

// What the charas' visibility reads of the field camera: its control flags, the actor it follows
// (null for none) and the mode of its camera record.
struct FieldCameraView {
  uint32_t controlFlags = 0;
  const vrx::Actor* target = nullptr;
  int32_t mode = 0;
};

// The field map's side: the lock of the field's chara list (recursive; taken for whole walks),
// the chara registry, the current party and the wind.
struct FieldLink {
  void (*lockCharaList)() = nullptr;
  void (*unlockCharaList)() = nullptr;
  // Takes the lock only when it is free or already the caller's; false when another thread holds it.
  bool (*tryLockCharaList)() = nullptr;
  // Destroys a chara the field made (the local charas of an unloaded chara).
  void (*destroyChara)(Actor* chara) = nullptr;
  // Creates a chara of the field's registry with the owner, in create mode 2 (it joins the scene
  // with the field's next update), named by the name-table id or else the status or asset name;
  // null when the field refuses it.
  Actor* (*createLocalChara)(uint32_t localId, Actor* owner, uint32_t extraFlags, Actor* source,
                             std::function<void(Actor*)> onCreated, uint32_t nameId, const char* statusName,
                             const char* assetName) = nullptr;
  // The flags of the chara's entry in the current party; false when it has none.
  bool (*partyEntryFlags)(uint32_t chrId, uint32_t* flags) = nullptr;
  // Whether the charas carry their weapons on the current map.
  bool (*isArmedArea)() = nullptr;
  // The wind speed factor of the field's environment and the wind's running time; false while the
  // field has no environment.
  bool (*windEnvironment)(float* speedFactor, float* windTime) = nullptr;
  // The field's wind sources sampled at a point for one chara.
  vmath::Vector3 (*sampleWind)(const vmath::Vector3& position, float dt, float phase, float offset,
                               uint32_t chrId) = nullptr;
  // How far a model's level-of-detail blend moves this frame (1 while the field skips its history
  // frames, else its frame weight).
  float (*lodBlendStep)() = nullptr;
  // The field scene the charas' ground probes and line tests are cast into; null without one.
  vrx::Scene* (*fieldScene)() = nullptr;

  // The field's ground ray for a chara's step: from `position` raised by `up` down to `down`
  // below it, against colliders of `mask`, `ignore` left out (null for none); the hit's height.
  // False without a hit.
  bool (*rayCastGround)(const vmath::Vector3& position, float up, float down, uint32_t mask, const Actor* ignore,
                        float* height) = nullptr;

  // What the look IK asks of the field: every chara of its registry (called under the chara-list
  // lock), the leader chara of the player controller (null for none) and the event mode of a
  // running event (0 when none runs).
  void (*forEachChara)(void (*visit)(Actor* chara, void* context), void* context) = nullptr;
  // The field's own effect controller, whose effects may be bound to a chara's attach models; null
  // without one.
  EffectController* (*fieldEffects)() = nullptr;
  Actor* (*leaderChara)() = nullptr;
  int32_t (*eventMode)() = nullptr;
  // The chara's contact with a field event box: a push volume pushes it, then the box answers
  // whether the contact blocks.
  bool (*eventBoxContact)(Actor* chara, vrx::Actor* box) = nullptr;
  // The next 32-bit draw of the field's random generator.
  uint32_t (*drawRandom)() = nullptr;

  // Delayed loading: the handshake with the field's drawing (a release takes it before it frees
  // what a frame may still draw), and the NPC draw distance of the field scene's settings with
  // its alternative for the store's device mode (0: none); false without settings.
  void (*lockSceneRender)() = nullptr;
  void (*unlockSceneRender)() = nullptr;
  bool (*npcDrawDistance)(float* distance, float* alternative) = nullptr;

  // Talk and markers: the field's marker events (an empty list without them) and the current
  // field camera's eye position (false without a camera).
  const MarkerEvent* (*markerEvents)(uint32_t* count) = nullptr;
  bool (*cameraPosition)(vmath::Vector3* out) = nullptr;
  // A look point's world position (always written), examine radius and height; whether it stands
  // (its actor bit 0 set and bit 3 clear).
  bool (*lookPointShape)(const fieldmap::LookPoint* point, vmath::Vector3* position, float* radius,
                         float* height) = nullptr;
  // Whether a shop offers goods the player has not looked at yet (the NPC's new-item mark).
  bool (*hasNewShopItem)(uint32_t shopId) = nullptr;

  // Whether the leader's combination attack slows the field's monsters now (its controller in
  // the attack's states, no hit of the attack having ended the slow-down).
  bool (*combinationAttackSlows)() = nullptr;
  // Visibility and footsteps: the field camera (false without one); the six planes (a, b, c, d;
  // inside where a x + b y + c z + d >= 0) of the field's extra view box, false while it is not
  // active; whether the environment in force asks grounds with collider flag 0x8 for their second
  // footstep entry.
  bool (*fieldCamera)(FieldCameraView* out) = nullptr;
  bool (*extraViewBox)(vmath::Vector4* planes) = nullptr;
  bool (*secondFootsteps)() = nullptr;
};

// The event manager's side: whether an event runs and whether it lists a chara as taking part.
struct EventLink {
  bool (*isRunning)() = nullptr;
  bool (*usesChara)(uint32_t chrId) = nullptr;
};

// The application's side: the game speed and the render quality.
struct GameLink {
  // The factor a chara with chara flag 0x800 divides its time by: the game-speed (fast-forward)
  // factor while the game-speed switch is clear, else 1.
  float (*gameSpeedFactor)() = nullptr;
  // The scale of level-of-detail distances chosen by the render quality.
  float (*lodDistanceScale)() = nullptr;
  // The quests: the state byte of a quest (0 for none) and whether any quest is in progress.
  uint8_t (*questState)(uint32_t questId) = nullptr;
  bool (*questInProgress)() = nullptr;
  // Seconds of the current in-game frame (the update's step times the game speed); 1 until the
  // first in-game frame, and 1 without a link.
  float (*frameTime)() = nullptr;
};

// The UI's side: the overhead markers.
struct UiLink {
  // Sends the marker to its closing state; the UI frees it when it has closed.
  void (*closeMarker)(ui::CharaIcon* marker) = nullptr;
  // Sends every active marker of the chara id to its closing state.
  void (*closeMarkersOf)(uint32_t chrId) = nullptr;
  // A new overhead marker of that icon row for the chara, opened; at `position`, or following
  // its head when null. Icon rows with fade distances take `fadeDistance` (when above 0) as
  // their near end and 2 beyond it as their far end. Null when the row cannot be set up.
  ui::CharaIcon* (*openEventMarker)(Actor* chara, int32_t iconId, const vmath::Vector3* position,
                                    float fadeDistance) = nullptr;
  // The marker's event kind (-1 none) and whether its badge is hidden.
  void (*setEventMarkerKind)(ui::CharaIcon* marker, int32_t kind) = nullptr;
  void (*setMarkerBadgeHidden)(ui::CharaIcon* marker, bool hidden) = nullptr;
  // Replaces the chara's first active marker whose secondary bit equals bit 2 of `flags` by a
  // new one of that icon, shown at `offset` from the head at `scale`; false when none could be
  // opened.
  bool (*showMarker)(Actor* chara, int32_t iconId, const vmath::Vector3& offset, float scale, int32_t flags) = nullptr;
  // The talk guide disappears (over `time`).
  void (*hideTalkGuide)(float time) = nullptr;
  // The chara is the one the player may talk to: the talk guide shows it once the guide has faded
  // out; while the guide shows anything else it fades out first.
  void (*offerTalkGuide)(Actor* chara) = nullptr;
  // The markers bound to a chara that is being destroyed go with it.
  void (*forgetChara)(const Actor* chara) = nullptr;
};

// The renderer's side of a chara's drawing: what the game's frame accumulator holds beyond the
// framework's. Installed with the field, whose renderer owns that accumulator.
struct DrawLink {
  // The occlusion step of the chara's bounds: the answer of its last query (`query`: frame << 16 |
  // box) read from the accumulator's query ring, and a new query once answered or lost;
  // *occluded changes only on a finished answer. With the ring switched off the query is
  // forgotten and *occluded cleared. False when the accumulator has no ring (nothing changes).
  bool (*trackOcclusion)(vrx::SceneElementsAccumulator* accumulator, uint32_t* query, bool* occluded,
                         const vmath::Vector3& boundsMin, const vmath::Vector3& boundsMax) = nullptr;
  // The frame's key light direction, its interaction-sphere list and the byte that sends the
  // frame's materials to the alternate passes; false for an accumulator that is not the game's.
  bool (*frameInputs)(vrx::SceneElementsAccumulator* accumulator, vmath::Vector3* shadingDirection,
                      InteractionSphereFeedback** spheres, uint8_t** alternatePass) = nullptr;
};

// Each installs a copy of the record; null removes it.
void InstallScriptLink(const ScriptLink* link);
void InstallFieldLink(const FieldLink* link);
void InstallGameLink(const GameLink* link);
void InstallUiLink(const UiLink* link);
void InstallEventLink(const EventLink* link);
void InstallDrawLink(const DrawLink* link);
// The installed record (every entry null when none).
const ScriptLink& GetScriptLink();
const FieldLink& GetFieldLink();
const GameLink& GetGameLink();
const UiLink& GetUiLink();
const EventLink& GetEventLink();
const DrawLink& GetDrawLink();
// Logs once per missing entry that the chara asked for.
void ReportMissingLink(const char* entry);

// Holds the field's chara-list lock for a scope; does nothing without the field link.
class CharaListLock {
 public:
  CharaListLock();
  ~CharaListLock();
  CharaListLock(const CharaListLock&) = delete;
  CharaListLock& operator=(const CharaListLock&) = delete;

 private:
  bool held_ = false;
};

// The chara-list lock for a scope if it can be had without waiting (`Held`), for callers that
// already hold a lock the charas' update takes after the list's (the scene's hit pass holds the
// effect manager's mutex): waiting there would take the two in the opposite order.
class CharaListTryLock {
 public:
  CharaListTryLock();
  ~CharaListTryLock();
  CharaListTryLock(const CharaListTryLock&) = delete;
  CharaListTryLock& operator=(const CharaListTryLock&) = delete;
  bool Held() const { return held_; }

 private:
  bool held_ = false;
};

inline constexpr char kMessageMissingLink[] = "chara: the %s link is not installed";

}  // namespace tenvo::chara
