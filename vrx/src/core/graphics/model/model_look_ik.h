// Look IK: turns a chain of joints, base first and head last, so that the head looks at a target.
// Each joint takes a growing share of the turn; in the limited mode the turn is split into a yaw
// about an up axis and a pitch about a side axis measured against the joint's rest orientation and
// clamped per joint. Corrections are smoothed per frame and faded by a tweened weight.
#pragma once

#include <cstdint>

#include "core/graphics/model/model_ik_solver.h"
#include "core/templates/vrx_array.h"

namespace vrx {

class LookIKSolver : public IKSolver {
 public:
  struct JointSettings {
    DAGNode* node = nullptr;
    vmath::Vector3 axis;  // the joint's looking direction in its own frame
    float pitchMin = 0.0f;
    float pitchMax = 0.0f;
    float yawMin = 0.0f;
    float yawMax = 0.0f;
  };

  struct Joint {
    DAGNode* node = nullptr;
    vmath::Vector3 rest[3];  // the node's world basis at set-up
    vmath::Quat stored = vmath::Quat::Identity();
    vmath::Vector3 axis;
    float roll = 0.0f;
    float pitchLimits[2] = {};
    float yawLimits[2] = {};
    bool disabled = false;
    bool reset = false;  // the next update drops the stored correction
  };

  LookIKSolver() = default;

  // Builds the joints (those without a node are left out), the up and side axes and the eye
  // offset in the last joint's frame; `limited` chooses the limited yaw-and-pitch mode.
  void Setup(const Array<JointSettings>& joints, const vmath::Vector3& up, const vmath::Vector3& lookOffset,
             bool limited);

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
  DAGNode* GetRootJoint() const override;
  int32_t GetType() const override { return kTypeLook; }

  // The eye: the look offset carried by the last joint; the origin without joints.
  vmath::Vector3 GetEyePosition() const { return joints_.IsEmpty() ? vmath::Vector3() : Eye(); }
  // Where the last joint looks now; (0, 0, 1) without joints.
  vmath::Vector3 GetLookDirection() const;
  // Where it would look after turning by yaw about up and pitch about side in its own frame.
  vmath::Vector3 GetDirectionForAngles(float pitch, float yaw) const;
  // The direction from the eye to the target in the (side, up, side x up) basis the last joint
  // carries; only meaningful with joints.
  vmath::Vector3 GetLocalLookDirection() const;

  Array<Joint>& GetJoints() { return joints_; }
  void SetLimited(bool limited) { limited_ = limited; }
  bool IsDirty() const { return dirty_; }
  const vmath::Vector3& GetUp() const { return up_; }
  const vmath::Vector3& GetSide() const { return side_; }

 private:
  vmath::Vector3 Eye() const;

  vmath::Vector3 target_;
  vmath::Vector3 up_ = vmath::Vector3(0.0f, 0.0f, 1.0f);
  vmath::Vector3 side_;
  vmath::Vector3 lookOffset_;
  Array<Joint> joints_;
  float smoothing_ = 1.0f;
  bool limited_ = false;
  Tween<float> weight_;
  bool dirty_ = false;
  bool enabled_ = true;
};

}  // namespace vrx
