// Driven keys: driver inputs read from a knee-like joint, the blend modes, the weight, and the
// scale output the swaying bones read.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/animation/animation_curve.h"
#include "core/graphics/model/model_driven_key.h"
#include "core/graphics/model/dag_node.h"
#include "core/math/vrx_math.h"

namespace model_driven_key_test {

namespace {

using vrx::AnimationCurve;
using vrx::DrivenKey;
using vrx::kPi;

// A curve through (input, value) keys, every component taking the value unless `quat` is given.
AnimationCurve Curve(const std::vector<std::pair<float, float>>& keys) {
  AnimationCurve curve;
  for (const auto& [time, value] : keys) {
    AnimationCurve::Key key;
    key.time = time;
    key.value[0] = value;
    curve.Keys.Add(key);
  }
  return curve;
}

AnimationCurve QuatCurve(const vmath::Quat& q) {
  AnimationCurve curve = Curve({{-1000.0f, 0.0f}});
  curve.attr = AnimationCurve::kAttrRotation;
  curve.Keys[0].value[0] = q.x;
  curve.Keys[0].value[1] = q.y;
  curve.Keys[0].value[2] = q.z;
  curve.Keys[0].value[3] = q.w;
  return curve;
}

// top > hips > (knee, pad > tip): the knee is the driver, the pad the driven node.
class DrivenKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = new vrx::DAGNode;
    hips_ = new vrx::DAGNode;
    top_->AddChild(hips_);
    hips_->transform.position = vmath::Vector3(0, 5, 0);
    knee_ = new vrx::DAGNode;
    knee_->transform.position = vmath::Vector3(0, -1, 0);
    pad_ = new vrx::DAGNode;
    pad_->transform.position = vmath::Vector3(0, 1, 0);
    tip_ = new vrx::DAGNode;
    tip_->transform.position = vmath::Vector3(0, 0, 1);
    hips_->AddChild(knee_);
    hips_->AddChild(pad_);
    pad_->AddChild(tip_);
    Pose();
  }
  void TearDown() override {
    top_->DeleteChildren();
    delete top_;
  }
  void Pose() { top_->UpdateWorldTransform(nullptr, true); }
  vmath::Vector3 At(const vrx::DAGNode* node) const { return node->transform.worldMatrix.col[3].GetXYZ(); }

  vrx::DAGNode* top_ = nullptr;
  vrx::DAGNode* hips_ = nullptr;
  vrx::DAGNode* knee_ = nullptr;
  vrx::DAGNode* pad_ = nullptr;
  vrx::DAGNode* tip_ = nullptr;
};

TEST_F(DrivenKeyTest, ANinetyDegreeBendDrivesTheValueOfItsKey) {
  const AnimationCurve curve = Curve({{0.0f, 0.0f}, {90.0f, 1.0f}});
  knee_->transform.rotation = vmath::Quat::RotationX(kPi / 2);
  Pose();
  DrivenKey key(nullptr, pad_, 0, DrivenKey::kOverride);
  ASSERT_TRUE(key.AddDriver({knee_, 0, 0, &curve}));
  EXPECT_NEAR(key.GetDriverInput(knee_, 0, 0), 90.0f, 1e-3f);
  EXPECT_NEAR(key.GetDriverInput(knee_, 0, 1), 90.0f, 1e-3f);
  EXPECT_NEAR(key.GetDriverInput(knee_, 5, 0), -1.0f, 1e-6f);  // y relative to the hips
  EXPECT_NEAR(key.GetDriverInput(knee_, 9, 0), 4.0f, 1e-6f);   // y relative to the topmost node
  EXPECT_EQ(key.GetDriverInput(knee_, 3, 0), 0.0f);
  key.Update(0.0f);
  EXPECT_NEAR(key.GetOutput()[0], 1.0f, 1e-4f);
  // The pad moves one unit along x in its own frame, and its child with it.
  EXPECT_NEAR(At(pad_).x, 1.0f, 1e-4f);
  EXPECT_NEAR(At(tip_).x, 1.0f, 1e-4f);
  EXPECT_NEAR(pad_->transform.localMatrix.col[3].x, 1.0f, 1e-4f);
}

TEST_F(DrivenKeyTest, AScaleKeyOnlyReportsItsWeightedValue) {
  const AnimationCurve curve = Curve({{-100.0f, 2.0f}, {100.0f, 2.0f}});
  DrivenKey key(nullptr, pad_, DrivenKey::kDrivenScale, DrivenKey::kOverride);
  ASSERT_TRUE(key.AddDriver({knee_, 0, 0, &curve}));
  key.GetWeight().Start(0.5f, 0.0f, vrx::kEasingLinear);
  key.Update(0.1f);
  EXPECT_FLOAT_EQ(key.GetOutput()[0], 1.5f);
  EXPECT_EQ(At(pad_).x, 0.0f);

  // Weight 0: nothing changes, the output included.
  key.GetWeight().Start(0.0f, 0.0f, vrx::kEasingLinear);
  key.Update(0.1f);
  EXPECT_FLOAT_EQ(key.GetOutput()[0], 1.5f);
}

TEST_F(DrivenKeyTest, ALoneDriverOverridesWhateverTheBlend) {
  const AnimationCurve curve = Curve({{-100.0f, 2.0f}, {100.0f, 2.0f}});
  DrivenKey key(nullptr, pad_, 0, 7);  // a blend that would combine nothing
  ASSERT_TRUE(key.AddDriver({knee_, 0, 0, &curve}));
  EXPECT_EQ(key.GetBlend(), DrivenKey::kOverride);
  key.Update(0.0f);
  EXPECT_FLOAT_EQ(key.GetOutput()[0], 2.0f);
  ASSERT_TRUE(key.AddDriver({knee_, 0, 0, &curve}));
  EXPECT_EQ(key.GetBlend(), 7);
}

TEST_F(DrivenKeyTest, BlendModesCombineTheDriversValues) {
  const AnimationCurve low = Curve({{-100.0f, 1.0f}, {100.0f, 1.0f}});
  const AnimationCurve high = Curve({{-100.0f, 3.0f}, {100.0f, 3.0f}});
  const struct {
    int32_t blend;
    float expected;
  } cases[] = {{DrivenKey::kOverride, 3.0f}, {DrivenKey::kAverage, 2.0f}, {DrivenKey::kAdditive, 4.0f},
               {DrivenKey::kLargestScore, 3.0f}, {DrivenKey::kSmallestScore, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blend);
    DrivenKey key(nullptr, pad_, DrivenKey::kDrivenScale, c.blend);
    ASSERT_TRUE(key.AddDriver({knee_, 0, 0, &low}));
    ASSERT_TRUE(key.AddDriver({knee_, 0, 0, &high}));
    key.Update(0.0f);
    EXPECT_FLOAT_EQ(key.GetOutput()[0], c.expected);
  }
}

TEST_F(DrivenKeyTest, AveragedRotationsOfOppositeSignDoNotCancel) {
  const vmath::Quat turn = vmath::Quat::RotationY(kPi / 2);
  const AnimationCurve plus = QuatCurve(turn);
  const AnimationCurve minus = QuatCurve(-turn);
  DrivenKey key(nullptr, pad_, DrivenKey::kDrivenRotation, DrivenKey::kAverage);
  ASSERT_TRUE(key.AddDriver({knee_, 0, 0, &plus}));
  ASSERT_TRUE(key.AddDriver({knee_, 0, 0, &minus}));
  key.Update(0.0f);
  EXPECT_NEAR(std::fabs(key.GetOutput()[1]), std::fabs(turn.y), 1e-5f);
  // The tip, one unit along z from the pad, swings to +x.
  EXPECT_NEAR(At(tip_).x, 1.0f, 1e-4f);
  EXPECT_NEAR(At(tip_).z, 0.0f, 1e-4f);
}

}  // namespace

}  // namespace model_driven_key_test
