// The model instance's frame update (tweens and clips, the world pass, bounds, solvers, driven
// keys and swaying bones, attached children and LOD instances, colliders) and the run-time
// controls its owner uses between updates: joint controllers, node resets and bone colliders.
// Nothing is allocated here except when those controls add records.
#include "core/graphics/model/model_instance.h"

#include <algorithm>
#include <new>

#include "core/collision/collision_collider.h"
#include "core/collision/collision_primitives.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_driven_key.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/math/vrx_transform.h"

namespace vrx {
namespace {

// The axis-aligned box around `box` placed by `matrix`.
collision::AABB Place(const collision::AABB& box, const vmath::Matrix4& matrix) {
  // The result encloses the turned box and can be larger than it: a unit cube turned 45 degrees
  // about Y comes out about 1.41 wide in x and z.
  collision::OBB placed;
  collision::OBB::FromAABB(placed, box, matrix);
  return placed.GetAABB();
}

}  // namespace

// Poses the instance for one frame, then the instances attached to it, which need its final node
// matrices. Without a tree only the colliders are updated.
void ModelInstance::Update(float dt, const vmath::Matrix4& world, const vmath::Vector4* force,
                           const float* swayingStep) {
  if (root_ != nullptr) {
    // Tweens and clips write local transforms, so they have to run before the world pass turns
    // those into world matrices.
    UpdateTweens(dt);
    root_->UpdateWorldTransform(&world, true);
    UpdateBounds();
    UpdateOccluder(world);
    // The hook sees this frame's world matrices and bounds, but the solvers, driven keys and
    // swaying bones have not run yet.
    if (updateHook_) updateHook_(dt, this);
    UpdateSolvers(dt, force != nullptr ? *force : vmath::Vector4(), swayingStep);
    for (const Attachment* attachment : attachments_) {
      ModelInstance* child = attachment->child;
      if (child == nullptr || child->root_ == nullptr || attachment->childNode == nullptr) continue;
      // The child node's pose relative to the child's root, from the child's last update.
      const vmath::Matrix4 relative =
          vmath::Inverse(child->root_->transform.worldMatrix) * attachment->childNode->transform.worldMatrix;
      vmath::Matrix4 placement = attachment->node->transform.worldMatrix;
      if (attachment->offset != nullptr) placement = placement * *attachment->offset;
      // Undoing the relative pose makes the child node, not the child's root, land on the
      // attachment point. If that node sits 2 above the child's root and the attachment point is
      // at height 5, the root goes to height 3.
      child->Update(dt, placement * vmath::Inverse(relative), force, swayingStep);
    }
    for (ModelInstance* lod : lodInstances_) {
      // LOD instances that are faded out are not updated. The others get no force, and a null step
      // makes their swaying bones use dt.
      if (lod != nullptr && lod->lodBlend_ > 0.0f) lod->Update(dt, world, nullptr, nullptr);
    }
  }
  collision::AABB bounds;
  for (Collider* collider : colliders_) {
    // Colliders come last because the solvers and swaying bones may still have moved the nodes
    // they follow.
    collider->Update();
    if (!collider->bounds.IsEmpty()) bounds.Merge(collider->bounds);
  }
  colliderBoundsMin = bounds.min;
  colliderBoundsMax = bounds.max;
}

// Looks through attached children at any depth, since Update hands the force down to them. LOD
// instances are not asked because they are updated without one.
bool ModelInstance::ReadsForce() const {
  if (!dynamicBones_.IsEmpty()) return true;
  for (const Attachment* attachment : attachments_) {
    if (attachment->child != nullptr && attachment->child->ReadsForce()) return true;
  }
  return false;
}

// Resets run before the clips, so where both write a node in the same frame the clip's value is
// the one that stays.
void ModelInstance::UpdateTweens(float dt) {
  for (NodeReset** entry = nodeResets_.begin(); entry != nodeResets_.end();) {
    NodeReset* reset = *entry;
    reset->position.Update(dt);
    reset->rotation.Update(dt);
    reset->scale.Update(dt);
    Transform& transform = reset->node->transform;
    transform.position = transform.previousPosition = reset->position.current;
    transform.rotation = reset->rotation.current;
    // The quaternion was written directly, so the stored Euler angles no longer describe the
    // rotation.
    transform.eulerValid = false;
    transform.scale = reset->scale.current;
    // Checking one tween is enough: ResetNodePose starts all three with the same time. The final
    // values have already been written at this point.
    if (reset->position.IsFinished()) {
      delete reset;
      entry = nodeResets_.Erase(entry);
    } else {
      ++entry;
    }
  }
  if (animation_ != nullptr && !animation_->GetClips().IsEmpty()) animation_->Update(dt);
  for (NodeControl** entry = nodeControls_.begin(); entry != nodeControls_.end();) {
    NodeControl* control = *entry;
    control->position.Update(dt);
    control->rotation.Update(dt);
    control->scale.Update(dt);
    control->weight.Update(dt);
    if (control->weight.current <= 0.0f && (control->flags & NodeControl::kFlagReleaseAtZero) != 0) {
      // The node's pointer is cleared before the control is freed, and only if it still refers to
      // this control.
      if (control->node != nullptr && control->node->control == control) control->node->control = nullptr;
      delete control;
      entry = nodeControls_.Erase(entry);
    } else {
      ++entry;
    }
  }
}

void ModelInstance::UpdateBounds() {
  // An instance with no meshes of its own borrows the bounds of its first LOD instance. Update
  // runs the LOD instances after this, so the values are from their previous update.
  if (meshInstances_.IsEmpty() && !lodInstances_.IsEmpty() && !useBoundingBox) {
    if (const ModelInstance* lod = lodInstances_[0]) {
      boundsMin = lod->boundsMin;
      boundsMax = lod->boundsMax;
    }
    return;
  }
  collision::AABB total;
  for (MeshInstance* instance : meshInstances_) {
    if (instance == nullptr || instance->GetWorldMatrix() == nullptr) continue;
    const BoundingBox& local = instance->GetMesh()->GetBounds();
    const collision::AABB box{local.minimum.GetXYZ(), local.maximum.GetXYZ()};
    // A mesh without bounds has no place to put.
    if (box.IsEmpty()) continue;
    const collision::AABB placed = Place(box, *instance->GetWorldMatrix());
    // Set for each mesh even when the total comes from elsewhere, and the bounding mesh's own
    // entry is read back below.
    instance->worldBounds.minimum = vmath::Vector4(placed.min, 0.0f);
    instance->worldBounds.maximum = vmath::Vector4(placed.max, 0.0f);
    if (boundingMesh == nullptr && !useBoundingBox) total.Merge(placed);
  }
  if (useBoundingBox) {
    const vmath::Matrix4 rootWorld = root_ != nullptr ? root_->transform.worldMatrix : vmath::Matrix4::Identity();
    total = Place(collision::AABB{boundingBoxMin, boundingBoxMax}, rootWorld);
  } else if (boundingMesh != nullptr) {
    total = collision::AABB{boundingMesh->worldBounds.minimum.GetXYZ(), boundingMesh->worldBounds.maximum.GetXYZ()};
  } else if (meshInstances_.IsEmpty()) {
    total = collision::AABB{vmath::Vector3(), vmath::Vector3()};
  }
  boundsMin = total.min;
  boundsMax = total.max;
}

void ModelInstance::UpdateBoneColliders() {
  for (BoneCollider& entry : boneColliders_) entry.collider->Update();
}

void ModelInstance::SimulateChains(float step, const vmath::Vector3& force) {
  for (DynamicBone* chain : dynamicBones_) chain->Simulate(step, force, dynamicBoneModifier);
}

void ModelInstance::UpdateSolvers(float dt, const vmath::Vector4& force, const float* swayingStep) {
  for (IKSolver* solver : ikSolvers_) solver->Update(dt);
  for (DrivenKey* key : drivenKeys_) key->Update(dt);
  // A null step means dt. A negative one skips the swaying bones and their colliders for this
  // frame, while zero still runs them.
  const float step = swayingStep != nullptr ? *swayingStep : dt;
  if (step >= 0.0f) {
    const vmath::Vector3 push = force.GetXYZ();
    // The bone colliders follow nodes that solvers and driven keys may have just moved, so they
    // are refreshed before a chain collides with them.
    UpdateBoneColliders();
    if (!dynamicBones_.IsEmpty()) {
      const vmath::Vector3 rootPosition =
          root_ != nullptr ? root_->transform.worldMatrix.col[3].GetXYZ() : vmath::Vector3();
      // The part of the root's move the joints are carried along with.
      const vmath::Vector3 carried = (rootPosition - previousRootPosition) * (1.0f - swayingInertia);
      for (DynamicBone* chain : dynamicBones_) {
        for (DynamicBone::Joint& joint : chain->GetJoints()) {
          // Moving both positions by the same amount leaves their difference unchanged. With
          // swayingInertia 0.25 and a root move of 4, joints are carried 3 and lag by the
          // remaining 1.
          joint.position += carried;
          joint.previousPosition += carried;
        }
        chain->Simulate(step, push, dynamicBoneModifier);
      }
      // A separate loop, so that all chains have been simulated before the first one is finished.
      for (DynamicBone* chain : dynamicBones_) chain->PostSimulate();
      previousRootPosition = rootPosition;
    }
    // Extra passes on request, without any root move: each chain's nodes are placed again from its
    // first joint's parent, then the colliders are refreshed and the chains simulated.
    for (int32_t pass = 0; pass < settleCount; ++pass) {
      for (DynamicBone* chain : dynamicBones_) {
        if (chain->GetJoints().IsEmpty()) continue;
        DAGNode* first = chain->GetJoints()[0].node;
        const DAGNode* parent = first->GetParent();
        first->UpdateWorldTransform(parent != nullptr ? &parent->transform.worldMatrix : nullptr, false);
      }
      UpdateBoneColliders();
      SimulateChains(step, push);
    }
    if (dynamicBoneModifier != nullptr) {
      for (DynamicBone* chain : dynamicBones_) dynamicBoneModifier->OnUpdated(step, chain);
    }
  }
  // The request holds for one update and is dropped even when a negative step skipped the passes.
  settleCount = 0;
}

// Run-time controls -------------------------------------------------------------------------------

DAGNode* ModelInstance::FindControlNode(const char* name) const {
  // An empty name selects the root; anything else is looked up in the tree.
  return name != nullptr && name[0] == '\0' ? root_ : FindNode(name);
}

NodeControl* ModelInstance::FindNodeControl(const char* nodeName) const {
  const DAGNode* node = FindControlNode(nodeName);
  return node != nullptr ? node->control : nullptr;
}

// The pointer is compared with the list before it is followed, so one the instance does not hold
// just gives false.
bool ModelInstance::RemoveNodeControl(NodeControl* control) {
  for (NodeControl** entry = nodeControls_.begin(); entry != nodeControls_.end(); ++entry) {
    if (*entry != control) continue;
    if (control->node != nullptr && control->node->control == control) control->node->control = nullptr;
    nodeControls_.Erase(entry);
    delete control;
    return true;
  }
  return false;
}

NodeControl* ModelInstance::AcquireNodeControl(const char* nodeName) {
  DAGNode* node = FindControlNode(nodeName);
  if (node == nullptr) return nullptr;
  // A node has at most one control, so asking again returns the existing one, even while it is
  // fading out.
  if (NodeControl* control = node->control) {
    // Blended back in over as long as it has been fading.
    const float elapsed = control->weight.elapsed;
    // A control that has not begun a fade goes to full weight at once. One that has been fading
    // for 0.2 seconds takes 0.2 seconds to return.
    if (elapsed <= 0.0f) control->weight.current = 1.0f;
    control->weight.Start(1.0f, elapsed, kEasingLinear);
    // Otherwise UpdateTweens could still free the control once its weight reads zero.
    control->flags &= ~NodeControl::kFlagReleaseAtZero;
    return control;
  }
  auto* control = new (std::nothrow) NodeControl;
  if (control == nullptr) return nullptr;
  control->node = node;
  if (!AddNodeControl(control)) {
    delete control;
    return nullptr;
  }
  node->control = control;
  return control;
}

// Eases a node from its present pose back to the one the model has for the same name. It needs the
// name in both trees, so a locator name the model lacks gives false.
bool ModelInstance::ResetNodePose(const char* nodeName, float time, int32_t easing) {
  DAGNode* node = FindNode(nodeName);
  const DAGNode* modelNode = model_ != nullptr && model_->GetRoot() != nullptr ? model_->GetRoot()->Find(nodeName) : nullptr;
  if (node == nullptr || modelNode == nullptr) return false;
  NodeReset* reset = nullptr;
  for (NodeReset* candidate : nodeResets_) {
    // A running reset is restarted from the present pose, so two resets never pull at the same
    // node.
    if (candidate->node == node) reset = candidate;
  }
  if (reset == nullptr) {
    reset = new (std::nothrow) NodeReset{node, modelNode, {}, {}, {}};
    if (reset == nullptr) return false;
    const uint64_t before = nodeResets_.GetCount();
    if (nodeResets_.Add(reset) == before) {
      delete reset;
      return false;
    }
  }
  reset->position.current = node->transform.position;
  reset->rotation.current = node->transform.rotation;
  reset->scale.current = node->transform.scale;
  reset->position.Start(modelNode->transform.position, time, easing);
  reset->rotation.Start(modelNode->transform.rotation, time, easing);
  reset->scale.Start(modelNode->transform.scale, time, easing);
  return true;
}

bool ModelInstance::AddBoneCollider(int32_t id, const Collider& prototype, const char* nodeName) {
  // Id -1 is kept for colliders that came from the model information.
  if (id == -1) return false;
  for (const BoneCollider& entry : boneColliders_) {
    if (entry.id == id) return false;
  }
  Collider* collider = prototype.Clone();
  if (collider == nullptr) return false;
  collider->category = Collider::kCategoryNoPush;
  collider->group = 0xFFFFFFFFu;
  collider->mask = 0xFFFFFFFFu;
  DAGNode* node = nullptr;
  Transform* own = nullptr;
  if (nodeName != nullptr) {
    node = nodeName[0] == '\0' ? root_ : FindNode(nodeName);
    if (node == nullptr) {
      delete collider;
      return false;
    }
    collider->transform = &node->transform;
  } else {
    // Without a node name the collider gets a transform of its own, which the record owns and
    // RemoveBoneCollider frees.
    own = new (std::nothrow) Transform;
    collider->transform = own;
  }
  if ((nodeName == nullptr && own == nullptr) || !AddBoneCollider(BoneCollider{id, collider, node, own})) {
    delete collider;
    delete own;
    return false;
  }
  // Unlike colliders from the model information, one added here goes to every chain the instance
  // has now.
  for (DynamicBone* chain : dynamicBones_) chain->AddCollider(collider);
  return true;
}

bool ModelInstance::RemoveBoneCollider(int32_t id) {
  if (id == -1) return false;
  for (BoneCollider* entry = boneColliders_.begin(); entry != boneColliders_.end();) {
    if (entry->id != id) {
      ++entry;
      continue;
    }
    // The chains have to let go of the collider before it is freed below.
    for (DynamicBone* chain : dynamicBones_) chain->RemoveCollider(entry->collider);
    delete entry->ownTransform;
    delete entry->collider;
    entry = boneColliders_.Erase(entry);
  }
  return true;
}

}  // namespace vrx
