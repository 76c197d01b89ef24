// A chara seen and drawn on the field bench: the occlusion queries read from a ring whose slot
// states and answers the test sets, the fades and culling, the shader fade range, and the
// footsteps animation events play by the ground's material.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/audio/engine/audio.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/vfx/vfx_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_scene.h"
#include "datatable/world/datatable_sound.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "chara/model/chara_effect_controller.h"
#include "tenvo/support/field/field_bench.h"
#include "camera/camera_controller.h"
#include "chara/actor/chara_links.h"
#include "core/graphics/light.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/visibility/graphics_occlusion_query.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "scenario/scenario_flags.h"
#include "core/script/script_value.h"
#include "script/manager/script_manager.h"
#include "support/audio_test_engine.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace chara_draw_test {
namespace {

using tenvo::chara::Actor;
using Ring = tenvo::graphics::OcclusionQueryRenderer;
using field_bench::kFrame;

constexpr uint32_t kNoQuery = 0xFFFFFFFFu;
constexpr uint32_t kScenarioFlagNoFades = 20;
constexpr uint32_t kWorkNearFadeScale = 181;

class CharaDrawTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadFlatMap();
    // The ring as the renderer keeps it, each slot with its label; the test plays the GPU.
    ring_.Initialize(nullptr);
    auto* device = static_cast<vrx::RenderDeviceDX11*>(vrx::RenderDevice::GetInstance());
    for (uint32_t i = 0; i < Ring::kSlotCount; ++i) device->CreateDispatchLabel(&ring_.GetSlot(i).label);
    accumulator_.meshBatch = &batch_;
    accumulator_.occlusionQuery = &ring_;
    SetCamera(vmath::Vector3(0.0f, 1.0f, 8.0f), vmath::Vector3(0.0f, 1.0f, 0.0f));
    SetNearFadeScale(1.0f);
    fieldLink_ = tenvo::chara::GetFieldLink();
  }
  void TearDown() override {
    scripts_->ClearScenarioFlag(kScenarioFlagNoFades);
    tenvo::chara::InstallFieldLink(&fieldLink_);
    ring_.Finalize();
    FieldBench::TearDown();
  }

  // The running event's mode the charas read, through the field's link otherwise as it is.
  void SetEventMode(int32_t mode) {
    g_eventMode = mode;
    tenvo::chara::FieldLink link = fieldLink_;
    link.eventMode = [] { return g_eventMode; };
    tenvo::chara::InstallFieldLink(&link);
  }
  // Whether one visibility step, from a full near fade, starts to fade the chara out.
  static bool StartsToFade(Actor* chara) {
    chara->nearFade = 1.0f;
    chara->UpdateVisibility(kFrame);
    return chara->nearFade < 1.0f;
  }
  static void Place(Actor* chara, const vmath::Vector3& position) {
    chara->GetTransform()->position = position;
    chara->RefreshTransform();
  }
  // Six planes around a box (inside where a x + b y + c z + d >= 0).
  static void BoxPlanes(const vmath::Vector3& low, const vmath::Vector3& high, vmath::Vector4* planes) {
    planes[0] = vmath::Vector4(1.0f, 0.0f, 0.0f, -low.x);
    planes[1] = vmath::Vector4(-1.0f, 0.0f, 0.0f, high.x);
    planes[2] = vmath::Vector4(0.0f, 1.0f, 0.0f, -low.y);
    planes[3] = vmath::Vector4(0.0f, -1.0f, 0.0f, high.y);
    planes[4] = vmath::Vector4(0.0f, 0.0f, 1.0f, -low.z);
    planes[5] = vmath::Vector4(0.0f, 0.0f, -1.0f, high.z);
  }

  static inline int32_t g_eventMode = 0;

  // The system's near-fade scale, which a map change sets to 1.
  static void SetNearFadeScale(float scale) {
    tenvo::scenario::SetGlobalWork(kWorkNearFadeScale, vrx::script::Value::FromFloat(scale).GetWord());
  }
  Actor* Chara(uint32_t id = 5, uint32_t kind = tenvo::chara::kCharaKindNpc) {
    DeclareCharas({{id, kind}});
    Actor* chara = MakeChara(id);
    if (chara != nullptr) chara->UpdateModel(kFrame);
    return chara;
  }
  // One gathering of the chara; whether it was drawn.
  bool Draw(Actor* chara) {
    batch_.Clear();
    chara->Accumulate(&accumulator_);
    return !batch_.GetHolders().IsEmpty();
  }
  // The GPU finished the slot of `frame` with these answers for its first boxes.
  void Answer(uint32_t frame, const std::vector<uint32_t>& answers) {
    Ring::Slot& slot = ring_.GetSlot(frame);
    slot.frameId = frame;
    slot.state = Ring::kReady;
    for (uint32_t i = 0; i < answers.size(); ++i) slot.resultCopy[i] = answers[i];
    slot.result = slot.resultCopy;
  }
  // The renderer's step to the next frame: this frame's boxes dispatched.
  void NextFrame() {
    Ring::Slot& slot = ring_.GetSlot(ring_.GetRingCounter());
    slot.frameId = ring_.GetRingCounter();
    slot.state = Ring::kDispatched;
    slot.requestCount = 0;
    ring_.SetRingCounter(ring_.GetRingCounter() + 1);
  }

  Ring ring_;
  vrx::MeshBatch batch_;
  tenvo::graphics::SceneAccumulator accumulator_;
  tenvo::chara::FieldLink fieldLink_;
};

TEST_F(CharaDrawTest, AQueryIsAnsweredFramesLateAndHidesTheCharaOnlyWhenTheAnswerSaysSo) {
  Actor* chara = Chara();
  ASSERT_NE(chara, nullptr);
  ASSERT_FALSE(chara->modelInstance->GetMeshInstances().IsEmpty());
  EXPECT_TRUE(Draw(chara));
  EXPECT_EQ(chara->occlusionQuery, 0u);  // frame 0, box 0
  EXPECT_EQ(ring_.GetSlot(0).requestCount, 1u);
  // Pending: the last decision stands and nothing more is asked.
  NextFrame();
  EXPECT_TRUE(Draw(chara));
  EXPECT_EQ(chara->occlusionQuery, 0u);
  // Hidden: not drawn, asked again in the current frame.
  Answer(0, {1});
  EXPECT_FALSE(Draw(chara));
  EXPECT_TRUE(chara->occluded);
  EXPECT_EQ(chara->occlusionQuery, 1u << 16);
  NextFrame();
  Answer(1, {0});
  EXPECT_TRUE(Draw(chara));
  EXPECT_FALSE(chara->occluded);

  // With the ring switched off the query is forgotten and the chara drawn.
  chara->occluded = true;
  ring_.SetEnabled(false);
  EXPECT_TRUE(Draw(chara));
  EXPECT_EQ(chara->occlusionQuery, kNoQuery);
  EXPECT_FALSE(chara->occluded);
  ring_.SetEnabled(true);
  // Flags 0x10 and 0x20 skip the queries.
  for (uint32_t flags : {0x10u, 0x20u}) {
    chara->charaFlags |= flags;
    chara->occluded = true;
    const uint32_t boxes = ring_.GetSlot(ring_.GetRingCounter()).requestCount;
    EXPECT_TRUE(Draw(chara)) << flags;
    EXPECT_EQ(ring_.GetSlot(ring_.GetRingCounter()).requestCount, boxes);
    EXPECT_EQ(chara->occlusionQuery, kNoQuery);
    chara->charaFlags &= ~flags;
  }
}

TEST_F(CharaDrawTest, The513thBoxOfAFrameIsNotAskedAndOnlyAnEarlierHiddenAnswerKeepsTheCharaOut) {
  Actor* chara = Chara();
  ASSERT_NE(chara, nullptr);
  const float box[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // Frame 1 takes 512 boxes of others first.
  NextFrame();
  for (uint32_t i = 0; i < Ring::kRequestsPerSlot; ++i) ASSERT_NE(ring_.Submit(box, box), Ring::kNoTicket);
  chara->occlusionQuery = kNoQuery;
  EXPECT_TRUE(Draw(chara));
  EXPECT_EQ(chara->occlusionQuery, kNoQuery);
  EXPECT_EQ(ring_.GetSlot(1).requestCount, Ring::kRequestsPerSlot);

  // An earlier answer that hid it keeps it out while no new query can be asked.
  ring_.GetSlot(0).requestCount = 1;
  chara->occlusionQuery = 0;
  Answer(0, {1});
  EXPECT_FALSE(Draw(chara));
  EXPECT_EQ(chara->occlusionQuery, kNoQuery);
  EXPECT_FALSE(Draw(chara));
}

TEST_F(CharaDrawTest, AFadedOutCharaIsNeitherQueriedNorDrawn) {
  Actor* chara = Chara();
  ASSERT_NE(chara, nullptr);
  // Beyond the distance it is seen within (100 without settings), it fades by 4 x dt.
  chara->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, -150.0f);
  chara->RefreshTransform();
  chara->UpdateModel(kFrame);
  chara->UpdateVisibility(kFrame);
  EXPECT_NEAR(chara->distanceFade, 1.0f - 4.0f * kFrame, 1e-5f);
  for (int i = 0; i < 15; ++i) chara->UpdateVisibility(kFrame);
  EXPECT_EQ(chara->distanceFade, 0.0f);
  EXPECT_FALSE(Draw(chara));
  EXPECT_TRUE(chara->culled);
  EXPECT_EQ(ring_.GetSlot(0).requestCount, 0u);
  EXPECT_EQ(chara->occlusionQuery, kNoQuery);
  // Back within it, it fades in and is drawn again.
  chara->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 0.0f);
  chara->RefreshTransform();
  chara->UpdateModel(kFrame);
  chara->UpdateVisibility(kFrame);
  EXPECT_TRUE(Draw(chara));
  EXPECT_GT(chara->distanceFade, 0.0f);
  // Out of the view it is culled: no query, not drawn.
  SetCamera(vmath::Vector3(0.0f, 1.0f, 8.0f), vmath::Vector3(0.0f, 1.0f, 16.0f));
  const uint32_t boxes = ring_.GetSlot(0).requestCount;
  EXPECT_FALSE(Draw(chara));
  EXPECT_TRUE(chara->culled);
  EXPECT_EQ(ring_.GetSlot(0).requestCount, boxes);
}

TEST_F(CharaDrawTest, ScenarioFlag20MakesTheNearFadeJumpAndTurnsTheShaderFadeRangeOff) {
  Actor* chara = Chara();
  ASSERT_NE(chara, nullptr);
  // The bench model's meshes give no bounds: the chara is the point at its feet.
  const vmath::Vector3 centre = chara->GetTransform()->position;
  const vmath::Vector3 near = centre + vmath::Vector3(0.0f, 0.0f, 0.2f);
  const vmath::Vector3 far(0.0f, 1.0f, 8.0f);
  // Without the flag the fade eases (the camera within 0.3, the clip plane nearer).
  SetCamera(near, centre);
  ASSERT_LT(cameras_.camera.nearClip, 0.2f);
  chara->UpdateVisibility(kFrame);
  EXPECT_NEAR(chara->nearFade, 1.0f - 4.0f * kFrame, 1e-5f);
  SetCamera(far, centre);
  chara->UpdateVisibility(kFrame);
  EXPECT_EQ(chara->nearFade, 1.0f);
  // With it the fade jumps.
  scripts_->SetScenarioFlag(kScenarioFlagNoFades);
  SetCamera(near, centre);
  chara->UpdateVisibility(kFrame);
  EXPECT_EQ(chara->nearFade, 0.0f);
  EXPECT_TRUE(chara->culled);
  SetCamera(far, centre);
  chara->UpdateVisibility(kFrame);
  EXPECT_EQ(chara->nearFade, 1.0f);

  // The fade range reaches the shaders only without the flag.
  chara->fadeRange[0] = 2.0f;
  chara->fadeRange[1] = 6.0f;
  const vrx::MeshInstance* mesh = chara->modelInstance->GetMeshInstances()[0];
  const vmath::Vector3 light(0.0f, -1.0f, 0.0f);
  chara->ApplyMaterialParams(vmath::Vector4(1.0f, 1.0f, 1.0f, 0.5f), vmath::Vector3(0.0f, 0.0f, 0.0f), 0.25f, light);
  EXPECT_EQ(mesh->shadingA.x, -1.0f);
  EXPECT_EQ(mesh->shadingA.y, 1.0f);
  EXPECT_EQ(mesh->shadingA.w, 0.25f);
  EXPECT_EQ(mesh->color.w, 0.5f);
  EXPECT_EQ(mesh->addColor.z, -1.0f);
  scripts_->ClearScenarioFlag(kScenarioFlagNoFades);
  chara->ApplyMaterialParams(vmath::Vector4(1.0f, 1.0f, 1.0f, 0.5f), vmath::Vector3(0.0f, 0.0f, 0.0f), 0.25f, light);
  EXPECT_EQ(mesh->shadingA.x, 2.0f);
  EXPECT_EQ(mesh->shadingA.y, 0.25f);
}

// How near the camera may come before a chara fades: the system's scale for all but the player
// (for the player too in event mode 1), and nothing for the others in the first-person view.
TEST_F(CharaDrawTest, TheNearRadiusTakesTheSystemScaleAndLeavesOthersOutOfTheFirstPersonView) {
  Actor* chara = Chara();
  ASSERT_NE(chara, nullptr);
  // The bench model's meshes give no bounds: the chara is the point at its feet.
  const vmath::Vector3 feet = chara->GetTransform()->position;
  using tenvo::chara::kCharaKindMenu;
  using tenvo::chara::kCharaKindMonster;
  using tenvo::chara::kCharaKindNpc;
  using tenvo::chara::kCharaKindPlayer;
  const struct {
    uint32_t kind;
    float scale;
    bool firstPerson;
    int32_t eventMode;
    float distance;
    bool fades;
  } cases[] = {
      {kCharaKindNpc, 1.0f, false, 0, 0.2f, true},     {kCharaKindNpc, 0.5f, false, 0, 0.2f, false},
      {kCharaKindNpc, 2.0f, false, 0, 0.5f, true},     {kCharaKindPlayer, 0.5f, false, 0, 0.2f, true},
      {kCharaKindPlayer, 4.0f, false, 1, 0.3f, true},  {kCharaKindPlayer, 4.0f, false, 3, 0.3f, false},
      {kCharaKindNpc, 1.0f, true, 0, 0.2f, false},     {kCharaKindMonster, 1.0f, true, 0, 0.2f, false},
      {kCharaKindPlayer, 1.0f, true, 0, 0.2f, true},   {kCharaKindMenu, 1.0f, true, 0, 0.2f, true},
  };
  for (const auto& c : cases) {
    chara->kind = c.kind;
    SetNearFadeScale(c.scale);
    Field().fieldCamera.controlFlags = c.firstPerson ? tenvo::fieldmap::CameraController::kFirstPerson : 0u;
    SetEventMode(c.eventMode);
    SetCamera(feet + vmath::Vector3(0.0f, 0.0f, c.distance), feet);
    EXPECT_EQ(StartsToFade(chara), c.fades) << c.kind << " " << c.scale << " " << c.firstPerson << " " << c.eventMode;
  }
  Field().fieldCamera.controlFlags = 0;
}

// Near-fade mode 2 fades a chara whose middle stands in the camera's collision, however far the
// camera is; the other modes leave it.
TEST_F(CharaDrawTest, InNearFadeMode2ACharaInTheCamerasCollisionFadesFromAfar) {
  field_bench::MapDecl map;
  map.blocks = {{vmath::Vector3(4.0f, 2.0f, 0.0f), vmath::Vector3(1.0f, 1.0f, 1.0f), 0x8}};  // camera collision
  LoadFlatMap(map);
  Actor* chara = Chara();
  ASSERT_NE(chara, nullptr);
  SetCamera(vmath::Vector3(0.0f, 2.0f, 8.0f), vmath::Vector3(2.0f, 2.0f, 0.0f));
  const struct {
    int32_t mode;
    vmath::Vector3 at;
    bool fades;
  } cases[] = {{2, {4.0f, 2.0f, 0.0f}, true}, {2, {0.0f, 2.0f, 0.0f}, false}, {0, {4.0f, 2.0f, 0.0f}, false}};
  for (const auto& c : cases) {
    chara->nearFadeMode = c.mode;
    Place(chara, c.at);
    EXPECT_EQ(StartsToFade(chara), c.fades) << c.mode << " " << c.at.x;
  }
}

// While the field's extra view box is active it decides what is seen in place of the camera; the
// NPC the field camera follows is culled while the camera is out of its orbit modes.
TEST_F(CharaDrawTest, TheExtraViewBoxStandsInForTheViewAndTheFollowedNpcIsCulledOutsideTheOrbitModes) {
  Actor* chara = Chara();
  ASSERT_NE(chara, nullptr);
  chara->UpdateVisibility(kFrame);
  EXPECT_FALSE(chara->culled);
  auto& box = Field().extraViewBox;
  BoxPlanes(vmath::Vector3(5.0f, -10.0f, -10.0f), vmath::Vector3(7.0f, 10.0f, 10.0f), box.planes);
  box.active = true;
  chara->UpdateVisibility(kFrame);
  EXPECT_TRUE(chara->culled);  // in the camera's view, outside the box
  BoxPlanes(vmath::Vector3(-1.0f, -1.0f, -1.0f), vmath::Vector3(1.0f, 1.0f, 1.0f), box.planes);
  SetCamera(vmath::Vector3(0.0f, 1.0f, 8.0f), vmath::Vector3(0.0f, 1.0f, 16.0f));
  chara->UpdateVisibility(kFrame);
  EXPECT_FALSE(chara->culled);  // inside the box, behind the camera
  box.active = false;
  chara->UpdateVisibility(kFrame);
  EXPECT_TRUE(chara->culled);

  SetCamera(vmath::Vector3(0.0f, 1.0f, 8.0f), vmath::Vector3(0.0f, 1.0f, 0.0f));
  tenvo::fieldmap::CameraController& camera = Field().fieldCamera;
  ASSERT_NE(camera.data, nullptr);
  camera.followActor = chara;
  const struct {
    uint32_t kind;
    int32_t mode;
    bool culled;
  } cases[] = {{tenvo::chara::kCharaKindNpc, 0, false},   {tenvo::chara::kCharaKindNpc, 1, true},
               {tenvo::chara::kCharaKindNpc, 20, false},  {tenvo::chara::kCharaKindNpc, 21, false},
               {tenvo::chara::kCharaKindNpc, 22, true},   {tenvo::chara::kCharaKindPlayer, 1, false}};
  for (const auto& c : cases) {
    chara->kind = c.kind;
    camera.data->mode = c.mode;
    chara->UpdateVisibility(kFrame);
    EXPECT_EQ(chara->culled, c.culled) << c.kind << " " << c.mode;
  }
  camera.followActor = nullptr;
  camera.data->mode = tenvo::camera::CameraData::kModeOrbit;
}

TEST_F(CharaDrawTest, AnEnabledPointLightSitsAtItsOffsetInTheCharasColourAmongTheFramesLights) {
  Actor* chara = Chara();
  ASSERT_NE(chara, nullptr);
  Place(chara, vmath::Vector3(2.0f, 0.0f, 0.0f));
  chara->SetPointLightColor(vmath::Vector3(1.0f, 0.5f, 0.0f), 0.0f, vrx::kEasingLinear);
  chara->pointLight.offset = vmath::Vector3(0.0f, 1.0f, 0.0f);
  chara->UpdateModel(kFrame);
  EXPECT_TRUE(Draw(chara));
  EXPECT_TRUE(accumulator_.lights.pointLights.IsEmpty());  // off
  chara->pointLightEnabled = true;
  chara->UpdateModel(kFrame);
  EXPECT_TRUE(Draw(chara));
  ASSERT_EQ(accumulator_.lights.pointLights.GetCount(), 1u);
  const vrx::PointLight* light = accumulator_.lights.pointLights[0].light;
  EXPECT_EQ(light, &chara->pointLight.light);
  EXPECT_EQ(light->position.x, 2.0f);
  EXPECT_EQ(light->position.y, 1.0f);
  EXPECT_EQ(light->position.z, 0.0f);
  EXPECT_EQ(light->color.y, 0.5f);
  EXPECT_EQ(light->color.z, 0.0f);
  EXPECT_TRUE(light->active);
  EXPECT_GT(light->GetIntensityScale(), 0.0f);  // fading in for the camera
}

TEST(CharaAnimationEvents, AnEventFiresWhenTheClipTimePassesItEitherWay) {
  const struct {
    float time, last, t, speed;
    bool due;
  } cases[] = {
      // Forward: [last, t).
      {0.5f, 0.45f, 0.55f, 1.0f, true},
      {0.5f, 0.5f, 0.6f, 1.0f, true},
      {0.5f, 0.4f, 0.5f, 1.0f, false},
      {0.5f, 0.55f, 0.6f, 1.0f, false},
      // Forward across the loop point.
      {0.0f, 0.95f, 0.05f, 1.0f, true},
      {0.98f, 0.95f, 0.05f, 1.0f, true},
      {0.5f, 0.95f, 0.05f, 1.0f, false},
      // Backward: (t, last], and across the start up to the clip's length.
      {0.5f, 0.55f, 0.45f, -1.0f, true},
      {0.5f, 0.6f, 0.5f, -1.0f, false},
      {0.02f, 0.05f, 0.95f, -1.0f, true},
      {0.98f, 0.05f, 0.95f, -1.0f, true},
      {1.5f, 0.05f, 0.95f, -1.0f, false},
      {0.5f, 0.05f, 0.95f, 0.0f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Actor::IsAnimationEventDue(c.time, c.last, c.t, c.speed, 1.0f), c.due)
        << c.time << " " << c.last << " " << c.t << " " << c.speed;
  }
}

class CharaFootstepTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadFlatMap();
    LoadSoundEffects({101, 103, 104, 130, 140, 201});
    // Material 7: set 0 and set 3 (two sounds and an effect-less entry); 130 and 140; material 12
    // with a second entry; material 13 with a sound heard within 5.
    std::vector<table_test::Row> rows;
    const struct {
      int32_t material, set;
      const char* sounds;
      int32_t count;
      const char* second;
    } steps[] = {{7, 0, "101", 1, ""},   {7, 3, "103, 104", 2, ""}, {130, 0, "130", 1, ""}, {140, 0, "140", 1, ""},
                 {9, 2, "201", 1, ""},   {12, 0, "101", 1, "103"},  {13, 0, "105", 1, ""}};
    for (const auto& s : steps) {
      table_test::Row row;
      row.I32(0, s.material).I32(4, s.set).Str(8, s.sounds).I32(16, s.count).I32(20, 0).Str(24, s.second);
      row.I32(32, s.second[0] != '\0' ? 1 : 0);
      rows.push_back(row);
    }
    std::vector<table_test::Row> sounds;
    for (const int32_t id : {101, 103, 104, 105, 130, 140, 201}) {
      table_test::Row row;
      row.U32(0, static_cast<uint32_t>(id)).Str(8, "se_" + std::to_string(id)).F32(28, id == 105 ? kRange105 : 0.0f);
      sounds.push_back(row);
    }
    LoadRows(tenvo::datatable::kHolderSE, "SETableData", sizeof(tenvo::datatable::SETableData), sounds);
    LoadRows(tenvo::datatable::kHolderCollisionInfo, "CollisionFootStepInfo",
             sizeof(tenvo::datatable::CollisionFootStepInfo), rows);
  }
  Actor* Standing(uint32_t kind) {
    DeclareCharas({{5, kind}});
    Actor* chara = MakeChara(5);
    if (chara == nullptr) return nullptr;
    float height = 0.0f;
    chara->ProbeGround(chara->GetTransform()->position, &height, 1.0f, &chara->groundHit);
    if (chara->groundHit.groundCollider != nullptr) chara->groundHit.groundCollider->attribute = 7;
    return chara;
  }
  // The camera's eye for the charas' distance and for their line of sight.
  void Look(const vmath::Vector3& eye) {
    SetCamera(eye, vmath::Vector3(0.0f, 1.0f, 0.0f));
    Field().fieldCamera.data->eye.current = eye;
  }
  // The last sound effect queued: its id and where it comes from; id 0 when none was.
  struct Played {
    int32_t id = 0;
    vrx::audio::Audio3dParam spatial;
  };
  Played LastPlayed() const {
    Played played;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->code != vrx::audio::kCommandPlaySe) continue;
      const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(command);
      played.id = std::stoi(std::string(play->name).substr(3));
      played.spatial = play->spatial;
    }
    return played;
  }

  static constexpr float kRange105 = 5.0f;
};

TEST_F(CharaFootstepTest, TheSetFallsBackToTheMaterialsSetZeroRowAndTheSphereChoosesMaterials140And130) {
  Actor* chara = Standing(tenvo::chara::kCharaKindPlayer);
  ASSERT_NE(chara, nullptr);
  ASSERT_TRUE(chara->groundHit.onGround);
  using Info = tenvo::datatable::CollisionInfoTable;
  const struct {
    uint32_t contactBits;
    int32_t set;
    int32_t sound;  // 0: no entry
  } cases[] = {{0, 3, 103},         {0, 5, 101},         {0x2000000, 0, 140}, {0x3000000, 0, 140},
               {0x1000000, 0, 130}, {0x1000000, 3, 130}, {0, 2, 101}};
  for (const auto& c : cases) {
    chara->interactionSphere.contactBits = c.contactBits;
    const tenvo::datatable::CollisionFootStepEntry* entry = chara->FindFootstepEntry(c.set);
    ASSERT_NE(entry, nullptr) << c.contactBits << " " << c.set;
    EXPECT_EQ(Info::GetSoundId(*entry, 0), c.sound) << c.contactBits << " " << c.set;
  }
  // A material without rows, and a set without a set-0 row of its material: nothing.
  chara->interactionSphere.contactBits = 0;
  chara->groundHit.groundCollider->attribute = 8;
  EXPECT_EQ(chara->FindFootstepEntry(0), nullptr);
  chara->groundHit.groundCollider->attribute = 9;
  EXPECT_EQ(chara->FindFootstepEntry(3), nullptr);
  ClearSoundEffects();
  Actor::AnimationEvent event;
  event.footstepSet = 3;
  chara->PlayAnimationEvent(event);
  EXPECT_TRUE(SoundEffects().empty());
  // An NPC's contact bits do not count; the ladder's material replaces the ground's.
  chara->kind = tenvo::chara::kCharaKindNpc;
  chara->interactionSphere.contactBits = 0x2000000;
  chara->groundHit.groundCollider->attribute = 7;
  EXPECT_EQ(Info::GetSoundId(*chara->FindFootstepEntry(3), 1), 104);
  chara->groundHit.materialOverride = 140;
  EXPECT_EQ(Info::GetSoundId(*chara->FindFootstepEntry(0), 0), 140);
}

TEST_F(CharaFootstepTest, AnEventOnALoopingClipStepsOncePerLoopAlsoAcrossTheLoopPoint) {
  Actor* chara = Standing(tenvo::chara::kCharaKindNpc);
  ASSERT_NE(chara, nullptr);
  chara_test::WriteClipFile("anim_walk", 1.0f);
  ASSERT_GE(chara->AddClip(0, "anim_walk", "AniWalk", "", "", true), 0);
  ASSERT_TRUE(chara->animationController->Play("AniWalk", 0.0f, tenvo::AnimationController::kPlayLoop, 0, true));
  tenvo::AnimationController& clips = *chara->animationController;
  clips.SetTime(0, 0.3f);
  // Frame 15 (0.5 s) of set 3 at the left leg; frame 0 of set 0; the same event twice is one.
  ASSERT_TRUE(chara->AddAnimationEvent(15.0f, 0, "LeftLeg", 3, 0));
  ASSERT_TRUE(chara->AddAnimationEvent(0.0f, 0, "NoSuchNode", 0, 0));
  EXPECT_FALSE(chara->AddAnimationEvent(15.0f, 0, "LeftLeg", 3, 0));
  EXPECT_EQ(chara->animationEvents[1].node, chara->modelInstance->GetRoot());

  ClearSoundEffects();
  // Two loops: 0.5 is passed at 0.55 and 1.55, the loop point at 1.05.
  for (float t : {0.45f, 0.55f, 0.8f, 0.95f, 0.05f, 0.3f, 0.55f, 0.6f}) {
    clips.SetTime(0, t);
    chara->UpdateAnimationEvents(kFrame);
  }
  // Set 0 (frame 0) fires at the loop point; the counter picks among a set's sounds.
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{103, 101, 103}));
  EXPECT_EQ(chara->footstepCounter, 3u);

  // Occluded NPCs stay silent unless the event says otherwise.
  ClearSoundEffects();
  chara->occluded = true;
  Actor::AnimationEvent event = chara->animationEvents[0];
  chara->PlayAnimationEvent(event);
  event.flags = Actor::AnimationEvent::kFlagAlways;
  chara->PlayAnimationEvent(event);
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{104}));

  // Another clip in the slot ends the events.
  chara_test::WriteClipFile("anim_run", 1.0f);
  ASSERT_GE(chara->AddClip(0, "anim_run", "AniRun", "", "", true), 0);
  ASSERT_TRUE(chara->animationController->Play("AniRun", 0.0f, 0, 0, true));
  chara->UpdateAnimationEvents(kFrame);
  EXPECT_TRUE(chara->animationEvents.IsEmpty());
}

// Grounds whose collider has flag 0x8 sound their second entry while it rains.
TEST_F(CharaFootstepTest, RainTurnsGroundsWithASecondEntryToIt) {
  Actor* chara = Standing(tenvo::chara::kCharaKindNpc);
  ASSERT_NE(chara, nullptr);
  vrx::Collider* ground = chara->groundHit.groundCollider;
  ASSERT_NE(ground, nullptr);
  ground->attribute = 12;
  tenvo::fieldmap::Environment* environment = Field().GetScene()->GetEnvironmentInForce();
  ASSERT_NE(environment, nullptr);
  const uint32_t flags = ground->flags;
  const struct {
    bool flagged, raining;
    int32_t sound;
  } cases[] = {{false, false, 101}, {false, true, 101}, {true, false, 101}, {true, true, 103}};
  for (const auto& c : cases) {
    ground->flags = c.flagged ? flags | vrx::Collider::kFlagNoPush : flags;
    environment->rainEnable = c.raining;
    const tenvo::datatable::CollisionFootStepEntry* entry = chara->FindFootstepEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(tenvo::datatable::CollisionInfoTable::GetSoundId(*entry, 0), c.sound) << c.flagged << c.raining;
  }
  ground->flags = flags;
  environment->rainEnable = false;
}

// An NPC's footstep comes from the event's node (on the water's surface in water) and is heard
// within its sound's range; a culled NPC, which has no occlusion query going, is heard unless
// something of mask 72 stands between the camera and its head.
TEST_F(CharaFootstepTest, AnNpcsFootstepComesFromItsNodeAndIsHeardWithinRangeAndInSight) {
  field_bench::MapDecl map;
  map.blocks = {{vmath::Vector3(0.0f, 1.0f, 4.0f), vmath::Vector3(4.0f, 4.0f, 0.5f), 0x8}};
  LoadFlatMap(map);
  Actor* chara = Standing(tenvo::chara::kCharaKindNpc);
  ASSERT_NE(chara, nullptr);
  ASSERT_TRUE(chara->groundHit.onGround);
  chara->groundHit.groundCollider->attribute = 13;
  const struct {
    float eyeZ;  // the eye at (0, 1, z), the block's near face at z 3.75
    bool culled, occluded, always, inWater;
    bool heard;
  } cases[] = {
      {3.0f, false, false, false, false, true},  {8.0f, false, false, false, false, false},
      {8.0f, false, false, true, false, true},   {4.8f, true, false, false, false, false},
      {4.8f, false, false, false, false, true},  {3.0f, true, true, false, false, true},
      {3.0f, false, false, false, true, true},
  };
  for (const auto& c : cases) {
    Look(vmath::Vector3(0.0f, 1.0f, c.eyeZ));
    chara->culled = c.culled;
    chara->occluded = c.occluded;
    chara->groundHit.inWater = c.inWater;
    chara->groundHit.waterPosition = vmath::Vector3(0.0f, 0.4f, 0.0f);
    Actor::AnimationEvent event;
    event.flags = c.always ? Actor::AnimationEvent::kFlagAlways : 0u;
    ClearSoundEffects();
    chara->PlayAnimationEvent(event);
    const Played played = LastPlayed();
    const std::string what = std::to_string(c.eyeZ) + (c.culled ? " culled" : "") + (c.occluded ? " occluded" : "") +
                             (c.always ? " always" : "") + (c.inWater ? " in water" : "");
    EXPECT_EQ(played.id, c.heard ? 105 : 0) << what;
    if (played.id == 0) continue;
    EXPECT_EQ(played.spatial.enabled, 1) << what;
    EXPECT_EQ(played.spatial.farDistance, kRange105) << what;
    EXPECT_EQ(played.spatial.position.x, 0.0f) << what;
    EXPECT_EQ(played.spatial.position.y, c.inWater ? 0.4f : 0.0f) << what;
  }
}

TEST_F(CharaFootstepTest, ACharaInWaterLeavesRipplesCloserTogetherTheFasterItMoves) {
  const vrx::vfx::ShaderEntry shaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};
  vrx::vfx::InitParam param;
  param.shaders = shaders;
  param.shaderCount = 1;
  param.capacities[vrx::vfx::Manager::kCapacityInstances] = 8;
  vrx::vfx::Manager vfx;
  ASSERT_TRUE(vfx.Initialize(param));
  vrx::vfx::Manager::SetInstance(&vfx);
  WriteFile("vfx/ripple.vfx", tools::VfxBytes(tools::kEmptyVfx));
  tenvo::EffectController& effects = *Field().effects;
  ASSERT_TRUE(effects.LoadEffect(217, "ripple", false));
  Actor* chara = Standing(tenvo::chara::kCharaKindNpc);
  ASSERT_NE(chara, nullptr);
  chara->groundHit.inWater = true;
  chara->groundHit.waterPosition = vmath::Vector3(1.0f, 0.5f, 2.0f);
  const auto ripples = [&effects] {
    uint32_t count = 0;
    for (const tenvo::EffectController::Instance* instance : effects.instances) count += instance->dataId == 217;
    return count;
  };
  // Standing still, one a second (the timer must pass 1).
  chara->frameMoveLengthXZ = 0.0f;
  chara->UpdateAnimationEvents(0.5f);
  chara->UpdateAnimationEvents(0.5f);
  EXPECT_EQ(ripples(), 0u);
  chara->UpdateAnimationEvents(0.01f);
  ASSERT_EQ(ripples(), 1u);
  const tenvo::EffectController::Instance* still = effects.instances[effects.instances.GetCount() - 1];
  EXPECT_EQ(still->transform.scale.x, 2.0f);
  EXPECT_EQ(still->speed.current, 0.5f);
  EXPECT_NEAR(still->transform.position.y, 0.5f, 1e-6f);
  EXPECT_LE(std::fabs(still->transform.position.x - 1.0f), 0.1f);
  // At 6 a second or faster, every 0.15 s, larger and faster.
  chara->frameMoveLengthXZ = 0.6f;
  chara->UpdateAnimationEvents(0.1f);
  EXPECT_EQ(ripples(), 1u);
  chara->UpdateAnimationEvents(0.1f);
  ASSERT_EQ(ripples(), 2u);
  const tenvo::EffectController::Instance* fast = effects.instances[effects.instances.GetCount() - 1];
  EXPECT_EQ(fast->transform.scale.x, 4.0f);
  EXPECT_EQ(fast->speed.current, 1.0f);
  // Out of the water none.
  chara->groundHit.inWater = false;
  for (int i = 0; i < 4; ++i) chara->UpdateAnimationEvents(0.1f);
  EXPECT_EQ(ripples(), 2u);
  effects.ReleaseAll();
  vrx::vfx::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace chara_draw_test
