// The field map manager: the owner of the field world. It steps the field's 21-state machine on
// its four-level stack every frame, runs the frame's work in a fixed order (pending scene
// removals, the state machine, pending charas, the minimap and the renderer, the player-light
// effects, the events and quest screens, the scene, the wind and the charas' serial and parallel
// updates, grid streaming), hands environment, group and party changes to the loading thread, and
// keeps the registry of field charas with the recursive lock that guards it (create, find,
// destroy now or later). It also holds the party lists, the map's look points, event boxes and
// map scripts, the stored map-change request and what the map commands and events steer, and it
// runs the map change that loads the field scene and places the party's controllers.
//
// The field module (namespace tenvo::fieldmap, one library target) is laid out by concern:
//   manager/  this manager: its states, frame, map change, places, chara and object registry,
//             render hooks, save records, NPC table and the animation names the field uses
//   scene/    the field scene, its settings, grid, environment and overrides, wind, rain and the
//             static mesh batch
//   objects/  map objects and their behaviours, replay and views: doors, treasure boxes,
//             breakables, healing points, drop items
//   actors/   the scene's other actors: event boxes, look points, plants, terrain, paths and
//             navigation paths, fog, god rays, light probes, monster areas
//   player/   the player chara: locomotion, input, targets, attacks, avoidance, damage, ladders
//   party/    the party list and its followers
//   ai/       AI charas and the route-search (navigation) manager
//   monster/  field monsters: kinds, perception, chase, attack, battle start, area population
//   camera/   the field, framing and event cameras
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>

#include "core/graphics/camera.h"
#include "core/graphics/light.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/thread/vrx_spin_lock.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "chara/actor/chara_links.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/camera/fieldmap_event_camera_controller.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/manager/fieldmap_renderer.h"
#include "fieldmap/scene/fieldmap_scene_settings.h"
#include "fieldmap/scene/fieldmap_wind.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "objectop/objectop_recorder.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"
#include "menu/menu_menubase.h"
#include "shell/shell_update_context.h"

namespace vrx {
class Actor;
class MayaScenePlayer;
class Renderer;
class ResourceBase;
class Scene;
class SceneNavigationPath;
class SceneTreeGroupNode;
class VFXActor;
}  // namespace vrx
namespace vrx::script {
class Script;
}
namespace vrx::collision {
struct HitResult;
}

namespace tenvo {
class EffectController;
}
namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct MonsterSettingParam;
}
namespace tenvo::campmenu {
class CampMenu;
}
namespace tenvo::graphics {
struct RenderQuality;
struct SceneAccumulator;
}
namespace tenvo::messagelog {
class MessageLogMenu;
}
namespace tenvo::minigame {
class Manager;
}
namespace tenvo::minimap {
class IconAdapter;
class MapJumpSpots;
}
namespace tenvo::menu {
class MenuBase;
}
namespace tenvo::quest {
class QuestBook;
}
namespace tenvo::savedata {
struct FieldMonsterSnapshot;
struct GameSaveData;
}
namespace tenvo::title {
class Menu;
}

namespace tenvo::fieldmap {

// The field renderer's fade parameter: one float that a fade drives from 1 to 0, with a flag
// telling the renderer that it changed. The renderer's own fields that a fade restarts arrive
// with the renderer.
struct FadeParameter {
  float value = 0.0f;
  bool changed = false;
  // Set when a fade starts: the scene renderer's cross-fade captures the frame it fades from.
  bool restart = false;

  // Stores the value; the changed flag is set when it moved by more than the float epsilon.
  void SetValue(float newValue);
};

class CharaInterface;
class EventBox;
class Follower;
class LookPoint;
class NaviManager;
class NavigationPathActor;
class ObjectActor;
class PathActor;
class PlantActor;
class Scene;
class TerrainActor;

// An effect actor placed in the field scene. The scene-colour drive sets its alpha, and the
// frame gives it the player-light level as its colour intensities.
struct PlacedEffect {
  // Drive flags: dark while a battle runs; left alone (the script drives it).
  static constexpr uint32_t kDriveHiddenInBattle = 0x1;
  static constexpr uint32_t kDriveScriptAlpha = 0x2;

  vrx::VFXActor* actor = nullptr;  // the field scene owns it
  uint32_t driveFlags = 0;
};

// An eased change of a placed light's intensity: the light's "intensity" and
// "scatter_intensity" are its base values (taken when the record was made) times the multiplier.
struct LightTween {
  vrx::Actor* light = nullptr;  // the point or spot light actor; the field scene owns it
  vrx::Tween<float> multiplier{1.0f, 1.0f, 1.0f};
  float baseIntensity = 0.0f;
  float baseScatter = 0.0f;
};

// A scene-tree group whose hidden flag a no-load group change sets or clears.
struct GroupChange {
  vrx::SceneTreeGroupNode* group = nullptr;
  bool set = false;
};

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

// How a map load fills the field: a normal change (also a new game), from the loaded save data, or
// the map shown behind the title (the game state is reset and no party is placed).
enum class MapLoadMode : uint32_t {
  Normal = 0,
  FromSaveData = 1,
  Title = 2,
};

// How CreateChara and CreateMonster bring a new chara onto the field.
enum class CharaCreateMode : uint32_t {
  Immediate = 0,   // loaded at once, in the scene and on the minimap at once, shown
  DelayLoad = 1,   // loaded later by its delay-load states; in the scene, only updated
  NextUpdate = 2,  // loaded at once, but joins the scene and the minimap with the next update
};

class Manager : public vrx::Singleton<Manager> {
 public:
  // ---- The state machine ----
  enum State : int32_t {
    kStateNone = 0,
    kStateTitle = 1,
    kStateField = 2,
    kStateCampMenu = 3,
    kStateMapMenu = 4,
    kStateMessageLog = 5,
    kStateNoteMenu = 6,
    kStatePartyDown = 8,
    kStateGameOver = 9,
    kStateFadeOut = 10,
    kStateFadeIn = 11,
    kStateCancelLoading = 12,
    kStateLoadMap = 13,
    kStateLoadGrid = 14,
    kStateWaitGrids = 15,
    kStateReinitMap = 16,
    kStateChangeEnvironment = 17,
    kStateApplyNoLoadChangedGroups = 18,
    kStateApplyPartyCharas = 20,
    kStateCount = 21,
  };
  using StateMachine = vrx::StateMachine<Manager, kStateCount, const UpdateContext&>;

  // Scenario flag 21 holds the charas' updates.
  static constexpr uint32_t kFlagCharasPaused = 21;
  // `busy` bits: while any is set the field is not played and MapJump is refused.
  static constexpr uint32_t kBusyMapJump = 0x1;
  static constexpr uint32_t kBusyMapLoad = 0x2;
  static constexpr uint32_t kBusyEnvironment = 0x4;
  static constexpr uint32_t kBusyPartyApply = 0x8;
  static constexpr uint32_t kBusyGroups = 0x10;
  static constexpr uint32_t kBusyReinitialize = 0x20;
  static constexpr uint32_t kBusyGridLoad = 0x40;
  // The changes whose loading-thread job rewrites the field scene: its actors, what they show and
  // collide with (models and their colliders come and go) and its static collision hierarchy.
  // Each bit is set on the update thread before the job is queued and cleared there once the job
  // has ended.
  static constexpr uint32_t kBusySceneJobs = kBusyMapLoad | kBusyEnvironment | kBusyPartyApply | kBusyGroups;
  // `flags` bits.
  static constexpr uint32_t kFlagTerrainStayLow = 0x10;
  static constexpr uint32_t kFlagTerrainStayHigh = 0x20;

  static constexpr uint32_t kPartyListCount = 4;
  static constexpr uint32_t kMaxMapScripts = 8;
  static constexpr uint32_t kMayaScenePlayerCount = 5;
  // The load slots of the common effects: ids 1 to 4999.
  static constexpr uint32_t kCommonEffectSlots = 4999;
  static constexpr uint32_t kMaxFollowers = 5;
  static constexpr uint32_t kMaxPartyCharas = 1 + kMaxFollowers;
  // MapJump flags.
  static constexpr uint32_t kJumpAtPosition = 0x1;  // the leader at jumpPosition, not an entry box
  static constexpr uint32_t kJumpToTitle = 0x2;     // the title menu and its backdrop map
  static constexpr uint32_t kJumpNoLoadingScreen = 0x4;
  static constexpr uint32_t kJumpNoFadeOut = 0x10;
  static constexpr uint32_t kJumpReinitialize = 0x20;  // the current map again, without a load
  static constexpr uint32_t kJumpWarp = 0x40;          // handed to "system.ExecuteWarp"
  static constexpr uint32_t kJumpKeepResources = 0x80;
  static constexpr uint32_t kJumpLoadingType = 0x100;
  static constexpr uint32_t kJumpChapterSave = 0x200;
  static constexpr uint32_t kJumpRestoreMonsters = 0x400;
  static constexpr uint32_t kJumpKeepMapFlags = 0x800;  // scenario flags 100-299 and 2500-3499 stay
  static constexpr uint32_t kJumpLadderTop = 0x1000;
  static constexpr uint32_t kJumpLadderBottom = 0x2000;
  static constexpr uint32_t kJumpAfterCallScript = 0x4000;
  // A jump to a map-jump spot: on another map, and on the current one (0x20 re-initialises it).
  static constexpr uint32_t kJumpToSpot = 0x4001;
  static constexpr uint32_t kJumpToSpotOnThisMap = 0x4021;
  // The boot sequence's jump: the title without a loading screen.
  static constexpr uint32_t kJumpBootToTitle = 0x6;
  // Map names are bare file names of at most this many characters.
  static constexpr uint32_t kMaxMapNameLength = 31;
  // The leader's chara flags a re-initialisation clears: its movement stops.
  static constexpr uint32_t kLeaderMovementFlags = 0x9F;
  // Environment ids with a meaning of their own.
  static constexpr uint32_t kEnvironmentNone = 0xFF;
  static constexpr uint32_t kEnvironmentOfEvent = 0xFE;
  // Place reference modes.
  static constexpr uint32_t kPlaceAtLeader = 0;
  static constexpr uint32_t kPlaceAtCamera = 1;
  static constexpr uint32_t kPlaceAtChara = 2;
  // Monster ids chosen for a monster created without one.
  static constexpr uint32_t kAutoMonsterIdFirst = 60000;
  static constexpr uint32_t kAutoMonsterIdLast = 60998;
  // Capacities reserved up front.
  static constexpr uint32_t kSceneRemovalCapacity = 1024;
  static constexpr uint32_t kCarriedResourceCapacity = 4096;
  static constexpr uint32_t kRetainedResourceCapacity = 8192;

  // A chara whose deletion waits. Stage 0: queued on the loading thread, its references are still
  // to be cleared on the update thread; stage 1: references cleared, only the deletion waits.
  struct PendingDestroy {
    static constexpr uint32_t kStageForget = 0;
    static constexpr uint32_t kStageDelete = 1;
    chara::Actor* chara = nullptr;
    uint32_t stage = kStageForget;
  };

  // The field HUD, which sits above the field: the application creates and releases it (the
  // minimap and the HUD element) when the field asks. Unset entries do nothing.
  struct HudLink {
    void (*create)() = nullptr;
    void (*release)() = nullptr;
  };

  // The script runtime's side of the field, which sits above it: the script manager installs it
  // while it exists. Unset entries do nothing.
  struct ScriptLink {
    // The script threads that belong to the chara let go of it (it is being deleted).
    void (*forgetChara)(const chara::Actor* chara) = nullptr;
    // Runs a function to its end with integer arguments: of `script` when given, else by its
    // qualified name. A missing function is logged ("スクリプト関数名が不正 (%s)") and answers false;
    // *result (when given) gets the integer result, a float result converted.
    bool (*callFunction)(vrx::script::Script* script, const char* name, const int32_t* arguments, uint32_t count,
                         int32_t* result) = nullptr;
    // Starts a function by its qualified name on the script manager's main thread unless that
    // thread is busy.
    void (*startOnMainThread)(const char* name) = nullptr;
    // Loads the map's scripts ("scena/<map>") into mapScripts; unloads the map and mini-game scripts.
    void (*loadMapScripts)(const char* map) = nullptr;
    void (*unloadMapScripts)() = nullptr;
    // Clears scenario flags first..last (inclusive).
    void (*clearScenarioFlags)(uint32_t first, uint32_t last) = nullptr;
    void (*setScenarioFlag)(uint32_t flag, bool set) = nullptr;
    // Zeroes the scenario flags, talk flags and global works.
    void (*resetStores)() = nullptr;
    // Copies the scenario flags, talk flags and global works from the save image's blocks (sets
    // scenario flag 302).
    void (*restoreStores)(const savedata::GameSaveData& image) = nullptr;
    // Starts the function on the script manager's first named thread, from the first map script
    // (in load order) that defines it, with script argument words; nothing without one. While that
    // thread runs nothing starts and the answer is true.
    bool (*callMapScriptFunction)(const char* name, const uint32_t* arguments, uint32_t count) = nullptr;
    // Starts a function by its qualified name (looked up for the owner's chr id) on named thread
    // `threadId`, the owner as the thread's; a missing function is logged ("スクリプト関数名が不正
    // (%s)") and answers false, like any call that does not start.
    bool (*runOnThread)(uint32_t threadId, const char* name, chara::Actor* owner, const uint32_t* arguments,
                        uint32_t count) = nullptr;
    // Whether named thread `index` (0 "SCP_THREAD_0") runs the function of that qualified name.
    bool (*namedThreadRuns)(uint32_t index, const char* name) = nullptr;
    // runOnThread with a map object attached to the thread (the scripts' current object).
    bool (*runWithObject)(uint32_t threadId, const char* name, chara::Actor* owner, ObjectActor* object,
                          const uint32_t* arguments, uint32_t count) = nullptr;
    // Every named thread stops what it ran (a map change).
    void (*resetNamedThreads)() = nullptr;
    // Whether the named thread of that id (0xF0 on) runs a function now.
    bool (*threadBusy)(uint32_t threadId) = nullptr;
  };

  // What the field asks of the application shell, which sits above it: the screen fades, the
  // loading screen and the game UI. The application installs it; unset entries do nothing.
  struct ShellLink {
    // The screen fade sprite goes to black (true) or clear over `seconds`.
    void (*fade)(bool out, float seconds) = nullptr;
    // Both fade layers back to clear at once.
    void (*resetFades)() = nullptr;
    void (*startLoadingScreen)(uint32_t typeBit) = nullptr;
    void (*closeLoadingScreen)() = nullptr;
    // The game UI back to its start.
    void (*resetGameUi)() = nullptr;
    // The game UI's system log emptied, which the game UI's reset keeps (a map's clean-up).
    void (*resetSystemLog)() = nullptr;
    // The application's low-resolution pass of the effects is switched off (a map has loaded).
    void (*endLowResolutionEffects)() = nullptr;
    // Whether a full-screen screen of the game UI is open (the field is not drawn under it).
    bool (*fullScreenUiOpen)() = nullptr;
    // A gain in the game UI's system log: an item (kind 0) with its count, CP (kind 2) or EP (kind
    // 3) with the amount.
    void (*logGain)(int32_t kind, int32_t value, int32_t count) = nullptr;
    static constexpr int32_t kGainItem = 0;
    static constexpr int32_t kGainCP = 2;
    static constexpr int32_t kGainEP = 3;
    // A pad vibration: the two strengths, the time, the fade-in and the fade-out (used by the
    // leader's controller at a contact).
    void (*vibrate)(float left, float right, float duration, float fadeIn, float fadeOut) = nullptr;
    // The game UI's four screen bars shown or hidden over `time` (type 2 all four) at the depth
    // `size`.
    void (*screenBars)(bool show, float time, int32_t type, float size) = nullptr;
  };

  // The field HUD's minimap, which sits above the field: the minimap manager links itself here
  // when it is made (with mapJumpSpots) and unlinks when it goes.
  struct MinimapLink {
    void* context = nullptr;
    // One minimap frame, run by the field's update.
    void (*update)(void* context, float dt) = nullptr;
    // The minimap lets go of the map being left.
    void (*releaseMapData)(void* context) = nullptr;
    // The load job's minimap items of the new map, once its scene is read and before its scripts
    // load (the field's update is stopped meanwhile).
    void (*setupMapItems)(void* context) = nullptr;
    // The map load's icons of the new map's event boxes.
    void (*mapLoaded)(void* context) = nullptr;
    // A chara's icon joins the minimap; its icon records are marked removed (state 2).
    void (*addChara)(void* context, chara::Actor* chara) = nullptr;
    void (*removeChara)(void* context, const chara::Actor* chara) = nullptr;
    // Opens the map menu; whether it exists now; its result (1: travel to `*spotId`).
    void (*openMapMenu)(void* context) = nullptr;
    bool (*hasMapMenu)(void* context) = nullptr;
    int32_t (*mapMenuResult)(void* context, int32_t* spotId) = nullptr;
    // Queues the notices of the visited map-jump spots not announced yet.
    void (*notifyNewMapJumpSpots)(void* context) = nullptr;
    // A map object's icon joins the minimap through its adapter; its icon records are marked
    // removed (its cell unloads).
    void (*addAdapter)(void* context, minimap::IconAdapter* adapter) = nullptr;
    void (*removeAdapter)(void* context, const minimap::IconAdapter* adapter) = nullptr;
    // The minimap's views of a frame the field draws.
    void (*renderViews)(void* context, vrx::Renderer* renderer) = nullptr;
    // Adds a minimap map for a scene's MiniMap group from its model; the map index, -1 when the
    // model does not load.
    int32_t (*loadMapModel)(void* context, const char* filename, const Scene* scene) = nullptr;
    // The minimap's reveal-all switch: every icon shows whether found or not.
    bool (*revealsAll)(void* context) = nullptr;
    // Clears the minimap's pending refresh of its markers.
    void (*clearPendingRefresh)(void* context) = nullptr;
    // Whether the adapter's icon entry is live and displayed.
    bool (*showsIcon)(void* context, const minimap::IconAdapter* adapter) = nullptr;
  };

  // Seeds the random generator with the whole seconds of the performance counter, reserves the
  // lists' capacities and sets up the field scene.
  Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;
  // Destroys the owned sub-objects, the charas of the registry and those waiting for deletion.
  ~Manager() override;

  // Creates the owned sub-objects in order: the scene renderer (with `renderer`, the field scene
  // filled in), the mini-game manager (not in the application's editor mode), the field scene's
  // camera (the camera manager's), the field camera in camera slot 0, the five scene animation
  // players and the shop menu. Once; the application's load state calls it with its render size
  // and shadow quality.
  void Initialize(const graphics::SceneRenderer::InitParam& renderer);
  // The field camera drives camera slot 0 (with collision) and the event camera slot 1; the
  // destructor takes them out again. Initialize calls it.
  void InstallCameras();
  bool IsInitialized() const { return initialized_; }
  // One field frame (fieldmap_manager_frame.cpp).
  void Update(const UpdateContext& context);
  // Puts the field scene's camera values in force on the thread that runs the cameras: at once
  // there; a loading-thread job leaves them (a later part replacing an earlier one) for the start
  // of the next Update, which runs before the cameras in its frame.
  void HandOverSceneCamera(const SceneCameraValues& values);
  // The minimap and the field HUD element, through the HUD link.
  void CreateFieldHud();
  // Release: the field HUD goes and the map scripts are forgotten. Reload: the field HUD is made
  // again. The language switch calls it with true, then false.
  void ReloadLocalizedResources(bool release);
  // Every row of the common-effect table into `effects` (fieldmap_manager_effects.cpp).
  void LoadCommonEffects();
  // A full-screen field menu (an unfinished shop, the camp menu, the notebook, the map menu) or
  // the message log covers the field: effects that ask to be are hidden meanwhile.
  bool MenuCoversField() const;

  // Whether the state now running is in its first frame.
  bool IsFirstFrame() const { return stateMachine.GetFramesInState() == 0; }
  // The state of the top level of the stack: the one that runs next; -1 while a state pushed or
  // requested there has not run yet.
  int32_t GetCurrentState() const { return stateMachine.GetCurrentState(); }
  // Pushes a state over the current one. A fifth level is refused with an error message (false),
  // so that the caller can undo what it set up for the state.
  bool PushState(int32_t state);
  // Pushes `lower`, then `upper` over it, or neither (false, logged).
  bool PushStates(int32_t lower, int32_t upper);

  // The list at the current index, or null when the index is out of range.
  Party* GetCurrentParty();
  // Whether a job of the field on the loading thread (a map load, a party application) may be
  // writing the party lists: from its queueing on the update thread until the frame that sees it
  // done. The update thread reads the lists again from then on.
  bool PartyListsInJob() const { return loadJobId != 0; }
  // The first look point or event box of the map's lists whose name equals `name` byte for byte;
  // null when none has it.
  LookPoint* FindLookPoint(const char* name) const;
  EventBox* FindEventBox(const char* name) const;
  // Requests a map change (fieldmap_manager_map_change.cpp): ignored while `busy` is not 0. The
  // map name must be a bare file name of at most 31 characters (lower-cased); any other is
  // refused with a message and nothing jumps. Flag 0x2 makes the title menu, which names the map.
  // A plain jump leaves the stack [13, 12, 10] (fade-out, loading cancel, map load); 0x20
  // re-initialises the current map (state 16); 0x40 hands the jump to "system.ExecuteWarp".
  void MapJump(const char* map, const char* entry, const vmath::Vector3& position, float yaw, uint32_t flags);
  // Whether a jump to `map` would load a map: a bare name whose scene file ("scene/<name>.json",
  // lower-cased) the content holds, loose or in a pack.
  static bool MapExists(const char* map);
  // Jumps to a map-jump spot: of the spot's rows the first of the current place's area, else its
  // first row; recorded as jumpScriptArgument, then MapJump to the row's map, position and facing
  // with flags 0x4001 (0x4021 on the current map). False when the spot has no row.
  bool FastTravel(uint32_t travelId);
  // Runs "system.MapJumpAfterCallScript" with the low 30 bits of jumpScriptArgument; true when it
  // answers non-zero.
  bool MapJumpAfterCallScript();
  // The loading-thread job of a map change: the old scene cleaned up, the new one, its scripts,
  // party and leader placement.
  void LoadMapASync();
  // The re-initialisation's placement of the leader and the followers at the entry.
  void PlaceLeaderAtEntry();
  // False while an event shows the event camera before it has placed that camera and applied it
  // once: the grid streaming and the charas' delayed loads wait for the view the event sets up.
  // Charas an event waits for load regardless, with an error that the camera comes first.
  bool EventCameraPlaced();
  // Whether the camera manager shows the event camera's slot now.
  static bool EventCameraActive();
  // Probes the ground under the field player's chara at once, as its ground following does, and
  // rewrites the chara's ground record; the height of the ground in *outHeight (when given) on a
  // hit. False without a chara or ground below it.
  bool RefreshPlayerGround(float* outHeight);
  // The field camera after a map load or a re-initialisation: behind the leader, or from the
  // arrival direction of the ladder the leader arrives on; the leader and the camera manager's
  // current slot are updated at once.
  void PlaceCameraOnArrival();
  // The party at the end of a map load: followers of a plain change warp beside the leader, every
  // member's swaying bones settle, scenario flag 4 follows the place's bit 0, and the leader and
  // then each follower put their weapons away as the arrival's area wants.
  void SettlePartyOnArrival();
  // The box a change arrives at: without ladder flags the first exit named `entry`, with them the
  // first ladder of that name; else the first exit without a destination map, else the first exit;
  // null without exits.
  static EventBox* ChooseArrivalBox(const vrx::Array<EventBox*>& boxes, const char* entry, uint32_t flags);
  // Sorts a loaded actor into the field's registries by its type.
  bool RegisterLoadedActor(vrx::Actor* actor);
  // Keeps the heavy resources of an actor of the map being left for a return to it: one more
  // cache reference each, listed in retainedResources: a terrain's model and its LOD models, a map
  // object's or a plant's model, a light probe's cube map.
  bool RetainSceneResources(vrx::Actor* actor);
  // Applies the save image's chara records (kCharaRecordCount of them): a record flagged 0x4
  // creates its chara, one of kind 2 finds its party member, and the chara takes its saved
  // placement. Only kinds 0 to 3 and 6 with ids outside the local range are applied; the others
  // are skipped with a message.
  void ApplySavedCharas(const uint8_t* records);
  // The four party lists of a loaded image, and its current-list index when it names one of them
  // (else logged and the index kept).
  void RestoreSavedParties(const savedata::GameSaveData& image);
  // The quest records of a loaded image into the quest book.
  static void RestoreSavedQuests(const savedata::GameSaveData& image, quest::QuestBook* book);
  // The field's part of a save image (fieldmap_manager_save_image.cpp): the map's name when the
  // image has no scene name yet, the leader's pose, the camera angles, the party lists and their
  // index, the battle's gauges while a player is on the field, and, under the chara-list lock,
  // the NPCs and party members (at most 512) and the battle's monster areas' spawn records and
  // kept monsters.
  void WriteSaveImage(savedata::GameSaveData& image);
  // Pauses the game (UI groups 0x100 go on) and pushes field state 5, which makes and runs the
  // message-log menu; false (logged, nothing paused) when the stack has no level left for it.
  bool OpenMessageLogMenu();
  // Takes ownership of the field scene (deleting the one before); null drops it.
  void SetScene(Scene* newScene);
  Scene* GetScene() const { return scene_; }
  // The scene shown in place of the field scene while an S-craft space is up; null otherwise.
  Scene* activeSceneOverride = nullptr;
  // The vertical ground ray into the field scene: from `up` above the position down over `down`,
  // the nearest hit of the mask ignoring `ignored`. *outHit (when given) always gets the kept hit;
  // on a hit *outHeight gets its height.
  bool RayCastGround(const vmath::Vector3& position, float* outHeight, vrx::collision::HitResult* outHit, float up,
                     float down, uint32_t mask, const vrx::Actor* ignored) const;
  // Runs a function of the map scripts on the script manager's first named thread (argument words
  // in script form); false when none defines it, or while that thread is busy.
  bool CallMapScriptFunction(const char* name, const uint32_t* arguments, uint32_t count);
  // The scene under the place reference (placeReferenceMode) becomes the active scene, blended
  // over `blendTime` (negative: 1 outside events, cutBlendFactor during one); its place row, or
  // the field scene's when nothing is under the reference. Null while scenario flag 12 is set.
  const datatable::PlaceTableData* UpdateActivePlace(float blendTime);
  // The frame's place update: on entering another place (outside events and battles) runs
  // "system.OnChangePlace"(old id, new id), eases the camera distance over the blend time and
  // marks the place's jump spots; the player takes the place's parameter and flags.
  void UpdatePlace(float blendTime);
  // The same at once after a map load or an event: the notices run whenever the place differs.
  void RefreshPlace();
  // After the tables were read again (the text language changed): the scenes copy their place
  // rows anew, since the old copies name strings of the table let go; the place in force is
  // forgotten when its scene no longer has a row.
  void RetakePlaceRows();
  // Tests the map's live event boxes at points along the move (4 a unit, at most 100; `from` once
  // for no move), each point set on the ground within 1.5 of it, nearest box first.
  void CheckEventBoxesAlongMove(const vmath::Vector3& from, const vmath::Vector3& to, int32_t mode);
  // The navigation path serving a position: the only one of the map, else the first (list order)
  // with a node in the position's cell within its height tolerance, else the last whose volume
  // holds the position; null for none.
  const vrx::SceneNavigationPath* FindNavigationPathAt(const vmath::Vector3& position) const;
  // Continues the loaded save: a map jump to the save's map with load mode 1. The name follows
  // MapJump's rule; a refused name leaves the load mode as it was.
  void LoadFromSaveData(const char* mapName);
  // Marks the current place's map-jump spots visited (scenario flag 6000 + id; rows with flag 0x1
  // are not counted by entering) and has the minimap queue the notices of new spots.
  void MarkVisitedJumpSpots();
  // Sets the alpha of every placed effect without drive flag 0x2 at once to: scene-draw flag ×
  // scene colour alpha × its luminance (clamped to 0..1) × factor; 0 for those with drive flag
  // 0x1 while a battle runs.
  void DrivePlacedEffects(bool battleActive, float factor);
  // The frame's factor for DrivePlacedEffects: 0 in the S-craft space and while a turn battle
  // stands at its area's stage point (kDisplayStagePoint), 1 otherwise.
  float PlacedEffectFactor() const;
  // Display flags; both kDisplayStagePoint bits are set while a turn battle is moved to its area's
  // stage point.
  static constexpr uint32_t kDisplayStagePoint = 0x02 | 0x20;
  uint32_t displayFlags = 0;

  // ---- Environment, group and party changes; light tweens (fieldmap_manager_changes.cpp) ----
  // Ignored while busy. Id 0xFE takes the running event's environment from its event-table row
  // (outside an event or without a row: an error message and nothing else); 0xFF changes
  // nothing. Otherwise busy = 0x4 and states 17 and 15 are pushed (neither, with busy undone,
  // when the stack has no room for both).
  void ChangeEnvironment(uint32_t id);
  // Adds the group's record, or sets the bool of the record it has.
  void RequestGroupChange(vrx::SceneTreeGroupNode* group, bool set);
  // With nothing busy and changes recorded: busy = 0x10 and states 18 and 15 pushed; false when
  // nothing was asked or the stack is full (busy undone).
  bool RequestApplyGroups();
  // With nothing busy: stores the flags, sets busy bit 0x8 and pushes state 20. False, with
  // nothing requested, otherwise.
  bool RequestPartyApplication(uint32_t flags);
  // Makes the field's charas agree with the selected party list (fieldmap_party_apply.cpp):
  // creates, converts and destroys charas, keeps the places of those that stay, replaces a leader
  // that may not lead, binds the followers and refreshes every member's costume. Flags:
  // kPartyApply*.
  void ApplyPartyCharas(uint32_t flags);
  static constexpr uint32_t kPartyApplyWhenChanged = 0x1;
  static constexpr uint32_t kPartyApplyCostumesOnly = 0x4;
  static constexpr uint32_t kPartyApplyFaceLeader = 0x8;
  static constexpr uint32_t kPartyApplyNoFadeIn = 0x10;
  static constexpr uint32_t kPartyApplyCostumesFirst = 0x40;
  // Makes the next leading member that can lead the leader, the places swapped; false when none
  // (or only one leading member) can.
  bool SwitchLeaderToNext();
  // Makes the following member of that id the leader (the places swapped on request); false when
  // it is not a follower of the first four slots or cannot stand.
  bool ChangeLeader(uint32_t chrId, bool swapPlaces);
  // The marker events of the map's NPCs (the NPC table fills them); each NPC picks its own.
  vrx::Array<chara::MarkerEvent> markerEvents;
  // Eases the first point or spot light actor of the field scene (child scenes included) with
  // that name to `intensity` times its base values; false when none has the name. Easing -1 keeps
  // the light's easing.
  bool SetDynamicLightIntensity(const char* name, float intensity, float time, int32_t easing);
  // Every light tween advances by dt; the lights take base × multiplier.
  void UpdateLightTweens(float dt);

  // ---- The frame's parts (fieldmap_manager_frame.cpp) ----
  // Only the S-craft scene while it is up; else the light tweens, then the field scene.
  void UpdateSceneAndLights(float dt);
  // The ordered state step of the charas (skipped while scenario flag 21 is set).
  void UpdateCharasSerial(float dt);
  // The model step of the charas, one job per chara over a snapshot of the list.
  void UpdateCharasParallel(float dt);
  // The centre of grid streaming: the place reference (the leader, a chara, or the camera).
  void UpdateGridFocus();
  // Scales the scene's grid bounds by the render quality's distance scale when it changed (or
  // always when forced).
  void ApplyGridScale(bool force);
  // The grid wait of states 14 and 15: grids streamed around the focus; true once they are there.
  bool UpdateLoadGridWait();
  // Starts the delayed load of a delay-loaded chara that is not loaded yet and waits for it (the
  // chara joins the charas the field waits for) when the load could be started.
  void WaitCharaLoad(chara::Actor* chara);
  // Whether the field still waits for a chara's delayed load (its own or another caller's).
  bool HasCharaLoadWaits();
  // Whether a row of the current map's NPC table with that id has its scenario-flag condition met
  // (the first row of the id that holds decides); false without a table.
  bool IsNpcRowActive(uint32_t id) const;
  // The light level the player light gives the placed effects: the luminance of the renderer's
  // player-light colour (clamped to 0..1) × its intensity × its switch; 0 in the S-craft space.
  float ComputePlayerLightLevel() const;
  // What the field kept of the map being left: placed effects, plants, light tweens, group changes, the
  // object-operation records and the wind sources; the minimap releases its data of the map.
  void ReleaseMapRegistries();
  // The map load's steps over the new field scene: every map object, plant and effect actor of the
  // scene (child scenes too) outside the grid cells is registered (RegisterObjectActor), the
  // minimap takes the icons of the map's event boxes, and the field camera's distance is set at
  // once to GetCameraCharaDistance.
  void SetupLoadedMap();

  // ---- The chara registry (fieldmap_manager_charas.cpp) ----
  // Creates and registers a chara, or answers the registered chara of a non-local id (logged,
  // `onCreated` not called). Local ids (22000-22011) need an owner and are unique per owner only
  // (22010 is the owner's sub chara); a refusal is logged and answers null. The chara is set up
  // (loaded now unless `mode` is DelayLoad); `onCreated` runs with it before it is shown and joins
  // the minimap. Script commands call it on the loading thread too: the chara then joins the scene
  // with the next update, as in mode 2, since the scene's actor list is the update thread's.
  chara::Actor* CreateChara(uint32_t chrId, uint32_t kind = 0, CharaCreateMode mode = CharaCreateMode::Immediate,
                            const char* assetName = nullptr, const char* statusName = nullptr,
                            uint32_t extraFlags = 0, uint32_t nameId = 0xFFFF, chara::Actor* owner = nullptr,
                            std::function<void(chara::Actor*)> onCreated = {}, chara::Actor* sourceChara = nullptr);
  // A monster (kind 3) bound to its status row. Id 0xFFFF takes the first free id of 60000 to
  // 60998; null when none is free, when an explicit id is registered, or (logged) when the status
  // table has no such row.
  chara::Actor* CreateMonster(const char* statusName, CharaCreateMode mode, uint32_t chrId);
  // The registered chara with that id, or null; looked up under the chara-list lock.
  chara::Actor* FindChara(int32_t chrId);
  // Destroys a chara: every holder forgets it and it is deleted now, or disabled and deleted
  // later (its threads or its load still run, it is called from its own script, the scene or
  // the charas are updating). On the loading thread it only leaves the lists and is queued.
  // Destroying an owner destroys its local charas. Null does nothing.
  void DestroyChara(chara::Actor* chara, bool calledFromOwnScript = false);
  // Charas whose load has ended forget the destroyed ones they were told of; then the queued charas
  // whose threads and loads have ended (and that no chara has still to forget) are deleted,
  // stage-0 entries first getting the full destruction. Takes the chara-list lock itself. Nothing
  // moves while a job of the field's state stack runs on the loading thread: that job (a map load,
  // a party application) sets the player's chara and the followers that a destruction clears.
  void ProcessPendingDestroys();
  // The first follower controller whose chara is `chara` (the player's is not searched); null.
  CharaInterface* FindCharaInterface(const chara::Actor* chara) const;
  // The leader controller, then the follower controllers in list order: at most kMaxPartyCharas
  // into `out`, their count. None, with a message, while a turn battle runs.
  uint32_t GetPartyCharas(CharaInterface** out);
  // The field frame of every follower, in list order.
  void UpdateFollowers(float dt);
  // Deletes every follower controller of the chara, keeping the order of the rest.
  void RemoveFollowerOfChara(const chara::Actor* chara);
  // Appends a scene actor to be removed from the scene and deleted at the start of the next
  // update, unless it is queued already.
  void QueueSceneRemoval(vrx::Actor* actor);
  // Releases every carried resource through the resource cache and empties the list.
  void ReleaseCarriedResources();
  // Releases every resource of the list through the resource cache and empties it.
  static void ReleaseResourceList(vrx::Array<vrx::ResourceBase*>& list);
  // A chara's model is being replaced (released true before the old one goes, false after the new
  // one loaded, also when the load failed): the field's effects and the scene renderer's node
  // followers on its nodes let go and bind again by node name; a follower whose node the new model
  // lacks ends.
  void OnCharaModelReplaced(chara::Actor* chara, bool released);

  // ---- Map flow, places and map objects ----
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
  // Replays the recorder's effect-actor records onto a placed effect and its drive flags.
  void ApplyEffectActorOperations(vrx::VFXActor* actor);
  // ---- The map's field monsters (fieldmap_manager_monsters.cpp) ----
  // Hands the monster rows whose conditions hold to their areas; unless restoring (mode 1 never
  // restores; a load from save data restores from the loaded save), lets "system.SetRandomMonstetFlag"
  // decide the random monster flags and marks one of the areas with special rows as holding them.
  // A save made on this map gives the areas' counters and the monsters that were present back:
  // the loaded save on a load from save data, else, after a jump with kJumpRestoreMonsters, the
  // copy of the save's field records taken at the jump (forgotten once used or not).
  // Then every area takes the current place and, during an event, runs its respawn step. Nothing
  // while the running event forbids monsters.
  void SetupMapMonsters(int32_t mode);
  // Hands one row to the area it names: false for a null row, a row whose scenario flags do not
  // hold, an excluded row, a row whose defeat flag is set, a row the area has, or a missing area
  // (logged).
  bool AddMonsterRowToArea(const datatable::MonsterSettingParam* row);
  // A save's monster blocks applied to the battle manager's listed areas: each entry record
  // (AreaEntryRecordLayout::kCount of them) gives its area's entry the saved counters, each field
  // monster record in use (FieldMonsterRecordLayout::kCount) is recreated by its area. Records of
  // unknown areas, entry indices outside the area's entries and rows outside the table restore
  // nothing.
  static void RestoreMonsterRecords(const uint8_t* areaEntries, const uint8_t* monsterRecords);
  // Opens shop `shopId` for the NPC (null: none) with the layout group mask, then starts
  // "system.ShopMenuOpen" with the shop id on script thread `threadId`, the NPC as its owner.
  // False when the shop does not open or the function does not start (logged).
  bool OpenShopMenu(chara::Actor* npc, int32_t shopId, int32_t threadId, int32_t option);
  // Prepares the shop screen for a shop served by the NPC or the shop counter (either may be
  // null), making the screen first when there is none; false without the shop link or for a shop
  // the tables lack.
  bool PrepareShopMenu(chara::Actor* npc, const void* counter, uint32_t shopId, uint32_t layoutGroupMask);
  // The NPC the open shop screen serves; null while no shop shows.
  chara::Actor* GetShopNpc() const;
  // A shop screen shows (from its opening to its end).
  bool IsShopShowing() const { return shopMenu != nullptr && !shopMenu->IsFinished(); }
  // Deletes the shop screen.
  void DestroyShopMenu();

  // ---- The map object registry (fieldmap_manager_devices.cpp) ----
  // An actor the map load or a loading grid cell brings: a map object joins the lists of its
  // object type and flags (a treasure box and a break object take their table rows, a missing row
  // logged and such a break object not listed; a heal machine gets its look point; its minimap
  // icon is registered when its behaviour wants one), a plant with flag 0x200 joins
  // runtimeGrowPlants, an effect actor joins playerLightEffects (twice when registered twice).
  // Other actors are ignored.
  void RegisterObjectActor(vrx::Actor* actor);
  // Undoes it when the actor's cell unloads: the actor leaves every list that holds it, whatever
  // its flags are now; the look point of its behaviour is destroyed, the active mirror forgotten
  // and its minimap icons marked removed; the player forgets it as talk and examine target and as
  // its look point's bound actor, and every chara's map-object link to it is reset. Answers 0.
  int32_t UnregisterObjectActor(vrx::Actor* actor);
  // A run-time look point in the field scene at the position, with its radius and height, listed
  // in runtimeLookPoints; null without a scene.
  LookPoint* CreateLookPoint(const char* name, const vmath::Vector3& position, float radius, float height);
  // Empties every list of the registry (the scene they point into goes) and forgets the mirror.
  void ClearObjectRegistry();
  // The break object's row of the break-object table for (map name, object name) and its game
  // flag, handed to its behaviour; false, logged, without a row.
  bool SetupBreakObject(ObjectActor* object);
  // Takes the look point out of the look-point list and the field scene and deletes it.
  void DestroyLookPoint(LookPoint* point);

  // ---- The NPC table, field items and drops (fieldmap_manager_npc_table.cpp) ----
  // Makes the field's NPCs agree with the rows of the map's NPC table ("table/t_npc_<map>") that
  // hold now: NPCs whose row no longer holds go (unless an open shop or the party keeps them), new
  // rows make delay-loaded NPCs, changed rows re-bind or re-create theirs, a row's look point
  // follows its NPC, and a load from save data puts the NPCs at their saved places. Nothing while
  // the running event forbids NPC placement.
  void ApplyNpcTable();
  // The NPCs and run-time look points pick their marker events and markers again.
  void RefreshTalkEvents();
  // Re-creates the pickup points ("dropitem<n>") of the current map's field items whose flags
  // show them, each with its sparkle.
  void SetupFieldItems();
  // Hides (alpha 0) or shows the sparkles of the field item points.
  void SetFieldItemEffectsHidden(bool hidden);
  // Drops between countA and countB rewards of a kind at the position, each named by the script
  // function `itemFunction` ("script.function", run with the kind): sepith (kind 4) counts and
  // logs at once, other kinds fly to the player as drop items. The number dropped.
  int32_t SpawnDrops(const vmath::Vector3& position, int32_t countA, int32_t countB, int32_t kind,
                     const char* itemFunction);
  // Every drop item still flying ends (a story event begins); their rewards are granted.
  void DisposeDropItems();
  // The field frame's choice of the NPC the leader may talk to (the player's talkTarget) and the
  // look point it may examine (the player's lookPoint), with their markers; the nearer of the two
  // keeps its prompt. Targets and markers are withdrawn during a turn battle (fieldmap_manager_
  // interaction.cpp).
  void UpdateInteractionTargets();
  // Every chara's battle side steps by dt under the chara-list lock: its results of the frame
  // become damage pop-ups and its combat entity advances (the play states' last battle step).
  void UpdateBattleObjects(float dt);
  // The side the next drop item launches to; it alternates with every drop.
  uint8_t dropItemSide = 0;

  // ---- The camp menu and the notebook (fieldmap_manager_menus.cpp) ----
  // False while a camp menu is open, or when scenario flag 8 (or flag 33 for tab 9) forbids it
  // (sound effect 10019), without a camp-menu link (logged once), or when the stack has no level
  // left for state 3 (logged); otherwise pushes state 3, makes and opens the menu on the tab with
  // the close script `parameter` through the link, and pauses the game.
  bool OpenCampMenu(int32_t menuId, const char* parameter);
  // False while a notebook is open, for types 0-3 whose scenario flag (63-66) is not set (sound
  // effect 10019), without a notebook link (logged once), or when the stack has no level left for
  // state 6 (logged); otherwise pushes state 6, makes and opens the notebook through the link and
  // pauses the game.
  bool OpenNoteMenu(int32_t type, int32_t value);
  // The open notebook's result flags; 0 when none is open.
  uint32_t GetNoteMenuResultFlags() const;
  // Deletes the open camp menu and notebook; the manager's destruction runs it.
  void DestroyMenus();
  // The note shortcut panel beside the minimap (notemenu::NoteShortcut), which sits above the
  // field: the application installs the link while the panel exists. States: 0 hidden, 1 showing,
  // 2 shown (its page keys read), 3 hiding. The player's hold shows and hides it. Without a link
  // the field keeps the state itself: a showing panel is shown and a hiding one hidden on the next
  // step, so that the note keys and the first-person toggle come back once the hold ends.
  struct NoteShortcutLink {
    void (*show)() = nullptr;
    bool (*hide)() = nullptr;
    // A map load: hidden at once.
    void (*reset)() = nullptr;
    void (*update)(float dt) = nullptr;
    int32_t (*state)() = nullptr;
    // The pivot's turn of a show or a hide is running.
    bool (*turning)() = nullptr;
  };
  NoteShortcutLink noteShortcutLink;
  static constexpr int32_t kNoteShortcutClosed = 0;
  static constexpr int32_t kNoteShortcutOpening = 1;
  static constexpr int32_t kNoteShortcutOpen = 2;
  static constexpr int32_t kNoteShortcutClosing = 3;
  // The unlinked state.
  int32_t noteShortcutState = kNoteShortcutClosed;
  int32_t NoteShortcutState() const {
    return noteShortcutLink.state != nullptr ? noteShortcutLink.state() : noteShortcutState;
  }
  bool IsNoteShortcutTurning() const { return noteShortcutLink.turning != nullptr && noteShortcutLink.turning(); }
  // Once per field frame, right after the field's state step.
  void StepNoteShortcut(float dt) {
    if (noteShortcutLink.update != nullptr) {
      noteShortcutLink.update(dt);
    } else if (noteShortcutState == kNoteShortcutOpening) {
      noteShortcutState = kNoteShortcutOpen;
    } else if (noteShortcutState == kNoteShortcutClosing) {
      noteShortcutState = kNoteShortcutClosed;
    }
  }
  void OpenNoteShortcut() {
    if (noteShortcutLink.show != nullptr) {
      noteShortcutLink.show();
    } else if (noteShortcutState == kNoteShortcutClosed) {
      noteShortcutState = kNoteShortcutOpening;
    }
  }
  // False when the panel was hidden already.
  bool CloseNoteShortcut() {
    if (noteShortcutLink.hide != nullptr) return noteShortcutLink.hide();
    if (noteShortcutState == kNoteShortcutClosed) return false;
    noteShortcutState = kNoteShortcutClosing;
    return true;
  }
  void ResetNoteShortcut() {
    if (noteShortcutLink.reset != nullptr) noteShortcutLink.reset();
    noteShortcutState = kNoteShortcutClosed;
  }
  // Cleans up and deletes the title menu.
  void DestroyTitleMenu();
  // After the title ended with `result`: the bars and the menu background go, then 1 starts a new
  // game ("system.NewGame" with empty parties), 2 and 3 the loaded save's map, anything else the
  // title again.
  void EndTitle(int32_t result);

  // ---- The field renderer's side of the frame (fieldmap_renderer.h) ----
  // The field draws its scene while it has one and its renderer is set up; otherwise the
  // application asks the renderer for an empty frame.
  bool RendersField() const { return scene_ != nullptr && sceneRenderer.IsInitialized(); }
  // The render hook of the application's pre-render step (main thread, fieldmap_manager_render.cpp):
  // detects a camera cut, hands the camera to the UI and the effects, and decides whether the field
  // scene is drawn this frame: not during a map load or an environment, group or party job (grids
  // streaming after a load are drawn) nor under a full-screen UI screen. A drawn frame takes
  // sceneRenderBusy (only when no loading-thread job holds it), gathers the scene and prepares
  // the renderer with the application's view record; EndSceneDraw gives the lock back once the
  // render step has drawn. A frame not drawn only steps the menu background.
  void RenderField(vrx::Renderer* target, const ViewRecord& view);
  // Whether the last RenderField holds the scene for drawing (the render step draws it).
  bool IsSceneDrawn() const { return sceneDrawHeld_; }
  // The field scene's gathering calls it: the nearest mirror seen from its front becomes
  // activeMirror with its reflected camera, the player light follows the camera, and the enabled
  // wind sources join the accumulator.
  void GatherRenderInputs(graphics::SceneAccumulator* accumulator);
  void EndSceneDraw();
  // Fades the menu background (the screen-capture filter) in or out over `time` with one of its
  // three variants; fading in asks for a capture of the field while the cover rises. The filter is
  // the renderer's, which draws it on the main thread while the frame's update runs: the request
  // is kept (the last of a frame wins) and the next render preparation, which runs apart from the
  // update, applies it (ApplyPendingMenuBackground, run first by RenderField).
  void SetMenuBackgroundEffect(bool on, float time, int32_t variant);
  void ApplyPendingMenuBackground();

  // ---- Event and battle hooks (fieldmap_manager_events.cpp) ----
  // The small field HUD element as the field sees it: its state (0 closed, 3 closing) and the
  // callback told of a state change; the HUD fills it when it makes the element.
  struct HudElement {
    static constexpr int32_t kStateClosed = 0;
    static constexpr int32_t kStateClosing = 3;
    int32_t state = kStateClosed;
    void (*onStateChange)(void* context, int32_t oldState, int32_t newState) = nullptr;
    void* context = nullptr;
  };
  // PrepareFieldForBattle's flag: fade out the map objects that hide during battles.
  static constexpr uint32_t kBattleHideObjects = 0x8;
  static constexpr float kBattleFadeTime = 0.25f;
  // The event manager's calls around an event of `kind` (1 a story event, which takes the field
  // over; after 4 and 6 the place settings are applied again; others only withdraw markers).
  // Without `flag` the end of a story event also re-establishes the camera.
  void OnEventBegin(uint32_t kind, bool flag);
  void OnEventEnd(uint32_t kind, bool flag);
  // A turn battle starts on the field: the party takes battle stance, and with flags 0x8 the map
  // objects that hide during battles fade out; blockers let the battle through.
  void PrepareFieldForBattle(uint32_t flags);
  // The battle of `kind` ended: the party and the map objects come back.
  void RestoreFieldAfterBattle(uint32_t kind);
  // False when the field HUD element is closed; true when it is closing or is now told to close.
  bool CloseFieldHudElement();
  // A scene animation player lets go of its effects and, with `restoreCamera`, of the camera;
  // an index beyond the players does nothing.
  void ReleaseMayaScene(uint32_t index, bool restoreCamera);
  // The off-screen screens the player's camera drove go back to their own camera data.
  void ReleaseMayaSceneScreens(uint32_t index);
  // The off-screen views that show the scene's camera take the current camera again; an index
  // beyond the players does nothing.
  void ReturnMayaSceneCamera(uint32_t index);
  // Installs (or removes) the field's side of the charas' combat hooks.
  static void InstallCombatLink(bool install);
  HudElement fieldHudElement;

  // What the field tells the battle HUD, which sits above it: set up its party plates. Installed
  // at start-up (application/links/application_party_table_link.h); null does nothing.
  static inline void (*setupPartyPlates)(bool keepFaces) = nullptr;
  // What a map change that is not a plain one asks of the active voices, which sit above the
  // field: every slot freed, then the story voices the save data kept queued again. The
  // active-voice manager installs it while it exists.
  static inline void (*resetActiveVoices)() = nullptr;
  // The active voices' step, once a frame of the field (unless it is busy).
  static inline void (*updateActiveVoices)(float dt) = nullptr;

  // ---- Calls at the end of a map load ----
  static constexpr uint32_t kMaxMapLoadedCallbacks = 32;
  struct MapLoadedCallback {
    void (*call)(void* context) = nullptr;
    void* context = nullptr;
  };
  // Adds a call for the end of the map load under way (or the next); false for a null call, and
  // (logged) when kMaxMapLoadedCallbacks wait already.
  bool AddMapLoadedCallback(void (*call)(void* context), void* context);
  // The end of a map load runs every waiting call once, in order (those added meanwhile too),
  // then forgets them.
  MapLoadedCallback mapLoadedCallbacks[kMaxMapLoadedCallbacks];
  uint32_t mapLoadedCallbackCount = 0;

  // ---- Members ----
  StateMachine stateMachine;
  // The map's scripts in load order; the script manager owns them.
  vrx::script::Script* mapScripts[kMaxMapScripts] = {};
  uint32_t mapScriptCount = 0;
  // The map being shown and the one a change goes to (lower case), the map whose heavy resources
  // are retained, and the hash of the current name (0xFFFFFFFF for none).
  vrx::StaticString<32> currentMapName;
  vrx::StaticString<32> nextMapName;
  vrx::StaticString<32> previousMapName;
  uint32_t mapNameHash = 0xFFFFFFFFu;
  // The request of the change under way, kept until it ends.
  vrx::StaticString<64> entryName;
  vmath::Vector3 jumpPosition{0.0f, 0.0f, 0.0f};
  float jumpYaw = 0.0f;  // radians
  uint32_t jumpFlags = 0;
  // The save's field records as they were at a jump with kJumpRestoreMonsters, which the monster
  // set-up of the map reached restores from; null otherwise.
  std::unique_ptr<savedata::FieldMonsterSnapshot> monsterRestoreCopy;
  // The snapshot of the game a jump with kJumpChapterSave builds (made at the first such jump).
  std::unique_ptr<savedata::GameSaveData> jumpImage;
  // The fast-travel spot handed to "system.MapJumpAfterCallScript"; -1 none.
  int32_t jumpScriptArgument = -1;
  MapLoadMode loadMode = MapLoadMode::Normal;
  // The title screen while it is up (owned).
  title::Menu* titleMenu = nullptr;
  // Every registered field chara in creation order; charas, pendingSceneCharas,
  // pendingDestroys, updateSnapshot and loadWaitCharas are read and written under charaListLock.
  vrx::Array<chara::Actor*> charas;
  vrx::Array<chara::Actor*> pendingSceneCharas;
  vrx::Array<PendingDestroy> pendingDestroys;
  vrx::Array<chara::Actor*> updateSnapshot;
  vrx::Array<chara::Actor*> loadWaitCharas;
  // Charas taken out while the main thread drew a frame gathered with them (their models may
  // still be read): each is deleted by the first update after a render preparation that no
  // longer gathers it. Under charaListLock.
  struct DeleteAfterDraw {
    chara::Actor* chara = nullptr;
    uint32_t preparation = 0;
  };
  vrx::Array<DeleteAfterDraw> deletesAfterDraw_;
  std::atomic<uint32_t> renderPreparations_{0};
  // The map's look points and event boxes; the field scene owns the actors.
  vrx::Array<LookPoint*> runtimeLookPoints;
  vrx::Array<EventBox*> eventBoxes;
  // The map's navigation paths in load order; the field scene owns them.
  vrx::Array<NavigationPathActor*> navigationPaths;
  vrx::Array<GroupChange> noLoadGroupChanges;
  vrx::Array<PlacedEffect> playerLightEffects;
  vrx::Array<vrx::Actor*> pendingSceneRemovals;
  vrx::Array<LightTween> lightTweens;
  // Resources kept alive across a change; released through the resource cache.
  vrx::Array<vrx::ResourceBase*> carriedResources;
  vrx::Array<vrx::ResourceBase*> retainedResources;
  // The place row of the active scene (owned by that scene); null in none.
  const datatable::PlaceTableData* currentPlace = nullptr;
  // 0 on the frame of a camera cut: what blends over frames starts afresh (the active-scene
  // blend during events among them); back to 1 after a scene change.
  float cutBlendFactor = 1.0f;
  // CheckEventBoxesAlongMove's work list; it keeps its capacity from frame to frame.
  struct EventBoxDistance {
    EventBox* box = nullptr;
    float distance = 0.0f;
  };
  vrx::Array<EventBoxDistance> eventBoxWork;
  Party parties[kPartyListCount];
  uint32_t partyIndex = 0;
  Player player;
  // The follower controllers of the party members walking behind the leader (owned).
  Follower* followers[kMaxFollowers] = {};
  uint32_t followerCount = 0;
  // The chara whose positions go to the save data's trail of recent positions (0xFFFF: the
  // player's).
  uint32_t trailCharaId = 0xFFFF;
  // The field camera's distance, look offset and pitch; camera slot 0 while initialised.
  CameraController fieldCamera;
  // Camera slot 1 while initialised: the camera of events.
  EventCameraController eventCamera;
  graphics::SceneRenderer sceneRenderer;
  // The graphics options changed (the option menu, before the new record replaces the previous
  // one). The renderer's parts can be made again only while nothing draws, so the change is kept
  // and the next render preparation, on the thread that renders, re-creates what it needs; changes
  // before then fold into one from the first previous record to the last current one.
  void ApplyGraphicsOptionSettingIfChanged(const graphics::RenderQuality& previous,
                                           const graphics::RenderQuality& current);
  // Applies the kept change (RenderField runs it first).
  void ApplyPendingGraphicsOptions();
  // The menu background's kept request (SetMenuBackgroundEffect).
  struct MenuBackgroundRequest {
    bool pending = false;
    bool on = false;
    float time = 0.0f;
    int32_t variant = 0;
  };
  MenuBackgroundRequest menuBackgroundRequest;
  // The application's render size for a rendering scale (Application::ApplyRenderingScale); null
  // does nothing.
  void (*applyRenderingScale)(float scale) = nullptr;
  // The kept change: the record before it and the one after; both under the application's mutex,
  // which the update and the render preparation hold.
  graphics::RenderQuality pendingQuality[2];
  bool graphicsOptionsPending = false;
  FieldComposition composition;
  SecondRenderer secondRenderer;
  // What scripts did to the map's objects, replayed when they load again.
  ObjectOperationRecorder objectOperations;
  // Scene animation players, also in the field scene's slots 0-4; owned, made by Initialize.
  vrx::MayaScenePlayer* mayaScenePlayers[kMayaScenePlayerCount] = {};
  // The camp menu, the message log and the notebook while they are open (owned; made, stepped and
  // deleted through their links); null when closed.
  campmenu::CampMenu* campMenu = nullptr;
  messagelog::MessageLogMenu* messageLogMenu = nullptr;
  menu::MenuBase* noteMenu = nullptr;
  // The notebook openings refused by their page's flag, and the type of the last (-1 none); a
  // watcher tells each refusal by the count.
  uint32_t noteMenuRefusals = 0;
  int32_t refusedNoteType = -1;
  // The shop screen (owned, through ShopMenuLink), made by Initialize or the first shop opened;
  // null while no link is installed. Stepped with its children once a frame in the field state.
  menu::MenuBase* shopMenu = nullptr;
  WindManager wind;
  // Owned; made by Initialize (not in editor mode). Also the mini-game singleton while it lives.
  minigame::Manager* minigames = nullptr;
  std::mt19937 random;
  uint32_t placeReferenceMode = kPlaceAtLeader;
  chara::Actor* placeReferenceChara = nullptr;
  // The environment of a pending environment change.
  uint32_t requestedEnvironment = 0;
  // The argument of the pending party application.
  uint32_t partyApplyArgument = 0;
  // The loading-thread job the current job state waits for; 0 none.
  uint32_t loadJobId = 0;
  // The field step of the last update.
  float frameTime = 0.0f;
  // The charas' per-frame smoothing weight: min(real frame time × 60, 1) × 0.05.
  float frameWeight = 0.05f;
  // The render quality whose distance and LOD scales the static batches read (the application's);
  // null reads both as 1.
  const graphics::RenderQuality* renderQuality = nullptr;
  // The scene renderer's shadow pass, once per rendered frame: the field scene's static batches
  // prepare with this frame's camera, view-projection and interaction colliders.
  void PrepareStaticBatches(vrx::Renderer* renderer);
  // Every "FieldTerrain" actor of the map, in load order; the scene owns them.
  vrx::Array<TerrainActor*> terrains;
  // Every "Path" actor of the map, in load order; the scene owns them.
  vrx::Array<PathActor*> paths;
  // kFlagTerrainStayLow and kFlagTerrainStayHigh hold the map's terrain at one detail.
  uint32_t flags = 0;
  // Field work in progress (kBusy* bits).
  uint32_t busy = 0;
  // While a loading-thread job may be rewriting the scene, what reads its collision on the update
  // thread (the cameras' sweeps and ground probes) keeps out of it.
  bool IsSceneChanging() const { return (busy & kBusySceneJobs) != 0; }
  // Held by the render hook while it draws the field scene and by a loading-thread job while it
  // changes the field scene, so that the two never overlap.
  vrx::SpinLock sceneRenderBusy;
  // The frames prepared for drawing so far: what an update takes out of the drawn world while a
  // frame is drawn beside it may be freed once this count has moved on from its value then.
  uint32_t GetRenderPreparations() const { return renderPreparations_.load(); }
  // Raised to at least 2 when the cells around the focus have loaded and lowered by 1 every
  // rendered frame; while above 0 the charas snap their smoothed model bounds and the static
  // batches their values instead of easing them.
  int32_t historySkipFrames = 0;
  // How much of a frame eased values take: all of it while the history frames are skipped, else
  // the frame weight.
  float HistoryBlend() const { return historySkipFrames > 0 ? 1.0f : frameWeight; }
  // The history blend of the frame being drawn, taken when it was prepared: the next frame's
  // update changes the frame weight and the skipped frames while the render thread draws.
  float renderHistoryBlend = 1.0f;
  // The last player-light level given to the placed effects.
  float playerLightLevel = 1.0f;
  // The common effects (ids 1 to 4999); owned, made by Initialize.
  EffectController* effects = nullptr;
  // Set while the charas update (serially or in parallel): nothing is deleted meanwhile.
  std::atomic<bool> parallelUpdateRunning{false};
  // Set by the end of a map load on the update thread; the render hook resets the scene
  // renderer's per-map state before it draws the next frame.
  std::atomic<bool> rendererResetPending{false};
  // Set by the grid wait once the cells around the focus are loaded.
  uint8_t gridsReady = 0;
  // The sphere grids are streamed around: centre and radius 5.
  vmath::Vector4 gridFocus{0.0f, 0.0f, 0.0f, 5.0f};
  float gridScale = 1.0f;
  uint32_t gridQueryFlags = 0;
  plat::RecursiveMutex charaListLock;
  // Guards the follower list's entries and count: the party's charas are applied on the loading
  // thread while the field's update removes the follower of a chara it destroys. Held only over
  // the list itself, never while a chara is made or loaded.
  plat::Mutex followerListLock;
  // Reset at the end of every played frame; the second is set by a UI animation callback.
  uint8_t frameFlags[2] = {};
  // Bit 0 of the application's pause flags: a field menu holds the world still.
  bool worldPaused = false;
  // The application's pause switch (Application::SetPause); null does nothing.
  void (*setPause)(uint32_t flags, uint32_t uiGroupMask) = nullptr;
  PendingRecord pending;
  // The scene of a battle's S-craft space while it is up; the battle sets and clears it. Not
  // owned.
  vrx::Scene* scraftScene = nullptr;
  // Set for one frame by a click on the message window's fast-forward icon; the field update
  // clears it every frame.
  uint8_t highSpeedRequest = 0;
  FadeParameter fadeParameter;
  // The map-jump variant of the place the player is in; 0 in none.
  uint8_t placeJumpVariant = 0;
  // The fast-travel lists of the field HUD's minimap, which links them; null while the field has
  // no minimap.
  minimap::MapJumpSpots* mapJumpSpots = nullptr;
  // Set at the end of every map load from the event manager's chain-skip test: a chain of events
  // skipped as a whole passes through the map, which skips its re-initialisation and its events.
  uint8_t chainSkipping = 0;
  // Set while the player clicked the HUD's message-log button.
  uint8_t logButton = 0;
  // The event manager's delay-load-wait flag, which the delay-load wait keeps up to date;
  // linked by the event side, null when not linked.
  uint8_t* eventDelayLoadWait = nullptr;
  int32_t loadingStage = 0;
  // Told by DestroyChara before the chara is deleted, so that no list keeps a dangling pointer
  // (the event manager).
  void (*charaDestroyedListener)(void* context, chara::Actor* chara) = nullptr;
  void* charaDestroyedContext = nullptr;
  MinimapLink minimapLink;
  HudLink hudLink;
  ShellLink shellLink;
  // The camera rotation of a load from save data (zeros when the save's was not finite); the field
  // camera applies it.
  vmath::Vector3 savedCameraRotation{0.0f, 0.0f, 0.0f};
  // The page the message log opens at: set by the save data as lines are logged (0 messages, 1
  // active voices); a title jump sets 0.
  uint32_t messageLogMode = 0;
  static inline const ScriptLink* scriptLink = nullptr;
  // The registered map objects by object type and flags (RegisterObjectActor); the field scene
  // owns them.
  vrx::Array<ObjectActor*> doorObjects;
  vrx::Array<ObjectActor*> breakObjects;
  // The route searches of the field's AI charas; owned, made by the constructor (null without
  // memory).
  NaviManager* naviManager = nullptr;
  vrx::Array<ObjectActor*> healMachines;
  vrx::Array<ObjectActor*> type6Objects;
  // Types other than doors and break objects with flag 0x100 or 0x10000000.
  vrx::Array<ObjectActor*> flaggedObjects;
  vrx::Array<ObjectActor*> mirrorObjects;
  vrx::Array<ObjectActor*> blockerObjects;
  // The registered plants with flag 0x200; the field scene owns them.
  vrx::Array<PlantActor*> runtimeGrowPlants;
  // The mirror the last gathering chose (null: none) and the camera reflected in it.
  ObjectActor* activeMirror = nullptr;
  vrx::Camera mirrorCamera;
  // The light that follows the camera while enabled.
  vrx::PointLight playerLight;
  // While active, the charas are culled against these six planes (a, b, c, d; inside where
  // a x + b y + c z + d >= 0) in place of the camera's.
  struct ExtraViewBox {
    bool active = false;
    vmath::Vector4 planes[6] = {};
  } extraViewBox;

  // ---- Follower formation (fieldmap_follower_follow.cpp) ----
  // Counts every re-pick of a follower's formation spot; its pseudo-random phase comes from it.
  uint32_t followerRepickCounter = 0;

 private:
  // The state functions (fieldmap_manager_states.cpp, _menus.cpp and _changes.cpp).
  static void StateTitle(Manager* self, const UpdateContext& context);
  static void StateField(Manager* self, const UpdateContext& context);
  static void StateCampMenu(Manager* self, const UpdateContext& context);
  static void StateMapMenu(Manager* self, const UpdateContext& context);
  static void StateNoteMenu(Manager* self, const UpdateContext& context);
  static void StateMessageLog(Manager* self, const UpdateContext& context);
  static void StatePartyDown(Manager* self, const UpdateContext& context);
  static void StateGameOver(Manager* self, const UpdateContext& context);
  static void StateFadeOut(Manager* self, const UpdateContext& context);
  static void StateFadeIn(Manager* self, const UpdateContext& context);
  static void StateCancelLoading(Manager* self, const UpdateContext& context);
  static void StateLoadMap(Manager* self, const UpdateContext& context);
  static void StateLoadGrid(Manager* self, const UpdateContext& context);
  static void StateReinitMap(Manager* self, const UpdateContext& context);
  // StateLoadMap's first frame and its end once the job is done.
  void CleanupScene();
  void FinishMapLoad();
  // The leader at the entry of the new map, and the place under it (LoadMapASync).
  void PlaceLeaderAfterLoad(EventBox* arrival);
  // The new map's place row (the map's own, sub-area empty); scenario flag 4 follows its bit 0. A
  // map without one is logged unless its name begins with 'a'.
  void FindPlaceAfterLoad();
  // The place hook "system.OnChangePlace"(old id, new id) and the camera distance eased over the
  // blend time (at once for 0 or less).
  void AnnouncePlaceChange(const datatable::PlaceTableData* place, float blendTime);
  // The place becomes current (scenario flag 4 follows its flag 0x1 when it changed); its jump
  // spots are marked when asked.
  void EnterPlace(const datatable::PlaceTableData* place, bool changed, bool markSpots);
  // Runs a script function through the script link; false when it is missing.
  bool CallScript(const char* name, const int32_t* arguments = nullptr, uint32_t count = 0, int32_t* result = nullptr,
                  vrx::script::Script* script = nullptr);
  void SetScenarioFlag(uint32_t flag, bool set);
  // The frame-rate limit the change lowered, back on the framework and the device.
  void RestoreFrameRate();
  // The clean-up's step on the place rows of the map left and the next one: the next one's flag
  // 0x200 lets its cut plants grow back (a normal change), a left place flagged 0x20 for a next
  // one flagged 0x40 keeps the left map's heavy resources (jump flag 0x80).
  void ApplyPlaceChangeFlags();
  // A load from save data: the achievements whose scenario flags (900 and on) the save holds are
  // reported again.
  void ReunlockSavedAchievements();
  static void StateWaitGrids(Manager* self, const UpdateContext& context);
  static void StateChangeEnvironment(Manager* self, const UpdateContext& context);
  static void StateApplyNoLoadChangedGroups(Manager* self, const UpdateContext& context);
  static void StateApplyPartyCharas(Manager* self, const UpdateContext& context);
  // The job states' common pattern: the first frame queues `work` on the loading thread (group
  // 1, priority 0; it waits for the scene to be free of drawing and does nothing when
  // cancelled); once the job is done the busy bit is cleared, `close` runs and the state pops.
  void StepJobState(uint32_t busyBit, const std::function<void()>& work, void (Manager::*close)());
  void CloseEnvironmentChange();
  void CloseGroupChanges();
  void ClosePartyApplication();
  // Step 16 of the frame: the grids around the focus and the charas' delayed loading.
  void UpdateGridsAndDelayLoads();
  // The full destruction of a chara off the loading thread (DestroyChara's steps 1-16).
  void DestroyCharaNow(chara::Actor* chara, bool calledFromOwnScript);
  // Removes the chara from the field scene (with its tree node) and deletes it, or, while a frame
  // is drawn, queues the delete for after that frame (deletesAfterDraw_).
  void DeleteChara(chara::Actor* chara);
  // Deletes the queued charas whose frame has been drawn (all of them with `all`).
  void DeleteCharasAfterDraw(bool all);
  // Whether a chara whose load runs has still to forget `chara`; under charaListLock.
  bool AwaitsForget(const chara::Actor* chara) const;
  // Puts in force what loading-thread jobs left for the cameras (HandOverSceneCamera).
  void TakeSceneCameraHandOver();

  // A chara that has to forget a destroyed one once its load on the loading thread is over.
  struct PendingForget {
    chara::Actor* chara = nullptr;
    const chara::Actor* removed = nullptr;  // kept alive until every forget of it is done
  };

  Scene* scene_ = nullptr;
  bool initialized_ = false;
  // Under charaListLock.
  vrx::Array<PendingForget> pendingForgets_;
  // The framework's frame-rate limit before a map change lowered it; 0 while not lowered.
  uint32_t savedFrameRateLimit_ = 0;
  // Whether the main thread holds sceneRenderBusy for the frame's drawing.
  bool sceneDrawHeld_ = false;
  // What loading-thread jobs left for the cameras (HandOverSceneCamera); under cameraHandOverLock_.
  vrx::SpinLock cameraHandOverLock_;
  SceneCameraValues pendingCamera_;
  // The merge sort's buffer of the serial update; it keeps its capacity from frame to frame.
  vrx::Array<chara::Actor*> sortBuffer_;
};

inline constexpr char kMessageBadMapName[] = "fieldmap: the map name %s is not a bare name of at most 31 characters; no jump";
inline constexpr char kMessageSceneLoadFailed[] = "fieldmap: the scene %s could not be loaded; the map is empty";
inline constexpr char kMessageCameraRotationNan[] = "savedata camera rotation is nan";
inline constexpr char kMessagePlaceNotFound[] = "地名が見つかりません。 map=(%s)";
inline constexpr char kMessageLeaderNotPlayable[] =
    "パーティリーダーが非プレイアブルです。パーティリーダーを設定できません。（chrid=%d）";
inline constexpr char kMessageLeaderReplaced[] =
    "パーティリーダーが非プレイアブルです。自動でパーティリーダーを設定します。（chrid=%d -> chrid=%d）";
inline constexpr char kMessageLocalPartyMember[] = "fieldmap: the party member %d has a local id; it gets no chara";
inline constexpr char kMessageEnvironmentOutsideEvent[] =
    "イベント実行中ではないのにMAP_ENV_EVENTを使用して環境を変更しようとしています";
inline constexpr char kMessageStateStackFull[] = "fieldmap: state %d not pushed, the state stack is full";
inline constexpr char kMessageLocalCharaNoOwner[] = "ローカルキャラの所有キャラが指定されていません(chrid = %d)";
inline constexpr char kMessageLocalCharaExists[] = "指定したローカルキャラは既に存在します(chrid = %d)";
inline constexpr char kMessageCharaExists[] = "指定したキャラは既に作成済みです(chrid = %d, name = %s)";
inline constexpr char kMessageMonsterStatusMissing[] = "CreateMonster：ステータスIDがt_statusに見つかりません。(%s)";
inline constexpr char kMessageCharaDestroyed[] = "キャラ破棄(0x%llx):%d(%s)";
inline constexpr char kMessagePartyInTurnBattle[] = "fieldmap::Manager::GetPartyCharas Cant Use TurnBattle";
inline constexpr char kMessageMonsterAreaMissing[] = "モンスターエリアが見つかりません(%s)";
inline constexpr char kMessageLoadWaitBeforeCamera[] = "NPCの読み込み待ちはカメラを設定してから行ってください";
inline constexpr char kMessageMapLoadedCallbacksFull[] =
    "fieldmap: %u calls wait for the map load already; one more is dropped";

}  // namespace tenvo::fieldmap
