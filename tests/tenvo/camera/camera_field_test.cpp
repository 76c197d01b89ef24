// The cameras on a loaded map: the field map drives camera slot 0 with collision on, and the
// orbit keeps the eye above the map's ground; the map lends its scene and field of view; a
// controller follows a chara's model node.
#include <gtest/gtest.h>

#include "camera/camera_field_link.h"
#include "camera/camera_manager.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace camera_field_test {
namespace {

using field_bench::kFrame;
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
  EXPECT_FLOAT_EQ(fov, Field().GetScene()->currentSettings.fov);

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

TEST_F(CameraFieldTest, TheLookAtPointFollowsAModelNodeUntilItsActorGoes) {
  LoadFlatMap();
  tenvo::chara::Actor* chara = MakeCharas({{5, tenvo::chara::kCharaKindNpc, Vector3(3.0f, 0.0f, 2.0f)}})[0];
  ASSERT_NE(chara, nullptr);
  chara->GetTransform()->rotation = vmath::Quat::RotationY(vrx::kPi / 2.0f);
  chara->RefreshTransform();
  Step();
  tenvo::camera::CameraData data;
  tenvo::camera::Controller controller;
  controller.data = &data;

  // A node the model lacks follows nothing.
  controller.Follow(chara, "NoSuchNode", Vector3(0.0f));
  EXPECT_EQ(controller.followActor, nullptr);

  const vrx::DAGNode* head = chara->GetModelInstance()->GetRoot()->Find("Head");
  ASSERT_NE(head, nullptr);
  controller.Follow(chara, "Head", Vector3(0.0f, 0.0f, 1.0f));
  controller.Update(kFrame);
  // The offset turns with the chara: +z in its frame is +x in the world.
  const Vector3 expected = vrx::PositionOf(head) + Vector3(1.0f, 0.0f, 0.0f);
  EXPECT_NEAR(data.lookAt.current.x, expected.x, 1e-4f);
  EXPECT_NEAR(data.lookAt.current.y, expected.y, 1e-4f);
  EXPECT_NEAR(data.lookAt.current.z, expected.z, 1e-4f);

  controller.OnActorRemoved(chara);
  EXPECT_EQ(controller.followActor, nullptr);
  EXPECT_EQ(controller.followNode, nullptr);
}

}  // namespace
}  // namespace camera_field_test
