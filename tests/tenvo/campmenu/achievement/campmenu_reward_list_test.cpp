// The achievement page's two lists over an achievement table, achievement bytes and counters
// written by the test: the tab filters, order and headings, the tiers of a shared counter, the
// counters and gauge, the reward rule, the initial tab and the rebuild after a reward, and the
// play records with their earned and secret looks.
#include "campmenu/achievement/campmenu_reward_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "campmenu/achievement/campmenu_record_list.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "tenvo/campmenu/achievement/achievement_fixture.h"

namespace campmenu_reward_list_test {
namespace {

using achievement_test::Achievement;
using achievement_test::Record;
using achievement_test::Reward;
using table_test::Row;
using tenvo::campmenu::AchievementMenu;
using Strings = std::vector<std::string>;

// Checks what the two lists show for given bytes, counters, flags and held items, mostly by
// reading rows and layout texts without sending input. Tests write the data and open the page, and
// several then change a byte or flag and build the list again, because rows reflect the data as it
// was when they were built. Headings and the records header take up row indexes but are left out
// of the counters.
class RewardListTest : public achievement_test::AchievementFixture {};

TEST_F(RewardListTest, EachTabFiltersByTheByteAndListsWaitingRowsFirstUnderTheirCategory) {
  // The table order is deliberately not the display order: "journey" comes last here but its
  // category 0 is listed first, and "waiting" goes ahead of "open" despite its higher save index.
  LoadAchievements({Achievement(0, 1, 60, 5, "open"), Achievement(1, 1, 61, 5, "waiting"), Achievement(2, 1, 62, 5, "done"),
                    Achievement(3, 0, 63, 5, "journey")});
  SetByte(1, 1);
  SetByte(2, 3);
  OpenPage();
  // A reward waits: the list opened on tab 1, without headings.
  EXPECT_EQ(Rewards()->GetCurrentTab(), 1);
  EXPECT_EQ(RewardRows(), (Strings{"waiting"}));
  const struct {
    int32_t tab;
    Strings rows;
  } cases[] = {
      {0, {"# Journey", "journey", "# Notebook", "waiting", "open"}},
      {1, {"waiting"}},
      {2, {"# Notebook", "done"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    // BuildList gets the tab as an argument, so the tab control is set as well to keep the two in
    // agreement.
    Rewards()->tabControll->currentTab = c.tab;
    Rewards()->BuildList(c.tab);
    EXPECT_EQ(RewardRows(), c.rows);
    // The cursor rests on the first achievement, and the counter counts achievements only.
    ASSERT_NE(Rewards()->GetCursorRow(), nullptr);
    EXPECT_EQ(Rewards()->GetCursorRow()->ordinal, 1);
  }
  vrx::ui::Item* page = Below(Rewards()->root, "tab", "page");
  // The last case left tab 2 built, with a heading and one achievement: two rows, but a counter of
  // 1 out of 1.
  EXPECT_EQ(Text(Below(page, "current")), "1");
  EXPECT_EQ(Text(Below(page, "max")), "1");
}

TEST_F(RewardListTest, ALaterTierShowsOnceTheOneBeforeIsReachedAndAHiddenRowNever) {
  Row hidden = Achievement(2, 0, 70, 1, "hidden");
  hidden.Flags(64, "H");
  LoadAchievements({Achievement(0, 0, 51, 5, "tier 1"), Achievement(1, 0, 51, 10, "tier 2"), hidden});
  // With its reward waiting, this row would appear on tab 1 if the hidden flag did not keep it
  // out.
  SetByte(2, 1);
  OpenPage();
  Rewards()->tabControll->currentTab = 0;
  Rewards()->BuildList(0);
  EXPECT_EQ(RewardRows(), (Strings{"# Journey", "tier 1"}));
  // Both tiers use counter 51, with targets 5 and 10. The counter is not touched here: marking
  // tier 1's byte is what brings tier 2 in.
  SetByte(0, 1);
  Rewards()->BuildList(0);
  EXPECT_EQ(RewardRows(), (Strings{"# Journey", "tier 1", "tier 2"}));
  for (int32_t tab : {1, 2}) {
    Rewards()->BuildList(tab);
    EXPECT_EQ(RewardRow("hidden"), nullptr) << tab;
  }
}

TEST_F(RewardListTest, TheCounterShowsTenthsForWork84AndStopsAtTheMaximumWithAFullGauge) {
  Row tenths = Achievement(0, 0, 84, 300, "tenths");
  Row capped = Achievement(1, 0, 90, 300, "capped");
  // Puts the maximum between the target of 300 and the counter of 400, so the text must stop at
  // 350 and still go past the target.
  capped.I32(16, 350);
  LoadAchievements({tenths, capped});
  // Work 84 is shown in tenths, target included: 125 reads 12.5 and 300 reads 30.0.
  SetCounter(84, 125);
  SetCounter(90, 400);
  OpenPage();
  vrx::ui::Item* complete = Below(RewardRow("tenths")->root, "complete");
  EXPECT_EQ(Text(Below(complete, "condition")), "12.5 / 30.0");
  complete = Below(RewardRow("capped")->root, "complete");
  EXPECT_EQ(Text(Below(complete, "condition")), "350 / 300");
  auto* number = static_cast<vrx::ui::Number*>(Below(complete, "num"));
  // This number stays at the target of 300 although the text beside it goes up to 350.
  EXPECT_STREQ(number->text.CStr(), "300");
  const vmath::Vector3 tint = number->color.current;
  EXPECT_FLOAT_EQ(tint.x, 249.0f / 255.0f);
  EXPECT_FLOAT_EQ(tint.y, 1.0f);
  EXPECT_FLOAT_EQ(tint.z, 91.0f / 255.0f);
}

TEST_F(RewardListTest, TheAlternativeRewardReplacesThePrimaryOnceItIsHeldAndDropsTheSecond) {
  Row row = Achievement(0, 0, 60, 5, "rewarded");
  Reward(row, achievement_test::kSalve, 3, achievement_test::kCharm, 1).U16(42, achievement_test::kAlt).I32(48, 7);
  LoadAchievements({row});
  for (bool held : {false, true}) {
    SCOPED_TRACE(held);
    // Holding a single salve, the primary item, is enough to switch to the alternative. Its id
    // 0x20 is 32, hence the name "item 32".
    save_->SetItemCount(achievement_test::kSalve, held ? 1 : 0);
    delete camp_;
    camp_ = nullptr;
    OpenPage();
    vrx::ui::Item* root = RewardRow("rewarded")->root;
    vrx::ui::Item* first = Below(root, "reward0");
    vrx::ui::Item* second = Below(root, "reward1");
    EXPECT_EQ(Text(Below(first, "text")), held ? "item 32" : "item 1");
    EXPECT_EQ(Text(Below(first, "num")), held ? "7" : "3");
    // The charm belongs to the primary reward only, so its cell is hidden once the alternative
    // shows.
    EXPECT_EQ(second->IsHidden(), held);
    if (!held) {
      EXPECT_EQ(Text(Below(second, "text")), "item 403");
    }
  }
}

TEST_F(RewardListTest, ARebuildAfterTheLastRowOfAScrolledListKeepsTheFocusOnItsScreenRow) {
  std::vector<Row> rows;
  for (uint32_t i = 0; i < 9; ++i) rows.push_back(Achievement(i, 0, 60 + static_cast<int32_t>(i), 5, "row " + std::to_string(i)));
  LoadAchievements(rows);
  for (uint32_t i = 0; i < 9; ++i) SetByte(i, 1);
  OpenPage();
  ASSERT_EQ(Rewards()->GetCurrentTab(), 1);
  ASSERT_EQ(Rewards()->GetRowCount(), 9);
  // The cursor is on index 8 with index 2 at the top, so it sits 6 rows down the screen. After the
  // rebuild it is 7 with 1 at the top, again 6 rows down.
  Rewards()->SetCursorIndex(8, 2, false);
  // The byte must change before the refresh, since the rebuild filters by it and only then drops
  // the row.
  SetByte(8, 3);
  Rewards()->RefreshRow(Rewards()->GetCursorRow()->data, true);
  ASSERT_EQ(Rewards()->GetRowCount(), 8);
  EXPECT_EQ(Rewards()->cursorIndex, 7);
  EXPECT_EQ(Rewards()->topIndex, 1);
  EXPECT_TRUE(Rewards()->GetCursorRow()->focused);
}

TEST_F(RewardListTest, PlayRecordsListUnderAHeaderWithTheirEarnedAndSecretLooks) {
  std::vector<Row> records = {Record(0, false, "first"), Record(1, true, "secret"), Record(2, false, "third")};
  // Brings the table to 101 records, indexes 0 to 100, so that the last one tests the end of the
  // flag range.
  for (int i = 3; i <= 100; ++i) records.push_back(Record(0, false, "r" + std::to_string(i)));
  LoadAchievements({}, records);
  // A record's earned flag is 8000 plus its index, so 8002 marks record 2. The same sum gives 8100
  // for record 100, yet that record must stay unearned.
  tenvo::scenario::SetFlag(8002);
  tenvo::scenario::SetFlag(8100);
  OpenPage();
  AchievementMenu::RecordListMenu* list = Records();
  ASSERT_EQ(list->GetRowCount(), 102);
  EXPECT_EQ(Text(Below(list->rows[0]->GetItem(), "contents")), "Records");
  vrx::ui::Item* page = Below(list->root, "tab", "page");
  EXPECT_EQ(Text(Below(page, "current")), "1");
  EXPECT_EQ(Text(Below(page, "max")), "101");
  // Adds 1 to step over the header, and looks the row up on every call, so it still finds the
  // right one after BuildList has replaced the rows.
  auto record = [&](int i) { return static_cast<AchievementMenu::RecordItem*>(list->rows[static_cast<uint64_t>(i) + 1]); };
  auto cell = [](AchievementMenu::RecordItem* row) {
    return static_cast<vrx::ui::Sprite*>(Below(row->root, "trophy"))->textureScroll.current.x;
  };
  // The earned record of grade 2 shows cell 3 of the trophy texture, and the unearned one shows
  // cell 0.
  EXPECT_FLOAT_EQ(cell(record(2)), 3.0f);
  EXPECT_FLOAT_EQ(cell(record(0)), 0.0f);
  EXPECT_FALSE(record(100)->earned);
  EXPECT_EQ(Text(Below(record(1)->root, "text")), "???");
  EXPECT_EQ(Text(Below(record(1)->root, "text2")), "???");
  EXPECT_EQ(Text(Below(record(0)->root, "text")), "first");
  // Setting the flag does not alter rows already built; the names appear after the rebuild that
  // follows.
  tenvo::scenario::SetFlag(AchievementMenu::RecordListMenu::kFlagShowSecrets);
  list->BuildList();
  EXPECT_EQ(Text(Below(record(1)->root, "text")), "secret");
  EXPECT_EQ(Text(Below(record(1)->root, "text2")), "secret text");
}

TEST_F(RewardListTest, WithoutRecordsTheHeaderIsTheOnlyRowAndTheCounterReadsZero) {
  LoadAchievements({});
  OpenPage();
  EXPECT_EQ(Records()->GetRowCount(), 1);
  vrx::ui::Item* page = Below(Records()->root, "tab", "page");
  // The header is not a record, so the position reads 0 here and not 1.
  EXPECT_EQ(Text(Below(page, "current")), "0");
  EXPECT_EQ(Text(Below(page, "max")), "0");
}

}  // namespace
}  // namespace campmenu_reward_list_test
