// Actors, the objects placed in a scene, and the process-wide registry of actor types through
// which scenes create them by the hash of their type name. The framework registers its own types
// at start-up and drops the registry at shut-down; the game adds its types in between.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_transform.h"

namespace vrx {

class Actor;
class CapsuleCollider;
class Collider;
class CylinderCollider;
class JSONImpl;
class ModelInstance;
class Scene;
class SceneDataStream;
class SceneRayCastCallback;
class SceneElementsAccumulator;
class SceneTreeNode;
struct JSON;

namespace collision {
class BVH;
class Ray;
struct AABB;
}  // namespace collision

// One registered type. The registry owns the records the framework makes; a record handed to
// RegisterType becomes the registry's as well (allocated with new).
struct ActorTypeInfo {
  using Creator = Actor* (*)();

  const char* typeName = nullptr;  // the value of a scene file's "type"
  const char* icon = nullptr;      // one UTF-8 code point of the editor's icon font
  uint32_t typeHash = 0;           // name hash of typeName
  Creator creator = nullptr;       // null until the type's class supplies one
  uint32_t category = 0;
  uint32_t typeId = 0;
};

// Bits of the actor's flag word. A scene updates, draws and collides an actor whose `hidden` is
// 0 when the first bit of a pair is set and its suppression bit is clear. Environment visibility
// changes the first three only.
inline constexpr uint32_t kActorUpdate = 0x1;
inline constexpr uint32_t kActorDraw = 0x2;
inline constexpr uint32_t kActorCollide = 0x4;
inline constexpr uint32_t kActorNoUpdate = 0x8;
inline constexpr uint32_t kActorNoDraw = 0x10;
inline constexpr uint32_t kActorNoCollide = 0x20;
inline constexpr uint32_t kActorVisible = kActorUpdate | kActorDraw | kActorCollide;

// The base of everything placed in a scene. It owns its main and extra colliders; the colliders of
// its model instance (owned by the instance) collide and answer rays on its behalf as well.
class Actor {
 public:
  // Category of the framework's own types.
  static constexpr uint32_t kBuiltinCategory = 32;

  // Actors come from the framework allocator; `new` yields null when it has none, so a creator
  // returns null then.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  Actor() = default;
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;
  // Releases the colliders.
  virtual ~Actor();

  virtual const char* GetTypeName() const = 0;
  virtual uint32_t GetTypeHash() const = 0;
  virtual uint32_t GetTypeId() const = 0;
  // The icon of the registry entry, "" without one.
  virtual const char* GetTypeIcon() const;
  virtual void* Reserved5() { return nullptr; }
  virtual Transform* GetTransform() { return &transform_; }
  // Shows the actor (flag bits 0-2 set) unless the environment mask of its enclosing groups in
  // its own tree has kSceneMaskLimited and lacks the bit (environment id mod 32), which hides it
  // (bits cleared); then OnVisibilityChanged.
  virtual void ApplyEnvironmentVisibility(uint32_t environmentId);
  // Rebuilds the local matrix; the world matrix is the parent child-scene node's world matrix
  // times it, or it alone in a top-level scene. Then the colliders refresh their world shapes.
  virtual void Update(float dt);
  virtual void Accumulate(SceneElementsAccumulator* accumulator);
  virtual bool Reserved10() { return false; }
  // The ray against the main collider, then each extra collider, every hit going to the callback;
  // then against the model instance's colliders, of which only the nearest hit (the first of
  // equal distances) goes to the callback.
  virtual void RayCast(const collision::Ray& ray, SceneRayCastCallback& callback);
  // Reads "name" (kept when missing), "id", "translation", "rotation" (degrees) and "scale"
  // ((1, 1, 1) when missing). The stream carries binary blocks for the types that have them.
  virtual bool Load(const JSON& object, SceneDataStream* stream);
  // Writes "name", "type", "id", "node_hash" and "outline_order" (with an enclosing group or
  // scene node), then the placement.
  virtual bool Save(JSONImpl& writer);
  virtual bool LoadChildSceneInfo(const JSON& object);
  virtual bool SaveChildSceneInfo(JSONImpl& writer);
  virtual bool HasChildSceneInfo() const { return false; }
  virtual void SetHidden(uint32_t hidden) { hidden_ = hidden; }
  // Called with the flag word before and after a visibility change. The actor counts as hidden
  // when `hidden` is non-zero, kActorCollide is clear or kActorNoCollide is set: its main, extra
  // and model-instance colliders are then disabled, and enabled otherwise. A main collider enabled
  // again starts from where it stands (previous position = position), so that the collision pass
  // does not sweep it from where it was hidden.
  virtual void OnVisibilityChanged(uint32_t oldFlags, uint32_t newFlags);

  // Keeps at most 31 bytes; the hash is that of the whole string, 0xFFFFFFFF for "". A null
  // name changes nothing.
  void SetName(const char* name);
  // The local and world matrices brought up to date at once (Update without the frame's work).
  void RefreshTransform();
  // The main collider; the actor owns it (the one held before is deleted).
  void SetMainCollider(Collider* collider);
  Collider* GetMainCollider() const { return mainCollider_; }
  // Lets go of the main collider without deleting it (an owner that lends its own collider as
  // the main one takes it back); answers it.
  Collider* ReleaseMainCollider();
  // Appends a collider the actor owns from now on; false (and deleted) when there is no room.
  bool AddExtraCollider(Collider* collider);
  // Appends a collider that stays its lender's: the lender takes it back (TakeBackExtraCollider)
  // before it deletes it and before the actor releases its colliders. False when there is no room.
  bool LendExtraCollider(Collider* collider);
  // Takes every entry of `collider` out of the extra list without deleting it.
  void TakeBackExtraCollider(const Collider* collider);
  const Array<Collider*>& GetExtraColliders() const { return extraColliders_; }
  // Takes the collider out of the extra list and deletes it; false (nothing deleted) when the
  // actor does not hold it.
  bool RemoveExtraCollider(Collider* collider);
  // Deletes the main and the extra colliders and forgets the model instance.
  void ReleaseColliders();
  // Grows `box` (the caller initialises it) by the world boxes of the main and extra colliders and
  // by the model instance's collider box; true when anything was added.
  bool ExpandBounds(collision::AABB& box) const;
  // A new axis capsule or cylinder of the radius and height that stands on `offset` (lifted by
  // max(height / 2, radius) for the capsule, height / 2 for the cylinder), follows the actor's
  // transform and names the actor as owner. The caller decides where it goes; null without memory.
  CapsuleCollider* CreateCapsuleCollider(float radius, float height, const vmath::Vector3& offset, uint32_t group,
                                         uint32_t mask);
  CylinderCollider* CreateCylinderCollider(float radius, float height, const vmath::Vector3& offset, uint32_t group,
                                           uint32_t mask);
  // Makes this actor's colliders from the model information's definitions of "usage" 0: the
  // first with "base_flags" bit 0 clear is the main collider (returned; further ones are
  // ignored), each with the bit set an extra collider. They follow the actor's transform with
  // category 1, `group` and `mask`. The instance becomes the actor's model instance and its own
  // colliders name this actor as their owner.
  Collider* AttachModelColliders(ModelInstance* modelInstance, uint32_t group, uint32_t mask);
  ModelInstance* GetModelInstance() const { return modelInstance_; }
  // The colliders of the model instance; empty without one.
  const Array<Collider*>& GetModelColliders() const;
  // Adds the static (category 0) ones of the main, extra and model-instance colliders to the
  // hierarchy as collider entries.
  void CollectStaticColliders(collision::BVH& bvh);

  // The OR of the group flags of the groups enclosing the actor, across child scenes; 0 without a
  // node.
  uint32_t GetGroupFlags() const;

  const ActorTypeInfo* GetTypeInfo() const { return typeInfo_; }
  void SetTypeInfo(const ActorTypeInfo* info) { typeInfo_ = info; }
  const char* GetName() const { return name_.CStr(); }
  uint32_t GetNameHash() const { return nameHash_; }
  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  Scene* GetScene() const { return scene_; }
  void SetScene(Scene* scene) { scene_ = scene; }
  SceneTreeNode* GetTreeNode() const { return treeNode_; }
  void SetTreeNode(SceneTreeNode* node) { treeNode_ = node; }
  SceneTreeNode* GetParentNode() const { return parentNode_; }
  void SetParentNode(SceneTreeNode* node) { parentNode_ = node; }
  int32_t GetGridIndex() const { return gridIndex_; }
  void SetGridIndex(int32_t index) { gridIndex_ = index; }
  uint32_t GetHidden() const { return hidden_; }
  uint32_t GetFlags() const { return flags_.load(std::memory_order_relaxed); }
  // Sets and clears bits of the flag word atomically; returns the word before.
  uint32_t ChangeFlags(uint32_t set, uint32_t clear);

  // Appends the entry; the registry owns it from now on.
  static void RegisterType(ActorTypeInfo* info);
  // Appends the framework's six types: "Basic", "PointLight", "SpotLightActor",
  // "DirectionalLight", "EnvironmentSound" and "VFX" with type ids 0 to 5. The environment sound
  // and the effect actor bring their creators; the others have none until their classes come.
  static void RegisterBuiltinTypes();
  // The first entry with the hash, in registration order; null when none has it.
  static ActorTypeInfo* FindType(uint32_t typeHash);
  // Deletes every entry, empties the registry and releases its storage.
  static void ReleaseTypes();

  static const Array<ActorTypeInfo*>& GetTypes();

 protected:
  // Sets the model instance whose colliders the actor answers for; every change of the colliders
  // an actor holds goes through the actor, so that the scene's actor index learns of it.
  void SetModelInstance(ModelInstance* instance);

  Transform transform_;
  // The model instance whose colliders the actor owns; not owned. Set through SetModelInstance.
  ModelInstance* modelInstance_ = nullptr;

 private:
  const ActorTypeInfo* typeInfo_ = nullptr;
  StaticString<32> name_;
  uint32_t nameHash_ = 0;
  int32_t id_ = 0;
  Scene* scene_ = nullptr;
  SceneTreeNode* treeNode_ = nullptr;    // the actor's own node; null until attached
  SceneTreeNode* parentNode_ = nullptr;  // the group node (or tree root) it is placed under
  int32_t gridIndex_ = -1;               // the grid cell it was loaded with; -1 when not streamed
  uint32_t hidden_ = 0;
  Collider* mainCollider_ = nullptr;
  Array<Collider*> extraColliders_;
  std::atomic<uint32_t> flags_{kActorVisible};
};

}  // namespace vrx
