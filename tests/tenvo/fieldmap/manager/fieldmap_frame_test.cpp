// The field map manager's frame and map load: the order of the frame's steps (placed effects,
// lights, scene, wind, then the camera manager's field camera), the world pause and the S-craft
// space, the placed effects registered from a loaded scene, the field camera's distance from the
// map and the player's camera-distance setting, and the streaming an event holds back until it has
// placed its camera.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_light_actor.h"
#include "core/scene/scene_vfx_actor.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "support/output_capture.h"

namespace fieldmap_frame_test {
namespace {

using tenvo::fieldmap::Manager;
using tenvo::fieldmap::PlacedEffect;
using tenvo::fieldmap::WindSource;

// A scene actor that records, when the scene steps it, what the other frame steps have done so far.
struct Snapshot {
  float lightIntensity;
  float effectAlpha;
  float windWeight;
  float cameraDistance;
};

class RecordingActor : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "Recording"; }
  uint32_t GetTypeHash() const override { return 1; }
  uint32_t GetTypeId() const override { return 0; }
  void Update(float dt) override {
    vrx::Actor::Update(dt);
    if (record) seen.push_back(record());
  }
  std::function<Snapshot()> record;
  std::vector<Snapshot> seen;
};

class FieldFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cameras_ = std::make_unique<tenvo::camera::Manager>();
    tenvo::camera::Manager::SetInstance(cameras_.get());
    battles_ = std::make_unique<tenvo::battle::Manager>();
    tenvo::battle::Manager::SetInstance(battles_.get());
    field_ = std::make_unique<Manager>();
    scene_ = new tenvo::fieldmap::Scene();
    scene_->Setup();
    field_->SetScene(scene_);
    field_->Initialize({});
  }
  void TearDown() override {
    field_.reset();
    tenvo::battle::Manager::SetInstance(nullptr);
    tenvo::camera::Manager::SetInstance(nullptr);
    tenvo::savedata::Manager::SetInstance(nullptr);
  }
  template <typename T>
  T* Add(const char* name, vrx::Scene* scene = nullptr) {
    T* actor = new T();
    actor->SetName(name);
    (scene != nullptr ? scene : scene_)->AddActor(actor, vrx::kSceneAddNoNode);
    return actor;
  }
  void Frame(float dt) {
    tenvo::UpdateContext context;
    context.steps[tenvo::UpdateContext::kFieldStep] = dt;
    field_->Update(context);
  }
  // A wind source that fades in over one second.
  void AddWind() {
    WindSource source;
    source.key = 5;
    source.radius = 1.0f;
    source.fadeInTime = 1.0f;
    source.fullTime = 10.0f;
    source.fadeOutTime = 1.0f;
    field_->wind.AddSource(source);
  }

  std::unique_ptr<tenvo::camera::Manager> cameras_;
  std::unique_ptr<tenvo::battle::Manager> battles_;
  std::unique_ptr<Manager> field_;
  tenvo::fieldmap::Scene* scene_ = nullptr;  // owned by field_
};

TEST_F(FieldFrameTest, FrameStepsEffectsAndLightsBeforeTheSceneThenWindThenTheCamera) {
  vrx::PointLightActor* lamp = Add<vrx::PointLightActor>("lamp");
  lamp->light->intensity = 1.0f;
  vrx::VFXActor* effect = Add<vrx::VFXActor>("fx");
  field_->RegisterObjectActor(effect);
  effect->alpha.current = 1.0f;
  field_->sceneRenderer.sceneColor.Start(vmath::Vector4(0.5f, 0.5f, 0.5f, 1.0f), 0.0f, vrx::kKeepEasing);
  ASSERT_TRUE(field_->SetDynamicLightIntensity("lamp", 2.0f, 1.0f, 0));
  AddWind();
  field_->fieldCamera.SetDistance(15.0f, 1.0f, 0);
  ASSERT_EQ(cameras_->controllers[0], &field_->fieldCamera);

  RecordingActor* recorder = Add<RecordingActor>("recorder");
  recorder->record = [&] {
    return Snapshot{lamp->light->intensity, effect->alpha.current, field_->wind.GetSources()[0].weight,
                    field_->fieldCamera.data->distance.current};
  };
  field_->highSpeedRequest = 1;
  Frame(0.5f);
  ASSERT_EQ(recorder->seen.size(), 1u);
  const Snapshot& during = recorder->seen[0];
  EXPECT_FLOAT_EQ(during.lightIntensity, 1.5f);  // the lights stepped before the scene
  EXPECT_FLOAT_EQ(during.effectAlpha, 0.5f);     // so did the placed effects
  EXPECT_FLOAT_EQ(during.windWeight, 0.0f);      // the wind steps after the scene
  EXPECT_FLOAT_EQ(during.cameraDistance, 5.0f);  // the camera runs after the field
  EXPECT_FLOAT_EQ(field_->wind.GetSources()[0].weight, 0.5f);
  EXPECT_FLOAT_EQ(field_->frameTime, 0.5f);
  EXPECT_EQ(field_->highSpeedRequest, 0);

  cameras_->Update(0.5f, 0);
  EXPECT_FLOAT_EQ(field_->fieldCamera.data->distance.current, 10.0f);
  cameras_->Update(0.5f, tenvo::camera::Manager::kSlotCount);  // out of range: nothing
  EXPECT_FLOAT_EQ(field_->fieldCamera.data->distance.current, 10.0f);
}

TEST_F(FieldFrameTest, WorldPauseAndScraftSpaceHoldTheirPartsOfTheFrame) {
  vrx::PointLightActor* lamp = Add<vrx::PointLightActor>("lamp");
  lamp->light->intensity = 1.0f;
  vrx::VFXActor* effect = Add<vrx::VFXActor>("fx");
  field_->RegisterObjectActor(effect);
  ASSERT_TRUE(field_->SetDynamicLightIntensity("lamp", 2.0f, 1.0f, 0));
  AddWind();
  field_->sceneRenderer.sceneColor.Start(vmath::Vector4(1.0f, 1.0f, 1.0f, 0.25f), 0.0f, vrx::kKeepEasing);

  // A paused world still drives the effects but steps neither lights, scene nor wind.
  field_->worldPaused = true;
  Frame(0.5f);
  EXPECT_FLOAT_EQ(effect->alpha.current, 0.25f);
  EXPECT_FLOAT_EQ(lamp->light->intensity, 1.0f);
  EXPECT_FLOAT_EQ(field_->wind.GetSources()[0].weight, 0.0f);
  EXPECT_FLOAT_EQ(scene_->GetTime(), 0.0f);

  // The S-craft space darkens the map's effects and steps instead of the field scene and lights.
  field_->worldPaused = false;
  tenvo::fieldmap::Scene scraft;
  scraft.Setup();
  field_->scraftScene = &scraft;
  Frame(0.5f);
  EXPECT_FLOAT_EQ(effect->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(lamp->light->intensity, 1.0f);
  EXPECT_FLOAT_EQ(scene_->GetTime(), 0.0f);
  EXPECT_FLOAT_EQ(scraft.GetTime(), 0.5f);
  EXPECT_FLOAT_EQ(field_->wind.GetSources()[0].weight, 0.5f);

  // A running battle darkens only the effects flagged for it.
  field_->scraftScene = nullptr;
  field_->playerLightEffects[0].driveFlags = PlacedEffect::kDriveHiddenInBattle;
  battles_->running = 1;
  Frame(0.0f);
  EXPECT_FLOAT_EQ(effect->alpha.current, 0.0f);
  battles_->running = 0;
  Frame(0.0f);
  EXPECT_FLOAT_EQ(effect->alpha.current, 0.25f);
}

TEST_F(FieldFrameTest, MapLoadListsEveryEffectActorOfTheSceneAndItsChildScenes) {
  vrx::VFXActor* root = Add<vrx::VFXActor>("root");
  Add<vrx::PointLightActor>("lamp");
  vrx::Scene* child = scene_->AddChildScene(nullptr);
  ASSERT_NE(child, nullptr);
  vrx::VFXActor* inChild = Add<vrx::VFXActor>("child", child);

  field_->SetupLoadedMap();
  ASSERT_EQ(field_->playerLightEffects.GetCount(), 2u);
  EXPECT_EQ(field_->playerLightEffects[0].actor, root);
  EXPECT_EQ(field_->playerLightEffects[1].actor, inChild);
  EXPECT_EQ(field_->playerLightEffects[0].driveFlags, 0u);

  // An actor registered twice is listed twice, and both entries leave together.
  field_->RegisterObjectActor(root);
  EXPECT_EQ(field_->playerLightEffects.GetCount(), 3u);
  field_->UnregisterObjectActor(root);
  ASSERT_EQ(field_->playerLightEffects.GetCount(), 1u);
  EXPECT_EQ(field_->playerLightEffects[0].actor, inChild);

  // Leaving the map drops what the field kept of it.
  AddWind();
  ASSERT_TRUE(field_->SetDynamicLightIntensity("lamp", 2.0f, 1.0f, 0));
  field_->ReleaseMapRegistries();
  EXPECT_TRUE(field_->playerLightEffects.IsEmpty());
  EXPECT_TRUE(field_->lightTweens.IsEmpty());
  EXPECT_TRUE(field_->wind.GetSources().IsEmpty());
}

TEST_F(FieldFrameTest, CameraDistanceFollowsTheMapAndThePlayersSetting) {
  auto save = std::make_unique<tenvo::savedata::Manager>();
  tenvo::savedata::Manager::SetInstance(save.get());
  Manager::SetInstance(field_.get());
  uint8_t& setting = save->GetSystemData().body[tenvo::savedata::SystemSaveData::kCameraDistanceOffset];
  scene_->currentSettings.charaDistance = 6.0f;

  struct Case {
    bool placeFound;
    float placeDistance;
    uint8_t setting;
    float expected;
  };
  const Case cases[] = {
      {false, 8.0f, 3, 6.0f},                // the scene's own distance at the default setting
      {true, 8.0f, 3, 8.0f},                 // the place row's distance wins when above 0
      {true, 0.0f, 3, 6.0f},                 //
      {true, -1.0f, 3, 6.0f},                //
      {true, 8.0f, 0, 7.0f},                 // s / 3 - 1 up to 2
      {true, 8.0f, 2, 8.0f - 1.0f / 3.0f},   //
      {true, 8.0f, 10, 10.0f},               // (s - 3) x 2 / 7 above 2
      {true, 8.0f, 6, 8.0f + 6.0f / 7.0f},   //
      {true, 8.0f, 200, 10.0f},              // a stored 200 reads as 10
  };
  for (const Case& c : cases) {
    scene_->placeFound = c.placeFound;
    scene_->place.value = c.placeDistance;
    setting = c.setting;
    EXPECT_FLOAT_EQ(tenvo::fieldmap::GetCameraCharaDistance(), c.expected)
        << c.placeFound << " " << c.placeDistance << " " << int(c.setting);
  }

  // The map load puts the camera there at once; so does a skipped story event, with the scene's
  // look offset and pitch.
  scene_->placeFound = true;
  scene_->place.value = 8.0f;
  setting = 10;
  field_->fieldCamera.charaDistance.Start(20.0f, 3.0f, 0);
  field_->SetupLoadedMap();
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.current, 10.0f);
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.target, 10.0f);

  field_->fieldCamera.charaDistance.Start(20.0f, 0.0f, 0);
  scene_->currentSettings.lookOffsetX = 0.5f;
  scene_->currentSettings.pitch = 0.25f;
  field_->OnEventEnd(2, false);
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.current, 20.0f);
  field_->OnEventEnd(1, false);
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.current, 10.0f);
  EXPECT_FLOAT_EQ(field_->fieldCamera.lookOffset.current.x, 0.5f);
  EXPECT_FLOAT_EQ(field_->fieldCamera.restPitch.current, 0.25f);
  Manager::SetInstance(nullptr);
}

uint32_t gEventKind = 0;
uint32_t EventKind(const void*) { return gEventKind; }
const tenvo::eventlink::Hooks kEventHooks{&EventKind, nullptr, nullptr};

TEST_F(FieldFrameTest, AnEventHoldsTheStreamingBackUntilItHasPlacedAndAppliedTheEventCamera) {
  tenvo::eventlink::Install(&gEventKind, &kEventHooks);
  tenvo::chara::Actor waiting;
  const struct {
    const char* what;
    uint32_t eventKind;
    uint32_t slot;
    bool placed;
    bool applied;
    bool charaWaited;
    bool streams;
  } cases[] = {
      {"no event", 0, 1, false, false, false, true},
      {"the field camera shows the event", 1, 0, false, false, false, true},
      {"the event camera not placed yet", 1, 1, false, false, false, false},
      {"placed but not applied", 1, 1, true, false, false, false},
      {"placed and applied", 1, 1, true, true, false, true},
      {"a chara waited for before the camera", 1, 1, false, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gEventKind = c.eventKind;
    cameras_->currentSlot = c.slot;
    field_->eventCamera.cameraSet = c.placed;
    field_->eventCamera.cameraApplied = c.applied;
    if (c.charaWaited) field_->loadWaitCharas.PushBack(&waiting);
    field_->gridsReady = 7;
    test::OutputCapture capture;
    Frame(0.1f);
    EXPECT_EQ(field_->gridsReady != 7, c.streams);
    EXPECT_EQ(capture.Debugger().find(tenvo::fieldmap::kMessageLoadWaitBeforeCamera) != std::string::npos,
              c.charaWaited);
    field_->loadWaitCharas.RemoveAll();
  }
  tenvo::eventlink::Uninstall(&gEventKind);
  gEventKind = 0;
}

TEST_F(FieldFrameTest, FieldCameraLeavesItsSlotWithTheField) {
  EXPECT_EQ(cameras_->controllers[0], &field_->fieldCamera);
  field_.reset();
  EXPECT_EQ(cameras_->controllers[0], nullptr);
}

}  // namespace
}  // namespace fieldmap_frame_test
