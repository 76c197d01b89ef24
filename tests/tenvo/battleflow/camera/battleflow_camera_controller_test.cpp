// The battle camera's rules: the framing bounds by chara size, the turn-begin travel time and the
// skill preview's reach and distance; the retry opening, the game-over framing, the hand-back of
// the field view by result and the test of whether the view has arrived, on a field camera of
// its own; the look path against a real map.
#include "battleflow/camera/battleflow_camera_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "camera/camera_controller.h"
#include "camera/camera_rotation.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tenvo/support/field/field_bench.h"

namespace battleflow_camera_test {
namespace {

using tenvo::battle::CameraController;

TEST(BattleCameraTest, BoundsGrowWithTheLargestCharaAndTravelTakesAtLeastASecond) {
  // The camera is freshly built and has no field camera attached, so these three values are its
  // own defaults. Later bounds are built on the 4.5 and 40.
  CameraController camera;
  EXPECT_FLOAT_EQ(camera.minDistance, 4.5f);
  EXPECT_FLOAT_EQ(camera.maxDistance, 40.0f);
  EXPECT_FLOAT_EQ(camera.framingDistance, 5.0f);
  // Half of the size passed in is added to both bounds: 3 gives 4.5 + 1.5 = 6 and 40 + 1.5 = 41.5.
  // The window between them moves outwards without getting wider.
  camera.SetupBattleDistances(3.0f);
  EXPECT_FLOAT_EQ(camera.minDistance, 6.0f);
  EXPECT_FLOAT_EQ(camera.maxDistance, 41.5f);
  struct Case {
    float distance;
    float seconds;
  };
  // The time is a fifth of the distance with a floor of one second: 20 gives 4 and 30 gives 6,
  // while 4 would give 0.8 and is raised to 1. A distance of 0 also takes the full second.
  for (const Case& c : {Case{20.0f, 4.0f}, Case{4.0f, 1.0f}, Case{30.0f, 6.0f}, Case{3.0f, 1.0f}, Case{0.0f, 1.0f}}) {
    EXPECT_FLOAT_EQ(CameraController::TurnMoveTime(c.distance), c.seconds) << c.distance;
  }
  // Without a map nothing stands in the look point's way.
  EXPECT_FALSE(camera.HitTestCollision(vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(9.0f, 0.0f, 0.0f), 0.4f));
}

TEST(BattleCameraTest, ASkillPreviewWidensForItsReachWithinTheBounds) {
  const float fov = 0.8f;
  // Half of a 12 wide span over the tangent of half the field of view, about 6 / 0.423 = 14.2
  // here, held within 5 to 40. Both the 12 and the 50 reach below must lead to this distance.
  const float span6 = std::clamp(6.0f / std::tan(fov / 2.0f), 5.0f, 40.0f);
  struct Case {
    const char* name;
    float reach;
    uint8_t kind;
    float area;
    float monsterSpan;
    float targetsExtent;
    float expectedReach;
  };
  // The first row is the base case and the others change one or two inputs of it. A result of 0
  // means the preview asks for no widening, which PreviewDistance then treats as keeping the
  // framing distance.
  const Case cases[] = {
      {"range 10 in a round area of radius 8", 10.0f, 2, 0.0f, 16.0f, 7.0f, 12.0f},
      {"an area halves the reach", 10.0f, 2, 3.0f, 16.0f, 7.0f, 7.0f},
      {"beyond the monster area the targets decide", 20.0f, 4, 0.0f, 16.0f, 7.0f, 7.0f},
      {"an attack does not widen", 10.0f, 1, 0.0f, 16.0f, 7.0f, 0.0f},
      {"a reach of 1 does not widen", 1.0f, 2, 0.0f, 16.0f, 7.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(CameraController::PreviewReach(c.reach, c.kind, c.area, c.monsterSpan, c.targetsExtent),
                    c.expectedReach);
  }
  // The larger of framing distance and reach distance wins. From 5 the view backs off to about
  // 14.2, from 30 it stays at 30 because that already shows the reach, and with a reach of 0 the 7
  // passes through unchanged.
  EXPECT_FLOAT_EQ(CameraController::PreviewDistance(5.0f, 12.0f, fov), std::max(5.0f, span6));
  EXPECT_FLOAT_EQ(CameraController::PreviewDistance(30.0f, 12.0f, fov), std::max(30.0f, span6));
  EXPECT_FLOAT_EQ(CameraController::PreviewDistance(7.0f, 0.0f, fov), 7.0f);
  // Farther reaches are capped at 12; the distance never leaves 5..40.
  EXPECT_FLOAT_EQ(CameraController::PreviewDistance(5.0f, 50.0f, fov), std::max(5.0f, span6));
  // Both limits of the clamp are hit on purpose: a span of 100 needs well over 40 at this field of
  // view, and a span of 0.1 needs far less than 5.
  EXPECT_FLOAT_EQ(CameraController::DistanceForSpan(100.0f, fov), 40.0f);
  EXPECT_FLOAT_EQ(CameraController::DistanceForSpan(0.1f, fov), 5.0f);
}

// A battle camera steering a field camera with a record of its own, no field map behind it.
class BattleCameraFieldTest : public ::testing::Test {
 protected:
  // The chain is battle camera to field camera to record, all members of the fixture. It only sets
  // pointers, so calling it again inside a test resets none of the values the record or the field
  // camera hold.
  void SetUp() override {
    field_.data = &record_;
    battleCamera_.camera = &field_;
  }
  // The view left by the battle: narrow, rolled, wide away from the field's defaults.
  void LeaveBattleView() {
    field_.SetFov(1.2f, 0.0f, 0);
    // A roll of about 23 degrees around the view axis, 2 * atan2(0.2, 0.98). It has to differ
    // clearly from no roll, because the end of the battle is recognised by the roll target
    // returning to w = 1.
    field_.RotateRollTo(vmath::Quat(0.0f, 0.0f, 0.2f, 0.98f), 0.0f, 0);
    // Set writes the current value and the target together, so a view that is kept still shows 17
    // as its target afterwards, and one that is given back shows the field's own distance instead.
    field_.charaDistance.Set(17.0f);
    field_.lookOffset.Set(vmath::Vector3(-0.75f, 1.4f, 0.0f));
  }

  // The order matters for lifetime: members are destroyed in reverse, so the battle camera goes
  // first, then the field camera it points to, then the record that one points to.
  tenvo::camera::CameraData record_;
  tenvo::fieldmap::CameraController field_;
  CameraController battleCamera_;
};

TEST_F(BattleCameraFieldTest, TheBattleEndGivesTheViewBackButNotOnADefeatOrAfterAScript) {
  using tenvo::battle::TurnBattleResult;
  struct Case {
    const char* name;
    int32_t result;
    bool scriptStarted;
    bool givenBack;
  };
  // Two separate conditions keep the view: the result being a defeat, or the battle having been
  // started by a script. The last row pairs a victory with a script, so the script alone must be
  // enough.
  const Case cases[] = {
      {"victory", TurnBattleResult::kVictory, false, true},
      {"escape", TurnBattleResult::kEscape, false, true},
      {"allowed defeat", TurnBattleResult::kAllowedDefeat, false, true},
      {"defeat keeps the view for the game over", TurnBattleResult::kDefeat, false, false},
      {"a script's battle keeps the script's view", TurnBattleResult::kVictory, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The cases share one field camera, and the ones that give the view back change its targets.
    // The battle's view is therefore written again before each case, or a kept view could not be
    // told from one given back earlier.
    LeaveBattleView();
    const bool called = battleCamera_.EndForResult(c.result, nullptr, c.scriptStarted);
    // The return value says whether the end was carried out, not whether the view moved. The
    // scripted victory returns true and still leaves the view alone; a defeat alone returns false.
    EXPECT_EQ(called, c.result != TurnBattleResult::kDefeat);
    if (c.givenBack) {
      EXPECT_FLOAT_EQ(record_.fov.target, tenvo::camera::CameraData::kDefaultFov);
      EXPECT_FLOAT_EQ(record_.fov.duration, CameraController::kEndTime);
      // For a unit quaternion w = 1 means no rotation, so this is the battle's roll being levelled
      // out.
      EXPECT_FLOAT_EQ(record_.roll.target.w, 1.0f);
      EXPECT_FLOAT_EQ(field_.charaDistance.target, tenvo::fieldmap::GetCameraCharaDistance());
      // Without a chara the offset eases back rather than jumping.
      EXPECT_FLOAT_EQ(field_.lookOffset.target.x, 0.0f);
      EXPECT_FLOAT_EQ(field_.lookOffset.current.x, -0.75f);
    } else {
      EXPECT_FLOAT_EQ(record_.fov.target, 1.2f);
      EXPECT_FLOAT_EQ(field_.charaDistance.target, 17.0f);
      EXPECT_FLOAT_EQ(field_.lookOffset.target.x, -0.75f);
    }
  }
}

TEST_F(BattleCameraFieldTest, AFollowedCharaIsLetGoWithABlendEvenAfterAScriptsBattle) {
  tenvo::chara::Actor* followed = reinterpret_cast<tenvo::chara::Actor*>(&record_);  // never dereferenced
  field_.lockTarget = followed;
  // The true marks a script's battle, which keeps the rest of the view. The lock on the followed
  // chara must still be dropped, so letting go cannot depend on that flag.
  battleCamera_.EndBattleCamera(nullptr, true);
  EXPECT_EQ(field_.lockTarget, nullptr);
  // The blend restarts at 0 and runs to 1, so the view leaves the followed chara gradually instead
  // of snapping at the moment the lock target becomes null.
  EXPECT_FLOAT_EQ(field_.lockBlend.current, 0.0f);
  EXPECT_FLOAT_EQ(field_.lockBlend.target, 1.0f);
  EXPECT_FLOAT_EQ(field_.lockBlend.duration, CameraController::kEndFollowBlendTime);
}

TEST_F(BattleCameraFieldTest, ARetriedBattleOpensFromTheRememberedViewWithASlowPan) {
  battleCamera_.savedLook = vmath::Vector3(3.0f, 1.0f, -2.0f);
  battleCamera_.savedOffset = vmath::Vector3(0.5f, 1.6f, 0.0f);
  battleCamera_.savedAngles[0] = 0.1f;
  battleCamera_.savedAngles[1] = 1.0f;
  battleCamera_.savedAngles[2] = 0.0f;
  // An empty chara list leaves nobody to settle on, so the opening has to rest on the remembered
  // look point, offset and yaw alone. This call also covers a null list with a count of 0.
  battleCamera_.StartBattleCamera(nullptr, 0);
  using Field = tenvo::fieldmap::CameraController;
  // Masking with both flags and comparing against both requires each of them to be set, while
  // other control flags may have any value.
  EXPECT_EQ(field_.controlFlags & (Field::kLookAtFrozen | Field::kInactive), Field::kLookAtFrozen | Field::kInactive);
  EXPECT_FLOAT_EQ(record_.lookAt.current.x, 3.0f);
  EXPECT_FLOAT_EQ(record_.lookAt.current.z, -2.0f);
  EXPECT_FLOAT_EQ(field_.lookOffset.current.x, 0.5f);
  EXPECT_FLOAT_EQ(field_.lookOffset.current.y, 1.6f);
  // The remembered view is what the field camera keeps as its saved targets.
  EXPECT_FLOAT_EQ(field_.savedTargets.lookAt.target.x, 3.0f);
  // The pan starts 10 degrees past the remembered yaw and turns on to 30 over a second.
  const vmath::Quat from = tenvo::camera::RotationAboutY(1.0f + CameraController::kOpeningPanStart);
  const vmath::Quat to = tenvo::camera::RotationAboutY(1.0f + CameraController::kOpeningPanEnd);
  // The expected pitch comes from the opening's own constant and not from the remembered angles,
  // whereas the yaw is the remembered 1.0 plus the pan's offsets.
  const vmath::Quat pitch = tenvo::camera::RotationAboutX(CameraController::kOpeningPitch);
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared with 1 and either sign passes.
  EXPECT_NEAR(std::fabs(vmath::Dot(record_.yaw.current, from)), 1.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(vmath::Dot(record_.yaw.target, to)), 1.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(vmath::Dot(record_.pitch.target, pitch)), 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(record_.distance.target, tenvo::fieldmap::GetCameraCharaDistance());
  EXPECT_FLOAT_EQ(record_.distance.duration, CameraController::kOpeningTime);
}

TEST_F(BattleCameraFieldTest, TheViewIsNearWhenTheLookPositionAndAnyFramingAreWithinReach) {
  struct Case {
    const char* name;
    vmath::Vector3 lookTarget;
    bool framing;
    vmath::Vector3 framedLook;
    float fitElapsed;
    bool near;
  };
  const vmath::Vector3 origin(0.0f, 0.0f, 0.0f);
  // The reach passed below is 2. The first three rows have no framing and vary the look target;
  // the last three keep the look target at rest, so only the framing can decide them.
  const Case cases[] = {
      {"at rest", origin, false, origin, 0.0f, true},
      {"look target 1.5 away", vmath::Vector3(1.5f, 0.0f, 0.0f), false, origin, 0.0f, true},
      {"look target 3 away", vmath::Vector3(0.0f, 0.0f, 3.0f), false, origin, 0.0f, false},
      {"a framing under way looks 5 away", origin, true, vmath::Vector3(5.0f, 0.0f, 0.0f), 0.5f, false},
      {"a framing under way looks 1 away", origin, true, vmath::Vector3(1.0f, 0.0f, 0.0f), 0.5f, true},
      {"a finished framing does not count", origin, true, vmath::Vector3(5.0f, 0.0f, 0.0f), 2.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record_.lookAt.Set(origin);
    // Set puts current and target at the origin, then only the target is moved. The gap between
    // the two is then exactly the length of the look target, as in a move that has just begun.
    record_.lookAt.target = c.lookTarget;
    field_.fitTargetCount = c.framing ? 1 : 0;
    // With a duration of 1 second, an elapsed 0.5 is a framing under way and 2.0 a finished one.
    // That is why the same look point 5 away fails in one row and passes in the other.
    field_.fitDuration = 1.0f;
    field_.fitElapsed = c.fitElapsed;
    field_.fitTargetLookAt = c.framedLook;
    EXPECT_EQ(battleCamera_.IsCameraNear(2.0f), c.near);
  }
  field_.fitTargetCount = 0;
}

}  // namespace
}  // namespace battleflow_camera_test

namespace battleflow_camera_turn_test {
namespace {

using tenvo::battle::CameraController;
using tenvo::battle::Chara;

class BattleCameraCharaTest : public battleflow_test::TurnFixture {};

TEST_F(BattleCameraCharaTest, TheOpeningSettlesOnTheLivingUnstunnedCharaThatActsFirst) {
  // The last argument orders the turns, lowest first. The fallen, stunned and reserve charas all
  // have lower values than the expected 1.5, so each must be skipped for its own reason, and the
  // 3.0 loses on order alone.
  Chara* fallen = MakeTurnTaker(1, kMonster, 0.5f);
  Chara* stunned = MakeTurnTaker(2, kMonster, 0.7f);
  Chara* reserve = MakeTurnTaker(3, tenvo::chara::kCharaKindReserve, 0.2f);
  Chara* slow = MakeTurnTaker(4, kParty, 3.0f);
  Chara* first = MakeTurnTaker(5, kMonster, 1.5f);
  StatusOf(fallen).hp = 0;
  StatusOf(stunned).stunTurns = 2;
  first->actor->GetTransform()->position = vmath::Vector3(6.0f, 0.0f, 4.0f);
  Chara* const charas[] = {fallen, stunned, reserve, slow, first};
  EXPECT_EQ(CameraController::FirstToAct(charas, 5), first);
  // With a count of 2 just the fallen and the stunned chara are looked at. Nobody there can act,
  // so the result is null and callers have to cope with that.
  EXPECT_EQ(CameraController::FirstToAct(charas, 2), nullptr);

  tenvo::camera::CameraData record;
  tenvo::fieldmap::CameraController field;
  field.data = &record;
  CameraController camera;
  camera.camera = &field;
  // The chara stands at height 0, so the look target's expected height of 1.5 matches the y given
  // here, while x and z come from where the chara stands.
  camera.savedOffset = vmath::Vector3(0.0f, 1.5f, 0.0f);
  camera.StartBattleCamera(charas, 5);
  EXPECT_FLOAT_EQ(record.lookAt.target.x, 6.0f);
  EXPECT_FLOAT_EQ(record.lookAt.target.y, 1.5f);
  EXPECT_FLOAT_EQ(record.lookAt.target.z, 4.0f);
  EXPECT_FLOAT_EQ(record.lookAt.duration, CameraController::kOpeningTime);
  // The whole-battle framing only sets the pan's start; it does not stay.
  EXPECT_EQ(field.fitTargetCount, 0u);
}

}  // namespace
}  // namespace battleflow_camera_turn_test

namespace battleflow_camera_turn_test {
namespace {

// The fixture class is the one declared above: reopening the same unnamed namespace within one
// source file continues it, so the class and the using declarations are still visible.
TEST_F(BattleCameraCharaTest, TheGameOverFramesThePartyThatFellLastElseTheLivingVictor) {
  Chara* earlier = MakeTurnTaker(1, kParty, 1.0f);
  Chara* lastA = MakeTurnTaker(2, kParty, 1.0f);
  Chara* lastB = MakeTurnTaker(3, kParty, 1.0f);
  Chara* monster = MakeTurnTaker(4, kMonster, 1.0f);
  StatusOf(earlier).hp = 0;
  // The highest defeat turn among the fallen party decides. Two charas share turn 5 and are framed
  // together in list order, while the one that fell on turn 3 is left out.
  earlier->defeatTurn = 3;
  StatusOf(lastA).hp = 0;
  lastA->defeatTurn = 5;
  StatusOf(lastB).hp = 0;
  lastB->defeatTurn = 5;
  Chara* const charas[] = {earlier, lastA, lastB, monster};

  tenvo::camera::CameraData record;
  tenvo::fieldmap::CameraController field;
  field.data = &record;
  CameraController camera;
  camera.camera = &field;
  camera.SetupBattleDistances(4.0f);
  ASSERT_TRUE(camera.StartGameOverCamera(charas, 4, monster));
  // This must stop the test on failure, since the next lines index the target list by position.
  ASSERT_EQ(field.fitTargetCount, 2u);
  EXPECT_EQ(field.fitTargets[0].actor, lastA->actor);
  EXPECT_EQ(field.fitTargets[1].actor, lastB->actor);
  EXPECT_FLOAT_EQ(field.fitDuration, CameraController::kGameOverTime);
  // The setup size of 4 raised the camera's own bounds to 6.5 and 42. The game-over framing keeps
  // the unwidened 4.5 as its near limit but takes the widened far limit.
  EXPECT_FLOAT_EQ(field.fitMinDistance, 4.5f);
  EXPECT_FLOAT_EQ(field.fitMaxDistance, camera.maxDistance);
  EXPECT_FLOAT_EQ(record.roll.duration, CameraController::kGameOverRollTime);

  // With no party chara fallen the living monster that acted is framed; a fallen one is not.
  field.StopFitTargets(tenvo::fieldmap::CameraController::kStopFitEnd);
  Chara* const standing[] = {monster};
  ASSERT_TRUE(camera.StartGameOverCamera(standing, 1, monster));
  ASSERT_EQ(field.fitTargetCount, 1u);
  EXPECT_EQ(field.fitTargets[0].actor, monster->actor);
  StatusOf(monster).hp = 0;
  field.StopFitTargets(tenvo::fieldmap::CameraController::kStopFitEnd);
  // With no fallen party and no living victor there is nothing to frame. The call reports false
  // and must leave no framing started, which the zero count confirms after the stop just before.
  EXPECT_FALSE(camera.StartGameOverCamera(standing, 1, monster));
  EXPECT_EQ(field.fitTargetCount, 0u);
}

}  // namespace
}  // namespace battleflow_camera_turn_test

namespace battleflow_camera_view_test {
namespace {

using tenvo::battle::CameraController;
using tenvo::battle::Chara;

// A battle camera on a field camera of its own, with a path test the test decides.
class BattleCameraViewTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    field_.data = &record_;
    camera_.camera = &field_;
    // The flag lives in a function-local static and outlasts each test, so a value left by an
    // earlier test has to be cleared here.
    blocked() = false;
    // The lambda captures nothing and reads the flag at the moment of each call. A test can
    // therefore change the answer between two camera calls without installing a new path test.
    camera_.collisionTest = [](const vmath::Vector3&, const vmath::Vector3&, float) { return blocked(); };
    battles_.camera = &camera_;
  }
  void TearDown() override {
    // Both pointers lead to objects owned by the test: the camera is a member and the monster area
    // may be a local that is already gone. They are cleared before the base class tears its part
    // down.
    battles_.camera = nullptr;
    battles_.battleMonsterArea = nullptr;
    TurnFixture::TearDown();
  }
  static bool& blocked() {
    static bool value = false;
    return value;
  }
  Chara* At(uint32_t chrId, uint32_t kind, const vmath::Vector3& position) {
    Chara* chara = MakeTurnTaker(chrId, kind, 1.0f);
    chara->actor->GetTransform()->position = position;
    chara->actor->GetTransform()->scale = vmath::Vector3(1.0f, 1.0f, 1.0f);
    return chara;
  }

  tenvo::camera::CameraData record_;
  tenvo::fieldmap::CameraController field_;
  CameraController camera_;
};

TEST_F(BattleCameraViewTest, ATurnsViewTravelsAFifthOfTheWayASecondAndAtLeastOne) {
  struct Case {
    uint32_t kind;
    float away;
    float seconds;
  };
  for (const Case& c : {Case{kParty, 20.0f, 4.0f}, Case{kParty, 4.0f, 1.0f}, Case{kMonster, 20.0f, 4.0f},
                        Case{kMonster, 4.0f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.away);
    // Every round makes a chara with the same id 1, so the previous one is removed first. Stopping
    // the framing likewise makes the target count below belong to this round.
    battles_.RemoveAllCharas();
    field_.StopFitTargets(tenvo::fieldmap::CameraController::kStopFitEnd);
    record_.lookAt.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    // The sideways offset starts at 0, so the negative value expected for a party chara can only
    // have been put there by the call.
    field_.lookOffset.Set(vmath::Vector3(0.0f, 1.6f, 0.0f));
    Chara* chara = At(1, c.kind, vmath::Vector3(c.away, 0.0f, 0.0f));
    camera_.SetCharaTurnBeginCamera(chara);
    if (c.kind == kParty) {
      // The chara the player commands: the look point travels to it, raised to its head.
      EXPECT_FLOAT_EQ(record_.lookAt.duration, c.seconds);
      EXPECT_FLOAT_EQ(record_.lookAt.target.x, c.away);
      EXPECT_FLOAT_EQ(record_.lookAt.target.y, CameraController::FocusHeight(chara));
      EXPECT_LT(field_.lookOffset.current.x, 0.0f);
    } else {
      // Any other chara is framed alone over the same time.
      ASSERT_EQ(field_.fitTargetCount, 1u);
      EXPECT_FLOAT_EQ(field_.fitDuration, c.seconds);
      EXPECT_FLOAT_EQ(field_.lookOffset.target.x, 0.0f);
    }
    // This is the follow rate for a free path. When the path is blocked the same call sets 1000
    // instead, as a later test checks.
    EXPECT_FLOAT_EQ(field_.followSpeed.current, 1.0f);
    // One full turn, 2 pi radians.
    EXPECT_FLOAT_EQ(field_.maxTurnRate.target, 6.2831853f);
  }
}

TEST_F(BattleCameraViewTest, ACommandedTurnsPitchTiltsTowardsAFollowedPointBeforeItTurns) {
  // A rotation by a about X stores sin(a / 2) in x and cos(a / 2) in w, so twice the arc tangent
  // gives the angle back. This holds as long as the quaternion turns about X alone, as the pitch
  // does.
  auto angle = [](const vmath::Quat& q) { return 2.0f * std::atan2(q.x, q.w); };
  Chara* chara = At(1, kParty, vmath::Vector3(4.0f, 0.0f, 0.0f));
  record_.lookAt.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  camera_.SetCharaTurnBeginCamera(chara);
  EXPECT_NEAR(angle(record_.pitch.target), CameraController::kTurnPitch, 1e-5f);

  // A followed point high above: the pitch leans up from 5 degrees, for the view both when it
  // turns and when its blocked path makes it jump.
  const vmath::Vector3 high(4.0f, 40.0f, 30.0f);
  // The field camera keeps the address of a local variable, so the pointer has to be set back to
  // null before the test ends.
  field_.lockPoint = &high;
  for (const bool pathBlocked : {false, true}) {
    SCOPED_TRACE(pathBlocked);
    blocked() = pathBlocked;
    record_.lookAt.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    const float turnRate = field_.maxTurnRate.current;
    camera_.SetCharaTurnBeginCamera(chara);
    const float tilted = angle(record_.pitch.target);
    // A smaller angle looks further up. The margin of 0.001 radians keeps rounding from passing as
    // a tilt.
    EXPECT_LT(tilted, CameraController::kTurnPitch - 1e-3f);
    if (pathBlocked) {
      // On a jump the current pitch is already at the tilted target, while the free path eases to
      // it over the rotation time.
      EXPECT_NEAR(angle(record_.pitch.current), tilted, 1e-5f);
      // Asking the turn-toward step moves none of its own tweens.
      EXPECT_FLOAT_EQ(field_.maxTurnRate.current, turnRate);
    } else {
      EXPECT_FLOAT_EQ(record_.pitch.duration, CameraController::kTurnRotateTime);
    }
  }
  field_.lockPoint = nullptr;
}

TEST_F(BattleCameraViewTest, AMonstersTurnThroughAWallJumpsThenFramesOverOneSecond) {
  record_.lookAt.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  Chara* monster = At(1, kMonster, vmath::Vector3(30.0f, 0.0f, 0.0f));
  blocked() = true;
  camera_.SetCharaTurnBeginCamera(monster);
  vmath::Vector3 framed(0.0f, 0.0f, 0.0f);
  float distance = 0.0f;
  // The framing's own result is asked for after the call, so the jump is compared with where the
  // framing wants to look instead of a number worked out by hand.
  field_.CalcFitBounds(&framed, &distance);
  EXPECT_FLOAT_EQ(record_.lookAt.current.x, framed.x);
  EXPECT_TRUE(record_.lookAt.IsFinished());
  // A free path of 30 would take 30 / 5 = 6 seconds. After the jump the distance is gone, so the
  // framing and the offset use one second.
  EXPECT_FLOAT_EQ(field_.fitDuration, 1.0f);
  EXPECT_FLOAT_EQ(field_.lookOffset.duration, 1.0f);

  // A commanded chara's blocked path lets go of the steering and the follow rate jumps.
  Chara* ally = At(2, kParty, vmath::Vector3(-10.0f, 0.0f, 0.0f));
  camera_.SetCharaTurnBeginCamera(ally);
  using Field = tenvo::fieldmap::CameraController;
  EXPECT_EQ(field_.controlFlags & (Field::kLookAtFrozen | Field::kInactive), 0u);
  EXPECT_FLOAT_EQ(field_.followSpeed.current, 1000.0f);
}

TEST_F(BattleCameraViewTest, ASkillPreviewWidensForItsReachInTheBattlesArea) {
  tenvo::fieldmap::MonsterAreaActor area;
  area.shape = tenvo::fieldmap::MonsterAreaActor::kShapeCircle;
  // A circle of radius 8 spans 16, the same monster span as in the table of preview reaches above.
  area.btlRadius = 8.0f;
  battles_.battleMonsterArea = &area;
  Chara* chara = At(1, kParty, vmath::Vector3(0.0f, 0.0f, 0.0f));
  tenvo::datatable::SkillParam skill{};
  skill.kind = 2;
  skill.value36 = 10.0f;
  record_.distance.Set(3.0f);
  // Without a skill there is no reach to show, so the distance set just before must stay as it is.
  camera_.SetSkillPreviewDistance(chara, nullptr);
  EXPECT_FLOAT_EQ(record_.distance.target, 3.0f);
  camera_.SetSkillPreviewDistance(chara, &skill);
  // A reach of 10 stays inside the area's 16: the view shows 12 of it.
  const float fov = record_.fov.current;
  const float expected = std::max(camera_.framingDistance, std::clamp(6.0f / std::tan(fov / 2.0f), 5.0f, 40.0f));
  EXPECT_FLOAT_EQ(record_.distance.target, expected);
  EXPECT_FLOAT_EQ(record_.distance.duration, CameraController::kPreviewTime);
}

TEST_F(BattleCameraViewTest, TheBattlesBoundsFollowItsLargestCharaAndReachTheFieldsFraming) {
  Chara* small = At(1, kParty, vmath::Vector3(0.0f, 0.0f, 0.0f));
  Chara* large = At(2, kMonster, vmath::Vector3(0.0f, 0.0f, 0.0f));
  Chara* rowless = At(3, kMonster, vmath::Vector3(0.0f, 0.0f, 0.0f));
  // The chara holds its status row as pointer to const; the cast lets the test write sizes into
  // it.
  auto row = [](Chara* chara) { return const_cast<tenvo::datatable::StatusParam*>(chara->actor->statusParam); };
  row(small)->mapRadius = 0.4f;
  row(small)->height = 0.0f;
  // A centre height of 20 would push the bounds far beyond the expected 6 and 41.5 if it counted
  // towards the size.
  row(small)->centerHeight = 20.0f;
  row(large)->mapRadius = 0.0f;
  row(large)->height = 1.5f;
  row(large)->centerHeight = 1.0f;
  // A chara without a status row must give a size of 0 instead of having the missing row read.
  rowless->actor->statusParam = nullptr;
  EXPECT_FLOAT_EQ(CameraController::CharaSize(rowless), 0.0f);
  Chara* const charas[] = {small, large, rowless};
  camera_.SetupBattleDistances(charas, 3);
  // Only the chara above 0.5 counts: twice its size, 3.
  EXPECT_FLOAT_EQ(camera_.minDistance, 4.5f + 1.5f);
  EXPECT_FLOAT_EQ(camera_.maxDistance, 40.0f + 1.5f);
  // Negative distances ask for the default bounds. During the battle these are its widened 6 and
  // 41.5, and once the battle camera has ended the far one is back at 40.
  field_.StartFitTargets(0.0f, -1.0f, -1.0f, true);
  EXPECT_FLOAT_EQ(field_.fitMinDistance, 6.0f);
  EXPECT_FLOAT_EQ(field_.fitMaxDistance, 41.5f);
  camera_.EndBattleCamera(nullptr, false);
  field_.StartFitTargets(0.0f, -1.0f, -1.0f, true);
  EXPECT_FLOAT_EQ(field_.fitMaxDistance, 40.0f);
}

TEST_F(BattleCameraViewTest, FocusAndDeathFramingLookAtTheirCharas) {
  using Field = tenvo::fieldmap::CameraController;
  Chara* acting = At(1, kParty, vmath::Vector3(2.0f, 0.0f, 0.0f));
  Chara* falling = At(2, kMonster, vmath::Vector3(9.0f, 0.0f, 0.0f));
  battles_.actingChara = acting;
  // Focusing must clear the two flags that hold back automatic pitch and yaw and leave the third
  // as it was, hence the exact comparison afterwards.
  field_.controlFlags = Field::kNoAutoPitch | Field::kNoAutoYaw | Field::kInactive;
  camera_.FocusChara(acting, false, 0.5f);
  EXPECT_FLOAT_EQ(record_.fov.target, CameraController::kFocusFov);
  EXPECT_FLOAT_EQ(record_.lookAt.target.x, 2.0f);
  EXPECT_FLOAT_EQ(record_.lookAt.duration, 0.5f);
  EXPECT_EQ(field_.controlFlags, Field::kInactive);

  // Nobody falls: no death framing. A chara that falls right now is framed.
  EXPECT_FALSE(camera_.StartDeathCamera());
  // The fall is set up in two parts, no hp left and the state number on the chara's state machine.
  // The death camera takes no argument and has to find this chara through the battle itself.
  StatusOf(falling).hp = 0;
  falling->stateMachine.stack[0].current = 5;
  ASSERT_TRUE(camera_.StartDeathCamera());
  ASSERT_EQ(field_.fitTargetCount, 1u);
  EXPECT_EQ(field_.fitTargets[0].actor, falling->actor);
  EXPECT_FLOAT_EQ(field_.fitMinDistance, CameraController::kDeathMinDistance);
  EXPECT_FLOAT_EQ(field_.fitMaxDistance, CameraController::kDeathMaxDistance);
  EXPECT_FLOAT_EQ(record_.lookAt.duration, CameraController::kDeathFocusTime);
  EXPECT_EQ(field_.controlFlags & Field::kInactive, 0u);
  // While the scenario holds the camera the fall is not framed.
  scripts_->SetScenarioFlag(3);
  EXPECT_FALSE(camera_.StartDeathCamera());
  falling->stateMachine.stack[0].current = 0;
}

TEST_F(BattleCameraViewTest, TheViewSettlesOnceTheLookPositionRestsAndTheCharaStandsStill) {
  Chara* chara = At(1, kParty, vmath::Vector3(0.0f, 0.0f, 0.0f));
  record_.lookAt.Set(vmath::Vector3(0.0f, 1.0f, 0.0f));
  // Half a unit between the look position and the look point still counts as settled, while the
  // gap of 2 tried next does not.
  field_.lookPos = vmath::Vector3(0.0f, 1.5f, 0.0f);
  EXPECT_TRUE(camera_.IsCameraSettled(chara));
  field_.lookPos = vmath::Vector3(0.0f, 3.0f, 0.0f);
  EXPECT_FALSE(camera_.IsCameraSettled(chara));
  // The gap is closed again, so the move of one second started on the next line is the one thing
  // left that can keep the view from being settled.
  field_.lookPos = record_.lookAt.current;
  record_.lookAt.Start(vmath::Vector3(4.0f, 1.0f, 0.0f), 1.0f, 0);
  EXPECT_FALSE(camera_.IsCameraSettled(chara));
}

}  // namespace
}  // namespace battleflow_camera_view_test

namespace battleflow_camera_map_test {
namespace {

using field_bench::MapBox;
using tenvo::battle::CameraController;

class BattleCameraMapTest : public field_bench::FieldBench {};

TEST_F(BattleCameraMapTest, TheLookPathIsBlockedByTheMapsGroundAndCameraCollidersOnly) {
  field_bench::MapDecl map;
  // The box is 4 deep around z = 0, so its side lies at z = -2. A path at -2.3 passes 0.3 away and
  // touches within the radius, while one at -3 is a full unit clear.
  map.blocks.push_back(MapBox{vmath::Vector3(5.0f, 1.0f, 0.0f), vmath::Vector3(1.0f, 2.0f, 4.0f), 0x8});
  map.walls.push_back(MapBox{vmath::Vector3(5.0f, 1.0f, 10.0f), vmath::Vector3(1.0f, 2.0f, 4.0f)});
  // A failed assertion inside the loader only returns from the loader. The wrapper ends the test
  // as well, so the paths are not tried against a map that did not load.
  ASSERT_NO_FATAL_FAILURE(LoadFlatMap(map));
  // No path test is installed here, unlike in the tests above, so the camera asks the loaded map
  // itself.
  const CameraController camera;
  struct Case {
    const char* name;
    vmath::Vector3 from;
    vmath::Vector3 to;
    bool hit;
  };
  const Case cases[] = {
      {"through the camera collider", vmath::Vector3(0.0f, 1.0f, 0.0f), vmath::Vector3(10.0f, 1.0f, 0.0f), true},
      {"beside it, clear by more than the radius", vmath::Vector3(0.0f, 1.0f, -3.0f),
       vmath::Vector3(10.0f, 1.0f, -3.0f), false},
      {"grazing it within the radius", vmath::Vector3(0.0f, 1.0f, -2.3f), vmath::Vector3(10.0f, 1.0f, -2.3f), true},
      {"through a wall the look point may pass", vmath::Vector3(0.0f, 1.0f, 10.0f),
       vmath::Vector3(10.0f, 1.0f, 10.0f), false},
      {"skimming the ground", vmath::Vector3(0.0f, 0.2f, 20.0f), vmath::Vector3(10.0f, 0.2f, 20.0f), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(camera.HitTestCollision(c.from, c.to, CameraController::kCollisionRadius), c.hit);
  }
}

// The view given back at the battle's end is the one the field scene's camera settings ask for.
TEST_F(BattleCameraMapTest, TheBattleEndGivesBackTheScenesOwnLookOffsetPitchAndFieldOfView) {
  ASSERT_NO_FATAL_FAILURE(LoadFlatMap());
  ASSERT_NE(Field().GetScene(), nullptr);
  // A reference, not a copy: the values below are written into the scene's live settings, which
  // the end of the battle then reads.
  tenvo::fieldmap::SceneSettings& settings = Field().GetScene()->currentSettings;
  settings.lookOffsetX = 0.3f;
  settings.lookOffsetY = 1.2f;
  settings.pitch = 0.2f;
  settings.fov = 0.9f;
  tenvo::fieldmap::CameraController& field = Field().fieldCamera;
  ASSERT_NE(field.data, nullptr);
  CameraController camera;
  // The battle camera was given no field camera in this test, yet the checks below are made on the
  // field manager's one, so the call has to reach it by itself.
  camera.EndBattleCamera(nullptr, false);
  EXPECT_FLOAT_EQ(field.lookOffset.target.x, 0.3f);
  EXPECT_FLOAT_EQ(field.lookOffset.target.y, 1.2f);
  EXPECT_FLOAT_EQ(field.restPitch.target, 0.2f);
  EXPECT_FLOAT_EQ(field.restPitch.duration, CameraController::kEndTime);
  EXPECT_FLOAT_EQ(field.data->fov.target, 0.9f);
}

}  // namespace
}  // namespace battleflow_camera_map_test
