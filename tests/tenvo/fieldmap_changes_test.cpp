// Environment, group and party changes of the loaded map as loading-thread jobs of the field's
// state stack, and the eased intensity of placed lights, on the field bench.
#include <gtest/gtest.h>

#include <vector>

#include "core/scene/scene_light_actor.h"
#include "core/scene/scene_tree.h"
#include "datatable/datatable_event.h"
#include "datatable/datatable_manager.h"
#include "event_kind_link.h"
#include "field_bench.h"
#include "fieldmap/fieldmap_scene.h"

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
  // A group node under the scene's root with a counting actor below it.
  vrx::SceneTreeGroupNode* AddGroup(uint32_t flags, CountingActor** actor) {
    auto* group = new vrx::SceneTreeGroupNode();
    group->SetGroupFlags(flags);
    field_->GetScene()->GetTree().GetRoot()->AddChild(group);
    *actor = new CountingActor();
    field_->GetScene()->AddActor(*actor, vrx::kSceneAddNoNode);
    vrx::SceneTreeActorNode* node = vrx::SceneTreeActorNode::Create(*actor);
    group->AddChild(node);
    (*actor)->SetTreeNode(node);
    (*actor)->SetParentNode(group);
    return group;
  }
  uint32_t Environment() const { return field_->GetScene()->GetCurrentEnvironment()->id; }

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
