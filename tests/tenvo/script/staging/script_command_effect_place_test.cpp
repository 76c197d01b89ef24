// The effect rows that act on a playing instance: world placement, the ballistic throw, the tweens,
// the aim at a chara and the detach from a node.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_primitives.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_animation_player.h"
#include "core/vfx/vfx_instance.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "core/math/vrx_tween.h"
#include "script/staging/script_command_effect.h"
#include "tenvo/support/graphics/effect_command_fixture.h"

namespace script_command_effect_place_test {
namespace {

using tenvo::EffectController;
using vmath::Vector3;

using effect_command_test::kField;
using effect_command_test::kHero;

// Writes the number as script text with four decimals, so 3 becomes "3.0000" and keeps its decimal
// point. The rounding shifts a value by at most 0.00005, which stays within the tolerances of the
// tests that use it.
std::string Num(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(value));
  return text;
}

// Works with two owners of effects, the field map and the hero, each with its own controller. A
// test plays an instance directly in one of them, runs a command that names the owner and slot,
// and then reads the instance. The hero's model supplies the nodes to place on and attach to.
class EffectPlaceTest : public effect_command_test::EffectCommandFixture {
 protected:
  void SetUp() override {
    EffectCommandFixture::SetUp();
    ASSERT_NE(hero_->modelInstance, nullptr);
    root_ = hero_->modelInstance->GetRoot();
    ASSERT_NE(root_, nullptr);
    // The same effect is loaded under a separate number for each owner: 20 in the field's
    // controller and 5000 in the hero's. Play takes the number that belongs to its controller.
    ASSERT_TRUE(Effects().LoadEffect(20, "spark", false));
    ASSERT_TRUE(hero_->effectController->LoadEffect(5000, "spark", false));
  }

  // Drops the thread that Start returns, because these tests judge a command by what it did to the
  // instance.
  void Run(uint32_t index, const std::vector<std::string>& arguments) { Start(index, arguments); }
  // Plays the field's effect 20 in `slot`, kept alive through updates, at `position`.
  EffectController::Instance* PlayField(int32_t slot, const Vector3& position = Vector3(0.0f)) {
    EXPECT_EQ(Effects().Play(20, slot, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
    // Returns null when the slot holds no instance, and PlayField passes that on. Most callers
    // therefore assert before they use the result.
    EffectController::Instance* instance = KeepAlive(Effects(), slot);
    if (instance == nullptr) return nullptr;
    instance->transform.position = position;
    // The checks read the world matrix and not the position. Without this step a test that expects
    // an unmoved instance would compare against a matrix from before the placement.
    instance->transform.UpdateWorldMatrix(nullptr, true);
    return instance;
  }
  Vector3 RootPosition() const { return root_->transform.worldMatrix.col[3].GetXYZ(); }
  // A node of the hero's model `offset` above its root, with its world matrix set.
  vrx::DAGNode* AddNode(const char* name, const Vector3& offset) {
    auto* node = new vrx::DAGNode;
    node->SetName(name);
    node->transform.position = offset;
    root_->AddChild(node);
    // Set by hand because the tests do not rely on a model update to compute it. Commands take the
    // node's place from this matrix, so an offset of (0, 1, 0) has to show here before one runs.
    node->transform.worldMatrix = root_->transform.worldMatrix * vmath::Matrix4::Translation(offset);
    return node;
  }
  static Vector3 Position(const EffectController::Instance* instance) {
    return instance->transform.worldMatrix.col[3].GetXYZ();
  }
  static void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
  }
  // The twelve arguments that commands 5 and 7 share: owner, slot and target, then an offset of
  // 0.5 upward, no rotation and a scale of 1. The caller appends the node name and the last
  // number, in that order.
  static std::vector<std::string> Placement(const std::string& owner, const std::string& slot,
                                            const std::string& target) {
    return {owner, slot, target, "0.0", "0.5", "0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0"};
  }

  vrx::DAGNode* root_ = nullptr;
};

TEST_F(EffectPlaceTest, SetTransformPlacesInWorldSpace) {
  EffectController::Instance* instance = PlayField(1);
  ASSERT_NE(instance, nullptr);
  // The nine numbers are position, rotation in degrees and scale. The instance has no node, so
  // they apply to the world directly.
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
    // Where the throw starts, measured from the hero's root, which is the target. "target below"
    // thus starts 4 units above it.
    Vector3 startFromTarget;
  };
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
    // The 2.0 is the height the arc must rise above the higher end, followed by the gravity. The
    // zero offset and the empty node name aim at the hero's root.
    Run(15, {kField, "1", kHero, "2.0", Num(g), "0.0", "0.0", "0.0", "\"\"", "0"});
    ASSERT_EQ(instance->moveMode, EffectController::kMoveLinear) << c.name;
    const float t = instance->linear.lifetime;
    const Vector3 v = instance->linear.velocity;
    EXPECT_FLOAT_EQ(instance->linear.gravity, g);
    // The plain ballistic path at the end of the lifetime: start plus velocity times t, less half
    // of g times t squared in height. It is computed here independently of the controller's own
    // updates.
    const Vector3 landing = start + v * t - Vector3(0.0f, 0.5f * g * t * t, 0.0f);
    EXPECT_NEAR(landing.x, target.x, 1e-3f) << c.name;
    EXPECT_NEAR(landing.y, target.y, 1e-3f) << c.name;
    EXPECT_NEAR(landing.z, target.z, 1e-3f) << c.name;
    // The top of the arc clears the higher end by the height.
    const float top = start.y + v.y * v.y / (2.0f * g);
    // The rise from the start is v.y squared over 2g. For "target above" the start lies 1.5 below
    // the target, so the arc has to climb at least 3.5.
    EXPECT_GE(top + 1e-3f, std::max(start.y, target.y) + 2.0f) << c.name;
  }
  // The level throw of 10 units.
  EffectController::Instance* level = Field().effects->FindInstance(1);
  PlayField(1, target + Vector3(0.0f, 0.0f, -10.0f));
  // Looked up again after the replay, since the slot may now hold another instance than the one
  // found before it.
  level = Field().effects->FindInstance(1);
  Run(15, {kField, "1", kHero, "2.0", "9.8", "0.0", "0.0", "0.0", "\"\"", "0"});
  // The upward speed is the root of 2 * 9.8 * 2, about 6.261. Rising and falling take the same
  // time on the level, so the lifetime is 2 * 6.261 / 9.8, about 1.278, and covering 10 units in
  // that time needs a speed of 7.826.
  EXPECT_NEAR(level->linear.lifetime, 2.0f * std::sqrt(2.0f * 9.8f * 2.0f) / 9.8f, 1e-4f);
  EXPECT_NEAR(level->linear.velocity.x, 0.0f, 1e-4f);
  EXPECT_NEAR(level->linear.velocity.y, 6.261f, 1e-3f);
  EXPECT_NEAR(level->linear.velocity.z, 7.826f, 1e-3f);
  // Without gravity nothing is thrown.
  EffectController::Instance* still = PlayField(2, target);
  Run(15, {kField, "2", kHero, "2.0", "0.0", "0.0", "0.0", "0.0", "\"\"", "0"});
  // With a gravity of 0 the lifetime, which divides by it, has no value. The instance must be left
  // without any movement.
  EXPECT_EQ(still->moveMode, EffectController::kMoveNone);
}

// Placement on a chara's node: the root for an empty name, a named node, nothing for a missing
// node or a target neither a chara nor the resolver knows; 0xFFFF resolves to the world origin.
TEST_F(EffectPlaceTest, SetTransformChrPlacesOnTheTargetsNode) {
  AddNode("hand", Vector3(0.0f, 1.0f, 0.0f));
  struct Case {
    const char* what;
    const char* target;
    const char* node;
    bool placed;
    Vector3 expected;
  };
  const Vector3 root = RootPosition();
  // The heights add up from Placement's offset of 0.5. The root gives 0.5 above itself, the hand
  // with its own 1.0 gives 1.5, and the world origin gives plain 0.5.
  const Case cases[] = {
      {"root", "3", "\"\"", true, root + Vector3(0.0f, 0.5f, 0.0f)},
      {"named node", "3", "\"hand\"", true, root + Vector3(0.0f, 1.5f, 0.0f)},
      {"missing node", "3", "\"nope\"", false, Vector3(0.0f)},
      {"no chara, resolver refuses", "0xFFE4", "\"\"", false, Vector3(0.0f)},
      {"world through the resolver", "0xFFFF", "\"\"", true, Vector3(0.0f, 0.5f, 0.0f)},
  };
  for (const Case& c : cases) {
    // Each case begins at (9, 9, 9), far from every expected place, so an instance found there
    // afterwards was not placed.
    EffectController::Instance* instance = PlayField(1, Vector3(9.0f, 9.0f, 9.0f));
    ASSERT_NE(instance, nullptr) << c.what;
    // Cleared in each case, so that the message about the missing node belongs to the case that
    // checks it.
    ClearLog();
    std::vector<std::string> arguments = Placement(kField, "1", c.target);
    arguments.push_back(c.node);
    arguments.push_back("1");
    Run(5, arguments);
    ExpectNear(Position(instance), c.placed ? c.expected : Vector3(9.0f, 9.0f, 9.0f), c.what);
    if (std::string(c.node) == "\"nope\"") {
      EXPECT_TRUE(Logged("ノードが見つかりません(nope)")) << LogText();
    }
  }
}

TEST_F(EffectPlaceTest, AttachChrFollowsTheNode) {
  vrx::DAGNode* hand = AddNode("hand", Vector3(0.0f, 1.0f, 0.0f));
  EffectController::Instance* instance = PlayField(1);
  ASSERT_NE(instance, nullptr);
  std::vector<std::string> arguments = Placement(kField, "1", kHero);
  arguments.push_back("\"hand\"");
  arguments.push_back("1");
  Run(7, arguments);
  EXPECT_EQ(instance->node, hand);
  EXPECT_EQ(instance->attachActor, hero_);
  // Moves the hand by writing its world matrix. The zero-length Update passes no time, so the
  // instance can only get to the new place by reading its node again.
  hand->transform.worldMatrix.col[3] += vmath::Vector4(2.0f, 0.0f, 0.0f, 0.0f);
  Effects().Update(0.0f);
  ExpectNear(Position(instance), hand->transform.worldMatrix.col[3].GetXYZ() + Vector3(0.0f, 0.5f, 0.0f), "follows");
  // An attach object the chara lacks places nothing.
  EffectController::Instance* other = PlayField(2, Vector3(9.0f, 9.0f, 9.0f));
  Run(8, {kField, "2", kHero, "4", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "\"\"", "1"});
  // The refused attach sets neither the node nor the position, so the instance does not end up
  // half attached.
  EXPECT_EQ(other->node, nullptr);
  ExpectNear(Position(other), Vector3(9.0f, 9.0f, 9.0f), "no attach object");
}

TEST_F(EffectPlaceTest, AttachMayaNeedsANodeAndALoadedPlayer) {
  EffectController::Instance* instance = PlayField(1, Vector3(9.0f, 9.0f, 9.0f));
  ASSERT_NE(instance, nullptr);
  // Varies only the node name and the scene player, the last argument. The offset stays one unit
  // upward, which is where the y of 1 in the later checks comes from.
  const auto attach = [this](const std::string& node, const std::string& player) {
    Run(9, {kField, "1", node, "0.0", "1.0", "0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "5", player});
  };
  ClearLog();
  // None of these numbers leads to a usable player, and the empty node name after them is refused
  // even with player 0. All four attempts must end without a log line.
  for (const char* player : {"9", "6", "-1"}) attach("\"loc\"", player);
  attach("\"\"", "0");
  EXPECT_EQ(instance->node, nullptr);
  EXPECT_EQ(LogText(), "");
  // A player with nothing loaded warns and reports the node.
  ASSERT_NE(Field().mayaScenePlayers[0], nullptr);
  attach("\"loc\"", "0");
  // Here the player exists but has no scene, so both messages come: one for the empty player and
  // one for the node that could not be found in it.
  EXPECT_TRUE(Logged("Mayaシーンが未初期化です")) << LogText();
  EXPECT_TRUE(Logged("ノードが見つかりません(loc)")) << LogText();
  EXPECT_EQ(instance->node, nullptr);

  WriteNodeModel("mayaset", {"loc"}, {}, "{}");
  vrx::MayaScenePlayer* player = Field().mayaScenePlayers[0];
  ASSERT_NE(player->Load("mayaset", "main"), nullptr);
  vrx::DAGNode* loc = player->GetInstance()->GetRoot()->Find("loc");
  ASSERT_NE(loc, nullptr);
  // Gives the node a place of its own, so that following it can be told from staying at the
  // origin.
  loc->transform.worldMatrix = vmath::Matrix4::Translation(Vector3(3.0f, 0.0f, 0.0f));
  attach("\"loc\"", "0");
  ASSERT_EQ(instance->node, loc);
  // The node belongs to a scene and not to a chara, so no actor is recorded with it.
  EXPECT_EQ(instance->attachActor, nullptr);
  EXPECT_EQ(instance->flags & 0x4u, 0u);
  ExpectNear(Position(instance), Vector3(3.0f, 1.0f, 0.0f), "on the node");
  loc->transform.worldMatrix = vmath::Matrix4::Translation(Vector3(3.0f, 0.0f, 2.0f));
  Effects().Update(0.0f);
  // The node moved to z = 2 and the instance follows with its offset intact: (3, 0, 2) plus (0, 1,
  // 0).
  ExpectNear(Position(instance), Vector3(3.0f, 1.0f, 2.0f), "follows the node");
}

TEST_F(EffectPlaceTest, MapObjectsAreFoundByName) {
  EffectController::Instance* instance = PlayField(1, Vector3(9.0f, 9.0f, 9.0f));
  ASSERT_NE(instance, nullptr);
  ClearLog();
  // The test adds no map object of this name. The search fails, is logged with the name, and
  // leaves the instance where it was.
  Run(33, {kField, "1", "\"crate\"", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "\"\"", "0"});
  EXPECT_TRUE(Logged("マップオブジェクトが見つかりません(obj = crate)")) << LogText();
  ExpectNear(Position(instance), Vector3(9.0f, 9.0f, 9.0f), "unchanged");
}

TEST_F(EffectPlaceTest, SurfaceTakesTheTargetsNearestBodyPoint) {
  ASSERT_TRUE(hero_->loaded.load());
  // The hero's own collider is taken out and kept, and goes back in at the end. In between the
  // sphere is the body whose surface is searched.
  vrx::Collider* kept = hero_->ReleaseMainCollider();
  auto* sphere = new vrx::SphereCollider;
  sphere->worldSphere.center = hero_->GetTransform()->position;
  // A radius of 1 lets the check below add a plain unit vector to the centre.
  sphere->worldSphere.radius = 1.0f;
  hero_->SetMainCollider(sphere);
  ASSERT_EQ(hero_->effectController->Play(5000, 1, nullptr, 0, 0.0f, -1, hero_), EffectController::kPlayed);
  const EffectController::Instance* instance = hero_->effectController->FindInstance(1);
  ASSERT_NE(instance, nullptr);
  const vmath::Matrix4 frame = hero_->GetTransform()->worldMatrix;
  // The point the command starts from, 3 units along the hero's own x axis, converted to the world
  // with his matrix.
  const Vector3 point = (frame * vmath::Vector4(3.0f, 0.0f, 0.0f, 1.0f)).GetXYZ();
  Run(10, {kHero, "1", kHero, "3.0", "0.0", "0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "\"\"", "-1"});
  const Vector3 centre = sphere->worldSphere.center;
  // The point lies outside the sphere, so the nearest body point is on the surface in its
  // direction. The instance ends 1 unit from the centre and not 3.
  ExpectNear(Position(instance), centre + vmath::Normalize(point - centre), "nearest point");
  hero_->SetMainCollider(kept);
}

// Between two points: distance units from the target point toward the owner point, an axis
// turned onto that direction with flags 8 (+Z) or 0x10 (+Y); equal points and opposite axes stay
// finite.
TEST_F(EffectPlaceTest, BetweenSitsOnTheLineAndAlignsAnAxis) {
  ASSERT_EQ(hero_->effectController->Play(5000, 1, nullptr, 0, 0.0f, -1, hero_), EffectController::kPlayed);
  const EffectController::Instance* instance = hero_->effectController->FindInstance(1);
  ASSERT_NE(instance, nullptr);
  const vmath::Matrix4 frame = hero_->GetTransform()->worldMatrix;
  struct Case {
    const char* what;
    // Moves the owner's point away from the hero's root. The target point stays at the root,
    // because owner and target are the same chara.
    Vector3 ownerOffset;
    float distance;
    uint32_t flags;
    uint32_t axis;  // the column expected along d; 3: none checked
  };
  // For "+Y" the offset (3, 4, 0) has length 5, so a distance of 2 puts the instance at (1.2, 1.6,
  // 0) in the hero's frame. In the opposite cases the cross product of axis and direction is zero
  // and gives no axis to turn about. Equal points give no direction at all, here with both flags
  // set.
  const Case cases[] = {
      {"distance 0", Vector3(0.0f, 0.0f, 4.0f), 0.0f, 0, 3},
      {"distance 1, +Z", Vector3(0.0f, 0.0f, 4.0f), 1.0f, 8, 2},
      {"+Y", Vector3(3.0f, 4.0f, 0.0f), 2.0f, 0x10, 1},
      {"+Z opposite", Vector3(0.0f, 0.0f, -4.0f), 1.0f, 8, 2},
      {"+Y opposite", Vector3(0.0f, -4.0f, 0.0f), 1.0f, 0x10, 1},
      {"equal points", Vector3(0.0f), 1.0f, 0x18, 3},
  };
  for (const Case& c : cases) {
    Run(11, {kHero, "1", kHero, Num(c.ownerOffset.x), Num(c.ownerOffset.y), Num(c.ownerOffset.z), "0.0", "0.0", "0.0",
             "1.0", "1.0", "1.0", "\"\"", "-1", "0.0", "0.0", "0.0", Num(c.distance), "\"\"", std::to_string(c.flags)});
    const Vector3 ownerPoint = (frame * vmath::Vector4(c.ownerOffset, 1.0f)).GetXYZ();
    const Vector3 targetPoint = frame.col[3].GetXYZ();
    const Vector3 between = ownerPoint - targetPoint;
    // Zero for equal points, which makes the expected place the target point itself whatever the
    // distance is.
    const Vector3 d = vmath::Length(between) > 0.0f ? vmath::Normalize(between) : Vector3(0.0f);
    ExpectNear(Position(instance), targetPoint + d * c.distance, c.what);
    const vmath::Matrix4& world = instance->transform.worldMatrix;
    // Checks the three axes and the translation, since one division by a zero length would spread
    // nan or infinity into them.
    for (uint32_t k = 0; k < 4; ++k) {
      const vmath::Vector4 column = world.col[k];
      EXPECT_TRUE(std::isfinite(column.x) && std::isfinite(column.y) && std::isfinite(column.z)) << c.what;
    }
    // The column is normalized so that only its direction is compared.
    if (c.axis < 3) ExpectNear(vmath::Normalize(world.col[c.axis].GetXYZ()), d, c.what);
  }
}

TEST_F(EffectPlaceTest, HomingAndCurveMovesTakeTheirTargetPoint) {
  AddNode("hand", Vector3(0.0f, 1.0f, 0.0f));
  EffectController::Instance* instance = PlayField(1);
  ASSERT_NE(instance, nullptr);
  Run(16, {kField, "1", "0xFFFF", "4.0", "1.0", "0.0", "0.0", "90.0", "0.0", "2.0", "1.0", "2.0", "3.0", "\"\"", "0"});
  EXPECT_EQ(instance->moveMode, EffectController::kMoveHoming);
  // 0xFFFF stands for the world and not for a chara, so there is no node to track and the target
  // stays the fixed point (1, 2, 3).
  EXPECT_EQ(instance->targetNode, nullptr);
  ExpectNear(instance->target, Vector3(1.0f, 2.0f, 3.0f), "world point");
  // The turn rate is given as 90 degrees and kept in radians.
  EXPECT_NEAR(instance->homing.turnRate, 1.5707964f, 1e-5f);

  EffectController::Instance* curved = PlayField(2);
  ClearLog();
  Run(17, {kField, "2", kHero, "1.5", "30.0", "0.0", "0.0", "-1", "0.0", "0.0", "0.0", "\"nope\"", "0"});
  // A missing target node stops the command before the move begins, so the instance is not left in
  // curve mode without a target.
  EXPECT_EQ(curved->moveMode, EffectController::kMoveNone);
  EXPECT_TRUE(Logged("ノードが見つかりません(nope)")) << LogText();
  Run(17, {kField, "2", kHero, "1.5", "30.0", "0.0", "0.0", "-1", "0.0", "0.5", "0.0", "\"hand\"", "0"});
  EXPECT_EQ(curved->moveMode, EffectController::kMoveCurve);
  EXPECT_EQ(curved->targetNode, root_->Find("hand"));
  EXPECT_FLOAT_EQ(curved->curve.lateralScale, 1.0f);
  EXPECT_FLOAT_EQ(curved->curve.duration, 1.5f);
}

TEST_F(EffectPlaceTest, AimTargetAimsAtThePlayersTarget) {
  ASSERT_EQ(hero_->effectController->Play(5000, 1, nullptr, 0, 0.0f, -1, hero_), EffectController::kPlayed);
  EffectController::Instance* instance = hero_->effectController->FindInstance(1);
  ASSERT_NE(instance, nullptr);
  // Not the controlled player: nothing.
  Run(28, {kHero, "1", "-30.0", "45.0"});
  EXPECT_EQ(instance->flags & EffectController::kPlayAim, 0u);
  // Saved because the test turns the hero into the controlled player for one command and has to
  // give the old kind back.
  const auto kind = hero_->kind;
  hero_->kind = tenvo::chara::kCharaKindPlayer;
  Field().player.chara = hero_;
  // The hero serves as his own target, so the aim point can be compared with his own bounds.
  Field().player.attackTarget = hero_;
  vrx::collision::AABB bounds;
  // Taken before the command while the hero has not moved. The result is kept and asserted later,
  // after the field's pointers are back in place.
  const bool grown = hero_->ExpandBounds(bounds);
  Run(28, {kHero, "1", "-30.0", "45.0"});
  // The changed state is put back before the ASSERT below. A failing ASSERT leaves the test at
  // once and would skip the restoring.
  Field().player.attackTarget = nullptr;
  Field().player.chara = nullptr;
  hero_->kind = kind;
  ASSERT_TRUE(grown);
  EXPECT_NE(instance->flags & EffectController::kPlayAim, 0u);
  // The aim goes to the middle of the target's bounding box, not to its position.
  ExpectNear(instance->aimPoint, (bounds.min + bounds.max) * 0.5f, "bounds centre");
  EXPECT_NEAR(instance->pitchMax, 0.7853982f, 1e-6f);
}

TEST_F(EffectPlaceTest, TweensJumpEaseAndKeepTheirEasing) {
  EffectController::Instance* instance = PlayField(1);
  ASSERT_NE(instance, nullptr);
  Run(20, {kField, "1", "0.25", "0.0", "2"});
  EXPECT_FLOAT_EQ(instance->alpha.current, 0.25f);
  // Eases from the present 0.25 to 1 over 1.5. The easing -1 means keep the one in use, so the 2
  // given with the jump before still applies.
  Run(20, {kField, "1", "1.0", "1.5", "-1"});
  EXPECT_FLOAT_EQ(instance->alpha.start, 0.25f);
  EXPECT_FLOAT_EQ(instance->alpha.duration, 1.5f);
  EXPECT_EQ(instance->alpha.easing, static_cast<vrx::EasingType>(2));
  // One step of the full duration, which has to land on the target exactly.
  instance->alpha.Update(1.5f);
  EXPECT_FLOAT_EQ(instance->alpha.current, 1.0f);

  // Besides the values the command must set the HSV play flag. The duration is 0, so they show in
  // `current` straight away, while the colour command after it takes 2 and is therefore checked in
  // `target`.
  Run(22, {kField, "1", "0.5", "2.0", "3.0", "0.0", "0"});
  EXPECT_NE(instance->effect->playFlags & vrx::vfx::kPlayHsvActive, 0u);
  EXPECT_FLOAT_EQ(instance->effect->hsv.current.z, 3.0f);
  Run(19, {kField, "1", "0.1", "0.2", "0.3", "2.0", "0"});
  EXPECT_FLOAT_EQ(instance->effect->color.target.y, 0.2f);
  EXPECT_FLOAT_EQ(instance->effect->color.duration, 2.0f);
  Run(21, {kField, "1", "0.4", "0.5", "0.6", "0.0", "0"});
  EXPECT_FLOAT_EQ(instance->effect->specular.current.x, 0.4f);

  // Half speed halves the play speed the controller gives the instance.
  Field().effects->Update(0.0f);
  // The controller hands the play speed to the effect during Update, so a zero-length one comes
  // before each reading. The first gives the full speed to compare with.
  const float full = instance->effect->playSpeed;
  Run(30, {kField, "1", "0.5", "0.0", "0"});
  Field().effects->Update(0.0f);
  EXPECT_FLOAT_EQ(instance->effect->playSpeed, 0.5f * full);
}

TEST_F(EffectPlaceTest, AimChrTakesTheTargetsCentreAndRadianLimits) {
  ASSERT_EQ(hero_->effectController->Play(5000, 1, nullptr, 0, 0.0f, -1, hero_), EffectController::kPlayed);
  EffectController::Instance* instance = hero_->effectController->FindInstance(1);
  ASSERT_NE(instance, nullptr);
  Run(26, {kHero, "1", kHero, "-30.0", "45.0"});
  EXPECT_NE(instance->flags & EffectController::kPlayAim, 0u);
  const Vector3 centre = hero_->GetCenterPosition();
  // Here the aim takes the chara's centre position, where command 28 took the middle of the
  // bounds.
  EXPECT_FLOAT_EQ(instance->aimPoint.y, centre.y);
  // The limits are given as -30 and 45 degrees and kept in radians.
  EXPECT_NEAR(instance->pitchMin, -0.5235988f, 1e-6f);
  EXPECT_NEAR(instance->pitchMax, 0.7853982f, 1e-6f);
  // The field map owns no aimed effects.
  EffectController::Instance* field = PlayField(1);
  Run(26, {kField, "1", kHero, "-30.0", "45.0"});
  // The same command with the field map as owner leaves the aim flag unset, although its instance
  // exists and the target is valid.
  EXPECT_EQ(field->flags & EffectController::kPlayAim, 0u);
}

TEST_F(EffectPlaceTest, DetachLeavesTheInstanceWhereItWas) {
  EffectController& effects = *Field().effects;
  EffectController::Instance* instance = PlayField(1);
  ASSERT_NE(instance, nullptr);
  // Builds the attached state through the controller itself, so this test depends on no command
  // but the detach. The offset is one unit above the hero's root.
  ASSERT_TRUE(effects.SetTransform(1, Vector3(0.0f, 1.0f, 0.0f), vmath::Quat::Identity(), Vector3(1.0f), root_,
                                   hero_, EffectController::kPlayFollowNode, true));
  ASSERT_TRUE(effects.AttachNode(1, hero_->modelInstance, root_, hero_, EffectController::kPlayFollowNode, true));
  const Vector3 before = instance->transform.worldMatrix.col[3].GetXYZ();
  // Shows that the instance really sits on the node before the detach. Without it the comparison
  // at the end would prove little.
  EXPECT_NEAR(before.y, RootPosition().y + 1.0f, 1e-4f);
  Run(27, {kField, "1"});
  EXPECT_EQ(instance->node, nullptr);
  EXPECT_EQ(instance->model, nullptr);
  EXPECT_EQ(instance->attachActor, nullptr);
  // Were the instance still attached, the Update after this would carry it 5 units along x. It has
  // to stay at the place it had before the detach.
  root_->transform.worldMatrix.col[3] += vmath::Vector4(5.0f, 0.0f, 0.0f, 0.0f);
  effects.Update(0.0f);
  const Vector3 after = instance->transform.worldMatrix.col[3].GetXYZ();
  EXPECT_NEAR(after.x, before.x, 1e-4f);
  EXPECT_NEAR(after.y, before.y, 1e-4f);
  EXPECT_NEAR(after.z, before.z, 1e-4f);
}

}  // namespace
}  // namespace script_command_effect_place_test
