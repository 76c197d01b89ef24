// The cameras on a loaded map: the field map drives camera slot 0 with collision on, and the
// orbit keeps the eye above the map's ground; the map lends its scene and field of view.
#include <gtest/gtest.h>

#include "camera/camera_field_link.h"
#include "camera/camera_manager.h"
#include "core/vrx_math.h"
#include "field_bench.h"
#include "fieldmap/fieldmap_manager.h"
#include "fieldmap/fieldmap_scene.h"

namespace camera_field_test {
namespace {

using vmath::Vector3;

class CameraFieldTest : public field_bench::FieldBench {};

TEST_F(CameraFieldTest, TheFieldCameraOrbitsSlotZeroAboveTheGround) {
  LoadFlatMap();
  cameras_.flags = tenvo::camera::Manager::kFlagUpdateEnabled;  // the slots drive the camera
  tenvo::fieldmap::CameraController& camera = Field().fieldCamera;
  EXPECT_EQ(cameras_.controllers[0], &camera);
  EXPECT_EQ(camera.data, &cameras_.slots[0]);
  EXPECT_TRUE(cameras_.slots[0].collision);
  EXPECT_FALSE(cameras_.slots[1].collision);
  EXPECT_EQ(tenvo::camera::FieldScene(), Field().GetScene());
  float fov = 0.0f;
  ASSERT_TRUE(tenvo::camera::FieldSceneFov(&fov));
  EXPECT_FLOAT_EQ(fov, Field().GetScene()->cameraFov);

  // Looking down from 1 unit up, a 5-unit orbit would put the eye below the ground.
  camera.MoveTo(Vector3(0.0f, 1.0f, 0.0f), 0.0f, 0);
  camera.Rotate(Vector3(-vrx::kPi / 4.0f, 0.0f, 0.0f), 0.0f, 0);
  Step();
  EXPECT_TRUE(camera.collisionActive);
  EXPECT_LT(camera.collisionDistance, 5.0f);
  EXPECT_GT(cameras_.camera.eye.y, 0.1f);
  EXPECT_NEAR(cameras_.camera.eye.x, 0.0f, 1e-5f);
  EXPECT_LT(cameras_.camera.eye.z, 0.0f);
  EXPECT_NEAR(cameras_.camera.target.y, 1.0f, 1e-5f);

  // Looking level, nothing is in the way.
  camera.Rotate(Vector3(0.0f), 0.0f, 0);
  Step();
  EXPECT_FALSE(camera.collisionActive);
  EXPECT_NEAR(cameras_.camera.eye.z, -5.0f, 0.001f);
}

}  // namespace
}  // namespace camera_field_test
