// Look IK on a spine and a head one unit above it, both looking along +z with y up: sharing the
// turn along the chain, the yaw limit, fading back and going idle, reset and disabled joints.
#include <gtest/gtest.h>

#include <cmath>

#include "core/graphics/model/model_look_ik.h"
#include "core/graphics/model/dag_node.h"
#include "core/math/vrx_math.h"

namespace model_look_ik_test {

namespace {

using vrx::LookIKSolver;
using vrx::kPi;
constexpr float kBig = 10.0f;

// The yaw of a direction about y, measured from +z towards +x.
float Yaw(const vmath::Vector3& v) { return std::atan2(v.x, v.z); }
float Yaw(const vrx::DAGNode* node) { return Yaw(node->transform.worldMatrix.GetUpper3x3() * vmath::Vector3(0, 0, 1)); }

class LookIKTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spine_ = new vrx::DAGNode;
    spine_->SetName("spine");
    head_ = new vrx::DAGNode;
    head_->transform.position = vmath::Vector3(0, 1, 0);
    spine_->AddChild(head_);
    Pose();
  }
  void TearDown() override {
    spine_->DeleteChildren();
    delete spine_;
  }
  void Pose() { spine_->UpdateWorldTransform(nullptr, true); }

  // A limited solver over the given joints with yaw limits of +-yawLimit and wide pitch limits.
  void Build(LookIKSolver& solver, bool twoJoints, float yawLimit = kPi) {
    vrx::Array<LookIKSolver::JointSettings> joints;
    for (vrx::DAGNode* node : {spine_, head_}) {
      if (node == spine_ && !twoJoints) continue;
      LookIKSolver::JointSettings joint;
      joint.node = node;
      joint.axis = vmath::Vector3(0, 0, 2);
      joint.pitchMin = -kPi / 2;
      joint.pitchMax = kPi / 2;
      joint.yawMin = -yawLimit;
      joint.yawMax = yawLimit;
      joints.Add(joint);
    }
    solver.Setup(joints, vmath::Vector3(0, 3, 0), vmath::Vector3(), true);
    solver.SetWeight(1.0f, 0.0f, vrx::kEasingLinear);
  }

  vrx::DAGNode* spine_ = nullptr;
  vrx::DAGNode* head_ = nullptr;
};

TEST_F(LookIKTest, EachJointTakesItsShareOfTheTurn) {
  LookIKSolver solver;
  Build(solver, true);
  EXPECT_STREQ(solver.GetName(), "spine");
  EXPECT_EQ(solver.GetType(), vrx::IKSolver::kTypeLook);
  EXPECT_NEAR(solver.GetSide().x, 1.0f, 1e-6f);  // up x look axis
  const float yaw = kPi / 3;
  solver.SetTarget(vmath::Vector3(std::sin(yaw), 0.0f, std::cos(yaw)) * kBig + vmath::Vector3(0, 1, 0));
  solver.Update(1.0f / 30);
  EXPECT_NEAR(Yaw(spine_), yaw / 2, 1e-4f);
  EXPECT_NEAR(Yaw(head_), yaw, 1e-4f);
  EXPECT_NEAR(Yaw(solver.GetLookDirection()), yaw, 1e-4f);
  // Looking straight at the target now: forward in the head's own basis.
  EXPECT_NEAR(solver.GetLocalLookDirection().z, 1.0f, 1e-4f);
  EXPECT_NEAR(Yaw(solver.GetDirectionForAngles(0.0f, 0.25f)), yaw + 0.25f, 1e-4f);
}

TEST_F(LookIKTest, ATargetBehindStopsAtTheYawLimit) {
  LookIKSolver solver;
  Build(solver, false, 0.5f);
  solver.SetTarget(vmath::Vector3(0.1f, 1.0f, -kBig));
  solver.Update(1.0f / 30);
  EXPECT_NEAR(Yaw(head_), 0.5f, 1e-4f);
}

TEST_F(LookIKTest, WithoutWeightTheTurnFadesByHThenTheSolverGoesIdle) {
  LookIKSolver solver;
  Build(solver, false);
  int post = 0;
  solver.postSolve = [&](float, vrx::IKSolver*) { ++post; };
  solver.SetTarget(vmath::Vector3(kBig, 1.0f, 0.0f));  // 90 degrees to the side
  solver.Update(1.0f / 30);
  EXPECT_NEAR(Yaw(head_), kPi / 2, 1e-4f);

  solver.SetWeight(0.0f, 0.0f, vrx::kEasingLinear);
  solver.SetParam(0.5f);
  Pose();
  solver.Update(1.0f / 30);
  EXPECT_NEAR(Yaw(head_), kPi / 4, 1e-4f);
  for (int i = 0; i < 60 && solver.IsDirty(); ++i) {
    Pose();
    solver.Update(1.0f / 30);
  }
  EXPECT_FALSE(solver.IsDirty());
  const int idle = post;
  Pose();
  head_->transform.worldMatrix.col[3].x = 7.0f;  // untouched from now on
  solver.Update(1.0f / 30);
  EXPECT_EQ(post, idle);
  EXPECT_EQ(head_->transform.worldMatrix.col[3].x, 7.0f);
}

TEST_F(LookIKTest, ResetSnapsAndDisabledJointsDoNothing) {
  LookIKSolver solver;
  Build(solver, false);
  solver.SetTarget(vmath::Vector3(kBig, 1.0f, 0.0f));
  solver.Update(1.0f / 30);
  Pose();
  solver.GetJoints()[0].reset = true;
  solver.Update(1.0f / 30);
  EXPECT_NEAR(Yaw(head_), 0.0f, 1e-6f);
  EXPECT_FALSE(solver.GetJoints()[0].reset);

  int post = 0;
  solver.postSolve = [&](float, vrx::IKSolver*) { ++post; };
  solver.GetJoints()[0].disabled = true;
  Pose();
  solver.Update(1.0f / 30);
  EXPECT_EQ(post, 0);
  EXPECT_NEAR(Yaw(head_), 0.0f, 1e-6f);
}

}  // namespace

}  // namespace model_look_ik_test
