// Bends one arm of a chara (the model's arm two-bone solver and the hand-tip chain below it):
// follows or reaches for a node of another model, pushes the hand by an offset or fixes chosen
// local coordinates, and pins the hand in the world or to the chara.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class DAGNode;
class IKSolver;
class TwoBoneIKSolver;
}  // namespace vrx

namespace tenvo::chara {

class Actor;

class ArmIKController {
 public:
  // Bits of `flags`.
  static constexpr uint32_t kOffset = 0x1;
  static constexpr uint32_t kLocalCoordinates = 0x2;
  static constexpr uint32_t kPinned = 0x4;
  static constexpr uint32_t kFollowNode = 0x8;
  static constexpr uint32_t kKeepX = 0x10;
  static constexpr uint32_t kKeepY = 0x20;
  static constexpr uint32_t kKeepZ = 0x40;
  static constexpr uint32_t kReach = 0x80;
  static constexpr uint32_t kReachAttach = 0x100;
  static constexpr uint32_t kPole = 0x200;
  static constexpr uint32_t kNodeModes = kFollowNode | kReach | kReachAttach | kPole;

  static constexpr float kFollowRate = 0.4f;
  static constexpr float kBendPointDistance = 0.1f;

  // Null without an arm solver.
  static ArmIKController* Create(Actor* chara, vrx::TwoBoneIKSolver* arm);
  ~ArmIKController();

  // Every frame from the chara's model update: the node-space offsets of mode 0x8; the tweens.
  void CaptureNodeOffsets(float dt);
  // The solvers' callbacks before each solve.
  void UpdateArm(float dt, vrx::IKSolver* solver);
  void UpdateTip(float dt, vrx::IKSolver* solver);
  void SetPin(bool pin, float time, bool local);
  // Lets go of the target node when it lies in the subtree of `root`; true when it did.
  bool ForgetNodesUnder(const vrx::DAGNode* root);
  // The clear the attach objects call before their model is freed: every arm of every chara of
  // the field (and of `holder`) that aims at a node under `root` lets go of it.
  static void ForgetNodesOfModel(const vrx::DAGNode* root, Actor* holder);

  Actor* owner = nullptr;
  vrx::TwoBoneIKSolver* armSolver = nullptr;
  vrx::TwoBoneIKSolver* tipSolver = nullptr;
  vrx::DAGNode* targetNode = nullptr;
  vmath::Vector3 targetOffset{0.0f, 0.0f, 0.0f};
  vmath::Vector3 armTarget{0.0f, 0.0f, 0.0f};
  vmath::Vector3 armPinPoint{0.0f, 0.0f, 0.0f};
  vmath::Vector3 tipTarget{0.0f, 0.0f, 0.0f};
  vmath::Vector3 tipPinPoint{0.0f, 0.0f, 0.0f};
  vmath::Vector3 offset{0.0f, 0.0f, 0.0f};
  vmath::Vector3 tipNodeOffset{0.0f, 0.0f, 0.0f};
  vmath::Vector3 armNodeOffset{0.0f, 0.0f, 0.0f};
  vmath::Vector3 tipBendPoint{0.0f, 0.0f, 0.0f};
  vmath::Vector3 polePoint{0.0f, 0.0f, 0.0f};
  vrx::Tween<float> offsetTween;
  vrx::Tween<float> pinTween;
  uint32_t flags = 0;
  bool pinLocal = false;

 private:
  ArmIKController() = default;
  // One chain's step: node modes, offset modes, then the pin, which wins.
  void UpdateChain(vrx::TwoBoneIKSolver& solver, bool tip, const vmath::Vector3& nodeOffset, vmath::Vector3& target,
                   const vmath::Vector3& pinPoint);
};

}  // namespace tenvo::chara
