// The battle manager with the battle flow installed: all thirteen parts made in order and each
// released once, a failing flow part, the reset, closed windows and UI frame over the flow's parts,
// and the settled test.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/manager/battleflow_manager.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "tenvo/battle/manager/battle_part_recorder.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace battleflow_manager_test {
namespace {

using tenvo::battle::Manager;
using tenvo::battle::ManagerPart;

using FlowPartRecorder = battle_test::PartRecorder;

// Wraps the tests that run a bare Manager. The flow link and the part recorder are global state,
// so TearDown undoes both in the reverse order of SetUp; otherwise a later test would start with
// this one's hooks still in place.
class BattleflowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    FlowPartRecorder::Install();
  }
  void TearDown() override {
    FlowPartRecorder::Remove();
    tenvo::battle::InstallFlowLink(nullptr);
  }
};

TEST_F(BattleflowManager, MakesEveryPartInOrderAndReleasesEachOnce) {
  Manager battles;
  ASSERT_TRUE(battles.Initialize());
  // One event per part is required before the loop indexes the list. Event i must be part i paired
  // with true, the mark of a creation, so the order of creation is the order of the enum.
  ASSERT_EQ(FlowPartRecorder::events.size(), static_cast<size_t>(ManagerPart::kCount));
  for (int32_t i = 0; i < static_cast<int32_t>(ManagerPart::kCount); ++i) {
    EXPECT_EQ(FlowPartRecorder::events[i], std::pair(static_cast<ManagerPart>(i), true));
  }
  ASSERT_NE(battles.popups, nullptr);
  EXPECT_EQ(battles.popups->groups.GetCount(), 256u);
  ASSERT_NE(battles.skipAction, nullptr);
  EXPECT_FALSE(battles.skipAction->IsRunning());
  EXPECT_NE(battles.charaUi, nullptr);

  FlowPartRecorder::events.clear();
  battles.Finalize();
  // The repeated call must add nothing: a second release would push the count past kCount.
  battles.Finalize();
  std::vector<ManagerPart> released;
  for (const auto& [part, create] : FlowPartRecorder::events) {
    EXPECT_FALSE(create);
    released.push_back(part);
  }
  // The order of release is left open. Sorted and exactly kCount long, the list matches 0, 1, 2
  // and so on only if no part is missing or released twice.
  std::sort(released.begin(), released.end());
  ASSERT_EQ(released.size(), static_cast<size_t>(ManagerPart::kCount));
  for (int32_t i = 0; i < static_cast<int32_t>(ManagerPart::kCount); ++i) {
    EXPECT_EQ(released[i], static_cast<ManagerPart>(i));
  }
  EXPECT_EQ(battles.popups, nullptr);
  EXPECT_EQ(battles.camera, nullptr);

  // A finalized manager can be initialized again and makes the full set anew.
  FlowPartRecorder::events.clear();
  ASSERT_TRUE(battles.Initialize());
  EXPECT_EQ(FlowPartRecorder::events.size(), static_cast<size_t>(ManagerPart::kCount));
}

TEST_F(BattleflowManager, AFailingFlowPartKeepsThoseMadeForOneRelease) {
  FlowPartRecorder::failAt = ManagerPart::kBraveAttack;
  Manager battles;
  EXPECT_FALSE(battles.Initialize());
  const size_t made = FlowPartRecorder::events.size();
  // Parts are made in enum order, so those before kBraveAttack number exactly its value. The count
  // also shows that the failed Initialize releases nothing itself; that is left to Finalize.
  EXPECT_EQ(made, static_cast<size_t>(ManagerPart::kBraveAttack));
  EXPECT_EQ(battles.braveAttack, nullptr);
  FlowPartRecorder::events.clear();
  battles.Finalize();
  battles.Finalize();
  EXPECT_EQ(FlowPartRecorder::events.size(), made);
}

TEST_F(BattleflowManager, WithoutCharasTheBattleIsSettled) {
  Manager battles;
  EXPECT_TRUE(tenvo::battle::IsBattleSettled(battles));
  ASSERT_TRUE(battles.Initialize());
  // A running skip does not matter while there are no charas. With charas present the same flag
  // keeps the battle unsettled, as the last test shows.
  battles.skipAction->skipping = 1;
  EXPECT_TRUE(tenvo::battle::IsBattleSettled(battles));
}

TEST_F(BattleflowManager, ResetAndAnEventReleaseThePopupsAndTheUiFrameStepsTheHudAndDialog) {
  Manager battles;
  ASSERT_TRUE(battles.Initialize());
  // Sets both marks of a popup in use, the group's flag and its entry in the active list, because
  // a release has to undo both. The index must stay below the 256 groups.
  const auto take = [&](uint32_t index) {
    battles.popups->groups[index].inUse = 1;
    battles.popups->active.PushBack(&battles.popups->groups[index]);
  };
  take(3);
  // Values other than the resting ones, so that the checks after CloseWindows can see them change.
  battles.battleVoice->victorySpeaker = 2;
  battles.battleVoice->chatterTimer = 0.0f;
  battles.CloseWindows();
  EXPECT_EQ(battles.popups->groups[3].inUse, 0);
  EXPECT_TRUE(battles.popups->active.IsEmpty());
  EXPECT_EQ(battles.battleVoice->victorySpeaker, tenvo::battle::BattleVoice::kNoChara);
  EXPECT_EQ(battles.battleVoice->chatterTimer, tenvo::battle::BattleVoice::kChatterDelay);
  // CloseWindows has emptied the list, so Reset needs a popup of its own to release.
  take(200);
  battles.Reset();
  EXPECT_EQ(battles.popups->groups[200].inUse, 0);
  EXPECT_TRUE(battles.popups->active.IsEmpty());

  battles.RestoreGauges(100, 0);
  battles.resultDialog->Request(3);
  battles.UpdateUi(0.1f);
  EXPECT_EQ(battles.resultDialog->state, 3);
  // After one frame of 0.1 s the shown gauge is still under way between 0 and 100; the second
  // frame brings it to 100.
  EXPECT_GT(battles.hud->chargeGaugeShown.current, 0.0f);
  EXPECT_LT(battles.hud->chargeGaugeShown.current, 100.0f);
  battles.UpdateUi(0.1f);
  EXPECT_FLOAT_EQ(battles.hud->chargeGaugeShown.current, 100.0f);
}

// An empty subclass, because GoogleTest wants one fixture class per suite and these tests need the
// battle fixture's charas.
class BattleflowManagerSettled : public battleflow_test::BattleFixture {};

TEST_F(BattleflowManagerSettled, ResetReleasesTheBattleCharas) {
  LoadAiRows({""});
  ASSERT_NE(MakeChara(1, "Ai0"), nullptr);
  ASSERT_NE(MakeChara(2, "Ai0"), nullptr);
  // Installed only after the fatal checks, so an early return cannot leave the link behind.
  tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  battles_.Reset();
  tenvo::battle::InstallFlowLink(nullptr);
  EXPECT_TRUE(battles_.charas.IsEmpty());
}

TEST_F(BattleflowManagerSettled, EveryCharaMustHaveFinishedOutsideTheHoldingStatesWhileTheSkipRests) {
  LoadAiRows({""});
  tenvo::battle::Chara* first = MakeChara(1, "Ai0");
  tenvo::battle::Chara* second = MakeChara(2, "Ai0");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  tenvo::battle::SkipAction skip;
  // Points at a local, while battles_ belongs to the fixture and outlives the test body. The
  // pointer is therefore cleared at the end, and no fatal check in between can skip that.
  battles_.skipAction = &skip;
  struct Case {
    int32_t secondState;
    uint8_t secondFinished;
    bool skipping;
    bool settled;
  };
  // Only the second chara varies. Finished in state 5 it lets the battle settle; finished in 41 or
  // 46 it does not, nor does state 0 while unfinished or with the skip running. One chara is
  // enough to hold up the battle.
  for (const Case& c : {Case{0, 1, false, true}, Case{5, 1, false, true}, Case{41, 1, false, false},
                        Case{46, 1, false, false}, Case{0, 0, false, false}, Case{0, 1, true, false}}) {
    // The state is written straight into the stack, so no transition has to run to reach it.
    first->stateMachine.stack[0].current = 0;
    first->actionFinished = 1;
    second->stateMachine.stack[0].current = c.secondState;
    second->actionFinished = c.secondFinished;
    skip.skipping = c.skipping ? 1 : 0;
    // The braces widen the uint8_t to int, which would otherwise print as a character; a failure
    // in the third case reads "41 1 0".
    EXPECT_EQ(tenvo::battle::IsBattleSettled(battles_), c.settled)
        << c.secondState << " " << int{c.secondFinished} << " " << c.skipping;
  }
  battles_.skipAction = nullptr;
}

}  // namespace
}  // namespace battleflow_manager_test
