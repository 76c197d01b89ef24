/*
 * Fastens a model to a node of a chara's model, lets it follow or borrow the owner's clips and
 * prepares it for drawing each frame. SetModel or Clone gives the object its instance and
 * controller; Attach needs parentModel set beforehand and yields the binding that Accumulate
 * requires. Clips reach the object in two ways, both recorded in clipLinks: bound to it from the
 * parent's animation set, or copied into its own set when Play asks for a name it lacks. The
 * drawing code combines the owner's colour layers and fades with the object's own tweens.
 */
#include "chara/model/chara_attach_object.h"

#include <cmath>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_material_flags.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/resource/resource_cache.h"
#include "core/file/path/file_path_check.h"
#include "core/text/vrx_hash.h"
#include "chara/model/chara_model_part_set.h"

namespace tenvo::chara {
namespace {

// Instance flags of an attach model: no LOD instances of its own.
constexpr uint32_t kAttachInstanceFlags = 1;
constexpr uint32_t kColliderMask = 0x40000000u;
// Shaders whose meshes take the turned shading direction.
constexpr uint32_t kDirectionShaders[] = {0x1DEA0ABDu, 0x3DFACF99u, 0xA374C69Eu, 0xA12F0936u};

const char* NameOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// The value for a missing material matches neither the map and monster hashes nor the direction
// list, so such a mesh is left alone.
uint32_t ShaderHash(const vrx::MaterialInstance* material) {
  const vrx::Material* source = material != nullptr ? material->GetMaterial() : nullptr;
  return source != nullptr ? source->GetTechniqueHash() : 0xFFFFFFFFu;
}

// Per mesh instance, by the shader of its first part: the shading direction for the chara
// shaders, tween B for "monster"; other meshes keep theirs. LOD instances too.
void WriteShaderVectors(vrx::ModelInstance& instance, const vmath::Vector4& direction, const vmath::Vector4& tweenB) {
  for (vrx::MeshInstance* mesh : instance.GetMeshInstances()) {
    if (mesh == nullptr || mesh->GetPartInstances().IsEmpty()) continue;
    const uint32_t shader = ShaderHash(mesh->GetPartInstances()[0]->GetMaterialInstance());
    if (shader == AttachObject::kShaderMonster) mesh->addColor = tweenB;
    for (uint32_t hash : kDirectionShaders) {
      if (shader == hash) mesh->addColor = direction;
    }
  }
  for (vrx::ModelInstance* lod : instance.GetLODInstances()) {
    if (lod != nullptr) WriteShaderVectors(*lod, direction, tweenB);
  }
}

}  // namespace

// ---- Construction and the model side ------------------------------------------------------------

AttachObject::AttachObject(int32_t id_, Actor* owner_) : id(id_), owner(owner_) {
  // These start values are neutral in Accumulate: white and alpha 1 multiply, and a black layer
  // colour adds nothing.
  colorTween.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  layerColorTween.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  paramWTween.Set(2.0f);
  alphaTween.Set(1.0f);
  paramATween.Set(0.0f);
}

AttachObject::~AttachObject() {
  // Its parts and overrides go with it, before the instance they are bound to.
  delete partSet;
  partSet = nullptr;
  // The collider's transform points into the instance's root node and the controller plays on the
  // instance, so both are deleted before it.
  delete collider;
  collider = nullptr;
  delete animationController;
  animationController = nullptr;
  delete modelInstance;
  modelInstance = nullptr;
  // A model handed in directly stays its giver's.
  if (model != nullptr && !assetName.IsEmpty()) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(model);
  }
  model = nullptr;
}

void AttachObject::CreateInstance() {
  modelInstance = new vrx::ModelInstance(model, kAttachInstanceFlags);
  animationController = new AttachAnimationController(this, modelInstance);
}

void AttachObject::SetModel(vrx::Model* resource) {
  model = resource;
  if (model == nullptr) return;
  CreateInstance();
  modelInstance->ClearMeshInstanceMarks();
  modelInstance->CommitMaterialAnimationFlags();
  // A single material with the map shader switches the whole model to layer colour only, and
  // Accumulate then leaves out the shader values and material states.
  layerColorOnly = false;
  for (const vrx::MaterialInstance* material : modelInstance->GetMaterialInstances()) {
    if (ShaderHash(material) == kShaderMap) layerColorOnly = true;
  }
  // A popup-face double keeps still: no swaying and no IK on what it wears.
  if (owner != nullptr && owner->kind == kCharaKindSubChara) {
    for (vrx::DynamicBone* chain : modelInstance->GetDynamicBones()) chain->GetWeight().Set(0.0f);
    for (vrx::IKSolver* solver : modelInstance->GetIKSolvers()) solver->SetWeight(0.0f, 0.0f, 0);
  }
}

AttachObject* AttachObject::Clone(Actor* newOwner, vrx::ModelInstance* parent, int32_t newId) const {
  if (attachedChara != nullptr || model == nullptr) return nullptr;
  auto* clone = new AttachObject(newId == -1 ? id : newId, newOwner);
  clone->parentModel = parent;
  if (!assetName.IsEmpty()) {
    // The name is copied along with a reference of the clone's own, since the destructor releases
    // the model only when assetName is set.
    clone->assetName = assetName;
    vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
    clone->model = cache != nullptr ? cache->LoadModel(assetName.CStr(), AttachObject::kLoadFlags) : nullptr;
  }
  if (clone->model != nullptr) clone->CreateInstance();
  clone->offsetMatrix = offsetMatrix;
  // Attached before its flags are copied: the clone links no clips and makes no collider here.
  if (binding != nullptr) {
    clone->Attach(binding->node != nullptr ? binding->node->GetName() : "",
                  binding->childNode != nullptr ? binding->childNode->GetName() : "");
  }
  clone->flags = flags;
  return clone;
}

const char* AttachObject::GetModelName() const { return assetName.CStr(); }

void AttachObject::EnsurePartSet() {
  if (modelInstance == nullptr || partSet != nullptr) return;
  partSet = new ModelPartSet(modelInstance);
}

// Key and path are checked before the load, so a call refused for either takes no model reference
// that would have to be given back.
bool AttachObject::AddPart(int32_t key, const char* path) {
  if (partSet == nullptr || partSet->FindPart(key) != nullptr) return false;
  if (path == nullptr || !vrx::CheckDataPath(path)) return false;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::Model* part = cache != nullptr ? cache->LoadModel(path, 0) : nullptr;
  // A refused part gives the reference back inside the part set.
  if (part == nullptr || !partSet->AddPart(key, part)) return false;
  materialFlagsDirty = true;
  return true;
}

// ---- Attaching ----------------------------------------------------------------------------------

bool AttachObject::Attach(const char* node, const char* locator) {
  if (binding != nullptr || parentModel == nullptr) return false;
  node = NameOrEmpty(node);
  locator = NameOrEmpty(locator);
  // Without an instance of its own the object stands for attachedChara, whose instance is fastened
  // instead; this path ends before clips are linked or a collider is lent.
  if (modelInstance == nullptr) {
    if (attachedChara == nullptr) return false;
    if (attachedChara->modelInstance == nullptr) {
      VRX_LOG(3, kMessageAttachCharaNotLoaded, attachedChara->GetDisplayName());
      return false;
    }
    binding = parentModel->AttachModelInstance(attachedChara->modelInstance, node, locator);
    if (binding == nullptr) VRX_LOG(3, kMessageAttachNodeMissing, node, locator);
    return binding != nullptr;
  }
  binding = parentModel->AttachModelInstance(modelInstance, node, locator);
  if (binding == nullptr) VRX_LOG(3, kMessageAttachNodeMissing, node, locator);
  if ((flags & kFlagFollowOwner) != 0 && owner != nullptr && owner->animationController != nullptr) {
    const vrx::ModelAnimation* ownerAnimation = owner->animationController->GetAnimation();
    // A slot at -1 has no clip to link. Two slots on the same clip still give one link, as
    // LinkClip returns early for a name and index it already holds.
    for (const AnimationController::Slot& slot : owner->animationController->slots) {
      if (slot.clip == -1) continue;
      const vrx::ModelAnimation::Clip* clip = ownerAnimation != nullptr ? ownerAnimation->GetClip(slot.clip) : nullptr;
      LinkClip(slot.clip, clip != nullptr ? clip->nameHash : 0);
    }
  }
  if ((flags & kFlagCollider) != 0) {
    // Detach leaves the collider in place, so a later attach lends the same one again instead of
    // building another.
    if (collider == nullptr) CreateCollider();
    if (collider != nullptr && owner != nullptr) owner->LendExtraCollider(collider);
  }
  return binding != nullptr;
}

void AttachObject::CreateCollider() {
  if (model == nullptr) return;
  for (const vrx::ModelInfo::ColliderInfo& element : model->GetModelInfo().colliders) {
    // Only an element with usage 0 and a clear lowest flag bit qualifies, and the first such one
    // ends the search, even when no collider comes of it.
    if (element.usage != 0 || (element.base_flags & 1) != 0) continue;
    collider = vrx::Model::CreateCollider(element);
    if (collider == nullptr) return;
    collider->category = vrx::Collider::kCategoryNoPush;
    collider->group = 0;
    collider->mask = kColliderMask;
    collider->ownerKind = vrx::Collider::kOwnerActor;
    collider->owner = owner;
    vrx::DAGNode* root = modelInstance != nullptr ? modelInstance->GetRoot() : nullptr;
    // Points at the root's transform rather than copying it, so the collider follows the model
    // without any update here.
    collider->transform = root != nullptr ? &root->transform : nullptr;
    return;
  }
}

bool AttachObject::Detach() {
  // Taken back even from a failed attach, which lends it all the same.
  if (collider != nullptr && owner != nullptr) owner->TakeBackExtraCollider(collider);
  if (binding == nullptr) return false;
  if (parentModel != nullptr) parentModel->DetachModelInstance(binding);
  // Clearing this lets Attach run again and makes Accumulate refuse to draw until it has.
  binding = nullptr;
  return true;
}

// ---- Clip links ---------------------------------------------------------------------------------

AttachObject::ClipLink* AttachObject::FindClipLink(uint32_t nameHash) {
  for (ClipLink& link : clipLinks) {
    if (link.nameHash == nameHash) return &link;
  }
  return nullptr;
}

bool AttachObject::LinkClip(int32_t clipIndex, uint32_t nameHash) {
  if (modelInstance == nullptr) return false;
  ClipLink* link = FindClipLink(nameHash);
  if (link != nullptr && link->clipIndex == clipIndex) return true;
  vrx::ModelAnimation* ownerAnimation = parentModel != nullptr ? parentModel->GetAnimation() : nullptr;
  vrx::ModelAnimation::Clip* clip = ownerAnimation != nullptr ? ownerAnimation->GetClip(clipIndex) : nullptr;
  if (clip != nullptr) ownerAnimation->Bind(clip, modelInstance, nullptr, nullptr, nullptr);
  if (link == nullptr) {
    clipLinks.PushBack(ClipLink{nameHash, clipIndex, true});
  } else {
    link->clipIndex = clipIndex;
  }
  return true;
}

bool AttachObject::UnlinkClipByName(const char* name) {
  if (modelInstance == nullptr) return false;
  ClipLink* link = FindClipLink(vrx::ComputeNameHash(NameOrEmpty(name)));
  return link != nullptr && UnlinkClip(*link);
}

bool AttachObject::UnlinkClip(ClipLink& link) {
  if (link.clipIndex == -1 || parentModel == nullptr) return false;
  const int32_t old = link.clipIndex;
  // The record stays in clipLinks with its name and only loses its index; another UnlinkClip then
  // answers false for it, while Play, finding -1, tries to borrow the owner's clip anew.
  link.clipIndex = -1;
  if (link.linked) {
    vrx::ModelAnimation* ownerAnimation = parentModel->GetAnimation();
    vrx::ModelAnimation::Clip* clip = ownerAnimation != nullptr ? ownerAnimation->GetClip(old) : nullptr;
    if (clip != nullptr && modelInstance != nullptr) ownerAnimation->Unbind(clip, modelInstance);
    return true;
  }
  vrx::ModelAnimation* own = modelInstance != nullptr ? modelInstance->GetAnimation() : nullptr;
  if (own != nullptr && own->RemoveClip(old) && animationController != nullptr) {
    // The removed index would otherwise stay in the slots: if the copy was clip 4, every slot
    // playing 4 becomes empty with weight 0.
    for (AnimationController::Slot& slot : animationController->slots) {
      if (slot.clip != old) continue;
      slot.clip = -1;
      slot.weight = 0.0f;
    }
  }
  return true;
}

AttachObject::AttachAnimationController::AttachAnimationController(AttachObject* object_, vrx::ModelInstance* instance)
    : AnimationController(instance, 2), object(object_) {}

// Looks in the model's own set first, then among the clip links, and last in the owner's registry.
// A prop that lacks a clip its owner has gets a new link at -1; the owner's curves are then added
// to the prop's set, and if AddClip returns 4 the link keeps 4 and the slot plays it.
bool AttachObject::AttachAnimationController::Play(const char* name, float blend, uint32_t flags, uint32_t slot,
                                                   bool logMissing) {
  const char* text = NameOrEmpty(name);
  const uint32_t hash = text[0] == '\0' ? 0xFFFFFFFFu : vrx::ComputeNameHash(text);
  vrx::ModelAnimation* own = GetAnimation();
  const int32_t ownIndex = own != nullptr ? own->FindClip(text) : -1;
  if (ownIndex >= 0) return PlayByIndex(ownIndex, blend, flags, slot, logMissing);
  Actor* chara = object != nullptr ? object->owner : nullptr;
  ClipLink* link = object != nullptr ? object->FindClipLink(hash) : nullptr;
  if (link == nullptr) {
    // Objects that follow the owner do not borrow: without a link, their request goes to the base
    // controller, like any name the owner lacks too.
    const bool borrow = object != nullptr && (object->flags & kFlagFollowOwner) == 0 && chara != nullptr &&
                        object->modelInstance != nullptr && chara->FindClip(text) >= 0;
    if (!borrow) return AnimationController::Play(name, blend, flags, slot, logMissing);
    object->clipLinks.PushBack(ClipLink{hash, -1, false});
    link = &object->clipLinks[object->clipLinks.GetCount() - 1];
  }
  if (link->clipIndex == -1 && chara != nullptr) {
    const int32_t at = chara->FindClip(text);
    if (at >= 0) {
      Actor::ClipRecord& record = chara->clips[static_cast<uint64_t>(at)];
      // A record without references is loaded on demand before its curves are read; when curves
      // are still missing, the link stays at -1 and a later Play tries again.
      if (record.referenceCount < 1) chara->LoadClip(record);
      auto* curves = record.resource != nullptr ? const_cast<vrx::AnimationCurveSet*>(record.resource->GetCurveSet())
                                                : nullptr;
      if (curves != nullptr && own != nullptr) link->clipIndex = own->AddClip(text, curves, modelInstance, -1.0f, -1.0f);
    }
  }
  if (link->clipIndex >= 0) return PlayByIndex(link->clipIndex, blend, flags, slot, logMissing);
  if (logMissing) VRX_LOG(3, kMessageMissingClip, text);
  return false;
}

// ---- Drawing ------------------------------------------------------------------------------------

float AttachObject::GetAlpha() const {
  // All fades multiply, so one at 0 hides the object: layer alpha 1, near fade 0.5 and distance
  // fade 0.8 with an own alpha of 0.5 give 0.2. Without an owner the fades count as 1.
  const float fades =
      owner != nullptr ? owner->colorLayers.alphaTween.current * owner->nearFade * owner->distanceFade : 1.0f;
  return fades * alphaTween.current;
}

void AttachObject::UpdateMaterialFlags(vrx::MaterialInstance* material) const {
  if (material == nullptr) return;
  // The fade test is strict: 0.99 already counts as faded, exactly 1 does not.
  ApplyFadeTranslucency(*material, GetAlpha() < 1.0f);
  ApplyTweenAPasses(*material, paramATween.current);
}

bool AttachObject::Accumulate(vrx::SceneElementsAccumulator& accumulator, const vmath::Vector3& shadingDirection) {
  // An object standing for a chara has no instance and so stops here as well; its chara is not
  // drawn through this call.
  if ((flags & (kFlagHidden | kFlagNotDrawn)) != 0 || modelInstance == nullptr || binding == nullptr) return false;
  const ColorLayerSet* layers = owner != nullptr ? &owner->colorLayers : nullptr;
  vmath::Vector3 color = colorTween.current;
  if (layers != nullptr && (layers->flags & ColorLayerSet::kFlagTintAttachObjects) != 0) {
    color = vmath::Vector3(color.x * layers->tint.x, color.y * layers->tint.y, color.z * layers->tint.z);
  }
  const float alpha = GetAlpha();
  if (layerColorOnly) {
    modelInstance->SetExtraVector(layerColorTween.current);
  } else {
    // The owner's mixed layers, or its base layer, under this object's own offset.
    vmath::Vector3 layer = layerColorTween.current;
    float weight = 0.0f;
    if (layers != nullptr) {
      const bool mixed = (layers->flags & ColorLayerSet::kFlagMixedAttachObjects) != 0;
      // Colour and weight come from the same source, either the mixed result or the base layer, as
      // the one flag decides. The weight is added to paramWTween: at its start value of 2 and a
      // base weight of 0.25, the last component given to SetExtraColor becomes 2.25.
      layer += mixed ? layers->mixedColor : layers->baseLayer.colorTween.current;
      weight = mixed ? layers->mixedWeight : layers->baseLayer.weightTween.current;
    }
    vmath::Vector3 direction = shadingDirection;
    if (owner != nullptr) direction = vmath::Rotate(owner->GetMaterialDirectionTurn(), shadingDirection);
    modelInstance->SetExtraColor(vmath::Vector4(1.0f, 0.0f, paramATween.current, paramWTween.current + weight));
    modelInstance->SetExtraVector(layer);
    const float tweenB = owner != nullptr ? owner->materialTweenB.current : 0.0f;
    WriteShaderVectors(*modelInstance, vmath::Vector4(direction.x, direction.y, direction.z, 0.0f),
                       vmath::Vector4(tweenB, 0.0f, 0.0f, 0.0f));
  }
  modelInstance->SetColor(vmath::Vector4(color.x, color.y, color.z, alpha));
  if (!layerColorOnly) {
    // Part materials get their states only when the set has been marked dirty, whereas the
    // instance's own materials are refreshed on each pass through this branch.
    if (materialFlagsDirty && partSet != nullptr) {
      // Held until the walk over the parts is done, so that code taking the same lock cannot
      // change the list between Apply and the loop.
      vrx::SpinLockGuard guard(partSet->lock);
      partSet->Apply(nullptr);
      for (const ModelPartSet::Part* part : partSet->parts) {
        for (const ModelPartSet::Binding& binding : part->bindings) UpdateMaterialFlags(binding.material);
      }
    }
    for (vrx::MaterialInstance* material : modelInstance->GetMaterialInstances()) UpdateMaterialFlags(material);
    materialFlagsDirty = false;
  }
  if (accumulator.meshBatch != nullptr) accumulator.meshBatch->AddModelInstance(modelInstance);
  return paramATween.current > 0.0f;
}

}  // namespace tenvo::chara
