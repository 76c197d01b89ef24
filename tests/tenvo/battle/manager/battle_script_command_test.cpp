// The battle target codes: which codes resolve while no battle chara exists, the battle area's
// centre and facing, and the outputs cleared before every answer.
#include "battle/manager/battle_script_command.h"

#include <gtest/gtest.h>

#include "battle/manager/battle_manager.h"
#include "core/scene/scene_vfx_actor.h"

namespace battle_script_command_test {
namespace {

using tenvo::battle::ScriptCommand;

// A quarter turn in radians, half of pi.
constexpr float kQuarterTurn = 1.57079633f;

// ResolveTarget is static and finds its manager through the singleton, so the fixture installs its
// own and takes it out again. The area is turned but not yet given to the manager, which lets a
// test choose whether a battle area exists.
class ResolveTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenvo::battle::Manager::SetInstance(&battles_);
    area_.GetTransform()->rotation = vmath::Quat::RotationY(kQuarterTurn);
    battles_.turnAreaCenter = vmath::Vector3(3.0f, 1.0f, -2.0f);
  }
  void TearDown() override { tenvo::battle::Manager::SetInstance(nullptr); }

  tenvo::battle::Manager battles_;
  vrx::VFXActor area_;
};

TEST_F(ResolveTargetTest, CodesWithoutABattleCharaAnswerWithClearedOutputs) {
  struct Case {
    uint32_t code;
    bool resolved;
  };
  const Case cases[] = {
      {0xFFFF, true},  {0xFFFE, false}, {0xFFF0, true},  {0xFFEF, false}, {0xFFE9, false},
      {0xFFE8, true},  {0xFFE5, true},  {0xFFE4, false}, {0xFFD1, true},  {0xFFCE, false},
      {0xFFFD, false}, {5, false},      {0xFFCD, false},
  };
  for (const Case& c : cases) {
    // Junk on purpose: 9 in the position and yaw, and a quaternion whose w is 0. Seeing 0, 0 and w
    // = 1 afterwards proves that the outputs were written, for refused codes as well as for
    // resolved ones.
    vmath::Vector3 position(9.0f, 9.0f, 9.0f);
    vmath::Quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    float yaw = 9.0f;
    EXPECT_EQ(ScriptCommand::ResolveTarget(c.code, nullptr, &position, &rotation, &yaw), c.resolved) << c.code;
    EXPECT_FLOAT_EQ(position.x, 0.0f) << c.code;
    EXPECT_FLOAT_EQ(rotation.w, 1.0f) << c.code;
    EXPECT_FLOAT_EQ(yaw, 0.0f) << c.code;
  }
  // Missing outputs are fine.
  EXPECT_TRUE(ScriptCommand::ResolveTarget(0xFFFF, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(ResolveTargetTest, AreaCodesGiveTheCentreWhileTheBattleAreaExists) {
  vmath::Vector3 position;
  vmath::Quat rotation;
  float yaw = 0.0f;
  // The centre is already set in SetUp, so what makes both codes fail is the missing battle area.
  EXPECT_FALSE(ScriptCommand::ResolveTarget(0xFFD0, nullptr, &position, &rotation, &yaw));
  EXPECT_FALSE(ScriptCommand::ResolveTarget(0xFFCF, nullptr, &position, &rotation, &yaw));

  battles_.battleArea = &area_;
  ASSERT_TRUE(ScriptCommand::ResolveTarget(0xFFD0, nullptr, &position, &rotation, &yaw));
  // The position comes from turnAreaCenter and not from the area's transform, which was merely
  // rotated here.
  EXPECT_FLOAT_EQ(position.x, 3.0f);
  EXPECT_FLOAT_EQ(position.z, -2.0f);
  // The facing is that of the area, given both as a yaw angle and as a rotation.
  EXPECT_NEAR(yaw, kQuarterTurn, 1e-5f);
  EXPECT_NEAR(rotation.y, area_.GetTransform()->rotation.y, 1e-6f);

  // 0xFFCF turns the centre like the reference character; without one it is 0xFFD0.
  const vmath::Quat facing = vmath::Quat::RotationY(-2.0f);
  // The reference rotation replaces the area's facing, so the yaw is -2.0 instead of a quarter
  // turn, while the position stays the centre.
  ASSERT_TRUE(ScriptCommand::ResolveTarget(0xFFCF, &facing, &position, &rotation, &yaw));
  EXPECT_FLOAT_EQ(position.y, 1.0f);
  EXPECT_NEAR(yaw, -2.0f, 1e-5f);
  EXPECT_NEAR(rotation.y, facing.y, 1e-5f);
  EXPECT_NEAR(rotation.w, facing.w, 1e-5f);
  ASSERT_TRUE(ScriptCommand::ResolveTarget(0xFFCF, nullptr, &position, &rotation, &yaw));
  EXPECT_NEAR(yaw, kQuarterTurn, 1e-5f);
}

}  // namespace
}  // namespace battle_script_command_test
