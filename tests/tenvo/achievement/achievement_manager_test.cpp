// The achievement manager over tables written by the tests: thresholds, gates and the carried-over
// rule, the completion report, the platform-report switch, the recount callbacks fed by the save
// data, the item manager and the quest records, and the game commands that reach the manager.
#include "achievement/achievement_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/trophy/trophy_manager.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_quest.h"
#include "tenvo/support/script_command_fixture.h"
#include "tenvo/support/trophy_recorder.h"

namespace achievement_manager_test {
namespace {

using table_test::Row;
using trophy_recorder::RecordingTrophies;
using tenvo::achievement::ReadWork;
using tenvo::achievement::WriteWork;
using tenvo::datatable::AchievementTable;
using tenvo::datatable::AchievementTableData;

constexpr uint32_t kGame = 27;
constexpr char kRangeMessage[] = "シナリオフラグ範囲外アクセス";

struct RowFields {
  uint32_t save;
  int32_t work;
  int32_t threshold;
  uint8_t platform = 0;
  uint16_t gate = 0;
  std::string letters = "";
  std::vector<uint64_t> list = {};
  int32_t maximum = 1000000;
};

Row AchievementRow(const RowFields& fields) {
  Row row;
  row.U32(4, fields.save).I32(8, fields.work).I32(12, fields.threshold).I32(16, fields.maximum);
  row.U16(36, fields.gate).U8(38, fields.platform).Flags(64, fields.letters).Str(72, "row" + std::to_string(fields.save));
  if (!fields.list.empty()) row.U16Array(24, 32, fields.list);
  return row;
}

class AchievementTest : public script_test::CommandFixture {
 protected:
  void SetUp() override {
    trophies_ = new RecordingTrophies();
    facade_ = std::make_unique<vrx::trophy::Manager>(trophies_);
    vrx::trophy::Manager::SetInstance(facade_.get());
    CommandFixture::SetUp();
    scripts_->SetScenarioFlag(tenvo::achievement::kFlagUnlocksEnabled);
  }
  void TearDown() override {
    CommandFixture::TearDown();
    vrx::trophy::Manager::SetInstance(nullptr);
    facade_.reset();
  }

  void LoadRows(const std::vector<Row>& rows) {
    Load(tenvo::datatable::kHolderAchievement, {{"AchievementTableData", sizeof(AchievementTableData), rows, {}}});
  }
  const AchievementTableData& TableRow(uint32_t i) const {
    return tables_.GetAchievementTable()->SlotRow<AchievementTableData>(AchievementTable::kAchievement, i);
  }
  uint8_t Byte(uint32_t save) const { return save_->achievements[save]; }
  void SetFlag(uint32_t flag, bool on) {
    if (on) {
      scripts_->SetScenarioFlag(flag);
    } else {
      scripts_->ClearScenarioFlag(flag);
    }
  }

  RecordingTrophies* trophies_ = nullptr;
  std::unique_ptr<vrx::trophy::Manager> facade_;
};

TEST_F(AchievementTest, InitializeHandsTheTrophyManagerTheFortyThreePlatformAchievements) {
  ASSERT_EQ(trophies_->list.size(), tenvo::achievement::kPlatformAchievementCount);
  EXPECT_STREQ(trophies_->list[0].apiName, "TROPHY_PLATINUM");
  EXPECT_STREQ(trophies_->list[2].apiName, "TROPHY_ACHIEVE_COMP");
  EXPECT_STREQ(trophies_->list[36].apiName, "TROPHY_KILL_GOSWINDAR_LV100");
  EXPECT_STREQ(trophies_->list[42].apiName, "TROPHY_SCENARIO_4");
  for (uint32_t i = 0; i < trophies_->list.size(); ++i) EXPECT_EQ(trophies_->list[i].isCompletion, i == 0) << i;
  EXPECT_TRUE(achievements_.IsPlatformReportEnabled());
}

TEST_F(AchievementTest, RowsUnlockAtTheirThresholdAndTheCompletionIsReportedOnceNothingIsMissing) {
  LoadRows({AchievementRow({0, 60, 2, 5}), AchievementRow({1, 60, 3}), AchievementRow({2, 61, 1, 6}),
            AchievementRow({3, 62, 1, 0, 0, "C"})});
  // Nothing unlocks while flag 300 is clear.
  SetFlag(tenvo::achievement::kFlagUnlocksEnabled, false);
  WriteWork(60, 5);
  achievements_.CheckUnlocks(60, 0);
  EXPECT_EQ(Byte(0), 0);
  EXPECT_TRUE(trophies_->unlocked.empty());

  SetFlag(tenvo::achievement::kFlagUnlocksEnabled, true);
  WriteWork(60, 2);
  achievements_.CheckUnlocks(60, 0);
  EXPECT_EQ(Byte(0), 1);
  EXPECT_EQ(Byte(1), 0);  // below its threshold
  EXPECT_EQ(trophies_->unlocked, std::vector<uint32_t>({5}));

  // A reached row of another work waits for a check of every row; an unlocked row is reported
  // again each time.
  WriteWork(61, 1);
  achievements_.CheckUnlocks(60, 0);
  EXPECT_EQ(Byte(2), 0);
  achievements_.CheckUnlocks(60, tenvo::achievement::kCheckAllRows);
  EXPECT_EQ(Byte(2), 1);
  EXPECT_EQ(trophies_->unlocked, std::vector<uint32_t>({5, 5, 5, 6}));

  // The last needed row (row 3 is not needed): unlocked without reports in mode 2, then the
  // completion achievement follows the next report.
  WriteWork(60, 3);
  achievements_.CheckUnlocks(60, tenvo::achievement::kCheckNoPlatformReport);
  EXPECT_EQ(Byte(1), 1);
  EXPECT_EQ(trophies_->unlocked.size(), 4u);
  achievements_.CheckUnlocks(60, 0);
  EXPECT_EQ(trophies_->unlocked, std::vector<uint32_t>({5, 5, 5, 6, 5, tenvo::achievement::kPlatformCompletion}));
  EXPECT_EQ(Byte(3), 0);
}

TEST_F(AchievementTest, AnEmptyTableReportsNoCompletion) {
  LoadRows({});
  achievements_.CheckUnlocks(60, tenvo::achievement::kCheckAllRows);
  achievements_.UpdateWork(60, 0);
  EXPECT_TRUE(trophies_->unlocked.empty());
}

TEST_F(AchievementTest, GateFlagsCountUnlessTheGameIsCarriedOverAndTheRowLacksTheTwoLetter) {
  struct Case {
    bool carriedOver;
    const char* letters;
    bool gateSet;
    bool counts;
  };
  const Case cases[] = {
      {false, "", false, false}, {false, "", true, true},  {true, "", false, true},
      {true, "2", false, false}, {true, "2", true, true},  {false, "2", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("carried over ") + (c.carriedOver ? "yes" : "no") + ", letters '" + c.letters +
                 "', gate " + (c.gateSet ? "set" : "clear"));
    LoadRows({AchievementRow({0, 60, 1, 0, 700, c.letters}),
              AchievementRow({1, 60, 1, 0, 700, std::string(c.letters) + "H"})});
    save_->achievements[0] = save_->achievements[1] = 0;
    SetFlag(tenvo::achievement::kFlagCarriedOver, c.carriedOver);
    SetFlag(700, c.gateSet);
    WriteWork(60, 1);
    achievements_.CheckUnlocks(60, 0);
    EXPECT_EQ(Byte(0), c.counts ? 1 : 0);
    EXPECT_EQ(achievements_.IsRowVisible(TableRow(0)), c.counts);
    // A hidden row unlocks by the same rule but is never shown.
    EXPECT_EQ(Byte(1), c.counts ? 1 : 0);
    EXPECT_FALSE(achievements_.IsRowVisible(TableRow(1)));
  }
  // A gate flag out of range is logged and never holds.
  LoadRows({AchievementRow({0, 60, 1, 0, 0x8000})});
  save_->achievements[0] = 0;
  SetFlag(tenvo::achievement::kFlagCarriedOver, false);
  achievements_.CheckUnlocks(60, 0);
  EXPECT_FALSE(achievements_.IsRowVisible(TableRow(0)));
  EXPECT_EQ(Byte(0), 0);
  EXPECT_EQ(Count(Log(), kRangeMessage), 2u);
}

TEST_F(AchievementTest, BadWorksAndSaveIndicesAreLoggedAndChangeNothing) {
  LoadRows({AchievementRow({600, 60, 1})});
  for (int32_t work : {49, 180}) {
    achievements_.UpdateWork(work, 0);
    achievements_.SetWorkMax(work, 5);
  }
  EXPECT_EQ(Count(Log(), tenvo::achievement::kMessageBadWork), 4u);
  EXPECT_EQ(ReadWork(180), 0);
  // Work 59 has no recount: mira raises it through SetWorkMax.
  achievements_.UpdateWork(59, 0);
  EXPECT_EQ(Count(Log(), tenvo::achievement::kMessageNoUpdate), 1u);

  // A reached row with a save index past the bytes logs twice and stores nothing.
  WriteWork(60, 1);
  achievements_.CheckUnlocks(60, 0);
  EXPECT_EQ(Count(Log(), tenvo::savedata::kMessageBadAchievementIndex), 2u);
  for (uint8_t byte : save_->achievements) ASSERT_EQ(byte, 0);

  // The byte's reward bit joins the achieved bit; an index past the bytes reads 0 and logs.
  save_->SetAchievementUnlocked(5);
  save_->SetAchievementUnlocked(5, 2);
  EXPECT_EQ(save_->GetAchievementFlags(5), 3);
  EXPECT_EQ(save_->GetAchievementFlags(512), 0);
  EXPECT_EQ(Count(Log(), tenvo::savedata::kMessageBadAchievementIndex), 3u);
}

// A row naming a global work past the 256 is told and reads work 0 in its place.
TEST_F(AchievementTest, ARowOutsideTheGlobalWorksReadsWorkZero) {
  LoadRows({AchievementRow({0, 300, 3})});
  WriteWork(0, 2);
  achievements_.CheckUnlocks(300, tenvo::achievement::kCheckAllRows);
  EXPECT_EQ(Count(Log(), "グローバルワーク範囲外アクセス"), 1u);
  EXPECT_EQ(Byte(0), 0);
  WriteWork(0, 3);
  achievements_.CheckUnlocks(300, tenvo::achievement::kCheckAllRows);
  EXPECT_EQ(Byte(0), 1);
}

TEST_F(AchievementTest, SetWorkMaxOnlyRaisesButAlwaysClampsAndChecks) {
  LoadRows({AchievementRow({0, 59, 5, 0, 0, "", {}, 100})});
  WriteWork(59, 10);
  achievements_.SetWorkMax(59, 3);
  EXPECT_EQ(ReadWork(59), 10);
  EXPECT_EQ(Byte(0), 1);
  achievements_.SetWorkMax(59, 500);
  EXPECT_EQ(ReadWork(59), 100);
  // Mira added to the save data raises the most-mira work; mira removed leaves it.
  WriteWork(59, 0);
  save_->AddMira(30);
  EXPECT_EQ(ReadWork(59), 30);
  save_->RemoveMira(10);
  EXPECT_EQ(ReadWork(59), 30);
  EXPECT_EQ(save_->GetMira(), 20u);
}

TEST_F(AchievementTest, CountingWorksIncrementAndStopAtTheirMaximum) {
  LoadRows({AchievementRow({0, 60, 2, 0, 0, "", {}, 2})});
  for (int i = 0; i < 3; ++i) achievements_.UpdateWork(60, 0);
  EXPECT_EQ(ReadWork(60), 2);
  EXPECT_EQ(Byte(0), 1);
  achievements_.UpdateWork(75, 0);
  EXPECT_EQ(ReadWork(75), 1);
}

TEST_F(AchievementTest, ItemWorksRecountFromTheSaveDataWhenItemsAreAdded) {
  // 100 and 101 form a collection range (subkind 13); 102 and 103 are quartz (kind 18); the
  // party has one 103 equipped.
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
         {Row().U32(0, 100).U32(184, 9).U8(25, 13), Row().U32(0, 101).U32(184, 9).U8(25, 13),
          Row().U32(0, 102).U32(184, 9).U8(24, 18), Row().U32(0, 103).U32(184, 9).U8(24, 18)},
         {}}});
  Load(tenvo::datatable::kHolderOrbment,
       {{"QuartzParam", 40, {Row().U16(0, 102), Row().U16(0, 103)}, {}}});
  achievements_.links.countEquippedInParty = [](uint32_t id) -> uint32_t { return id == 103 ? 1 : 0; };
  LoadRows({AchievementRow({0, 54, 2, 0, 0, "", {100, 101}}), AchievementRow({1, 55, 1}),
            AchievementRow({2, 64, 3, 7})});
  WriteWork(55, 9);

  save_->AddItem(100, 1);
  EXPECT_EQ(ReadWork(54), 1);
  EXPECT_EQ(ReadWork(55), 9);  // its row names no item range
  save_->AddItem(101, 1);
  EXPECT_EQ(ReadWork(54), 2);
  EXPECT_EQ(Byte(0), 1);

  // 103 counts as equipped, 102 once obtained.
  achievements_.UpdateWork(64, 0);
  EXPECT_EQ(ReadWork(64), 1);
  EXPECT_TRUE(achievements_.HasCollectedItem(103));
  EXPECT_FALSE(achievements_.HasCollectedItem(102));
  save_->AddItem(102, 1);
  EXPECT_EQ(ReadWork(64), 2);
  // A key that is not one of the quartz unlocks without a platform report; then every row is
  // reached and a report brings the completion achievement along.
  Load(tenvo::datatable::kHolderOrbment,
       {{"QuartzParam", 40, {Row().U16(0, 102), Row().U16(0, 103), Row().U16(0, 101)}, {}}});
  achievements_.UpdateWork(64, 0);
  EXPECT_EQ(ReadWork(64), 3);
  EXPECT_EQ(Byte(2), 1);
  EXPECT_TRUE(trophies_->unlocked.empty());
  achievements_.UpdateWork(64, 102);
  EXPECT_EQ(trophies_->unlocked, std::vector<uint32_t>({7, tenvo::achievement::kPlatformCompletion}));
}

TEST_F(AchievementTest, BookCookingAndTreasureWorksCountTheirTables) {
  Load(tenvo::datatable::kHolderBooks, {{"BooksTitle", 24, {Row().U16(16, 300), Row().U16(16, 301)}, {}}});
  Load(tenvo::datatable::kHolderNoteMenu,
       {{"NoteCookItem", sizeof(tenvo::datatable::NoteCookItem),
         {Row().U8(0, 1).I32(4, 200).I32(8, 201), Row().U8(0, 3).I32(4, 202).I32(8, 203),
          Row().U8(0, 4).I32(4, 204).I32(8, 205)},
         {}}});
  Load(tenvo::datatable::kHolderTBox, {{"TBoxParam", sizeof(tenvo::datatable::TBoxParam),
                                        {Row(), Row().Flags(24, "D"), Row().U16(40, 9).U16(42, 10), Row()},
                                        {}}});
  save_->GetItemRecord(300)->flags = tenvo::savedata::kItemFlagObtained;
  for (uint32_t id : {200, 201, 202, 203, 204, 205}) {
    save_->GetItemRecord(id)->flags = tenvo::savedata::kItemFlagFirstCooked;
  }
  for (uint32_t i = 0; i < 4; ++i) scripts_->SetScenarioFlag(tenvo::datatable::kTBoxFlagC + i);

  achievements_.UpdateWork(56, 300);
  EXPECT_EQ(ReadWork(56), 1);
  achievements_.UpdateWork(52, 0);
  EXPECT_EQ(ReadWork(52), 2);  // dishes of kinds 1 to 3
  achievements_.UpdateWork(53, 0);
  EXPECT_EQ(ReadWork(53), 1);  // second items of kinds 1 and 2
  achievements_.UpdateWork(57, 0);
  EXPECT_EQ(ReadWork(57), 2);  // not the 'D' box, nor the one with flags of its own
}

TEST_F(AchievementTest, ADishMadeForTheFirstTimeRecountsTheCookingWorks) {
  Load(tenvo::datatable::kHolderNoteMenu,
       {{"NoteCookItem", sizeof(tenvo::datatable::NoteCookItem), {Row().U8(0, 1).I32(4, 200).I32(8, 201)}, {}}});
  achievements_.ConnectSaveData(*save_);
  save_->SetItemFirstCookDone(200);
  EXPECT_TRUE(save_->IsItemFirstCookDone(200));
  EXPECT_EQ(ReadWork(52), 1);
  save_->SetItemFirstCookDone(201);
  EXPECT_EQ(ReadWork(53), 1);
  // An id past the records is only logged.
  save_->SetItemFirstCookDone(5000);
  EXPECT_EQ(ReadWork(52), 1);
}

TEST_F(AchievementTest, OrbmentSlotWorksFollowTheSlotStatesOfTheirCharacters) {
  save_->roster[0].chrId = 1;
  save_->roster[1].chrId = 2;
  Load(tenvo::datatable::kHolderOrbment,
       {{"OrbmentSlotParam", 32, {Row().I32(0, 1), Row().I32(0, 1), Row().I32(0, 2)}, {}}});
  Row outside = AchievementRow({3, 68, 1});
  outside.Str(24, "x").U32(32, 0x10000000);  // a list that runs past the file
  LoadRows({AchievementRow({0, 66, 2, 0, 0, "", {1}}), AchievementRow({1, 67, 1, 0, 0, "", {2}}),
            AchievementRow({2, 74, 2, 0, 0, "", {1, 2}}), outside});
  EXPECT_EQ(tables_.GetAchievementTable()->GetListCount(TableRow(3)), 0u);
  WriteWork(68, 7);

  items_.SetOrbmentSlotState(1, 0, 1);
  EXPECT_EQ(ReadWork(66), 1);
  EXPECT_EQ(ReadWork(67), 0);
  EXPECT_EQ(ReadWork(68), 7);
  EXPECT_EQ(ReadWork(74), 0);
  items_.SetOrbmentSlotState(1, 1, 1);
  EXPECT_EQ(ReadWork(66), 2);
  EXPECT_EQ(ReadWork(74), 1);
  items_.SetOrbmentSlotState(2, 0, 1);
  EXPECT_EQ(ReadWork(67), 1);
  EXPECT_EQ(ReadWork(74), 2);
  EXPECT_EQ(Byte(0), 1);
  EXPECT_EQ(Byte(2), 1);
}

// Work 58 is the lowest support level of its row's characters; work 65 marks each art a listed
// character has learned with flag 8200 + its row and keeps the most ever marked. Only a key among
// the row's characters reports the unlock to the platform.
TEST_F(AchievementTest, SupportAndArtsWorksFollowTheRosterRecords) {
  save_->roster[0].chrId = 1;
  save_->roster[1].chrId = 2;
  const auto level = [](uint16_t chrId, uint8_t value, int32_t points) {
    return Row().U16(0, chrId).U8(2, value).I32(4, points);
  };
  Load(tenvo::datatable::kHolderSupportAbility,
       {{"SupportLevelData", sizeof(tenvo::datatable::SupportLevelData),
         {level(1, 1, 0), level(1, 2, 100), level(2, 1, 0), level(2, 2, 100), level(2, 3, 200)}, {}}});
  Load(tenvo::datatable::kHolderOrbment,
       {{"OrbmentSlotParam", 32, {}, {}},
        {"QuartzParam", 40, {}, {}},
        {"ArtsParam", 12, {Row().I32(0, 40), Row().I32(0, 41), Row().I32(0, 42), Row().I32(0, 0x10000)}, {}}});
  LoadRows({AchievementRow({0, 58, 2, 10, 0, "", {1, 2}}), AchievementRow({1, 65, 2, 17, 0, "", {1, 2}})});

  save_->roster[0].supportPoints = 150;
  save_->roster[1].supportPoints = 50;
  achievements_.UpdateWork(58, 1);
  EXPECT_EQ(ReadWork(58), 1);
  EXPECT_EQ(Byte(0), 0);
  // Reached by a key outside the row: unlocked, not reported.
  save_->roster[1].supportPoints = 250;
  achievements_.UpdateWork(58, 9);
  EXPECT_EQ(ReadWork(58), 2);
  EXPECT_EQ(Byte(0), 1);
  EXPECT_TRUE(trophies_->unlocked.empty());
  achievements_.UpdateWork(58, 2);
  EXPECT_EQ(trophies_->unlocked, std::vector<uint32_t>({10}));

  save_->roster[0].arts[0] = 40;
  save_->roster[1].arts[0] = 42;
  achievements_.UpdateWork(65, 1);
  EXPECT_TRUE(scripts_->GetScenarioFlag(8200));
  EXPECT_FALSE(scripts_->GetScenarioFlag(8201));
  EXPECT_TRUE(scripts_->GetScenarioFlag(8202));
  EXPECT_EQ(ReadWork(65), 2);
  EXPECT_EQ(Byte(1), 1);
  // Both rows unlocked: the completion follows.
  EXPECT_EQ(trophies_->unlocked, std::vector<uint32_t>({10, 17, tenvo::achievement::kPlatformCompletion}));
  // A forgotten art keeps its flag, and the work never goes down.
  save_->roster[0].arts[0] = 0;
  WriteWork(65, 5);
  achievements_.UpdateWork(65, 2);
  EXPECT_EQ(ReadWork(65), 5);
  EXPECT_TRUE(scripts_->GetScenarioFlag(8200));
}

// Work 51 counts the registered notebook entries of the monster rows not marked excluded ('A').
TEST_F(AchievementTest, TheNotebookWorkCountsRegisteredMonstersNotExcluded) {
  const auto monster = [](const char* name, uint32_t number, const char* letters) {
    return Row().Str(0, name).U32(12, number).Flags(24, letters);
  };
  Load(tenvo::datatable::kHolderNoteMenu,
       {{"NoteMonsRecordData", sizeof(tenvo::datatable::NoteMonsRecordData),
         {monster("m_wolf", 4, ""), monster("m_bat", 5, ""), monster("m_rare", 7, "A"), monster("m_far", 5000, "")},
         {}}});
  LoadRows({AchievementRow({0, 51, 2})});
  constexpr uint8_t kRegistered = tenvo::savedata::MonsterNoteEntry::kRegistered;
  save_->monsterNotes[4].flags = kRegistered;
  save_->monsterNotes[7].flags = kRegistered;
  achievements_.UpdateWork(51, 0);
  EXPECT_EQ(ReadWork(51), 1);
  EXPECT_EQ(Byte(0), 0);
  save_->monsterNotes[5].flags = kRegistered;
  achievements_.UpdateWork(51, 0);
  EXPECT_EQ(ReadWork(51), 2);
  EXPECT_EQ(Byte(0), 1);
}

TEST_F(AchievementTest, FinishingAQuestRecountsTheDoneQuests) {
  Load(tenvo::datatable::kHolderQuest, {{"QuestTitle", sizeof(tenvo::datatable::QuestTitle),
                                         {Row().U16(0, 3), Row().U16(0, 4)}, {}}});
  quests_->SetQuestState(3, tenvo::quest::kQuestStarted);
  EXPECT_EQ(ReadWork(50), 0);
  quests_->SetQuestState(3, tenvo::quest::kQuestReported);
  EXPECT_EQ(ReadWork(50), 1);
  quests_->SetQuestState(4, tenvo::quest::kQuestReported);
  EXPECT_EQ(ReadWork(50), 2);
}

TEST_F(AchievementTest, GameCommandsReachTheManager) {
  // Row 3 is never reached, so that the completion achievement stays out of the reports.
  LoadRows({AchievementRow({0, 60, 3, 4}), AchievementRow({1, 61, 2}), AchievementRow({2, 62, 1, 8}),
            AchievementRow({3, 63, 100})});
  // Command 0 adds and command 1 sets, each followed by the check of its work.
  Call(kGame, 0, {"60", "3"});
  EXPECT_EQ(Byte(0), 1);
  Call(kGame, 1, {"61", "2"});
  EXPECT_EQ(Byte(1), 1);
  // Command 8 recounts: 180 is refused by the manager, 181 by the command.
  Call(kGame, 8, {"62"});
  EXPECT_EQ(ReadWork(62), 1);
  Call(kGame, 8, {"180"});
  Call(kGame, 8, {"181"});
  EXPECT_EQ(Count(Log(), tenvo::achievement::kMessageBadWork), 1u);
  EXPECT_EQ(trophies_->unlocked, std::vector<uint32_t>({4, 8}));

  // Command 9 switches the platform reports; the rows still unlock.
  Call(kGame, 9, {"0"});
  EXPECT_FALSE(achievements_.IsPlatformReportEnabled());
  save_->achievements[2] = 0;
  Call(kGame, 8, {"62"});
  EXPECT_EQ(Byte(2), 1);
  EXPECT_EQ(trophies_->unlocked.size(), 2u);
  Call(kGame, 9, {"1"});
  EXPECT_TRUE(achievements_.IsPlatformReportEnabled());
  Call(kGame, 8, {"62"});
  EXPECT_EQ(trophies_->unlocked, std::vector<uint32_t>({4, 8, 8}));
}

}  // namespace
}  // namespace achievement_manager_test
