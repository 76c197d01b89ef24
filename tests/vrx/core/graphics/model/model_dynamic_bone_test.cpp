// Swaying bones on a chain hanging from a root: a (one unit down) and b (one more unit down), with
// b the simulated joint. Weights, the rotation limit, rest, the per-step factors, resets,
// colliders, neighbours and the missing-node warning.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/graphics/model/model_dynamic_bone.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "support/output_capture.h"

namespace model_dynamic_bone_test {

namespace {

using vrx::DynamicBone;
using Info = vrx::ModelInfo::DynamicBoneInfo;
using JointInfo = vrx::ModelInfo::DynamicBoneJointInfo;

vmath::Vector3 At(const vrx::DAGNode* node) { return node->transform.worldMatrix.col[3].GetXYZ(); }

class DynamicBoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = new vrx::DAGNode;
    root_->SetName("root");
    a_ = new vrx::DAGNode;
    a_->SetName("a");
    a_->transform.position = vmath::Vector3(0, -1, 0);
    b_ = new vrx::DAGNode;
    b_->SetName("b");
    b_->transform.position = vmath::Vector3(0, -1, 0);
    root_->AddChild(a_);
    a_->AddChild(b_);
    instance_->SetRoot(root_);
    Pose();
  }
  void Pose() { root_->UpdateWorldTransform(nullptr, true); }

  // A chain over a and b whose joints start from `joint` (no damping, springs, gravity or wind).
  std::unique_ptr<DynamicBone> Chain(JointInfo joint = Still()) {
    Info info;
    joint.node = "a";
    info.joints.Add(joint);
    joint.node = "b";
    info.joints.Add(joint);
    Pose();
    auto chain = std::make_unique<DynamicBone>(instance_.get());
    chain->Setup(info);
    return chain;
  }
  static JointInfo Still() {
    JointInfo joint;
    joint.damping = 0.0f;
    joint.resilience = 0.0f;
    joint.gravity = 0.0f;
    joint.wind_influence = 1.0f;
    return joint;
  }
  void Step(DynamicBone& chain, float dt, const vmath::Vector3& force = vmath::Vector3()) {
    Pose();
    chain.Simulate(dt, force, nullptr);
    chain.PostSimulate();
  }

  std::unique_ptr<vrx::ModelInstance> instance_ = std::make_unique<vrx::ModelInstance>(nullptr, 0);
  vrx::DAGNode* root_ = nullptr;
  vrx::DAGNode* a_ = nullptr;
  vrx::DAGNode* b_ = nullptr;
};

TEST_F(DynamicBoneTest, SetupLinksJointsAndReportsMissingNodes) {
  test::OutputCapture capture;
  Info info;
  JointInfo joint;
  for (const char* name : {"a", "ghost", "b"}) {
    joint.node = name;
    info.joints.Add(joint);
  }
  DynamicBone chain(instance_.get());
  chain.Setup(info);
  ASSERT_EQ(chain.GetJoints().GetCount(), 2u);
  EXPECT_EQ(chain.GetJoints()[0].parent, nullptr);
  EXPECT_EQ(chain.GetJoints()[1].parent, &chain.GetJoints()[0]);
  EXPECT_FLOAT_EQ(chain.GetJoints()[1].length, 1.0f);
  EXPECT_EQ(capture.StandardOutput(), ": 揺れ骨[a]に設定されているノード[ghost]が見つかりません\n");
}

TEST_F(DynamicBoneTest, AStillJointAtRestStaysAndTheStepFactorsFollowDt) {
  std::unique_ptr<DynamicBone> still = Chain();
  for (int i = 0; i < 5; ++i) Step(*still, 1.0f / 60);
  EXPECT_NEAR(still->GetJoints()[1].position.x, 0.0f, 1e-6f);
  EXPECT_NEAR(still->GetJoints()[1].position.y, -2.0f, 1e-6f);

  // A sideways force of 1 from rest with damping 0.1: the joint moves (1 - d)^k x k x dt before
  // the length rule puts it back at one unit from its parent; k = 60 dt.
  const struct {
    float dt, moved;
  } cases[] = {{1.0f / 60, 0.9f * 1.0f / 60}, {1.0f / 30, 0.81f * 2.0f / 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dt);
    JointInfo joint = Still();
    joint.damping = 0.1f;
    std::unique_ptr<DynamicBone> chain = Chain(joint);
    Step(*chain, c.dt, vmath::Vector3(1, 0, 0));
    const float expected = c.moved / std::sqrt(1.0f + c.moved * c.moved);
    EXPECT_NEAR(chain->GetJoints()[1].position.x, expected, 1e-5f);
    // The parent node turned so that b's node sits on the simulated position.
    EXPECT_NEAR(At(b_).x, expected, 1e-5f);
  }
}

TEST_F(DynamicBoneTest, WeightZeroAndRotationLimitsKeepTheAnimatedPose) {
  std::unique_ptr<DynamicBone> weightless = Chain();
  EXPECT_TRUE(weightless->SetJointWeight("b", 0.0f, 0.0f, false));
  EXPECT_FALSE(weightless->SetJointWeight("ghost", 0.0f, 0.0f, false));
  Step(*weightless, 1.0f / 60, vmath::Vector3(5, 0, 0));
  EXPECT_EQ(weightless->GetJoints()[1].position.x, 0.0f);
  EXPECT_EQ(At(b_).x, 0.0f);

  JointInfo locked = Still();
  locked.rotation_limit = 0.0f;
  std::unique_ptr<DynamicBone> chain = Chain(locked);
  Step(*chain, 1.0f / 60, vmath::Vector3(5, 0, 0));
  EXPECT_NEAR(chain->GetJoints()[1].position.x, 0.0f, 1e-6f);
  EXPECT_NEAR(chain->GetJoints()[1].position.y, -2.0f, 1e-6f);

  JointInfo off = Still();
  off.rotation_limit = -1.0f;
  std::unique_ptr<DynamicBone> switched = Chain(off);
  Step(*switched, 1.0f / 60, vmath::Vector3(5, 0, 0));
  EXPECT_EQ(switched->GetJoints()[1].position.x, 0.0f);

  // A limit of 0.1 rad stops a strong push at that angle.
  JointInfo limited = Still();
  limited.rotation_limit = 0.1f;
  std::unique_ptr<DynamicBone> bounded = Chain(limited);
  Step(*bounded, 1.0f / 60, vmath::Vector3(600, 0, 0));
  EXPECT_NEAR(bounded->GetJoints()[1].position.x, std::sin(0.1f), 1e-4f);
}

TEST_F(DynamicBoneTest, ResetModeOneSnapsToTheNodesForOneUpdate) {
  std::unique_ptr<DynamicBone> chain = Chain();
  Step(*chain, 1.0f / 60, vmath::Vector3(1, 0, 0));
  ASSERT_GT(chain->GetJoints()[1].position.x, 0.0f);
  chain->resetMode = DynamicBone::kResetSnap;
  Step(*chain, 1.0f / 60);
  EXPECT_EQ(chain->resetMode, DynamicBone::kResetNone);
  EXPECT_NEAR(chain->GetJoints()[1].position.x, 0.0f, 1e-6f);
  EXPECT_EQ(chain->GetJoints()[1].previousPosition.x, chain->GetJoints()[1].position.x);
  // Velocity is gone too: the next still step stays put.
  Step(*chain, 1.0f / 60);
  EXPECT_NEAR(chain->GetJoints()[1].position.x, 0.0f, 1e-6f);
}

TEST_F(DynamicBoneTest, AJointIsPushedOutOfItsColliders) {
  vrx::SphereCollider obstacle;
  obstacle.category = vrx::Collider::kCategoryNoPush;
  obstacle.group = obstacle.mask = 0xFFFFFFFFu;
  obstacle.worldSphere.center = vmath::Vector3(0.3f, -2.0f, 0.0f);
  obstacle.worldSphere.radius = 0.5f;
  JointInfo joint = Still();
  joint.collision_radius = 0.1f;
  std::unique_ptr<DynamicBone> chain = Chain(joint);
  ASSERT_TRUE(chain->AddCollider(&obstacle));
  Step(*chain, 1.0f / 60);
  EXPECT_LT(chain->GetJoints()[1].position.x, -0.2f);
  EXPECT_NEAR(vmath::Length(chain->GetJoints()[1].position - At(a_)), 1.0f, 1e-5f);

  // Ignoring collisions, or a disabled collider, leaves it where it was.
  std::unique_ptr<DynamicBone> ignoring = Chain(joint);
  ignoring->ignoreCollision = true;
  ASSERT_TRUE(ignoring->AddCollider(&obstacle));
  Step(*ignoring, 1.0f / 60);
  EXPECT_NEAR(ignoring->GetJoints()[1].position.x, 0.0f, 1e-6f);
}

TEST_F(DynamicBoneTest, NeighboursArePairedOnceAndFoundByName) {
  std::unique_ptr<DynamicBone> left = Chain();
  std::unique_ptr<DynamicBone> right = Chain();
  left->AddNeighbor(*right);
  left->AddNeighbor(*right);
  ASSERT_EQ(left->GetJoints()[0].neighbours.GetCount(), 1u);
  EXPECT_EQ(left->GetJoints()[0].neighbours[0], &right->GetJoints()[0]);
  EXPECT_EQ(left->GetJoints()[1].neighbours.GetCount(), 1u);

  DynamicBone* owned = Chain().release();
  ASSERT_TRUE(instance_->AddDynamicBone(owned));
  EXPECT_EQ(instance_->FindDynamicBone("a"), owned);
  EXPECT_EQ(instance_->FindDynamicBone("b"), nullptr);
}

}  // namespace

}  // namespace model_dynamic_bone_test
