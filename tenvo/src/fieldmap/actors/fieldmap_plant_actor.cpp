/*
 * Draws many copies of one model in a field scene and lets them be cut and grow back. Load reads
 * the settings and placement matrices, LoadModel creates the model and its colliders, and
 * SetupStaticMeshBatch writes the copies into a batch. The placement index ties these together:
 * colliders, edit handles, visibility bytes and saved flags are found by it. OnWeedingHit hides a
 * placement and sets its flag, and Update later reverses that. Plants with kFlagRuntimeGrow store
 * no placements and use a batch of their own, which Accumulate hands to the renderer.
 */
#include "fieldmap/actors/fieldmap_plant_actor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene.h"
#include "core/scene/scene_data_stream.h"
#include "core/scene/scene_grid.h"
#include "core/scene/scene_tree.h"
#include "core/ui/ui_json.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/math/vrx_math.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/scene/fieldmap_scene_grid.h"
#include "fieldmap/actors/fieldmap_terrain_actor.h"
#include "graphics/manager/graphics_material.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "savedata/savedata_manager.h"

namespace tenvo::fieldmap {
namespace {

using EngineBatch = vrx::StaticMeshBatch;

// The weeding flags of one place.
constexpr uint64_t kWeedingFlagLimit = savedata::WeedingSlot::kFlagCount;
// Material instance state bit of a part left out of the batches with a shadow-only material.
constexpr uint32_t kMaterialInstanceSkipped = 0x8;

// A placement's colliders carry its index in their user data.
void* PlacementTag(uint32_t placement) { return reinterpret_cast<void*>(static_cast<uintptr_t>(placement)); }
// Placement 0 is stored as a null pointer, so the tag alone cannot tell a plant's collider from an
// untagged one. OnWeedingHit therefore compares the owner before it reads the index.
uint32_t PlacementOf(const vrx::Collider* collider) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(collider->userData));
}


}  // namespace

vrx::Actor* PlantActor::Create() { return new PlantActor(); }

// Running effect instances go first, before the effect data they were created from is given back.
PlantActor::~PlantActor() {
  DestroyEffects();
  ReleaseWeedingEffect();
  ReleaseModel();
}

bool PlantActor::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  vrx::Actor::Load(object, stream);
  // A missing text becomes an empty string and a missing number 0, so the assignments below never
  // receive a null pointer.
  auto text = [&object](const char* key) {
    const char* value = vrx::ui::ReadText(object, key);
    return value != nullptr ? value : "";
  };
  auto integer = [&object](const char* key) { return vrx::ui::ReadInteger(object, key, 0); };
  auto number = [&object](const char* key) { return vrx::ui::ReadNumber(object, key, 0.0f); };
  flags = 0;
  collisionName = text("collision_name");
  shape = static_cast<uint32_t>(integer("shape"));
  count = static_cast<uint32_t>(integer("count"));
  randSeed = static_cast<uint32_t>(integer("rand_seed"));
  scaleMin = number("scale_min");
  scaleMax = number("scale_max");
  collisionRadius = number("collision_radius");
  otherRadius = number("other_radius");
  mapCollisionRadius = number("map_collision_radius");
  nearFadeStart = number("near_fade_start");
  hitCollisionRadius = number("hit_collision_radius");
  hitCollisionStrength = number("hit_collision_strength");
  flags = static_cast<uint32_t>(integer("flags"));
  collisionAttr = integer("collision_attr");
  // A plant scattered anew every frame has no lasting copies to cut.
  if ((flags & kFlagRuntimeGrow) != 0) flags &= ~kFlagWeeding;

  // The sphere's radius and offset are read only for collider kind 1; with other kinds
  // BuildColliders copies the model's own colliders. A hidden plant skips the effect data here,
  // and SetHidden fetches it once the plant is shown.
  if ((flags & kFlagWeeding) != 0) {
    weedingEffect = text("weeding_eff");
    weedingCollider = static_cast<uint32_t>(integer("weeding_col"));
    if (weedingCollider == 1) {
      weedingColliderRadius = number("weeding_col_rad");
      weedingColliderOffset.z = number("weeding_col_off_z");
      weedingColliderOffset.y = number("weeding_col_off_y");
      weedingColliderOffset.x = number("weeding_col_off_x");
    }
    if (GetHidden() == 0) LoadWeedingEffect();
  }
  farClipDistance = number("far_clip_distance");
  const vrx::JSON colorObject = vrx::ui::FindMember(object, "color");
  if (colorObject.IsValid() && colorObject.impl->GetType(colorObject) == vrx::kJSONTypeObject) {
    const vmath::Vector3 rgb = vrx::ui::ReadTriple(colorObject, "r", "g", "b");
    color[0] = rgb.x;
    color[1] = rgb.y;
    color[2] = rgb.z;
  }

  // The placements have to be complete before LoadModel further down, because BuildColliders
  // creates its colliders per placement. Clearing first keeps a second Load from mixing old
  // matrices with new ones.
  placements.Clear();
  weedingVisibility.Clear();
  if ((flags & kFlagRuntimeGrow) == 0) {
    if (!ReadStaticPlacements(stream, kTypeHash, GetId(), &placements)) {
      const vrx::Scene* scene = GetScene();
      const vrx::SceneTreeChildSceneNode* node = scene != nullptr ? scene->GetChildSceneNode() : nullptr;
      const char* sceneName = node != nullptr ? node->GetName() : scene != nullptr ? scene->GetName() : "";
      VRX_LOG(3, kMessagePlantPlacementMissing, sceneName, GetName());
    }
    // Each placement starts as visible. RegisterShadowCasters replaces these bytes with the saved
    // state before it passes them to the scene.
    if ((flags & kFlagWeeding) != 0 && weedingVisibility.Resize(placements.GetCount())) {
      std::fill(weedingVisibility.begin(), weedingVisibility.end(), uint8_t{1});
    }
  }
  RefreshTransform();

  modelPath = text("model_path");
  if (GetHidden() == 0) LoadModel();
  if (model_ != nullptr) {
    if ((flags & kFlagCommitMaterialAnimations) != 0) {
      model_->CommitMaterialAnimationFlags();
    } else {
      model_->RestoreMaterialFlags();
    }
  }
  return true;
}

bool PlantActor::LoadChildSceneInfo(const vrx::JSON& object) {
  idOffset = static_cast<uint32_t>(vrx::ui::ReadInteger(object, "id_offset", 0));
  // Placement j uses saved flag idOffset + j, so the last placements are the ones that can run
  // past the range. The sum is taken in 64 bits so that it cannot wrap: an offset of 65000 with
  // 600 placements gives 65600, above 65535, and is logged. The load still succeeds.
  if (uint64_t{idOffset} + placements.GetCount() > 0xFFFF) VRX_LOG(3, kMessageWeedingFlagsShort);
  return true;
}

bool PlantActor::SaveChildSceneInfo(vrx::JSONImpl& writer) {
  return writer.WriteInt("id_offset", static_cast<int32_t>(idOffset)) == 0;
}

// An empty path counts as success and leaves the plant without a model; a resource that cannot be
// loaded gives false. The old model is released first in either case, so callers must not keep
// pointers to it across this call.
bool PlantActor::LoadModel() {
  ReleaseModel();
  if (modelPath.IsEmpty()) return true;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  modelResource_ = cache != nullptr ? cache->LoadModel(modelPath.CStr(), kModelLoadFlags) : nullptr;
  if (modelResource_ == nullptr) return false;
  lodAcquired_ = modelResource_->AcquireLOD(kModelLoadFlags);
  model_ = new (std::nothrow) vrx::ModelInstance(modelResource_, vrx::ModelInstance::kFlagSharedMaterialParameters);
  // The instance is posed at the identity matrix, so the collider matrices that BuildColliders
  // reads from it are relative to the model and can be multiplied by each placement.
  if (model_ != nullptr) model_->Update(0.0f, vmath::Matrix4::Identity(), nullptr, nullptr);
  BuildColliders();
  return true;
}

// Undoes LoadModel and can be called when nothing is loaded. The order matters: the shadow caster
// is unregistered while model_ still names it, the LOD hold is dropped before the resource, and
// the holder is detached from the actor before it is deleted. The transforms are cleared last of
// the collider data, since colliders point into that array.
void PlantActor::ReleaseModel() {
  if (shadowRegistered_ != 0) {
    if (auto* scene = dynamic_cast<Scene*>(GetScene())) scene->UnregisterShadowCaster(model_);
    shadowRegistered_ = 0;
  }
  if (lodAcquired_ && modelResource_ != nullptr) modelResource_->ReleaseLOD();
  lodAcquired_ = false;
  delete model_;
  model_ = nullptr;
  if (modelResource_ != nullptr) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(modelResource_);
    modelResource_ = nullptr;
  }
  SetModelInstance(nullptr);
  delete colliderHolder_;
  colliderHolder_ = nullptr;
  colliderTransforms_.Clear();
  if (runtimeGrowBatch_ != nullptr) {
    // Handles into the batch about to be deleted are removed, or SetPlacementVisible would later
    // write through a dead owner. Walking backwards keeps the indices still to be visited valid
    // after an erase.
    for (uint64_t i = editHandles.GetCount(); i-- > 0;) {
      if (editHandles[i].owner == runtimeGrowBatch_) editHandles.Erase(&editHandles[i]);
    }
    delete runtimeGrowBatch_;
    runtimeGrowBatch_ = nullptr;
  }
}

// Uses the world matrices prepared by SetupStaticMeshBatch when there are some. Before that, it
// multiplies the stored placement by the child scene's node matrix, or returns the placement alone
// when there is no node. An index out of range gives the identity matrix.
vmath::Matrix4 PlantActor::GetPlacementMatrix(uint32_t placement) const {
  if (placement < worldPlacements.GetCount()) return worldPlacements[placement];
  if (placement >= placements.GetCount()) return vmath::Matrix4::Identity();
  const vrx::Scene* scene = GetScene();
  const vrx::SceneTreeChildSceneNode* node = scene != nullptr ? scene->GetChildSceneNode() : nullptr;
  return node != nullptr ? node->GetTransform().worldMatrix * placements[placement] : placements[placement];
}

// Rebuilds the colliders of the placements from nothing and leaves none when the plant can be
// neither cut nor collided with. There are two layouts: one sphere per placement for weeding
// collider kind 1, otherwise copies of the model's colliders. Both fill colliderTransforms_, whose
// elements the colliders point to.
void PlantActor::BuildColliders() {
  SetModelInstance(nullptr);
  delete colliderHolder_;
  colliderHolder_ = nullptr;
  colliderTransforms_.Clear();
  if ((flags & (kFlagWeeding | kFlagCollision)) == 0 || model_ == nullptr) return;
  // An instance without a model serves purely as a container, which lets the actor carry these
  // colliders through SetModelInstance.
  colliderHolder_ = new (std::nothrow) vrx::ModelInstance(nullptr, 0);
  if (colliderHolder_ == nullptr) return;
  const uint32_t placementCount = GetPlacementCount();
  auto place = [this](vrx::Collider* collider, uint32_t placement, vrx::Transform* transform) {
    collider->category = vrx::Collider::kCategoryStatic;
    collider->transform = transform;
    collider->ownerKind = vrx::Collider::kOwnerActor;
    collider->owner = this;
    collider->userData = PlacementTag(placement);
    // Placements already cut in the save data start with their colliders disabled, so a rebuilt
    // plant cannot be hit where nothing is drawn. A collider the holder refuses is deleted at
    // once, as nothing else refers to it.
    if ((flags & kFlagWeeding) != 0 && IsWeeded(placement)) collider->flags |= vrx::Collider::kFlagDisabled;
    if (!colliderHolder_->AddCollider(collider)) delete collider;
  };

  if ((flags & kFlagWeeding) != 0 && weedingCollider == 1) {
    // The array gets its final size before the first collider is made. Growing it inside the loop
    // could move the elements and leave earlier colliders with dangling transform pointers.
    if (!colliderTransforms_.Resize(placementCount)) return;
    for (uint32_t j = 0; j < placementCount; ++j) {
      colliderTransforms_[j].worldMatrix = GetPlacementMatrix(j);
      auto* sphere = new (std::nothrow) vrx::SphereCollider();
      if (sphere == nullptr) continue;
      sphere->radius = weedingColliderRadius;
      sphere->localMatrix = vmath::Matrix4::Translation(weedingColliderOffset);
      sphere->group = kGroupWeeding;
      place(sphere, j, &colliderTransforms_[j]);
    }
  } else {
    vrx::Collider* prototype = nullptr;
    // The first element with usage 0 and the lowest base flag clear becomes a template. It is
    // cloned for each placement and deleted after the loop, so it never enters the holder itself.
    for (const auto& element : modelResource_->GetModelInfo().colliders) {
      if (element.usage == 0 && (element.base_flags & 1) == 0) {
        prototype = vrx::Model::CreateCollider(element);
        break;
      }
    }
    const vrx::Array<vrx::Collider*>& modelColliders = model_->GetColliders();
    // One transform per collider and placement: two model colliders plus the template over 10
    // placements make 3 * 10 = 30. The index next advances even when a clone fails, so it cannot
    // pass that total.
    const uint64_t perPlacement = modelColliders.GetCount() + (prototype != nullptr ? 1 : 0);
    if (colliderTransforms_.Resize(perPlacement * placementCount)) {
      uint64_t next = 0;
      for (uint32_t j = 0; j < placementCount; ++j) {
        const vmath::Matrix4 world = GetPlacementMatrix(j);
        if (prototype != nullptr) {
          vrx::Transform* transform = &colliderTransforms_[next++];
          transform->worldMatrix = world;
          if (vrx::Collider* clone = prototype->Clone()) {
            // A plant may be solid, cuttable or both, and the groups are combined to match. The
            // mask stays 0 for a plant that is cuttable but not solid.
            clone->group = ((flags & kFlagCollision) != 0 ? kGroupSolid : 0) | ((flags & kFlagWeeding) != 0 ? kGroupWeeding : 0);
            clone->mask = (flags & kFlagCollision) != 0 ? kMaskSolid : 0;
            place(clone, j, transform);
          }
        }
        for (const vrx::Collider* source : modelColliders) {
          vrx::Transform* transform = &colliderTransforms_[next++];
          vrx::Collider* clone = source->Clone();
          if (clone == nullptr) continue;
          if (source->kind == vrx::Collider::kKindMesh) {
            // The copy tests the same collision tree, placed by its own matrix.
            const auto* mesh = static_cast<const vrx::MeshCollider*>(source);
            transform->worldMatrix = world * (mesh->meshMatrix != nullptr ? *mesh->meshMatrix : vmath::Matrix4::Identity());
            static_cast<vrx::MeshCollider*>(clone)->SetMesh(mesh->meshInstance, mesh->bvh, &transform->worldMatrix);
          } else {
            // The collider's own matrix applies first and the placement second. Swapping the
            // factors would turn and scale the collider's offset wrongly for rotated or scaled
            // copies.
            transform->worldMatrix =
                world * (source->transform != nullptr ? source->transform->worldMatrix : vmath::Matrix4::Identity());
          }
          place(clone, j, transform);
        }
      }
    }
    delete prototype;
  }
  colliderHolder_->Update(0.0f, vmath::Matrix4::Identity(), nullptr, nullptr);
  SetModelInstance(colliderHolder_);
  // OnWeedingHit accepts a hit only if the collider's owner is this actor, so the owner fields are
  // written once more after SetModelInstance.
  for (vrx::Collider* collider : colliderHolder_->GetColliders()) {
    collider->ownerKind = vrx::Collider::kOwnerActor;
    collider->owner = this;
  }
}

// Two attribute values each map to a bit of their own and other values map to none. The result is
// or'ed into a record's flags, so 0 leaves them unchanged.
uint32_t PlantActor::CollisionAttributeFlag() const {
  if (collisionAttr == 130) return 0x1000000;
  if (collisionAttr == 140) return 0x2000000;
  return 0;
}

void PlantActor::SetupStaticMeshBatch(vrx::StaticMeshBatch* batch, vrx::StaticMeshBatch::SetupContext& context,
                                      const SceneGrid* grid) {
  // Old handles refer to records of an earlier setup and are dropped before any early return. A
  // plant that is not drawn thus ends with no handles, which also stops the regrowth in Update.
  editHandles.RemoveAll();
  if (GetHidden() != 0 || (GetFlags() & vrx::kActorDraw) == 0 || (GetFlags() & vrx::kActorNoDraw) != 0 ||
      model_ == nullptr) {
    return;
  }
  if ((flags & kFlagRuntimeGrow) != 0) {
    if (runtimeGrowBatch_ == nullptr) {
      runtimeGrowBatch_ = new (std::nothrow) StaticMeshBatch;
    } else {
      runtimeGrowBatch_->Reset();
    }
    if (runtimeGrowBatch_ != nullptr) runtimeGrowBatch_->SetupRuntimeGrow(this);
    return;
  }
  // Cleared before the new matrices are computed, so that stale ones are not used if there is no
  // child scene node or the resize fails. In those cases GetPlacementMatrix and
  // RegisterShadowCasters fall back to the stored placements.
  worldPlacements.Clear();
  const vrx::Scene* scene = GetScene();
  if (const vrx::SceneTreeChildSceneNode* node = scene != nullptr ? scene->GetChildSceneNode() : nullptr) {
    if (worldPlacements.Resize(placements.GetCount())) {
      for (uint64_t j = 0; j < placements.GetCount(); ++j) worldPlacements[j] = node->GetTransform().worldMatrix * placements[j];
    }
  }
  model_->Update(0.0f, vmath::Matrix4::Identity(), nullptr, nullptr);
  const vmath::Vector3 centre = (model_->boundsMin + model_->boundsMax) * 0.5f;
  const vrx::Array<vrx::ModelInstance*>& lods = model_->GetLODInstances();
  if ((flags & kFlagWeeding) != 0) editHandles.Reserve((lods.GetCount() + 1) * placements.GetCount());
  if (batch != nullptr && !placements.IsEmpty()) {
    // A part is left out only when its instance carries the skipped bit and its material is
    // shadow-only; either one alone keeps it in the batch.
    const EngineBatch::PartFilter filter = [](const vrx::MeshPartInstance* part) {
      const vrx::MaterialInstance* instance = part->GetMaterialInstance();
      const bool skipped = instance != nullptr && (instance->GetInstanceFlags() & kMaterialInstanceSkipped) != 0;
      return !(skipped && IsStaticShadowOnly(StaticPartMaterial(part)));
    };
    // Level 0 is the full model and level n is lods[n - 1], hence the inclusive bound: two LOD
    // instances give levels 0, 1 and 2.
    for (uint32_t level = 0; level <= lods.GetCount(); ++level) {
      vrx::ModelInstance* instance = level == 0 ? model_ : lods[level - 1];
      if (instance == nullptr) continue;
      batch->AddModel(context, GetPlacementCount(), instance, SceneSetup(level, instance, grid, centre), filter,
                      nullptr, nullptr);
    }
  }
  if ((context.flags & StaticMeshBatch::kSetupNoShadowCasters) == 0) RegisterShadowCasters(false);
}

// Fills the part of a record that both setups share. The instance record needs room for 28 floats:
// the matrix in 0 to 15, the colour in 16 to 18, the caller's value in 19, zeros in 20 to 23, then
// near fade, LOD and a closing zero. A start of -1 marks no near fade. Of the header only the box
// is set, so the caller must add flags and values before copying it.
void PlantActor::WriteRecords(const EngineBatch::SetupArgs& args, const vmath::Matrix4& matrix, float fourth,
                               bool nearFade, float lodNode, EngineBatch::UserRecordHeader* header, vmath::Vector3* min,
                               vmath::Vector3* max) const {
  float* record = args.instanceRecord;
  std::memcpy(record, &matrix, sizeof matrix);
  record[16] = color[0];
  record[17] = color[1];
  record[18] = color[2];
  record[19] = fourth;
  std::fill(record + 20, record + 24, 0.0f);
  record[24] = nearFade ? nearFadeStart : -1.0f;
  record[25] = nearFade ? 5.0f : 1.0f;
  record[26] = lodNode;
  record[27] = 0.0f;
  StaticMeshBounds(args.meshInstance, matrix, min, max);
  std::memcpy(header->boxMin, min, sizeof header->boxMin);
  std::memcpy(header->boxMax, max, sizeof header->boxMax);
}

EngineBatch::SetupCallback PlantActor::SceneSetup(uint32_t level, vrx::ModelInstance* instance, const SceneGrid* grid,
                                                  const vmath::Vector3& centre) {
  // These values are the same for each copy of a level, so they are computed once and captured by
  // value. The callback also captures this, so the actor and its model resource must still exist
  // when the batch calls it.
  const float lodNode = StaticLodNodeValue(instance);
  const uint32_t lodCount = static_cast<uint32_t>(model_->GetLODInstances().GetCount());
  const bool hidden = IsStaticSceneHidden(this, grid);
  const uint32_t sceneBits = StaticSceneBits(this);
  return [=, this](const EngineBatch::SetupArgs& args) {
    const uint32_t j = args.copyIndex;
    const vmath::Matrix4 placement = GetPlacementMatrix(j);
    const vmath::Matrix4 world = placement * StaticMeshMatrix(args.meshInstance);
    // Near cut takes precedence over near fade: with both flags set the fade is off here, and
    // level 0 gets its near distance in the branch for kFlagNearCut below.
    const bool nearFade = (flags & kFlagNearFade) != 0 && (flags & kFlagNearCut) == 0;
    EngineBatch::UserRecordHeader header{};
    vmath::Vector3 min;
    vmath::Vector3 max;
    WriteRecords(args, world, (flags & kFlagFarClip) != 0 ? farClipDistance : -1.0f, nearFade, lodNode, &header, &min,
                 &max);
    const vrx::Material* material = StaticPartMaterial(args.partInstance);
    uint32_t instanceFlags = StaticMaterialFlags(material) | sceneBits;
    if ((flags & kFlagNoShadowCaster) != 0) instanceFlags |= kInstanceFollowCamera;
    if ((flags & kFlagCastShadow) != 0 && !IsStaticShadowOnly(material)) instanceFlags |= kInstanceCastShadow;
    if ((flags & kFlagInteraction) != 0) instanceFlags |= kInstanceInteraction;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    if ((flags & kFlagFarClip) != 0) {
      instanceFlags |= kInstanceFar;
      farDistance = farClipDistance;
    }
    // The length of the placement's x axis stands for its whole scale. With scale 2 and LOD
    // distances 20 and 50, level 0 ends at 40, level 1 runs from 40 to 100, and level 2 starts at
    // 100. Where a level has a LOD distance it replaces farClipDistance, so the clip distance
    // matters just for levels without one.
    const float s = vmath::Length(placement.col[0]);
    const vrx::Array<vrx::ModelInfo::LODInfo>& lodRecords = modelResource_->GetModelInfo().lods;
    if (level < lodRecords.GetCount()) {
      instanceFlags |= kInstanceFar;
      farDistance = s * lodRecords[level].dist;
    }
    if (level > 0 && level - 1 < lodRecords.GetCount()) {
      instanceFlags |= kInstanceNear;
      nearDistance = s * lodRecords[level - 1].dist;
    } else if (level == 0 && (flags & kFlagNearCut) != 0) {
      instanceFlags |= kInstanceNearFade;
      nearDistance = nearFadeStart;
    }
    // The saved flag is read again for each record, so a rebuilt batch keeps cut plants hidden
    // without waiting for an edit.
    if ((flags & kFlagWeeding) != 0 && IsWeeded(j)) {
      instanceFlags |= kInstanceHidden;
    } else {
      instanceFlags |= CollisionAttributeFlag();
    }
    if (hidden) instanceFlags |= kInstanceSceneHidden;
    if (level == lodCount) instanceFlags |= kInstanceLastLod;
    header.flags = instanceFlags;
    header.value3 = hitCollisionStrength;
    std::memcpy(args.userRecord, &header, sizeof header);
    const vmath::Vector3 pivot = (placement * vmath::Vector4(centre, 1.0f)).GetXYZ();
    // These eight floats follow the header directly in the user record. The first is half the box
    // diagonal: a box of 2 by 2 by 1 has a diagonal of 3 and gives 1.5. The pivot is the centre of
    // the model's bounds moved by the placement, so it is the same for the levels of one copy.
    const float tail[8] = {vmath::Length(max - min) * 0.5f, nearDistance, farDistance, 0.0f,
                           pivot.x,                         pivot.y,      pivot.z,     s * hitCollisionRadius};
    std::memcpy(args.userRecord + sizeof header, tail, sizeof tail);
    // SetPlacementVisible finds the records of a placement through these handles. One placement
    // usually has several, at least one per level that was added.
    if ((flags & kFlagWeeding) != 0) {
      editHandles.PushBack(StaticMeshEditHandle{static_cast<StaticMeshBatch*>(args.userPointer), args.GetEditHandle(), j});
    }
  };
}

// The counterpart of SceneSetup for copies without stored placements. The matrix holds just the
// mesh's own transform, the distances are not scaled, and -1 means no limit. No edit handles are
// recorded, since such a plant cannot be cut. Here value3 carries the near distance, whereas
// SceneSetup puts hitCollisionStrength in that field.
EngineBatch::SetupCallback PlantActor::RuntimeGrowSetup(uint32_t level) {
  vrx::ModelInstance* instance = model_ == nullptr                               ? nullptr
                                 : level == 0                                    ? model_
                                 : level <= model_->GetLODInstances().GetCount() ? model_->GetLODInstances()[level - 1]
                                                                                 : nullptr;
  const float lodNode = StaticLodNodeValue(instance);
  const vrx::Array<vrx::ModelInfo::LODInfo>* lodRecords =
      modelResource_ != nullptr ? &modelResource_->GetModelInfo().lods : nullptr;
  const float farDistance =
      lodRecords != nullptr && level < lodRecords->GetCount() ? (*lodRecords)[level].dist : -1.0f;
  const float nearDistance =
      lodRecords != nullptr && level > 0 && level - 1 < lodRecords->GetCount() ? (*lodRecords)[level - 1].dist : -1.0f;
  return [=, this](const EngineBatch::SetupArgs& args) {
    const vmath::Matrix4 local = StaticMeshMatrix(args.meshInstance);
    const bool nearFade = (flags & kFlagNearFade) != 0;
    EngineBatch::UserRecordHeader header{};
    vmath::Vector3 min;
    vmath::Vector3 max;
    WriteRecords(args, local, 1.0f, nearFade, lodNode, &header, &min, &max);
    header.flags = StaticMaterialFlags(StaticPartMaterial(args.partInstance)) | CollisionAttributeFlag();
    header.value3 = nearDistance;
    header.value11 = farDistance;
    std::memcpy(args.userRecord, &header, sizeof header);
  };
}

// Brings the scene's shadow registration in line with whether the plant is drawn. An existing
// registration is kept as it is, so changed matrices or distances reach the scene only when force
// drops the old one first. shadowRegistered_ prevents a second registration of the same model.
void PlantActor::RegisterShadowCasters(bool force) {
  auto* scene = dynamic_cast<Scene*>(GetScene());
  if (force && shadowRegistered_ != 0) {
    if (scene != nullptr) scene->UnregisterShadowCaster(model_);
    shadowRegistered_ = 0;
  }
  const bool drawn = GetHidden() == 0 && (GetFlags() & vrx::kActorDraw) != 0 &&
                     (GetFlags() & vrx::kActorNoDraw) == 0 && !placements.IsEmpty() &&
                     (flags & (kFlagNoShadowCaster | kFlagRuntimeGrow)) == 0;
  if (drawn) {
    if (shadowRegistered_ != 0 || model_ == nullptr || scene == nullptr) return;
    if ((flags & kFlagWeeding) != 0) {
      // The bytes are refreshed from the save data before their pointer is passed on, so plants
      // cut earlier cast no shadow.
      for (uint32_t j = 0; j < weedingVisibility.GetCount(); ++j) weedingVisibility[j] = IsWeeded(j) ? 0 : 1;
    }
    const Manager* field = Manager::GetInstance();
    const graphics::RenderQuality* quality = field != nullptr ? field->renderQuality : nullptr;
    const vrx::Array<vmath::Matrix4>& matrices = worldPlacements.IsEmpty() ? placements : worldPlacements;
    scene->RegisterShadowCaster(model_, (flags & kFlagFarClip) != 0 ? farClipDistance : -1.0f, GetPlacementCount(),
                                matrices.GetData(), weedingVisibility.IsEmpty() ? nullptr : weedingVisibility.GetData(),
                                true, quality != nullptr ? quality->distanceScale : 1.0f,
                                quality != nullptr ? quality->lodScale : 1.0f);
    shadowRegistered_ = 1;
  } else if (shadowRegistered_ != 0) {
    if (scene != nullptr) scene->UnregisterShadowCaster(model_);
    shadowRegistered_ = 0;
  }
}

void PlantActor::EnablePlacementColliders(uint32_t placement, bool enabled) {
  if (colliderHolder_ == nullptr) return;
  // The loop does not stop at the first match, because a placement can have several colliders.
  for (vrx::Collider* collider : colliderHolder_->GetColliders()) {
    if (PlacementOf(collider) != placement) continue;
    if (enabled) {
      collider->flags &= ~vrx::Collider::kFlagDisabled;
    } else {
      collider->flags |= vrx::Collider::kFlagDisabled;
    }
  }
}

// Switches one placement in the colliders, the batch records and the visibility byte together. The
// saved flag is left alone, so a caller that wants the change to last must also call SetWeeded, as
// OnWeedingHit and Update do.
void PlantActor::SetPlacementVisible(uint32_t placement, bool visible) {
  EnablePlacementColliders(placement, visible);
  const EngineBatch::EditRecord edit = MakeVisibilityEdit(visible);
  for (const StaticMeshEditHandle& handle : editHandles) {
    if (handle.placement == placement && handle.owner != nullptr) handle.owner->AddEditRecord(handle, edit);
  }
  if ((flags & kFlagWeeding) != 0 && placement < weedingVisibility.GetCount()) {
    weedingVisibility[placement] = visible ? 1 : 0;
  }
}

// Cuts the placement that was hit, with its effect, and rewards the player if the cut was theirs.
// The result is false on each path, so it does not tell whether something was cut.
bool PlantActor::OnWeedingHit(const vrx::Actor* attacker, vrx::vfx::Particle* particle,
                              const vrx::collision::HitResult& hit) {
  if ((flags & kFlagWeeding) == 0) return false;
  const vrx::Collider* collider = hit.collider;
  // When the first collider belongs to a particle, the plant is the other side of the hit.
  if (collider != nullptr && collider->ownerKind == vrx::Collider::kOwnerParticle) collider = hit.otherCollider;
  if (collider == nullptr || collider->owner != this) return false;
  const uint32_t j = PlacementOf(collider);
  // A placement whose flag is already set is ignored, so a further hit on another of its colliders
  // brings no second reward.
  if (j >= GetPlacementCount() || IsWeeded(j)) return false;
  SetPlacementVisible(j, false);

  const vmath::Matrix4 placement = GetPlacementMatrix(j);
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  if (weedingEffectId_ != 0 && effects != nullptr) {
    if (vrx::vfx::Instance* instance = effects->CreateInstance(weedingEffectId_)) {
      auto* effect = new (std::nothrow) WeedingEffect;
      const uint64_t held = effects_.GetCount();
      // PushBack returning the old count means the element was not added. The effect and its
      // instance are then destroyed here, since neither Update nor DestroyEffects would find them.
      if (effect == nullptr || effects_.PushBack(effect) == held) {
        delete effect;
        effects->DestroyInstance(instance);
      } else {
        effect->instance = instance;
        effect->transform.position = placement.GetTranslation();
        effect->transform.previousPosition = effect->transform.position;
        effect->transform.scale =
            vmath::Vector3(vrx::AxisLength(placement, 0), vrx::AxisLength(placement, 1), vrx::AxisLength(placement, 2));
        effect->transform.UpdateLocalMatrix();
        effect->transform.UpdateWorldMatrix(nullptr, false);
        // The instance keeps a pointer to the transform inside the effect. That is why effects are
        // allocated one by one, where growth of effects_ cannot move them, and why the instance
        // must be destroyed before its effect is deleted.
        instance->parentTransform = &effect->transform;
        instance->color.Set(vmath::Vector3(color[0], color[1], color[2]));
        instance->Play(vrx::vfx::PlayParam{});
      }
    }
  }

  Manager* field = Manager::GetInstance();
  const chara::Actor* player = field != nullptr ? field->player.GetChara() : nullptr;
  // Without an attacker the particle's owner counts as the source, so a cut by the player's
  // particle is rewarded too. Cuts from other sources still hide the plant and set its flag, but
  // give no points, drop or achievement progress.
  const void* source = attacker != nullptr ? static_cast<const void*>(attacker) : vrx::vfx::GetParticleEffectOwner(particle);
  if (player != nullptr && source == static_cast<const void*>(player)) {
    const battle::Manager* battles = battle::Manager::GetInstance();
    if (battles != nullptr && battles->hud != nullptr) {
      battles->hud->AddBravePoints(datatable::GetConstantValue(kConstantGaugePerCut));
    }
    SpawnWeedingDrop(j);
    if (achievement::Manager* achievements = achievement::Manager::GetInstance()) {
      achievements->UpdateWork(kAchievementWorkWeeding, 0);
    }
  }
  SetWeeded(j, true);
  return false;
}

void PlantActor::SpawnWeedingDrop(uint32_t placement) {
  Manager* field = Manager::GetInstance();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BreakObjectTable* table = tables != nullptr ? tables->GetBreakObjectTable() : nullptr;
  if (field == nullptr || table == nullptr) return;
  const uint32_t section = table->GetSection(datatable::BreakObjectTable::kSlotWeeding);
  const uint32_t rows = table->GetRowCount(section);
  for (uint32_t i = 0; i < rows; ++i) {
    const auto* row = reinterpret_cast<const datatable::WeedingTableData*>(table->GetRow(section, i));
    if (row->name == nullptr || row->map == nullptr || std::strcmp(row->name, GetName()) != 0 ||
        std::strcmp(row->map, field->currentMapName.CStr()) != 0) {
      continue;
    }
    // The roll runs from 0 to 100 and passes when it is not above the chance: a chance of 30
    // accepts 31 of 101 values. The first row that matches plant and map decides, and a failed
    // roll ends the search without trying later rows.
    if (field->random() % 101 > row->chance) return;
    const vmath::Vector3 position = GetPlacementMatrix(placement).GetTranslation() + vmath::Vector3(0.0f, 0.5f, 0.0f);
    field->SpawnDrops(position, row->values[1], row->values[2], row->values[0], row->string16);
    return;
  }
}

// The key comes from the root scene, so plants in its child scenes share one set of flags and need
// idOffset to keep apart. When no place was found, IsWeeded reports false and SetWeeded writes
// nothing.
bool PlantActor::GetPlaceKey(uint32_t* key) const {
  vrx::Scene* scene = GetScene();
  const auto* root = dynamic_cast<const Scene*>(scene != nullptr ? scene->GetRootScene() : nullptr);
  if (root == nullptr || !root->placeFound) return false;
  *key = root->place.id;
  return true;
}

bool PlantActor::IsWeeded(uint32_t placement) const {
  uint32_t key = 0;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const uint64_t index = uint64_t{idOffset} + placement;
  // With idOffset 100, placement 5 reads flag 105. An index beyond the limit reads as not cut.
  if (save == nullptr || index >= kWeedingFlagLimit || !GetPlaceKey(&key)) return false;
  return save->weeding.IsSet(key, static_cast<uint32_t>(index));
}

void PlantActor::SetWeeded(uint32_t placement, bool cut) {
  uint32_t key = 0;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || !GetPlaceKey(&key)) return;
  save->SetWeedingFlag(key, idOffset, placement, cut);
}

void PlantActor::Update(float) {
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  // Finished effects are removed from the back, so erasing one does not shift those still to be
  // checked.
  for (uint64_t i = effects_.GetCount(); i-- > 0;) {
    WeedingEffect* effect = effects_[i];
    if (effect->instance->HasContent()) continue;
    if (effects != nullptr) effects->DestroyInstance(effect->instance);
    delete effect;
    effects_.Erase(&effects_[i]);
  }
  const uint32_t placementCount = GetPlacementCount();
  if ((flags & kFlagWeeding) == 0 || editHandles.IsEmpty() || placementCount == 0) return;
  // One placement is examined per call, which keeps the cost flat: with 300 placements each gets
  // its turn every 300 calls. The modulo on reading also brings the cursor back into range if the
  // count has shrunk since.
  const uint32_t p = regrowthCursor % placementCount;
  regrowthCursor = (p + 1) % placementCount;
  if (p >= weedingVisibility.GetCount() || weedingVisibility[p] != 0) return;
  const Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  const float distance = static_cast<float>(datatable::GetConstantValue(kConstantRegrowthDistance));
  // Squared lengths avoid a square root: a distance of 20 is compared as 400. Closer than that the
  // plant stays cut, so it does not reappear right beside the player, and it is tried again on the
  // next round.
  if (vmath::LengthSqr(GetPlacementMatrix(p).GetTranslation() - field->player.lastPosition) < distance * distance) return;
  SetPlacementVisible(p, true);
  SetWeeded(p, false);
}

void PlantActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  auto* game = dynamic_cast<graphics::SceneAccumulator*>(accumulator);
  // Plants with stored placements leave here, because they have no runtime batch and are drawn
  // through the scene's static batch.
  if (game == nullptr || runtimeGrowBatch_ == nullptr || runtimeGrowBatch_->GetInstanceCount() == 0) return;
  const TerrainActor* terrain = runtimeGrowBatch_->GetGrowTargetActor();
  const vrx::MeshInstance* target = runtimeGrowBatch_->GetGrowTarget();
  const vrx::Mesh* mesh = target != nullptr ? target->GetMesh() : nullptr;
  // The copies grow on a terrain mesh, so nothing is queued until that terrain's detailed version
  // is loaded and the mesh has parts.
  if (terrain == nullptr || !terrain->IsHighDetailLoaded() || mesh == nullptr || mesh->GetParts().IsEmpty()) return;
  const auto* scene = dynamic_cast<const Scene*>(GetScene());
  if (scene != nullptr && (scene->drawFlags & Scene::kDrawFlagHideStatic) != 0) return;
  game->plantBatches.PushBack(runtimeGrowBatch_->GetBatch());
  game->customRenderers.PushBack(runtimeGrowBatch_->GetBatch());
}

void PlantActor::ApplyEnvironmentVisibility(uint32_t environmentId) {
  vrx::Actor::ApplyEnvironmentVisibility(environmentId);
  // The base call may have changed whether the actor is drawn, so the shadow registration is
  // checked again afterwards.
  RegisterShadowCasters(false);
}

void PlantActor::SetHidden(uint32_t hidden) {
  vrx::Actor::SetHidden(hidden);
  // Hiding a plant that has no model still releases what may be held, such as a resource whose
  // instance was not created. The grid is not marked, as there were no colliders to take out.
  if (hidden != 0 && model_ == nullptr) {
    ReleaseModel();
    ReleaseWeedingEffect();
    return;
  }
  // True when the model is about to change: a loaded plant being hidden, or an unloaded one being
  // shown. Repeating the current state leaves the grid's collision tree alone. A negative cell
  // index belongs to no grid cell and is skipped.
  if ((hidden != 0) == (model_ != nullptr)) {
    // The cell gathers its colliders again, with or without this plant's.
    vrx::Scene* scene = GetScene();
    vrx::Scene* root = scene != nullptr ? scene->GetRootScene() : nullptr;
    const int32_t cell = GetGridIndex();
    if (root != nullptr && cell >= 0 && static_cast<uint64_t>(cell) < root->GetGridCellRecords().GetCount()) {
      if (vrx::SceneGrid* grid = root->GetGridCellRecords()[static_cast<uint64_t>(cell)].grid) grid->SetBVHDirty(true);
    }
    if (hidden != 0) {
      ReleaseModel();
      ReleaseWeedingEffect();
      return;
    }
  }
  // Both steps do nothing if their data is already there, so showing a visible plant again is
  // harmless.
  LoadWeedingEffect();
  if (model_ == nullptr) LoadModel();
}

void PlantActor::LoadWeedingEffect() {
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  // An id of 0 means nothing is loaded. The check keeps calls from Load and SetHidden from loading
  // the data twice, which the single ReleaseData call would not balance.
  if (weedingEffect.IsEmpty() || weedingEffectId_ != 0 || effects == nullptr) return;
  vrx::StaticString<160> path;
  if (!vrx::vfx::Manager::MakeDataPath(weedingEffect.CStr(), path)) return;
  weedingEffectId_ = effects->LoadData(path.CStr(), 0, 0);
}

void PlantActor::ReleaseWeedingEffect() {
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  if (weedingEffectId_ != 0 && effects != nullptr) effects->ReleaseData(weedingEffectId_);
  weedingEffectId_ = 0;
}

void PlantActor::DestroyEffects() {
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  for (WeedingEffect* effect : effects_) {
    if (effects != nullptr) effects->DestroyInstance(effect->instance);
    delete effect;
  }
  effects_.Clear();
}

// Half the diagonal of the model's bounds, enlarged by the largest scale so that it also covers
// the biggest copy. Bounds of 2 by 4 by 4 have a diagonal of 6, and with scaleMax 1.5 the radius
// is 4.5. Without a model it is 0.
float PlantActor::GetBoundingRadius() const {
  if (model_ == nullptr || modelResource_ == nullptr) return 0.0f;
  return vmath::Length(modelResource_->GetBoundsMax() - modelResource_->GetBoundsMin()) * 0.5f * scaleMax;
}

}  // namespace tenvo::fieldmap
