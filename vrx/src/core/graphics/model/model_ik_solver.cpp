/*
 * Moves the end of a two-bone chain, or of a lone root joint, towards target plus offset by
 * multiplying corrections into world matrices that are already posed. Update runs the pre-solve
 * hook, advances the weight and picks one of two solve paths; each asks RotationBetween for a turn
 * and hands it to Apply, or falls back to ApplyRotation when there is none. The stored quaternions
 * carry the smoothing from step to step. The world matrices must be rebuilt from the animation
 * before each Update, because corrections are multiplied in place and would otherwise pile up.
 */
#include "core/graphics/model/model_ik_solver.h"

#include <cmath>

#include "core/graphics/model/dag_node.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

// The world matrix `node` would have if `ancestor`'s world matrix were `ancestorWorld`.
vmath::Matrix4 WorldUnder(const DAGNode* node, const DAGNode* ancestor, const vmath::Matrix4& ancestorWorld) {
  // Climbs to the ancestor and multiplies the local matrices on the way back, so no node is
  // written. A null parent also ends the climb, which treats the topmost node as a child of the
  // ancestor.
  if (node == ancestor || node == nullptr) return ancestorWorld;
  return WorldUnder(node->GetParent(), ancestor, ancestorWorld) * node->transform.localMatrix;
}

}  // namespace

float IKSolver::SmoothingBlend(float smoothing, float dt) {
  // The exponent makes smoothing independent of the frame rate: with 0.5, one step of 1/30 s keeps
  // 0.5 of the distance, and two steps of 1/60 s keep about 0.707 each, again 0.5.
  const float kept = std::pow(1.0f - smoothing, 30.0f * dt);
  // A factor above 1 can make pow return NaN; the comparison is then false and the blend becomes
  // 1.
  return 1.0f - (kept > 0.0f ? kept : 0.0f);
}

void IKSolver::RotateWorld(DAGNode* node, const vmath::Quat& rotation) {
  node->transform.worldMatrix = node->transform.worldMatrix * vmath::Matrix4::Rotation(rotation);
  node->UpdateChildren(false);
}

TwoBoneIKSolver::TwoBoneIKSolver(const Settings& settings)
    : target_(settings.target),
      axis_(settings.axis),
      root_(settings.root),
      middle_(settings.middle),
      end_(settings.end),
      offset_(settings.offset),
      rootLimits_{settings.rootMin, settings.rootMax},
      middleLimits_{settings.middleMin, settings.middleMax},
      lengthLimit_(settings.lengthLimit),
      type_(settings.type) {}

const char* TwoBoneIKSolver::GetName() const { return root_ != nullptr ? root_->GetName() : ""; }

void TwoBoneIKSolver::ResetTarget() {
  // The solve adds the offset back, so the goal then equals the end's present position.
  if (end_ != nullptr) target_ = PositionOf(end_) - offset_;
}

bool TwoBoneIKSolver::RotationBetween(const vmath::Matrix4& inverseWorld, const vmath::Vector3& from,
                                      const vmath::Vector3& to, float min, float max, vmath::Quat* out) const {
  const vmath::Matrix3 turn = inverseWorld.GetUpper3x3();
  const vmath::Vector3 localFrom = turn * from;
  const vmath::Vector3 localTo = turn * to;
  if (vmath::LengthSqr(localFrom) <= kTiny || vmath::LengthSqr(localTo) <= kTiny) return false;
  const vmath::Vector3 a = vmath::Normalize(localFrom);
  const vmath::Vector3 b = vmath::Normalize(localTo);
  const float cosine = vmath::Dot(a, b);
  const vmath::Vector3 cross = vmath::Cross(a, b);
  if (std::fabs(cosine) >= 1.0f || vmath::LengthSqr(cross) <= 0.0f) return false;
  // The side of the axis the turn falls on picks the limit. With min -0.5 and max 2, an angle of
  // 1.2 stays 1.2 along the axis but is cut to 0.5 against it.
  const float limit = vmath::Dot(cross, axis_) > 0.0f ? max : -min;
  const float angle = std::acos(Clamp(cosine, -1.0f, 1.0f));
  *out = vmath::Quat::Rotation(limit < angle ? limit : angle, vmath::Normalize(cross));
  return true;
}

vmath::Vector3 TwoBoneIKSolver::GetAimDirection() const {
  const vmath::Vector3 axis = root_->transform.worldMatrix.GetUpper3x3() * axis_;
  if (middle_ == nullptr) return vmath::Normalize(axis);
  return vmath::Normalize(vmath::Cross(vmath::Normalize(PositionOf(middle_) - PositionOf(root_)), axis));
}

void TwoBoneIKSolver::ApplyRotation(vmath::Quat& stored, DAGNode* node, float blend) {
  stored = vmath::Normalize(vmath::Slerp(blend, stored, vmath::Quat::Identity()));
  RotateWorld(node, stored);
}

void TwoBoneIKSolver::Apply(vmath::Quat& stored, const vmath::Quat& rotation, DAGNode* node, float h) const {
  stored = vmath::Normalize(vmath::Slerp(h, stored, rotation));
  const float w = weight_.current;
  // The weighed rotation is what gets stored, so the next step's smoothing starts from it and not
  // from the full correction.
  if (w < 1.0f) stored = vmath::Normalize(vmath::Slerp(w, vmath::Quat::Identity(), stored));
  RotateWorld(node, stored);
}

void TwoBoneIKSolver::Update(float dt) {
  if (!enabled_ || root_ == nullptr || end_ == nullptr) return;
  // Runs before the weight is advanced and tested, so the hook can still move the target or start
  // a weight tween for this step, even while the weight is 0.
  if (preSolve) preSolve(dt, this);
  weight_.Update(dt);
  if (weight_.current <= 0.0f) return;
  const float h = SmoothingBlend(smoothing_, dt);
  if (middle_ != nullptr) {
    SolveWithMiddle(h);
  } else {
    SolveWithoutMiddle(h);
  }
  if (postSolve) postSolve(dt, this);
}

void TwoBoneIKSolver::SolveWithMiddle(float h) {
  const vmath::Vector3 goal = target_ + offset_;
  const vmath::Vector3 rootPosition = PositionOf(root_);
  // Nothing to reach, or a goal on the root itself, which gives no direction to bend towards.
  if (vmath::LengthSqr(PositionOf(end_) - goal) < kTiny || vmath::LengthSqr(goal - rootPosition) <= kTiny) {
    ApplyRotation(rootRotation_, root_, h);
    ApplyRotation(middleRotation_, middle_, h);
    return;
  }
  const vmath::Matrix4& rootWorld = root_->transform.worldMatrix;
  // The limit is in the root's own units, so the world scale is applied: a limit of 2 under a
  // scale of 1.5 gives a reach of 3.
  const float reach = lengthLimit_ > 0.0f ? lengthLimit_ * vmath::Length(rootWorld.col[0]) : 0.0f;

  // Lengths and hinge with the chain first turned straight at the goal.
  vmath::Matrix4 turnedRoot = rootWorld;
  vmath::Quat aligned;
  if (RotationBetween(vmath::Inverse(rootWorld), PositionOf(end_) - rootPosition, goal - rootPosition, -kPi, kPi,
                      &aligned)) {
    turnedRoot = rootWorld * vmath::Matrix4::Rotation(aligned);
  }
  const vmath::Vector3 middlePosition = WorldUnder(middle_, root_, turnedRoot).col[3].GetXYZ();
  const vmath::Vector3 endPosition = WorldUnder(end_, root_, turnedRoot).col[3].GetXYZ();
  const float upper = vmath::Length(middlePosition - rootPosition);
  const float lower = vmath::Length(endPosition - middlePosition);
  const vmath::Vector3 hinge = vmath::Normalize(turnedRoot.GetUpper3x3() * axis_);

  const float distance = vmath::Length(goal - rootPosition);
  const float g = reach > 0.0f && reach < distance ? reach : distance;
  vmath::Vector3 direction = vmath::Normalize(goal - rootPosition);
  if (lower + upper > g && upper > 0.0f) {
    // Law of cosines for the angle at the root: upper 3, lower 4 and g 5 give 18 / 30 = 0.6, about
    // 53 degrees. The clamp covers goals too close for the bones to fold to, and g is nonzero
    // thanks to the early return above.
    const float theta = std::acos(Clamp((g * g + upper * upper - lower * lower) / (2.0f * g * upper), -1.0f, 1.0f));
    direction = vmath::Rotate(vmath::Quat::Rotation(theta, hinge), direction);
  }
  const vmath::Vector3 wanted = rootPosition + direction * upper;

  const vmath::Vector3 current = PositionOf(middle_);
  vmath::Quat turn;
  if (vmath::LengthSqr(wanted - current) > kTiny &&
      RotationBetween(vmath::Inverse(rootWorld), current - rootPosition, wanted - rootPosition, rootLimits_[0],
                      rootLimits_[1], &turn)) {
    Apply(rootRotation_, turn, root_, h);
  } else {
    ApplyRotation(rootRotation_, root_, h);
  }

  // Read only after the root has turned, since that moved the middle and end joints.
  const vmath::Vector3 middleNow = PositionOf(middle_);
  if (RotationBetween(vmath::Inverse(middle_->transform.worldMatrix), PositionOf(end_) - middleNow, goal - middleNow,
                      middleLimits_[0], middleLimits_[1], &turn)) {
    Apply(middleRotation_, turn, middle_, h);
  } else {
    ApplyRotation(middleRotation_, middle_, h);
  }
}

void TwoBoneIKSolver::SolveWithoutMiddle(float h) {
  const vmath::Vector3 goal = target_ + offset_;
  if (vmath::LengthSqr(PositionOf(end_) - goal) < kTiny && !aimEnabled_) {
    ApplyRotation(rootRotation_, root_, h);
    return;
  }
  vmath::Quat turn;
  const vmath::Vector3 rootPosition = PositionOf(root_);
  if (RotationBetween(vmath::Inverse(root_->transform.worldMatrix), PositionOf(end_) - rootPosition,
                      goal - rootPosition, -kPi, kPi, &turn)) {
    Apply(rootRotation_, turn, root_, h);
  } else {
    ApplyRotation(rootRotation_, root_, h);
  }
  if (!aimEnabled_) return;
  // The inverse is taken again because the first correction has just changed the root's matrix;
  // the aim turn is stacked on top of it.
  if (RotationBetween(vmath::Inverse(root_->transform.worldMatrix), GetAimDirection(), aimTarget_ - rootPosition,
                      -kPi, kPi, &turn)) {
    Apply(aimRotation_, turn, root_, h);
  } else {
    ApplyRotation(aimRotation_, root_, h);
  }
}

}  // namespace vrx
