// Turns a chara's head (the joints of its model's look solver) toward another chara, a point, a
// camera, the leader or a direction given as angles, blending each change of target over a time,
// and can pick a nearby chara to look at by itself. Drives the solver through its two callbacks.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class DAGNode;
class IKSolver;
class LookIKSolver;
}  // namespace vrx

namespace tenvo::chara {

class Actor;

class LookIKController {
 public:
  // Bits of `flags`.
  static constexpr uint32_t kAutoPlayerOnly = 0x1;  // automatic look, only at the player chara
  static constexpr uint32_t kAuto2 = 0x2;
  static constexpr uint32_t kAuto4 = 0x4;
  static constexpr uint32_t kAutoMask = 0x7;
  static constexpr uint32_t kActor = 0x8;
  static constexpr uint32_t kPosition = 0x10;
  static constexpr uint32_t kAngles = 0x20;
  static constexpr uint32_t kCamera = 0x40;
  static constexpr uint32_t kAutoDisabled = 0x80;
  static constexpr uint32_t kLeader = 0x100;
  static constexpr uint32_t kEventDirection = 0x200;
  static constexpr uint32_t kExplicitMask = kActor | kPosition | kAngles | kCamera | kLeader;

  static constexpr float kFollowRate = 0.1f;
  static constexpr float kDefaultAutoRadius = 3.0f;
  static constexpr float kAutoKeepMargin = 2.0f;
  static constexpr float kAutoSwitchTime = 3.0f;

  // Null when the chara's model has no look solver.
  static LookIKController* Create(Actor* chara);
  ~LookIKController();

  // The solver's callbacks, before and after each solve.
  void Update(float dt, vrx::IKSolver* solver);
  void PostUpdate(float dt, vrx::IKSolver* solver);
  // The point to look at this frame; false for none.
  bool ComputeTarget(float dt, vmath::Vector3* point);

  // Angles in radians; a pitch above 0 looks down.
  void LookAtAngles(float pitch, float yaw, float time);
  void LookAtPosition(const vmath::Vector3& position, float time);
  // Null resets.
  void LookAtActor(Actor* chara, float time);
  // -1 the current game camera, 0-7 an off-screen screen.
  void LookAtCamera(float time, int32_t cameraIndex);
  void SetTwist(float angle, float time);
  void Reset(float time);
  // Limits in radians as magnitudes: the first and third are negated; a negative value restores
  // the model's limit. False when no joint has that node name.
  bool SetJointLimits(const char* jointName, float a, float b, float c, float d);
  // The script's look-weight command: the weight while looking (a negative value: 0.5) and the
  // fade-out time; the solver moves to the weight over that time.
  void SetLookWeight(float weight, float time);
  // The chara flags' part: bit 0x1 follows the party-member flag; the "Spine2" joint is on
  // unless the chara asks it off, and starts again unturned when on.
  void ApplyCharaFlags(uint32_t charaFlags);
  // Forgets a chara that is being destroyed.
  void OnActorRemoved(const Actor* removed);

  // Where a chara's eyes are for others: its position while not loaded or hidden, else its head
  // node, else its position raised by its status height.
  static vmath::Vector3 GetLookPoint(const Actor& chara);
  // Stores the chara's look point and fade for the look solvers of the model jobs; called on the
  // update thread before they are dispatched.
  static void TakeLookSnapshot(Actor& chara);
  // The point the solvers aim at: the snapshot once one was taken, else the live point.
  static vmath::Vector3 SnapshotLookPoint(const Actor& chara);
  // Whether the chara is fading out (its first material tween running), from the snapshot likewise.
  static bool IsFading(const Actor& chara);

  Actor* owner = nullptr;
  vrx::LookIKSolver* solver = nullptr;
  Actor* autoTarget = nullptr;
  Actor* targetActor = nullptr;
  vmath::Vector3 targetPosition{0.0f, 0.0f, 0.0f};
  vmath::Vector3 startDirection{0.0f, 0.0f, 0.0f};  // head-local; zero: taken at the next target
  vmath::Vector3 eventDirection{0.0f, 0.0f, 0.0f};
  float yawOffset = 0.0f;
  float pitchOffset = 0.0f;
  float autoSide = 0.0f;
  float autoRadius = 0.0f;
  vrx::Tween<float> twistTween;
  vrx::Tween<float> blendTween;
  vrx::Array<float> jointLimits;  // four per joint, as loaded
  int32_t cameraIndex = -1;
  uint32_t flags = 0;
  float autoSwitchTimer = 0.0f;
  float weight = 1.0f;
  float fadeOutTime = 0.0f;
  float followRate = kFollowRate;
  bool active = false;

 private:
  LookIKController() = default;
  void StartBlend(float time);
  void SnapEyes();
  bool UpdateAutoTarget(float dt);
  vmath::Vector3 HeadForward() const;
  vmath::Vector3 Eye() const;
  vrx::DAGNode* HeadNode() const;
};

}  // namespace tenvo::chara
