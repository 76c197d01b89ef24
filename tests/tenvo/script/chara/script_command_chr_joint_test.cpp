// The character group's joint controllers on a bench chara's "Head": a turn eased in on top of the
// pose, a weight that fades the override out and back, releases that fade (and are taken back by a
// create) or remove at once, jumps without a time, the root under the empty name, and the script
// error of a node without a controller.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_joint_test {
namespace {

using tenvo::script::CommandChr;

constexpr uint32_t kChara = 1;
constexpr float kDegree = 0.017453292f;

class ChrJointCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kChara}});
    model_ = Chara(kChara).modelInstance;
    ASSERT_NE(model_, nullptr);
    head_ = model_->GetRoot()->Find("Head");
    ASSERT_NE(head_, nullptr);
    ClearLog();
  }
  tenvo::script::Thread* Run(uint32_t index, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::to_string(kChara));
    return Start(index, arguments);
  }
  // The head's turn about its parent's y axis, in degrees, as the last model update left it.
  float HeadYaw() const {
    const vmath::Matrix4& head = head_->transform.worldMatrix;
    const vmath::Matrix4& parent = head_->GetParent()->transform.worldMatrix;
    const vmath::Vector3 x = vmath::Normalize(head.col[0].GetXYZ());
    const float along = vmath::Dot(x, vmath::Normalize(parent.col[0].GetXYZ()));
    const float across = vmath::Dot(x, vmath::Normalize(parent.col[2].GetXYZ()));
    return std::atan2(-across, along) / kDegree;
  }

  vrx::ModelInstance* model_ = nullptr;
  vrx::DAGNode* head_ = nullptr;
};

// A turn of (0, 45, 0) over half a second is half way at a quarter and whole at the end; the
// weight fades it out over a second keeping the controller, and back in.
TEST_F(ChrJointCommandTest, ATurnEasesInOnTopOfThePoseAndTheWeightFadesIt) {
  Run(CommandChr::kCreateJointController, {"\"Head\""});
  ASSERT_NE(head_->control, nullptr);
  Run(CommandChr::kJointRotate, {"\"Head\"", "0.0", "45.0", "0.0", "0", "0.5", "0"});
  Frames(15);
  EXPECT_NEAR(HeadYaw(), 22.5f, 1.0f);
  Frames(20);
  EXPECT_NEAR(HeadYaw(), 45.0f, 0.01f);
  Run(CommandChr::kJointWeight, {"\"Head\"", "0.0", "1.0", "0"});
  Frames(65);
  EXPECT_NEAR(HeadYaw(), 0.0f, 0.01f);
  EXPECT_NE(head_->control, nullptr);
  Run(CommandChr::kJointWeight, {"\"Head\"", "1.0", "0.0", "0"});
  Frames(1);
  EXPECT_NEAR(HeadYaw(), 45.0f, 0.01f);
}

// A release with a fade, then a create within it, keeps the controller and its turn; a release
// without a fade removes it, and a translate then changes nothing and goes to the script error.
TEST_F(ChrJointCommandTest, ReleasesFadeOrRemoveAndACreateTakesAFadingOneBack) {
  Run(CommandChr::kCreateJointController, {"\"Head\""});
  Run(CommandChr::kJointRotate, {"\"Head\"", "0.0", "45.0", "0.0", "0", "0.0", "0"});
  vrx::NodeControl* control = head_->control;
  ASSERT_NE(control, nullptr);
  Run(CommandChr::kReleaseJointController, {"\"Head\"", "1.0", "0"});
  Frames(30);
  EXPECT_GT(control->weight.current, 0.0f);
  EXPECT_LT(control->weight.current, 1.0f);
  Run(CommandChr::kCreateJointController, {"\"Head\""});
  EXPECT_EQ(head_->control, control);
  Frames(70);
  EXPECT_EQ(head_->control, control);
  EXPECT_FLOAT_EQ(control->weight.current, 1.0f);
  EXPECT_NEAR(HeadYaw(), 45.0f, 0.01f);

  Run(CommandChr::kReleaseJointController, {"\"Head\"", "0.0", "0"});
  EXPECT_EQ(head_->control, nullptr);
  EXPECT_TRUE(model_->GetNodeControls().IsEmpty());
  tenvo::script::Thread* translate = Run(CommandChr::kJointTranslate, {"\"Head\"", "1.0", "2.0", "3.0"});
  EXPECT_EQ(head_->control, nullptr);
  EXPECT_EQ(std::string(translate->GetLastScriptError()), "ジョイントコントローラが見つかりません(chrid = 1, node = Head)");
  EXPECT_EQ(LogText(), "");
}

// Without a time the translation, scale and turn jump, the turn composed x first; the empty name
// is the model's root; a node the model lacks makes no controller and goes to the script error.
TEST_F(ChrJointCommandTest, JumpsTheRootAndMissingNodes) {
  Run(CommandChr::kCreateJointController, {"\"Head\""});
  Run(CommandChr::kJointTranslate, {"\"Head\"", "1.0", "2.0", "3.0"});
  chara_test::ExpectNear(head_->control->position.current, vmath::Vector3(1.0f, 2.0f, 3.0f));
  Run(CommandChr::kJointScale, {"\"Head\"", "2.0", "2.0", "2.0", "0", "0.0", "-1"});
  chara_test::ExpectNear(head_->control->scale.current, vmath::Vector3(2.0f, 2.0f, 2.0f));
  // x turns first: (90, 90, 0) takes the x axis about x onto itself, then about y to -z.
  Run(CommandChr::kJointRotate, {"\"Head\"", "90.0", "90.0", "0.0", "0", "0.0", "0"});
  chara_test::ExpectNear(vmath::Rotate(head_->control->rotation.current, vmath::Vector3(1.0f, 0.0f, 0.0f)),
                         vmath::Vector3(0.0f, 0.0f, -1.0f), 1e-5f);

  Run(CommandChr::kCreateJointController, {"\"\""});
  ASSERT_NE(model_->GetRoot()->control, nullptr);
  Run(CommandChr::kJointWeight, {"\"\"", "0.5", "0.0", "0"});
  EXPECT_FLOAT_EQ(model_->GetRoot()->control->weight.current, 0.5f);
  EXPECT_EQ(model_->GetNodeControls().GetCount(), 2u);

  tenvo::script::Thread* missing = Run(CommandChr::kCreateJointController, {"\"Tail\""});
  EXPECT_EQ(model_->GetNodeControls().GetCount(), 2u);
  EXPECT_EQ(std::string(missing->GetLastScriptError()), "ジョイントコントローラを生成できませんでした(chrid = 1, node = Tail)");
  EXPECT_EQ(LogText(), "");
}

}  // namespace
}  // namespace script_command_chr_joint_test
