/*
 * Turns the displacement of one model node into movement of the whole chara. A start resolves the
 * node, and for the curve modes its translation channel, and takes a reference sample. Each Update
 * then stores a world-axis delta, and a separate Apply adds it, scaled, to the transform. The node
 * pointer doubles as the running flag, so both steps return at once while it is null. Update has
 * to come before Apply in a frame, because Apply uses whatever delta was stored last.
 */
#include "chara/motion/chara_constrain_move.h"

#include <cstring>

#include "chara/actor/chara_actor.h"
#include "core/animation/animation_curve.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/debug/debug_print.h"

namespace tenvo::chara {

ConstrainMove::ConstrainMove(Actor* chara) : owner(chara) {}

bool ConstrainMove::Start(const char* nodeName, int32_t newMode, float newScale, int32_t newSlot) {
  vrx::DAGNode* root = owner->modelInstance != nullptr ? owner->modelInstance->GetRoot() : nullptr;
  node = root != nullptr && nodeName != nullptr ? root->Find(nodeName) : nullptr;
  // Cleared before the checks, so a failed start also ends a move that was running.
  curve = nullptr;
  active = 0;
  if (node == nullptr) return false;
  scale = newScale;
  mode = newMode;
  slot = newSlot;
  if (mode != kModeCurve && mode != kModeCurveAbsolute) {
    previousPosition = NodePosition();
    active = 1;
    return true;
  }
  const int32_t clipIndex = SlotClip();
  const vrx::ModelAnimation* animation = owner->modelInstance->GetAnimation();
  const vrx::ModelAnimation::Clip* clip = animation != nullptr && clipIndex >= 0 ? animation->GetClip(clipIndex) : nullptr;
  if (clip != nullptr && clip->curves != nullptr) {
    for (const vrx::AnimationCurve& channel : clip->curves->curves) {
      if (channel.attr == vrx::AnimationCurve::kAttrTranslation && std::strcmp(channel.target.CStr(), nodeName) == 0) {
        curve = &channel;
        break;
      }
    }
  }
  if (curve == nullptr) {
    node = nullptr;
    return false;
  }
  // The reference is the curve at the clip's present time, so the first Update yields just what
  // the clip has advanced since.
  previousPosition = CurveValue(0.0f);
  startPosition = owner->GetTransform()->position;
  active = 1;
  return true;
}

void ConstrainMove::Update(float dt) {
  if (node == nullptr) return;
  const bool curveMode = mode == kModeCurve || mode == kModeCurveAbsolute;
  // A curve mode whose curve went with its clip stops rather than read it.
  if (curveMode && curve == nullptr) {
    node = nullptr;
    return;
  }
  const vmath::Vector3 now = curveMode ? CurveValue(dt) : NodePosition();
  // The displacement is in model space: a step of (0, 0, 1) on a chara yawed by 90 degrees becomes
  // (1, 0, 0) in the world.
  const vmath::Vector3 d = vmath::Rotate(owner->GetTransform()->rotation, now - previousPosition);
  switch (mode) {
    case kModeNodeNegated:
      delta = -d;
      break;
    case kModeNodeFlatNegated:
      delta = vmath::Vector3(-d.x, 0.0f, -d.z);
      break;
    default:
      delta = d;
      break;
  }
  // Mode 3 keeps its first sample, so its delta is the total since Start. Curve values 0, 1, 3
  // give deltas 1, 2 in mode 2 but 1, 3 in mode 3.
  if (mode != kModeCurveAbsolute) previousPosition = now;
}

void ConstrainMove::Apply() {
  if (node == nullptr) return;
  vmath::Vector3& position = owner->GetTransform()->position;
  // A total delta needs the fixed start position; added to the current one, earlier frames would
  // count again.
  const vmath::Vector3 base = mode == kModeCurveAbsolute ? startPosition : position;
  position = base + delta * scale;
}

vmath::Vector3 ConstrainMove::NodePosition() const {
  const vrx::DAGNode* root = owner->modelInstance != nullptr ? owner->modelInstance->GetRoot() : nullptr;
  const vmath::Vector4 world(vrx::PositionOf(node), 1.0f);
  if (root == nullptr) return world.GetXYZ();
  // Movement that root and node share drops out here, so moving the chara is not read back as node
  // displacement.
  return (vmath::Inverse(root->transform.worldMatrix) * world).GetXYZ();
}

int32_t ConstrainMove::SlotClip() const {
  if (owner->animationController == nullptr) return -1;
  // A negative slot reads as a large one, which the controller refuses with its message.
  return owner->animationController->GetClipIndex(static_cast<uint32_t>(slot));
}

vmath::Vector3 ConstrainMove::CurveValue(float dt) const {
  const vrx::ModelAnimation* animation = owner->modelInstance != nullptr ? owner->modelInstance->GetAnimation() : nullptr;
  const float time = animation != nullptr ? animation->GetTimeAfter(SlotClip(), dt) : 0.0f;
  float value[4] = {};
  vrx::AnimationCurve::Evaluate(*curve, time, value);
  return vmath::Vector3(value[0], value[1], value[2]);
}

bool StartConstrainMove(Actor& chara, const char* nodeName, int32_t mode, float scale, int32_t slot) {
  if (chara.constrainMove == nullptr) chara.constrainMove = new ConstrainMove(&chara);
  if (chara.constrainMove->Start(nodeName, mode, scale, slot)) return true;
  VRX_LOG(3, kMessageConstrainNodeMissing, nodeName != nullptr ? nodeName : "");
  return false;
}

}  // namespace tenvo::chara
