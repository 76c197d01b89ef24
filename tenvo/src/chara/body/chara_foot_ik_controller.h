// Keeps one foot of a chara on the ground: before each solve of the leg (and foot-tip) two-bone
// solvers it probes the ground under the foot, lifts the foot so that it never sinks (or sets it
// down while the chara stands still), and can pin the foot in the world or to the chara. Also the
// helpers the arm controller shares: the tip chain below an effector and the chara's IK matrix.
#pragma once

#include <cstdint>

#include "core/collision/collision_primitives.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class IKSolver;
class TwoBoneIKSolver;
namespace collision {
struct HitResult;
}
}  // namespace vrx

namespace tenvo::chara {

class Actor;

// The first other two-bone solver of the chara's model whose root joint is `chain`'s effector
// node or lies below it; null when none.
vrx::TwoBoneIKSolver* FindTipSolver(const Actor& chara, const vrx::TwoBoneIKSolver* chain);
// Where a chain's end stands for targets: its effector node's position less the target offset,
// so that a target there leaves the pose as it is.
vmath::Vector3 EffectorPoint(const vrx::TwoBoneIKSolver& solver);
// The chara's world matrix, or its model root's while it is attached to a chara or rides a
// parent transform.
vmath::Matrix4 IKOwnerMatrix(Actor& chara);

class FootIKController {
 public:
  static constexpr float kFollowRate = 0.45f;
  static constexpr float kProbeHalfLength = 0.5f;
  static constexpr float kMinGroundNormalY = 0.5f;  // slopes up to 60 degrees
  static constexpr float kSecondCastMargin = 0.5f;
  static constexpr uint32_t kFirstCastMask = 0x4;
  static constexpr uint32_t kSecondCastMask = 0x40;
  static constexpr uint32_t kRayFlags = 0x5;  // the static tree and colliders of category 2
  static constexpr float kStillDistance = 0.01f;

  // Null without a leg solver.
  static FootIKController* Create(Actor* chara, vrx::TwoBoneIKSolver* leg);
  ~FootIKController();

  // The solvers' callbacks before each solve.
  void UpdateLeg(float dt, vrx::IKSolver* solver);
  void UpdateTip(float dt, vrx::IKSolver* solver);
  void SetPin(bool pin, float time, bool local);
  // The nearest ground (a normal no steeper than 60 degrees) on the segment, of two casts: the
  // second (mask 0x40) wins when it lies 0.5 or more nearer. Only for a loaded, shown chara that
  // is neither a popup-face double nor a menu chara.
  bool RayCastGround(vrx::collision::HitResult* out, const vmath::Vector3& from, const vmath::Vector3& to);

  vrx::collision::Plane groundPlane{vmath::Vector3(0.0f, 1.0f, 0.0f), 0.0f};  // normal . p = distance
  Actor* owner = nullptr;
  vrx::TwoBoneIKSolver* legSolver = nullptr;
  vrx::TwoBoneIKSolver* tipSolver = nullptr;
  vmath::Vector3 legTarget{0.0f, 0.0f, 0.0f};
  vmath::Vector3 legPinPoint{0.0f, 0.0f, 0.0f};
  vmath::Vector3 tipTarget{0.0f, 0.0f, 0.0f};
  vmath::Vector3 tipPinPoint{0.0f, 0.0f, 0.0f};
  vrx::Tween<float> pinTween;
  // The weight a script last eased the solvers toward.
  float weight = 1.0f;
  float legRestHeight = 0.0f;
  float tipRestHeight = 0.0f;
  float groundHeight = 0.0f;
  bool grounded = false;
  bool hasGroundPlane = false;
  bool pinLocal = false;

 private:
  FootIKController() = default;
  // Whether the ground may be fitted this frame: probing is on and the chara stands on its own.
  bool FitsGround() const;
  // The pinned target for a free target `free`; the follow rate for the pin weight.
  vmath::Vector3 ApplyPin(const vmath::Vector3& free, vmath::Vector3& target, const vmath::Vector3& pinPoint,
                          float* followRate);
};

}  // namespace tenvo::chara
