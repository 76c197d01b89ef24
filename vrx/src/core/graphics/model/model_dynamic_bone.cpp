/*
 * Simulates chains of joints that swing behind an animated skeleton. A joint is a point with a
 * current and a previous position; Simulate integrates it towards its animated place, limits its
 * angle, pushes it out of colliders, restores its length and then turns the parent node to face
 * it. PostSimulate must follow Simulate in the same frame: it collides the links to neighbouring
 * chains, records requested pins and ends a pending reset. Joints are solved in array order and
 * read their parent's position, so a parent has to be listed before its children to pass on this
 * frame's result.
 */
#include "core/graphics/model/model_dynamic_bone.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/graphics/model/model_driven_key.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_pair_tests.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

vmath::Vector3 Point(const vmath::Matrix4& m, const vmath::Vector3& p) { return (m * vmath::Vector4(p, 1.0f)).GetXYZ(); }

// The unit vector, or the zero vector for a zero one.
vmath::Vector3 Unit(const vmath::Vector3& v) {
  const float length = vmath::Length(v);
  return length > 0.0f ? v * (1.0f / length) : v;
}

// The easing a script or the model chose for the weight stays.
void StartWeight(Tween<float>& tween, float weight, float time) { tween.Start(weight, time, kKeepEasing); }

Tween<float> FullWeight() {
  Tween<float> tween;
  tween.start = tween.target = tween.current = 1.0f;
  return tween;
}

// Moves `position` out of `collider` when `sphere` (already placed there) touches it.
bool PushOut(Collider* collider, Collider* probe, vmath::Vector3* position) {
  collision::HitResult hit;
  if (!collision::HitTestColliders(&hit, probe, collider, false)) return false;
  // The probe is pushed unless the pair test chose to push the collider instead.
  const vmath::Vector3 push = hit.swapped ? -hit.normal : hit.normal;
  *position = *position + push * hit.depth;
  return true;
}

}  // namespace

// The base modifier adds no force and reports no hit, so a subclass overrides just the hooks it
// needs.
vmath::Vector3 DynamicBoneModifier::GetExternalForce(float, DynamicBone*, DynamicBone::Joint*) {
  return vmath::Vector3();
}
bool DynamicBoneModifier::Collide(DynamicBone*, DynamicBone::Joint*, SphereCollider*) { return false; }
void DynamicBoneModifier::OnUpdated(float, DynamicBone*) {}

DynamicBone::DynamicBone(ModelInstance* instance) : instance_(instance), weight_(FullWeight()) {
  colliders_.Reserve(4);
}

DynamicBone::~DynamicBone() {
  joints_.Clear();
  colliders_.Clear();
}

// Call this with the model in its rest pose: joint positions and lengths are measured from the
// nodes as they stand now.
void DynamicBone::Setup(const ModelInfo::DynamicBoneInfo& entry) {
  DAGNode* root = instance_ != nullptr ? instance_->GetRoot() : nullptr;
  joints_.Reserve(entry.joints.GetCount());
  for (const ModelInfo::DynamicBoneJointInfo& info : entry.joints) {
    DAGNode* node = root != nullptr ? root->Find(info.node.CStr()) : nullptr;
    if (node == nullptr) {
      const Model* model = instance_ != nullptr ? instance_->GetModel() : nullptr;
      VRX_LOG(2, "%s: 揺れ骨[%s]に設定されているノード[%s]が見つかりません", model != nullptr ? model->GetName() : "",
              entry.joints[0].node.CStr(), info.node.CStr());
      // The chain goes on without this joint. A joint whose parent node is not in the list gets no
      // parent link and simply follows the animation.
      continue;
    }
    Joint joint;
    joint.node = node;
    joint.position = joint.previousPosition = PositionOf(node);
    joint.damping = info.damping;
    joint.dampingMin = info.damping_min;
    joint.dampingMax = info.damping_max;
    joint.dampingVelocityRatio = info.damping_velocity_ratio;
    joint.resilience = info.resilience;
    joint.rotationLimit = info.rotation_limit;
    joint.gravity = info.gravity;
    joint.windInfluence = info.wind_influence;
    joint.stretchResilience = info.stretch_resilience;
    joint.stretchLimit = info.stretch_limit;
    joint.collisionRadius = info.collision_radius;
    // Clamped to the range FreezeDirection knows: 0 freezes nothing, 1 to 3 freeze x, y or z, so
    // -1 becomes 0 and 7 becomes 3.
    joint.freezeAxis = info.freeze_axis < 0 ? 0 : (info.freeze_axis > 3 ? 3 : info.freeze_axis);
    joint.enableStretch = info.is_enable_stretch;
    joint.dynamicDamping = info.is_dynamic_damping;
    joint.disabled = info.is_disable;
    const DAGNode* parent = node->GetParent();
    // This distance is what KeepLength later restores.
    joint.length = parent != nullptr ? vmath::Length(PositionOf(node) - PositionOf(parent)) : 0.0f;
    joint.weight = FullWeight();
    if (instance_ != nullptr) {
      for (DrivenKey* key : instance_->GetDrivenKeys()) {
        // Driven keys affect only the joints beneath their node. Scale keys are also collected,
        // because Simulate multiplies their outputs into the joint's weight.
        if (key->GetDrivenNode() == nullptr || !node->IsDescendantOf(key->GetDrivenNode())) continue;
        joint.drivenInfluence = info.driven_infl;
        if (key->GetDrivenAttr() == DrivenKey::kDrivenScale) joint.drivenScaleKeys.Add(key);
      }
      for (const ModelInstance::BoneCollider& bone : instance_->GetBoneColliders()) {
        if (bone.node == node) {
          joint.attachedCollider = bone.collider;
          break;
        }
      }
    }
    joints_.Add(std::move(joint));
  }
  // Parents are linked once the array no longer moves.
  for (Joint& joint : joints_) {
    // Parent and neighbour links are raw pointers into joint arrays, so adding joints after this
    // point could leave them dangling.
    joint.parent = nullptr;
    for (Joint& other : joints_) {
      if (&other != &joint && other.node == joint.node->GetParent()) {
        joint.parent = &other;
        break;
      }
    }
  }
}

bool DynamicBone::AddCollider(Collider* collider) {
  const uint64_t before = colliders_.GetCount();
  return collider != nullptr && colliders_.Add(collider) != before;
}

void DynamicBone::RemoveCollider(const Collider* collider) {
  for (Collider** entry = colliders_.begin(); entry != colliders_.end();) {
    // Erase returns the entry to look at next, so the cursor steps on only when nothing was
    // removed. A collider added twice is removed twice.
    entry = *entry == collider ? colliders_.Erase(entry) : entry + 1;
  }
}

// Pairs the joints of two chains by position, skipping a disabled joint on its own side only. The
// link is one-way: `other` needs its own call to see this chain, and it must outlive the pointers
// stored here. A skip uses up a round: with three joints each and my second disabled, the pairs
// are 0-0 and 2-1.
void DynamicBone::AddNeighbor(DynamicBone& other) {
  uint64_t a = 0;
  uint64_t b = 0;
  const uint64_t rounds = joints_.GetCount() < other.joints_.GetCount() ? joints_.GetCount() : other.joints_.GetCount();
  for (uint64_t round = 0; round < rounds && a < joints_.GetCount() && b < other.joints_.GetCount(); ++round) {
    Joint& mine = joints_[a];
    Joint* theirs = &other.joints_[b];
    for (const Joint* known : mine.neighbours) {
      // Meeting a known pair ends the whole call, so linking the same chains again adds no
      // duplicates.
      if (known == theirs) return;
    }
    if (mine.disabled) {
      ++a;
    } else if (theirs->disabled) {
      ++b;
    } else {
      mine.neighbours.Add(theirs);
      ++a;
      ++b;
    }
  }
}

bool DynamicBone::SetJointWeight(const char* nodeName, float weight, float time, bool propagate) {
  DAGNode* found = nullptr;
  for (Joint& joint : joints_) {
    if (std::strcmp(joint.node->GetName(), nodeName != nullptr ? nodeName : "") == 0) {
      found = joint.node;
      StartWeight(joint.weight, weight, time);
      break;
    }
  }
  if (found == nullptr) return false;
  if (propagate) {
    for (Joint& joint : joints_) {
      // The named joint is left out because its tween was already started above.
      if (joint.node != found && joint.node->IsDescendantOf(found)) StartWeight(joint.weight, weight, time);
    }
  }
  return true;
}

void DynamicBone::SetFrozen(bool frozen) {
  // A request is recorded by the next PostSimulate, so a joint frozen again takes its new shape.
  for (Joint& joint : joints_) joint.pinState = frozen ? kPinRequested : kPinFree;
}

// Takes the length of the x axis as the scale, which presumes a uniform one; an empty chain counts
// as 1.
float DynamicBone::ScaleOfFirstNode() const {
  return joints_.IsEmpty() ? 1.0f : vmath::Length(joints_[0].node->transform.worldMatrix.col[0]);
}

// Null without an instance or root node; pinned positions are then kept in world space instead of
// root space.
const vmath::Matrix4* DynamicBone::RootMatrix() const {
  const DAGNode* root = instance_ != nullptr ? instance_->GetRoot() : nullptr;
  return root != nullptr ? &root->transform.worldMatrix : nullptr;
}

// The target slides from the node's present position, already carried along by turned ancestors,
// to the one noted before the solve. With x at 2 now, 4 noted and an influence of 0.25, the target
// is 2.5. The joint's and the chain's weights multiply, so two halves give a quarter.
void DynamicBone::TargetAndWeight(const Joint& joint, vmath::Vector3* target, float* weight) const {
  const vmath::Vector3 n = PositionOf(joint.node);
  *target = joint.drivenInfluence > 0.0f ? n + (joint.animatedPosition - n) * joint.drivenInfluence : n;
  *weight = joint.weight.current * weight_.current;
}

// Flattens the joint's direction in its parent node's space, then puts it back at `distance`, so
// only the direction changes. The joint must have a parent.
void DynamicBone::FreezeDirection(Joint& joint, const vmath::Vector3& parentPosition, float distance) const {
  const vmath::Matrix3 parentRotation = joint.parent->node->transform.worldMatrix.GetUpper3x3();
  vmath::Vector3 local = vmath::Inverse(parentRotation) * Unit(joint.position - parentPosition);
  if (joint.freezeAxis == 1) local.x = 0.0f;
  if (joint.freezeAxis == 2) local.y = 0.0f;
  if (joint.freezeAxis == 3) local.z = 0.0f;
  joint.position = parentPosition + Unit(parentRotation * local) * distance;
}

void DynamicBone::KeepLength(Joint& joint, const vmath::Vector3& parentPosition, float scale) const {
  const vmath::Vector3 d = joint.position - parentPosition;
  const float length = vmath::Length(d);
  const vmath::Vector3 direction = length > 0.0f ? d * (1.0f / length) : d;
  // Without stretch the length is fixed. With it, the current length stands up to the limit: for
  // length 10, limit 1.5 and scale 1, a distance of 18 becomes 15 while 12 stays 12.
  float allowed = joint.length;
  if (joint.enableStretch) {
    const float longest = joint.length * joint.stretchLimit;
    allowed = longest < length ? longest : length;
  }
  joint.position = parentPosition + direction * allowed * scale;
}

// Turns the parent node so that this joint's node points at the simulated position. Both
// directions are taken into the parent's space because the turn is multiplied on the right of its
// matrix.
void DynamicBone::Orient(Joint& joint, const vmath::Vector3& parentPosition, float weight) const {
  DAGNode* parentNode = joint.parent->node;
  vmath::Matrix4& m = parentNode->transform.worldMatrix;
  const vmath::Matrix3 toParent = vmath::Inverse(m.GetUpper3x3());
  const vmath::Vector3 a = Unit(toParent * (PositionOf(joint.node) - parentPosition));
  const vmath::Vector3 c = Unit(toParent * (joint.position - parentPosition));
  const float cosine = vmath::Dot(a, c);
  const vmath::Vector3 cross = vmath::Cross(a, c);
  // Parallel, opposite or zero directions give no rotation axis, and normalizing a zero cross
  // product would fail, so the parent is left as it is.
  if (std::fabs(cosine) < 1.0f && vmath::LengthSqr(cross) > 0.0f) {
    const vmath::Quat turn = vmath::Quat::Rotation(std::acos(Clamp(cosine, -1.0f, 1.0f)), vmath::Normalize(cross));
    const vmath::Quat blended = vmath::Normalize(vmath::Slerp(weight, vmath::Quat::Identity(), turn));
    m = m * vmath::Matrix4::Rotation(blended);
    // This moves the joint's own node and those below it, so joints solved later aim at targets
    // that already include this turn.
    parentNode->UpdateChildren(false);
  }
  // A turn cannot change the distance to the parent, so a stretched node is also moved. Its
  // position is read again because the turn has just shifted it.
  if (joint.enableStretch && joint.pinState != kPinned) {
    const vmath::Vector3 n = PositionOf(joint.node);
    const vmath::Vector3 moved = n + (joint.position - n) * weight;
    joint.node->transform.worldMatrix.col[3] = vmath::Vector4(moved, 1.0f);
    joint.node->UpdateChildren(false);
  }
  // Brings the collider on this bone to its new place before later joints are tested.
  if (joint.attachedCollider != nullptr) joint.attachedCollider->Update();
}

void DynamicBone::Simulate(float dt, const vmath::Vector3& force, DynamicBoneModifier* modifier) {
  if (!enabled) return;
  weight_.Update(dt);
  // The last displacement was made over the previous step, so that step's time converts it to a
  // velocity. A zero time gives no velocity instead of a division by zero.
  const float inverseDt = lastDt_ > 0.0f ? 1.0f / lastDt_ : 0.0f;
  const float scale = ScaleOfFirstNode();
  // Runs over the whole chain before any node is turned, since Orient on one joint moves the nodes
  // below it and would spoil these readings.
  for (Joint& joint : joints_) {
    if (joint.drivenInfluence > 0.0f) joint.animatedPosition = PositionOf(joint.node);
    // Snap drops the swing and puts the joint on its node. Restore rebuilds the swing from the
    // offset PostSimulate saved, so it survives a jump of the model. Both clear the velocity.
    if (resetMode == kResetSnap || resetMode == kResetRestore) {
      joint.position = resetMode == kResetSnap ? PositionOf(joint.node)
                                               : Point(joint.node->transform.worldMatrix, joint.localPosition);
      joint.previousPosition = joint.position;
    } else {
      joint.startMatrix = joint.node->transform.worldMatrix;
    }
  }

  SphereCollider probe;
  probe.group = 0xFFFFFFFFu;
  probe.mask = 0xFFFFFFFFu;
  // The step in sixtieths of a second: 1 at 60 frames per second, 2 at 30. It scales the per-frame
  // constants below.
  const float k = dt * 60.0f;
  for (Joint& joint : joints_) {
    joint.weight.Update(dt);
    vmath::Vector3 target;
    float w = 0.0f;
    TargetAndWeight(joint, &target, &w);
    // These joints ride on the animation. Setting both positions leaves no stale velocity for when
    // they are simulated again, and gives children a valid parent position.
    if (joint.rotationLimit < 0.0f || joint.disabled || w <= 0.0f || joint.parent == nullptr) {
      joint.position = joint.previousPosition = target;
      continue;
    }
    if (!joint.drivenScaleKeys.IsEmpty()) {
      joint.drivenScale = 1.0f;
      // Outputs multiply, so 0.5 and 0.8 give 0.4. The driven keys must be updated before this,
      // and the product is kept for PostSimulate.
      for (const DrivenKey* key : joint.drivenScaleKeys) joint.drivenScale *= key->GetOutput()[0];
      w *= joint.drivenScale;
    }
    const vmath::Vector3 p = joint.parent->position;
    if (resetMode == kResetNone && joint.pinState != kPinned) {
      const vmath::Vector3 velocity = (joint.position - joint.previousPosition) * inverseDt;
      float d = joint.damping;
      if (joint.dynamicDamping) {
        const float speed = vmath::Length(velocity) * joint.dampingVelocityRatio;
        // Damping grows with speed up to the maximum: from 0.1 to 0.5 with ratio 0.01, a speed of
        // 50 gives 0.3.
        d = joint.dampingMin + (joint.dampingMax - joint.dampingMin) * (speed < 1.0f ? speed : 1.0f);
      }
      vmath::Vector3 g = velocity + (target - joint.position) * joint.resilience * k;
      if (joint.enableStretch) {
        // Pulls the joint back to its rest length along its current direction, working against
        // stretch both ways.
        g += (p + Unit(joint.position - p) * joint.length - joint.position) * (joint.stretchResilience * k);
      }
      g.y += joint.gravity * k;
      g += force * (joint.windFactor * joint.windInfluence * k);
      // Unlike the other terms this one is not scaled by k, so a modifier has to allow for the
      // step itself, using the dt it is given.
      if (modifier != nullptr) g += modifier->GetExternalForce(dt, this, &joint);
      joint.previousPosition = joint.position;
      // The power makes damping independent of frame rate: with d at 0.1, one step at k = 2 keeps
      // 0.81 of the velocity, the same as two steps keeping 0.9.
      joint.position = joint.position + g * (std::pow(1.0f - d, k) * dt);

      // The freeze and the angle limit change only the direction; this distance is put back
      // afterwards.
      const float b = vmath::Length(joint.position - p);
      if (joint.freezeAxis > 0) FreezeDirection(joint, p, b);
      const vmath::Vector3 current = Unit(joint.position - p);
      const vmath::Vector3 rest = Unit(target - p);
      const float limit = joint.rotationLimit;
      // A zero limit locks the joint to its rest direction, and handling it apart avoids dividing
      // by zero below.
      if (limit == 0.0f) {
        joint.position = p + rest * b;
      } else {
        const float theta = std::acos(Clamp(vmath::Dot(rest, current), -1.0f, 1.0f));
        const vmath::Vector3 axis = vmath::Cross(rest, current);
        // Beyond the limit, the rest direction is turned by exactly the limit towards the joint.
        // The axis test guards the normalization.
        if (theta > limit && vmath::LengthSqr(axis) > 0.0f) {
          joint.position = p + vmath::Rotate(vmath::Quat::Rotation(limit, vmath::Normalize(axis)), rest) * b;
        }
        const float ratio = theta / limit < 1.0f ? theta / limit : 1.0f;
        // Wind weakens as the joint nears its limit, from 1 at rest to windFloor: with a floor of
        // 0.2, halfway gives about 0.77. The next step uses the result.
        joint.windFactor = windFloor < 1.0f ? (1.0f - windFloor) * std::cos(ratio * kPi / 2) + windFloor : 1.0f;
      }

      if (!ignoreCollision) {
        bool hit = false;
        probe.radius = joint.collisionRadius * scale;
        for (Collider* collider : colliders_) {
          if ((collider->flags & Collider::kFlagDisabled) != 0) continue;
          // The probe is placed again for each collider because an earlier push may have moved the
          // joint.
          probe.worldSphere.center = joint.position;
          probe.worldSphere.radius = probe.radius;
          // PushOut stands first so that an earlier hit cannot short-circuit it away; the modifier
          // call below does the same.
          hit = PushOut(collider, &probe, &joint.position) || hit;
        }
        if (modifier != nullptr) {
          probe.worldSphere.center = joint.position;
          probe.worldSphere.radius = probe.radius;
          hit = modifier->Collide(this, &joint, &probe) || hit;
        }
        // A push may leave the frozen plane, so the direction is flattened again.
        if (hit && joint.freezeAxis > 0) FreezeDirection(joint, p, vmath::Length(joint.position - p));
      }
    }
    if (joint.pinState == kPinned) {
      const vmath::Matrix4* root = RootMatrix();
      // The pin is held in root space, so a frozen chain travels with the model. Equal positions
      // mean it has no velocity when released.
      joint.position = joint.previousPosition = root != nullptr ? Point(*root, joint.pinnedPosition) : joint.pinnedPosition;
    } else if (resetMode == kResetNone) {
      // Length is restored after the pushes, so it takes precedence over them.
      KeepLength(joint, p, scale);
    }
    Orient(joint, p, w);
  }
  lastDt_ = dt;
}

void DynamicBone::PostSimulate() {
  // A disabled chain returns before resetMode is cleared, so a requested reset waits until the
  // chain is enabled.
  if (!enabled) return;
  const float scale = ScaleOfFirstNode();
  CapsuleCollider probe;
  probe.group = 0xFFFFFFFFu;
  probe.mask = 0xFFFFFFFFu;
  for (Joint& joint : joints_) {
    vmath::Vector3 target;
    float w = 0.0f;
    TargetAndWeight(joint, &target, &w);
    if (joint.rotationLimit < 0.0f || joint.disabled || w <= 0.0f) {
      joint.position = joint.previousPosition = target;
      continue;
    }
    // Simulate has already placed and oriented pinned joints.
    if (joint.pinState == kPinned) continue;
    if (joint.parent == nullptr) {
      joint.position = joint.previousPosition = target;
      continue;
    }
    if (!joint.drivenScaleKeys.IsEmpty()) w *= joint.drivenScale;
    const vmath::Vector3 p = joint.parent->position;
    if (resetMode == kResetNone && !ignoreCollision) {
      for (Collider* collider : colliders_) {
        if ((collider->flags & Collider::kFlagDisabled) != 0) continue;
        for (const Joint* neighbour : joint.neighbours) {
          // A very thin capsule spans the gap to the neighbour, catching colliders that slip
          // between two chains. Only this joint is pushed; the neighbour reacts only if it holds a
          // link of its own.
          probe.worldCapsule.start = joint.position;
          probe.worldCapsule.end = neighbour->position;
          probe.worldCapsule.radius = 0.001f;
          PushOut(collider, &probe, &joint.position);
        }
      }
    }
    if (resetMode == kResetNone) KeepLength(joint, p, scale);
    Orient(joint, p, w);
    // Recorded after Orient and from the node, so the pin keeps the weighted shape on show, not
    // the raw simulated point. Joints skipped above keep their request pending.
    if (joint.pinState == kPinRequested) {
      const vmath::Matrix4* root = RootMatrix();
      const vmath::Vector3 n = PositionOf(joint.node);
      joint.pinnedPosition = root != nullptr ? Point(InverseOrTranslation(*root), n) : n;
      joint.pinState = kPinned;
    }
  }
  if (resetMode == kResetNone) {
    // Saves the swing relative to the node's matrix from before the solve, which is what a later
    // restore applies to the node's new matrix.
    for (Joint& joint : joints_) joint.localPosition = Point(InverseOrTranslation(joint.startMatrix), joint.position);
  }
  // A reset lasts for one frame only.
  resetMode = kResetNone;
}

}  // namespace vrx
