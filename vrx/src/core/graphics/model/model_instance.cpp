/*
 * Builds and tears down one model instance, keeps the lists of objects it has taken over, and
 * carries changes of colour and material state through its levels of detail. Each level is a
 * ModelInstance of its own, so the mesh and material setters run through ForEachLOD and reach
 * every nested level with one call. UpdateLOD moves the blends and SetColor multiplies them into
 * the alpha, so a new blend shows in the mesh colours only after the next SetColor.
 * CreateRenderData and ReleaseRenderData, by contrast, touch this instance alone. Attachments link
 * instances into a graph that AttachModelInstance keeps free of cycles, which the recursive walks
 * rely on.
 */
#include "core/graphics/model/model_instance.h"

#include <new>
#include <utility>

#include <cstring>

#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_driven_key.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/collision/collision_bounds_generation.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/render_device.h"
#include "core/math/vrx_transform.h"

namespace vrx {
namespace {

// Material flag word bits and instance flag word bits of the material-animation state.
constexpr uint32_t kMaterialAnimated = 0x1;
constexpr uint32_t kMaterialStartsCommitted = 0x10;
constexpr uint32_t kInstanceCommitted = 0x4;
constexpr uint32_t kInstancePending = 0x8;

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// Compares the result of Add with the count from before the call: an unchanged value means the
// item was not stored. A null item is refused before Add is reached. On false the caller still
// owns the item and has to free it, as AttachModelInstance does.
template <typename T>
bool Keep(Array<T*>& list, T* item) {
  const uint64_t before = list.GetCount();
  return item != nullptr && list.Add(item) != before;
}

}  // namespace

ModelInstance::ModelInstance(Model* model, uint32_t flags)
    : model_(model), ownMaterialParameters_((flags & kFlagSharedMaterialParameters) == 0) {
  // Made before the null-model return, so an instance without a model can have a clip set too. The
  // allocation may fail without ending the construction, which is why users of animation_ test it
  // for null.
  animation_ = new (std::nothrow) ModelAnimation;
  if (animation_ == nullptr) VRX_LOG(3, "model instance: the clip set could not be made");
  if (model == nullptr) return;
  Setup(model, flags);
  CreateOccluder();
  if ((flags & kFlagNoRenderData) == 0) renderDataPresent_ = model->GetGPUDataCount() > 0;
}

// Mesh and material instances go through ReleaseGraphicsResource, while the other owned objects
// are deleted on the spot. Deleting an attachment frees only the record; the child instance
// belongs to someone else and lives on.
ModelInstance::~ModelInstance() {
  DeleteTree();
  delete animation_;
  animation_ = nullptr;
  for (MeshInstance* instance : meshInstances_) ReleaseGraphicsResource(instance);
  meshInstances_.Clear();
  for (MaterialInstance* instance : materialInstances_) ReleaseGraphicsResource(instance);
  materialInstances_.Clear();
  // Reported only when there are colliders to lose, and before they are deleted.
  if (!colliders_.IsEmpty()) collision::NoteBoundsChange();
  for (Collider* collider : colliders_) delete collider;
  colliders_.Clear();
  for (IKSolver* solver : ikSolvers_) delete solver;
  ikSolvers_.Clear();
  for (DynamicBone* chain : dynamicBones_) delete chain;
  dynamicBones_.Clear();
  for (BoneCollider& entry : boneColliders_) {
    delete entry.collider;
    delete entry.ownTransform;
  }
  boneColliders_.Clear();
  for (DrivenKey* key : drivenKeys_) delete key;
  drivenKeys_.Clear();
  for (Attachment* attachment : attachments_) delete attachment;
  attachments_.Clear();
  for (NodeControl* control : nodeControls_) delete control;
  nodeControls_.Clear();
  for (ModelLight* light : lights_) delete light;
  lights_.Clear();
  for (NodeReset* reset : nodeResets_) delete reset;
  nodeResets_.Clear();
  ReleaseLODInstances();
  DeleteOccluder();
}

void ModelInstance::DeleteTree() {
  if (root_ == nullptr) return;
  root_->DeleteChildren();
  delete root_;
  root_ = nullptr;
}

void ModelInstance::SetRoot(DAGNode* root) {
  // Without this test, setting the current root again would delete the very tree that is being
  // kept.
  if (root == root_) return;
  DeleteTree();
  root_ = root;
}

MaterialInstance* ModelInstance::FindMaterialInstance(const Material* material) const {
  for (MaterialInstance* instance : materialInstances_) {
    if (instance != nullptr && instance->GetMaterial() == material) return instance;
  }
  return nullptr;
}

bool ModelInstance::AddMaterialInstance(MaterialInstance* instance) { return Keep(materialInstances_, instance); }
bool ModelInstance::AddCollider(Collider* collider) {
  // Announced before the outcome is known, so a collider that is refused also counts as a bounds
  // change.
  collision::NoteBoundsChange();
  return Keep(colliders_, collider);
}
bool ModelInstance::AddNodeControl(NodeControl* control) { return Keep(nodeControls_, control); }
bool ModelInstance::AddIKSolver(IKSolver* solver) { return Keep(ikSolvers_, solver); }
bool ModelInstance::AddDrivenKey(DrivenKey* key) { return Keep(drivenKeys_, key); }
bool ModelInstance::AddDynamicBone(DynamicBone* chain) { return Keep(dynamicBones_, chain); }

// The entry carries two owned pointers, collider and ownTransform. On false neither has been taken
// over, so the caller keeps both.
bool ModelInstance::AddBoneCollider(const BoneCollider& entry) {
  const uint64_t before = boneColliders_.GetCount();
  return entry.collider != nullptr && boneColliders_.Add(entry) != before;
}

DynamicBone* ModelInstance::FindDynamicBone(const char* name) const {
  // Null is treated as the empty name. A chain without joints also compares as "", so a null or
  // empty name finds the first such chain, or one whose first node has an empty name.
  const char* wanted = name != nullptr ? name : "";
  for (DynamicBone* chain : dynamicBones_) {
    const char* first = chain->GetJoints().IsEmpty() ? "" : chain->GetJoints()[0].node->GetName();
    if (std::strcmp(first, wanted) == 0) return chain;
  }
  return nullptr;
}

// Levels of detail ----------------------------------------------------------------------------------

void ModelInstance::ReleaseLODInstances() {
  for (ModelInstance* instance : lodInstances_) delete instance;
  lodInstances_.Clear();
}

Array<ModelInstance*> ModelInstance::DetachLODInstances() {
  // The move hands over the pointers themselves; the Clear after it leaves this instance with an
  // empty list, so the destructor cannot delete what the caller now owns.
  Array<ModelInstance*> detached = std::move(lodInstances_);
  lodInstances_.Clear();
  return detached;
}

bool ModelInstance::CreateLODInstances() {
  // The old levels go first, so a call that returns false leaves the instance without any.
  ReleaseLODInstances();
  if (model_ == nullptr || model_->GetLODCount() <= 0 || model_->GetLODModels().IsEmpty()) return false;
  const Array<Model*>& models = model_->GetLODModels();
  // The list is sized to match the model's, so index i means the same level in both. A null model
  // or a failed allocation skips its slot instead of shifting later ones, and the loops over this
  // list therefore test for null.
  if (!lodInstances_.Resize(models.GetCount())) return false;
  const MeshInstance::NodeLookup findNode = JointLookup();
  for (uint64_t i = 0; i < models.GetCount(); ++i) {
    if (models[i] == nullptr) continue;
    ModelInstance* lod = new (std::nothrow)
        ModelInstance(models[i], ownMaterialParameters_ ? 0u : kFlagSharedMaterialParameters);
    if (lod == nullptr) continue;
    // Numbers start at 1 for the first level, since 0 is the default of an instance that is not a
    // level.
    lod->lodNumber_ = static_cast<int32_t>(i) + 1;
    lod->parentInstance_ = this;
    for (MeshInstance* mesh : lod->meshInstances_) {
      if (mesh == nullptr) continue;
      DAGNode* node = FindNode(mesh->GetMesh()->GetName());
      // The mesh gets the address of this tree's matrix, not a copy, and its joints are looked up
      // in this tree as well. That ties the levels to the present nodes: replacing the tree calls
      // for new levels. A mesh with no node of its name keeps the placement from its own set-up.
      if (node != nullptr) mesh->SetWorldMatrix(&node->transform.worldMatrix);
      mesh->BindJoints(findNode);
    }
    lodInstances_[i] = lod;
  }
  return true;
}

// With distances 10 and 30 and a distance of 20, currentLOD_ becomes 0, this instance and level 1
// fade out and level 0 fades in. At 40 level 0 fades out and level 1 in, with currentLOD_ 1. At 5
// currentLOD_ is -1 and this instance fades in while both levels fade out, unless keepFirst holds
// level 0. The distances are expected in ascending order.
void ModelInstance::UpdateLOD(float distance, float step, bool keepFirst) {
  const uint64_t entryCount = model_ != nullptr ? model_->GetModelInfo().lods.GetCount() : 0;
  // The instances and the distance entries are separate lists that may differ in length; the
  // shorter one bounds both indexes.
  const uint64_t count = lodInstances_.GetCount() < entryCount ? lodInstances_.GetCount() : entryCount;
  if (count == 0) {
    lodBlend_ = 1.0f;
    return;
  }
  const Array<ModelInfo::LODInfo>& entries = model_->GetModelInfo().lods;
  currentLOD_ = -1;
  for (uint64_t i = 0; i < count; ++i) {
    if (entries[i].dist < distance && lodInstances_[i] != nullptr) currentLOD_ = static_cast<int32_t>(i);
  }
  lodBlend_ = distance < entries[0].dist ? Clamp01(lodBlend_ + step) : Clamp01(lodBlend_ - step);
  for (uint64_t i = 0; i < count; ++i) {
    ModelInstance* lod = lodInstances_[i];
    if (lod == nullptr) continue;
    float direction = 1.0f;
    if (distance < entries[i].dist && !(i == 0 && keepFirst)) direction = -1.0f;
    if (i + 1 < count && distance > entries[i + 1].dist) direction = -1.0f;
    lod->lodBlend_ = Clamp01(lod->lodBlend_ + direction * step);
  }
}

// Render data ---------------------------------------------------------------------------------------

void ModelInstance::CreateRenderData(MeshInstanceFactory* factory) {
  const MeshInstance::NodeLookup findNode = JointLookup();
  for (MeshInstance* mesh : meshInstances_) {
    if (mesh == nullptr) continue;
    mesh->CreatePartInstances(factory);
    mesh->BindJoints(findNode);
  }
  // Comes last, after every mesh has its part instances, because the curves are bound to this
  // instance's materials.
  if (animation_ != nullptr) animation_->BindMaterials(this);
  renderDataPresent_ = true;
}

void ModelInstance::ReleaseRenderData() {
  // The curves are unbound while the material instances are still listed; after the Clear below
  // there would be nothing left to find them by.
  if (animation_ != nullptr) animation_->UnbindMaterials(this);
  for (MeshInstance* mesh : meshInstances_) {
    if (mesh != nullptr) mesh->Release();
  }
  // The material instances point into the model's materials, which go with its GPU data.
  for (MaterialInstance* instance : materialInstances_) ReleaseGraphicsResource(instance);
  materialInstances_.Clear();
  renderDataPresent_ = false;
}

// Mesh parameters and material flags ------------------------------------------------------------------

void ModelInstance::ForEachLOD(const std::function<void(ModelInstance&)>& function) {
  function(*this);
  for (ModelInstance* lod : lodInstances_) {
    if (lod != nullptr) lod->ForEachLOD(function);
  }
}

void ModelInstance::ForEachLOD(const std::function<void(const ModelInstance&)>& function) const {
  function(*this);
  for (const ModelInstance* lod : lodInstances_) {
    if (lod != nullptr) lod->ForEachLOD(function);
  }
}

void ModelInstance::SetColor(const vmath::Vector4& color) {
  ForEachLOD([&color](ModelInstance& instance) {
    for (MeshInstance* mesh : instance.meshInstances_) {
      // Uses the blend of the level being visited, not that of the instance SetColor was called
      // on, so the levels cross-fade. An alpha of 0.8 becomes 0.2 on a level whose blend is 0.25.
      if (mesh != nullptr) mesh->color = vmath::Vector4(color.x, color.y, color.z, color.w * instance.lodBlend_);
    }
  });
}

void ModelInstance::SetAddColor(const vmath::Vector4& color) {
  ForEachLOD([&color](ModelInstance& instance) {
    for (MeshInstance* mesh : instance.meshInstances_) {
      if (mesh != nullptr) mesh->addColor = color;
    }
  });
}

void ModelInstance::SetExtraColor(const vmath::Vector4& color) {
  ForEachLOD([&color](ModelInstance& instance) {
    for (MeshInstance* mesh : instance.meshInstances_) {
      if (mesh != nullptr) mesh->shadingA = color;
    }
  });
}

void ModelInstance::SetExtraVector(const vmath::Vector3& vector) {
  ForEachLOD([&vector](ModelInstance& instance) {
    for (MeshInstance* mesh : instance.meshInstances_) {
      if (mesh != nullptr) mesh->shadingB = vector;
    }
  });
}

void ModelInstance::ClearMeshInstanceMarks() {
  ForEachLOD([](ModelInstance& instance) {
    for (MeshInstance* mesh : instance.meshInstances_) {
      if (mesh != nullptr) mesh->mark = 0;
    }
  });
}

bool ModelInstance::HasMaterialFlag(uint32_t bit) const {
  // Shifting a 32-bit value by 32 or more is undefined, so such a bit counts as not set.
  if (bit >= 32) return false;
  bool found = false;
  ForEachLOD([&found, bit](const ModelInstance& instance) {
    for (const MaterialInstance* material : instance.materialInstances_) {
      if (material != nullptr && (material->GetInstanceFlags() & (1u << bit)) != 0) found = true;
    }
  });
  return found;
}

void ModelInstance::CommitMaterialAnimationFlags() {
  ForEachLOD([](ModelInstance& instance) {
    for (MaterialInstance* material : instance.materialInstances_) {
      if (material == nullptr || (material->GetFlags2() & kMaterialAnimated) == 0) continue;
      const uint32_t flags = material->GetInstanceFlags();
      // Moves the state from pending to committed and keeps the other bits: 0x9 becomes 0x5.
      // Instances that are not pending are left alone, so a repeated call changes nothing.
      if ((flags & kInstancePending) != 0) material->SetInstanceFlags((flags & ~kInstancePending) | kInstanceCommitted);
    }
  });
}

void ModelInstance::RestoreMaterialFlags() {
  ForEachLOD([](ModelInstance& instance) {
    for (MaterialInstance* material : instance.materialInstances_) {
      if (material == nullptr || (material->GetFlags2() & kMaterialAnimated) == 0) continue;
      const uint32_t state = (material->GetFlags2() & kMaterialStartsCommitted) != 0 ? kInstancePending
                                                                                      : kInstanceCommitted;
      // Both state bits are cleared before one is set, so an instance never ends up with the two
      // together.
      material->SetInstanceFlags((material->GetInstanceFlags() & ~(kInstanceCommitted | kInstancePending)) | state);
    }
  });
}

// Attachments -------------------------------------------------------------------------------------------

bool ModelInstance::Reaches(const ModelInstance* instance) const {
  if (instance == this) return true;
  for (const Attachment* attachment : attachments_) {
    if (attachment->child != nullptr && attachment->child->Reaches(instance)) return true;
  }
  for (const ModelInstance* lod : lodInstances_) {
    if (lod != nullptr && lod->Reaches(instance)) return true;
  }
  return false;
}

ModelInstance::Attachment* ModelInstance::AttachModelInstance(ModelInstance* child, const char* nodeName,
                                                              const char* childNodeName) {
  if (child == nullptr) return nullptr;
  for (const Attachment* attachment : attachments_) {
    if (attachment->child == child) return nullptr;
  }
  // The child's update would reach this instance again: it is this instance or updates it.
  if (child->Reaches(this)) return nullptr;
  DAGNode* node = nodeName == nullptr || nodeName[0] == '\0' ? root_ : (root_ != nullptr ? root_->Find(nodeName) : nullptr);
  if (node == nullptr) return nullptr;
  DAGNode* childNode = childNodeName == nullptr || childNodeName[0] == '\0'
                           ? child->root_
                           : (child->root_ != nullptr ? child->root_->Find(childNodeName) : nullptr);
  if (childNode == nullptr) return nullptr;
  Attachment* attachment = new (std::nothrow) Attachment{child, childNode, node, nullptr};
  if (attachment == nullptr) return nullptr;
  if (!Keep(attachments_, attachment)) {
    delete attachment;
    return nullptr;
  }
  return attachment;
}

bool ModelInstance::DetachModelInstance(Attachment* attachment) {
  bool found = false;
  // Runs backwards so that an erase does not shift entries still to be visited. The record is
  // compared by address only and deleted once after the loop, so an unknown pointer is never
  // dereferenced and a record listed twice is not freed twice.
  for (uint64_t i = attachments_.GetCount(); i-- > 0;) {
    if (attachments_[i] != attachment) continue;
    attachments_.Erase(&attachments_[i]);
    found = true;
  }
  if (found) delete attachment;
  return found;
}

}  // namespace vrx
