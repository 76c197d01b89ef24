// The field map manager: the owner of the field world. This is the part the application shell
// and the events use: the party lists, the manager's random generator, the one-frame click
// requests of the message window's icons, the fade parameter of the field renderer, the look
// points and event boxes of the map, its map scripts and the stored map-change request. Map
// loading, characters, the field renderer and the per-frame field update come with the field map.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>

#include "core/vrx_array.h"
#include "core/vrx_singleton.h"
#include "core/vrx_string.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"
#include "datatable/datatable_place.h"
#include "fieldmap/fieldmap_camera_controller.h"
#include "fieldmap/fieldmap_party.h"
#include "fieldmap/fieldmap_player.h"
#include "fieldmap/fieldmap_renderer.h"
#include "fieldmap/fieldmap_wind.h"
#include "graphics/graphics_scene_renderer.h"
#include "objectop/objectop_recorder.h"
#include "shop/shop_menu.h"
#include "update_context.h"

namespace vrx {
class FadingLight;
class Renderer;
class Scene;
class VFXActor;
}  // namespace vrx
namespace vrx::script {
class Script;
}
namespace vrx {
class SceneTreeNode;
}

namespace tenvo::chara {
class Actor;
}
namespace tenvo::campmenu {
class CampMenu;
}
namespace tenvo::minimap {
class MapJumpSpots;
}
namespace tenvo::notemenu {
class NoteMenu;
}
namespace tenvo::graphics {
struct RenderQuality;
}

namespace tenvo::fieldmap {

// The field renderer's fade parameter: one float that a fade drives from 1 to 0, with a flag
// telling the renderer that it changed. The renderer's own fields that a fade restarts arrive
// with the renderer.
struct FadeParameter {
  float value = 0.0f;
  bool changed = false;

  // Stores the value; the changed flag is set when it moved by more than the float epsilon.
  void SetValue(float newValue);
};

class EventBox;
class LookPoint;
class ObjectActor;
class Scene;
class Scene;

// An effect actor placed in the field scene, whose alpha the field drives from the scene colour.
struct PlacedEffect {
  // Drive flags: hidden while a battle runs; the script drives the alpha itself.
  static constexpr uint32_t kDriveHiddenInBattle = 0x1;
  static constexpr uint32_t kDriveScriptAlpha = 0x2;

  vrx::VFXActor* actor = nullptr;  // the field scene owns it
  uint32_t driveFlags = 0;
};

// A placed light whose intensity eases toward a script's value.
struct LightIntensityTween {
  vrx::FadingLight* light = nullptr;  // the light actor of the field scene owns it
  vrx::Tween<float> intensity;
};

// A map change as MapJump stores it for the map load.
// Work the field keeps for its next steps. The application's time pause zeroes every member
// after the first, so that nothing it held goes on once the world stands still.
struct PendingRecord {
  uint32_t first = 0;
  uint64_t value0 = 0;
  uint32_t value1 = 0;
  uint64_t values[4] = {};

  void ClearAfterFirst() {
    const uint32_t kept = first;
    *this = PendingRecord{};
    first = kept;
  }
};

struct MapJumpRequest {
  vrx::StaticString<32> map;    // lower case
  vrx::StaticString<32> entry;  // the entry event box; empty for none
  vmath::Vector3 position;
  float yaw = 0.0f;  // radians
  uint32_t flags = 0;
};

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr uint32_t kPartyListCount = 4;
  static constexpr uint32_t kMaxMapScripts = 8;
  // Request-word bits.
  static constexpr uint32_t kRequestMapJump = 0x1;
  // MapJump flags.
  static constexpr uint32_t kJumpNoRequestBit = 0x10;
  // A jump to a map-jump spot: on another map, and on the current one (0x20 re-initialises it).
  static constexpr uint32_t kJumpToSpot = 0x4001;
  static constexpr uint32_t kJumpToSpotOnThisMap = 0x4021;
  static constexpr uint32_t kJumpToTitle = 0x2;  // opens the title screen, which picks the map
  // Field states.
  static constexpr int32_t kFieldStateField = 2;
  static constexpr int32_t kFieldStateMessageLog = 5;

  // Seeds the random generator with the whole seconds of the performance counter.
  Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;
  // Deletes the field scene and the charas CreateChara made that are still alive.
  ~Manager() override;

  // The list at the current index, or null when the index is out of range.
  Party* GetCurrentParty();
  // The field character with that id, or null; looked up under the chara-list lock.
  chara::Actor* FindChara(int32_t chrId);
  // Removes the chara from the field's list under the chara-list lock, tells the listener (the
  // event manager forgets it) and deletes it. A chara not in the list is left alone.
  void DestroyChara(chara::Actor* chara);
  // The first look point or event box of the map's lists whose name equals `name` byte for byte;
  // null when none has it.
  LookPoint* FindLookPoint(const char* name) const;
  EventBox* FindEventBox(const char* name) const;
  // Stores a map change for the map load: ignored while the request word is not 0; the map name
  // is kept in lower case; request bit 0x1 is set unless flag 0x10 is given.
  void MapJump(const char* map, const char* entry, const vmath::Vector3& position, float yaw, uint32_t flags);
  // Jumps to a map-jump spot: its row for the variant of the place the player is in, recorded as
  // the last jump spot, then MapJump to the row's map, position and facing (dropped by MapJump
  // while a request is pending). False when the spot has no row.
  bool MapJumpToSpot(uint32_t spotId);
  // Opens the message-log menu (field state 5); false while the menu cannot open.
  bool OpenMessageLogMenu();
  // The field side of an event's end. Kind 1 (a story event, called when it is skipped): the
  // field camera goes back to the map's values at once (the distance GetCameraCharaDistance gives)
  // and the environment overrides stop.
  void OnEventEnd(uint32_t kind, bool seamless);
  // Takes ownership of the field scene (deleting the one before); null drops it.
  void SetScene(Scene* newScene);
  Scene* GetScene() const { return scene_; }
  // Sets the alpha of every placed effect without drive flag 0x2 at once to: scene-draw flag ×
  // scene colour alpha × its luminance (clamped to 0..1) × factor; 0 for those with drive flag
  // 0x1 while a battle runs.
  void DrivePlacedEffects(bool battleActive, float factor);
  // Eases the first "PointLight" or "SpotLightActor" of the field scene (child scenes included)
  // with that name to the intensity; false when none has the name.
  bool SetDynamicLightIntensity(const char* name, float intensity, float time, int32_t easing);
  // Steps the eased light intensities.
  void UpdateLightIntensities(float dt);

  Party parties[kPartyListCount];
  uint32_t partyIndex = 0;
  std::mt19937 random;
  // Set for one frame by a click on the message window's fast-forward icon; the field update
  // clears it every frame.
  uint8_t highSpeedRequest = 0;
  FadeParameter fadeParameter;
  Player player;
  // The field's characters, walked under charaLock.
  vrx::Array<chara::Actor*> charas;
  plat::RecursiveMutex charaLock;
  // The loaded map scripts in load order; the script manager owns them.
  vrx::script::Script* mapScripts[kMaxMapScripts] = {};
  uint32_t mapScriptCount = 0;
  // The current map's name (lower case).
  vrx::StaticString<32> mapName;
  // The map's look points and event boxes; the field scene owns the actors.
  vrx::Array<LookPoint*> lookPoints;
  vrx::Array<EventBox*> eventBoxes;
  // Field work that is pending (bit 0x1 a map change); 0 when none.
  uint32_t requestWord = 0;
  MapJumpRequest mapJumpRequest;
  // The spot of the last jump to a map-jump spot, handed to the script after the map load.
  uint32_t lastJumpSpot = 0;
  // The map-jump variant of the place the player is in; 0 in none.
  uint8_t placeJumpVariant = 0;
  // The fast-travel lists of the field HUD's minimap, which links them; null while the field has
  // no minimap.
  minimap::MapJumpSpots* mapJumpSpots = nullptr;
  // The field state machine's current state (2 on the field, 5 message log).
  int32_t fieldState = kFieldStateField;
  // Set after every map load from the event manager's chain-skip test.
  uint8_t chainSkipping = 0;
  // Set while the player clicked the HUD's message-log button.
  uint8_t logButton = 0;
  // The camp menu while it is open (owned); null when closed.
  campmenu::CampMenu* campMenu = nullptr;
  // The character whose positions go to the save data's trail of recent positions (0xFFFF: the
  // player).
  uint32_t trailChara = 0xFFFF;
  // Told by DestroyChara before the chara is deleted, so that no list keeps a dangling pointer.
  void (*charaDestroyedListener)(void* context, chara::Actor* chara) = nullptr;
  void* charaDestroyedContext = nullptr;

  // ---- Map flow, places and scene-tree groups (the map commands) ----
  static constexpr uint32_t kRequestEnvironment = 0x4;
  static constexpr uint32_t kRequestGroups = 0x10;
  static constexpr uint32_t kJumpAtPosition = 0x1;
  static constexpr uint32_t kJumpReinitialize = 0x20;
  static constexpr int32_t kFieldStateWaitGrids = 15;
  static constexpr int32_t kFieldStateChangeEnvironment = 17;
  static constexpr int32_t kFieldStateApplyGroups = 18;
  static constexpr uint32_t kEnvironmentNone = 255;
  static constexpr uint32_t kEnvironmentOfEvent = 254;
  static constexpr uint32_t kMaxQueuedStates = 8;
  // Place reference modes.
  static constexpr uint32_t kPlaceAtLeader = 0;
  static constexpr uint32_t kPlaceAtCamera = 1;
  static constexpr uint32_t kPlaceAtChara = 2;

  // A scene-tree group whose hidden state is to change.
  struct GroupChange {
    vrx::SceneTreeNode* node = nullptr;
    uint8_t hidden = 0;
  };

  // Ignored while a request is pending and for id 255. Id 254 takes the running event's
  // environment through `eventEnvironment`; outside an event it logs and does nothing. Otherwise
  // request bit 0x4 is set and field states 17 and 15 are queued.
  void ChangeEnvironment(uint32_t id);
  // Puts the pair into the pending group list, replacing an entry for the same node.
  void RequestGroupHidden(vrx::SceneTreeNode* node, bool hidden);
  // With no request pending and changes listed: request bit 0x10 and field states 18 and 15;
  // false when nothing was asked.
  bool RequestApplyGroups();
  // Appends a state for the field state machine; false (logged) when the queue is full.
  bool QueueFieldState(int32_t state);
  // No map object of the field scene waits for delayed loading.
  bool IsDelayLoadComplete() const;
  // Mode 2 stores the character; the place update measures at it.
  void SetPlaceReference(uint32_t mode, chara::Actor* chara);
  // The first map object of the field scene (child scenes too) whose name equals `name` byte for
  // byte; null without a scene or a match.
  ObjectActor* FindObject(const char* name) const;
  // Replays the recorder's map-object records for the object (its cell loaded or its group shown
  // again), logging what fails at error level.
  void ApplyObjectOperations(ObjectActor* object);
  // Field work that comes with the field map's loading and characters; until then each logs
  // that it is not built and does nothing.
  void ApplyNpcTable();
  void SetupMapMonsters(uint32_t restore);
  void PlacePartyAtEntry();
  void SetupFieldItems();

  // The environment the last accepted change asked for.
  uint32_t requestedEnvironment = 0;
  // The environment of the running event (>= 0), or -1 outside an event or without a row;
  // installed by the event side; null answers -1.
  int32_t (*eventEnvironment)() = nullptr;
  // What scripts did to the map's objects, replayed when they load again.
  ObjectOperationRecorder objectOperations;
  // The event manager's delay-load-wait flag, which the delay-load wait keeps up to date;
  // linked by the event side, null when not linked.
  uint8_t* eventDelayLoadWait = nullptr;
  // The field states queued for the field state machine, in order.
  int32_t queuedStates[kMaxQueuedStates] = {};
  uint32_t queuedStateCount = 0;
  vrx::Array<GroupChange> pendingGroups;
  uint32_t placeReferenceMode = kPlaceAtLeader;
  chara::Actor* placeReferenceChara = nullptr;
  // The place the player stands in: a copy of its row while valid.
  datatable::PlaceTableData currentPlace{};
  bool currentPlaceValid = false;
  // Set by the grid wait once the cells around the player are loaded.
  uint8_t gridsReady = 0;
  int32_t loadingStage = 0;
  // The shop screen, made by the first OpenShopMenu (fieldmap_manager_shop.cpp).
  std::unique_ptr<shop::Menu> shopMenu;
  // Prepares the shop screen for the shop with the owner and the mode (1, or 4 for a shop opened
  // with the script's option); the caller then runs the shop's system script.
  void OpenShopMenu(chara::Actor* owner, uint32_t shopId, int32_t mode);
  // ---- Characters made by the field ----
  // Makes the character of `chrId` on the current map and adds it to the field's list (a model,
  // placement and scripts come with the field characters); the new chara. Script commands call
  // it from a loading-thread job, hence the lock.
  chara::Actor* CreateChara(uint32_t chrId);

  // ---- Devices: doors, break objects, healing devices, treasure boxes
  // (fieldmap_manager_devices.cpp) ----
  // Puts a loaded map object into the list of its behaviour kind: a break object is then set up
  // from its table row, a treasure box from its row of the treasure-box table (a missing row is
  // logged). UnregisterMapObject takes it out of the lists again (its cell unloads).
  void RegisterMapObject(ObjectActor* object);
  void UnregisterMapObject(ObjectActor* object);
  // The break object's row of the break-object table for (map name, object name) and its game
  // flag, handed to its behaviour; false, logged, without a row.
  bool SetupBreakObject(ObjectActor* object);
  // Takes the look point out of the look-point list and the field scene and deletes it.
  void DestroyLookPoint(LookPoint* point);
  // The loaded map objects by behaviour kind; the field scene owns them.
  vrx::Array<ObjectActor*> doors;
  vrx::Array<ObjectActor*> breakObjects;
  vrx::Array<ObjectActor*> healMachines;

  // ---- Party application (fieldmap_party_apply.cpp) ----
  static constexpr uint32_t kRequestPartyApply = 0x8;
  static constexpr int32_t kFieldStateApplyPartyCharas = 20;
  // With no field work pending and room in the state queue: stores the flags, queues field state
  // 20 and sets the request word to kRequestPartyApply. False, with nothing requested, otherwise,
  // so that no request bit is left that no state would clear.
  bool RequestPartyApplication(uint32_t flags);
  // Makes the field's charas agree with the selected party list; comes with the field characters
  // (until then it logs that it is not built).
  void ApplyPartyCharas(uint32_t flags);
  // One frame of field state 20: the first queues a job on the loading thread (at once on this
  // thread without one) that applies the party with the stored flags; once the job is done the
  // battle HUD's party plates are set up, request bit 0x8 is cleared and true tells the field
  // frame to leave the state.
  bool StepApplyPartyCharas();
  // The field frame's step of the queued field states: the party application runs while it heads
  // the queue and leaves it once done.
  void StepQueuedStates();
  // What the field tells the battle HUD, which sits above it: set up its party plates. Installed
  // at start-up (party_table_link.h); null does nothing.
  static inline void (*setupPartyPlates)(bool keepFaces) = nullptr;
  uint32_t partyApplyArgument = 0;
  uint32_t partyApplyJob = 0;
  uint8_t partyApplyQueued = 0;
  std::atomic<uint8_t> partyApplyDone{0};

  // The field camera's distance, look offset and pitch.
  CameraController camera;
  graphics::SceneRenderer renderer;
  // The graphics options changed (the option menu, before the new record replaces the previous
  // one): re-creates what the new render quality needs, under the device's lock.
  void ApplyGraphicsOptionSettingIfChanged(const graphics::RenderQuality& previous,
                                           const graphics::RenderQuality& current);
  // The application's render size for a rendering scale (Application::ApplyRenderingScale); null
  // does nothing.
  void (*applyRenderingScale)(float scale) = nullptr;

  // ---- The camp menu and the notebook (fieldmap_manager_menus.cpp) ----
  static constexpr int32_t kFieldStateCampMenu = 3;
  static constexpr int32_t kFieldStateNoteMenu = 6;
  // False while a camp menu is open, or when scenario flag 8 (or flag 33 for menu 9) forbids it
  // (sound effect 10019); otherwise makes and opens the menu, pauses the game and enters field
  // state 3.
  bool OpenCampMenu(int32_t menuId, const char* parameter);
  // False while a notebook is open, or for types 0-3 whose scenario flag (63-66) is not set
  // (sound effect 10019); otherwise makes and opens the notebook, pauses the game and enters
  // field state 6.
  bool OpenNoteMenu(int32_t type, int32_t value);
  // The field update's service: a finished camp menu or notebook is deleted, the game resumes and
  // the field state goes back to the field.
  void UpdateMenus();
  // Deletes the open camp menu and notebook; the manager's destruction runs it.
  void DestroyMenus();
  // The notebook while it is open (owned); null when closed.
  notemenu::NoteMenu* noteMenu = nullptr;
  // The application's pause switch (Application::SetPause); null does nothing.
  void (*setPause)(uint32_t flags, uint32_t uiGroupMask) = nullptr;

  // ---- The field renderer's side of the frame (fieldmap_renderer.h) ----
  // The field draws its scene while it has one and its renderer is set up; otherwise the
  // application asks the renderer for an empty frame.
  bool RendersField() const { return scene_ != nullptr && renderer.IsInitialized(); }
  // The renderer's gathering and frame preparation while the field draws (the application's
  // pre-render step), with the application's view record and the field scene's values.
  void PrepareRenderer(vrx::Renderer* target, const ViewRecord& view);
  FieldComposition composition;
  SecondRenderer secondRenderer;
  // One entry per effect actor of the field scene.
  vrx::Array<PlacedEffect> placedEffects;
  WindManager wind;
  vrx::Array<LightIntensityTween> lightIntensities;

  // ---- The field frame and the map load (fieldmap_manager_frame.cpp) ----
  // The player's camera-distance gauge: byte 580 of the system data (0..10, 3 by default).
  static constexpr uint32_t kCameraDistanceSettingOffset = 580;
  static constexpr uint8_t kDefaultCameraDistanceSetting = 3;

  // One field frame with the field step of the context: the one-frame click requests are
  // cleared; the minimap steps; the placed effects take their alpha from the scene colour (0
  // while a battle's S-craft scene is up); unless the world is paused, the scene and its eased
  // light intensities step, then the wind sources. The camera manager runs the field camera after
  // this update.
  void Update(const UpdateContext& context);
  // The eased light intensities, then the field scene; only the S-craft scene while it is up.
  void UpdateSceneAndLights(float dt);
  // What the field kept of the map being left: placed effects, light tweens, the object-operation
  // records and the wind sources; the minimap releases its data of the map.
  void ReleaseMapRegistries();
  // The map load's steps over the new field scene: every effect actor of the scene (child scenes
  // too) becomes a placed effect, the minimap takes the icons of the map's event boxes, and the
  // field camera's distance is set at once to GetCameraCharaDistance.
  void SetupLoadedMap();
  // Appends an entry with drive flags 0 (an actor registered twice is listed twice); a grid cell
  // registers its effect actors when it loads and unregisters them when it unloads.
  void RegisterPlacedEffect(vrx::VFXActor* actor);
  // Removes every entry of the actor.
  void UnregisterPlacedEffect(vrx::VFXActor* actor);
  // The camera distance of the environment of the active child scene (of the field scene when
  // none is active) when above 0, else the field scene's own, plus the player's camera-distance
  // setting s: s / 3 - 1 for s up to 2, (s - 3) x 2 / 7 above. 5 without a scene.
  float GetCameraCharaDistance() const;

  // Bit 0 of the application's pause flags: a field menu holds the world still.
  bool worldPaused = false;
  PendingRecord pending;
  // The scene of a battle's S-craft space while it is up; the battle sets and clears it. Not
  // owned.
  vrx::Scene* scraftScene = nullptr;
  // The field step of the last update.
  float frameTime = 0.0f;

  // The field HUD's minimap, which sits above the field: the minimap manager links itself here
  // when it is made (with mapJumpSpots) and unlinks when it goes.
  struct MinimapLink {
    void* context = nullptr;
    // One minimap frame, run by the field's update.
    void (*update)(void* context, float dt) = nullptr;
    // The minimap lets go of the map being left.
    void (*releaseMapData)(void* context) = nullptr;
    // The map load's icons of the new map's event boxes.
    void (*mapLoaded)(void* context) = nullptr;
  };
  MinimapLink minimapLink;

 private:
  Scene* scene_ = nullptr;
  vrx::Array<chara::Actor*> madeCharas_;
};

inline constexpr char kMessageNoMessageLogMenu[] = "fieldmap: the message-log menu is not built yet";
inline constexpr char kMessageEnvironmentOutsideEvent[] =
    "イベント実行中ではないのにMAP_ENV_EVENTを使用して環境を変更しようとしています";
inline constexpr char kMessageNotBuilt[] = "fieldmap: %s is not built yet";
inline constexpr char kMessageStateQueueFull[] = "fieldmap: field state queue full (%d)";

}  // namespace tenvo::fieldmap
