// The camp achievement page over the camp hub and the sample layout: the unlock check before the
// lists and the open hook; a reward given through the item-get dialog or refused (over the cap,
// a second reward over its cap, no count, no item row, nothing to take); the slide to the play
// records; and the close hook keeping or closing the page.
#include "campmenu/achievement/campmenu_achievement_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "campmenu/achievement/campmenu_record_list.h"
#include "campmenu/achievement/campmenu_reward_list.h"
#include "tenvo/campmenu/achievement/achievement_fixture.h"
#include "ui/message/ui_message.h"

namespace campmenu_achievement_menu_test {
namespace {

using achievement_test::Achievement;
using achievement_test::kAlt;
using achievement_test::kCharm;
using achievement_test::kSalve;
using achievement_test::kSwitchAction;
using achievement_test::kTonic;
using achievement_test::Record;
using achievement_test::Reward;
using table_test::Row;
using tenvo::campmenu::AchievementMenu;
using tenvo::campmenu::CampMenu;

// Drives the whole page frame by frame, from the unlock check on opening to the close hook. Each
// test prepares table, bytes and held items, opens the page, sends one input and then reads the
// page state, the sounds, the save byte and the item counts together. A given reward moves the
// byte from 1 to 3 and shows the item-get dialog, while a refused one must leave byte and items as
// they were and hand input back to the list.
class AchievementPageTest : public achievement_test::AchievementFixture {
 protected:
  // No message and a message without text both read as an empty string, so a comparison fails
  // without touching null.
  std::string MessageText() const {
    const tenvo::ui::Message* message = gameUi_->FindMessage();
    return message != nullptr && message->GetText() != nullptr ? message->GetText() : "";
  }
  // The item-get dialog closed by its confirm.
  void CloseDialog() {
    // Reports confirm as pressed on every query until the dialog is gone, for 30 steps at most. It
    // is then removed so that the press does not carry over into later input.
    gameUi_->actionInput = [](int32_t action) -> uint8_t {
      return action == tenvo::ui::ItemGetDialog::kActionConfirm ? 1 : 0;
    };
    for (int i = 0; i < 30 && gameUi_->GetItemGetDialog() != nullptr; ++i) Step();
    gameUi_->actionInput = nullptr;
  }
};

TEST_F(AchievementPageTest, OpeningUnlocksReachedCountersBeforeTheListsAndRunsTheOpenHook) {
  LoadAchievements({Achievement(0, 0, 60, 5, "reached")});
  // Flag and counter must be set before the page opens, since the check runs then. The counter
  // equals the target, 5 and 5, so reaching it is enough.
  tenvo::scenario::SetFlag(tenvo::achievement::kFlagUnlocksEnabled);
  SetCounter(60, 5);
  OpenPage();
  EXPECT_EQ(Byte(0), 1);
  // Achieved on first display, so the list opened on the waiting rewards.
  EXPECT_EQ(Rewards()->GetCurrentTab(), 1);
  ASSERT_NE(RewardRow("reached"), nullptr);
  EXPECT_TRUE(RewardRow("reached")->achieved);
  EXPECT_EQ(Work(3), AchievementMenu::kOpenHookTab);
  EXPECT_FALSE(Logged("content is not built"));
}

TEST_F(AchievementPageTest, ARewardWithinItsCapIsGivenAndMarkedAndOneOverItShowsTheMessage) {
  // With 90 held and a cap of 99, a reward of 9 lands exactly on the cap and is given, while 10
  // would make 100 and is refused.
  for (int32_t count : {9, 10}) {
    SCOPED_TRACE(count);
    Row row = Achievement(0, 0, 60, 5, "salves");
    LoadAchievements({Reward(row, kSalve, count)});
    SetByte(0, 1);
    save_->SetItemCount(kSalve, 90);
    // Drops the previous pass's camp so that OpenPage builds its lists from the reloaded row and
    // the reset byte.
    delete camp_;
    camp_ = nullptr;
    OpenPage();
    Confirm();
    Step();
    if (count == 9) {
      ASSERT_NE(gameUi_->GetItemGetDialog(), nullptr);
      const auto& entries = gameUi_->GetItemGetDialog()->GetEntries();
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].item, static_cast<int32_t>(kSalve));
      EXPECT_EQ(entries[0].count, 9);
      EXPECT_EQ(entries[0].mira, 0);
      // The byte is already 3 while the dialog is still open, before its confirm.
      EXPECT_EQ(Byte(0), 3);
      CloseDialog();
      ASSERT_TRUE(RunUntilPage(AchievementMenu::kStateRewardList));
      Step();
      EXPECT_EQ(save_->GetItemCount(kSalve), 99u);
      // The rebuild took the row off the waiting tab.
      EXPECT_EQ(Rewards()->GetCurrentTab(), 1);
      EXPECT_EQ(Rewards()->GetRowCount(), 0);
      EXPECT_EQ(Page()->rewardsGiven, 1u);
    } else {
      EXPECT_EQ(gameUi_->GetItemGetDialog(), nullptr);
      EXPECT_EQ(Page()->GetState(), AchievementMenu::kStateItemMaxMessage);
      EXPECT_EQ(MessageText(), "Too many.");
      EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
      // The refusal keeps the reward waiting, so the player can come back for it after using some
      // items.
      EXPECT_EQ(Byte(0), 1);
      gameUi_->FindMessage()->Close();
      ASSERT_TRUE(RunUntilPage(AchievementMenu::kStateRewardList));
      EXPECT_TRUE(Rewards()->inputEnabled);
      EXPECT_EQ(save_->GetItemCount(kSalve), 90u);
    }
  }
}

TEST_F(AchievementPageTest, ASecondRewardOverItsCapRefusesTheWholeRewardAndTheAlternativeGoesAlone) {
  Row overflow = Achievement(0, 0, 60, 5, "overflow");
  // The salve alone would fit, but 98 tonics plus 5 make 103, over the cap of 99. Neither item may
  // be given.
  Reward(overflow, kSalve, 1, kTonic, 5);
  Row alternative = Achievement(1, 0, 61, 5, "alternative");
  // One tonic on top of 98 would still fit, so when it is absent from the dialog the cause is the
  // alternative, not the cap.
  Reward(alternative, kCharm, 1, kTonic, 1).U16(42, kAlt).I32(48, 2);
  LoadAchievements({overflow, alternative});
  SetByte(0, 1);
  SetByte(1, 1);
  save_->SetItemCount(kTonic, 98);
  save_->SetItemCount(kCharm, 1);
  OpenPage();
  ASSERT_EQ(Rewards()->GetCursorRow()->data->saveIndex, 0u);
  Confirm();
  Step();
  EXPECT_EQ(Page()->GetState(), AchievementMenu::kStateItemMaxMessage);
  EXPECT_EQ(Byte(0), 1);
  EXPECT_EQ(save_->GetItemCount(kSalve), 0u);
  gameUi_->FindMessage()->Close();
  ASSERT_TRUE(RunUntilPage(AchievementMenu::kStateRewardList));
  // The alternative (the charm is held) comes without the second reward.
  Rewards()->SetCursorIndex(1, 0, false);
  Confirm();
  Step();
  ASSERT_NE(gameUi_->GetItemGetDialog(), nullptr);
  const auto& entries = gameUi_->GetItemGetDialog()->GetEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].item, static_cast<int32_t>(kAlt));
  EXPECT_EQ(entries[0].count, 2);
  EXPECT_EQ(Byte(1), 3);
}

TEST_F(AchievementPageTest, RowsWithNothingToTakeAreRefusedWithTheirByteKept) {
  struct Case {
    const char* name;
    uint32_t item;
    int32_t count;
    uint8_t byte;
  };
  // Each row fails for one reason: a count of 0, an id with no item row, a byte of 0 for a target
  // not reached, and a byte of 3 for a reward already given.
  const Case cases[] = {
      {"no count", kSalve, 0, 1}, {"no item row", 77, 1, 1}, {"in progress", kSalve, 1, 0}, {"completed", kSalve, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row row = Achievement(0, 0, 60, 5, c.name);
    LoadAchievements({Reward(row, c.item, c.count)});
    SetByte(0, c.byte);
    delete camp_;
    camp_ = nullptr;
    OpenPage();
    // A completed row is listed only on tab 2, and the page does not open there, so the tab is set
    // and its list built by hand.
    if (c.byte == 3) {
      Rewards()->tabControll->currentTab = 2;
      Rewards()->BuildList(2);
    }
    // An empty list answers with the same sound, 10019, so a row under the cursor must be
    // confirmed first for the refusal to mean anything.
    ASSERT_NE(Rewards()->GetCursorRow(), nullptr);
    Confirm();
    Step();
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
    EXPECT_EQ(Byte(0), c.byte);
    EXPECT_EQ(gameUi_->GetItemGetDialog(), nullptr);
    EXPECT_EQ(Page()->GetState(), AchievementMenu::kStateRewardList);
    EXPECT_TRUE(Rewards()->inputEnabled);
  }
}

TEST_F(AchievementPageTest, OnAnEmptyListTheCursorStaysHiddenAndDecidingIsRefused) {
  LoadAchievements({});
  OpenPage();
  // No heading is added for a category without achievements, so the list has no rows at all.
  EXPECT_EQ(Rewards()->GetRowCount(), 0);
  EXPECT_FLOAT_EQ(Page()->commonCursor->alpha.current, 0.0f);
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
}

TEST_F(AchievementPageTest, TheActionSlidesToThePlayRecordsWhereDecidingDoesNothing) {
  LoadAchievements({Achievement(0, 0, 60, 5, "open")}, {Record(0, false, "first"), Record(1, true, "secret")});
  OpenPage();
  Ext(kSwitchAction, kFresh);
  Step();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10004});
  // The sound plays on the frame of the press; the slide is checked one step later.
  Step();
  EXPECT_EQ(Page()->GetState(), AchievementMenu::kStateSwitchList);
  EXPECT_EQ(Page()->currentList, AchievementMenu::kListRecords);
  // The records come in from 120 to the right while the rewards leave to -120, and the two fade in
  // opposite directions.
  EXPECT_FLOAT_EQ(Page()->recordRoot->translation.start.x, 120.0f);
  ClearSoundEffects();
  // A second press during the slide changes nothing.
  Ext(kSwitchAction, kFresh);
  Step();
  EXPECT_TRUE(SoundEffects().empty());
  ASSERT_TRUE(RunUntilPage(AchievementMenu::kStateRecordList, 30));
  EXPECT_EQ(Page()->currentList, AchievementMenu::kListRecords);
  EXPECT_FLOAT_EQ(Page()->rewardRoot->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(Page()->rewardRoot->translation.current.x, -120.0f);
  EXPECT_FLOAT_EQ(Page()->recordRoot->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(Page()->recordRoot->translation.current.x, 0.0f);
  // The help line: the record's info after the lead.
  EXPECT_EQ(Text(camp_->helpText), "Info: first info");
  Step();
  ClearSoundEffects();
  Confirm();
  Step();
  // Not even the refusal sound 10019 plays here, unlike on the achievement list.
  EXPECT_TRUE(SoundEffects().empty());
  EXPECT_EQ(Page()->GetState(), AchievementMenu::kStateRecordList);
  EXPECT_TRUE(Records()->inputEnabled);
}

TEST_F(AchievementPageTest, CancelAsksTheCloseHookWhichKeepsTheListOrClosesThePage) {
  LoadAchievements({Achievement(0, 0, 60, 5, "a"), Achievement(1, 0, 61, 5, "b")});
  // Global work 5 carries the close hook's answer: 0 keeps the page open and 1 lets it close. It
  // has to be set before the cancel is pressed.
  Scripts()->SetGlobalWork(5, Int(0));  // the close hook keeps the page
  OpenPage();
  // Both achievements are in progress, so the list has a heading at index 0 and index 2 is "b".
  // Finding the cursor there again shows that the refused close did not reset it.
  Rewards()->SetCursorIndex(2, 0, false);
  Key(campmenu_test::kEscapeKey, kFresh);
  Step();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  ASSERT_TRUE(RunUntilPage(AchievementMenu::kStateRewardList, 30));
  Step();
  EXPECT_EQ(Rewards()->cursorIndex, 2);
  EXPECT_TRUE(Rewards()->inputEnabled);
  EXPECT_EQ(Work(1), AchievementMenu::kOpenHookTab);

  Scripts()->SetGlobalWork(5, Int(1));
  Key(campmenu_test::kEscapeKey, kFresh);
  Step();
  ASSERT_TRUE(RunUntilPage(AchievementMenu::kStateClose, 30));
  bool finished = false;
  for (int i = 0; i < 60 && !finished; ++i) {
    // The page may be gone or may still exist and report that it has finished; either counts. The
    // null test comes first, and no further step is run once it is done.
    finished = Page() == nullptr || Page()->IsFinished();
    if (!finished) Step();
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace campmenu_achievement_menu_test
