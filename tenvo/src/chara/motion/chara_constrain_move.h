// Root motion: moves a chara by the animated displacement of one node of its own model, read from
// where the node is in the model or from the node's translation curve in the clip of an animation
// slot, optionally negated or flattened. Created by a script command on first use, owned by the
// chara, stepped by its update and stopped by its reset.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {
class AnimationCurve;
class DAGNode;
}  // namespace vrx

namespace tenvo::chara {

class Actor;

class ConstrainMove {
 public:
  enum Mode : int32_t {
    kModeNode = 0,             // node position, incremental
    kModeNodeNegated = 1,      // node position, incremental, negated
    kModeCurve = 2,            // translation curve, incremental
    kModeCurveAbsolute = 3,    // translation curve, from the position at Start
    kModeNodeFlatNegated = 4,  // node position, incremental, X and Z negated, no height
  };

  explicit ConstrainMove(Actor* chara);

  // Follows the node of that name. False, stopped, when the model has no such node or, in the
  // curve modes, the clip of `slot` has no translation curve for it.
  bool Start(const char* nodeName, int32_t newMode, float newScale, int32_t newSlot);
  // This frame's displacement in world axes, into `delta`.
  void Update(float dt);
  // Moves the chara by `delta` while running: from the position at Start in mode 3, else from
  // where it stands.
  void Apply();
  void Stop() {
    node = nullptr;
    active = 0;
  }
  bool IsRunning() const { return node != nullptr; }

  vmath::Vector3 previousPosition{0.0f, 0.0f, 0.0f};
  vmath::Vector3 startPosition{0.0f, 0.0f, 0.0f};
  vmath::Vector3 delta{0.0f, 0.0f, 0.0f};
  Actor* owner = nullptr;
  const vrx::AnimationCurve* curve = nullptr;  // not owned; modes 2 and 3
  int32_t mode = kModeNode;
  float scale = 1.0f;
  int32_t slot = 0;
  vrx::DAGNode* node = nullptr;  // not owned; null: stopped
  int32_t active = 0;

 private:
  // The node's position in the space of the model's root node.
  vmath::Vector3 NodePosition() const;
  // The clip index the slot plays, -1 when none (a bad slot is logged).
  int32_t SlotClip() const;
  // The curve's value at the slot clip's time dt from now.
  vmath::Vector3 CurveValue(float dt) const;
};

// The script command's start: makes the chara's record on first use and starts it; a node that is
// not found is reported.
bool StartConstrainMove(Actor& chara, const char* nodeName, int32_t mode, float scale, int32_t slot);

inline constexpr char kMessageConstrainNodeMissing[] = "コンストレインムーブのノードがありません(%s)";

}  // namespace tenvo::chara
