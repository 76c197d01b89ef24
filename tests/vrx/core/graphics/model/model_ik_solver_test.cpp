// The two-bone solver on an arm of two unit bones along x (shoulder, elbow, wrist) bending about
// z: reaching, smoothing, weights and hooks, limits, straightening and the lone-joint solve.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/model/dag_node.h"
#include "core/math/vrx_math.h"

namespace model_ik_solver_test {

using vrx::TwoBoneIKSolver;
using vrx::kPi;

vmath::Vector3 At(const vrx::DAGNode* node) { return node->transform.worldMatrix.col[3].GetXYZ(); }

// Compares each component by itself, so a failure names the axis that is off.
void ExpectNear(const vmath::Vector3& actual, const vmath::Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Holds the three joints as plain nodes without a model instance. A solve changes the nodes
// themselves, so a test that solves twice must call Pose in between to start from the animated
// arm.
class TwoBoneIKTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = new vrx::DAGNode;
    root_->SetName("shoulder");
    elbow_ = new vrx::DAGNode;
    elbow_->SetName("elbow");
    // Positions are relative to the parent, which puts the shoulder at x = 0, the elbow at 1 and
    // the wrist at 2.
    elbow_->transform.position = vmath::Vector3(1, 0, 0);
    wrist_ = new vrx::DAGNode;
    wrist_->transform.position = vmath::Vector3(1, 0, 0);
    root_->AddChild(elbow_);
    elbow_->AddChild(wrist_);
    Pose();
  }
  void TearDown() override {
    // The fixture owns the joints; the solvers are only given pointers to them.
    root_->DeleteChildren();
    delete root_;
  }
  // The animated pose, as the instance's node pass makes it each frame.
  void Pose() { root_->UpdateWorldTransform(nullptr, true); }

  // The limits span a full turn, so they cut nothing unless a test narrows them. Without a middle
  // joint the shoulder alone has to turn the wrist.
  TwoBoneIKSolver::Settings Arm(bool middle = true) const {
    TwoBoneIKSolver::Settings settings;
    settings.root = root_;
    settings.middle = middle ? elbow_ : nullptr;
    settings.end = wrist_;
    settings.rootMin = -kPi;
    settings.rootMax = kPi;
    settings.middleMin = -kPi;
    settings.middleMax = kPi;
    settings.axis = vmath::Vector3(0, 0, 1);
    // The target starts on the wrist's world position, which is valid only after Pose has run.
    settings.target = At(wrist_);
    return settings;
  }

  vrx::DAGNode* root_ = nullptr;
  vrx::DAGNode* elbow_ = nullptr;
  vrx::DAGNode* wrist_ = nullptr;
};

TEST_F(TwoBoneIKTest, AReachableGoalIsReachedAtOnceOrHalfWayWithSmoothingHalf) {
  TwoBoneIKSolver solver(Arm());
  EXPECT_STREQ(solver.GetName(), "shoulder");
  EXPECT_EQ(solver.GetRootJoint(), root_);
  EXPECT_EQ(solver.GetType(), vrx::IKSolver::kTypeTwoBone);
  // The goal is sqrt(2) from the shoulder, within the reach of 2, and (0, 1) is one unit from both
  // the shoulder and the goal.
  solver.SetTarget(vmath::Vector3(1, 1, 0));
  // With 0 as the second argument the full weight already holds at the next update.
  solver.SetWeight(1.0f, 0.0f, vrx::kEasingLinear);
  solver.Update(1.0f / 30);
  // The shoulder turns 90 degrees, the elbow bends back 90 degrees.
  ExpectNear(At(elbow_), vmath::Vector3(0, 1, 0));
  ExpectNear(At(wrist_), vmath::Vector3(1, 1, 0));

  // Smoothing 0.5 at 1/30 s: h = 0.5, so each stored rotation moves half way per update.
  Pose();
  TwoBoneIKSolver smooth(Arm());
  smooth.SetParam(0.5f);
  smooth.SetTarget(vmath::Vector3(1, 1, 0));
  smooth.SetWeight(1.0f, 0.0f, vrx::kEasingLinear);
  EXPECT_FLOAT_EQ(vrx::IKSolver::SmoothingBlend(0.5f, 1.0f / 30), 0.5f);
  smooth.Update(1.0f / 30);
  const vmath::Quat half = vmath::Quat::RotationZ(kPi / 4);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared;
  // 1 means equal.
  EXPECT_NEAR(std::fabs(vmath::Dot(smooth.GetRootRotation(), half)), 1.0f, 1e-5f);
  // Half of 90 degrees is 45, which puts the elbow at (cos 45, sin 45).
  ExpectNear(At(elbow_), vmath::Vector3(std::sqrt(0.5f), std::sqrt(0.5f), 0));
}

TEST_F(TwoBoneIKTest, WeightZeroLeavesThePoseAndSkipsThePostHook) {
  TwoBoneIKSolver solver(Arm());
  int pre = 0;
  int post = 0;
  solver.preSolve = [&](float, vrx::IKSolver*) { ++pre; };
  solver.postSolve = [&](float, vrx::IKSolver*) { ++post; };
  solver.SetTarget(vmath::Vector3(1, 1, 0));
  // No weight has been set yet and it starts at 0: the hook before the solve runs, the one after
  // it does not.
  solver.Update(1.0f / 30);
  EXPECT_EQ(pre, 1);
  EXPECT_EQ(post, 0);
  ExpectNear(At(wrist_), vmath::Vector3(2, 0, 0));
  solver.SetWeight(1.0f, 0.0f, vrx::kEasingLinear);
  solver.Update(1.0f / 30);
  EXPECT_EQ(post, 1);
  // Disabled: not even the hooks.
  solver.SetEnabled(false);
  solver.Update(1.0f / 30);
  // The count of 2 comes from the two updates made while enabled.
  EXPECT_EQ(pre, 2);
}

TEST_F(TwoBoneIKTest, AGoalOutOfReachStraightensTheChainTowardsIt) {
  TwoBoneIKSolver solver(Arm());
  // The goal is 3 units away and the arm reaches 2, so the wrist stops at 2 on the line to the
  // goal.
  solver.SetTarget(vmath::Vector3(0, 3, 0));
  solver.SetWeight(1.0f, 0.0f, vrx::kEasingLinear);
  solver.Update(1.0f / 30);
  ExpectNear(At(elbow_), vmath::Vector3(0, 1, 0));
  ExpectNear(At(wrist_), vmath::Vector3(0, 2, 0));
}

TEST_F(TwoBoneIKTest, LimitsCutTheAngleAlongAndAgainstTheHinge) {
  TwoBoneIKSolver solver(Arm());
  const vmath::Matrix4 identity = vmath::Matrix4::Identity();
  const vmath::Vector3 from(1, 0, 0);
  // With the range 0 to 0.5, a turn of 1 is cut to 0.5, a turn of -1 against the hinge is cut to
  // 0, and 0.25 passes unchanged.
  const struct {
    float toAngle;
    float expectedAngle;
  } cases[] = {{1.0f, 0.5f}, {-1.0f, 0.0f}, {0.25f, 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toAngle);
    vmath::Quat q;
    ASSERT_TRUE(solver.RotationBetween(identity, from, vmath::Vector3(std::cos(c.toAngle), std::sin(c.toAngle), 0),
                                       0.0f, 0.5f, &q));
    // The w of a unit quaternion is the cosine of half the angle. The minimum keeps rounding from
    // passing a value above 1 to acos, which would give NaN.
    EXPECT_NEAR(2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))), c.expectedAngle, 1e-4f);
  }
  vmath::Quat q;
  // Parallel vectors need no turn and a zero vector has no direction; in both cases the function
  // returns false.
  EXPECT_FALSE(solver.RotationBetween(identity, from, vmath::Vector3(2, 0, 0), -kPi, kPi, &q));
  EXPECT_FALSE(solver.RotationBetween(identity, from, vmath::Vector3(), -kPi, kPi, &q));
}

TEST_F(TwoBoneIKTest, ATargetOnTheEndFadesTheCorrectionsAway) {
  TwoBoneIKSolver solver(Arm());
  solver.SetTarget(vmath::Vector3(1, 1, 0));
  solver.SetWeight(1.0f, 0.0f, vrx::kEasingLinear);
  solver.Update(1.0f / 30);
  Pose();
  solver.ResetTarget();  // the animated end: nothing to solve
  // Smoothing is set only now, so the first update stored the whole 90 degrees. This one moves it
  // half way back to no correction, leaving 45.
  solver.SetParam(0.5f);
  solver.Update(1.0f / 30);
  const vmath::Quat half = vmath::Quat::RotationZ(kPi / 4);
  EXPECT_NEAR(std::fabs(vmath::Dot(solver.GetRootRotation(), half)), 1.0f, 1e-5f);
}

TEST_F(TwoBoneIKTest, ALoneRootTurnsTheEndTowardsTheGoal) {
  TwoBoneIKSolver solver(Arm(false));
  // The goal lies along the hinge axis, which a turn about that axis could not reach, so the lone
  // joint is not bound to the hinge. The wrist keeps its distance of 2.
  solver.SetTarget(vmath::Vector3(0, 0, 4));
  solver.SetWeight(1.0f, 0.0f, vrx::kEasingLinear);
  solver.Update(1.0f / 30);
  ExpectNear(At(wrist_), vmath::Vector3(0, 0, 2));
  // Half the weight turns half way.
  Pose();
  TwoBoneIKSolver weighed(Arm(false));
  weighed.SetTarget(vmath::Vector3(0, 2, 0));
  weighed.SetWeight(0.5f, 0.0f, vrx::kEasingLinear);
  weighed.Update(1.0f / 30);
  // Half of the 90 degree turn is 45, and 2 x cos 45 = sqrt(2).
  ExpectNear(At(wrist_), vmath::Vector3(std::sqrt(2.0f), std::sqrt(2.0f), 0));
}

}  // namespace model_ik_solver_test
