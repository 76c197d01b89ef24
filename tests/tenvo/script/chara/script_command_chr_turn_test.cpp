// The character group's facing and surroundings on bench charas over a flat map with a wall and
// two rings of posts: turns toward the camera and to the first free direction, facing matches and
// angles, charas in front, placements at battle targets, event boxes, the ground and lines of
// sight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/script/script_value.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_turn_test {
namespace {

using tenvo::chara::Actor;
using tenvo::fieldmap::EventBox;
using tenvo::script::CommandChr;

constexpr float kDegree = 0.017453292f;
constexpr uint32_t kLeader = 1;   // (0, 0, 0), the field player
constexpr uint32_t kEast = 2;     // (10, 0, 0), behind the wall
constexpr uint32_t kNorth = 3;    // (10, 0, 6)
constexpr uint32_t kOpening = 4;  // in the ring open at +45 degrees
constexpr uint32_t kClosed = 5;   // in the closed ring
const vmath::Vector3 kOpeningAt(20.0f, 0.0f, 20.0f);
const vmath::Vector3 kClosedAt(-20.0f, 0.0f, 20.0f);

// Posts (walls, group 0x10) two units around the centre every 22.5 degrees, but at `open`.
void AddRing(field_bench::MapDecl& decl, const vmath::Vector3& centre, const std::vector<int>& open) {
  for (int k = -7; k <= 8; ++k) {
    bool skipped = false;
    for (int o : open) skipped = skipped || o == k;
    if (skipped) continue;
    const float yaw = static_cast<float>(k) * 22.5f * kDegree;
    decl.walls.push_back({centre + vmath::Vector3(2.0f * std::sin(yaw), 3.0f, 2.0f * std::cos(yaw)),
                          vmath::Vector3(0.3f, 6.0f, 0.3f)});
  }
}

class ChrTurnCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    field_bench::MapDecl decl;
    decl.walls.push_back({vmath::Vector3(5.0f, 1.5f, 0.0f), vmath::Vector3(1.0f, 3.0f, 4.0f)});
    // A step of ground two high around (-10, -10).
    decl.blocks.push_back({vmath::Vector3(-10.0f, 1.0f, -10.0f), vmath::Vector3(4.0f, 2.0f, 4.0f), field_bench::kGroundGroup});
    AddRing(decl, kOpeningAt, {2});
    AddRing(decl, kClosedAt, {});
    LoadFlatMap(decl);
    Make({{.chrId = kLeader, .kind = tenvo::chara::kCharaKindPlayer},
          {.chrId = kEast, .position = {10.0f, 0.0f, 0.0f}},
          {.chrId = kNorth, .position = {10.0f, 0.0f, 6.0f}},
          {.chrId = kOpening, .position = kOpeningAt},
          {.chrId = kClosed, .position = kClosedAt}});
    Frames(1);
    ClearLog();
  }
  void TearDown() override {
    Field().eventBoxes.RemoveAll();
    Field().player.attackTarget = nullptr;
    CharaCommandFixture::TearDown();
  }
  float Yaw(uint32_t chrId) { return Chara(chrId).GetYaw(); }
  vmath::Vector3 Position(uint32_t chrId) { return Chara(chrId).GetTransform()->position; }
  int32_t AskInt(uint32_t index, const std::vector<std::string>& arguments) {
    return Result(Start(index, arguments)).GetInt();
  }
  // Runs the command with one global for its out argument; the global's value, and the result in
  // *result.
  vrx::script::Value AskOut(uint32_t index, const std::vector<std::string>& arguments, vrx::script::Value* result) {
    vrx::script::Script* script = AssembleScript(script_test::CommandScriptText(1, index, arguments, "global value\n"));
    auto thread = std::make_unique<tenvo::script::Thread>("test");
    thread->SetRegister(0, vrx::script::Value::FromInt(kUntouched));
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    *result = vrx::script::Value(thread->GetRegister(0));
    return vrx::script::Value(thread->GetScript()->GetGlobalValues()[0]);
  }
  EventBox* AddBox(uint32_t kind, const vmath::Vector3& at) {
    boxes_.push_back(std::make_unique<EventBox>());
    EventBox* box = boxes_.back().get();
    box->shapeType = EventBox::kShapeBox;
    box->event_type = kind;
    vrx::Transform* transform = box->GetTransform();
    transform->position = at;
    transform->scale = vmath::Vector3(2.0f, 4.0f, 2.0f);
    transform->UpdateWorldMatrix(nullptr, true);
    box->CreateCollider();
    Field().eventBoxes.PushBack(box);
    return box;
  }

  std::vector<std::unique_ptr<EventBox>> boxes_;
};

// The free direction: +45 degrees is the fifth candidate and the only open one; the offset turns
// further. The closed ring turns nothing, unless its posts are left out by the narrow mask.
TEST_F(ChrTurnCommandTest, FreeDirectionTurnsToTheFirstOpenCandidate) {
  Start(CommandChr::kTurnControll, {"1", "4", "0.1", "3.0", "1", "10.0", "0.0", "0", "0"});
  EXPECT_NEAR(Yaw(kOpening), 55.0f * kDegree, 1e-4f);

  Start(CommandChr::kTurn, {"5", "30.0", "0.0", "0", "0"});
  Start(CommandChr::kTurnControll, {"1", "5", "0.1", "3.0", "1", "10.0", "0.0", "0", "0"});
  EXPECT_NEAR(Yaw(kClosed), 30.0f * kDegree, 1e-4f);
  EXPECT_FALSE(Chara(kClosed).turnController->IsTurning());
  Start(CommandChr::kTurnControll, {"1", "5", "0.1", "3.0", "0", "10.0", "0.0", "0", "0"});
  EXPECT_NEAR(Yaw(kClosed), 40.0f * kDegree, 1e-4f);

  // Any other mode does nothing.
  Start(CommandChr::kTurnControll, {"2", "4", "0.1", "3.0", "1", "10.0", "0.0", "0", "0"});
  EXPECT_NEAR(Yaw(kOpening), 55.0f * kDegree, 1e-4f);
}

// Toward the camera: nothing while the chara stands at the eye; a speed in degrees is converted,
// one under flag 8 is a time as it is.
TEST_F(ChrTurnCommandTest, CameraTurnsReadTheSpeedByTheFlags) {
  tenvo::camera::CameraData& camera = *Field().fieldCamera.data;
  const tenvo::chara::TurnController& turner = *Chara(kLeader).turnController;
  camera.eye.current = Position(kLeader);
  Start(CommandChr::kTurnControll, {"0", "1", "90.0", "0x2", "0"});
  EXPECT_FALSE(turner.IsTurning());
  EXPECT_FLOAT_EQ(Yaw(kLeader), 0.0f);

  camera.eye.current = vmath::Vector3(5.0f, 3.0f, 0.0f);
  Start(CommandChr::kTurnControll, {"0", "1", "90.0", "0x2", "0"});
  EXPECT_TRUE(turner.IsTurning());
  EXPECT_NEAR(turner.rotationTween.duration, 1.0f, 1e-4f);
  Start(CommandChr::kTurnControll, {"0", "1", "1.0", "0xA", "0"});
  EXPECT_NEAR(turner.rotationTween.duration, 1.0f, 1e-4f);
  Frames(70);
  EXPECT_NEAR(Yaw(kLeader), 90.0f * kDegree, 1e-3f);
}

// Angles to a reference are signed with switch 0; facings are matched with an offset.
TEST_F(ChrTurnCommandTest, AnglesAreSignedUnlessAskedForTheMagnitude) {
  EXPECT_NEAR(Result(Start(CommandChr::kGetAngleTo, {"1", "5", "0"})).GetFloat(), -45.0f, 1e-3f);
  EXPECT_NEAR(Result(Start(CommandChr::kGetAngleTo, {"1", "5", "1"})).GetFloat(), 45.0f, 1e-3f);
  EXPECT_NEAR(Result(Start(CommandChr::kGetAngleTo, {"1", "2", "0"})).GetFloat(), 90.0f, 1e-3f);
  const vrx::script::Value none = Result(Start(CommandChr::kGetAngleTo, {"1", "999", "0"}));
  EXPECT_TRUE(none.IsFloat());
  EXPECT_FLOAT_EQ(none.GetFloat(), 0.0f);

  Start(CommandChr::kTurn, {"2", "60.0", "0.0", "0", "0"});
  Start(CommandChr::kMatchRotation, {"1", "2", "30.0", "0.0", "0", "0"});
  EXPECT_NEAR(Yaw(kLeader), 90.0f * kDegree, 1e-4f);
}

// A chara in front within the distance, at any angle with -1; nobody inside a narrow cone; 0.0 for
// an id naming nobody. The move distance of mode 0 is 0.0.
TEST_F(ChrTurnCommandTest, CharasInFrontAndMoveDistances) {
  // The east chara's surface lies 10 less both radii away.
  EXPECT_EQ(AskInt(CommandChr::kIsChrInFront, {"1", "9.5", "-1.0"}), 1);
  EXPECT_EQ(AskInt(CommandChr::kIsChrInFront, {"1", "9.5", "45.0"}), 0);
  EXPECT_EQ(AskInt(CommandChr::kIsChrInFront, {"1", "9.0", "-1.0"}), 0);
  Start(CommandChr::kTurn, {"1", "80.0", "0.0", "0", "0"});
  EXPECT_EQ(AskInt(CommandChr::kIsChrInFront, {"1", "9.5", "45.0"}), 1);
  const vrx::script::Value none = Result(Start(CommandChr::kIsChrInFront, {"999", "9.5", "-1.0"}));
  EXPECT_TRUE(none.IsFloat());

  Start(CommandChr::kMove, {"2", "20.0", "0.0", "0.0", "4.0", "0", "0x80"});
  Frames(2);
  EXPECT_FLOAT_EQ(Result(Start(CommandChr::kGetMoveDistance, {"2", "0", "0"})).GetFloat(), 0.0f);
  EXPECT_NEAR(Result(Start(CommandChr::kGetMoveDistance, {"2", "1", "0"})).GetFloat(), 4.0f * field_bench::kFrame,
              1e-3f);
}

// Drawn in to the maximum toward the reference's target, the distance written out; a reference
// without a target places nobody.
TEST_F(ChrTurnCommandTest, PlacingAtATargetKeepsToTheMaximumDistance) {
  Field().player.chara = &Chara(kLeader);
  Field().player.attackTarget = &Chara(kEast);
  vrx::script::Value result;
  const vrx::script::Value distance = AskOut(CommandChr::kPlaceAtTarget, {"3", "1", "3.0", "0x0F000000"}, &result);
  EXPECT_EQ(result.GetInt(), 1);
  EXPECT_FLOAT_EQ(distance.GetFloat(), 3.0f);
  const vmath::Vector3 from = Position(kLeader);
  const vmath::Vector3 expected = from + vmath::Normalize(Position(kEast) - from) * 3.0f;
  EXPECT_NEAR(vmath::Length(Position(kNorth) - expected), 0.0f, 1e-4f);
  EXPECT_NEAR(vmath::Length(Chara(kNorth).GetTransform()->previousPosition - expected), 0.0f, 1e-4f);

  AskOut(CommandChr::kPlaceAtTarget, {"4", "1", "0.0", "0x0F000000"}, &result);
  EXPECT_EQ(result.GetInt(), 1);
  EXPECT_NEAR(Position(kOpening).x, 10.0f, 1e-4f);

  Field().player.attackTarget = nullptr;
  AskOut(CommandChr::kPlaceAtTarget, {"5", "1", "3.0", "0x0F000000"}, &result);
  EXPECT_EQ(result.GetInt(), 0);
  EXPECT_NEAR(Position(kClosed).x, kClosedAt.x, 1e-4f);
}

// Mode 0 with index -1 takes kinds 0 and 1 only; mode 1 tells the side of the box's origin.
TEST_F(ChrTurnCommandTest, EventBoxChecksByIndexKindAndSide) {
  AddBox(EventBox::kTypeTouch, vmath::Vector3(0.0f, 0.0f, 0.0f));   // 0, around the leader
  AddBox(EventBox::kTypeOther, vmath::Vector3(10.0f, 0.0f, 6.0f));  // 1, around the north chara
  EXPECT_EQ(AskInt(CommandChr::kCheckEventBox, {"1", "-1", "0"}), 0);
  EXPECT_EQ(AskInt(CommandChr::kCheckEventBox, {"1", "0", "0"}), 1);
  EXPECT_EQ(AskInt(CommandChr::kCheckEventBox, {"3", "-1", "0"}), 1);
  EXPECT_EQ(AskInt(CommandChr::kCheckEventBox, {"3", "0", "0"}), 0);
  EXPECT_EQ(AskInt(CommandChr::kCheckEventBox, {"2", "1", "1", "0.0"}), -1);
  EXPECT_EQ(AskInt(CommandChr::kCheckEventBox, {"2", "1", "1", "180.0"}), 1);
  EXPECT_EQ(AskInt(CommandChr::kCheckEventBox, {"3", "1", "1", "180.0"}), 0);
  EXPECT_EQ(AskInt(CommandChr::kCheckEventBox, {"2", "5", "1", "180.0"}), 0);
  EXPECT_TRUE(Untouched(Start(CommandChr::kCheckEventBox, {"2", "1", "2", "180.0"})));
}

// Snapping finds the ground below and keeps the height where there is none; the ground height
// under an offset turned by the reference's rotation.
TEST_F(ChrTurnCommandTest, GroundSnapsAndHeights) {
  Chara(kEast).GetTransform()->position = vmath::Vector3(10.0f, 5.0f, 0.0f);
  Start(CommandChr::kSnapToGround, {"2"});
  EXPECT_NEAR(Position(kEast).y, 0.0f, 1e-4f);
  Chara(kEast).GetTransform()->position = vmath::Vector3(500.0f, 3.0f, 500.0f);
  Start(CommandChr::kSnapToGround, {"2"});
  EXPECT_FLOAT_EQ(Position(kEast).y, 3.0f);

  // Turned to +x, the leader's offset (10, 1, -10) lies over the step at (-10, -10); the wall's top
  // is no ground.
  Start(CommandChr::kTurn, {"1", "90.0", "0.0", "0", "0"});
  vrx::script::Value result;
  vrx::script::Value height = AskOut(CommandChr::kGetGroundHeight, {"1", "10.0", "1.0", "-10.0", "0x0F000000"}, &result);
  EXPECT_EQ(result.GetInt(), 1);
  EXPECT_NEAR(height.GetFloat(), 2.0f, 1e-4f);
  height = AskOut(CommandChr::kGetGroundHeight, {"1", "0.0", "3.5", "5.0", "0x0F000000"}, &result);
  EXPECT_EQ(result.GetInt(), 1);
  EXPECT_NEAR(height.GetFloat(), 0.0f, 1e-4f);
  height = AskOut(CommandChr::kGetGroundHeight, {"1", "0.0", "0.0", "500.0", "0x0F000000"}, &result);
  EXPECT_EQ(result.GetInt(), 0);
  EXPECT_TRUE(height.IsFloat());
  AskOut(CommandChr::kGetGroundHeight, {"999", "0.0", "0.0", "0.0", "0x0F000000"}, &result);
  EXPECT_EQ(result.GetInt(), kUntouched);
  // A pure battle target code is read before any chr id: the destination code without a chara
  // answers the origin, unturned.
  height = AskOut(CommandChr::kGetGroundHeight, {"0xFFF0", "-10.0", "1.0", "-10.0", "0x0F000000"}, &result);
  EXPECT_EQ(result.GetInt(), 1);
  EXPECT_NEAR(height.GetFloat(), 2.0f, 1e-4f);
}

// The wall blocks the line to the east chara, not the one to the north chara; the first chara's own
// colliders never count, the second's do.
TEST_F(ChrTurnCommandTest, LinesOfSightSkipTheFirstCharasOwnColliders) {
  // Both lifted off the floor, which the line would graze.
  for (uint32_t id : {kLeader, kEast, kNorth}) Chara(id).GetTransform()->position.y = 1.0f;
  EXPECT_EQ(AskInt(CommandChr::kIsLineBlocked, {"1", "2"}), 1);
  EXPECT_EQ(AskInt(CommandChr::kIsLineBlocked, {"1", "3"}), 0);
  // The leader's body made a collider the line takes in (a model collider of the wall group),
  // held out on the way to the north chara, as a carried prop would be.
  vrx::Collider* body = Chara(kLeader).GetMainCollider();
  ASSERT_NE(body, nullptr);
  body->category = vrx::Collider::kCategoryNoPush;
  body->group |= field_bench::kWallGroup;
  body->localMatrix = vmath::Matrix4::Translation(vmath::Vector3(2.0f, 0.0f, 1.2f)) * body->localMatrix;
  Chara(kLeader).GetTransform()->UpdateWorldMatrix(nullptr, true);  // where the lifted leader stands
  body->Update();
  EXPECT_EQ(AskInt(CommandChr::kIsLineBlocked, {"1", "3"}), 0);
  EXPECT_EQ(AskInt(CommandChr::kIsLineBlocked, {"3", "1"}), 1);
  EXPECT_TRUE(Untouched(Start(CommandChr::kIsLineBlocked, {"1", "999"})));
}

}  // namespace
}  // namespace script_command_chr_turn_test
