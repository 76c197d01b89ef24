// The event camera in camera slot 1 on the bench map: its placed and applied marks across slot
// changes, taking the field camera's view, and the two ways it hands its view back.
#include "fieldmap/camera/fieldmap_event_camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/vrx_math.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace fieldmap_event_camera_controller_test {
namespace {

using field_bench::kFrame;
using tenvo::camera::CameraData;
using tenvo::fieldmap::CameraController;
using tenvo::fieldmap::EventCameraController;
using vmath::Vector3;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class EventCameraTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadFlatMap();
    leader_ = MakeCharas({{1, tenvo::chara::kCharaKindPlayer, Vector3(0.0f, 0.0f, 0.0f)}})[0];
    ASSERT_NE(leader_, nullptr);
    Field().player.chara = leader_;
    cameras_.flags = tenvo::camera::Manager::kFlagUpdateEnabled;  // the slots drive the camera
  }
  // The event camera current and free, looking from `eye` at `lookAt` with a field of view.
  EventCameraController& EventView(const Vector3& eye, const Vector3& lookAt, float fov) {
    EventCameraController& camera = Field().eventCamera;
    cameras_.ChangeCamera(1);
    camera.SetMode(CameraData::kModeFree);
    camera.MoveTo(lookAt, 0.0f, 0);
    camera.MoveEyeTo(eye, 0.0f, 0);
    camera.SetFov(fov, 0.0f, 0);
    cameras_.Update(0.0f, 1);
    return camera;
  }

  tenvo::chara::Actor* leader_ = nullptr;
};

TEST_F(EventCameraTest, OnlyAPositioningCallSinceTheSlotBecameCurrentMarksTheCameraSet) {
  EventCameraController& camera = Field().eventCamera;
  EXPECT_EQ(cameras_.controllers[1], &camera);
  EXPECT_EQ(camera.data, &cameras_.slots[1]);
  EXPECT_FALSE(cameras_.slots[1].collision);
  camera.cameraSet = camera.cameraApplied = true;  // left from an earlier event

  cameras_.ChangeCamera(1);
  cameras_.Update(kFrame, 1);
  EXPECT_FALSE(camera.cameraSet);
  EXPECT_FALSE(camera.cameraApplied);

  // The mode alone places the camera; the next update applies it.
  camera.SetMode(CameraData::kModeFree);
  EXPECT_TRUE(camera.cameraSet);
  EXPECT_FALSE(camera.cameraApplied);
  cameras_.Update(kFrame, 1);
  EXPECT_TRUE(camera.cameraApplied);

  // Slot 1 made current again while current changes nothing; going through slot 0 clears both.
  cameras_.ChangeCamera(1);
  EXPECT_TRUE(camera.cameraSet);
  EXPECT_TRUE(camera.cameraApplied);
  cameras_.ChangeCamera(0);
  cameras_.ChangeCamera(1);
  EXPECT_FALSE(camera.cameraSet);
  EXPECT_FALSE(camera.cameraApplied);

  // A key recorded into a path counts as placing.
  camera.BeginPath();
  camera.RotateYawTo(vmath::Quat::RotationY(1.0f), 0.0f, 0);
  EXPECT_TRUE(camera.cameraSet);
}

TEST_F(EventCameraTest, AnEventTakesTheFieldCamerasView) {
  CameraController& field = Field().fieldCamera;
  field.Rotate(Vector3(0.0f, vrx::kPi / 2.0f, 0.0f), 0.0f, 0);
  field.MoveTo(Vector3(2.0f, 1.0f, 0.0f), 0.0f, 0);
  field.SetDistance(4.0f, 0.0f, 0);
  field.SetFov(0.8f, 0.0f, 0);
  static_cast<tenvo::camera::Controller&>(field).Update(0.0f);
  cameras_.ChangeCamera(1);
  EventCameraController& camera = Field().eventCamera;
  camera.TakeView(field);
  ExpectNear(cameras_.slots[1].lookAt.current, Vector3(2.0f, 1.0f, 0.0f), 1e-5f);
  ExpectNear(cameras_.slots[1].eye.current, Vector3(-2.0f, 1.0f, 0.0f), 1e-4f);
  EXPECT_NEAR(cameras_.slots[1].distance.current, 4.0f, 1e-4f);
  EXPECT_FLOAT_EQ(cameras_.slots[1].fov.current, 0.8f);
  EXPECT_TRUE(camera.cameraApplied);
}

TEST_F(EventCameraTest, AHandOverContinuesTheEventViewAndEasesTheFovBackToTheMaps) {
  Field().GetScene()->currentSettings.fov = 0.9f;
  const Vector3 eye(3.0f, 4.0f, -6.0f);
  const Vector3 lookAt(1.0f, 2.0f, 2.0f);
  EventCameraController& camera = EventView(eye, lookAt, 0.5f);
  CameraController& field = Field().fieldCamera;
  field.placement = CameraController::kPlaceBehind;
  field.resetBlend.Set(0.5f);

  camera.HandBack(field, true);
  EXPECT_EQ(cameras_.currentSlot, 0u);
  const CameraData& view = cameras_.slots[0];
  EXPECT_EQ(view.mode, CameraData::kModeOrbit);
  ExpectNear(view.lookAt.current, lookAt, 1e-4f);
  EXPECT_NEAR(view.distance.current, vmath::Length(lookAt - eye), 1e-4f);
  // The free event camera's direction, seen in the camera, becomes the orbit's.
  ExpectNear(view.eye.current, eye, 1e-3f);
  EXPECT_FLOAT_EQ(view.fov.current, 0.5f);
  EXPECT_FLOAT_EQ(view.fov.target, 0.9f);
  EXPECT_FLOAT_EQ(view.fov.duration, 0.5f);
  EXPECT_EQ(field.placement, CameraController::kPlaceNone);
  EXPECT_FLOAT_EQ(field.resetBlend.current, 0.0f);
  EXPECT_FLOAT_EQ(field.userYaw.y, view.yaw.current.y);
  EXPECT_FLOAT_EQ(field.userPitch.x, view.pitch.current.x);
}

TEST_F(EventCameraTest, WithoutAHandOverTheFieldCameraKeepsOnlyTheRotation) {
  EventCameraController& camera = Field().eventCamera;
  cameras_.ChangeCamera(1);
  camera.Rotate(Vector3(0.2f, 1.0f, 0.0f), 0.0f, 0);
  camera.MoveTo(Vector3(8.0f, 1.0f, 8.0f), 0.0f, 0);
  cameras_.Update(0.0f, 1);
  CameraController& field = Field().fieldCamera;
  field.collisionActive = true;

  camera.HandBack(field, false);
  const CameraData& view = cameras_.slots[0];
  const Vector3 angles = field.GetEulerAngles();
  EXPECT_NEAR(angles.x, 0.2f, 1e-4f);
  EXPECT_NEAR(angles.y, 1.0f, 1e-4f);
  EXPECT_NEAR(view.yaw.current.y, field.userYaw.y, 1e-6f);  // kept, not reset behind the leader
  EXPECT_FALSE(field.collisionActive);
  // Placed at the leader's look position rather than at the event's look-at point.
  EXPECT_LT(vmath::Length(view.lookAt.current - leader_->GetTransform()->position), 3.0f);

  // A free event camera whose camera has no direction (eye on target) hands over its own angles.
  camera.SetMode(CameraData::kModeFree);
  camera.Rotate(Vector3(0.0f, -0.5f, 0.0f), 0.0f, 0);
  cameras_.ChangeCamera(1);
  SetCamera(Vector3(1.0f, 1.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f));
  camera.HandBack(field, false);
  EXPECT_NEAR(field.GetEulerAngles().y, -0.5f, 1e-4f);
  EXPECT_TRUE(std::isfinite(cameras_.slots[0].eye.current.x));
}

}  // namespace
}  // namespace fieldmap_event_camera_controller_test
