/*
 * Turns a chain of joints so that the last one faces a target. Setup must come first: it records
 * each joint's axis, limits and rest basis and derives the axes used for yaw and pitch. Update
 * then runs once per frame, advancing the weight, finding a correction for each enabled joint in
 * chain order, easing the stored one towards it and passing the result to RotateWorld. The dirty
 * flag carries over between frames and lets an idle solver skip the work.
 */
#include "core/graphics/model/model_look_ik.h"

#include <cmath>

#include "core/graphics/model/dag_node.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

// The fallback comes back as given, not normalised, so passing a zero vector makes "no direction"
// come out as zero.
vmath::Vector3 UnitOr(const vmath::Vector3& v, const vmath::Vector3& fallback) {
  return vmath::LengthSqr(v) > IKSolver::kTiny ? vmath::Normalize(v) : fallback;
}

}  // namespace

void LookIKSolver::Setup(const Array<JointSettings>& joints, const vmath::Vector3& up,
                         const vmath::Vector3& lookOffset, bool limited) {
  joints_.RemoveAll();
  joints_.Reserve(joints.GetCount());
  for (const JointSettings& settings : joints) {
    if (settings.node == nullptr) continue;
    Joint joint;
    joint.node = settings.node;
    const vmath::Matrix4& world = settings.node->transform.worldMatrix;
    for (int i = 0; i < 3; ++i) joint.rest[i] = world.col[i].GetXYZ();
    joint.axis = UnitOr(settings.axis, settings.axis);
    joint.pitchLimits[0] = settings.pitchMin;
    joint.pitchLimits[1] = settings.pitchMax;
    joint.yawLimits[0] = settings.yawMin;
    joint.yawLimits[1] = settings.yawMax;
    joints_.Add(joint);
  }
  lookOffset_ = lookOffset;
  limited_ = limited;
  up_ = UnitOr(up, up_);
  if (!joints_.IsEmpty()) {
    // For example, up (0, 1, 0) and axis (0, 0, 1) give side (1, 0, 0). When the two are parallel
    // the cross product is zero and side_ keeps its earlier value.
    const vmath::Vector3 side = vmath::Cross(up_, joints_[joints_.GetCount() - 1].axis);
    if (vmath::LengthSqr(side) > 0.0f) side_ = vmath::Normalize(side);
  }
  // Forces one solve even if the weight is still zero.
  dirty_ = true;
}

const char* LookIKSolver::GetName() const { return joints_.IsEmpty() ? "" : joints_[0].node->GetName(); }

DAGNode* LookIKSolver::GetRootJoint() const { return joints_.IsEmpty() ? nullptr : joints_[0].node; }

vmath::Vector3 LookIKSolver::Eye() const {
  // Needs at least one joint, since the index is count minus one; callers check for an empty chain
  // or call from inside the joint loop.
  const vmath::Matrix4& head = joints_[joints_.GetCount() - 1].node->transform.worldMatrix;
  return (head * vmath::Vector4(lookOffset_, 1.0f)).GetXYZ();
}

void LookIKSolver::ResetTarget() {
  // One unit ahead of the eye along the current look, so the target asks for no turn.
  target_ = joints_.IsEmpty() ? vmath::Vector3(0.0f, 0.0f, 1.0f) : Eye() + GetLookDirection();
}

vmath::Vector3 LookIKSolver::GetLookDirection() const {
  if (joints_.IsEmpty()) return vmath::Vector3(0.0f, 0.0f, 1.0f);
  const Joint& head = joints_[joints_.GetCount() - 1];
  return vmath::Normalize(head.node->transform.worldMatrix.GetUpper3x3() * head.axis);
}

vmath::Vector3 LookIKSolver::GetDirectionForAngles(float pitch, float yaw) const {
  if (joints_.IsEmpty()) return vmath::Vector3(0.0f, 0.0f, 1.0f);
  // A zero side axis leaves nothing to pitch about, so the current direction is returned
  // unchanged.
  if (vmath::LengthSqr(side_) <= 0.0f) return GetLookDirection();
  const Joint& head = joints_[joints_.GetCount() - 1];
  const vmath::Quat q = vmath::Quat::Rotation(yaw, up_) * vmath::Quat::Rotation(pitch, side_);
  return vmath::Normalize(head.node->transform.worldMatrix.GetUpper3x3() * vmath::Rotate(q, head.axis));
}

vmath::Vector3 LookIKSolver::GetLocalLookDirection() const {
  if (joints_.IsEmpty()) return vmath::Vector3(0.0f, 0.0f, 1.0f);
  const vmath::Matrix3 rotation = joints_[joints_.GetCount() - 1].node->transform.worldMatrix.GetUpper3x3();
  const vmath::Vector3 direction = UnitOr(target_ - Eye(), vmath::Vector3());
  const vmath::Vector3 side = UnitOr(rotation * side_, vmath::Vector3());
  const vmath::Vector3 up = UnitOr(rotation * up_, vmath::Vector3());
  const vmath::Vector3 forward = UnitOr(rotation * vmath::Cross(side_, up_), vmath::Vector3());
  return vmath::Vector3(vmath::Dot(direction, side), vmath::Dot(direction, up), vmath::Dot(direction, forward));
}

void LookIKSolver::Update(float dt) {
  if (!enabled_) return;
  // Runs before the target is read, so the hook can still move the target for this frame.
  if (preSolve) preSolve(dt, this);
  weight_.Update(dt);
  const float w = weight_.current;
  if (w > 0.0f) dirty_ = true;
  uint64_t active = 0;
  for (const Joint& joint : joints_) active += joint.disabled ? 0 : 1;
  // Returning when no joint is enabled also keeps the division by active below from dividing by
  // zero.
  if (!dirty_ || active == 0) return;

  const float h = SmoothingBlend(smoothing_, dt);
  dirty_ = false;
  const float share = w / static_cast<float>(active);
  float y = 0.0f;
  for (Joint& joint : joints_) {
    if (joint.disabled) continue;
    // With weight 1 and four enabled joints, y runs 0.25, 0.5, 0.75, 1, so the last joint takes
    // the whole remaining turn. Disabled joints add nothing to it.
    y += share;
    vmath::Matrix4 world = joint.node->transform.worldMatrix;
    // The eye is read again for each joint, so any movement of the last node since the previous
    // joint counts. A target at the eye gives a zero direction, which the fallbacks below handle.
    const vmath::Vector3 d = UnitOr(target_ - Eye(), vmath::Vector3());
    const vmath::Matrix3 toJoint = vmath::Inverse(world.GetUpper3x3());
    vmath::Vector3 wanted;
    if (limited_) {
      const vmath::Matrix3 rest(joint.rest[0], joint.rest[1], joint.rest[2]);
      // Takes the direction into the joint's current frame and then through its rest basis, so the
      // angles are measured from the set-up pose.
      const vmath::Vector3 v = UnitOr(rest * (toJoint * d), vmath::Vector3(0.0f, 0.0f, 1.0f));
      // The share is applied before the clamp. A target 30 degrees to the side with y at 0.5 gives
      // 0.262 radians, which is then held to the limits.
      const float yaw = Clamp(std::atan2(v.x, v.z) * y, joint.yawLimits[0], joint.yawLimits[1]);
      // The sign is flipped because a positive turn about +x takes +z towards -y. The inner clamp
      // keeps rounding just past 1 from making asin return NaN.
      const float pitch = Clamp(-std::asin(Clamp(v.y, -1.0f, 1.0f)) * y, joint.pitchLimits[0], joint.pitchLimits[1]);
      const vmath::Quat q = vmath::Quat::Rotation(yaw, up_) * vmath::Quat::Rotation(pitch, side_);
      wanted = UnitOr(vmath::Rotate(q, joint.axis), joint.axis);
    } else {
      wanted = UnitOr(toJoint * d, joint.axis);
    }

    vmath::Quat c = vmath::Quat::Identity();
    const float cosine = vmath::Dot(joint.axis, wanted);
    const vmath::Vector3 cross = vmath::Cross(joint.axis, wanted);
    // Parallel or opposite directions define no rotation axis, so the correction stays identity.
    if (std::fabs(cosine) < 1.0f && vmath::LengthSqr(cross) > 0.0f) {
      c = vmath::Quat::Rotation(std::acos(Clamp(cosine, -1.0f, 1.0f)), vmath::Normalize(cross));
      // The limited mode has already scaled its angles by y, so only the free mode takes its
      // fraction here.
      if (!limited_) c = vmath::Normalize(vmath::Slerp(y, vmath::Quat::Identity(), c));
    }
    if (joint.roll != 0.0f) c = c * vmath::Quat::Rotation(joint.roll, joint.axis);

    joint.stored = vmath::Normalize(vmath::Slerp(h, joint.stored, c));
    // Keeps solving after the weight reaches zero until the stored turn has shrunk to about 0.003
    // radians; otherwise the correction would stop partway back.
    if (w > 0.0f || joint.stored.w < 0.999999f) dirty_ = true;
    if (joint.reset) {
      joint.stored = vmath::Quat::Identity();
      joint.reset = false;
    }
    RotateWorld(joint.node, joint.stored);
  }
  // Skipped on the early returns above, even when preSolve has already run.
  if (postSolve) postSolve(dt, this);
}

}  // namespace vrx
