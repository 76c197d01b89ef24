// The progress and mini-game tables: achievements by global work, the current chapter under the
// scenario flags, the constant index, and the sections and fields of the other tables.
#include "datatable/manager/datatable_progress.h"

#include <gtest/gtest.h>

#include <string>

#include "core/script/script_value.h"
#include "datatable/world/datatable_minigame.h"
#include "script/manager/script_manager.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_progress_test {
namespace {

using table_test::BuildTable;
using table_test::Row;
using table_test::TableBytes;
using namespace tenvo::datatable;

// Only the id, the work, the name and the letters vary between rows; the other columns are fixed
// so that the field checks can compare against known numbers.
Row Achievement(uint32_t id, int32_t work, const char* name, const char* letters) {
  Row row;
  row.U8(0, 1).U32(4, id).I32(8, work).I32(12, 100).U16(36, 40).U8(38, 3).Str(24, "note").Flags(64, letters);
  row.U16(40, 601).U16(42, 0x20).I32(44, 2).I32(48, 500).U16(52, 1).I32(56, 3);
  row.Str(72, name).Str(80, "got").Str(88, "");
  return row;
}

TEST(ProgressTables, AchievementsAreFoundByTheirGlobalWork) {
  Row category;
  category.U8(0, 4).Str(8, "Battle");
  Row record;
  record.U8(0, 2).Flags(8, "H").Str(16, "a").Str(24, "b").Str(32, "c");
  auto table = BuildTable<AchievementTable>(
      TableBytes({{"AchievementTableData", sizeof(AchievementTableData),
                   {Achievement(1, 20, "First", "C"), Achievement(2, 21, "Second", "H2"),
                    Achievement(3, 20, "Third", "")},
                   {}},
                  {"AchievementCategoryData", sizeof(AchievementCategoryData), {category}, {}},
                  {"PlayRecordData", sizeof(PlayRecordData), {record}, {}}}));
  ASSERT_NE(table, nullptr);
  // Rows 0 and 2 both use work 20, and the first one is returned.
  const AchievementTableData* first = table->FindByWork(20);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->saveIndex, 1u);
  EXPECT_STREQ(first->name, "First");
  // The column at offset 24 is typed as a list, but this row stores text there. The cast lets the
  // test check that the offset was turned into a valid pointer.
  EXPECT_STREQ(reinterpret_cast<const char*>(first->list), "note");
  EXPECT_EQ(first->scenarioFlag, 40);
  EXPECT_EQ(first->platformAchievement, 3);
  EXPECT_EQ(first->flags, AchievementTableData::kFlagC);
  EXPECT_EQ(first->rewardItem, 601);
  EXPECT_EQ(first->rewardAltItem, 0x20);
  EXPECT_EQ(first->rewardCount, 2);
  EXPECT_EQ(first->rewardAltCount, 500);
  EXPECT_EQ(first->rewardItem2, 1);
  EXPECT_EQ(first->rewardCount2, 3);
  // Each letter sets its own bit and digits count as letters too, so "H2" gives two flags.
  EXPECT_EQ(table->FindByWork(21)->flags,
            AchievementTableData::kFlagHidden | AchievementTableData::kFlagFlagAlwaysRequired);
  EXPECT_EQ(table->FindByWork(22), nullptr);
  // The argument is a row index, not a work number. Rows 0 and 2 share work 20, row 1 is alone
  // with 21, and an index past the end answers false.
  EXPECT_TRUE(table->IsWorkShared(0));
  EXPECT_FALSE(table->IsWorkShared(1));
  EXPECT_TRUE(table->IsWorkShared(2));
  EXPECT_FALSE(table->IsWorkShared(3));  // past the rows
  EXPECT_STREQ(table->SlotRow<AchievementCategoryData>(AchievementTable::kCategory, 0).text, "Battle");
  EXPECT_EQ(table->SlotRow<AchievementCategoryData>(AchievementTable::kCategory, 0).id, 4);
  const auto& play = table->SlotRow<PlayRecordData>(AchievementTable::kPlayRecord, 0);
  EXPECT_EQ(play.flags, PlayRecordData::kFlagH);
  EXPECT_EQ(play.grade, 2);
  EXPECT_STREQ(play.name, "a");
  EXPECT_STREQ(play.description, "b");
  EXPECT_STREQ(play.info, "c");

  // A section without rows is still a valid table; index 0 is then already past the end.
  auto empty = BuildTable<AchievementTable>(TableBytes({{"AchievementTableData", 96, {}, {}}}));
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->IsWorkShared(0));
}

class ChapterTest : public ::testing::Test {
 protected:
  // The current chapter is worked out from the global script manager, so each test installs its
  // own and removes it before script_ is destroyed.
  void SetUp() override { tenvo::script::Manager::SetInstance(&script_); }
  void TearDown() override { tenvo::script::Manager::SetInstance(nullptr); }

  // A forbidden flag of 0 means that no flag blocks the row.
  static Row Chapter(int32_t number, uint32_t required, uint32_t forbidden, const char* title) {
    Row row;
    row.I32(0, number).U32(4, required).U32(8, forbidden).Flags(16, "P").Str(24, title).Str(80, "end");
    return row;
  }
  std::unique_ptr<ChapterTable> Build(const std::vector<Row>& rows) {
    return BuildTable<ChapterTable>(TableBytes({{"ChapterParam", sizeof(ChapterParam), rows, {}}}));
  }
  void SetChapter(int32_t chapter) {
    // The global work stores the word of a script value, not a bare integer, so the number is
    // wrapped first, in the form the table reads back.
    script_.SetGlobalWork(ChapterTable::kChapterWork, vrx::script::Value::FromInt(chapter).GetWord());
  }

  tenvo::script::Manager script_;
};

TEST_F(ChapterTest, TheCurrentChapterIsTheFirstRowWhoseFlagsHold) {
  // Three rows belong to chapter 2. With flag 201 set, "gated" fails because 200 is not set, and
  // both "open" and "later" hold. "open" wins because it comes first.
  auto table = Build({Chapter(1, 100, 0, "one"), Chapter(2, 200, 0, "gated"), Chapter(2, 201, 0, "open"),
                      Chapter(2, 201, 300, "later")});
  ASSERT_NE(table, nullptr);
  SetChapter(2);
  EXPECT_EQ(table->GetCurrentChapter(), nullptr);  // no required flag is set
  script_.SetScenarioFlag(201);
  const ChapterParam* chapter = table->GetCurrentChapter();
  ASSERT_NE(chapter, nullptr);
  EXPECT_STREQ(chapter->string24, "open");
  EXPECT_STREQ(chapter->string80, "end");
  EXPECT_EQ(chapter->flags, ChapterParam::kFlagP);
  // Flag 201 is still set here. The chapter number narrows the rows before their flags matter, so
  // only "one" can be chosen.
  SetChapter(1);
  script_.SetScenarioFlag(100);
  EXPECT_STREQ(table->GetCurrentChapter()->string24, "one");
}

TEST_F(ChapterTest, FlagNumbersOutOfRangeAreLoggedAndReadAsNotSet) {
  // An out-of-range number reads as not set, which works in opposite ways in the two columns: as a
  // required flag, 0x8000 keeps "never" from holding, while as a forbidden flag, 0x9000 does not
  // block "chosen".
  auto table = Build({Chapter(3, 0x8000, 0, "never"), Chapter(3, 50, 0x9000, "chosen")});
  ASSERT_NE(table, nullptr);
  SetChapter(3);
  script_.SetScenarioFlag(50);
  // The capture starts after the build, so the message found below must come from evaluating the
  // flags and not from loading. It goes to standard output, unlike the loader's own messages.
  test::OutputCapture capture;
  const ChapterParam* chapter = table->GetCurrentChapter();
  ASSERT_NE(chapter, nullptr);
  EXPECT_STREQ(chapter->string24, "chosen");
  const std::string logged = capture.StandardOutput();
  EXPECT_NE(logged.find(tenvo::script::kMessageScenarioFlagRange), std::string::npos) << logged;
}

TEST(ProgressTables, TheConstantIndexHoldsTheLastRowOfEachId) {
  auto constant = [](int32_t id, int32_t value) { return Row().I32(0, id).I32(4, value); };
  // Id 7 appears twice, and the later row replaces the earlier, giving 2. Ids 119 and -1 lie
  // outside the index, so their rows load without harm but cannot be found.
  auto table = BuildTable<ConstantValueTable>(TableBytes(
      {{"ConstantValue", 8, {constant(7, 1), constant(0, 5), constant(7, 2), constant(119, 9), constant(-1, 4)}, {}}}));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->Find(7), nullptr);
  EXPECT_EQ(table->Find(7)->value, 2);
  EXPECT_EQ(table->GetValue(0, -1), 5);
  EXPECT_EQ(table->Find(119), nullptr);
  // No row has id 118, so the caller's default comes back. 0xFFFFFFFF is the unsigned form of -1
  // and also gives the default, not the 4 stored in that row.
  EXPECT_EQ(table->GetValue(118, 33), 33);
  EXPECT_EQ(table->GetValue(0xFFFFFFFFu, 33), 33);
}

TEST(ProgressTables, TitleActivityAndMiniGameRowsHaveTheirTexts) {
  Row title;
  title.Str(8, "a").Str(16, "b").Str(24, "c").Str(40, "d");
  // The section name is arbitrary on purpose: this table accepts its section whatever it is
  // called, and the row is then read by section index 0.
  auto titles = BuildTable<TitleTable>(TableBytes({{"Anything", sizeof(TitleTableData), {title}, {}}}));
  ASSERT_NE(titles, nullptr);
  EXPECT_STREQ(reinterpret_cast<const TitleTableData*>(titles->GetRow(0, 0))->movie, "d");

  Row activity;
  activity.Str(8, "run");
  auto uds = BuildTable<UDSTable>(TableBytes({{"UDSActivityData", sizeof(UDSActivityData), {activity}, {}}}));
  ASSERT_NE(uds, nullptr);
  EXPECT_STREQ(uds->SlotRow<UDSActivityData>(UDSTable::kActivity, 0).string8, "run");

  auto fish = [](uint16_t id, const char* name) {
    Row row;
    row.U16(0, id).Str(8, name).Str(160, "note");
    return row;
  };
  Row spot;
  spot.Str(0, "s0").Str(8, "s8").U16Array(24, 32, {7, 8}).U16Array(40, 48, {9});
  Row constant;
  constant.F32(0, 1.0f).F32(20, 6.0f);
  auto fishing = BuildTable<MinigameFishingTable>(
      TableBytes({{"FishInfo", sizeof(FishInfo), {fish(4, "carp"), fish(0x104, "pike")}, {}},
                  {"FishingConstant", sizeof(FishingConstant), {constant}, {}},
                  {"FishingSpot", sizeof(FishingSpot), {spot}, {}}}));
  ASSERT_NE(fishing, nullptr);
  ASSERT_NE(fishing->FindFish(0x104), nullptr);
  EXPECT_STREQ(fishing->FindFish(0x104)->name, "pike");
  EXPECT_STREQ(fishing->FindFish(4)->string160, "note");
  EXPECT_EQ(fishing->FindFish(5), nullptr);
  const FishingSpot& spotRow = fishing->SlotRow<FishingSpot>(MinigameFishingTable::kSpot, 0);
  EXPECT_STREQ(spotRow.boxName, "s8");
  // The counts are asserted before the lists are indexed. The required flags come from the pair at
  // offsets 24 and 32, the forbidden ones from 40 and 48.
  ASSERT_EQ(spotRow.requiredFlagCount, 2u);
  EXPECT_EQ(spotRow.requiredFlags[1], 8u);
  ASSERT_EQ(spotRow.forbiddenFlagCount, 1u);
  EXPECT_EQ(spotRow.forbiddenFlags[0], 9u);

  Row message;
  message.Str(8, "Call?");
  auto poker = BuildTable<MinigamePokerTable>(TableBytes({{"PokerHelp", 16, {message}, {}}}));
  ASSERT_NE(poker, nullptr);
  EXPECT_STREQ(poker->SlotRow<PokerHelp>(MinigamePokerTable::kHelp, 0).text, "Call?");
  // The file has no section for this slot, yet the table loads and the slot counts zero rows, so a
  // loop over it simply does nothing.
  EXPECT_EQ(poker->GetSlotRowCount(MinigamePokerTable::kMessage), 0u);
}

}  // namespace
}  // namespace datatable_progress_test
