// The S-craft space: the separate scene an S-craft is staged in. It holds the default space and
// one extra space a script loads by name, switches the game's active scene, the renderer's scene,
// its shadow-map cache and the camera settings over to a space and back, moves the battle's actors
// between the scenes and releases an extra space once it is left. What it does to the scenes, the
// renderer and the camera goes through SCraftSpaceLink, which the application installs.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Actor;
}
namespace tenvo::fieldmap {
class Scene;
}

namespace tenvo::battle {

// A loaded space: its scene and the shadow-map cache attached to it; both null when not loaded.
struct SCraftSpaceScene {
  fieldmap::Scene* scene = nullptr;
  void* shadowCache = nullptr;
  bool IsLoaded() const { return scene != nullptr; }
};

struct SCraftSpaceLink {
  // Makes a scene with its own shadow-map cache and reads the file at `path` into it (a missing
  // file leaves it empty); false when nothing could be made.
  bool (*loadScene)(const char* path, SCraftSpaceScene* out) = nullptr;
  // Takes the actors out of the scene, cleans it up and destroys it, and releases its cache.
  void (*releaseScene)(SCraftSpaceScene& space, vrx::Actor* const* movedActors, uint32_t count) = nullptr;
  // The script manager's S-craft-space flag.
  void (*setSpaceFlag)(bool on) = nullptr;
  // The field scene (its active child when it has one); the renderer's shadow-map cache and its
  // switch (under the render device's lock, the cached shadows marked dirty); the three settings
  // of the current camera.
  fieldmap::Scene* (*fieldScene)() = nullptr;
  void* (*rendererShadowCache)() = nullptr;
  void (*setRendererShadowCache)(void* cache) = nullptr;
  void (*readCamera)(uint32_t (&settings)[3]) = nullptr;
  void (*writeCamera)(const uint32_t (&settings)[3]) = nullptr;
  // The space takes the stage: its frame state cleared, the current camera given to it and its
  // children, the field's first scene player, the field's active-scene override and the renderer,
  // and the field scene makes it its active scene.
  void (*showSpace)(fieldmap::Scene* space, fieldmap::Scene* field) = nullptr;
  // Under the field's actor lock while a turn battle runs: each field actor that goes into the
  // space (every one but the placed NPCs that are not in the battle) is handed to `add`, which
  // moves it into the space scene.
  void (*forEachActorToMove)(void (*add)(vrx::Actor* actor, void* user), void* user) = nullptr;
  void (*addActor)(fieldmap::Scene* space, vrx::Actor* actor) = nullptr;
  // Under the actor lock: the actors leave the space scene and its root's list.
  void (*removeActors)(fieldmap::Scene* space, vrx::Actor* const* actors, uint32_t count) = nullptr;
  uint32_t (*actorCount)(fieldmap::Scene* space) = nullptr;
  // The field takes the stage again: the renderer's scene and the override back, the saved scene
  // active again with its light probe, the shadows dirty and the renderer refreshed.
  void (*showField)(fieldmap::Scene* saved) = nullptr;
  // The sepith pick-ups follow the scene now shown; called on entering and on leaving.
  void (*refreshSepith)() = nullptr;
  // An event runs or a menu opened from the field is up.
  bool (*eventOrMenu)() = nullptr;
  void (*refreshRenderer)() = nullptr;
  // The battle position of the battle's monster area (its second one when the area asks); false
  // without an area.
  bool (*skillSpaceCentre)(vmath::Vector3* out) = nullptr;
  // The ground under a point (a ray from 1.5 above, 1000 down, collision mask 64); false on no hit.
  bool (*groundHeight)(const vmath::Vector3& position, float* height) = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallSCraftSpaceLink(const SCraftSpaceLink* link);
// The game's link over the space scenes, the field's renderer and its shadow-map cache, for the
// application to install.
const SCraftSpaceLink& GetSCraftSpaceLink();

class SCraftSpace {
 public:
  static constexpr int32_t kStateCount = 3;
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateEntered = 1;
  static constexpr int32_t kStateRelease = 2;
  static constexpr uint32_t kMaxMovedActors = 1536;
  static constexpr uint32_t kPathLength = 32;

  // Loads the default space.
  SCraftSpace();
  // Leaves an active space and releases both spaces.
  ~SCraftSpace();
  SCraftSpace(const SCraftSpace&) = delete;
  SCraftSpace& operator=(const SCraftSpace&) = delete;

  // "scene/" and the name, read into a new space. A name the data-path check refuses or whose path
  // would not fit kPathLength is refused with a level-3 log and nothing is loaded.
  SCraftSpaceScene LoadSpace(const char* name);
  // The script's load of the extra space; refused (logged) while one is still loaded.
  bool LoadExtraSpace(const char* name);
  // The extra space when it is loaded, else the default one, takes the stage; false while a space
  // is active.
  bool Enter();
  // The field takes the stage again; the extra space is released at once during an event or a
  // field menu, else on the next update.
  void Leave();
  void ReleaseExtraSpace();
  // A script's actor joins the space's scene (the entered one, else the loaded extra space) and
  // the moved actors, which the leave takes out again; false without a scene, for an actor listed
  // already and when the list is full.
  bool AddActor(vrx::Actor* actor);
  bool IsActive() const { return active != nullptr; }

  static void StateRelease(SCraftSpace* self, float dt);

  vrx::StateMachine<SCraftSpace, kStateCount> stateMachine;
  vrx::StaticString<32> extraName;
  vrx::Array<vrx::Actor*> movedActors;
  SCraftSpaceScene defaultSpace;
  SCraftSpaceScene extraSpace;
  SCraftSpaceScene* active = nullptr;
  void* savedShadowCache = nullptr;
  fieldmap::Scene* savedScene = nullptr;
  uint32_t savedCamera[3] = {0, 0, 0};
  uint8_t emptyOnEntry = 1;
  // Set: entering through the script turns the scene renderer's S-craft switch off, leaving turns
  // it on again.
  uint8_t optionFlag = 0;
  // 0 while a space is being read, 1 when done.
  std::atomic<uint8_t> spaceLoaded{1};
};

// A body the skill-space arrangement places: where it stands and its radius.
struct SkillSpaceBody {
  vmath::Vector3 position{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
};
// The acting chara and its targets facing each other around `centre` along `forward`, `gap`
// between the chara and the nearest target, each target pushed out from the targets' centre by
// its radius and `spacing`: the chara's spot into out[0], the targets' into out[1..count].
void ArrangeSkillSpace(const vmath::Vector3& centre, const vmath::Vector3& forward, const SkillSpaceBody& chara,
                       const SkillSpaceBody* targets, uint32_t count, float gap, float spacing, vmath::Vector3* out);

inline constexpr char kSCraftDefaultSpace[] = "scraft.json";
inline constexpr char kSCraftScenePrefix[] = "scene/";
inline constexpr char kMessageSCraftSpaceName[] = "battle: the S-craft space name %s is refused";
inline constexpr char kMessageSCraftSpaceLeft[] = "エラー：前回のＳクラ用シーンが残っています";
inline constexpr char kLogSCraftReleaseBegin[] = "Ｓクラ用シーン破棄開始：%s";
inline constexpr char kLogSCraftReleaseEnd[] = "Ｓクラ用シーン破棄終了";
inline constexpr char kMessageSkillSpaceNoTargets[] = "Error: ArrangeCharasInSkillSpace(): targets is empty";

}  // namespace tenvo::battle
