// Environment, group and party changes of the loaded map as loading-thread jobs of the field's
// state stack, and the eased intensity of placed lights, on the field bench.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "camera/camera_field_link.h"
#include "core/collision/collision_collider.h"
#include "core/scene/scene_light_actor.h"
#include "core/scene/scene_tree.h"
#include "datatable/world/datatable_event.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "shell/shell_loading_thread.h"
#include "platform/plat_sync.h"

namespace fieldmap_changes_test {
namespace {

using tenvo::fieldmap::Manager;

int32_t gEventId = 0;
int gPlateSetUps = 0;

// Counts the hidden changes the scene tree pushes to it.
class CountingActor : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "Counting"; }
  uint32_t GetTypeHash() const override { return 1; }
  uint32_t GetTypeId() const override { return 0; }
  void SetHidden(uint32_t hidden) override {
    ++hiddenCalls;
    vrx::Actor::SetHidden(hidden);
  }
  int hiddenCalls = 0;
};

// A static wall of the cameras' collision, 1 x 4 x 8, standing across the x axis at x = 3. Once
// armed, the first loading-thread job that shows or hides it waits there until the test has seen
// it arrive and lets it go on: what the test reads after that runs while the rest of the job does.
class WallActor : public vrx::Actor {
 public:
  WallActor() {
    auto* box = new vrx::BoxCollider();
    box->size = vmath::Vector3(1.0f, 4.0f, 8.0f);
    box->category = vrx::Collider::kCategoryStatic;
    box->group = field_bench::kGroundGroup;
    box->transform = GetTransform();
    box->ownerKind = vrx::Collider::kOwnerActor;
    box->owner = this;
    SetMainCollider(box);
    GetTransform()->position = vmath::Vector3(3.0f, 2.0f, 0.0f);
    RefreshTransform();
    box->Update();
  }
  const char* GetTypeName() const override { return "Wall"; }
  uint32_t GetTypeHash() const override { return 2; }
  uint32_t GetTypeId() const override { return 0; }
  void SetHidden(uint32_t hidden) override {
    PauseJob();
    vrx::Actor::SetHidden(hidden);
  }
  void OnVisibilityChanged(uint32_t before, uint32_t after) override {
    PauseJob();
    vrx::Actor::OnVisibilityChanged(before, after);
  }
  // Returns once the job waits in the wall, and lets it go on.
  void AwaitAndResumeJob() {
    arrived_.Wait();
    resume_.Set();
  }

  bool armed = false;

 private:
  void PauseJob() {
    if (!armed || !tenvo::LoadingThread::OnWorker()) return;
    armed = false;
    arrived_.Set();
    resume_.Wait();
  }

  plat::Event arrived_{true, false};
  plat::Event resume_{true, false};
};

class FieldChangesTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadFlatMap();
    EnterField();
  }
  void TearDown() override {
    tenvo::eventlink::Uninstall(&eventManager_);
    Manager::setupPartyPlates = nullptr;
    FieldBench::TearDown();
  }
  // Frames until the field is no longer busy, the loading thread running its queue in between.
  void StepUntilIdle() {
    for (int frame = 0; frame < 10 && field_->busy != 0; ++frame) {
      Step();
      RunLoadingJobs();
    }
    Step();
  }
  // A group node under the scene's root with the actor (the scene's from now on) below it.
  vrx::SceneTreeGroupNode* AddGroup(uint32_t flags, vrx::Actor* actor) {
    auto* group = new vrx::SceneTreeGroupNode();
    group->SetGroupFlags(flags);
    field_->GetScene()->GetTree().GetRoot()->AddChild(group);
    field_->GetScene()->AddActor(actor, vrx::kSceneAddNoNode);
    vrx::SceneTreeActorNode* node = vrx::SceneTreeActorNode::Create(actor);
    group->AddChild(node);
    actor->SetTreeNode(node);
    actor->SetParentNode(group);
    return group;
  }
  vrx::SceneTreeGroupNode* AddGroup(uint32_t flags, CountingActor** actor) {
    *actor = new CountingActor();
    return AddGroup(flags, *actor);
  }
  uint32_t Environment() const { return field_->GetScene()->GetCurrentEnvironment()->id; }
  // Arms the wall and runs the frames that queue the requested change's job; once the job has
  // reached the wall and goes on, `meanwhile` runs here. Returns when the job has ended: the state
  // closes the change in the next frame.
  void RunJobAcross(WallActor* wall, const std::function<void()>& meanwhile) {
    wall->armed = true;
    Step(2);  // the grid wait pops, then the change queues its job
    ASSERT_NE(field_->loadJobId, 0u);
    wall->AwaitAndResumeJob();
    meanwhile();
    RunLoadingJobs();
  }
  // Where the cameras' sweep of a sphere from (0, 1, 0) towards (6, 1, 0) stops, across the spot
  // of a wall, with whether anything stopped it.
  static float SweepAcross(bool* hit) {
    return tenvo::camera::SweepFieldSphere(vmath::Vector3(0.0f, 1.0f, 0.0f), vmath::Vector3(6.0f, 1.0f, 0.0f), 0.5f,
                                           hit).x;
  }

  int eventManager_ = 0;
};

TEST_F(FieldChangesTest, EnvironmentRequestsAreIgnoredWhileBusyAndForNoneAndNeedAnEventForItsOwn) {
  // Busy: ignored.
  field_->busy = Manager::kBusyMapJump;
  field_->ChangeEnvironment(2);
  EXPECT_EQ(field_->busy, Manager::kBusyMapJump);
  EXPECT_TRUE(PushedStates().empty());
  field_->busy = 0;
  // 0xFF: nothing, even outside an event.
  field_->ChangeEnvironment(0xFF);
  EXPECT_EQ(field_->busy, 0u);
  // 0xFE outside an event, and for an event without a row: the error, nothing else.
  LoadRows(tenvo::datatable::kHolderEvent, "EventTableData", sizeof(tenvo::datatable::EventTableData),
           {table_test::Row().U16(0, 12).U8(2, 1), table_test::Row().U16(0, 13).U8(2, 0xFF)});
  static const tenvo::eventlink::Hooks hooks = {nullptr, nullptr, nullptr, [](const void*) { return gEventId; }, nullptr};
  tenvo::eventlink::Install(&eventManager_, &hooks);
  for (int32_t id : {0, 14}) {
    gEventId = id;
    ClearLog();
    field_->ChangeEnvironment(0xFE);
    EXPECT_EQ(field_->busy, 0u) << id;
    EXPECT_EQ(LogLines(), std::vector<std::string>{tenvo::fieldmap::kMessageEnvironmentOutsideEvent}) << id;
  }
  // An event whose row asks for no change changes nothing.
  gEventId = 13;
  field_->ChangeEnvironment(0xFE);
  EXPECT_EQ(field_->busy, 0u);
  // The event's environment: busy, the grid wait pushed over the change.
  gEventId = 12;
  field_->ChangeEnvironment(0xFE);
  EXPECT_EQ(field_->busy, Manager::kBusyEnvironment);
  EXPECT_EQ(field_->requestedEnvironment, 1u);
  EXPECT_EQ(PushedStates(), (std::vector<int32_t>{Manager::kStateChangeEnvironment, Manager::kStateWaitGrids}));
}

TEST_F(FieldChangesTest, ARequestWithoutRoomForItsStatesLeavesTheFieldIdle) {
  // Room for one of the two states only: neither stays and busy is undone.
  ASSERT_TRUE(field_->PushState(Manager::kStateWaitGrids));
  ASSERT_TRUE(field_->PushState(Manager::kStateWaitGrids));
  ClearLog();
  field_->ChangeEnvironment(2);
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_EQ(field_->stateMachine.depth, 2);
  EXPECT_TRUE(Logged("fieldmap: state 15 not pushed, the state stack is full"));
  CountingActor* actor = nullptr;
  field_->RequestGroupChange(AddGroup(0, &actor), true);
  EXPECT_FALSE(field_->RequestApplyGroups());
  EXPECT_EQ(field_->busy, 0u);
  ASSERT_TRUE(field_->PushState(Manager::kStateWaitGrids));
  EXPECT_FALSE(field_->RequestPartyApplication(0));
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_EQ(field_->stateMachine.depth, 3);
}

TEST_F(FieldChangesTest, TheEnvironmentChangesOnTheLoadingThreadThenTheFieldTakesMapJumpsAgain) {
  field_->ChangeEnvironment(2);
  field_->MapJump("t0200", nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0);
  EXPECT_EQ(field_->busy, Manager::kBusyEnvironment);  // the jump was refused
  HoldLoading();
  Step();  // the grid wait pops: the map has no cells to wait for
  EXPECT_EQ(PushedStates(), std::vector<int32_t>{Manager::kStateChangeEnvironment});
  Step(3);  // the job is queued and waits behind the held one
  EXPECT_NE(field_->loadJobId, 0u);
  EXPECT_EQ(Environment(), 0u);
  EXPECT_EQ(field_->busy, Manager::kBusyEnvironment);
  ClearLog();
  ReleaseLoading();
  RunLoadingJobs();
  // The loading thread changed the scene; the state sees the job done on its next frame.
  EXPECT_EQ(Environment(), 2u);
  // The job rebuilt the scene's static batch for the next rendered frame.
  EXPECT_TRUE(field_->GetScene()->staticBatchRebuilt);
  EXPECT_EQ(field_->busy, Manager::kBusyEnvironment);
  Step();
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_EQ(field_->loadJobId, 0u);
  EXPECT_EQ(field_->stateMachine.depth, 0);
  EXPECT_EQ(field_->GetCurrentState(), Manager::kStateField);
  field_->MapJump("t0200", nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0);
  EXPECT_EQ(field_->busy, Manager::kBusyMapJump);
}

TEST_F(FieldChangesTest, GroupChangesKeepOneRecordPerGroupAndApplyOnlyWhatChanges) {
  CountingActor* shown = nullptr;
  CountingActor* hidden = nullptr;
  vrx::SceneTreeGroupNode* lamps = AddGroup(0, &shown);
  vrx::SceneTreeGroupNode* walls = AddGroup(vrx::kSceneGroupHidden, &hidden);
  field_->RequestGroupChange(lamps, false);
  field_->RequestGroupChange(lamps, true);
  field_->RequestGroupChange(walls, true);  // already hidden
  ASSERT_EQ(field_->noLoadGroupChanges.GetCount(), 2u);
  EXPECT_TRUE(field_->noLoadGroupChanges[0].set);
  ASSERT_TRUE(field_->RequestApplyGroups());
  EXPECT_EQ(field_->busy, Manager::kBusyGroups);
  EXPECT_EQ(PushedStates(), (std::vector<int32_t>{Manager::kStateApplyNoLoadChangedGroups, Manager::kStateWaitGrids}));
  EXPECT_FALSE(field_->RequestApplyGroups());  // busy
  StepUntilIdle();
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_EQ(field_->stateMachine.depth, 0);
  EXPECT_TRUE(field_->noLoadGroupChanges.IsEmpty());
  EXPECT_EQ(lamps->GetGroupFlagsOfNode() & vrx::kSceneGroupHidden, vrx::kSceneGroupHidden);
  EXPECT_EQ(shown->hiddenCalls, 1);
  EXPECT_EQ(shown->GetHidden(), 1u);
  EXPECT_EQ(hidden->hiddenCalls, 0);
  // Nothing recorded asks for nothing.
  EXPECT_FALSE(field_->RequestApplyGroups());
  EXPECT_EQ(field_->busy, 0u);
}

TEST_F(FieldChangesTest, TheCamerasKeepOutOfTheSceneWhileTheEnvironmentJobRuns) {
  auto* wall = new WallActor();
  field_->GetScene()->AddActor(wall, vrx::kSceneAddNodeLast);
  field_->GetScene()->BuildBVH();
  bool hit = false;
  EXPECT_NEAR(SweepAcross(&hit), 2.0f, 0.1f);
  EXPECT_TRUE(hit);
  field_->ChangeEnvironment(2);
  // The cameras sweep while the job shows and hides the map's actors and their colliders: until
  // the job has ended they find no scene.
  bool hitMeanwhile = true;
  RunJobAcross(wall, [&] { EXPECT_EQ(SweepAcross(&hitMeanwhile), 6.0f); });
  EXPECT_FALSE(hitMeanwhile);
  EXPECT_EQ(Environment(), 2u);
  EXPECT_EQ(tenvo::camera::FieldScene(), nullptr);
  Step();
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_NEAR(SweepAcross(&hit), 2.0f, 0.1f);
  EXPECT_TRUE(hit);
}

TEST_F(FieldChangesTest, AWallShownByAGroupChangeStopsTheCamerasOnceTheChangeIsDone) {
  bool hit = true;
  EXPECT_EQ(SweepAcross(&hit), 6.0f);
  EXPECT_FALSE(hit);
  auto* wall = new WallActor();
  field_->RequestGroupChange(AddGroup(vrx::kSceneGroupHidden, wall), false);
  ASSERT_TRUE(field_->RequestApplyGroups());
  // The cameras sweep while the job goes on to build the collision hierarchy again: until the job
  // has ended they find no scene.
  bool hitMeanwhile = true;
  RunJobAcross(wall, [&] { EXPECT_EQ(SweepAcross(&hitMeanwhile), 6.0f); });
  EXPECT_FALSE(hitMeanwhile);
  Step();
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_NEAR(SweepAcross(&hit), 2.0f, 0.1f);
  EXPECT_TRUE(hit);
}

TEST_F(FieldChangesTest, TheEnvironmentJobLeavesItsCameraValuesForTheNextFieldFrame) {
  LoadSections(tenvo::datatable::kHolderSceneSetting,
               {{"SceneCommonSetting", 16, {table_test::Row().F32(0, 750.0f)}, {}}, {"SceneSkySetting", 16, {}, {}}});
  tenvo::fieldmap::Scene& scene = *field_->GetScene();
  scene.settings.fov = 1.0f;
  scene.settings.pitch = 0.5f;
  cameras_.nearClip = 3.0f;
  cameras_.farClip = 500.0f;
  auto* wall = new WallActor();
  scene.AddActor(wall, vrx::kSceneAddNodeLast);
  field_->ChangeEnvironment(2);
  // The cameras run while the job goes on to compose the settings of the environment.
  RunJobAcross(wall, [this] { cameras_.Update(field_bench::kFrame, cameras_.currentSlot); });
  EXPECT_EQ(Environment(), 2u);
  EXPECT_FLOAT_EQ(cameras_.farClip, 500.0f);
  EXPECT_NE(cameras_.slots[0].fov.current, 1.0f);
  EXPECT_NE(field_->fieldCamera.restPitch.current, 0.5f);
  // The next field frame puts them in force, before the cameras run in it.
  Step();
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_FLOAT_EQ(cameras_.nearClip, 0.1f);
  EXPECT_FLOAT_EQ(cameras_.farClip, 750.0f);
  EXPECT_FLOAT_EQ(cameras_.camera.farClip, 750.0f);
  EXPECT_EQ(cameras_.slots[0].fov.current, 1.0f);
  EXPECT_EQ(field_->fieldCamera.restPitch.current, 0.5f);
}

TEST_F(FieldChangesTest, ThePartyApplicationRunsAsAJobAndSetsThePlatesUpAgain) {
  Manager::setupPartyPlates = [](bool keepFaces) {
    EXPECT_FALSE(keepFaces);
    ++gPlateSetUps;
  };
  gPlateSetUps = 0;
  ASSERT_TRUE(field_->RequestPartyApplication(0x18));
  EXPECT_EQ(field_->busy, Manager::kBusyPartyApply);
  EXPECT_EQ(field_->partyApplyArgument, 0x18u);
  EXPECT_EQ(PushedStates(), std::vector<int32_t>{Manager::kStateApplyPartyCharas});
  EXPECT_FALSE(field_->RequestPartyApplication(0));
  ClearLog();
  StepUntilIdle();
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_EQ(gPlateSetUps, 1);
  EXPECT_TRUE(Logged("パーティリーダーが非プレイアブルです。パーティリーダーを設定できません。（chrid=65535）"));
  EXPECT_EQ(field_->GetCurrentState(), Manager::kStateField);
}

// The party application's job sets the player's chara while it runs: a destruction queued before
// it finishes only once the job has ended, never beside it.
TEST_F(FieldChangesTest, QueuedDestructionsWaitUntilTheFieldsJobHasEnded) {
  DeclareCharas({{5}});
  tenvo::chara::Actor* chara = MakeChara(5);
  field_->SetPlaceReference(Manager::kPlaceAtChara, chara);
  loading_.AddJob([this, chara](bool) { field_->DestroyChara(chara); }, 0, 0.0f);
  RunLoadingJobs();
  ASSERT_EQ(field_->pendingDestroys.GetCount(), 1u);

  HoldLoading();
  ASSERT_TRUE(field_->RequestPartyApplication(0x18));
  Step(2);
  ASSERT_EQ(field_->busy, Manager::kBusyPartyApply);
  ASSERT_EQ(field_->pendingDestroys.GetCount(), 1u);
  EXPECT_EQ(field_->pendingDestroys[0].stage, Manager::PendingDestroy::kStageForget);
  EXPECT_EQ(field_->placeReferenceChara, chara);

  ReleaseLoading();
  StepUntilIdle();
  EXPECT_TRUE(field_->pendingDestroys.IsEmpty());
  EXPECT_EQ(field_->placeReferenceChara, nullptr);
}

TEST_F(FieldChangesTest, LightTweensScaleTheBaseValuesAndGoOnFromTheCurrentMultiplier) {
  auto* lamp = new vrx::PointLightActor();
  lamp->SetName("lamp");
  lamp->light->intensity = 2.0f;
  lamp->light->scatterIntensity = 0.5f;
  field_->GetScene()->AddActor(lamp, vrx::kSceneAddNoNode);
  auto* spot = new vrx::SpotLightActor();
  spot->SetName("spot");
  field_->GetScene()->AddActor(spot, vrx::kSceneAddNoNode);
  auto* notLight = new CountingActor();
  notLight->SetName("box");
  field_->GetScene()->AddActor(notLight, vrx::kSceneAddNoNode);

  // Time 0 applies at once.
  ASSERT_TRUE(field_->SetDynamicLightIntensity("lamp", 0.5f, 0.0f, vrx::kEasingLinear));
  EXPECT_FLOAT_EQ(lamp->light->intensity, 1.0f);
  EXPECT_FLOAT_EQ(lamp->light->scatterIntensity, 0.25f);
  // The next starts from the current multiplier, with its easing.
  ASSERT_TRUE(field_->SetDynamicLightIntensity("lamp", 1.0f, 1.0f, vrx::kEasingQuadraticIn));
  field_->UpdateLightTweens(0.5f);
  EXPECT_FLOAT_EQ(lamp->light->intensity, 2.0f * (0.5f + 0.5f * 0.25f));
  // Easing -1 keeps the easing of the one before.
  ASSERT_TRUE(field_->SetDynamicLightIntensity("lamp", 0.0f, 1.0f, vrx::kKeepEasing));
  EXPECT_EQ(field_->lightTweens[0].multiplier.easing, vrx::kEasingQuadraticIn);
  field_->UpdateLightTweens(0.5f);
  EXPECT_FLOAT_EQ(lamp->light->intensity, 2.0f * 0.625f * 0.75f);
  EXPECT_FLOAT_EQ(lamp->light->scatterIntensity, 0.5f * 0.625f * 0.75f);
  ASSERT_EQ(field_->lightTweens.GetCount(), 1u);  // one record per light

  ASSERT_TRUE(field_->SetDynamicLightIntensity("spot", 3.0f, 0.0f, vrx::kEasingLinear));
  EXPECT_FLOAT_EQ(spot->light->intensity, 3.0f);
  // What names no light changes nothing.
  EXPECT_FALSE(field_->SetDynamicLightIntensity("box", 1.0f, 0.0f, vrx::kEasingLinear));
  EXPECT_FALSE(field_->SetDynamicLightIntensity("missing", 1.0f, 0.0f, vrx::kEasingLinear));
  EXPECT_FALSE(field_->SetDynamicLightIntensity(nullptr, 1.0f, 0.0f, vrx::kEasingLinear));
  EXPECT_EQ(field_->lightTweens.GetCount(), 2u);
  // The frame advances the tweens before the scene.
  Step(31);
  EXPECT_FLOAT_EQ(lamp->light->intensity, 0.0f);
}

}  // namespace
}  // namespace fieldmap_changes_test
