// A map object: an actor of type "MapObject" placed on the field map (doors, chests, props). This
// is the part the map commands and the operation recorder drive: its flag word and how the actor
// follows it, its placement, its alpha fade, its animation controller and the ani scripts run on
// its own script thread. Scene-file reading, behaviours, models and effects come with the field
// map; what is not built yet logs so and does nothing.
#pragma once

#include <cstdint>

#include "core/graphics/static_mesh_batch.h"
#include "core/scene/scene_actor.h"
#include "core/vrx_array.h"
#include "core/vrx_string.h"
#include "core/vrx_tween.h"
#include "fieldmap/fieldmap_static_mesh_batch.h"

namespace vrx::script {
class Thread;
}

namespace tenvo {
class AnimationController;
class EffectController;
}

namespace tenvo::fieldmap {

class ObjectActor;
class ObjectBehavior;
class SceneGrid;

// The script side of map objects, which sits above the field map: installed by the script module.
struct ObjectScriptLink {
  // Runs an ani-script function on the object's own thread (see ObjectActor::PlayAniScript).
  void (*playAniScript)(ObjectActor* object, const char* function, float a, float b, int32_t flags,
                        vrx::script::Thread* caller) = nullptr;
  // Runs a function synchronously with the object as its thread's object; false when it did not run.
  bool (*callFunction)(ObjectActor* object, const char* function) = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallObjectScriptLink(const ObjectScriptLink* link);

class ObjectActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0xD8C17076u;
  static constexpr uint32_t kTypeId = 33;
  // Object flag bits the object itself follows.
  static constexpr uint32_t kFlagStaticInstance = 0x10;
  static constexpr uint32_t kFlagNoCollision = 0x200;
  static constexpr uint32_t kFlagNoDraw = 0x400;
  static constexpr uint32_t kFlagDisabled = 0x800;  // no collision, drawing or update
  static constexpr uint32_t kFlagRemoved = 0x4000;  // no collision or drawing
  static constexpr uint32_t kFlagOutOfBatch = 0x40000000u;
  // Behaviour kinds.
  static constexpr uint32_t kKindDoor = 1;
  static constexpr uint32_t kKindBreakObject = 2;
  static constexpr uint32_t kKindHealMachine = 3;
  static constexpr uint32_t kKindTBox = 5;
  // Ani-script flags.
  static constexpr int32_t kAniRestart = 0x1;
  static constexpr int32_t kAniDefaultA = 0x2;
  static constexpr int32_t kAniDefaultB = 0x4;
  static constexpr int32_t kAniDefaultFlags = 0x8;

  ObjectActor();
  // Deletes the animation controller and the ani-script thread.
  ~ObjectActor() override;

  const char* GetTypeName() const override { return "MapObject"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // Advances the alpha fade and the animation, then the placement.
  void Update(float dt) override;

  // Sets and clears bits of the flag word, then OnFlagsChanged.
  void ChangeObjectFlags(uint32_t set, uint32_t clear);
  // Makes the actor follow the flag word: 0x200, 0x800, 0x4000 stop collision; 0x400, 0x800,
  // 0x4000 stop drawing; 0x800 stops the update. The behaviour is told last.
  void OnFlagsChanged(uint32_t oldFlags, uint32_t newFlags);
  // A static instance (0x10) leaves the static batch (0x40000000) first. The position is the
  // current and the previous one; the rotation is built from Euler angles in order 0.
  void SetPosition(float x, float y, float z);
  void SetRotation(float x, float y, float z);
  void SetScale(float x, float y, float z);
  // A fade from the current alpha to `alpha` over `time` seconds; 0 or less sets it at once;
  // easing -1 keeps the previous easing.
  void SetAlpha(float alpha, float time, int32_t easing);
  // Drawn only while the alpha is above 0.
  bool IsAlphaVisible() const { return alpha.current > 0.0f; }
  // Through the script link: runs the function on the object's own thread with (a, b, flags),
  // not restarting it while it runs unless flags has 0x1; bits 0x2, 0x4 and 0x8 take a, b and
  // flags from the function's declared defaults.
  void PlayAniScript(const char* function, float a, float b, int32_t flags, vrx::script::Thread* caller);
  // Through the script link; false when the function did not run.
  bool CallFunction(const char* function);
  // Lights of the object's model (empty name: all); false without a model or the light.
  bool SetAttachedLightEnable(const char* light, bool on);
  // Adds the object's static instances to `batch`; comes with the static instances: logs and
  // adds nothing.
  void SetupStaticMeshBatch(vrx::StaticMeshBatch* batch, vrx::StaticMeshBatch::SetupContext& context,
                            const SceneGrid* grid);
  // The object's effect controller (no load slots: it plays the common effects), made on first use.
  void CreateEffectController();
  bool HasEffectController() const { return effectController != nullptr; }
  // Places the effect of `key` on the node of the object's model (its root for an empty name):
  // SetTransform, then with `attach` AttachNode. False without a model, a controller, the node
  // (logged) or the effect.
  bool PlaceEffect(int32_t key, const vmath::Vector3& position, const vmath::Vector3& radians,
                   const vmath::Vector3& scale, const char* node, uint32_t flags, bool attach);
  // Stops the instance of the effect of `key` with `mode`; nothing without one.
  void StopEffect(int32_t key, int32_t mode);

  uint32_t objectFlags = 0;
  vrx::StaticString<128> modelPath;
  // Behaviour kind: 1 door, 2 break object, 3 healing device, 5 treasure box; 0 none.
  uint32_t kind = 0;
  // The behaviour of that kind; owned, null for none.
  ObjectBehavior* behavior = nullptr;
  // Sets the kind and replaces the behaviour with a new one of that kind (none for other kinds).
  void SetObjectType(uint32_t type);
  // Owned; null for an object without animations.
  AnimationController* animation = nullptr;
  // The thread ani scripts run on; owned, created on first use by the script side.
  vrx::script::Thread* aniThread = nullptr;
  vrx::Tween<float> alpha;
  EffectController* effectController = nullptr;  // owned; null until an effect plays
  // Set while the object's model waits for delayed loading.
  uint8_t waitingForDelayLoad = 0;
  // One per static instance added to a batch, for its edits.
  vrx::Array<StaticMeshEditHandle> staticEditHandles;
};

inline constexpr char kMessageObjectNotFound[] = "マップオブジェクトが見つかりません(obj = %s)";
inline constexpr char kMessageNotHealMachine[] = "オブジェクトの種類が回復装置に設定されていません(obj = %s)";
inline constexpr char kMessageClipFailed[] = "マップオブジェクトのアニメクリップの再生に失敗(obj = %s, %s)";
inline constexpr char kMessageLightNotFound[] =
    "マップオブジェクトにアタッチされているライトが見つかりません(obj = %s, light = %s)";
inline constexpr char kMessageNodeNotFound[] = "マップオブジェクトのノードが見つかりません(obj = %s, node = %s)";
inline constexpr char kMessageCannotAttachEffect[] = "マップオブジェクトにエフェクトをアタッチできません(obj=%s)";
inline constexpr char kMessageCannotPoseEffect[] = "マップオブジェクトのエフェクトの姿勢を設定できません(obj=%s)";
inline constexpr char kMessageNoObjectScriptLink[] = "fieldmap: the map object script link is not installed (%s)";
inline constexpr char kMessageNoStaticInstances[] = "fieldmap: map object static instances are not built yet (%s)";
inline constexpr char kMessageNoModelLights[] = "fieldmap: map object model lights are not built yet (%s)";

}  // namespace tenvo::fieldmap
