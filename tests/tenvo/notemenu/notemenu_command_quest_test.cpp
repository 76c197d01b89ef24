// The quest and save-data commands run from scripts: steps, masks and slots of the quest records,
// the quest ids taken as 16 bits and the all-quests id, the state bits and the fail rule, the
// title-row queries, and the save requests with their waits.
#include "notemenu/notemenu_command_quest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/render_resource.h"
#include "datatable/text/datatable_quest.h"
#include "vrx/core/graphics/graphics_test_device.h"
#include "tenvo/support/script_command_fixture.h"

namespace notemenu_command_quest_test {
namespace {

using table_test::Row;
using tenvo::quest::QuestRecord;
using tenvo::savedata::SaveLoadState;

constexpr uint32_t kQuest = 23;
constexpr uint32_t kSave = 17;

// Quest titles: {id, reward, start flag, enabling flag}.
struct Title {
  uint16_t id;
  int32_t reward;
  uint16_t startFlag;
  uint16_t enablingFlag;
};

class QuestCommandTest : public script_test::CommandFixture {
 protected:
  void LoadTitles(const std::vector<Title>& titles) {
    std::vector<Row> rows;
    for (const Title& t : titles)
      rows.push_back(
          Row().U16(0, t.id).Str(8, "Lost cat").I32(44, t.reward).U16(48, t.startFlag).U16(52, t.enablingFlag));
    Load(tenvo::datatable::kHolderQuest, {{"QuestTitle", 104, rows, {}}});
  }
  QuestRecord& Record(uint32_t quest) { return *quests_->quests.Find(quest); }
};

TEST_F(QuestCommandTest, StepsFillSlotsInOrderAndClearingMovesTheRestDown) {
  Call(kQuest, 0, {"5", "3"});
  Call(kQuest, 0, {"5", "3"});
  Call(kQuest, 0, {"5", "7"});
  Call(kQuest, 0, {"5", "32"});  // beyond the steps
  EXPECT_EQ(Record(5).steps[0], 3);
  EXPECT_EQ(Record(5).steps[1], 7);
  EXPECT_EQ(Record(5).steps[2], tenvo::quest::kEmptyStepSlot);
  EXPECT_EQ(Record(5).stepMask, (1u << 3) | (1u << 7));

  // Clearing a recorded step moves the later ones down; an unrecorded one only clears its bit.
  Call(kQuest, 1, {"5", "3"});
  EXPECT_EQ(Record(5).steps[0], 7);
  EXPECT_EQ(Record(5).steps[1], tenvo::quest::kEmptyStepSlot);
  Record(5).stepMask |= 1u << 9;
  Call(kQuest, 1, {"5", "9"});
  EXPECT_EQ(Record(5).stepMask, 1u << 7);
  EXPECT_EQ(Record(5).steps[0], 7);
  Call(kQuest, 1, {"5", "33"});
  EXPECT_EQ(Record(5).stepMask, 1u << 7);

  // Every step: all slots full and the whole mask; step 32 empties them all.
  for (uint32_t s = 0; s < 32; ++s) Call(kQuest, 0, {"6", std::to_string(s)});
  EXPECT_EQ(Record(6).stepMask, 0xFFFFFFFFu);
  EXPECT_EQ(Record(6).steps[31], 31);
  EXPECT_EQ(Record(6).steps[0], 0);
  Call(kQuest, 1, {"6", "32"});
  EXPECT_EQ(Record(6).stepMask, 0u);
  for (uint16_t slot : Record(6).steps) EXPECT_EQ(slot, tenvo::quest::kEmptyStepSlot);

  // A step of 32 or more has no bit: it never reads as the step it would wrap to; an id past the
  // records answers 0.
  Call(kQuest, 0, {"5", "3"});
  EXPECT_EQ(Int(kQuest, 7, {"5", "3"}), 1);
  EXPECT_EQ(Int(kQuest, 7, {"5", "35"}), 0);
  EXPECT_EQ(Int(kQuest, 7, {"5", "-29"}), 0);  // 0xFFFFFFE3 would wrap to 3
  EXPECT_EQ(Int(kQuest, 7, {"5", "4"}), 0);
  EXPECT_EQ(Int(kQuest, 7, {"261", "3"}), 0);
}

TEST_F(QuestCommandTest, QuestIdsAreSixteenBitsAndTheAllQuestsIdWalksTheTitles) {
  Call(kQuest, 0, {"65541", "1"});  // quest 5
  EXPECT_EQ(Record(5).stepMask, 1u << 1);
  Call(kQuest, 0, {"261", "2"});  // names no record
  Call(kQuest, 2, {"261", "0x10"});
  for (uint32_t q = 0; q < tenvo::quest::kQuestCount; ++q) {
    EXPECT_EQ(Record(q).stepMask & (1u << 2), 0u) << q;
    EXPECT_EQ(Record(q).state, 0) << q;
  }

  // Only ids below 150 of the title rows, each as often as its rows name it.
  LoadTitles({{3, 0, 0, 0}, {200, 0, 0, 0}, {149, 0, 0, 0}, {150, 0, 0, 0}, {3, 0, 0, 0}});
  Call(kQuest, 2, {"9998", "0x10"});
  Call(kQuest, 0, {"9998", "4"});
  for (uint32_t q = 0; q < tenvo::quest::kQuestCount; ++q) {
    const bool taken = q == 3 || q == 149;
    EXPECT_EQ(Record(q).state, taken ? 0x10 : 0) << q;
    EXPECT_EQ(Record(q).stepMask & (1u << 4), taken ? 1u << 4 : 0u) << q;
  }
  Call(kQuest, 3, {"9998", "0x110"});
  EXPECT_EQ(Record(3).state, 0);
  Call(kQuest, 1, {"9998", "32"});
  EXPECT_EQ(Record(149).stepMask, 0u);
}

TEST_F(QuestCommandTest, StateBitsFollowTheirRules) {
  struct Case {
    uint32_t index;
    std::string bits;
    uint8_t before;
    uint8_t after;
    uint8_t doneOnce;
  };
  const Case cases[] = {
      {2, "4", 0, 0x04, 1},         // done sets the done-once byte
      {2, "6", 0, 0x06, 0},         // only when the bits are exactly done
      {3, "0x104", 0x36, 0x32, 0},  // clearing takes the low byte
      {4, "", 0x30, 0x38, 0},       // a started quest fails
      {4, "", 0x34, 0x34, 0},       // not when done
      {4, "", 0x22, 0x22, 0},       // nor when listed in a report
      {4, "", 0x10, 0x10, 0},       // nor when not started
  };
  for (const Case& c : cases) {
    Record(5).state = c.before;
    Record(5).doneOnce = 0;
    std::vector<std::string> arguments = {"5"};
    if (!c.bits.empty()) arguments.push_back(c.bits);
    Call(kQuest, c.index, arguments);
    EXPECT_EQ(Record(5).state, c.after) << c.index << " " << c.bits;
    EXPECT_EQ(Record(5).doneOnce, c.doneOnce) << c.index << " " << c.bits;
  }
  Record(5).state = 0x12;
  EXPECT_EQ(Int(kQuest, 8, {"5", "0x102"}), 1);
  EXPECT_EQ(Int(kQuest, 8, {"5", "0x104"}), 0);
  EXPECT_EQ(Int(kQuest, 8, {"300", "0xFF"}), 0);

  // Bonus points hold within 0..65535 (the argument is 16 bits); the value wraps in 32.
  Call(kQuest, 5, {"5", "-1"});
  EXPECT_EQ(Int(kQuest, 14, {"5"}), 0);
  Call(kQuest, 5, {"5", "32767"});
  Call(kQuest, 5, {"5", "32767"});
  Call(kQuest, 5, {"5", "32767"});
  EXPECT_EQ(Int(kQuest, 14, {"5"}), 65535);
  Call(kQuest, 5, {"5", "1"});
  EXPECT_EQ(Int(kQuest, 14, {"5"}), 65535);
  Call(kQuest, 5, {"5", "65535"});  // -1 as 16 bits
  EXPECT_EQ(Int(kQuest, 14, {"5"}), 65534);
  Call(kQuest, 6, {"5", "-7"});
  EXPECT_EQ(Record(5).value, -7);
  EXPECT_EQ(Int(kQuest, 14, {"300"}), 0);
}

TEST_F(QuestCommandTest, TitleRowsGiveRewardsStartFlagsAndPendingReports) {
  LoadTitles({{5, 1200, 900, 0}, {160, 300, 901, 0}, {7, 50, 902, 910}});
  EXPECT_EQ(Int(kQuest, 13, {"5"}), 1200);
  EXPECT_EQ(Int(kQuest, 13, {"65541"}), 1200);  // compared as 16 bits
  EXPECT_EQ(Int(kQuest, 13, {"6"}), 0);         // no row: no reward, not a stale register

  // Starting a quest up to 150 sets its start flag, shows the start line with its title and asks
  // for its start voice; a later one, or other bits, do none of these.
  LoadTexts({{"TXT_QUEST_START_MES", "Quest started: %s %n"}});
  const std::string voice = "スクリプト関数名が不正 (system.PlayQuestStartVoice)";
  capture_.Clear();
  Call(kQuest, 2, {"5", "0x20"});
  EXPECT_EQ(Count(Log(), voice), 1u);
  ASSERT_EQ(ui_.GetSystemLog()->GetCount(), 1u);
  EXPECT_STREQ(ui_.GetSystemLog()->GetEntry(0)->text, "Quest started: Lost cat %n");  // data's "%n" stays text
  Call(kQuest, 2, {"160", "0x20"});
  Call(kQuest, 2, {"7", "0x30"});
  EXPECT_EQ(Count(Log(), voice), 1u);
  EXPECT_EQ(ui_.GetSystemLog()->GetCount(), 1u);
  EXPECT_TRUE(scripts_->GetScenarioFlag(900));
  EXPECT_FALSE(scripts_->GetScenarioFlag(901));
  EXPECT_FALSE(scripts_->GetScenarioFlag(902));

  // A report is pending for a listed quest that is not done, when its title is enabled.
  EXPECT_EQ(Int(kQuest, 16, {}), 0);
  Record(7).state = 0x02;
  EXPECT_EQ(Int(kQuest, 16, {}), 0);  // flag 910 not set
  scripts_->SetScenarioFlag(910);
  EXPECT_EQ(Int(kQuest, 16, {}), 1);
  Record(7).state = 0x06;
  EXPECT_EQ(Int(kQuest, 16, {}), 0);
}

TEST_F(QuestCommandTest, SaveCommandsUseTheChapterSlotsAndWaitForTheMachine) {
  tenvo::script::Thread* thread = Start(kSave, 5, {"3"});
  EXPECT_TRUE(IsWaiting(thread));
  EXPECT_EQ(save_->saveLoad.requestedSlot, 174);
  EXPECT_EQ(save_->saveLoad.GetState(), SaveLoadState::kSaveSlot);
  thread->Update(0.1f);
  EXPECT_TRUE(IsWaiting(thread));
  save_->Update(0.1f);  // without an accessor the save ends at once
  EXPECT_TRUE(save_->saveLoad.IsIdle());
  thread->Update(0.1f);
  EXPECT_FALSE(IsWaiting(thread));

  // A slot number past 8, or negative, requests nothing and ends once the machine is idle.
  for (const char* n : {"9", "-1"}) {
    thread = Start(kSave, 5, {n});
    EXPECT_EQ(save_->saveLoad.GetState(), SaveLoadState::kIdle) << n;
    EXPECT_EQ(save_->saveLoad.requestedSlot, 174) << n;
    thread->Update(0.1f);
    EXPECT_FALSE(IsWaiting(thread)) << n;
  }
  Start(kSave, 5, {"\"x\""});
  EXPECT_EQ(save_->saveLoad.requestedSlot, 171);
  save_->Update(0.1f);

  // The save dialog: its mode is passed and the wait ends with the dialog-finished byte.
  thread = Start(kSave, 3, {"2"});
  EXPECT_EQ(save_->saveLoad.GetState(), SaveLoadState::kSaveDialog);
  EXPECT_EQ(save_->saveLoad.saveMode, 2);
  EXPECT_EQ(save_->saveLoad.dialogFinished, 0);
  thread->Update(0.1f);
  EXPECT_TRUE(IsWaiting(thread));
  save_->Update(0.1f);
  thread->Update(0.1f);
  EXPECT_FALSE(IsWaiting(thread));

  // The autosave request.
  EXPECT_FALSE(save_->IsAutoSaveRequested());
  Call(kSave, 2, {});
  EXPECT_TRUE(save_->IsAutoSaveRequested());
}

TEST_F(QuestCommandTest, TheThumbnailCommandDrawsTheCurrentFrameIntoTheThumbnailTarget) {
  Call(kSave, 4, {});  // no device yet: nothing happens

  test::TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  vrx::RenderTargetDesc desc;
  desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
  desc.width = 1920;
  desc.height = 1080;
  vrx::RenderTarget* frame = device.CreateRenderTarget(desc);
  device.SetMainColorTarget(frame);
  desc.width = 228;
  desc.height = 128;
  std::unique_ptr<vrx::RenderTarget> thumbnail(device.CreateRenderTarget(desc));
  ASSERT_NE(thumbnail, nullptr);

  device.renderer->calls.clear();
  Call(kSave, 4, {});  // no thumbnail target: no drawing
  EXPECT_TRUE(device.renderer->calls.empty());

  save_->thumbnailTarget = thumbnail.get();
  Call(kSave, 4, {});
  using test::RecordingRenderer;
  const std::vector<std::string>& calls = device.renderer->calls;
  auto has = [&calls](const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
  EXPECT_TRUE(has("SetViewport 0 0 228 128"));  // the whole frame, scaled down
  EXPECT_TRUE(has(RecordingRenderer::Format("SetRenderTargets 1 %p (nil) 0 (nil) 0", static_cast<void*>(thumbnail.get()))));
  EXPECT_TRUE(has(RecordingRenderer::Format("SetPSResource 0 %p", static_cast<void*>(frame->GetTexture()))));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.end()[-2], "Draw 4");
  EXPECT_EQ(calls.back(), "SetPSResource 0 (nil)");  // the frame is not left bound
  save_->thumbnailTarget = nullptr;
}

}  // namespace
}  // namespace notemenu_command_quest_test
