// The field camera's framings on the bench map: the fit-target list and its limits, a chara
// removed while framed, framing at once and over time, the stop modes, the ground under the
// framed point, the conversation framing's height and its way in when every heading is blocked,
// the chara framing's turn aside, the follow speed's default and the between test.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera_manager.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/camera/fieldmap_script_chara_list.h"

namespace fieldmap_camera_framing_test {
namespace {

using field_bench::kFrame;
using tenvo::chara::Actor;
using tenvo::fieldmap::CameraController;
using vmath::Quat;
using vmath::Vector3;

constexpr float kDegree = vrx::kDegreesToRadians;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

float YawOf(const Quat& yaw) {
  const Vector3 f = vmath::Rotate(yaw, Vector3(0.0f, 0.0f, 1.0f));
  return std::atan2(f.x, f.z);
}

class CameraFramingTest : public field_bench::FieldBench {
 protected:
  // The flat map (with what `map` adds) and the leader at the origin facing +z.
  CameraController& WithLeader(const field_bench::MapDecl& map = {}) {
    LoadFlatMap(map);
    leader_ = MakeCharas({{1, tenvo::chara::kCharaKindPlayer, Vector3(0.0f, 0.0f, 0.0f)}})[0];
    EXPECT_NE(leader_, nullptr);
    Field().player.chara = leader_;
    return Field().fieldCamera;
  }
  Actor* Npc(uint32_t chrId, const Vector3& position) {
    return MakeCharas({{chrId, tenvo::chara::kCharaKindNpc, position}})[0];
  }
  // The chara's model box, as its model's update would leave it.
  static void SetBox(Actor* chara, const Vector3& low, const Vector3& high) {
    chara->modelInstance->boundsMin = low;
    chara->modelInstance->boundsMax = high;
  }

  Actor* leader_ = nullptr;
};

TEST_F(CameraFramingTest, TheListRefusesHiddenCharasAndA33rdAndKeepsARemovedCharasBox) {
  CameraController& camera = WithLeader();
  Actor* shown = Npc(10, Vector3(2.0f, 0.0f, 0.0f));
  Actor* hidden = Npc(11, Vector3(4.0f, 0.0f, 0.0f));
  Actor* removed = Npc(12, Vector3(6.0f, 0.0f, 0.0f));
  hidden->charaFlags |= tenvo::chara::CharaFlags::kDisabled;
  camera.AddFitTarget(hidden, 1.0f);
  EXPECT_EQ(camera.fitTargetCount, 0u);

  SetBox(removed, Vector3(5.0f, 0.0f, -1.0f), Vector3(7.0f, 2.0f, 1.0f));
  camera.AddFitTarget(removed, 0.5f);
  for (uint32_t i = 1; i < CameraController::kMaxFitTargets; ++i) camera.AddFitTarget(shown, 1.0f);
  EXPECT_EQ(camera.fitTargetCount, CameraController::kMaxFitTargets);
  camera.AddFitTarget(leader_, 1.0f);
  EXPECT_EQ(camera.fitTargetCount, CameraController::kMaxFitTargets);
  EXPECT_FLOAT_EQ(camera.fitTargets[0].weight, 0.5f);

  // Only the removed chara is left; once it is gone its box still frames, and nothing reads it.
  camera.RemoveFitTarget(shown);
  ASSERT_EQ(camera.fitTargetCount, 1u);
  Field().DestroyChara(removed, false);
  Step();
  EXPECT_EQ(camera.fitTargets[0].actor, nullptr);
  Vector3 centre(0.0f);
  float distance = -1.0f;
  camera.CalcFitBounds(&centre, &distance);
  ExpectNear(centre, Vector3(6.0f, 1.0f, 0.0f), 1e-5f);

  // An empty list gives the origin and leaves the distance alone.
  camera.RemoveFitTarget(nullptr);
  EXPECT_EQ(camera.fitTargetCount, 0u);
  distance = -1.0f;
  camera.CalcFitBounds(&centre, &distance);
  ExpectNear(centre, Vector3(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(distance, -1.0f);
}

TEST_F(CameraFramingTest, AMapChangeLeavesTheFramedCharasBoxes) {
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  CameraController& camera = Field().fieldCamera;
  Actor* chara = Npc(10, Vector3(2.0f, 0.0f, 0.0f));
  SetBox(chara, Vector3(1.0f, 0.0f, -1.0f), Vector3(3.0f, 2.0f, 1.0f));
  camera.AddFitTarget(chara, 1.0f);
  camera.StartFitTargets(0.0f, -1.0f, -1.0f, true);
  ASSERT_NO_FATAL_FAILURE(JumpTo("m02"));
  ASSERT_EQ(camera.fitTargetCount, 1u);
  EXPECT_EQ(camera.fitTargets[0].actor, nullptr);
  camera.UpdateFitTargets(kFrame);
  EXPECT_NEAR(camera.data->lookAt.current.x, 2.0f, 1e-5f);
}

TEST_F(CameraFramingTest, AFramingAtOnceTakesTheBoxAndTheStopModesKeepOrEmptyIt) {
  CameraController& camera = WithLeader();
  Actor* chara = Npc(10, Vector3(3.0f, 0.0f, 4.0f));
  // The box (2, 1, 2) to (4, 3, 6): its diagonal L is sqrt(24).
  SetBox(chara, Vector3(2.0f, 1.0f, 2.0f), Vector3(4.0f, 3.0f, 6.0f));
  const float diagonal = std::sqrt(24.0f);
  cameras_.camera.fov = vrx::kPi / 2.0f;  // tan(fov / 2) = 1
  camera.AddFitTarget(chara, 1.0f);

  // The distance shows the box whole: half of it for a square view, 7/16 of it at 2:1, within
  // the bounds.
  struct Case {
    float aspect;
    float minDistance;
    float maxDistance;
    float expected;
  };
  const Case cases[] = {
      {1.0f, 0.0f, 100.0f, diagonal * 0.5f},
      {2.0f, 0.0f, 100.0f, diagonal * 7.0f / 16.0f},
      {1.0f, 3.0f, 100.0f, 3.0f},
      {1.0f, 0.0f, 2.0f, 2.0f},
  };
  for (const Case& c : cases) {
    cameras_.camera.aspect = c.aspect;
    camera.StartFitTargets(0.0f, c.minDistance, c.maxDistance, true);
    Vector3 centre(0.0f);
    float distance = 0.0f;
    camera.CalcFitBounds(&centre, &distance);
    EXPECT_NEAR(distance, c.expected, 1e-5f) << c.aspect << " " << c.minDistance << " " << c.maxDistance;
    ExpectNear(centre, Vector3(3.0f, 2.0f, 4.0f), 1e-5f);
  }
  cameras_.camera.aspect = 1.0f;
  camera.StopFitTargets(CameraController::kStopFitEnd);
  camera.AddFitTarget(chara, 1.0f);

  // At once: the rate is up from the start, and the next frame of the camera stands on the box.
  camera.StartFitTargets(0.0f, -1.0f, -1.0f, true);
  EXPECT_FLOAT_EQ(camera.fitRate.current, CameraController::kFitRate);
  EXPECT_FLOAT_EQ(camera.fitMinDistance, CameraController::kFitDefaultMinDistance);
  EXPECT_FLOAT_EQ(camera.fitMaxDistance, CameraController::kFitDefaultMaxDistance);
  EXPECT_NE(camera.controlFlags & CameraController::kFitting, 0u);
  camera.Update(kFrame);
  ExpectNear(camera.data->lookAt.current, Vector3(3.0f, 2.0f, 4.0f), 1e-5f);
  EXPECT_NEAR(camera.data->distance.current, CameraController::kFitDefaultMinDistance, 1e-5f);

  // A box under the ground: the look-at point stays the collision radius above it.
  SetBox(chara, Vector3(2.0f, -5.0f, 2.0f), Vector3(4.0f, -3.0f, 6.0f));
  camera.Update(kFrame);
  EXPECT_NEAR(camera.data->lookAt.current.y, camera.collisionRadius, 1e-4f);

  // Mode 1 leaves the framing running; mode 2 empties the list and the framing stands still
  // while it stays on; mode 0 ends it.
  camera.StopFitTargets(CameraController::kStopFitKeep);
  EXPECT_EQ(camera.fitTargetCount, 1u);
  EXPECT_NE(camera.controlFlags & CameraController::kFitting, 0u);
  camera.StopFitTargets(CameraController::kStopFitEmpty);
  EXPECT_EQ(camera.fitTargetCount, 0u);
  EXPECT_NE(camera.controlFlags & CameraController::kFitting, 0u);
  camera.data->lookAt.Set(Vector3(9.0f, 9.0f, 9.0f));
  camera.UpdateFitTargets(kFrame);
  ExpectNear(camera.data->lookAt.current, Vector3(9.0f, 9.0f, 9.0f), 0.0f);
  camera.StopFitTargets(CameraController::kStopFitEnd);
  EXPECT_EQ(camera.controlFlags & CameraController::kFitting, 0u);
  EXPECT_FALSE(camera.fitSmooth);
  EXPECT_FLOAT_EQ(camera.fitMinDistance, 0.0f);
}

TEST_F(CameraFramingTest, ATimedFramingRunsItsLegAndThenStops) {
  CameraController& camera = WithLeader();
  Actor* chara = Npc(10, Vector3(4.0f, 0.0f, 0.0f));
  SetBox(chara, Vector3(3.0f, 0.0f, -1.0f), Vector3(5.0f, 2.0f, 1.0f));
  camera.data->lookAt.Set(Vector3(0.0f, 1.0f, 0.0f));
  camera.data->eye.Set(Vector3(0.0f, 3.0f, -5.0f));
  camera.AddFitTarget(chara, 1.0f);
  camera.StartFitTargets(1.0f, 0.0f, 100.0f, false);
  // Linear over the second: the leg's 30th step of 1/60 s lands halfway.
  for (int i = 0; i <= 30; ++i) camera.UpdateFitTargets(kFrame);
  ExpectNear(camera.data->lookAt.current, Vector3(2.0f, 1.0f, 0.0f), 1e-4f);
  EXPECT_TRUE(camera.IsFitMoving(0.1f));
  EXPECT_FALSE(camera.IsFitMoving(5.0f));
  for (int i = 0; i < 40; ++i) camera.UpdateFitTargets(kFrame);
  ExpectNear(camera.data->lookAt.current, Vector3(4.0f, 1.0f, 0.0f), 1e-4f);
  EXPECT_FALSE(camera.IsFitMoving(0.0f));
}

TEST_F(CameraFramingTest, AConversationFramesFromTheLeadersHeightAndComesInWhenBlocked) {
  // Walls all round a second speaker far off.
  const Vector3 far(6.0f, 0.0f, 8.0f);
  const float r = 1.5f;
  field_bench::MapDecl walls;
  walls.blocks.push_back({far + Vector3(0.0f, 1.0f, r), Vector3(2.0f * r + 0.4f, 6.0f, 0.2f), 0x8});
  walls.blocks.push_back({far + Vector3(0.0f, 1.0f, -r), Vector3(2.0f * r + 0.4f, 6.0f, 0.2f), 0x8});
  walls.blocks.push_back({far + Vector3(r, 1.0f, 0.0f), Vector3(0.2f, 6.0f, 2.0f * r + 0.4f), 0x8});
  walls.blocks.push_back({far + Vector3(-r, 1.0f, 0.0f), Vector3(0.2f, 6.0f, 2.0f * r + 0.4f), 0x8});
  CameraController& camera = WithLeader(walls);
  Actor* speaker = Npc(10, Vector3(0.0f, 0.0f, 4.0f));
  speaker->GetTransform()->rotation = Quat::RotationY(vrx::kPi);  // facing the leader
  speaker->RefreshTransform();
  Actor* enclosed = Npc(11, far);
  Step();  // the heads in place
  tenvo::script::CharaList list;
  list.Add(speaker);
  list.Add(leader_, 1);  // flagged: not counted

  camera.FrameConversation(list, 3.0f, 30.0f, 0.0f);
  // Height 0 puts the eye 1.65 above the leader's feet.
  EXPECT_NEAR(camera.data->eye.current.y, leader_->GetTransform()->position.y + 1.65f, 1e-4f);
  const float reach = vmath::Length(camera.data->eye.current - camera.data->lookAt.current);
  EXPECT_NEAR(camera.data->distance.current, reach, 1e-4f);
  EXPECT_GT(reach, 3.0f);
  EXPECT_FLOAT_EQ(camera.charaDistance.current, camera.data->distance.current);
  EXPECT_NEAR(camera.data->fov.current, 30.0f * kDegree, 1e-6f);
  EXPECT_NE(camera.controlFlags & CameraController::kLookAtFrozen, 0u);
  // The camera stands on the leader's side, 20 degrees off the line to the speaker.
  EXPECT_LT(camera.data->eye.current.z, 4.0f - 2.5f);
  EXPECT_NEAR(std::fabs(YawOf(camera.data->yaw.current)), 20.0f * kDegree, 1e-4f);

  // Every heading near the enclosed speaker is blocked: the camera comes in to the freest one's
  // distance.
  list = tenvo::script::CharaList{};
  list.Add(enclosed);
  camera.collisionActive = true;
  camera.FrameConversation(list, 3.0f, 30.0f, 1.65f);
  const float inside = camera.data->distance.current;
  EXPECT_LT(inside, std::sqrt(2.0f) * r);
  EXPECT_GT(inside, 0.5f);
  EXPECT_NEAR(vmath::Length(camera.data->eye.current - camera.data->lookAt.current), inside, 1e-4f);
  EXPECT_FLOAT_EQ(camera.charaDistance.current, inside);
  EXPECT_FLOAT_EQ(camera.collisionDistance, inside);
  EXPECT_FALSE(camera.collisionActive);
}

TEST_F(CameraFramingTest, ASpeakerTurnedAwayFacesBackPastTheWayToTheLeader) {
  WithLeader();
  Actor* speaker = Npc(10, Vector3(0.0f, 0.0f, 4.0f));
  // The way to the leader is the yaw 180 degrees; facing 40 degrees to either side of straight
  // away turns back 140 degrees past it, to that side.
  struct Case {
    float facing;
    bool away;
    float expected;
  };
  const Case cases[] = {{30.0f, true, 220.0f}, {-30.0f, true, 140.0f}, {150.0f, false, 0.0f}, {-100.0f, false, 0.0f}};
  for (const Case& c : cases) {
    speaker->GetTransform()->rotation = Quat::RotationY(c.facing * kDegree);
    float yaw = -1.0f;
    EXPECT_EQ(speaker->GetBackTurnYaw(*leader_, &yaw), c.away) << c.facing;
    if (c.away) {
      EXPECT_NEAR(yaw, c.expected * kDegree, 1e-4f) << c.facing;
    }
  }
}

TEST_F(CameraFramingTest, FramingCharasLooksBetweenThemAndTurnsAsideFromTheMove) {
  CameraController& camera = WithLeader();
  Actor* chara = Npc(10, Vector3(4.0f, 0.0f, 0.0f));
  Step();
  camera.controlFlags = 0;
  camera.charaDistance.Set(5.0f);
  camera.data->distance.Set(5.0f);
  camera.data->lookAt.Set(Vector3(0.0f, 1.0f, 0.0f));
  camera.data->eye.Set(Vector3(-5.0f, 1.0f, 0.0f));  // looking along +x, the way the look-at moves
  tenvo::script::CharaList list;
  list.Add(chara);
  list.Add(leader_, 1);

  // A wider distance than the chara distance is not taken.
  camera.FrameCharas(list, 8.0f, 1.0f, 0);
  EXPECT_FLOAT_EQ(camera.data->distance.target, 5.0f);
  const Vector3 head = vrx::PositionOf(chara->headNode);
  ExpectNear(camera.data->lookAt.target, (Vector3(0.0f, 1.0f, 0.0f) + head) * 0.5f, 1e-4f);
  EXPECT_NEAR(YawOf(camera.data->yaw.target), 120.0f * kDegree, 1e-4f);
  EXPECT_NEAR(YawOf(camera.userYaw), 120.0f * kDegree, 1e-4f);
  EXPECT_FLOAT_EQ(camera.data->fov.target, Field().GetScene()->currentSettings.fov);
  EXPECT_NE(camera.controlFlags & CameraController::kLookAtFrozen, 0u);

  // A closer one eases both distances; seen from the side, the yaw stays.
  camera.data->lookAt.Set(Vector3(0.0f, 1.0f, 0.0f));
  camera.data->eye.Set(Vector3(0.0f, 1.0f, -5.0f));
  camera.data->yaw.Set(Quat::Identity());
  camera.FrameCharas(list, 3.0f, 1.0f, 0);
  EXPECT_FLOAT_EQ(camera.data->distance.target, 3.0f);
  EXPECT_FLOAT_EQ(camera.charaDistance.target, 3.0f);
  EXPECT_NEAR(YawOf(camera.data->yaw.target), 0.0f, 1e-5f);
}

TEST_F(CameraFramingTest, FramingTheNearObjectLooksBetweenTheLeaderAndTheMarker) {
  CameraController& camera = WithLeader();
  Step();
  camera.controlFlags = 0;
  camera.charaDistance.Set(5.0f);
  camera.data->distance.Set(5.0f);
  camera.data->eye.Set(Vector3(-5.0f, 1.5f, 0.0f));
  const float fov = camera.data->fov.target;
  // No look point in reach: nothing.
  camera.FrameNearObject(3.0f, 1.0f, 0);
  EXPECT_FLOAT_EQ(camera.data->distance.target, 5.0f);
  EXPECT_EQ(camera.controlFlags, 0u);

  // The marker 1 up and 1 ahead of a point at (4, 0, 0) turned to +x stands at (5, 1, 0).
  tenvo::fieldmap::LookPoint point;
  vrx::Transform* transform = point.GetTransform();
  transform->position = Vector3(4.0f, 0.0f, 0.0f);
  transform->rotation = Quat::RotationY(vrx::kPi / 2.0f);
  transform->UpdateLocalMatrix();
  transform->worldMatrix = transform->localMatrix;
  point.markerPosition = Vector3(0.0f, 1.0f, 1.0f);
  Field().player.lookPoint = &point;
  const Vector3 head = vrx::PositionOf(leader_->headNode);
  camera.FrameNearObject(3.0f, 1.0f, 0);
  ExpectNear(camera.data->lookAt.target, (head + Vector3(5.0f, 1.0f, 0.0f)) * 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(camera.data->distance.target, 3.0f);
  EXPECT_NEAR(YawOf(camera.data->yaw.target), 120.0f * kDegree, 1e-3f);
  EXPECT_FLOAT_EQ(camera.data->fov.target, fov);
  EXPECT_NE(camera.controlFlags & CameraController::kLookAtFrozen, 0u);
  Field().player.lookPoint = nullptr;
}

TEST_F(CameraFramingTest, TheRotationBlendTurnsToTheNearestFreeHeading) {
  field_bench::MapDecl map;
  // A wall 2 behind the leader, 2 wide: blocked straight behind and at 22.5 degrees.
  map.blocks.push_back({Vector3(0.0f, 1.0f, -2.0f), Vector3(2.0f, 4.0f, 0.2f), 0x8});
  CameraController& camera = WithLeader(map);
  camera.placement = CameraController::kPlaceBehind;
  camera.Update(0.0f);
  const float before = YawOf(camera.data->yaw.current);
  camera.StartRotationBlend(1.0f, 0);
  EXPECT_NEAR(YawOf(camera.data->yaw.target) - before, 45.0f * kDegree, 1e-3f);
  EXPECT_FLOAT_EQ(camera.data->yaw.duration, 1.0f);
}

TEST_F(CameraFramingTest, TheFollowSpeedDefaultsByTheStoryAndTheBetweenTestNeedsThePointInFront) {
  CameraController& camera = WithLeader();
  camera.SetFollowSpeed(-1.0f, 0.0f, 0);
  EXPECT_FLOAT_EQ(camera.followSpeed.current, 7.0f);
  scripts_->SetScenarioFlag(4);
  camera.SetFollowSpeed(-1.0f, 2.0f, 0);
  EXPECT_FLOAT_EQ(camera.followSpeed.target, 16.0f);
  EXPECT_FLOAT_EQ(camera.followSpeed.duration, 2.0f);
  scripts_->ClearScenarioFlag(4);
  camera.SetFollowSpeed(3.0f, 0.0f, 0);
  EXPECT_FLOAT_EQ(camera.followSpeed.current, 3.0f);

  camera.data->eye.Set(Vector3(0.0f, 0.0f, -5.0f));
  camera.data->lookAt.Set(Vector3(0.0f, 0.0f, 0.0f));
  camera.lookPos = Vector3(0.0f, 0.0f, 0.0f);
  struct Case {
    Vector3 point;
    bool between;
  };
  const Case cases[] = {
      {Vector3(0.5f, 0.0f, -2.0f), true},    // in front, nearer than the look position
      {Vector3(0.0f, 0.0f, 2.0f), false},    // beyond it
      {Vector3(0.0f, 0.0f, -6.0f), false},   // behind the eye
      {Vector3(0.0f, 0.0f, -5.0f), false},   // on the eye
  };
  for (const Case& c : cases) EXPECT_EQ(camera.IsBetweenCameraAndLookAt(c.point), c.between) << c.point.z;
  // With fit targets the framed point counts instead of the look position.
  Actor* chara = Npc(10, Vector3(0.0f, 0.0f, -3.0f));
  camera.AddFitTarget(chara, 1.0f);
  camera.fitTargetLookAt = Vector3(0.0f, 0.0f, -3.0f);
  EXPECT_FALSE(camera.IsBetweenCameraAndLookAt(Vector3(0.0f, 0.0f, -2.0f)));
  EXPECT_TRUE(camera.IsBetweenCameraAndLookAt(Vector3(0.0f, 0.0f, -4.0f)));
}

}  // namespace
}  // namespace fieldmap_camera_framing_test
