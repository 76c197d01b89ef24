/*
 * Gives scene actors their shared behaviour: placement, flag word, the colliders that answer for
 * them, scene-file fields, and the process-wide list of creatable actor types. Movement flows from
 * the transform's local matrix to its world matrix and from there to the colliders, so the
 * matrices are refreshed first. Main and extra colliders are held by the actor, while the model
 * instance's are only borrowed through its pointer. Changes to which colliders are held report
 * through collision::NoteBoundsChange. Visibility travels from the flag word to the disabled bit
 * of each collider.
 */
#include "core/scene/scene_actor.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "core/collision/collision_bounds_generation.h"
#include "core/collision/collision_bvh.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/collision/collision_vector_ops.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_info.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene.h"
#include "core/scene/scene_collision_util.h"
#include "core/scene/scene_env_sound_actor.h"
#include "core/scene/scene_json.h"
#include "core/scene/scene_light_actor.h"
#include "core/scene/scene_model_actor.h"
#include "core/scene/scene_tree.h"
#include "core/scene/scene_vfx_actor.h"
#include "core/text/vrx_hash.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

// The array is built on the first call, so registration does not depend on the order in which
// static objects of different source files are constructed.
Array<ActorTypeInfo*>& Registry() {
  static Array<ActorTypeInfo*> registry;
  return registry;
}

// One row of the table below. The hash is written out beside the name, and FindType compares
// hashes alone, so changing typeName means changing typeHash with it.
struct BuiltinType {
  const char* typeName;
  const char* icon;
  uint32_t typeHash;
  ActorTypeInfo::Creator creator;
};

// In registration order; the position is the type id.
constexpr BuiltinType kBuiltinTypes[] = {
    {"Basic", "\xEE\xA1\x9D", 0xAE47A5A8u, &BasicActor::Create},                      // U+E85D
    {"PointLight", "\xEE\xA4\x8F", 0xCEDC18A5u, &PointLightActor::Create},             // U+E90F
    {"SpotLightActor", "\xEE\xA4\x8F", 0x1EF37C34u, &SpotLightActor::Create},         // U+E90F
    {"DirectionalLight", "\xEE\x90\xB0", 0x81EA02AFu, &DirectionalLightActor::Create},  // U+E430
    {"EnvironmentSound", "\xEE\x8E\xA1", 0x36E6081Du, &EnvSoundActor::Create},        // U+E3A1
    {"VFX", "\xEE\x8F\xA4", 0xAB1C45AAu, &VFXActor::Create},                          // U+E3E4
};

}  // namespace

// Because this operator is noexcept, a null result makes the new expression skip the constructor
// and yield null instead of constructing at address zero.
void* Actor::operator new(std::size_t size) noexcept { return AllocateMemory(size); }
void Actor::operator delete(void* pointer) noexcept { FreeMemory(pointer); }

// Deletes the held colliders but not the model instance, which is merely forgotten. A lent
// collider still in the extra list would be deleted here too.
Actor::~Actor() {
  ReleaseColliders();
  extraColliders_.Clear();
  name_ = "";
}

const char* Actor::GetTypeIcon() const {
  return typeInfo_ != nullptr && typeInfo_->icon != nullptr ? typeInfo_->icon : "";
}

void Actor::ApplyEnvironmentVisibility(uint32_t environmentId) {
  // An actor without a node of its own is judged from the node it is placed under, so its
  // enclosing groups still count.
  const SceneTreeNode* node = treeNode_ != nullptr ? treeNode_ : parentNode_;
  uint32_t mask = 0;
  // Within the actor's own tree: the walk ends at the tree's root, below any child-scene node.
  for (; node != nullptr; node = node->GetParent()) {
    // Masks are merged, so one limited group makes the actor limited, and a matching environment
    // bit in any enclosing group is enough to show it.
    if (node->GetKind() == kSceneTreeGroupNode) mask |= static_cast<const SceneTreeGroupNode*>(node)->GetMask();
  }
  // Environment ids wrap at 32: id 35 tests bit 3, mask 0x8, the same bit as id 3.
  const bool shown = (mask & kSceneMaskLimited) == 0 || (mask & (1u << (environmentId % 32))) != 0;
  // Only the three visible bits move, so suppression bits survive: 0x0F becomes 0x08 when hidden
  // and 0x0F again when shown.
  const uint32_t before = shown ? ChangeFlags(kActorVisible, 0) : ChangeFlags(0, kActorVisible);
  OnVisibilityChanged(before, GetFlags());
}

namespace {

void SetDisabled(Collider* collider, bool disabled) {
  collider->flags = disabled ? collider->flags | Collider::kFlagDisabled : collider->flags & ~Collider::kFlagDisabled;
}

// A collider of the actor standing on `offset`, lifted by `lift`.
template <typename T>
T* CreateStandingCollider(Actor* actor, Transform* transform, float radius, float height,
                          const vmath::Vector3& offset, float lift, uint32_t group, uint32_t mask) {
  // The collider keeps raw pointers to the actor and its transform, so whoever holds it must not
  // use it after the actor is gone.
  auto* collider = new (std::nothrow) T();
  if (collider == nullptr) return nullptr;
  collider->radius = radius;
  collider->height = height;
  collider->group = group;
  collider->mask = mask;
  collider->transform = transform;
  collider->ownerKind = Collider::kOwnerActor;
  collider->owner = actor;
  // The shape's origin is its middle, so the lift brings its foot to the offset. A cylinder of
  // height 2 at offset y 1 gets its centre at y 2.
  collider->localMatrix = vmath::Matrix4::Translation(vmath::Vector3(offset.x, offset.y + lift, offset.z));
  return collider;
}

}  // namespace

// Answers a shared empty array when there is no instance, so callers can loop over the result
// without a null check.
const Array<Collider*>& Actor::GetModelColliders() const {
  static const Array<Collider*> none;
  return modelInstance_ != nullptr ? modelInstance_->GetColliders() : none;
}

// The matrices come first because the colliders follow transform_; the other order would leave
// them a frame behind. The model instance's colliders are not updated here.
void Actor::Update(float) {
  RefreshTransform();
  if (mainCollider_ != nullptr) mainCollider_->Update();
  for (Collider* collider : extraColliders_) collider->Update();
}

namespace {

// Whether the segment surely passes the collider by: its box misses the collider's bounds. Only
// solids whose bounds are made with their world shape qualify; a mesh's bounds were taken at its
// last update while its test follows the mesh's current matrix, a plane has none, and a collider
// never placed has empty ones. Every ray of a frame meets every dynamic actor, so this keeps the
// cost of a crowded map's ground probes from growing with the square of its charas.
bool SegmentMisses(const collision::AABB& segment, const Collider* collider) {
  if (collider->kind == Collider::kKindMesh || collider->kind == Collider::kKindPlane) return false;
  return !collider->bounds.IsEmpty() && !scene_collision::Overlap(segment, collider->bounds);
}

}  // namespace

void Actor::RayCast(const collision::Ray& ray, SceneRayCastCallback& callback) {
  // Taking the minimum and maximum per axis makes the box valid for any ray direction: from y 5
  // down to y -5 gives the range -5 to 5.
  const collision::AABB segment{collision::MinPerElem(ray.start, ray.end), collision::MaxPerElem(ray.start, ray.end)};
  auto test = [&](Collider* collider) {
    if (SegmentMisses(segment, collider)) return;
    collision::HitResult hit;
    if (collider->RayCast(ray, &hit, false)) callback.OnHit(this, collider, hit);
  };
  if (mainCollider_ != nullptr) test(mainCollider_);
  // The callback runs inside this loop, so it must not add or remove extra colliders of this
  // actor.
  for (Collider* collider : extraColliders_) test(collider);
  // Of the model's colliders only the nearest hit counts: a model's parts overlap, and a ray
  // through it would otherwise report it several times.
  float nearest = FLT_MAX;
  Collider* nearestCollider = nullptr;
  collision::HitResult nearestHit;
  for (Collider* collider : GetModelColliders()) {
    collision::HitResult hit;
    if (SegmentMisses(segment, collider) || !collider->RayCast(ray, &hit, false)) continue;
    const float distance = vmath::Length(hit.position - ray.start);
    if (distance < nearest) {
      nearest = distance;
      nearestCollider = collider;
      nearestHit = hit;
    }
  }
  if (nearestCollider != nullptr) callback.OnHit(this, nearestCollider, nearestHit);
}

void Actor::SetMainCollider(Collider* collider) {
  // Setting the collider already held must do nothing, since the delete below would otherwise
  // destroy it and leave its address in place.
  if (collider == mainCollider_) return;
  delete mainCollider_;
  mainCollider_ = collider;
  collision::NoteBoundsChange();
}

Collider* Actor::ReleaseMainCollider() {
  Collider* released = mainCollider_;
  mainCollider_ = nullptr;
  collision::NoteBoundsChange();
  return released;
}

void Actor::SetModelInstance(ModelInstance* instance) {
  modelInstance_ = instance;
  collision::NoteBoundsChange();
}

bool Actor::AddExtraCollider(Collider* collider) {
  if (collider == nullptr) return false;
  collision::NoteBoundsChange();
  const uint64_t count = extraColliders_.GetCount();
  // PushBack answering the old count means nothing was appended. Ownership has already passed to
  // the actor, so the collider is deleted on failure and the caller must not touch it again.
  if (extraColliders_.PushBack(collider) != count) return true;
  delete collider;
  return false;
}

bool Actor::LendExtraCollider(Collider* collider) {
  if (collider == nullptr) return false;
  collision::NoteBoundsChange();
  const uint64_t count = extraColliders_.GetCount();
  // Unlike AddExtraCollider, a failed append deletes nothing, as the collider still belongs to the
  // lender.
  return extraColliders_.PushBack(collider) != count;
}

void Actor::TakeBackExtraCollider(const Collider* collider) {
  collision::NoteBoundsChange();
  // Going backwards keeps the unvisited indices valid after an erase. With A, B, B and B sought,
  // indices 2 and 1 are erased and A stays at 0. An empty list ends the loop at once.
  for (uint64_t i = extraColliders_.GetCount(); i-- > 0;) {
    if (extraColliders_[i] == collider) extraColliders_.Erase(&extraColliders_[i]);
  }
}

bool Actor::RemoveExtraCollider(Collider* collider) {
  for (Collider*& held : extraColliders_) {
    if (held != collider) continue;
    // After the erase, held no longer refers to the removed entry, so the delete uses the
    // parameter. The loop must end here, as the array has changed beneath it. Only the first match
    // is removed, so a collider is expected to be listed once.
    extraColliders_.Erase(&held);
    delete collider;
    collision::NoteBoundsChange();
    return true;
  }
  return false;
}

void Actor::ReleaseColliders() {
  delete mainCollider_;
  mainCollider_ = nullptr;
  for (Collider* collider : extraColliders_) delete collider;
  extraColliders_.RemoveAll();
  // Also reports the bounds change, which covers the deletions above.
  SetModelInstance(nullptr);
}

bool Actor::ExpandBounds(collision::AABB& box) const {
  bool added = false;
  auto add = [&](const collision::AABB& other) {
    box.Merge(other);
    added = true;
  };
  if (mainCollider_ != nullptr) add(mainCollider_->bounds);
  for (const Collider* collider : extraColliders_) add(collider->bounds);
  // A non-empty list implies a model instance, which is what makes the dereference below valid.
  if (!GetModelColliders().IsEmpty()) {
    add(collision::AABB{modelInstance_->colliderBoundsMin, modelInstance_->colliderBoundsMax});
  }
  return added;
}

CapsuleCollider* Actor::CreateCapsuleCollider(float radius, float height, const vmath::Vector3& offset, uint32_t group,
                                              uint32_t mask) {
  return CreateStandingCollider<CapsuleCollider>(this, &transform_, radius, height, offset,
                                                 std::max(0.5f * height, radius), group, mask);
}

CylinderCollider* Actor::CreateCylinderCollider(float radius, float height, const vmath::Vector3& offset,
                                                uint32_t group, uint32_t mask) {
  return CreateStandingCollider<CylinderCollider>(this, &transform_, radius, height, offset, 0.5f * height, group,
                                                  mask);
}

// The main collider is only returned, not installed, so the caller has to pass it to
// SetMainCollider or delete it. Extra ones are appended to those already held. A null instance
// yields null and clears the model instance.
Collider* Actor::AttachModelColliders(ModelInstance* modelInstance, uint32_t group, uint32_t mask) {
  Collider* main = nullptr;
  const Model* model = modelInstance != nullptr ? modelInstance->GetModel() : nullptr;
  if (model != nullptr) {
    for (const ModelInfo::ColliderInfo& element : model->GetModelInfo().colliders) {
      if (element.usage != 0) continue;
      const bool extra = (element.base_flags & 1) != 0;
      // With base_flags 0, 1, 0, 3 in order, the first becomes main, the second and fourth become
      // extras and the third is skipped. A definition whose collider could not be created does not
      // take the main place, so a later one can.
      if (!extra && main != nullptr) continue;
      Collider* collider = Model::CreateCollider(element);
      if (collider == nullptr) continue;
      collider->category = Collider::kCategoryActor;
      collider->group = group;
      collider->mask = mask;
      collider->transform = &transform_;
      collider->ownerKind = Collider::kOwnerActor;
      collider->owner = this;
      if (!extra) {
        main = collider;
      } else {
        AddExtraCollider(collider);
      }
    }
  }
  SetModelInstance(modelInstance);
  if (modelInstance != nullptr) {
    for (Collider* collider : modelInstance->GetColliders()) {
      collider->ownerKind = Collider::kOwnerActor;
      collider->owner = this;
    }
  }
  return main;
}

void Actor::CollectStaticColliders(collision::BVH& bvh) {
  auto add = [&bvh](Collider* collider) {
    // Colliders made by AttachModelColliders carry the actor category and are passed over here;
    // the instance's own keep whatever category they have.
    if (collider->category == Collider::kCategoryStatic) bvh.AddEntry(collider, collision::BVH::kEntryCollider);
  };
  if (mainCollider_ != nullptr) add(mainCollider_);
  for (Collider* collider : extraColliders_) add(collider);
  for (Collider* collider : GetModelColliders()) add(collider);
}

void Actor::Accumulate(SceneElementsAccumulator*) {}

bool Actor::Load(const JSON& object, SceneDataStream*) {
  SetName(FindSceneString(object, "name"));
  id_ = JSON::GetInt(object, "id", 0);
  LoadSceneTransform(object, transform_);
  return true;
}

bool Actor::Save(JSONImpl& writer) {
  int32_t failed = writer.WriteString("name", name_.CStr());
  // Results are merged instead of returning early, so a failed field does not stop the later ones
  // from being written.
  failed |= writer.WriteString("type", GetTypeName());
  failed |= writer.WriteInt("id", id_);
  if (treeNode_ != nullptr) {
    SceneTreeNode* group = treeNode_;
    while (group != nullptr && group->GetKind() != kSceneTreeGroupNode && group->GetKind() != kSceneTreeSceneNode) {
      group = group->GetParent();
    }
    if (group != nullptr) {
      // The hash is stored as a signed number, so 0xFFFFFFFF appears as -1 and a reader has to
      // cast it back to unsigned.
      failed |= writer.WriteInt("node_hash", static_cast<int32_t>(group->GetHash()));
      // The child index only means something directly under the group; an actor nested deeper
      // writes -1.
      const int32_t order = treeNode_->GetParent() == group ? treeNode_->GetChildIndex() : -1;
      failed |= writer.WriteInt("outline_order", order);
    }
  }
  return SaveSceneTransform(writer, transform_) && failed == 0;
}

bool Actor::LoadChildSceneInfo(const JSON&) { return true; }

bool Actor::SaveChildSceneInfo(JSONImpl&) { return true; }

void Actor::OnVisibilityChanged(uint32_t, uint32_t) {
  // The two flag words passed in are ignored: the state is worked out afresh from the actor, so
  // repeated calls give the same result.
  const bool hidden = !scene_collision::Collides(this);
  if (mainCollider_ != nullptr) {
    // This has to precede SetDisabled, because the old disabled bit is what tells a collider being
    // shown again from one that was active all along. An active one keeps its previous position
    // and its sweep.
    if (!hidden && scene_collision::IsDisabled(mainCollider_) && mainCollider_->transform != nullptr) {
      mainCollider_->transform->previousPosition = mainCollider_->transform->position;
    }
    SetDisabled(mainCollider_, hidden);
  }
  for (Collider* collider : extraColliders_) SetDisabled(collider, hidden);
  for (Collider* collider : GetModelColliders()) SetDisabled(collider, hidden);
}

void Actor::SetName(const char* name) {
  if (name == nullptr) return;
  name_ = name;
  // An actor that was never named keeps hash 0, which differs from the value for an empty name.
  nameHash_ = name[0] == '\0' ? 0xFFFFFFFFu : ComputeNameHash(name);
}

void Actor::RefreshTransform() {
  // In a child scene the parent's world matrix is used as it stands, so the parent node has to be
  // up to date before its actors are refreshed.
  SceneTreeChildSceneNode* parent = scene_ != nullptr ? scene_->GetChildSceneNode() : nullptr;
  transform_.UpdateLocalMatrix();
  transform_.UpdateWorldMatrix(parent != nullptr ? &parent->GetTransform().worldMatrix : nullptr, false);
}

uint32_t Actor::GetGroupFlags() const {
  const SceneTreeNode* node = treeNode_ != nullptr ? treeNode_ : parentNode_;
  return node != nullptr ? node->GetGroupFlags() : 0;
}

uint32_t Actor::ChangeFlags(uint32_t set, uint32_t clear) {
  uint32_t before = flags_.load(std::memory_order_relaxed);
  // A failed exchange reloads before, so the new word is always built from the latest value and no
  // other thread's change is lost. Clearing is applied last, so a bit in both arguments ends up
  // clear.
  while (!flags_.compare_exchange_weak(before, (before | set) & ~clear, std::memory_order_acq_rel)) {
  }
  return before;
}

void Actor::RegisterType(ActorTypeInfo* info) {
  // Also absorbs a failed allocation in RegisterBuiltinTypes. Duplicates are not refused, but
  // FindType stops at the first match, so a later entry with the same hash is never found by it.
  if (info == nullptr) return;
  Array<ActorTypeInfo*>& registry = Registry();
  const uint64_t count = registry.GetCount();
  // Without room the entry would be lost to everyone.
  if (registry.PushBack(info) == count) delete info;
}

void Actor::RegisterBuiltinTypes() {
  uint32_t typeId = 0;
  for (const BuiltinType& type : kBuiltinTypes) {
    auto* info = new (std::nothrow) ActorTypeInfo{type.typeName, type.icon, type.typeHash, type.creator,
                                                  kBuiltinCategory, typeId++};
    RegisterType(info);
  }
}

ActorTypeInfo* Actor::FindType(uint32_t typeHash) {
  for (ActorTypeInfo* info : Registry()) {
    if (info->typeHash == typeHash) return info;
  }
  return nullptr;
}

// Actors keep plain pointers to these records and GetTypeIcon reads through them, so type
// information must not be used once this has run.
void Actor::ReleaseTypes() {
  Array<ActorTypeInfo*>& registry = Registry();
  for (ActorTypeInfo* info : registry) delete info;
  registry.Clear();
}

const Array<ActorTypeInfo*>& Actor::GetTypes() { return Registry(); }

}  // namespace vrx
