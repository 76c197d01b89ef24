// The effect rows that act on a playing instance: world placement, the ballistic throw, the tweens,
// the aim at a chara and the detach from a node.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/graphics/dag_node.h"
#include "core/graphics/model_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vrx_tween.h"
#include "script/staging/script_command_effect.h"
#include "tenvo/support/effect_command_fixture.h"

namespace script_command_effect_place_test {
namespace {

using tenvo::EffectController;
using vmath::Vector3;

using effect_command_test::kField;
using effect_command_test::kHero;

// Formats a float as a command argument with four decimals, so 9.8f becomes "9.8000". Anything
// finer than 0.0001 is rounded away, which matters to a test that compares the parsed value
// exactly, as the throw's gravity check does.
std::string Num(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(value));
  return text;
}

// Each test starts with effect 20 loaded in the field's controller and effect 5000 in the hero's.
// The two controllers keep separate instances, so slot 1 of one is not slot 1 of the other.
class EffectPlaceTest : public effect_command_test::EffectCommandFixture {
 protected:
  // The base set-up has to come first because hero_ is used straight after it. A failed ASSERT
  // here also keeps the test body from running, so the tests use root_ without checking it.
  void SetUp() override {
    EffectCommandFixture::SetUp();
    ASSERT_NE(hero_->modelInstance, nullptr);
    root_ = hero_->modelInstance->GetRoot();
    ASSERT_NE(root_, nullptr);
    ASSERT_TRUE(Effects().LoadEffect(20, "spark", false));
    ASSERT_TRUE(hero_->effectController->LoadEffect(5000, "spark", false));
  }

  // Drops the thread that Start returns. The tests check results straight after Run with no frame
  // in between, so a command tested this way must do its work within Start.
  void Run(uint32_t index, const std::vector<std::string>& arguments) { Start(index, arguments); }
  // Plays the field's effect 20 in `slot`, kept alive through updates, at `position`.
  EffectController::Instance* PlayField(int32_t slot, const Vector3& position = Vector3(0.0f)) {
    // A failed play is recorded but does not stop the helper; the caller then asserts on the
    // returned pointer.
    EXPECT_EQ(Effects().Play(20, slot, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
    EffectController::Instance* instance = KeepAlive(Effects(), slot);
    if (instance == nullptr) return nullptr;
    instance->transform.position = position;
    // Brings the world matrix into line with the new position at once, so a command run before the
    // next controller update does not meet the old placement.
    instance->transform.UpdateWorldMatrix(nullptr, true);
    return instance;
  }
  Vector3 RootPosition() const { return root_->transform.worldMatrix.col[3].GetXYZ(); }

  vrx::DAGNode* root_ = nullptr;
};

TEST_F(EffectPlaceTest, SetTransformPlacesInWorldSpace) {
  EffectController::Instance* instance = PlayField(1);
  ASSERT_NE(instance, nullptr);
  // After the slot come the position, the rotation in degrees and the scale. The matrix is read
  // without an Update, so the command itself has to refresh it.
  Run(4, {kField, "1", "1.0", "2.0", "3.0", "0.0", "90.0", "0.0", "2.0", "2.0", "2.0"});
  const vmath::Matrix4& world = instance->transform.worldMatrix;
  EXPECT_NEAR(world.col[3].x, 1.0f, 1e-5f);
  EXPECT_NEAR(world.col[3].y, 2.0f, 1e-5f);
  EXPECT_NEAR(world.col[3].z, 3.0f, 1e-5f);
  // A quarter turn about Y takes +Z to +X, scaled by 2.
  const Vector3 z = world.col[2].GetXYZ();
  EXPECT_NEAR(z.x, 2.0f, 1e-4f);
  EXPECT_NEAR(z.z, 0.0f, 1e-4f);
}

// Whatever the heights, the arc leaves the start and lands on the target after its lifetime.
TEST_F(EffectPlaceTest, ThrowLandsOnTheTargetAfterItsLifetime) {
  const float g = 9.8f;
  struct Case {
    const char* name;
    Vector3 startFromTarget;
  };
  // Offsets run from the target to the start, so "target below" has a positive y. "straight under"
  // has no horizontal distance at all, the case where a direction or speed derived from that
  // distance could break down.
  const Case cases[] = {
      {"level", Vector3(0.0f, 0.0f, -10.0f)},
      {"target below", Vector3(3.0f, 4.0f, -6.0f)},
      {"target above", Vector3(-2.0f, -1.5f, 5.0f)},
      {"straight under", Vector3(0.0f, 5.0f, 0.0f)},
  };
  const Vector3 target = RootPosition();
  for (const Case& c : cases) {
    const Vector3 start = target + c.startFromTarget;
    EffectController::Instance* instance = PlayField(1, start);
    ASSERT_NE(instance, nullptr) << c.name;
    Run(15, {kField, "1", kHero, "2.0", Num(g), "0.0", "0.0", "0.0", "\"\"", "0"});
    ASSERT_EQ(instance->moveMode, EffectController::kMoveLinear) << c.name;
    const float t = instance->linear.lifetime;
    const Vector3 v = instance->linear.velocity;
    EXPECT_FLOAT_EQ(instance->linear.gravity, g);
    // Evaluates the arc in closed form instead of stepping frames. For the level case, t is about
    // 1.278 and v.y about 6.261: the rise of 8.0 cancels the fall of 0.5 * 9.8 * t * t, and 7.826
    // * t covers the 10 units.
    const Vector3 landing = start + v * t - Vector3(0.0f, 0.5f * g * t * t, 0.0f);
    EXPECT_NEAR(landing.x, target.x, 1e-3f) << c.name;
    EXPECT_NEAR(landing.y, target.y, 1e-3f) << c.name;
    EXPECT_NEAR(landing.z, target.z, 1e-3f) << c.name;
    // The top of the arc clears the higher end by the height.
    const float top = start.y + v.y * v.y / (2.0f * g);
    EXPECT_GE(top + 1e-3f, std::max(start.y, target.y) + 2.0f) << c.name;
  }
  // The level throw of 10 units.
  EffectController::Instance* level = Field().effects->FindInstance(1);
  // Slot 1 still holds the last case's throw, so it is played again and the instance looked up
  // afresh before the command runs.
  PlayField(1, target + Vector3(0.0f, 0.0f, -10.0f));
  level = Field().effects->FindInstance(1);
  Run(15, {kField, "1", kHero, "2.0", "9.8", "0.0", "0.0", "0.0", "\"\"", "0"});
  // A rise of 2 needs a launch speed of sqrt(2 * 9.8 * 2) = 6.261 and takes 0.639 seconds; the
  // fall takes as long, giving 1.278 in all and 10 / 1.278 = 7.826 along z.
  EXPECT_NEAR(level->linear.lifetime, 2.0f * std::sqrt(2.0f * 9.8f * 2.0f) / 9.8f, 1e-4f);
  EXPECT_NEAR(level->linear.velocity.x, 0.0f, 1e-4f);
  EXPECT_NEAR(level->linear.velocity.y, 6.261f, 1e-3f);
  EXPECT_NEAR(level->linear.velocity.z, 7.826f, 1e-3f);
  // Without gravity nothing is thrown.
  EffectController::Instance* still = PlayField(2, target);
  // Slot 2 has not been thrown in this test, so kMoveNone cannot be hidden by an earlier linear
  // move. With zero gravity the lifetime formula above would divide by zero.
  Run(15, {kField, "2", kHero, "2.0", "0.0", "0.0", "0.0", "0.0", "\"\"", "0"});
  EXPECT_EQ(still->moveMode, EffectController::kMoveNone);
}

TEST_F(EffectPlaceTest, TweensJumpEaseAndKeepTheirEasing) {
  EffectController::Instance* instance = PlayField(1);
  ASSERT_NE(instance, nullptr);
  // A duration of 0 makes the value current at once. The last argument selects the easing, and the
  // next call passes -1 to keep that choice while easing from 0.25.
  Run(20, {kField, "1", "0.25", "0.0", "2"});
  EXPECT_FLOAT_EQ(instance->alpha.current, 0.25f);
  Run(20, {kField, "1", "1.0", "1.5", "-1"});
  EXPECT_FLOAT_EQ(instance->alpha.start, 0.25f);
  EXPECT_FLOAT_EQ(instance->alpha.duration, 1.5f);
  EXPECT_EQ(instance->alpha.easing, static_cast<vrx::EasingType>(2));
  // Advances the tween alone by its whole duration, so it must sit exactly on its target.
  instance->alpha.Update(1.5f);
  EXPECT_FLOAT_EQ(instance->alpha.current, 1.0f);

  Run(22, {kField, "1", "0.5", "2.0", "3.0", "0.0", "0"});
  EXPECT_NE(instance->effect->playFlags & vrx::vfx::kPlayHsvActive, 0u);
  EXPECT_FLOAT_EQ(instance->effect->hsv.current.z, 3.0f);
  // With a duration of 2 the colour has not arrived yet, so the target is checked and not the
  // current value.
  Run(19, {kField, "1", "0.1", "0.2", "0.3", "2.0", "0"});
  EXPECT_FLOAT_EQ(instance->effect->color.target.y, 0.2f);
  EXPECT_FLOAT_EQ(instance->effect->color.duration, 2.0f);
  Run(21, {kField, "1", "0.4", "0.5", "0.6", "0.0", "0"});
  EXPECT_FLOAT_EQ(instance->effect->specular.current.x, 0.4f);

  // Half speed halves the play speed the controller gives the instance.
  Field().effects->Update(0.0f);
  // Zero-length updates make the controller recompute the play speed without advancing time. The
  // full speed is read first, so the check is a ratio and does not depend on the effect's own
  // speed.
  const float full = instance->effect->playSpeed;
  Run(30, {kField, "1", "0.5", "0.0", "0"});
  Field().effects->Update(0.0f);
  EXPECT_FLOAT_EQ(instance->effect->playSpeed, 0.5f * full);
}

TEST_F(EffectPlaceTest, AimChrTakesTheTargetsCentreAndRadianLimits) {
  ASSERT_EQ(hero_->effectController->Play(5000, 1, nullptr, 0, 0.0f, -1, hero_), EffectController::kPlayed);
  EffectController::Instance* instance = hero_->effectController->FindInstance(1);
  ASSERT_NE(instance, nullptr);
  // The hero is both the owner of the effect and the chara aimed at. The limits are given in
  // degrees and stored in radians: -30 becomes -0.5236 and 45 becomes 0.7854.
  Run(26, {kHero, "1", kHero, "-30.0", "45.0"});
  EXPECT_NE(instance->flags & EffectController::kPlayAim, 0u);
  const Vector3 centre = hero_->GetCenterPosition();
  EXPECT_FLOAT_EQ(instance->aimPoint.y, centre.y);
  EXPECT_NEAR(instance->pitchMin, -0.5235988f, 1e-6f);
  EXPECT_NEAR(instance->pitchMax, 0.7853982f, 1e-6f);
  // The field map owns no aimed effects.
  EffectController::Instance* field = PlayField(1);
  Run(26, {kField, "1", kHero, "-30.0", "45.0"});
  EXPECT_EQ(field->flags & EffectController::kPlayAim, 0u);
}

TEST_F(EffectPlaceTest, DetachLeavesTheInstanceWhereItWas) {
  EffectController& effects = *Field().effects;
  EffectController::Instance* instance = PlayField(1);
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(effects.SetTransform(1, Vector3(0.0f, 1.0f, 0.0f), vmath::Quat::Identity(), Vector3(1.0f), root_,
                                   hero_, EffectController::kPlayFollowNode, true));
  ASSERT_TRUE(effects.AttachNode(1, hero_->modelInstance, root_, hero_, EffectController::kPlayFollowNode, true));
  // Taken by value while still attached, so later updates of the matrix cannot change it.
  const Vector3 before = instance->transform.worldMatrix.col[3].GetXYZ();
  EXPECT_NEAR(before.y, RootPosition().y + 1.0f, 1e-4f);
  Run(27, {kField, "1"});
  EXPECT_EQ(instance->node, nullptr);
  EXPECT_EQ(instance->model, nullptr);
  EXPECT_EQ(instance->attachActor, nullptr);
  // Shifts the node's world matrix by 5 along x. An instance still following the node would be
  // carried to before.x + 5 by the update below; a detached one stays put.
  root_->transform.worldMatrix.col[3] += vmath::Vector4(5.0f, 0.0f, 0.0f, 0.0f);
  effects.Update(0.0f);
  const Vector3 after = instance->transform.worldMatrix.col[3].GetXYZ();
  EXPECT_NEAR(after.x, before.x, 1e-4f);
  EXPECT_NEAR(after.y, before.y, 1e-4f);
  EXPECT_NEAR(after.z, before.z, 1e-4f);
}

}  // namespace
}  // namespace script_command_effect_place_test
