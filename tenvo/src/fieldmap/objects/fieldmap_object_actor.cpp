/*
 * Brings a placed map model from its scene record to the screen and takes it away again. Load
 * reads the keys, LoadModel creates the instance with its colliders and behaviour, and
 * OnFlagsChanged turns object flags into actor suppression, shadow registration and edits.
 * Non-static objects are stepped by Update and drawn by Accumulate. Static ones are copied into a
 * mesh batch by SetupStaticMeshBatch, and later changes reach those copies through the edit
 * handles collected there. SetHidden pairs UnloadModel with LoadModel, so the model, its colliders
 * and the handles can vanish and return during the object's life.
 */
#include "fieldmap/objects/fieldmap_object_actor.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "chara/motion/chara_animation_controller.h"
#include "battle/manager/battle_manager.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/light.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_device.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene.h"
#include "core/scene/scene_data_stream.h"
#include "core/scene/scene_json.h"
#include "core/scene/scene_tree.h"
#include "core/script/script_thread.h"
#include "core/vfx/vfx_instance.h"
#include "core/math/vrx_math.h"
#include "chara/model/chara_effect_controller.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/manager/graphics_material.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "chara/model/chara_model_part_set.h"

namespace tenvo::fieldmap {
namespace {

// Held by value, so the installer's table need not outlive the install call. Its pointers may be
// null, and the callers below test the one they need first.
ObjectScriptLink gLink;

// Instance options of a static object's model: material parameters shared, no clips.
constexpr uint32_t kStaticInstanceOptions = vrx::ModelInstance::kFlagSharedMaterialParameters |
                                            vrx::ModelInstance::kFlagNoClips;
// Material-instance state bits: the blended kinds, and the material-animation state.
constexpr uint32_t kBlendedStateBits[] = {1, 6, 7};
// The same three bits as the list above in mask form: 2 + 64 + 128 = 0xC2. The list serves lookups
// by bit number, the mask serves tests on instance flags; a change to one needs the same change to
// the other.
constexpr uint32_t kBlendedStateMask = 0xC2;
constexpr uint32_t kMaterialAnimationState = 0xC;
// Shaders that take the accumulator's add colour.
constexpr uint32_t kAddColorShaders[] = {graphics::kMaterialKindCharaCloth, graphics::kMaterialKindCharaEye,
                                         graphics::kMaterialKindCharaSkin, graphics::kMaterialKindCharaHair};
// The behaviour is not stepped while an event of this kind runs.
constexpr uint32_t kEventKindFrozen = 1;
// The group of a map object's colliders; they collide with nothing by their own mask, so only
// bodies whose masks take the group meet them, and a static main collider is never pushed.
constexpr uint32_t kObjectColliderGroup = 0x80000000u;
constexpr uint32_t kObjectColliderMask = 0;

// Scales the far-clip distance in Update: with a scale of 0.5 a farClip of 80 starts the fade-out
// at 40. Without a field or quality settings the stored distance holds.
float ObjectDistanceScale() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr && field->renderQuality != nullptr ? field->renderQuality->distanceScale : 1.0f;
}

// Scales the divisor of the LOD distance, so a larger value keeps the finer levels for longer: at
// 2 a distance of 40 counts as 20.
float ObjectLodScale() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr && field->renderQuality != nullptr ? field->renderQuality->lodScale : 1.0f;
}

vmath::Vector3 BoundsCentre(const vrx::ModelInstance& instance) {
  return (instance.boundsMin + instance.boundsMax) * 0.5f;
}

// An object member of `object`, read as floats, each missing component `fallback[i]`.
template <int N>
bool ReadObjectFloats(const vrx::JSON& object, const char* key, const char* const (&names)[N],
                      const float (&fallback)[N], float (&out)[N]) {
  vrx::JSON member;
  // When the member is missing, `out` is left untouched and the caller's initial values stand; the
  // fallbacks apply just to components missing from a member that exists.
  if (!vrx::FindSceneMember(object, key, vrx::kJSONTypeObject, &member)) return false;
  for (int i = 0; i < N; ++i) out[i] = vrx::JSON::GetFloat(member, names[i], fallback[i]);
  return true;
}

void ForEachMeshInstance(vrx::ModelInstance& instance, bool withLods,
                         const std::function<void(vrx::MeshInstance&, bool lod)>& function) {
  for (vrx::MeshInstance* mesh : instance.GetMeshInstances()) {
    if (mesh != nullptr) function(*mesh, false);
  }
  if (!withLods) return;
  for (vrx::ModelInstance* lod : instance.GetLODInstances()) {
    if (lod == nullptr) continue;
    for (vrx::MeshInstance* mesh : lod->GetMeshInstances()) {
      if (mesh != nullptr) function(*mesh, true);
    }
  }
}

}  // namespace

void InstallObjectScriptLink(const ObjectScriptLink* link) { gLink = link != nullptr ? *link : ObjectScriptLink{}; }

vrx::Actor* ObjectActor::Create() { return new ObjectActor(); }

ObjectActor::ObjectActor() {
  alpha.Set(1.0f);
  colorTween.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  // Starting flags for an object that has not been loaded; Load replaces them whole with the
  // "flags" key, or with 0 when the key is absent.
  objectFlags = kFlagNearFadeShader | kFlagFarClip | kFlagCastShadow | kFlagStaticInstance;
}

ObjectActor::~ObjectActor() {
  // Comes first because it unregisters and releases things in the order they depend on each other.
  // It also nulls the pointers deleted below, and deleting a null pointer does nothing.
  UnloadModel();
  delete behavior;
  delete animation;
  delete aniThread;
  delete effectController;
}

// ---- Loading ----

bool ObjectActor::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  // 1.
  vrx::Actor::Load(object, stream);
  // The world matrix has to be current here, since LoadModel poses the instance and its colliders
  // with it.
  RefreshTransform();
  // 2. A missing key stores 0, not the member's initial value.
  nearFadeStart = vrx::JSON::GetFloat(object, "near_fade_start", 0.0f);
  farClip = vrx::JSON::GetFloat(object, "far_clip", 0.0f);
  plantCollisionRadius = vrx::JSON::GetFloat(object, "plant_collision_radius", 0.0f);
  plantCollisionStrength = vrx::JSON::GetFloat(object, "plant_collision_strength", 0.0f);
  plantCollisionAttr = vrx::JSON::GetInt(object, "plant_collision_attr", 0);
  objectFlags = static_cast<uint32_t>(vrx::JSON::GetInt(object, "flags", 0));
  kind = static_cast<uint32_t>(vrx::JSON::GetInt(object, "obj_type", 0));
  // This kind selects no behaviour of its own: it is turned into a flag on a plain object of kind
  // 0.
  if (kind == kKindHideInBattle) {
    kind = 0;
    objectFlags |= kFlagHideInBattleType;
  }
  if (const char* path = vrx::FindSceneString(object, "model_path")) modelPath = path;
  static const char* const kColorNames[] = {"r", "g", "b"};
  float color[3] = {};
  // Without a "color" member the white set in the constructor stays. With one, missing channels
  // read as 0, so a member holding just r = 1 gives pure red.
  if (ReadObjectFloats(object, "color", kColorNames, {0.0f, 0.0f, 0.0f}, color)) {
    colorTween.Set(vmath::Vector3(color[0], color[1], color[2]));
  }
  // 3. Without placements an instanced object stands once at its own place.
  instanceTransforms.Clear();
  const uint32_t instanced = kFlagInstanced | kFlagStaticInstance;
  // Both bits are needed: an instanced object that is not static reads no placements. The list was
  // cleared above, so loading again does not add to old entries.
  if ((objectFlags & instanced) == instanced) {
    ReadStaticPlacements(stream, kTypeHash, GetId(), &instanceTransforms);
    if (instanceTransforms.IsEmpty()) VRX_LOG(3, kMessageNoInstancePlacement, GetName(), static_cast<int>(GetId()));
  }
  // 4.
  if ((objectFlags & kFlagMirror) != 0) {
    static const char* const kPlaneNames[] = {"x", "y", "z", "w"};
    float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    ReadObjectFloats(object, "mirror", kPlaneNames, {0.0f, 1.0f, 0.0f, 0.0f}, plane);
    mirrorPlane = vmath::Vector4(plane[0], plane[1], plane[2], plane[3]);
    if ((objectFlags & kFlagStaticInstance) != 0) VRX_LOG(3, kMessageStaticMirror, GetName());
  }
  // 5. and 6. (purely static as loaded: before a model or controller exists).
  const bool purelyStatic = IsPurelyStatic();
  // An object that starts hidden gets its keys but no model; SetHidden loads the model when it is
  // first shown.
  if (GetHidden() == 0) LoadModel();
  // An object that is stepped each frame starts invisible and is faded in by Update. A purely
  // static one keeps its initial factor, because Update skips the fade for it and would never
  // raise it from 0.
  if (!purelyStatic) farFadeFactor = 0.0f;
  // 7.
  OnFlagsChanged(0, objectFlags);
  // From here on SetHidden may load and unload the model. Set any earlier, it could act on keys
  // that had not been read.
  placed_ = true;
  return true;
}

void ObjectActor::LoadModel() {
  // 1. The cache takes the name as a path only when it is a relative path below the assets.
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  // The test for an existing model keeps a repeated call from taking a second reference, as
  // UnloadModel gives back just one.
  if (!modelPath.IsEmpty() && cache != nullptr && model == nullptr) {
    model = cache->LoadModel(modelPath.CStr(), kModelLoadFlags);
  }
  if (model != nullptr && modelInstance == nullptr) {
    // The result is remembered so that UnloadModel releases the LOD models only when they were
    // acquired here.
    lodAcquired_ = model->AcquireLOD(kModelLoadFlags);
    const bool isStatic = (objectFlags & kFlagStaticInstance) != 0;
    modelInstance = new (std::nothrow) vrx::ModelInstance(model, isStatic ? kStaticInstanceOptions : 0);
    if (modelInstance != nullptr) {
      vrx::ModelAnimation* clips = modelInstance->GetAnimation();
      // A controller is made only where there is a choice of clips; with a single clip `animation`
      // stays null.
      if (animation == nullptr && clips != nullptr && clips->GetClips().GetCount() > 1) {
        animation = new (std::nothrow) AnimationController(modelInstance, kAnimationSlots);
      }
      SetupMaterials();
      modelInstance->Update(0.0f, transform_.worldMatrix, nullptr, nullptr);
    }
  }
  // 2.
  modelLoaded = true;
  // 3. An object without model carries no behaviour.
  if (modelInstance != nullptr) SetObjectType(kind);
  // 4.
  const battle::Manager* battles = battle::Manager::GetInstance();
  // An object that is loaded in the middle of a turn battle which hides objects has missed the
  // moment of hiding, so it is brought to the same state here: alpha 0 with no fade time, and the
  // battle flag that stops drawing and collision.
  if ((objectFlags & kFlagHideInBattle) != 0 && battles != nullptr && battles->turnBattleActive != 0 &&
      (battles->flags & battle::Manager::kFlagHideObjects) != 0) {
    SetAlpha(0.0f, 0.0f, 0);
    ChangeObjectFlags(kFlagHiddenForBattle, 0);
  }
}

void ObjectActor::ApplyShadowFlags() {
  MarkShadowCastingMeshes(modelInstance, (objectFlags & kFlagCastShadow) != 0);
}

// Derives what later steps rely on from the current materials: hasBlendedMesh decides in
// IsPurelyStatic and Accumulate, hasAddColorMaterial in Accumulate. Both are reset first, so a
// second call reflects changed materials. Existing colliders are kept by a second call, because
// step 5 builds them only when there is neither a main collider nor a set for placements.
void ObjectActor::SetupMaterials() {
  if (modelInstance == nullptr) return;
  // 1.
  ApplyFadeParameters();
  // 2.
  hasBlendedMesh = false;
  for (uint32_t bit : kBlendedStateBits) hasBlendedMesh = hasBlendedMesh || modelInstance->HasMaterialFlag(bit);
  // 3.
  hasAddColorMaterial = false;
  for (const vrx::MaterialInstance* material : modelInstance->GetMaterialInstances()) {
    const vrx::Material* source = material != nullptr ? material->GetMaterial() : nullptr;
    if (source == nullptr) continue;
    for (uint32_t hash : kAddColorShaders) {
      hasAddColorMaterial = hasAddColorMaterial || source->GetTechniqueHash() == hash;
    }
  }
  // 4.
  ApplyShadowFlags();
  // 5.
  if (GetMainCollider() == nullptr && instanceColliderModel == nullptr) SetupColliders();
  // 6.
  if (behavior != nullptr) behavior->OnModelReady();
  // 7.
  BuildReflectionRecords();
}

void ObjectActor::BuildReflectionRecords() {
  reflectionNodes.Clear();
  if ((objectFlags & kFlagReflectionNodes) == 0 || modelInstance == nullptr) return;
  for (vrx::MeshInstance* mesh : modelInstance->GetMeshInstances()) {
    if (mesh == nullptr || mesh->GetMesh() == nullptr || (mesh->GetMesh()->GetCollisionFlags() & 0x40) == 0) continue;
    if (mesh->GetWorldMatrix() == nullptr) continue;
    // A new record starts at the mesh's present matrix with an identity motion, so the first frame
    // shows no movement. It keeps a plain pointer to the mesh instance, which is why UnloadModel
    // clears the list before it deletes the model instance.
    reflectionNodes.PushBack(ReflectionRecord{*mesh->GetWorldMatrix(), vmath::Matrix4::Identity(), mesh});
  }
}

void ObjectActor::RefreshReflectionRecords() {
  for (ReflectionRecord& record : reflectionNodes) {
    const vmath::Matrix4* current = record.mesh->GetWorldMatrix();
    if (current == nullptr) continue;
    // Takes a point from its present place back to its previous one, so it must be computed before
    // `node` is overwritten. A mesh that went from x = 2 to x = 5 gives a shift of 2 - 5 = -3.
    record.motion = record.node * vmath::Inverse(*current);
    record.node = *current;
  }
}

// The flag alone is not enough: an instanced object with an empty list is treated as a single
// object at its own place.
bool ObjectActor::HasPlacements() const {
  return (objectFlags & kFlagInstanced) != 0 && !instanceTransforms.IsEmpty();
}

void ObjectActor::ReleaseInstanceColliders() {
  if (instanceColliderModel == nullptr && instanceColliderMeshes.IsEmpty()) return;
  // modelInstance_, set through SetModelInstance, is a different pointer from the drawn
  // modelInstance. It is detached before its target is deleted. The transforms and mesh instances
  // go after the colliders, which point at them.
  if (modelInstance_ == instanceColliderModel) SetModelInstance(nullptr);
  delete instanceColliderModel;
  instanceColliderModel = nullptr;
  instanceColliderTransforms.Clear();
  // A mesh instance may still sit in a frame the device is drawing.
  for (vrx::MeshInstance* mesh : instanceColliderMeshes) vrx::ReleaseGraphicsResource(mesh);
  instanceColliderMeshes.Clear();
}

// Gives each placement its own clones of the model's colliders, plus one of the template collider
// when there is one, and gathers them in a model instance that has no model and serves just to
// hold them. Returns false when there is nothing to clone or the storage cannot be had; in the
// second case what was built so far is released again.
bool ObjectActor::BuildInstanceColliders() {
  vrx::Collider* prototype = nullptr;
  for (const auto& element : model->GetModelInfo().colliders) {
    // The first template that passes this test is used and the search stops; later ones are not
    // looked at.
    if (element.usage == 0 && (element.base_flags & 1) == 0) {
      prototype = vrx::Model::CreateCollider(element);
      break;
    }
  }
  const vrx::Array<vrx::Collider*>& modelColliders = modelInstance->GetColliders();
  if (prototype == nullptr && modelColliders.IsEmpty()) return false;
  RefreshTransform();
  const uint64_t copies = instanceTransforms.GetCount();
  uint64_t meshColliders = 0;
  for (const vrx::Collider* source : modelColliders) meshColliders += source->kind == vrx::Collider::kKindMesh ? 1 : 0;
  // With two model colliders, one of them a mesh, plus the template and 10 placements, this is 3
  // per copy: 30 transforms and 10 mesh instances.
  const uint64_t perCopy = modelColliders.GetCount() + (prototype != nullptr ? 1 : 0);
  // The colliders point into the records: they are sized once and never grow.
  instanceColliderModel = new (std::nothrow) vrx::ModelInstance(nullptr, 0);
  if (instanceColliderModel == nullptr || !instanceColliderTransforms.Resize(perCopy * copies) ||
      !instanceColliderMeshes.Reserve(meshColliders * copies)) {
    delete prototype;
    ReleaseInstanceColliders();
    return false;
  }
  auto place = [this](vrx::Collider* collider, vrx::Transform* transform) {
    collider->category = vrx::Collider::kCategoryStatic;
    collider->transform = transform;
    collider->ownerKind = vrx::Collider::kOwnerActor;
    collider->owner = this;
    // The holder owns a collider it accepts; one it refuses would have no owner, so it is deleted
    // on the spot.
    if (!instanceColliderModel->AddCollider(collider)) delete collider;
  };
  uint64_t next = 0;
  for (uint64_t i = 0; i < copies; ++i) {
    // Placements are relative to the object, so its own world matrix is applied on the left.
    const vmath::Matrix4 copy = transform_.worldMatrix * instanceTransforms[i];
    if (prototype != nullptr) {
      vrx::Transform* transform = &instanceColliderTransforms[next++];
      transform->worldMatrix = copy;
      if (vrx::Collider* clone = prototype->Clone()) {
        clone->group = kObjectColliderGroup;
        clone->mask = kObjectColliderMask;
        place(clone, transform);
      }
    }
    for (const vrx::Collider* source : modelColliders) {
      // The record is taken before the clone is tested. A failed clone leaves its record unused,
      // and the total never exceeds the size reserved above.
      vrx::Transform* transform = &instanceColliderTransforms[next++];
      vrx::Collider* clone = source->Clone();
      if (clone == nullptr) continue;
      if (source->kind != vrx::Collider::kKindMesh) {
        // SetupColliders has just posed the model at identity, so the source's world matrix is
        // really its place within the model. Posed at the object's place, the object's matrix
        // would be applied twice.
        transform->worldMatrix =
            copy * (source->transform != nullptr ? source->transform->worldMatrix : vmath::Matrix4::Identity());
        place(clone, transform);
        continue;
      }
      // Each copy's mesh collider gets its own mesh instance, placed and bounded by the copy.
      const auto* mesh = static_cast<const vrx::MeshCollider*>(source);
      transform->worldMatrix = copy * (mesh->meshMatrix != nullptr ? *mesh->meshMatrix : vmath::Matrix4::Identity());
      vrx::MeshInstance* instance = nullptr;
      if (mesh->meshInstance != nullptr && mesh->meshInstance->GetMesh() != nullptr) {
        instance = new (std::nothrow)
            vrx::MeshInstance(mesh->meshInstance->GetMesh(), nullptr, nullptr, vrx::MeshInstance::kFlagNoParts);
      }
      if (instance != nullptr) {
        instance->SetWorldMatrix(&transform->worldMatrix);
        vmath::Vector3 min;
        vmath::Vector3 max;
        StaticMeshBounds(instance, transform->worldMatrix, &min, &max);
        instance->worldBounds.minimum = vmath::Vector4(min, 0.0f);
        instance->worldBounds.maximum = vmath::Vector4(max, 0.0f);
        instanceColliderMeshes.PushBack(instance);
      }
      // The clone reuses the source's bvh and takes just a mesh instance and a matrix of its own.
      // If no mesh instance could be made, null is passed here.
      static_cast<vrx::MeshCollider*>(clone)->SetMesh(instance, mesh->bvh, &transform->worldMatrix);
      place(clone, transform);
    }
  }
  delete prototype;
  // Identity, because each transform already holds the finished world placement of its copy.
  instanceColliderModel->Update(0.0f, vmath::Matrix4::Identity(), nullptr, nullptr);
  SetModelInstance(instanceColliderModel);
  for (vrx::Collider* collider : instanceColliderModel->GetColliders()) {
    collider->ownerKind = vrx::Collider::kOwnerActor;
    collider->owner = this;
  }
  return true;
}

// Chooses between colliders per placement and one set on the object itself. In the second case the
// model's colliders are attached first, and a box from the model's bounds steps in only when that
// yields no main collider and the object's flag asks for it. Old placement colliders are detached
// and released before either path.
void ObjectActor::SetupColliders() {
  if (modelInstance == nullptr) return;
  // 1. The model's colliders are taken in the model's own space.
  modelInstance->Update(0.0f, vmath::Matrix4::Identity(), nullptr, nullptr);
  if (modelInstance_ == instanceColliderModel) SetModelInstance(nullptr);
  ReleaseInstanceColliders();
  if (HasPlacements()) {
    // 2. Without a template or model colliders the copies collide with nothing.
    BuildInstanceColliders();
  } else {
    // 3.
    SetMainCollider(AttachModelColliders(modelInstance, kObjectColliderGroup, kObjectColliderMask));
    if (vrx::Collider* main = GetMainCollider()) main->category = vrx::Collider::kCategoryStatic;
    if (GetMainCollider() == nullptr && (objectFlags & kFlagBoxColliderFromBounds) != 0 && model != nullptr) {
      if (auto* box = new (std::nothrow) vrx::BoxCollider()) {
        const vmath::Vector3 min = model->GetBoundsMin();
        const vmath::Vector3 max = model->GetBoundsMax();
        // Bounds of (-1, 0, -1) to (1, 4, 1) give a size of (2, 4, 2) centred at (0, 2, 0). The
        // box hangs on transform_, so it follows the object.
        box->size = max - min;
        box->localMatrix = vmath::Matrix4::Translation((min + max) * 0.5f);
        box->transform = &transform_;
        box->category = vrx::Collider::kCategoryStatic;
        box->group = 0x80;
        box->mask = 0;
        box->ownerKind = vrx::Collider::kOwnerActor;
        box->owner = this;
        SetMainCollider(box);
      }
    }
    if ((objectFlags & kFlagStaticInstance) != 0) {
      for (vrx::Collider* collider : modelInstance->GetColliders()) {
        // The mesh colliders of a static object join the static category too; those of other
        // objects keep the category they were attached with.
        if (collider->kind == vrx::Collider::kKindMesh) collider->category = vrx::Collider::kCategoryStatic;
      }
    }
  }
  // 4. Static colliders are not stepped by the collision pass: they are placed here, before the
  // scene's static hierarchy takes them.
  modelInstance->Update(0.0f, transform_.worldMatrix, nullptr, nullptr);
  if (vrx::Collider* main = GetMainCollider()) main->Update();
  for (vrx::Collider* extra : GetExtraColliders()) extra->Update();
}

void ObjectActor::ApplyFadeParameters() {
  vrx::ModelInstance* instance = modelInstance;
  if (instance == nullptr) return;
  // The alpha fade takes precedence: with both near-fade flags set the shader fade is off, and
  // Update fades the whole object. Off is written as a start of -1 with a range of 1. LOD meshes
  // get the off pair in any case, plus their level's node value. SetupStaticInstance writes the
  // same near-fade choice into the batch records, so the two must stay in step.
  const bool shaderFade = (objectFlags & (kFlagNearFadeShader | kFlagNearFadeAlpha)) == kFlagNearFadeShader;
  const vmath::Vector4 main = shaderFade ? vmath::Vector4(nearFadeStart, kNearFadeRange, 0.0f, 1.0f)
                                         : vmath::Vector4(-1.0f, 1.0f, 0.0f, 1.0f);
  ForEachMeshInstance(*instance, true, [&](vrx::MeshInstance& mesh, bool lod) {
    mesh.shadingA = lod ? vmath::Vector4(-1.0f, 1.0f, StaticLodNodeValue(mesh.GetModelInstance()), 1.0f) : main;
  });
}

// Takes down what LoadModel and later calls built, users before the things they use. Each pointer
// is nulled once freed, so a repeated call finds nothing left to release, and LoadModel can start
// afresh.
void ObjectActor::UnloadModel() {
  delete modelPartSet;
  modelPartSet = nullptr;
  delete effectController;
  effectController = nullptr;
  effectsHiddenByFade_ = false;
  if (shadowCasterRegistered) {
    if (auto* scene = dynamic_cast<Scene*>(GetScene()); scene != nullptr && modelInstance != nullptr) {
      // The scene knows the caster by its instance pointer, so it is unregistered while the
      // instance still exists.
      scene->UnregisterShadowCaster(modelInstance);
    }
    shadowCasterRegistered = false;
  }
  if (lodAcquired_ && model != nullptr) model->ReleaseLOD();
  lodAcquired_ = false;
  // The handles keep pointers to mesh parts of the instance that is about to be deleted.
  staticEditHandles.RemoveAll();
  reflectionNodes.Clear();
  ReleaseColliders();
  ReleaseInstanceColliders();
  delete animation;
  animation = nullptr;
  delete modelInstance;
  modelInstance = nullptr;
  if (model != nullptr) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(model);
    model = nullptr;
  }
  delete behavior;
  behavior = nullptr;
  delete aniThread;
  aniThread = nullptr;
  modelLoaded = false;
}

void ObjectActor::SetHidden(uint32_t hidden) {
  vrx::Actor::SetHidden(hidden);
  // The scene states the hidden bit before the keys are read; Load then decides on the model.
  if (!placed_) return;
  const bool hide = hidden != 0;
  // Compared with modelLoaded and not with the previous hidden value, so hiding twice or showing
  // twice does nothing the second time.
  if (hide && modelLoaded) {
    const uint32_t before = objectFlags;
    disabledByHide_ = (objectFlags & kFlagDisabled) == 0;
    objectFlags |= kFlagDisabled;
    // Has to run before UnloadModel: the batch copies of a static object are hidden by edits sent
    // through handles which UnloadModel drops.
    OnFlagsChanged(before, objectFlags);
    UnloadModel();
  } else if (!hide && !modelLoaded) {
    // Only what the hide set is taken back: a Disabled bit a script set stays.
    if (disabledByHide_) objectFlags &= ~kFlagDisabled;
    disabledByHide_ = false;
    LoadModel();
    if (auto* scene = dynamic_cast<Scene*>(GetScene())) scene->ApplyHideNodesToActor(this);
    // The same value is passed as old and new: the fresh model receives suppression, material and
    // shadow state, but no visibility edit is sent because no bit differs.
    OnFlagsChanged(objectFlags, objectFlags);
    // Comes last, so that what the field has recorded for this object acts on the finished model.
    if (Manager* field = Manager::GetInstance()) field->ApplyObjectOperations(this);
  }
}

// ---- Flags ----

void ObjectActor::ChangeObjectFlags(uint32_t set, uint32_t clear) {
  const uint32_t before = objectFlags;
  // Clearing wins: a bit named in both arguments ends up cleared.
  objectFlags = (objectFlags | set) & ~clear;
  OnFlagsChanged(before, objectFlags);
}

void ObjectActor::Suppress(uint32_t bit, bool on) {
  const uint32_t before = on ? ChangeFlags(bit, 0) : ChangeFlags(0, bit);
  OnVisibilityChanged(before, GetFlags());
}

// Applies the flags as a whole and not just the changed bits, so it can be called again with equal
// values after a model is loaded. The old value matters only to the behaviour and to the
// visibility edit at the end.
void ObjectActor::OnFlagsChanged(uint32_t oldFlags, uint32_t newFlags) {
  // 1. and 2.
  const bool shown = GetHidden() == 0;
  // The flags stop different things. Hidden stops drawing while collision and updates go on;
  // HiddenForBattle stops drawing and collision but not updates; Disabled stops all three, and so
  // does a hidden actor.
  const bool collide = shown && (newFlags & (kFlagNoCollision | kFlagDisabled | kFlagHiddenForBattle)) == 0;
  const bool draw = shown && (newFlags & (kFlagHidden | kFlagDisabled | kFlagHiddenForBattle)) == 0;
  const bool update = shown && (newFlags & kFlagDisabled) == 0;
  Suppress(vrx::kActorNoCollide, !collide);
  Suppress(vrx::kActorNoDraw, !draw);
  Suppress(vrx::kActorNoUpdate, !update);
  if (effectController != nullptr) {
    if (!draw) {
      effectController->Suspend(-1);
    } else if (!effectsHiddenByFade_) {
      effectController->Resume();
    }
  }
  // 3.
  if (vrx::ModelInstance* instance = modelInstance) {
    // The first matching case wins: with both flags set, switching material animation off beats
    // the Animated flag. The LOD instances have materials of their own and are cleared separately.
    if ((newFlags & kFlagNoMaterialAnimation) != 0) {
      const auto clear = [](vrx::ModelInstance& level) {
        for (vrx::MaterialInstance* material : level.GetMaterialInstances()) {
          if (material != nullptr) material->SetInstanceFlags(material->GetInstanceFlags() & ~kMaterialAnimationState);
        }
      };
      clear(*instance);
      for (vrx::ModelInstance* lod : instance->GetLODInstances()) {
        if (lod != nullptr) clear(*lod);
      }
    } else if ((newFlags & kFlagAnimated) != 0) {
      instance->CommitMaterialAnimationFlags();
    } else {
      instance->RestoreMaterialFlags();
    }
    ApplyShadowFlags();
    // Follows the suppression above, because the registration reads the actor's no-draw bit that
    // was just set or cleared.
    UpdateShadowCasterRegistration(false);
  }
  // 4.
  ApplyFadeParameters();
  // 5.
  if (behavior != nullptr) behavior->OnFlagsChanged(oldFlags, newFlags);
  // 6.
  if (((oldFlags ^ newFlags) & (kFlagHidden | kFlagDisabled | kFlagHiddenForBattle)) != 0 &&
      (newFlags & kFlagStaticInstance) != 0) {
    // The copies in a static batch do not read the actor's flags, so they have to be told. An edit
    // goes out only when one of the three visibility bits has changed.
    SendVisibilityEdit(draw);
  }
}

// True for an object that needs no work per frame beyond its lights and tweens. The masked
// comparison demands the static bit and the absence of the other two. A blended mesh or an effect
// controller also makes it false, since both need distance and fade values each frame.
bool ObjectActor::IsPurelyStatic() const {
  return (objectFlags & (kFlagStaticInstance | kFlagTransformDirty | kFlagAnimated)) == kFlagStaticInstance &&
         !hasBlendedMesh && effectController == nullptr;
}

void ObjectActor::ApplyEnvironmentVisibility(uint32_t environmentId) {
  vrx::Actor::ApplyEnvironmentVisibility(environmentId);
  UpdateShadowCasterRegistration(false);
}

// With forceRemove an existing entry is dropped first and, if the object still qualifies,
// registered anew with the present far distance and placements. Without it a call changes
// something only when the wanted state differs from the registered one.
void ObjectActor::UpdateShadowCasterRegistration(bool forceRemove) {
  auto* scene = dynamic_cast<Scene*>(GetScene());
  if (forceRemove && shadowCasterRegistered) {
    if (scene != nullptr && modelInstance != nullptr) scene->UnregisterShadowCaster(modelInstance);
    shadowCasterRegistered = false;
  }
  const uint32_t actorFlags = GetFlags();
  const bool wanted = modelInstance != nullptr && GetHidden() == 0 && (actorFlags & vrx::kActorDraw) != 0 &&
                      (actorFlags & vrx::kActorNoDraw) == 0 &&
                      (objectFlags & (kFlagFollowCamera | kFlagNoMaterialAnimation | kFlagHidden | kFlagDisabled)) == 0;
  if (scene == nullptr || modelInstance == nullptr) return;
  if (wanted && !shadowCasterRegistered) {
    // -1 stands for no far limit, as in the batch records.
    const float far = (objectFlags & kFlagFarClip) != 0 ? farClip : -1.0f;
    const bool placed = HasPlacements();
    scene->RegisterShadowCaster(modelInstance, far, placed ? static_cast<uint32_t>(instanceTransforms.GetCount()) : 0,
                                placed ? instanceTransforms.GetData() : nullptr, nullptr, true, ObjectDistanceScale(),
                                ObjectLodScale());
    shadowCasterRegistered = true;
  } else if (!wanted && shadowCasterRegistered) {
    scene->UnregisterShadowCaster(modelInstance);
    shadowCasterRegistered = false;
  }
}

// ---- The frame ----

const vrx::Camera* ObjectActor::GetCamera() const {
  const vrx::Scene* scene = GetScene();
  return scene != nullptr ? scene->GetCamera() : nullptr;
}

void ObjectActor::HideEffectsForFade(bool hide) {
  // Acts on a change only, so Suspend and Resume are not repeated each frame while the fade stays
  // on one side.
  if (effectController == nullptr || hide == effectsHiddenByFade_) return;
  effectsHiddenByFade_ = hide;
  if (hide) {
    effectController->Suspend(-1);
  } else {
    effectController->Resume();
  }
}

void ObjectActor::Update(float dt) {
  vrx::ModelInstance* instance = modelInstance;
  if (instance == nullptr) return;
  // At 60 frames per second the step is kFadeStep in full, at 120 half of it. A longer frame is
  // capped at one step, so a hitch cannot make an object pop in or out.
  const float step = kFadeStep * std::min(dt * 60.0f, 1.0f);
  const vrx::Camera* camera = GetCamera();
  vrx::Scene* scene = GetScene();
  // 1.
  if (!instance->GetLights().IsEmpty()) {
    vrx::Scene* root = scene != nullptr ? scene->GetRootScene() : nullptr;
    // The lights count as active when no scene is singled out as the active one, or when it is
    // this object's scene.
    const bool active = root == nullptr || root->GetActiveScene() == nullptr || root->GetActiveScene() == scene;
    const float fadeTime = root != nullptr ? root->GetLightFadeTime() : -1.0f;
    const vmath::Vector3 eye = camera != nullptr ? camera->eye : vmath::Vector3(0.0f);
    for (vrx::ModelLight* light : instance->GetLights()) {
      if (light != nullptr) light->Update(dt, eye, active, fadeTime);
    }
  }
  // 2.
  if (!IsPurelyStatic()) {
    const vmath::Vector3 centre = BoundsCentre(*instance);
    // Without a camera the distance is 0, so the object counts as near: finest LOD and no far
    // fade.
    const float distance = camera != nullptr ? vmath::Length(centre - camera->eye) : 0.0f;
    // a.
    if (!instance->GetLODInstances().IsEmpty()) {
      const vmath::Vector3& scale = transform_.scale;
      const float largest = std::max(scale.x, std::max(scale.y, scale.z)) * ObjectLodScale();
      // Larger objects keep their fine levels for longer: at scale 2 a distance of 40 counts as
      // 20. A largest scale of 0 or less would make the division useless, so the plain distance is
      // used.
      instance->UpdateLOD(largest > 0.0f ? distance / largest : distance, step, false);
    }
    // b.
    const bool isStatic = (objectFlags & kFlagStaticInstance) != 0;
    if (!isStatic || (objectFlags & (kFlagTransformDirty | kFlagAnimated)) != 0) vrx::Actor::Update(dt);
    if ((objectFlags & kFlagTransformDirty) != 0) {
      if (isStatic) {
        // The instance is posed first because SendTransformEdits reads the mesh matrices from it.
        instance->Update(0.0f, transform_.worldMatrix, nullptr, nullptr);
        SendTransformEdits();
      }
      // Cleared directly, since ChangeObjectFlags would run the whole of OnFlagsChanged again for
      // a bit that only requests one refresh.
      objectFlags &= ~kFlagTransformDirty;
    }
    // c.
    if ((objectFlags & kFlagNearFadeAlpha) != 0) {
      // The camera looks along negative z, so a centre 5 units ahead has z = -5 and a depth of 5.
      // Without a camera the depth equals the start distance, which is not below it, so the object
      // fades in.
      const float depth = camera != nullptr ? -(camera->view * vmath::Vector4(centre, 1.0f)).z : nearFadeStart;
      nearFadeFactor = depth < nearFadeStart ? std::max(nearFadeFactor - step, 0.0f)
                                             : std::min(nearFadeFactor + step, 1.0f);
    } else {
      nearFadeFactor = 1.0f;
    }
    // d.
    if ((objectFlags & kFlagFarClip) == 0 || distance < farClip * ObjectDistanceScale()) {
      farFadeFactor = std::min(farFadeFactor + step, 1.0f);
    } else {
      farFadeFactor = std::max(farFadeFactor - step, 0.0f);
    }
    // e.
    instance->SetColor(vmath::Vector4(colorTween.current, farFadeFactor * nearFadeFactor * alpha.current));
  }
  // 3.
  if (!colorTween.IsFinished() || !alpha.IsFinished()) {
    colorTween.Update(dt);
    alpha.Update(dt);
    if ((objectFlags & kFlagStaticInstance) != 0) SendColorEdit(alpha.current);
  }
  // 4.
  if (effectController != nullptr) {
    effectController->Update(dt);
    const uint32_t actorFlags = GetFlags();
    if (farFadeFactor <= 0.0f) {
      HideEffectsForFade(true);
    } else if (GetHidden() == 0 && (actorFlags & vrx::kActorDraw) != 0 && (actorFlags & vrx::kActorNoDraw) == 0) {
      HideEffectsForFade(false);
    }
  }
  // 5.
  if ((objectFlags & (kFlagStaticInstance | kFlagFollowCamera)) == 0 || (objectFlags & kFlagAnimated) != 0) {
    if (behavior != nullptr && eventlink::CurrentKind() != kEventKindFrozen) behavior->Update(dt);
    if (aniThread != nullptr && gLink.updateThread != nullptr) gLink.updateThread(this, dt);
    // The instance may have gone with the behaviour's or the script's doing.
    instance = modelInstance;
    if (instance == nullptr) return;
    // Swaying parts of the model move with the wind at the object's place; a model without
    // them is not told it.
    vmath::Vector4 wind(0.0f, 0.0f, 0.0f, 0.0f);
    const Manager* field = instance->ReadsForce() ? Manager::GetInstance() : nullptr;
    if (field != nullptr) {
      const vmath::Vector3 sample = field->wind.Sample(dt, transform_.worldMatrix.GetTranslation(), field->wind.phase,
                                                       0.0f, WindManager::kKeyMapObjects);
      wind = vmath::Vector4(sample, 0.0f);
    }
    instance->Update(dt, transform_.worldMatrix, &wind, nullptr);
    // Comes after the instance update, so the records compare this frame's mesh matrices with
    // those of the last.
    if ((objectFlags & kFlagReflectionNodes) != 0) RefreshReflectionRecords();
  }
  // 6.
  if ((objectFlags & kFlagMirror) != 0) {
    const vmath::Matrix4& world = transform_.worldMatrix;
    const vmath::Vector3 normal = vmath::Normalize(world.GetUpper3x3() * mirrorPlane.GetXYZ());
    mirrorPosition = world.GetTranslation();
    // The offset is taken along the world normal: a plane (0, 1, 0, 0) on an unrotated object at y
    // = 3 becomes (0, 1, 0, 3). Normalizing removes the object's scale from the normal.
    worldMirrorPlane = vmath::Vector4(normal, mirrorPlane.w + vmath::Dot(normal, mirrorPosition));
  }
}

bool ObjectActor::IsSeen() const {
  if (modelInstance == nullptr || (objectFlags & kFlagHidden) != 0) return false;
  // The far fade counts only for objects with a far clip. The near fade is not considered, so an
  // object faded out by nearness is still submitted.
  const float fade = (objectFlags & kFlagFarClip) != 0 ? farFadeFactor : 1.0f;
  return alpha.current * fade > 0.0f;
}

void ObjectActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  if (accumulator == nullptr || accumulator->meshBatch == nullptr || !IsSeen()) return;
  vrx::ModelInstance* instance = modelInstance;
  accumulator->lights.AddModelLights(*instance);
  const bool isStatic = (objectFlags & kFlagStaticInstance) != 0;
  if ((objectFlags & kFlagFollowCamera) != 0 && (!isStatic || hasBlendedMesh)) {
    if (const vrx::Camera* camera = GetCamera()) {
      vmath::Matrix4 world = transform_.worldMatrix;
      world.SetTranslation(world.GetTranslation() + camera->eye);
      // Only the instance is shifted by the eye position; transform_ keeps the plain offset, so
      // the shift does not add up from frame to frame.
      instance->Update(0.0f, world, nullptr, nullptr);
    }
  }
  if (hasAddColorMaterial) {
    if (const auto* game = dynamic_cast<const graphics::SceneAccumulator*>(accumulator)) {
      instance->SetAddColor(vmath::Vector4(game->addColor, 0.0f));
    }
  }
  if (!isStatic) {
    accumulator->meshBatch->AddModelInstance(instance);
  } else if (hasBlendedMesh) {
    // The counterpart of AcceptsStaticPart, which keeps these same parts out of the batch. Both
    // use kBlendedStateMask; if they differed, a part would be drawn twice or not at all.
    accumulator->meshBatch->AddModelInstanceParts(instance, [](const vrx::MeshPartInstance* part) {
      const vrx::MaterialInstance* material = part->GetMaterialInstance();
      return material != nullptr && (material->GetInstanceFlags() & kBlendedStateMask) != 0;
    });
  }
}

// ---- Placement, colour and alpha ----

void ObjectActor::SetPosition(float x, float y, float z) {
  // Batch copies do not follow the transform, so the flag makes the next Update pose the instance
  // and send the edits.
  if ((objectFlags & kFlagStaticInstance) != 0) ChangeObjectFlags(kFlagTransformDirty, 0);
  vmath::Vector3 position(x, y, z);
  const vrx::Scene* scene = GetScene();
  if (const vrx::SceneTreeChildSceneNode* node = scene != nullptr ? scene->GetChildSceneNode() : nullptr) {
    // Callers give world coordinates, but the stored position is relative to the child scene: with
    // its node at x = 100, unrotated, a world x of 103 is stored as 3.
    position = (vmath::Inverse(node->GetTransform().worldMatrix) * vmath::Vector4(position, 1.0f)).GetXYZ();
  }
  transform_.position = position;
  // Both positions are set, so the jump does not read as movement between two frames.
  transform_.previousPosition = position;
  RefreshTransform();
}

void ObjectActor::SetRotation(float x, float y, float z) {
  if ((objectFlags & kFlagStaticInstance) != 0) ChangeObjectFlags(kFlagTransformDirty, 0);
  const vmath::Vector3 angles(x, y, z);
  vmath::Quat rotation = vrx::MakeQuaternionFromEuler(angles, 0);
  const vrx::Scene* scene = GetScene();
  const vrx::SceneTreeChildSceneNode* node = scene != nullptr ? scene->GetChildSceneNode() : nullptr;
  // For a unit quaternion the conjugate is the inverse, so this takes the child scene's own
  // rotation out of the requested one.
  if (node != nullptr) rotation = vmath::Normalize(vmath::Conj(node->GetTransform().rotation) * rotation);
  transform_.rotation = rotation;
  transform_.eulerAngles = angles;
  transform_.rotationOrder = 0;
  // Inside a child scene the angles no longer describe the stored rotation.
  transform_.eulerValid = node == nullptr;
  RefreshTransform();
}

void ObjectActor::SetScale(float x, float y, float z) {
  if ((objectFlags & kFlagStaticInstance) != 0) ChangeObjectFlags(kFlagTransformDirty, 0);
  transform_.scale = vmath::Vector3(x, y, z);
  RefreshTransform();
}

void ObjectActor::SetAlpha(float value, float time, int32_t easing) {
  alpha.Start(value, time, easing);
  if ((objectFlags & kFlagStaticInstance) != 0) SendColorEdit(value);
}

void ObjectActor::SetColor(const vmath::Vector3& color, float time, int32_t easing) {
  colorTween.Start(color, time, easing);
}

// ---- Scripts, lights and effects ----

void ObjectActor::PlayScriptAnimation(const char* function, float a, float b, int32_t flags,
                                      vrx::script::Thread* caller) {
  if (gLink.playAniScript == nullptr) {
    VRX_LOG(3, kMessageNoObjectScriptLink, GetName());
    return;
  }
  gLink.playAniScript(this, function, a, b, flags, caller);
}

bool ObjectActor::CallFunction(const char* function) {
  if (gLink.callFunction == nullptr) {
    VRX_LOG(3, kMessageNoObjectScriptLink, GetName());
    return false;
  }
  return gLink.callFunction(this, function);
}

// An empty or null name addresses every light; otherwise the first light of that name is switched
// and the search stops. True means that at least one light was set.
bool ObjectActor::SetLightEnabled(const char* name, bool on) {
  const vrx::ModelInstance* instance = modelInstance;
  if (instance == nullptr) return false;
  const bool every = name == nullptr || name[0] == '\0';
  bool set = false;
  for (vrx::ModelLight* light : instance->GetLights()) {
    if (light == nullptr || light->light == nullptr) continue;
    if (!every && std::strcmp(light->name.CStr(), name) != 0) continue;
    light->light->SetDisabled(!on);
    set = true;
    if (!every) break;
  }
  return set;
}

void ObjectActor::EnsureEffectController() {
  // The controller's presence makes IsPurelyStatic false, so even a static object then gets the
  // distance and fade work that its effects depend on.
  if (effectController == nullptr) effectController = new (std::nothrow) EffectController(0, 0);
}

// Needs a model root and an existing controller, which EnsureEffectController makes. An empty node
// name means the root, while an unknown one is logged and refused. The effect is placed first, and
// attached to the node only if that succeeded and `attach` asks for it.
bool ObjectActor::PlaceEffect(int32_t key, const vmath::Vector3& position, const vmath::Vector3& radians,
                              const vmath::Vector3& scale, const char* node, uint32_t flags, bool attach) {
  vrx::ModelInstance* instance = modelInstance;
  vrx::DAGNode* root = instance != nullptr ? instance->GetRoot() : nullptr;
  if (root == nullptr || effectController == nullptr) return false;
  vrx::DAGNode* target = node == nullptr || node[0] == '\0' ? root : root->Find(node);
  if (target == nullptr) {
    VRX_LOG(3, kMessageNodeNotFound, GetName(), node);
    return false;
  }
  const vmath::Quat rotation = vrx::MakeQuaternionFromEuler(radians, 0);
  if (!effectController->SetTransform(key, position, rotation, scale, target, nullptr, flags, true)) return false;
  return !attach || effectController->AttachNode(key, instance, target, nullptr, flags, true);
}

void ObjectActor::StopEffect(int32_t key, int32_t mode) {
  if (effectController == nullptr) return;
  if (EffectController::Instance* instance = effectController->FindInstance(key)) instance->effect->Stop(mode);
}

// ---- Static copies ----

bool ObjectActor::AcceptsStaticPart(const vrx::MeshPartInstance* part) const {
  const vrx::MaterialInstance* material = part->GetMaterialInstance();
  const uint32_t state = material != nullptr ? material->GetInstanceFlags() : 0;
  const bool noShadow = IsStaticShadowOnly(StaticPartMaterial(part));
  // Parts whose material passes IsStaticShadowOnly are refused when the object switches material
  // animation off or the material's 0x8 bit is set; other parts are not affected by either.
  if (noShadow && ((objectFlags & kFlagNoMaterialAnimation) != 0 || (state & 0x8) != 0)) return false;
  // Blended parts stay with the object's own drawing (Accumulate).
  return (state & kBlendedStateMask) == 0;
}

// Registers the object's parts with the batch, each LOD level as a model of its own. Old handles
// are dropped first, since they belong to an earlier setup; the batch then calls
// SetupStaticInstance, which fills the records and collects new ones.
void ObjectActor::SetupStaticMeshBatch(vrx::StaticMeshBatch* batch, vrx::StaticMeshBatch::SetupContext& context,
                                       const SceneGrid* grid) {
  // 1.
  staticEditHandles.RemoveAll();
  if (modelInstance == nullptr) return;
  // 2. The batch draws its copies without skinning.
  uint64_t parts = 0;
  for (const vrx::MeshInstance* mesh : modelInstance->GetMeshInstances()) {
    if (mesh == nullptr) continue;
    // A single skinned mesh keeps the whole object out of the batch, and with no handles left
    // later edits reach nothing.
    if (mesh->GetMesh() != nullptr && mesh->GetMesh()->IsSkinned()) {
      const vrx::Scene* scene = GetScene();
      const vrx::SceneTreeChildSceneNode* node = scene != nullptr ? scene->GetChildSceneNode() : nullptr;
      const char* map = node != nullptr ? node->GetName() : scene != nullptr ? scene->GetName() : "";
      VRX_LOG(3, kMessageSkinBoundStatic, map, GetName());
      return;
    }
    parts += mesh->GetPartInstances().GetCount();
  }
  // 3.
  transform_.UpdateLocalMatrix();
  vmath::Matrix4 world = transform_.localMatrix;
  const vrx::Scene* scene = GetScene();
  if (const vrx::SceneTreeChildSceneNode* node = scene != nullptr ? scene->GetChildSceneNode() : nullptr) {
    world = node->GetTransform().worldMatrix * world;
  }
  modelInstance->Update(0.0f, world, nullptr, nullptr);
  // 4.
  const vrx::Array<vrx::ModelInstance*>& lods = modelInstance->GetLODInstances();
  const uint64_t placements = std::max<uint64_t>(instanceTransforms.GetCount(), 1);
  // Enough for each part of each copy at each level: 4 parts, 10 placements and 2 LODs reserve 4 *
  // 10 * 3 = 120 handles. An empty placement list counts as one copy.
  staticEditHandles.Reserve(parts * placements * (lods.GetCount() + 1));
  if (batch == nullptr) return;
  // 5.
  const uint32_t copies =
      (objectFlags & kFlagInstanced) != 0 && instanceTransforms.GetCount() >= 2 ? static_cast<uint32_t>(instanceTransforms.GetCount()) : 1;
  const vmath::Vector3& scale = transform_.scale;
  const float largest = std::max(scale.x, std::max(scale.y, scale.z));
  // Asked once for the object and handed to each copy below.
  const bool sceneHidden = IsStaticSceneHidden(this, grid);
  // 6.
  const vrx::StaticMeshBatch::PartFilter filter = [this](const vrx::MeshPartInstance* part) {
    return AcceptsStaticPart(part);
  };
  for (uint32_t level = 0; level <= lods.GetCount(); ++level) {
    // Level 0 is the full model, and level n is entry n - 1 of the LOD list.
    vrx::ModelInstance* instance = level == 0 ? modelInstance : lods[level - 1];
    if (instance == nullptr) continue;
    const float lodValue = StaticLodNodeValue(instance);
    batch->AddModel(
        context, copies, instance,
        [=, this](const vrx::StaticMeshBatch::SetupArgs& args) {
          SetupStaticInstance(args, level, lodValue, largest, sceneHidden, world);
        },
        filter, nullptr, nullptr);
  }
}

// Writes one copy of one part: a drawing record, then a user record with flags, bounds and
// distances. `level` is the LOD level as counted by the caller, and `world` the object's matrix
// including its child scene.
void ObjectActor::SetupStaticInstance(const vrx::StaticMeshBatch::SetupArgs& args, uint32_t level, float lodValue,
                                      float largestScale, bool sceneHidden, const vmath::Matrix4& world) {
  const uint32_t k = args.copyIndex;
  const bool placed = HasPlacements() && k < instanceTransforms.GetCount();
  const vrx::Material* material = StaticPartMaterial(args.partInstance);
  // 1.
  uint32_t flags = (objectFlags & (kFlagHidden | kFlagDisabled)) != 0 ? kInstanceHidden : 0;
  if (material != nullptr) {
    for (uint32_t hash : kAddColorShaders) flags |= material->GetTechniqueHash() == hash ? kInstanceAddColor : 0;
  }
  // 2.
  vmath::Matrix4 matrix = StaticMeshMatrix(args.meshInstance);
  if (placed) matrix = matrix * instanceTransforms[k];
  // 3.
  if ((objectFlags & kFlagFollowCamera) != 0) flags |= kInstanceFollowCamera;
  flags |= StaticMaterialFlags(material);
  // 4.
  float* record = args.instanceRecord;
  std::memcpy(record, &matrix, sizeof matrix);
  const vmath::Vector3& color = colorTween.current;
  const float farValue = (objectFlags & kFlagFarClip) != 0 ? farClip : -1.0f;
  const bool shaderFade = (objectFlags & (kFlagNearFadeShader | kFlagNearFadeAlpha)) == kFlagNearFadeShader;
  const float tail[16] = {color.x, color.y, color.z, farValue, 0.0f, 0.0f, 0.0f, 0.0f,
                          shaderFade ? nearFadeStart : -1.0f, shaderFade ? kNearFadeRange : 1.0f, lodValue, 1.0f,
                          0.0f, 0.0f, 0.0f, 0.0f};
  // The matrix fills the first 16 floats of the record and this tail the next 16, so the order of
  // its entries is a fixed layout.
  std::memcpy(record + 16, tail, sizeof tail);
  // 5.
  float nearDistance = 0.0f;
  float farDistance = 0.0f;
  if ((objectFlags & kFlagCastShadow) != 0 && !IsStaticShadowOnly(material)) flags |= kInstanceCastShadow;
  if ((objectFlags & kFlagFarClip) != 0) {
    flags |= kInstanceFar;
    farDistance = farClip;
  }
  if ((objectFlags & kFlagInteractionReactive) != 0) flags |= kInstanceInteraction;
  if (plantCollisionAttr == 130) flags |= 0x01000000u;
  if (plantCollisionAttr == 140) flags |= 0x02000000u;
  // 6. and 7.
  const vrx::Array<vrx::ModelInfo::LODInfo>& lodInfo = model->GetModelInfo().lods;
  const uint32_t lodCount = static_cast<uint32_t>(modelInstance->GetLODInstances().GetCount());
  // The ranges of the levels join up. With LOD distances 20 and 50 and a scale of 2, level 0 is
  // drawn up to 40, level 1 from 40 to 100, and level 2 from 100 on. A level that has a successor
  // ends at the LOD distance instead of farClip; the last one keeps farClip if that is set.
  if (level < lodCount && level < lodInfo.GetCount()) {
    flags |= kInstanceFar;
    farDistance = lodInfo[level].dist * largestScale;
  }
  if (level == lodCount) flags |= kInstanceLastLod;
  if (level > 0) {
    flags |= kInstanceNear | (level == 1 ? kInstanceLodOne : 0);
    nearDistance = level - 1 < lodInfo.GetCount() ? lodInfo[level - 1].dist * largestScale : 0.0f;
  } else if ((objectFlags & kFlagNearFadeAlpha) != 0) {
    // The near distance has one field for two uses: LOD levels above 0 use it as their starting
    // distance, so only level 0 can carry the near fade.
    flags |= kInstanceNearFade;
    nearDistance = nearFadeStart;
  }
  // 8.
  vmath::Vector3 pivot = BoundsCentre(*modelInstance);
  if (placed) {
    const vmath::Vector3 centre = (model->GetBoundsMin() + model->GetBoundsMax()) * 0.5f;
    // The instance's bounds describe the object's own place, so a placed copy needs its centre
    // worked out from the model's bounds. Otherwise all copies would measure their distance from
    // one point.
    pivot = (world * instanceTransforms[k] * vmath::Vector4(centre, 1.0f)).GetXYZ();
  }
  // 9. to 11.
  vmath::Vector3 min;
  vmath::Vector3 max;
  StaticMeshBounds(args.meshInstance, matrix, &min, &max);
  flags |= StaticSceneBits(this);
  if (sceneHidden) flags |= kInstanceSceneHidden;
  vrx::StaticMeshBatch::UserRecordHeader header{};
  header.flags = flags;
  header.value3 = plantCollisionStrength;
  std::memcpy(header.boxMin, &min, sizeof header.boxMin);
  std::memcpy(header.boxMax, &max, sizeof header.boxMax);
  std::memcpy(args.userRecord, &header, sizeof header);
  // The first value is half the box's diagonal: a box of 2 by 4 by 4 has a diagonal of 6 and gives
  // 3. These eight floats follow the header directly in the user record.
  const float cull[8] = {vmath::Length(max - min) * 0.5f, nearDistance, farDistance, 0.0f,
                         pivot.x, pivot.y, pivot.z, plantCollisionRadius};
  std::memcpy(args.userRecord + sizeof header, cull, sizeof cull);
  // 12. Every copy is registered, so that edits reach each of them.
  staticEditHandles.PushBack(StaticMeshEditHandle{static_cast<StaticMeshBatch*>(args.userPointer), args.GetEditHandle(),
                                                  k, args.partInstance});
}

void ObjectActor::SendVisibilityEdit(bool visible) {
  const vrx::StaticMeshBatch::EditRecord edit = MakeVisibilityEdit(visible);
  for (const StaticMeshEditHandle& handle : staticEditHandles) {
    if (handle.owner != nullptr) handle.owner->AddEditRecord(handle, edit);
  }
}

void ObjectActor::SendColorEdit(float alphaValue) {
  // The record carries colour and alpha together, so even a pure alpha change sends the tween's
  // present colour along.
  const vrx::StaticMeshBatch::EditRecord edit = MakeColorEdit(vmath::Vector4(colorTween.current, alphaValue));
  for (const StaticMeshEditHandle& handle : staticEditHandles) {
    if (handle.owner != nullptr) handle.owner->AddEditRecord(handle, edit);
  }
}

void ObjectActor::SendTransformEdits() {
  for (const StaticMeshEditHandle& handle : staticEditHandles) {
    if (handle.owner == nullptr) continue;
    // Rebuilds the matrix just as SetupStaticInstance did, mesh matrix first and then the
    // placement on the right. The mesh matrix comes from the instance, which the caller must have
    // posed at the new place.
    vmath::Matrix4 matrix = StaticMeshMatrix(handle.part != nullptr ? handle.part->GetMeshInstance() : nullptr);
    if (HasPlacements() && handle.placement < instanceTransforms.GetCount()) matrix = matrix * instanceTransforms[handle.placement];
    handle.owner->AddEditRecord(handle, MakeTransformEdit(matrix));
  }
}

}  // namespace tenvo::fieldmap
