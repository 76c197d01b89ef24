// Inverse kinematics over a model instance's posed node tree: the solver interface the instance
// runs after animation each frame, and the two-bone solver that bends a root and a middle joint so
// that an end joint reaches a target (or turns a lone root joint towards it). Corrections turn
// world matrices in the joints' own frames, are smoothed per frame and weighed by a tweened weight.
#pragma once

#include <cstdint>
#include <functional>

#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class DAGNode;

class IKSolver {
 public:
  using Hook = std::function<void(float, IKSolver*)>;
  static constexpr int32_t kTypeTwoBone = 0;
  static constexpr int32_t kTypeLook = 1;
  // Squared lengths this small (the float epsilon) count as zero: no direction to turn towards.
  static constexpr float kTiny = 1.1920929e-7f;

  virtual ~IKSolver() = default;
  virtual void Update(float dt) = 0;
  // The name of the first joint's node.
  virtual const char* GetName() const = 0;
  // Puts the target where the chain's end currently is.
  virtual void ResetTarget() = 0;
  virtual void SetTarget(const vmath::Vector3& target) = 0;
  virtual vmath::Vector3 GetTarget() const = 0;
  // Sets the smoothing factor.
  virtual void SetParam(float value) = 0;
  // Tweens the weight; a time of 0 or less sets it at once; easing -1 keeps the easing.
  virtual void SetWeight(float weight, float time, int32_t easing) = 0;
  virtual Tween<float>& GetWeight() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
  virtual DAGNode* GetRootJoint() const = 0;
  virtual int32_t GetType() const = 0;

  // The fraction of the way a smoothed correction moves in a step of dt: 1 - (1 - s)^(30 dt).
  static float SmoothingBlend(float smoothing, float dt);
  // Turns a node's world matrix by `rotation` in its own frame (translation kept) and recomputes
  // the world matrices below it.
  static void RotateWorld(DAGNode* node, const vmath::Quat& rotation);

  // Called at the start of every enabled update, and after every solve.
  Hook preSolve;
  Hook postSolve;
};

class TwoBoneIKSolver : public IKSolver {
 public:
  struct Settings {
    DAGNode* root = nullptr;
    DAGNode* middle = nullptr;  // null: a lone root joint aims the end
    DAGNode* end = nullptr;
    float rootMin = 0.0f;
    float rootMax = 0.0f;
    float middleMin = 0.0f;
    float middleMax = 0.0f;
    vmath::Vector3 axis;    // hinge axis in the root's frame; the aiming axis without a middle
    vmath::Vector3 offset;  // the end aims at target + offset
    int32_t type = 0;       // for owners
    float lengthLimit = -1.0f;  // the root-to-end distance the chain may reach, or -1
    vmath::Vector3 target;
  };

  explicit TwoBoneIKSolver(const Settings& settings);

  void Update(float dt) override;
  const char* GetName() const override;
  void ResetTarget() override;
  void SetTarget(const vmath::Vector3& target) override { target_ = target; }
  vmath::Vector3 GetTarget() const override { return target_; }
  void SetParam(float value) override { smoothing_ = value; }
  float GetParam() const { return smoothing_; }
  void SetWeight(float weight, float time, int32_t easing) override { weight_.Start(weight, time, easing); }
  Tween<float>& GetWeight() override { return weight_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() const override { return enabled_; }
  DAGNode* GetRootJoint() const override { return root_; }
  int32_t GetType() const override { return kTypeTwoBone; }

  // The rotation, in the frame of the joint whose inverse world matrix is given, that turns
  // `from` towards `to`, its angle cut to `max` when it turns along the axis and to -`min`
  // otherwise; false when the vectors are zero or parallel.
  bool RotationBetween(const vmath::Matrix4& inverseWorld, const vmath::Vector3& from, const vmath::Vector3& to,
                       float min, float max, vmath::Quat* out) const;
  // The direction the aiming step turns towards the aim target.
  vmath::Vector3 GetAimDirection() const;
  void SetAimTarget(const vmath::Vector3& target, bool enabled) {
    aimTarget_ = target;
    aimEnabled_ = enabled;
  }
  int32_t GetSettingsType() const { return type_; }
  DAGNode* GetEndJoint() const { return end_; }
  const vmath::Vector3& GetOffset() const { return offset_; }
  const vmath::Quat& GetRootRotation() const { return rootRotation_; }
  const vmath::Quat& GetMiddleRotation() const { return middleRotation_; }

 private:
  // Fades a stored correction towards the identity by `blend` and applies it.
  static void ApplyRotation(vmath::Quat& stored, DAGNode* node, float blend);
  // Moves a stored correction towards `rotation` by h, weighs it and applies it.
  void Apply(vmath::Quat& stored, const vmath::Quat& rotation, DAGNode* node, float h) const;
  void SolveWithMiddle(float h);
  void SolveWithoutMiddle(float h);

  vmath::Vector3 target_;
  vmath::Vector3 axis_;
  vmath::Vector3 aimTarget_;
  DAGNode* root_;
  DAGNode* middle_;
  DAGNode* end_;
  vmath::Quat rootRotation_ = vmath::Quat::Identity();
  vmath::Quat middleRotation_ = vmath::Quat::Identity();
  vmath::Quat aimRotation_ = vmath::Quat::Identity();
  vmath::Vector3 offset_;
  float rootLimits_[2];
  float middleLimits_[2];
  float smoothing_ = 1.0f;
  float lengthLimit_;
  int32_t type_;
  Tween<float> weight_;
  bool aimEnabled_ = false;
  bool enabled_ = true;
};

}  // namespace vrx
