// The ground material a party chara feels through its interaction sphere, in a running field: the
// leader walks from plain ground onto a patch of material 140 while the field is drawn every
// frame; the scene renderer hands the leader's sphere to the instance culling and reads the
// culling's answer back. The test plays the GPU: its culling marks the spheres over the patch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/input/input_records.h"
#include "datatable/world/datatable_scene.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/player/fieldmap_player.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/visibility/graphics_instance_feedback.h"
#include "platform/d3d11/d3d11_environment.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/graphics/graphics_draw_log.h"

namespace chara_ground_material_test {
namespace {

using tenvo::chara::Actor;
using tenvo::fieldmap::Player;
using vmath::Vector3;

constexpr uint32_t kLeaderId = 1;
constexpr int32_t kGroundMaterial = 7;
constexpr int32_t kGroundSound = 107;
constexpr int32_t kPatchSound = 140;
// The patch: z from 4 on, over the whole width of the map.
constexpr float kPatchStartZ = 4.0f;
constexpr uint32_t kContact140 = 0x2000000;

uint8_t NoActions(int32_t) { return 0; }

class GroundMaterialTest : public field_bench::FieldBench {
 protected:
  GroundMaterialTest() { rendering_ = true; }

  void SetUp() override {
    FieldBench::SetUp();
    LoadSoundEffects({kGroundSound, kPatchSound});
    std::vector<table_test::Row> rows;
    for (const int32_t material : {kGroundMaterial, 140}) {
      table_test::Row row;
      row.I32(0, material).I32(4, 0).Str(8, std::to_string(material == 140 ? kPatchSound : kGroundSound));
      row.I32(16, 1).I32(20, 0).Str(24, "").I32(32, 0);
      rows.push_back(row);
    }
    LoadRows(tenvo::datatable::kHolderCollisionInfo, "CollisionFootStepInfo",
             sizeof(tenvo::datatable::CollisionFootStepInfo), rows);
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}}});
    LoadFlatMap();
    leader_ = MakeChara(kLeaderId);
    ASSERT_NE(leader_, nullptr);
    EnterField();
    const tenvo::fieldmap::CameraInputLink link = {&NoActions, &NoActions, nullptr};
    tenvo::fieldmap::InstallCameraInputLink(&link);
    // Seen from behind and above, the stick pushed away walks the leader along +z.
    SetCamera(Vector3(0.0f, 5.0f, -10.0f), Vector3(0.0f, 0.0f, 0.0f));
    Field().player.SetChara(leader_);
    Field().player.ResetState();
    Field().player.SetControlEnabled(true);
    Step();
  }
  void TearDown() override {
    tenvo::fieldmap::InstallCameraInputLink(nullptr);
    input_.leftStick = vrx::InputVector{};
    FieldBench::TearDown();
  }

  // One frame of play, drawn; the GPU then culls the frame's spheres against the patch and
  // finishes its work.
  void Frame() {
    Step();
    RenderFrame();
    tenvo::graphics::InstanceCollisionFeedback* feedback = Field().sceneRenderer.GetCollisionFeedback();
    uint32_t frame = 0;
    vrx::GPUBuffer* const* slots = feedback != nullptr ? feedback->GetSignalledBuffers(&frame) : nullptr;
    if (slots != nullptr) {
      const uint32_t* colliders = graphics_test::BufferWords(Field().sceneRenderer.GetColliderBuffer());
      uint32_t* found = graphics_test::BufferWords(slots[frame % tenvo::graphics::InstanceCollisionFeedback::kSlotCount]);
      for (uint32_t i = 0; i < tenvo::graphics::InstanceCollisionFeedback::kValueCount; ++i) {
        float centre[4];
        std::memcpy(centre, colliders + 8 * i, sizeof centre);
        if (centre[3] > 0.0f && centre[2] + centre[3] >= kPatchStartZ) found[i] |= kContact140;
      }
    }
    plat::d3d11::Environment::Get().AdvanceGpu();
  }
  // The leader's move over one frame along z.
  float FrameMove() {
    const float before = leader_->GetTransform()->position.z;
    Frame();
    return leader_->GetTransform()->position.z - before;
  }
  // The sound of a footstep where the leader stands, on ground of material 7.
  int32_t FootstepSound() {
    float height = 0.0f;
    leader_->ProbeGround(leader_->GetTransform()->position, &height, 1.0f, &leader_->groundHit);
    if (leader_->groundHit.groundCollider == nullptr) return -1;
    leader_->groundHit.groundCollider->attribute = kGroundMaterial;
    ClearSoundEffects();
    Actor::AnimationEvent event;
    leader_->PlayAnimationEvent(event);
    const std::vector<int32_t> played = SoundEffects();
    return played.empty() ? 0 : played.back();
  }

  Actor* leader_ = nullptr;
};

TEST_F(GroundMaterialTest, OnGroundOfMaterial140TheLeaderSlowsTo65HundredthsAndStepsWithItsSound) {
  ASSERT_NE(Field().sceneRenderer.GetCollisionFeedback(), nullptr);
  input_.leftStick = vrx::InputVector{0.0f, -1.0f};
  // Up to full running speed on plain ground.
  for (int i = 0; i < 30; ++i) Frame();
  ASSERT_LT(leader_->GetTransform()->position.z + 0.5f, kPatchStartZ);
  const float plain = FrameMove();
  ASSERT_GT(plain, 0.0f);
  EXPECT_EQ(leader_->interactionSphere.contactBits, 0u);
  EXPECT_EQ(FootstepSound(), kGroundSound);
  // Onto the patch: the answer arrives a few frames after the sphere reached it.
  int frames = 0;
  while (leader_->interactionSphere.contactBits == 0 && frames < 60) {
    Frame();
    ++frames;
  }
  ASSERT_EQ(leader_->interactionSphere.contactBits, kContact140) << "after " << frames << " frames";
  EXPECT_GE(leader_->GetTransform()->position.z + 0.5f, kPatchStartZ);
  EXPECT_NEAR(FrameMove(), plain * 0.65f, plain * 1e-3f);
  EXPECT_EQ(FootstepSound(), kPatchSound);
}

}  // namespace
}  // namespace chara_ground_material_test
