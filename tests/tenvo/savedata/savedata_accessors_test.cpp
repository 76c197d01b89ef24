// The save-data manager's accessors of the live image over the game's tables: items and counters,
// the minimap and message logs, the monster notebook, tactical bonuses, the battle record's
// member registry and result log, the dishes' party bonus and the carry-over of a finished game.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "fieldmap/party/fieldmap_party.h"
#include "notemenu/notemenu_quest_manager.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "support/output_capture.h"
#include "tenvo/support/script_command_fixture.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_system_log.h"

namespace savedata_accessors_test {
namespace {

using table_test::Row;
using tenvo::savedata::Manager;

class SaveAccessorsTest : public script_test::CommandFixture {
 protected:
  // Joins both outputs, so a check doesn't depend on which of them a message went to. Tests clear
  // the capture between checks where an earlier message could satisfy a later search.
  std::string Log() const { return capture_.Debugger() + capture_.StandardOutput(); }
  // A status row of the monster at the base level.
  static Row StatusRow(const std::string& name, uint8_t baseLevel) {
    // The offset comes from the struct, so the row keeps matching when fields before the level
    // move.
    return Row().Str(0, name).U8(offsetof(tenvo::datatable::StatusParam, baseLevel), baseLevel);
  }
  // A note-menu monster row: the name, the notebook number and its letters ('A': kept out of the
  // notebook's count).
  static Row MonsterRow(const std::string& name, uint32_t number, const std::string& letters = "") {
    return Row().Str(0, name).U32(12, number).Flags(24, letters);
  }

  test::OutputCapture capture_;
};

TEST_F(SaveAccessorsTest, ItemsAndCountersKeepTheirLimitsAndRefuseUnknownIds) {
  // Stands in for the item table: the limit is 99, and ids other than 100 and 318 are unknown,
  // which is why 101 is refused below.
  save_->tableLookups.itemLimit = [](uint32_t id, uint32_t* limit) {
    *limit = 99;
    return id == 100 || id == 318;
  };
  // Adding item 318 raises eight counters at once. Counter 3 starts close to the cap to show the
  // clamp: 99995 + 10 would be 100005 and ends at 99999, while the others simply gain 10.
  for (uint32_t i = 0; i < 8; ++i) save_->counters[i] = i == 3 ? 99995 : i;
  ASSERT_TRUE(save_->AddItem(318, 10));
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(save_->counters[i], i == 3 ? 99999u : i + 10) << i;

  EXPECT_FALSE(save_->AddItem(101, 1));
  EXPECT_NE(Log().find("不正なアイテムIDでセーブデータにアクセスしようとしています(101)"), std::string::npos);
  capture_.Clear();
  // Reading an unknown id gives 0 and logs the same message as a refused write.
  EXPECT_EQ(save_->GetItemCount(5000), 0u);
  EXPECT_NE(Log().find("不正なアイテムIDでセーブデータにアクセスしようとしています(5000)"), std::string::npos);

  save_->counters[tenvo::savedata::kCounterMira] = 9999999;
  // The mira is already at its cap and stays there, yet the work still goes from 5 to 6: it
  // follows the call and not the change in the counter.
  tenvo::achievement::WriteWork(59, 5);
  save_->AddMira(1);
  EXPECT_EQ(save_->GetMira(), 9999999u);
  EXPECT_EQ(tenvo::achievement::ReadWork(59), 6);
}

TEST_F(SaveAccessorsTest, TheMinimapAndMessageLogsRefuseIndicesBeyondTheirLimits) {
  // A map has nodes 0 to 203, so 204 is the first one refused.
  EXPECT_FALSE(save_->SetMiniMapNodeVisited(7, 204));
  EXPECT_NE(Log().find("不正なミニマップノード番号でセーブデータにアクセスしようとしています(204)"), std::string::npos);
  // A negative node reads as a large unsigned one.
  EXPECT_FALSE(save_->IsMiniMapNodeVisited(7, static_cast<uint32_t>(-1)));
  // A new key takes an entry of its own, and 1000 keys fill the log. Key 1001 is then refused
  // although its node 0 is valid.
  for (int32_t key = 1; key <= 1000; ++key) ASSERT_TRUE(save_->SetMiniMapNodeVisited(key, 203)) << key;
  EXPECT_TRUE(save_->IsMiniMapNodeVisited(1000, 203));
  capture_.Clear();
  EXPECT_FALSE(save_->SetMiniMapNodeVisited(1001, 0));
  EXPECT_NE(Log().find("ミニマップログがセーブできません。ミニマップが多すぎです。"), std::string::npos);

  EXPECT_EQ(save_->GetMessageLog(1599), &save_->messageLog[1599]);
  capture_.Clear();
  // The log holds 1600 messages, so 1599 is the last index and 1600 gives null with a message.
  EXPECT_EQ(save_->GetMessageLog(1600), nullptr);
  EXPECT_NE(Log().find("インデックスが限界を超えています。"), std::string::npos);
}

TEST_F(SaveAccessorsTest, TheNotebookKeepsTheLargerValueOfARegisteredMonsterAndCountsTheWork) {
  Load(tenvo::datatable::kHolderStatus,
       {{"StatusParam", sizeof(tenvo::datatable::StatusParam),
         {StatusRow("m_wolf", 12), StatusRow("m_bat", 7), StatusRow("m_ghost", 3), StatusRow("m_rare", 9)},
         {}}});
  // The rows are chosen to fail in different ways: "m_lost" has a number but no status row,
  // "m_ghost" has a status row but a number one past the last entry, 1023. "m_none" is in neither
  // table.
  Load(tenvo::datatable::kHolderNoteMenu,
       {{"NoteMonsRecordData", sizeof(tenvo::datatable::NoteMonsRecordData),
         {MonsterRow("m_wolf", 4), MonsterRow("m_bat", 5), MonsterRow("m_lost", 6), MonsterRow("m_ghost", 1024),
          MonsterRow("m_rare", 7, "A")},
         {}}});
  // Without a notebook number below 1024, or without a status row, nothing is noted.
  for (const char* name : {"m_ghost", "m_lost", "m_none"}) {
    capture_.Clear();
    EXPECT_FALSE(save_->SetMonsterNoteFlag(name, 5));
    EXPECT_NE(Log().find(std::string("モンスター図鑑フラグを設定できません(") + name + ")"), std::string::npos);
  }
  capture_.Clear();
  EXPECT_EQ(save_->GetMonsterNoteFlag("m_ghost"), nullptr);
  EXPECT_NE(Log().find("モンスター図鑑フラグを取得できません(m_ghost)"), std::string::npos);

  ASSERT_TRUE(save_->SetMonsterNoteFlag("m_wolf", 30));
  const Manager::MonsterNote* wolf = save_->GetMonsterNoteFlag("m_wolf");
  // The notebook number is the index of the entry, so "m_wolf" with number 4 lands in entry 4.
  ASSERT_EQ(wolf, &save_->monsterNotes[4]);
  EXPECT_EQ(wolf->value, 30);
  // A smaller value for a registered monster still counts as success but leaves the 30 in place.
  // The 40 that follows replaces it.
  EXPECT_TRUE(save_->SetMonsterNoteFlag("m_wolf", 20));
  EXPECT_EQ(wolf->value, 30);
  EXPECT_TRUE(save_->SetMonsterNoteFlag("m_wolf", 40));
  EXPECT_EQ(wolf->value, 40);
  // An entry not yet registered takes a smaller value; 0 stands for the monster's level.
  save_->monsterNotes[5].value = 50;
  // The 50 already in the entry doesn't count because the entry isn't registered, so the base
  // level 7 from the status row replaces it.
  ASSERT_TRUE(save_->SetMonsterNoteFlag("m_bat", 0));
  EXPECT_EQ(save_->monsterNotes[5].value, 7);
  EXPECT_NE(save_->monsterNotes[5].flags & Manager::MonsterNote::kRegistered, 0);
  // The notebook work counts the registered monsters whose rows are not kept out of it.
  ASSERT_TRUE(save_->SetMonsterNoteFlag("m_rare", 1));
  // Three monsters are registered by now, but "m_rare" carries the letter 'A', which leaves the
  // wolf and the bat.
  EXPECT_EQ(tenvo::achievement::ReadWork(51), 2);
}

class TacticalBonusTest : public SaveAccessorsTest {
 protected:
  void SetUp() override {
    // The base fixture has to be up before a table can be loaded into it.
    SaveAccessorsTest::SetUp();
    // Bonus 0: rate 2, obtained at progress 3, at most twice; bonus 1: rate 5.
    Load(tenvo::datatable::kHolderBattleSys,
         {{"TacticalBonus", sizeof(tenvo::datatable::TacticalBonusRow),
           {Row().U8(4, 2).U8(5, 3).U8(6, 2).Str(8, "Ambush"), Row().U8(4, 5).U8(5, 1).U8(6, 9).Str(8, "Rescue")},
           {}}});
  }
};

TEST_F(TacticalBonusTest, ProgressBelowTheThresholdIsKeptAndTheThresholdCountsOnceUpToTheMaximum) {
  // The table has rows 0 and 1, so 2 is the first id without one.
  EXPECT_FALSE(save_->AddTacticalBonus(2, 5));
  EXPECT_NE(Log().find("リザルト：タクティカルボーナステーブルが見つかりません(id = 2)"), std::string::npos);
  EXPECT_FALSE(save_->AddTacticalBonus(40, 5));
  EXPECT_NE(Log().find("(id = 40)"), std::string::npos);

  // 2 is below the threshold of 3: the progress is stored, but nothing is counted and no line
  // reaches the system log. False here means not obtained, not an error.
  EXPECT_FALSE(save_->AddTacticalBonus(0, 2));
  EXPECT_EQ(save_->tacticalBonuses[0].lastProgress, 2);
  // One more than the stored progress. Passing this value back in, as done below, advances the
  // bonus by one step.
  EXPECT_EQ(save_->NextTacticalBonusProgress(0), 3);
  EXPECT_EQ(save_->tacticalBonuses[0].times, 0);
  EXPECT_EQ(ui_.GetSystemLog()->GetLines().GetCount(), 0u);

  EXPECT_TRUE(save_->AddTacticalBonus(0, save_->NextTacticalBonusProgress(0)));
  EXPECT_EQ(save_->tacticalBonuses[0].times, 1);
  // Obtaining the bonus clears the progress, so the next count starts from zero.
  EXPECT_EQ(save_->tacticalBonuses[0].lastProgress, 0);
  ASSERT_EQ(ui_.GetSystemLog()->GetLines().GetCount(), 1u);
  EXPECT_STREQ(ui_.GetSystemLog()->GetLines()[0].bonusName, "Ambush");

  // Progress 7 is more than twice the threshold but counts once. That makes two times, the maximum
  // of this row, so the same call is refused next and adds no line to the log.
  EXPECT_TRUE(save_->AddTacticalBonus(0, 7));
  EXPECT_FALSE(save_->AddTacticalBonus(0, 7));
  EXPECT_EQ(save_->tacticalBonuses[0].times, 2);
  EXPECT_EQ(ui_.GetSystemLog()->GetLines().GetCount(), 2u);

  // The total starts from 10, as the reset below shows. Bonus 0 adds its rate of 2 once although
  // it was obtained twice, giving 12, and bonus 1 then adds 5 for 17.
  EXPECT_EQ(save_->GetTacticalBonusTotal(), 12);
  EXPECT_TRUE(save_->AddTacticalBonus(1, 1));
  EXPECT_EQ(save_->GetTacticalBonusTotal(), 17);
  save_->ResetTacticalBonus();
  EXPECT_EQ(save_->GetTacticalBonusTotal(), 10);
}

TEST_F(TacticalBonusTest, TheBattlesExclusionBitRefusesEveryBonus) {
  tenvo::battle::Manager battles;
  tenvo::battle::Manager::SetInstance(&battles);
  battles.flags |= tenvo::battle::Manager::kFlagNoTacticalBonus;
  // Progress 1 meets the threshold of bonus 1, so the flag alone causes the refusal. The same call
  // succeeds once the bit is cleared.
  EXPECT_FALSE(save_->AddTacticalBonus(1, 1));
  EXPECT_EQ(save_->tacticalBonuses[1].times, 0);
  battles.flags &= ~tenvo::battle::Manager::kFlagNoTacticalBonus;
  EXPECT_TRUE(save_->AddTacticalBonus(1, 1));
  // The manager is a local, so the instance must be cleared before it goes out of scope. The
  // checks above are non-fatal, so this line is reached even when one fails.
  tenvo::battle::Manager::SetInstance(nullptr);
}

// The current party: chr ids 1..8 in order with the flags, `active` active places.
void SetParty(tenvo::fieldmap::Party* party, const std::vector<uint32_t>& flags, int32_t active) {
  // The count may exceed the limit: entries past the limit are in the party but outside the active
  // places.
  party->count = static_cast<uint32_t>(flags.size());
  party->memberLimit = active;
  for (uint32_t i = 0; i < flags.size(); ++i) party->entries[i] = {static_cast<int32_t>(i + 1), flags[i]};
}

TEST_F(SaveAccessorsTest, TheMemberRegistryMarksThePartyAfterEveryResultEntry) {
  tenvo::fieldmap::Party* party = field_->GetCurrentParty();
  ASSERT_NE(party, nullptr);
  // Members 1-4 and 5 fight, 6 is benched, 7 is a guest, 8 stands past the active places.
  SetParty(party, {0, 0, 0, 0, 0, 0x40, 0x1, 0x100}, 7);
  Manager::DefeatedEnemy enemy;
  enemy.chrId = 900;
  ASSERT_TRUE(save_->RegisterDefeatedEnemy(enemy, 0));
  ASSERT_TRUE(save_->RegisterItemDrop(100, 2));
  // The same item again adds to its entry instead of taking a new one: 2 + 3 = 5 in slot 0.
  ASSERT_TRUE(save_->RegisterItemDrop(100, 3));
  ASSERT_TRUE(save_->RegisterGainedExp(3, 50));
  EXPECT_EQ(save_->battleRecord.items[0].count, 5);

  // Points into the live image, so the later checks through it see each update without fetching it
  // again.
  const tenvo::savedata::BattleResultChara* registry = save_->GetLiveImage().battleRecord.registry;
  // Read from these cases, 0x1 marks the first four places, 0x2 the fifth fighter and 0x8 the
  // guest. 0x4 marks a member who doesn't fight, joined by 0x20 for the benched one (0x24). 0x10
  // follows the party flag 0x100, which gives 0x14 for the member past the active places.
  const uint32_t expected[] = {0x1, 0x1, 0x1, 0x1, 0x2, 0x24, 0x8, 0x14};
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(registry[i].chrId, static_cast<int32_t>(i + 1)) << i;
    EXPECT_EQ(static_cast<uint32_t>(registry[i].reserved16), expected[i]) << i;
  }
  EXPECT_EQ(registry[8].chrId, tenvo::savedata::kBattleResultNoChara);

  // A member that joins later is listed in its party place, before the free entries.
  SetParty(party, {0, 0x100}, 4);
  // SetParty numbers the ids by place, so the newcomer's id is put in afterwards.
  party->entries[1].chrId = 42;
  save_->UpdateMemberRegistry();
  EXPECT_EQ(registry[0].chrId, 1);
  EXPECT_EQ(registry[1].chrId, 42);
  // 0x1 for a place among the first four plus 0x10 for the party flag 0x100.
  EXPECT_EQ(static_cast<uint32_t>(registry[1].reserved16), 0x11u);
  // The eight earlier entries plus the newcomer fill 0 to 8, so 9 is the first free one.
  EXPECT_EQ(registry[9].chrId, tenvo::savedata::kBattleResultNoChara);

  // The result log takes record A with the result's records as its registry and resets A.
  tenvo::savedata::BattleResultChara records[2];
  records[0].chrId = 3;
  records[0].expGained = 50;
  records[1].chrId = 1;
  save_->UpdateResultLog(records, 2);
  const tenvo::savedata::BattleRecord& b = save_->GetLiveImage().battleResultLog;
  EXPECT_EQ(b.drops[0].itemId, 100);
  EXPECT_EQ(b.drops[0].count, 5);
  EXPECT_EQ(b.defeatedEnemies[0].chrId, 900u);
  // The registry follows the order of the records passed in, 3 before 1, and not the order of the
  // party.
  EXPECT_EQ(b.registry[0].chrId, 3);
  EXPECT_EQ(b.registry[0].expGained, 50);
  EXPECT_EQ(b.registry[1].chrId, 1);
  EXPECT_EQ(b.registry[2].chrId, tenvo::savedata::kBattleResultNoChara);
  EXPECT_EQ(save_->battleRecord.items[0].itemId, 0);
  EXPECT_EQ(registry[0].chrId, tenvo::savedata::kBattleResultNoChara);
  EXPECT_EQ(Log().find("update result log is not enough chr info"), std::string::npos);

  // Six more than the 64 the registry holds. The first 64 are still taken, so entry 63 has id 63,
  // and the message reports the rest.
  std::vector<tenvo::savedata::BattleResultChara> many(70);
  for (uint32_t i = 0; i < many.size(); ++i) many[i].chrId = static_cast<int32_t>(i);
  save_->UpdateResultLog(many.data(), static_cast<uint32_t>(many.size()));
  EXPECT_NE(Log().find("update result log is not enough chr info"), std::string::npos);
  EXPECT_EQ(b.registry[63].chrId, 63);
}

TEST_F(SaveAccessorsTest, FullResultTablesRefuseWithTheirMessages) {
  // The ids must differ, because a repeated item would add to its entry and the table wouldn't
  // fill.
  for (int32_t i = 1; i <= 64; ++i) ASSERT_TRUE(save_->RegisterItemDrop(i, 1));
  EXPECT_FALSE(save_->RegisterItemDrop(65, 1));
  EXPECT_NE(Log().find("リザルト：これ以上倒した敵を登録出来ません。"), std::string::npos);
  // The experience table is smaller: 32 characters fit and the 33rd is refused.
  for (uint32_t i = 1; i <= 32; ++i) ASSERT_TRUE(save_->RegisterGainedExp(i, 1));
  EXPECT_FALSE(save_->RegisterGainedExp(33, 1));
  EXPECT_NE(Log().find("リザルト：これ以上獲得した経験値を登録出来ません。"), std::string::npos);
}

TEST_F(SaveAccessorsTest, ADishAppliesItsBonusToEveryBonusChara) {
  // The dish is item 200 with the bonus values 30 and 5, and the second table names characters 1
  // and 2 as the ones who receive it. Character 3 is left out as the control.
  Load(tenvo::datatable::kHolderNoteMenu,
       {{"NoteCookItem", sizeof(tenvo::datatable::NoteCookItem), {Row().U8(0, 1).I32(4, 200).U16(24, 30).U32(28, 5)}, {}},
        {"NoteCookBonusChara", 2, {Row().U16(0, 1), Row().U16(0, 2)}, {}}});
  save_->roster[0].chrId = 1;
  save_->roster[1].chrId = 2;
  save_->roster[2].chrId = 3;
  // The expected record is built with the same Apply call, so the test checks who gets the bonus
  // and with which values, not the arithmetic of Apply.
  tenvo::battle::Status expected = save_->roster[0];
  expected.Apply(30, 5);
  const tenvo::battle::Status untouched = save_->roster[2];
  // No dish row has item 201. The refusal must leave the roster alone, or the comparison with a
  // single Apply below would fail.
  EXPECT_FALSE(save_->ApplyItemToParty(201));
  ASSERT_TRUE(save_->ApplyItemToParty(200));
  for (uint32_t i = 0; i < 2; ++i) {
    // The comparison starts at the level and skips the four bytes of the character id, since one
    // expected record serves both characters.
    EXPECT_EQ(std::memcmp(&save_->roster[i].level, &expected.level, sizeof expected - 4), 0) << i;
  }
  EXPECT_EQ(std::memcmp(&save_->roster[2], &untouched, sizeof untouched), 0);
}

// Byte `i` of a carried roster record: distinct from its neighbours and from zero.
uint8_t CarriedByte(size_t i) { return static_cast<uint8_t>(i % 251 + 1); }

// Byte offsets from the start of a roster record, with both ends included: {646, 649} is four
// bytes.
struct CarriedRange {
  size_t first;
  size_t last;
};

// Fills carried record 3 with distinct bytes (chr id 12) and record 4 as unused, then checks that
// live record 3 took exactly the ranges and live record 4 kept its own bytes.
void ExpectRosterCarried(Manager& save, void (Manager::*carry)(), const std::vector<CarriedRange>& ranges) {
  auto* carried = reinterpret_cast<uint8_t*>(&save.GetCarriedImage().roster[3]);
  // The values run from 1 to 251 and then start again, so a copied byte can't be mistaken for the
  // zeroes of the live record, and a copy from a shifted offset shows up.
  for (size_t i = 0; i < sizeof(tenvo::battle::Status); ++i) carried[i] = CarriedByte(i);
  // Set after the fill, which has also overwritten the id.
  save.GetCarriedImage().roster[3].chrId = 12;
  save.GetCarriedImage().roster[4].chrId = tenvo::battle::Status::kUnusedChrId;
  // A level unlike the live one, so that copying an unused record would be noticed.
  save.GetCarriedImage().roster[4].level = 77;
  // With the live record zeroed, a byte outside the ranges must still read 0 after the carry-over.
  std::memset(static_cast<void*>(&save.roster[3]), 0, sizeof(tenvo::battle::Status));
  save.roster[4].chrId = 5;
  save.roster[4].level = 3;
  (save.*carry)();
  const auto* live = reinterpret_cast<const uint8_t*>(&save.roster[3]);
  EXPECT_EQ(save.roster[3].chrId, 12u);
  // Starts past the id, which is checked on its own above.
  for (size_t i = 4; i < sizeof(tenvo::battle::Status); ++i) {
    bool inside = false;
    for (const CarriedRange& range : ranges) inside = inside || (i >= range.first && i <= range.last);
    EXPECT_EQ(live[i], inside ? CarriedByte(i) : 0) << "byte " << i;
  }
  EXPECT_EQ(save.roster[4].chrId, 5u);
  EXPECT_EQ(save.roster[4].level, 3);
}

TEST_F(SaveAccessorsTest, CarryingOverThePartyTakesOnlyTheGrowthRangesOfUsedRecords) {
  ExpectRosterCarried(*save_, &Manager::CarryOverRoster, {{4, 235}, {646, 649}});
  // The party sets flag 306 and leaves 305 clear. Carrying over the story does the reverse, so the
  // two flags tell which one was done.
  EXPECT_TRUE(scripts_->GetScenarioFlag(306));
  EXPECT_FALSE(scripts_->GetScenarioFlag(305));
}

TEST_F(SaveAccessorsTest, CarryingOverTheStoryOrsTheFlagRangesAndTakesItsRecords) {
  // The two items differ in byte 25 alone, 11 against 12, and that decides it: the count of item
  // 100 is carried and that of item 101 is not.
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
         {Row().U32(0, 100).U8(24, 2).U8(25, 11), Row().U32(0, 101).U8(24, 2).U8(25, 12)},
         {}}});
  tenvo::savedata::GameSaveData& carried = save_->GetCarriedImage();
  // 2165 and 2166 are bits 5 and 6 of byte 270, and 8099 and 8100 are bits 3 and 4 of byte 1012.
  // In both pairs one flag is carried and its neighbour isn't, so a copy of whole bytes would
  // fail.
  for (uint32_t flag : {2165u, 2166u, 2498u, 7650u, 8099u, 8100u, 8200u, 8299u}) {
    carried.scenarioFlags[flag / 8] |= static_cast<uint8_t>(1u << (flag % 8));
  }
  carried.globalWork[50] = 0x1234;
  // A work that isn't carried over, set beside the two that are.
  carried.globalWork[181] = 0x2222;
  carried.globalWork[186] = 0x5678;
  // The last achievement, like note 1023 below, so that a copy ending one entry early is caught.
  carried.achievements[511] = 3;
  carried.quests[9].doneOnce = 1;
  carried.monsterNotes[1023] = {1, 0, 44};
  carried.items[100].count = 7;
  carried.items[101].count = 8;
  // Set in the live game but not in the carried one. It must survive, which a plain overwrite of
  // the flags wouldn't allow.
  scripts_->SetScenarioFlag(7000);

  // These ranges don't overlap those of the party: 236 begins right after its 235, and its 646 to
  // 649 fall between 643 and 652. The helper makes the call itself, so the carried data above has
  // to be in place first.
  ExpectRosterCarried(*save_, &Manager::CarryOverScenario, {{236, 315}, {556, 643}, {652, 655}});
  for (uint32_t flag : {305u, 2166u, 2498u, 7650u, 8099u, 8200u, 8299u, 7000u}) {
    EXPECT_TRUE(scripts_->GetScenarioFlag(flag)) << flag;
  }
  for (uint32_t flag : {306u, 2165u, 8100u}) EXPECT_FALSE(scripts_->GetScenarioFlag(flag)) << flag;
  EXPECT_EQ(scripts_->GetGlobalWork(50), 0x1234u);
  EXPECT_EQ(scripts_->GetGlobalWork(186), 0x5678u);
  EXPECT_NE(scripts_->GetGlobalWork(181), 0x2222u);
  EXPECT_EQ(save_->achievements[511], 3);
  EXPECT_EQ(save_->GetLiveImage().quests[9].doneOnce, 1);
  // The quest manager keeps its own copy of the quest's state, so the carry-over has to reach it
  // as well as the live image.
  EXPECT_EQ(quests_->quests.Find(9)->doneOnce, 1);
  EXPECT_EQ(save_->monsterNotes[1023].value, 44);
  EXPECT_EQ(save_->GetItemRecord(100)->count, 7);
  EXPECT_EQ(save_->GetItemRecord(101)->count, 0);
}

}  // namespace
}  // namespace savedata_accessors_test
