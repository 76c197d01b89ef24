/*
 * Evaluates the key curves of a set of drivers, merges the four-float results by blend mode and
 * applies the outcome, scaled by a weight tween, to one driven node. GetRelativeMatrix picks the
 * frame a driver is measured in, GetDriverInput turns that into one number, and Update uses the
 * number as the curve's time. All inputs come from world matrices, so the drivers' nodes must be
 * up to date before Update runs. Rotation and translation rewrite the driven node's matrices;
 * scale leaves only output_.
 */
#include "core/graphics/model/model_driven_key.h"

#include <cfloat>
#include <cmath>

#include "core/animation/animation_curve.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

constexpr float kDegreesPerRadian = 57.295776f;

// Rotation orders of driver records mapped to the order indices of the Euler decomposition.
int32_t DecompositionOrder(int32_t rotationOrder) {
  // Order 0 does not get here from GetDriverInput, which sends it to MatrixToEuler; unknown orders
  // fall back to index 0.
  switch (rotationOrder) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 1;
    case 4: return 2;
    case 5: return 5;
    default: return 0;
  }
}

float Dot4(const float a[4], const float b[4]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// How far a driver's value is from its rest key: the key of its first and last whose input is
// nearer zero.
float Score(const AnimationCurve& curve, const float value[4], bool rotation) {
  const uint64_t count = curve.Keys.GetCount();
  if (count == 0) return 0.0f;
  const AnimationCurve::Key& first = curve.Keys[0];
  const AnimationCurve::Key& last = curve.Keys[count - 1];
  // With keys at -10 and 40 the first is the rest key, since 10 is less than 40; a tie also takes
  // the first.
  const float* rest = std::fabs(first.time) <= std::fabs(last.time) ? first.value : last.value;
  if (!rotation) return Dot4(rest, value);
  const vmath::Vector3 forward(0.0f, 0.0f, 1.0f);
  // One minus the cosine between the two turned z axes: 0 when they agree, 1 at 90 degrees, 2 when
  // opposite. A twist about z alone does not count.
  return 1.0f - vmath::Dot(vmath::Rotate(ToQuat(rest), forward), vmath::Rotate(ToQuat(value), forward));
}

}  // namespace

DrivenKey::DrivenKey(ModelInstance* instance, DAGNode* driven, int32_t drivenAttr, int32_t blend)
    : instance_(instance), driven_(driven), drivenAttr_(drivenAttr), blend_(blend) {
  weight_.start = 1.0f;
  weight_.target = 1.0f;
  weight_.current = 1.0f;
}

// Rejecting null curves here is what lets Update dereference driver.curve without a check.
bool DrivenKey::AddDriver(const Driver& driver) {
  const uint64_t before = drivers_.GetCount();
  return driver.node != nullptr && driver.curve != nullptr && drivers_.Add(driver) != before;
}

vmath::Matrix4 DrivenKey::GetRelativeMatrix(const DAGNode* node, int32_t attr) const {
  const DAGNode* base = node->GetParent();
  if (attr >= 8 && attr <= 10) {
    base = instance_ != nullptr ? instance_->GetRoot() : nullptr;
    if (base == nullptr) {
      // A node with no parent ends up as its own base, which makes the relative matrix the
      // identity.
      base = node;
      while (base->GetParent() != nullptr) base = base->GetParent();
    }
  }
  if (base == nullptr) return node->transform.worldMatrix;
  return InverseOrTranslation(base->transform.worldMatrix) * node->transform.worldMatrix;
}

float DrivenKey::GetDriverInput(const DAGNode* node, int32_t attr, int32_t rotationOrder) const {
  if (node == nullptr) return 0.0f;
  if (attr >= 0 && attr <= 2) {
    // Scale is taken out first, because the angle extraction needs a pure rotation.
    const vmath::Matrix4 relative = RemoveScale(GetRelativeMatrix(node, attr));
    const vmath::Vector3 angles =
        rotationOrder == 0 ? MatrixToEuler(relative)
                           : math::EulerFromQuaternion(MatrixToQuaternion(relative), DecompositionOrder(rotationOrder));
    const float component = attr == 0 ? angles.x : (attr == 1 ? angles.y : angles.z);
    return component * kDegreesPerRadian;
  }
  const bool fromParent = attr >= 4 && attr <= 6;
  const bool fromRoot = attr >= 8 && attr <= 10;
  // Other attributes read as 0, so their curve is still evaluated, at time 0.
  if (!fromParent && !fromRoot) return 0.0f;
  const vmath::Vector3 position = GetRelativeMatrix(node, attr).col[3].GetXYZ();
  // Attribute 9 gives 9 - 8 = 1, the y axis; attribute 6 gives 6 - 4 = 2, the z axis.
  const int32_t axis = attr - (fromParent ? 4 : 8);
  return axis == 0 ? position.x : (axis == 1 ? position.y : position.z);
}

void DrivenKey::Update(float dt) {
  if (!enabled_ || driven_ == nullptr || drivers_.IsEmpty()) return;
  // The tween advances before the zero test, so a key faded out to 0 can fade in again. A disabled
  // key's tween stands still.
  weight_.Update(dt);
  const float w = weight_.current;
  if (w <= 0.0f) return;

  const int32_t blend = GetBlend();
  const bool rotation = drivenAttr_ == kDrivenRotation;
  const float count = static_cast<float>(drivers_.GetCount());
  float a[4] = {};
  // These seeds let the first finite score win; later ties keep the earlier driver because the
  // comparisons are strict.
  float best = blend == kSmallestScore ? FLT_MAX : -FLT_MAX;
  bool first = true;
  for (const Driver& driver : drivers_) {
    float value[4];
    AnimationCurve::Evaluate(*driver.curve, GetDriverInput(driver.node, driver.attr, driver.rotationOrder), value);
    switch (blend) {
      case kOverride:
        for (int c = 0; c < 4; ++c) a[c] = value[c];
        break;
      case kAverage: {
        // q and -q are the same rotation, so a value opposed to the running sum is negated;
        // otherwise the two would cancel out.
        const float sign = rotation && Dot4(value, a) < 0.0f ? -1.0f : 1.0f;
        for (int c = 0; c < 4; ++c) a[c] += sign * value[c] / count;
        break;
      }
      case kAdditive:
        if (first) {
          for (int c = 0; c < 4; ++c) a[c] = value[c];
        } else if (rotation) {
          // Quaternion products depend on order, so the order in which drivers were added matters
          // here.
          const vmath::Quat q = ToQuat(a) * ToQuat(value);
          a[0] = q.x;
          a[1] = q.y;
          a[2] = q.z;
          a[3] = q.w;
        } else {
          for (int c = 0; c < 4; ++c) a[c] += value[c];
        }
        break;
      case kLargestScore:
      case kSmallestScore: {
        const float score = Score(*driver.curve, value, rotation);
        if (blend == kLargestScore ? score > best : score < best) {
          best = score;
          for (int c = 0; c < 4; ++c) a[c] = value[c];
        }
        break;
      }
      default:
        break;
    }
    first = false;
  }

  if (drivenAttr_ == kDrivenScale) {
    // Only the first component fades towards 1, the neutral scale: a value of 1.5 at weight 0.5
    // gives 1.25.
    output_[0] = 1.0f + (a[0] - 1.0f) * w;
    for (int c = 1; c < 4; ++c) output_[c] = a[c] * w;
    return;
  }
  for (int c = 0; c < 4; ++c) output_[c] = a[c] * w;
  vmath::Matrix4 world = driven_->transform.worldMatrix;
  if (rotation) {
    // A zero result (an unknown blend mode) turns nothing rather than collapsing the matrix.
    const vmath::Quat turn = vmath::LengthSqr(ToQuat(a)) > 1.1920929e-7f ? ToQuat(a) : vmath::Quat::Identity();
    // The weight shortens the turn itself: 60 degrees at weight 0.5 turns the node by 30.
    const vmath::Quat blended = vmath::Slerp(w, vmath::Quat::Identity(), turn);
    world = world * vmath::Matrix4::Rotation(vmath::Normalize(blended));
  } else {
    world = world * vmath::Matrix4::Translation(vmath::Vector3(a[0] * w, a[1] * w, a[2] * w));
  }
  const DAGNode* parent = driven_->GetParent();
  // The local matrix is rederived from the new world matrix so that the two agree before the
  // children are refreshed.
  driven_->transform.localMatrix = parent != nullptr ? InverseOrTranslation(parent->transform.worldMatrix) * world : world;
  driven_->transform.worldMatrix = world;
  driven_->UpdateChildren(false);
}

}  // namespace vrx
