// The constrain move: the chara moved by a node of its model (as it is, negated, or flattened) or
// by the node's translation curve in a slot's clip (step by step or from where it started), and
// the starts that find nothing to follow.
#include "chara/motion/chara_constrain_move.h"

#include <gtest/gtest.h>

#include <string>

#include "chara/actor/chara_actor.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/animation/animation_curve.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"

namespace chara_constrain_move_test {
namespace {

using tenvo::chara::Actor;
using chara_test::ExpectNear;
using tenvo::chara::ConstrainMove;

class ConstrainMoveTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    root_ = new vrx::DAGNode;
    root_->SetName("root");
    hips_ = new vrx::DAGNode;
    hips_->SetName("hips");
    root_->AddChild(hips_);
    instance_->SetRoot(root_);
    // The model's root stands turned and away from the origin: node positions are read in its space.
    rootWorld_ = vmath::Matrix4(vmath::Quat::RotationY(0.7f), vmath::Vector3(10.0f, 1.0f, -3.0f));
    root_->transform.worldMatrix = rootWorld_;
    PlaceHips(vmath::Vector3(0.0f, 1.0f, 0.0f));
    chara_.modelInstance = instance_.get();
    chara_.animationController = new Actor::CharaAnimationController(&chara_, instance_.get());
    // Facing +x: the node's +z moves the chara along +x.
    chara_.GetTransform()->rotation = vmath::Quat::RotationY(vrx::kPi / 2);
    chara_.GetTransform()->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
    chara_.loaded = true;
  }
  void TearDown() override {
    delete chara_.animationController;
    chara_.animationController = nullptr;
    delete chara_.constrainMove;  // goes with the model side, which the test owns
    chara_.constrainMove = nullptr;
    chara_.modelInstance = nullptr;
    CharaFixture::TearDown();
  }
  void PlaceHips(const vmath::Vector3& local) {
    hips_->transform.worldMatrix = rootWorld_ * vmath::Matrix4::Translation(local);
  }
  // A clip with a translation curve on "hips" from (0, 0, 0) at 0 to (2, 4, 6) at 2, playing in
  // slot 1 (not looping).
  int32_t PlayWalk() {
    vrx::AnimationCurve curve;
    curve.target = "hips";
    curve.attr = vrx::AnimationCurve::kAttrTranslation;
    vrx::AnimationCurve::Key first;
    vrx::AnimationCurve::Key last;
    last.time = 2.0f;
    last.value[0] = 2.0f;
    last.value[1] = 4.0f;
    last.value[2] = 6.0f;
    curve.Keys.PushBack(first);
    curve.Keys.PushBack(last);
    vrx::AnimationCurve other = curve;
    other.attr = vrx::AnimationCurve::kAttrRotation;  // not a translation: passed over
    curves_.curves.PushBack(other);
    curves_.curves.PushBack(curve);
    curves_.endTime = 2.0f;
    const int index = instance_->GetAnimation()->AddClip("walk", &curves_, instance_.get(), -1.0f, -1.0f);
    EXPECT_GE(index, 0);
    EXPECT_TRUE(chara_.animationController->PlayByIndex(index, 0.0f, 0, 1, false));
    return index;
  }
  void SetClipTime(int32_t index, float time) { instance_->GetAnimation()->GetClip(index)->time = time; }
  vmath::Vector3 Position() { return chara_.GetTransform()->position; }

  std::unique_ptr<vrx::ModelInstance> instance_ = std::make_unique<vrx::ModelInstance>(nullptr, 0);
  vrx::DAGNode* root_ = nullptr;
  vrx::DAGNode* hips_ = nullptr;
  vmath::Matrix4 rootWorld_ = vmath::Matrix4::Identity();
  vrx::AnimationCurveSet curves_;
  Actor chara_;
};

TEST_F(ConstrainMoveTest, NodeModesMoveTheCharaByTheNodesDisplacement) {
  struct Case {
    int32_t mode;
    float scale;
    vmath::Vector3 moved;  // in world axes, the node having moved by (0.5, 0.25, 1) in root space
  };
  // Turned to +x, the node's (0.5, 0.25, 1) is (1, 0.25, -0.5) in world axes.
  const Case cases[] = {
      {ConstrainMove::kModeNode, 1.0f, vmath::Vector3(1.0f, 0.25f, -0.5f)},
      {ConstrainMove::kModeNode, 2.0f, vmath::Vector3(2.0f, 0.5f, -1.0f)},
      {ConstrainMove::kModeNodeNegated, 1.0f, vmath::Vector3(-1.0f, -0.25f, 0.5f)},
      {ConstrainMove::kModeNodeFlatNegated, 1.0f, vmath::Vector3(-1.0f, 0.0f, 0.5f)},  // never in height
  };
  for (const Case& c : cases) {
    PlaceHips(vmath::Vector3(0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(tenvo::chara::StartConstrainMove(chara_, "hips", c.mode, c.scale, 0));
    const vmath::Vector3 before = Position();
    PlaceHips(vmath::Vector3(0.5f, 1.25f, 1.0f));
    chara_.Update(1.0f / 30);
    ExpectNear(Position() - before, c.moved);
    // Incremental: a node that stays puts the chara nowhere further.
    const vmath::Vector3 after = Position();
    chara_.Update(1.0f / 30);
    ExpectNear(Position(), after);
  }
}

TEST_F(ConstrainMoveTest, TheIncrementalCurveModeFollowsTheCurveStepByStep) {
  const int32_t index = PlayWalk();
  SetClipTime(index, 0.5f);
  ASSERT_TRUE(chara_.constrainMove == nullptr);
  ASSERT_TRUE(tenvo::chara::StartConstrainMove(chara_, "hips", ConstrainMove::kModeCurve, 1.0f, 1));
  ExpectNear(chara_.constrainMove->previousPosition, vmath::Vector3(0.5f, 1.0f, 1.5f));
  const vmath::Vector3 before = Position();
  // The value read is the one the clip reaches after the frame's step.
  chara_.constrainMove->Update(0.25f);
  chara_.constrainMove->Apply();
  ExpectNear(Position() - before, vmath::Vector3(0.75f, 0.5f, -0.25f));
}

TEST_F(ConstrainMoveTest, TheAbsoluteCurveModeCountsFromItsStartAndASecondStartRebasesIt) {
  const int32_t index = PlayWalk();
  SetClipTime(index, 0.0f);
  ConstrainMove move(&chara_);
  ASSERT_TRUE(move.Start("hips", ConstrainMove::kModeCurveAbsolute, 1.0f, 1));
  const vmath::Vector3 start = Position();
  for (float t : {0.5f, 1.0f}) {
    move.Update(t);  // the clip stays at 0: the curve is read t ahead
    move.Apply();
    ExpectNear(Position(), start + vmath::Vector3(3.0f, 2.0f, -1.0f) * t);
  }
  // Moved elsewhere and started again at clip time 1: counted from the new place and value.
  chara_.GetTransform()->position = vmath::Vector3(-5.0f, 0.0f, 0.0f);
  SetClipTime(index, 1.0f);
  ASSERT_TRUE(move.Start("hips", ConstrainMove::kModeCurveAbsolute, 1.0f, 1));
  move.Update(0.5f);
  move.Apply();
  ExpectNear(Position(), vmath::Vector3(-5.0f, 0.0f, 0.0f) + vmath::Vector3(1.5f, 1.0f, -0.5f));
}

TEST_F(ConstrainMoveTest, StartsThatFindNothingLeaveTheCharaWhereItIs) {
  PlayWalk();
  // No such node: reported, nothing stored.
  EXPECT_FALSE(tenvo::chara::StartConstrainMove(chara_, "tail", ConstrainMove::kModeNode, 1.0f, 0));
  EXPECT_NE(Log().find("コンストレインムーブのノードがありません(tail)"), std::string::npos);
  ASSERT_NE(chara_.constrainMove, nullptr);
  EXPECT_FALSE(chara_.constrainMove->IsRunning());
  // A slot beyond the five: the slot message, no curve.
  capture_.Clear();
  EXPECT_FALSE(chara_.constrainMove->Start("hips", ConstrainMove::kModeCurve, 1.0f, 5));
  EXPECT_NE(Log().find("アニメスロット番号が不正(5)"), std::string::npos);
  EXPECT_EQ(chara_.constrainMove->curve, nullptr);
  EXPECT_FALSE(chara_.constrainMove->IsRunning());
  // A slot whose clip has no translation curve for the node.
  EXPECT_FALSE(chara_.constrainMove->Start("root", ConstrainMove::kModeCurve, 1.0f, 1));
  EXPECT_FALSE(chara_.constrainMove->Start("hips", ConstrainMove::kModeCurve, 1.0f, 2));  // an empty slot
  const vmath::Vector3 before = Position();
  PlaceHips(vmath::Vector3(3.0f, 3.0f, 3.0f));
  chara_.Update(1.0f / 30);
  ExpectNear(Position(), before);
  // A running move stops with the chara's reset.
  ASSERT_TRUE(chara_.constrainMove->Start("hips", ConstrainMove::kModeNode, 1.0f, 0));
  chara_.Reset(0);
  EXPECT_FALSE(chara_.constrainMove->IsRunning());
}

// The commands: a start in mode 2 on a node the slot's clip has no curve for stays stopped and
// inactive; with the curve the chara follows it until the end command.
TEST_F(ConstrainMoveTest, TheCommandsStartAndEndIt) {
  using tenvo::script::CommandChr;
  const int32_t index = PlayWalk();
  RunCommand(&chara_, 1, CommandChr::kConstraintMove, {"0xFFFE", "\"root\"", "2", "1.0", "1"});
  ASSERT_NE(chara_.constrainMove, nullptr);
  EXPECT_FALSE(chara_.constrainMove->IsRunning());
  EXPECT_EQ(chara_.constrainMove->active, 0);
  RunCommand(&chara_, 1, CommandChr::kConstraintMove, {"0xFFFE", "\"hips\"", "2", "1.0", "1"});
  EXPECT_TRUE(chara_.constrainMove->IsRunning());
  EXPECT_EQ(chara_.constrainMove->active, 1);
  const vmath::Vector3 before = Position();
  SetClipTime(index, 1.0f);
  chara_.Update(1.0f / 30);
  EXPECT_GT(vmath::Length(Position() - before), 1.0f);  // half of the curve's (2, 4, 6)
  RunCommand(&chara_, 1, CommandChr::kConstraintMoveEnd, {"0xFFFE"});
  EXPECT_FALSE(chara_.constrainMove->IsRunning());
  EXPECT_EQ(chara_.constrainMove->active, 0);
  const vmath::Vector3 stopped = Position();
  SetClipTime(index, 2.0f);
  chara_.Update(1.0f / 30);
  ExpectNear(Position(), stopped);
}

}  // namespace
}  // namespace chara_constrain_move_test
