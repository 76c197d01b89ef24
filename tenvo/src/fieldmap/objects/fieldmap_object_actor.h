// A map object: an actor of type "MapObject" placed on the field map (props, doors, chests,
// mirrors). It reads its keys from the scene, loads, fades and animates its model, carries one
// behaviour by its kind, runs script animations on its own thread, and answers the map commands
// and the operation recorder, whose records are replayed whenever its model loads again.
#pragma once

#include <cstdint>

#include "core/graphics/mesh/static_mesh_batch.h"
#include "core/scene/scene_actor.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_transform.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"
#include "fieldmap/actors/fieldmap_minimap_icon_adapter.h"

namespace vrx {
class Camera;
class MeshInstance;
class MeshPartInstance;
class Model;
class ModelInstance;
class SceneElementsAccumulator;
struct JSON;
}
namespace vrx::script {
class Thread;
}

namespace tenvo {
class AnimationController;
class EffectController;
class ModelPartSet;
}

namespace tenvo::fieldmap {

class ObjectActor;
class ObjectBehavior;
class SceneGrid;

// The script side of map objects, which sits above the field map: installed by the script module.
struct ObjectScriptLink {
  // Runs an ani-script function on the object's own thread (see ObjectActor::PlayScriptAnimation).
  void (*playAniScript)(ObjectActor* object, const char* function, float a, float b, int32_t flags,
                        vrx::script::Thread* caller) = nullptr;
  // Runs a function synchronously with the object as its thread's object; false when it did not run.
  bool (*callFunction)(ObjectActor* object, const char* function) = nullptr;
  // One frame of the object's script thread.
  void (*updateThread)(ObjectActor* object, float dt) = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallObjectScriptLink(const ObjectScriptLink* link);

class ObjectActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0xD8C17076u;
  static constexpr uint32_t kTypeId = 33;
  // Bits of the object's flag word.
  static constexpr uint32_t kFlagNearFadeShader = 0x1;
  static constexpr uint32_t kFlagFarClip = 0x2;
  static constexpr uint32_t kFlagCastShadow = 0x4;
  static constexpr uint32_t kFlagFollowCamera = 0x8;
  static constexpr uint32_t kFlagStaticInstance = 0x10;
  static constexpr uint32_t kFlagInteractionReactive = 0x20;
  static constexpr uint32_t kFlagNoMaterialAnimation = 0x40;
  static constexpr uint32_t kFlagNearFadeAlpha = 0x80;
  static constexpr uint32_t kFlagHideInBattleType = 0x100;
  static constexpr uint32_t kFlagNoCollision = 0x200;
  static constexpr uint32_t kFlagHidden = 0x400;    // no collision or drawing
  static constexpr uint32_t kFlagDisabled = 0x800;  // no collision, drawing or update
  static constexpr uint32_t kFlagSolidInBattle = 0x1000;
  static constexpr uint32_t kFlagDoorKeepOpen = 0x2000;
  static constexpr uint32_t kFlagHiddenForBattle = 0x4000;  // no collision or drawing
  static constexpr uint32_t kFlagInstanced = 0x8000;
  static constexpr uint32_t kFlagMirror = 0x10000;
  static constexpr uint32_t kFlagBoxColliderFromBounds = 0x80000;
  static constexpr uint32_t kFlagReflectionNodes = 0x800000;
  static constexpr uint32_t kFlagHideInBattle = 0x10000000u;
  static constexpr uint32_t kFlagBattleCollisionLifted = 0x20000000u;
  static constexpr uint32_t kFlagTransformDirty = 0x40000000u;  // a static object moved
  static constexpr uint32_t kFlagAnimated = 0x80000000u;
  // Behaviour kinds ("obj_type"); 4 loads as 0 with kFlagHideInBattleType.
  static constexpr uint32_t kKindDoor = 1;
  static constexpr uint32_t kKindBreakObject = 2;
  static constexpr uint32_t kKindHealMachine = 3;
  static constexpr uint32_t kKindHideInBattle = 4;
  static constexpr uint32_t kKindTBox = 5;
  static constexpr uint32_t kKindType6 = 6;
  // Load flags of the model and its LOD models.
  static constexpr uint32_t kModelLoadFlags = 0x1400;
  // Slots of the animation controller.
  static constexpr uint32_t kAnimationSlots = 4;
  // The near fade's range past its start.
  static constexpr float kNearFadeRange = 5.0f;
  // The fade step per frame at 60 frames per second.
  static constexpr float kFadeStep = 0.05f;

  // The minimap asks the object's behaviour for its icon (0 without a behaviour) and takes the
  // object's world position.
  class MiniMapIconAdapter : public minimap::IconAdapter {
   public:
    explicit MiniMapIconAdapter(ObjectActor* object) : minimap::IconAdapter(object), object_(object) {}
    int32_t GetIconId() const override;

   private:
    const ObjectActor* object_;
  };
  // Script-animation flags.
  static constexpr int32_t kAniRestart = 0x1;
  static constexpr int32_t kAniDefaultA = 0x2;
  static constexpr int32_t kAniDefaultB = 0x4;
  static constexpr int32_t kAniDefaultFlags = 0x8;

  // The actor-type registry's creator.
  static vrx::Actor* Create();

  ObjectActor();
  // Unloads the model, then deletes what is left (a controller or thread given without a model).
  ~ObjectActor() override;

  const char* GetTypeName() const override { return "MapObject"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // The base's visibility, then the shadow-caster registration follows it.
  void ApplyEnvironmentVisibility(uint32_t environmentId) override;
  // Model lights, LOD, fades, colour and alpha tweens, effects, behaviour, script thread, model
  // update and mirror plane; nothing without a model instance.
  void Update(float dt) override;
  // The model's lights and instance go to the accumulator while the object is seen.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The placement and the object's keys; then the model unless the object is hidden.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  // Hiding a loaded object disables it and unloads its model; showing it again loads the model,
  // takes back the Disabled bit the hide set, re-applies the flags and replays what scripts did.
  void SetHidden(uint32_t hidden) override;

  // Model life cycle. Without a model path or a loadable model the object lives without model,
  // behaviour or colliders.
  void LoadModel();
  void UnloadModel();
  void SetupMaterials();
  // Every mesh of the model and its LOD levels casts a shadow while CastShadow is set, unless one
  // of its parts' materials says it does not.
  void ApplyShadowFlags();
  // The object's colliders: with Instanced and placements, clones of the model's colliders (and of
  // its first plain collider definition) for every copy, held by `instanceColliderModel`, which
  // becomes the actor's collision model; otherwise the model's own colliders (group 0x80000000,
  // mask 0, the main one static, so that bodies walking into it do not push it), or a box round
  // the model's bounds with BoxColliderFromBounds.
  void SetupColliders();
  // The fade parameters of every mesh instance (main and LOD instances).
  void ApplyFadeParameters();

  // Sets and clears bits of the flag word, then OnFlagsChanged.
  void ChangeObjectFlags(uint32_t set, uint32_t clear);
  // Makes the actor follow the flag word (store the new word first): the collision, draw and
  // update suppress bits, each followed by OnVisibilityChanged, the effects, the material
  // animation state, the shadow registration, the fade parameters, then the behaviour. A hidden
  // actor suppresses all three.
  void OnFlagsChanged(uint32_t oldFlags, uint32_t newFlags);
  // A static instance is marked moved first. Inside a child scene the world values are brought
  // into the child scene's space. The position is the current and the previous one; the rotation
  // is built from Euler angles (radians) in order 0.
  void SetPosition(float x, float y, float z);
  void SetRotation(float x, float y, float z);
  void SetScale(float x, float y, float z);
  // A fade from the current alpha to `alpha` over `time` seconds; 0 or less sets it at once;
  // easing -1 keeps the previous easing.
  void SetAlpha(float alpha, float time, int32_t easing);
  // The same for the colour.
  void SetColor(const vmath::Vector3& color, float time, int32_t easing);
  // Drawn only while the alpha is above 0.
  bool IsAlphaVisible() const { return alpha.current > 0.0f; }
  // What Accumulate hands on: a model instance, not hidden, and a visible alpha after the fade.
  bool IsSeen() const;
  // Through the script link: runs the function on the object's own thread with (a, b, flags),
  // not restarting it while it runs unless flags has 0x1; bits 0x2, 0x4 and 0x8 take a, b and
  // flags from the function's declared defaults.
  void PlayScriptAnimation(const char* function, float a, float b, int32_t flags, vrx::script::Thread* caller);
  // Through the script link; false when the function did not run.
  bool CallFunction(const char* function);
  // Enables or disables the model light of that name (every light for an empty name); false,
  // with nothing changed, when no light was set.
  bool SetLightEnabled(const char* light, bool on);
  // Adds the object's static copies (every accepted part of every level, one copy per placement
  // with Instanced) to `batch` and registers each for later edits. A skin-bound model is logged
  // and adds nothing.
  void SetupStaticMeshBatch(vrx::StaticMeshBatch* batch, vrx::StaticMeshBatch::SetupContext& context,
                            const SceneGrid* grid);
  // The parts a static batch takes: none whose material instance is blended (0xC2), none that
  // casts no shadow while its material animation is off or its state bit 3 is set.
  bool AcceptsStaticPart(const vrx::MeshPartInstance* part) const;
  // The three edits that reach every registered copy (a registration without owner is skipped).
  void SendVisibilityEdit(bool visible);
  void SendColorEdit(float alphaValue);
  // Copy k gets its part's world matrix times placement k.
  void SendTransformEdits();
  // The object's effect controller (no load slots: it plays the common effects), made on first use.
  void EnsureEffectController();
  bool HasEffectController() const { return effectController != nullptr; }
  // Places the effect of `key` on the node of the object's model (its root for an empty name):
  // SetTransform, then with `attach` AttachNode. False without a model, a controller, the node
  // (logged) or the effect.
  bool PlaceEffect(int32_t key, const vmath::Vector3& position, const vmath::Vector3& radians,
                   const vmath::Vector3& scale, const char* node, uint32_t flags, bool attach);
  // Stops the instance of the effect of `key` with `mode`; nothing without one.
  void StopEffect(int32_t key, int32_t mode);
  // With forceRemove the registration is dropped first. The model casts static shadows while it
  // is shown and drawn and none of FollowCamera, NoMaterialAnimation, Hidden, Disabled is set.
  void UpdateShadowCasterRegistration(bool forceRemove);
  // The sphere round the model's bounds against six planes (n . x + d >= 0 inside); false
  // without a model instance.
  bool IsInFrustum(const vmath::Vector4 planes[6]) const;
  // Static instance, not moved or animated, no blended mesh and no effect controller.
  bool IsPurelyStatic() const;
  // The product of the mirror's visibility, the object's alpha and the mirror strength: a mirror
  // of weight 0 reflects nothing.
  float GetMirrorWeight() const { return mirrorVisibility * alpha.current * mirrorStrength; }
  // False while the object is hidden (its flags stop drawing) or its bounds (its position without
  // any) lie outside the camera's frustum.
  bool IsVisibleFrom(const vrx::Camera& camera);

  // The model resource (one cache reference) and the drawn instance; both owned, null without.
  vrx::Model* model = nullptr;
  vrx::ModelInstance* modelInstance = nullptr;
  // "model_path": at most 31 characters, a path only through the resource cache's check.
  vrx::StaticString<32> modelPath;
  uint32_t objectFlags = 0;
  // Behaviour kind ("obj_type"): 1 door, 2 break object, 3 healing device, 5 treasure box; 0 none.
  uint32_t kind = 0;
  // The behaviour of that kind; owned, null for none.
  ObjectBehavior* behavior = nullptr;
  // Sets the kind and replaces the behaviour with a new one of that kind (none for other kinds).
  void SetObjectType(uint32_t type);
  // Owned; made by LoadModel for models of more than one clip.
  AnimationController* animation = nullptr;
  // The thread script animations run on; owned, created on first use by the script side.
  vrx::script::Thread* aniThread = nullptr;
  vrx::Tween<vmath::Vector3> colorTween;
  vrx::Tween<float> alpha;
  EffectController* effectController = nullptr;  // owned; null until an effect plays
  // Extra model parts; owned, null without; released with the model.
  ModelPartSet* modelPartSet = nullptr;
  // Set while the object's model waits for delayed loading.
  uint8_t waitingForDelayLoad = 0;
  // One per static copy added to a batch (every copy of every part of every level), for its edits.
  vrx::Array<StaticMeshEditHandle> staticEditHandles;
  // The placement block: one matrix per copy, relative to the object (Instanced with
  // StaticInstance only).
  vrx::Array<vmath::Matrix4> instanceTransforms;
  // The copies' colliders: their transform records (sized once, the colliders point into them),
  // the mesh instances of their mesh colliders and the instance that holds them; all owned.
  vrx::Array<vrx::Transform> instanceColliderTransforms;
  vrx::Array<vrx::MeshInstance*> instanceColliderMeshes;
  vrx::ModelInstance* instanceColliderModel = nullptr;
  // With ReflectionNodes: one record per mesh carrying mesh flag 0x40 that hangs on a node, for
  // the renderer's mirror pass. `motion` is the identity when built, then after each update the
  // previous node matrix times the inverse of the current one.
  struct ReflectionRecord {
    vmath::Matrix4 node = vmath::Matrix4::Identity();
    vmath::Matrix4 motion = vmath::Matrix4::Identity();
    vrx::MeshInstance* mesh = nullptr;
  };
  vrx::Array<ReflectionRecord> reflectionNodes;
  // "mirror": the plane in object space (normal xyz, offset w).
  vmath::Vector4 mirrorPlane{0.0f, 1.0f, 0.0f, 0.0f};
  // The mirror plane in world space (unit normal, offset along it) and the position it was made
  // at, refreshed every update.
  vmath::Vector4 worldMirrorPlane{0.0f, 0.0f, 0.0f, 0.0f};
  vmath::Vector3 mirrorPosition{0.0f, 0.0f, 0.0f};
  float mirrorVisibility = 1.0f;
  float mirrorStrength = 1.0f;
  MiniMapIconAdapter miniMapIcon{this};
  float nearFadeStart = 0.5f;
  float nearFadeFactor = 1.0f;
  float farClip = 30.0f;
  float farFadeFactor = 1.0f;
  float plantCollisionRadius = 0.0f;
  float plantCollisionStrength = 0.0f;
  int32_t plantCollisionAttr = -1;
  bool hasBlendedMesh = false;
  bool hasAddColorMaterial = false;
  bool modelLoaded = false;
  bool shadowCasterRegistered = false;

 private:
  // The scene's camera eye and view, or false without a camera.
  const vrx::Camera* GetCamera() const;
  // Sets or clears one suppress bit of the actor, then OnVisibilityChanged.
  void Suppress(uint32_t bit, bool on);
  // Shows or hides the effects for the distance fade (only on a change).
  void HideEffectsForFade(bool hide);
  // Instanced with at least one placement.
  bool HasPlacements() const;
  // The reflection records of the model's meshes, and their refresh after an update.
  void BuildReflectionRecords();
  void RefreshReflectionRecords();
  // The copies' colliders, their transform records and mesh instances (deferred release).
  void ReleaseInstanceColliders();
  // Builds the copies' colliders; false when the model has neither a template nor colliders.
  bool BuildInstanceColliders();
  // The callback of one level of SetupStaticMeshBatch, for every copy of every accepted part.
  void SetupStaticInstance(const vrx::StaticMeshBatch::SetupArgs& args, uint32_t level, float lodValue,
                           float largestScale, bool sceneHidden, const vmath::Matrix4& world);

  bool lodAcquired_ = false;
  // Load has run: hiding and showing unload and load the model from then on.
  bool placed_ = false;
  // The hide set Disabled, so showing the object again clears it.
  bool disabledByHide_ = false;
  bool effectsHiddenByFade_ = false;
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
inline constexpr char kMessageSkinBoundStatic[] =
    "スキンバインドされているオブジェクトは静的インスタンスにできません(map = %s, obj = %s)";
inline constexpr char kMessageNoInstancePlacement[] =
    "マップオブジェクトのインスタンス配置情報が見つかりません(name = %s)(id = %d)";
inline constexpr char kMessageStaticMirror[] = "鏡は静的インスタンスにしてはいけません(%s)";

}  // namespace tenvo::fieldmap
