// The data-table manager over a live resource cache: the start-up tables in their order, holders
// sharing one table per path, loads that release first and keep their whole path, the language
// change, and the per-map NPC tables and monster settings.
#include "datatable/manager/datatable_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/datatable/datatable_text_table.h"
#include "core/file/path/file_path_manager.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/world/datatable_npc.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/chara/datatable_skill.h"
#include "vrx/core/datatable/table_fixture.h"
#include "vrx/core/resource/resource_fixture.h"

namespace datatable_manager_test {
namespace {

using table_test::Row;
using table_test::TableBytes;
using tenvo::datatable::Manager;

// Indices that have no holder at all: GetHolder gives null for them.
constexpr uint32_t kUnused[] = {9, 42, 53};
// Indices whose holder exists but stays empty after Initialize; their tables are loaded later by
// whoever needs them.
constexpr uint32_t kNotAtStartup[] = {2, 8, 32, 33};

// Gives each test a manager over the live resource cache of the base fixture, together with
// writers for small table files. Tests write the files first, then load them through the manager
// and look at its holders, the cache's reference counts and the log.
class DataTableManagerTest : public resource_test::ResourceFixture {
 protected:
  // The base comes first, so the resource cache is there before a manager that loads through it.
  void SetUp() override {
    ResourceFixture::SetUp();
    tables_ = std::make_unique<Manager>();
  }
  // The order matters: the manager goes while the cache still exists, and the global path manager
  // pointer is cleared before paths_, a member of this fixture, is destroyed.
  void TearDown() override {
    tables_.reset();
    vrx::FilePathManager::SetInstance(nullptr);
    ResourceFixture::TearDown();
  }

  // Every start-up file, each the least a table accepts: no sections.
  static void WriteStartupTables() {
    for (uint32_t order = 0; order < Manager::kStartupTableCount; ++order) {
      WriteFile(Manager::GetStartupPath(Manager::GetStartupHolder(order)), TableBytes({}));
    }
  }
  static void WriteNames(const std::string& path, uint16_t id) {
    Row row;
    row.U16(0, id).Str(8, "name");
    WriteFile(path, TableBytes({{"NameTableData", sizeof(tenvo::datatable::NameTableData), {row}, {}}}));
  }
  static void WriteNpcs(const std::string& path, uint16_t id) {
    Row row;
    row.U16(0, id).Str(8, "npc");
    WriteFile(path, TableBytes({{"NPC", sizeof(tenvo::datatable::NPCTableData), {row}, {}}}));
  }
  // Each file gets one area row, even when the id list is empty, so the number of merged areas
  // tells how many tables were merged.
  static void WriteMonsters(const std::string& path, std::initializer_list<uint16_t> ids) {
    std::vector<Row> rows;
    for (uint16_t id : ids) {
      Row row;
      row.Str(0, "monster").U16(8, id).Flags(32, "DE");
      rows.push_back(row);
    }
    Row area;
    area.Str(0, "area");
    WriteFile(path,
              TableBytes({{"MonsterSettingParam", tenvo::datatable::MonsterSettingTable::kParamRowSize, rows, {}},
                          {"BattleAreaSetting", tenvo::datatable::MonsterSettingTable::kAreaRowSize, {area}, {}}}));
  }
  // The text is looked up later by the hash of TXT_HELLO. A row is two 8-byte string fields, hence
  // the size of 16.
  static void WriteTexts(const std::string& path, const char* text) {
    Row row;
    row.Str(0, "TXT_HELLO").Str(8, text);
    WriteFile(path, TableBytes({{"TextTableData", 16, {row}, {}}}));
  }
  // The character ids of the merged monster list, in order.
  std::vector<uint16_t> MergedIds() const {
    // The merged list holds pointers to rows, and the id is read from offset 8 of each. Without a
    // main table the result is empty, just as it is while nothing has been merged.
    std::vector<uint16_t> ids;
    const tenvo::datatable::MonsterSettingTable* main = tables_->GetMonsterSettingTable();
    if (main == nullptr) return ids;
    for (const uint8_t* row : main->GetParams()) {
      uint16_t id;
      std::memcpy(&id, row + 8, 2);
      ids.push_back(id);
    }
    return ids;
  }
  // A cache record is found by path and type id together, with the type taken from the holder
  // index. No record counts as 0, so a table that was released and one that was never loaded look
  // the same.
  int32_t RefCount(const char* path, uint32_t index) {
    const vrx::ResourceInfo* record = Find(path, Manager::GetTableType(index)->typeId);
    return record != nullptr ? record->refCount.load() : 0;
  }

  // The language rule the application sets for English.
  void UseEnglishTables() {
    // Installs the fixture's own path manager globally, which is why TearDown has to clear the
    // pointer. From here on, paths under table/ are read from table_en/.
    vrx::FilePathManager::SetInstance(&paths_);
    ASSERT_TRUE(paths_.AddReplacePathInfo("table/", "table_en/", 0, 5, 0));
  }

  vrx::FilePathManager paths_;
  std::unique_ptr<Manager> tables_;
};

TEST_F(DataTableManagerTest, InitializeLoadsTheStartupTablesAndLeavesTheOthersEmpty) {
  WriteStartupTables();
  ASSERT_TRUE(tables_->Initialize());
  for (uint32_t index = 0; index < tenvo::datatable::kHolderCount; ++index) {
    SCOPED_TRACE(index);
    const bool unused = std::find(std::begin(kUnused), std::end(kUnused), index) != std::end(kUnused);
    const bool later = std::find(std::begin(kNotAtStartup), std::end(kNotAtStartup), index) != std::end(kNotAtStartup);
    // Comparing two truth values checks both directions: a holder is missing exactly for the
    // unused indices, and on the next line a table is present exactly for the start-up ones.
    EXPECT_EQ(tables_->GetHolder(index) == nullptr, unused);
    EXPECT_EQ(tables_->GetTable(index) != nullptr, !unused && !later);
  }
  EXPECT_NE(tables_->GetTextTable(), nullptr);
  // An unknown text id gives an empty string rather than null.
  EXPECT_STREQ(tables_->GetTextTable()->GetText(0), "");
  EXPECT_STREQ(Manager::GetTableType(5)->className, "tenvo::datatable::SkillTable");
  // The type id is the hash of the class name. For holder 0 the number is written out, so a change
  // of the hash itself would also be noticed.
  EXPECT_EQ(Manager::GetTableType(5)->typeId, vrx::NameHash("tenvo::datatable::SkillTable"));
  EXPECT_EQ(Manager::GetTableType(0)->typeId, 0x1EE8D1F5u);
}

// A missing file at each place of the order stops start-up there, naming it: every table before
// it is loaded and none after, which fixes the order.
TEST_F(DataTableManagerTest, TheStartupOrderIsFixedAndAMissingTableStopsItWithItsName) {
  // The order is not simply ascending: holder 10 loads between 24 and 25.
  const uint32_t expected[Manager::kStartupTableCount] = {
      0,  1,  3,  4,  5,  6,  7,  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 10, 25, 26,
      27, 28, 29, 30, 31, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};
  // An assertion that ends the test, because the rounds below rely on this list to know which
  // tables come before the missing one.
  for (uint32_t k = 0; k < Manager::kStartupTableCount; ++k) ASSERT_EQ(Manager::GetStartupHolder(k), expected[k]);
  EXPECT_STREQ(Manager::GetStartupPath(10), "table/t_btlsys.tbl");
  EXPECT_STREQ(Manager::GetStartupPath(52), "table/t_graphics_preset.tbl");
  // Holder 2 is not loaded at start-up and so has no start-up path.
  EXPECT_EQ(Manager::GetStartupPath(2), nullptr);

  WriteStartupTables();
  for (uint32_t k = 0; k < Manager::kStartupTableCount; ++k) {
    const std::string missing = Manager::GetStartupPath(expected[k]);
    SCOPED_TRACE(missing);
    std::filesystem::remove(missing);
    // Each round needs a new manager; tables left from the round before would otherwise be taken
    // for tables loaded in this one.
    tables_ = std::make_unique<Manager>();
    capture_.Clear();
    EXPECT_FALSE(tables_->Initialize());
    EXPECT_NE(Logged().find("datatable: start-up table " + missing + " failed to load\n"), std::string::npos);
    // With file k missing, the k tables before it are loaded, while its own and the later ones are
    // not. For k = 2 those are holders 0 and 1.
    for (uint32_t j = 0; j < Manager::kStartupTableCount; ++j) {
      EXPECT_EQ(tables_->GetTable(expected[j]) != nullptr, j < k) << j;
    }
    // Puts the file back so that the next round stops at its own missing file and not at this one.
    WriteFile(missing, TableBytes({}));
  }

  // A broken start-up file stops it the same way.
  WriteFile("table/t_item.tbl", TableBytes({}, table_test::WithSectionCount(5)));
  tables_ = std::make_unique<Manager>();
  capture_.Clear();
  EXPECT_FALSE(tables_->Initialize());
  // Two messages are expected: the reason why the content was refused, then the manager's line
  // naming the start-up table.
  EXPECT_NE(Logged().find("datatable: table/t_item.tbl: directory"), std::string::npos);
  EXPECT_NE(Logged().find("datatable: start-up table table/t_item.tbl failed to load"), std::string::npos);
}

// A 196-byte condition table whose overdrive row lies over the directory: its string field at 96
// covers the condition-type entry's row size and count, so a rewrite before the checks would have
// given that section a pointer's halves as its size and count. It is refused with one error
// naming file and section, and start-up stops with the table's name.
std::vector<uint8_t> OverDriveRowOverTheDirectory() {
  // The count sits at 4 and 80-byte directory entries start at 8 and 88, so the directory ends at
  // 168. An entry keeps its rows' offset at 68, their size at 72 and their count at 76. The row
  // spans 64 to 168, and its string field lies at 64 + 96 = 160, which is also 88 + 72, the second
  // entry's size and count.
  std::vector<uint8_t> bytes(196, 0);
  auto put32 = [&bytes](size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, sizeof value); };
  put32(4, 2);
  // The names are copied without their NUL; the zero-filled buffer ends them.
  std::memcpy(bytes.data() + 8, "OverDriveEffect", 15);
  put32(8 + 68, 64);   // its one 104-byte row at 64, over the end of entry 0 and all of entry 1
  put32(8 + 72, 104);
  put32(8 + 76, 1);
  std::memcpy(bytes.data() + 88, "ConditionTypeParam", 18);
  put32(88 + 72, 176);  // row size, and the low half of the row's string at 96: "ok" at 176
  put32(88 + 76, 0);    // no rows
  std::memcpy(bytes.data() + 176, "ok", 3);
  return bytes;
}

TEST_F(DataTableManagerTest, ARowOverTheDirectoryIsRefusedAndStopsStartup) {
  // All start-up files are written first and the condition table is then replaced, so it is the
  // one file that can stop start-up.
  WriteStartupTables();
  WriteFile("table/t_condition_info.tbl", OverDriveRowOverTheDirectory());
  ASSERT_EQ(std::filesystem::file_size("table/t_condition_info.tbl"), 196u);
  capture_.Clear();
  EXPECT_FALSE(tables_->Initialize());
  EXPECT_EQ(tables_->GetConditionInfoTable(), nullptr);
  const std::string logged = Logged();
  const std::string refusal =
      "datatable: table/t_condition_info.tbl: section OverDriveEffect: its rows overlap the directory";
  EXPECT_NE(logged.find(refusal), std::string::npos) << logged;
  // Searching on from just past the refusal shows that the file gets no second message.
  EXPECT_EQ(logged.find("datatable: table/t_condition_info.tbl", logged.find(refusal) + 1), std::string::npos)
      << logged;
  EXPECT_NE(logged.find("datatable: start-up table table/t_condition_info.tbl failed to load"), std::string::npos);
}

// Rows read in place without rewritten fields keep the natural size of their record (10, 20, 28
// bytes...): each class loads them through the loader and its finder reads the second row.
TEST_F(DataTableManagerTest, EveryClassLoadsRowsOfTheirNaturalSize) {
  // Makes empty holders without loading anything, so each case can load its own small file into
  // the holder it names.
  tables_->CreateHolders();
  using tenvo::datatable::Manager;
  auto i32pair = [](int32_t a, int32_t b) { return Row().I32(0, a).I32(4, b); };
  const Row item = Row().U32(0, 7).U8(24, 11).U8(25, 9);
  // A case pairs a file with a check that succeeds through the second row. If the row size were
  // taken wrongly, the first row would still be found at the right place, but the second would
  // not.
  const struct Case {
    const char* what;
    uint32_t holder;
    std::vector<tools::table::Section> sections;
    std::function<bool(const vrx::datatable::Table&)> readsSecondRow;
  } cases[] = {
      {"SkillGetParam",
       tenvo::datatable::kHolderSkill,
       {{"SkillGetParam", 10, {Row().U16(0, 1).U16(4, 5), Row().U16(0, 2).U16(4, 6).U16(6, 7).U16(8, 8)}, {}}},
       [](const vrx::datatable::Table& t) {
         // Rows are 10 bytes long, and the second one's columns at 4, 6 and 8 must come out as the
         // ids 6, 7 and 8.
         tenvo::datatable::SkillIdList list{};
         static_cast<const tenvo::datatable::SkillTable&>(t).CollectGetSkills(2, 7, list);
         return list.count == 3 && list.ids[0] == 6 && list.ids[2] == 8;
       }},
      {"ATBonusSet",
       tenvo::datatable::kHolderBattleSys,
       {{"ATBonusSet", 20, {Row().I32(0, 4).U8(4, 0), Row().I32(0, 4).U8(4, 1).U8(19, 0x5A)}, {}}},
       [](const vrx::datatable::Table& t) {
         // Both rows have id 4 and differ in byte 4. The second row's last byte, 19, holds 0x5A
         // and is read as values[14], so the values start at byte 5 and fill the row to its end.
         tenvo::datatable::ATBonusSet set{};
         return static_cast<const tenvo::datatable::BattleSysTable&>(t).FindATBonusSet(&set, 4, false) &&
                set.values[14] == 0x5A;
       }},
      {"BattleEnemyDamageAdjust",
       tenvo::datatable::kHolderBattleSys,
       {{"ATBonusSet", 20, {Row().I32(0, 1)}, {}},
        {"BattleEnemyDamageAdjust", 8, {i32pair(-5, 10), i32pair(0, 20)}, {}}},
       [](const vrx::datatable::Table& t) {
         // The value 3 equals neither key, -5 or 0, and the second row's 20 is the answer.
         return static_cast<const tenvo::datatable::BattleSysTable&>(t).GetEnemyDamageAdjust(3) == 20;
       }},
      {"ConditionTypeParam",
       tenvo::datatable::kHolderConditionInfo,
       {{"ConditionTypeParam", 5, {Row().U8(0, 3).U8(4, 1), Row().U8(0, 9).U8(4, 1)}, {}}},
       [](const vrx::datatable::Table& t) {
         // With rows of 5 bytes the second one starts at an odd offset. Both carry 1 in byte 4, so
         // the list for condition type 1 holds their first bytes, 3 and 9.
         const auto& list = static_cast<const tenvo::datatable::ConditionInfoTable&>(t).GetConditions(1);
         return list.GetCount() == 2 && list[1] == 9;
       }},
      {"OrbmentSlotParam",
       tenvo::datatable::kHolderOrbment,
       {{"OrbmentSlotParam", 28, {Row().I32(0, 1), Row().I32(0, 1).U8(4, 2).U8(5, 1).U16(24, 300)}, {}}},
       [](const vrx::datatable::Table& t) {
         const auto* slot = static_cast<const tenvo::datatable::OrbmentTable&>(t).FindSlotParam(1, 1);
         return slot != nullptr && slot->line == 2 && slot->sepithCosts[6] == 300;
       }},
      {"ItemTabType and ItemShopTabType",
       tenvo::datatable::kHolderItem,
       {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), {item}, {}},
        {"ItemTabType", 12, {Row().I32(0, 12).I32(8, 1), Row().I32(0, 11).I32(8, 40)}, {}},
        {"ItemShopTabType", 8, {i32pair(1, 2), i32pair(9, 3)}, {}}},
       [](const vrx::datatable::Table& t) {
         // Item 7 has category 11 and sub-category 9. No tab row has sub-category 9, so the row of
         // category 11 gives 40; the shop tab row of 9 gives 3.
         const auto& items = static_cast<const tenvo::datatable::ItemTable&>(t);
         return items.GetItemTab(7) == 40 && items.GetShopTab(7) == 3;
       }},
      {"ConstantValue",
       tenvo::datatable::kHolderConstantValue,
       {{"ConstantValue", 8, {i32pair(1, 10), i32pair(2, 20)}, {}}},
       [](const vrx::datatable::Table& t) {
         const auto* row = static_cast<const tenvo::datatable::ConstantValueTable&>(t).Find(2);
         return row != nullptr && row->value == 20;
       }},
      {"NoteCookRecipe",
       tenvo::datatable::kHolderNoteMenu,
       {{"NoteCookRecipe", sizeof(tenvo::datatable::NoteCookRecipe), {Row().I32(0, 5), Row().I32(0, 6)}, {}}},
       [](const vrx::datatable::Table& t) {
         return static_cast<const tenvo::datatable::NoteMenuTable&>(t).FindCookRecipe(6) != nullptr;
       }},
      {"SkillRangeData",
       tenvo::datatable::kHolderItemHelp,
       {{"SkillRangeData", 16, {Row().U16(0, 6), Row().U16(0, 7).F32(12, 300.0f)}, {}}},
       [](const vrx::datatable::Table& t) {
         const auto* range = static_cast<const tenvo::datatable::ItemHelpTable&>(t).FindSkillRange(7);
         return range != nullptr && range->large == 300.0f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's position in the array becomes part of the file name, so no case can be handed a
    // cached table of an earlier one.
    const std::string path = std::string("table/natural_") + std::to_string(&c - cases) + ".tbl";
    WriteFile(path, TableBytes(c.sections));
    Manager::TableHolder* holder = tables_->GetHolder(c.holder);
    capture_.Clear();
    holder->Load(path.c_str());
    ASSERT_NE(holder->GetTable(), nullptr) << Logged();
    EXPECT_TRUE(c.readsSecondRow(*holder->GetTable()));
    holder->Release();
  }
}

TEST_F(DataTableManagerTest, HoldersOfOnePathShareOneTableAndALoadReleasesWhatItHeld) {
  tables_->CreateHolders();
  WriteNpcs("table/t_npc_town.tbl", 1);
  Manager::TableHolder* holder = tables_->GetHolder(tenvo::datatable::kHolderNpc);
  holder->Load("table/t_npc_town.tbl");
  ASSERT_NE(holder->GetTable(), nullptr);
  tenvo::datatable::NPCTable* extra = tables_->LoadNpcTable("town");
  EXPECT_EQ(static_cast<vrx::datatable::Table*>(extra), holder->GetTable());
  // One file and one table, but a reference for each of the two holders; index 2 stands for the
  // NPC table's type.
  EXPECT_EQ(RefCount("table/t_npc_town.tbl", 2), 2);
  holder->Release();
  EXPECT_EQ(RefCount("table/t_npc_town.tbl", 2), 1);
  EXPECT_EQ(extra->GetSectionCount(), 1u);  // still valid

  // Loading again releases first: one reference, and none left on a path no longer held.
  WriteNames("table/t_name.tbl", 1);
  WriteNames("table/t_name_b.tbl", 2);
  Manager::TableHolder* names = tables_->GetHolder(tenvo::datatable::kHolderName);
  names->Load("table/t_name.tbl");
  names->Load("table/t_name.tbl");
  // The second load of the same path gave back the first reference, so the count is 1 and not 2.
  EXPECT_EQ(RefCount("table/t_name.tbl", 1), 1);
  names->Load("table/t_name_b.tbl");
  // Moving to another path dropped the last reference, and the cache no longer has a record of the
  // old file.
  EXPECT_EQ(Find("table/t_name.tbl", Manager::GetTableType(1)->typeId), nullptr);
  ASSERT_NE(tables_->GetNameTable(), nullptr);
  EXPECT_NE(tables_->GetNameTable()->FindData(2), nullptr);

  // A load the render window refuses leaves the holder empty, its old table released.
  cache_->SetRenderWindow(true);
  capture_.Clear();
  names->Load("table/t_name.tbl");
  // The holder is already empty here, although the cache puts off the actual release of the old
  // table until the window closes.
  EXPECT_EQ(names->GetTable(), nullptr);
  EXPECT_NE(Logged().find("ResourceCache: 描画スレッドからの呼び出し禁止区間です"), std::string::npos);
  cache_->SetRenderWindow(false);  // carries out the release it deferred
  EXPECT_EQ(RefCount("table/t_name_b.tbl", 1), 0);
}

TEST_F(DataTableManagerTest, TheLanguageChangeReloadsEveryKeptPathFromTheLanguageFolder) {
  WriteStartupTables();
  WriteTexts("table/t_text.tbl", "こんにちは");
  WriteTexts("table_en/t_text.tbl", "Hello");
  // Both folders get every start-up file. Order 0 is the text table, which is skipped so that the
  // two texts written above are not replaced by an empty file. The substr(6) drops the leading
  // "table/".
  for (const char* folder : {"table/", "table_en/"}) {
    for (uint32_t order = 0; order < Manager::kStartupTableCount; ++order) {
      const std::string path = Manager::GetStartupPath(Manager::GetStartupHolder(order));
      if (order != 0) WriteFile(folder + path.substr(6), TableBytes({}));
    }
  }
  // A path longer than 31 characters is kept whole.
  const std::string npc = "table/t_npc_a_map_with_a_rather_long_name.tbl";
  // The ids show which folder a table was read from: 1 and 3 are the files under table/, 2 and 4
  // those under table_en/.
  WriteNpcs(npc, 1);
  WriteNpcs("table_en/" + npc.substr(6), 2);
  WriteNpcs("table/t_npc_other.tbl", 3);
  WriteNpcs("table_en/t_npc_other.tbl", 4);
  ASSERT_TRUE(tables_->Initialize());
  // The NPC holder is not part of start-up, so it is loaded by hand; the reload then has a path to
  // repeat for it.
  tables_->GetHolder(tenvo::datatable::kHolderNpc)->Load(npc.c_str());
  tenvo::datatable::NPCTable* other = tables_->LoadNpcTable("other");
  ASSERT_NE(other, nullptr);
  const uint32_t hello = vrx::ComputeNameHash("TXT_HELLO");
  EXPECT_STREQ(tables_->GetTextTable()->GetText(hello), "こんにちは");

  UseEnglishTables();
  // The replacement rule has to be in place before this call, because the reload asks for the same
  // paths again and the rule decides which folder answers.
  tables_->ReloadTables();
  EXPECT_STREQ(tables_->GetTextTable()->GetText(hello), "Hello");
  const vrx::datatable::Table* reloaded = tables_->GetTable(tenvo::datatable::kHolderNpc);
  ASSERT_NE(reloaded, nullptr);
  // The holder keeps the path it was asked for, not the table_en/ one, so a later change of
  // language can start from the same name.
  EXPECT_STREQ(tables_->GetHolder(tenvo::datatable::kHolderNpc)->GetPath(), npc.c_str());
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(reloaded->GetRow(0, 0))[0], 2);
  // Holders that were never given a path have nothing to reload and stay empty.
  for (uint32_t index : {32u, 33u, 8u}) EXPECT_EQ(tables_->GetTable(index), nullptr) << index;
  // The extra NPC holders are not touched.
  EXPECT_EQ(tables_->GetNpcHolders()[0]->GetTable(), static_cast<vrx::datatable::Table*>(other));
}

// Under the English rule "table/t_name.tbl" is read from "table_en/": a refusal of the file's
// content names the file read, not the name the holder asked for.
TEST_F(DataTableManagerTest, ARefusalNamesTheFileReadFromTheLanguageFolder) {
  tables_->CreateHolders();
  UseEnglishTables();
  // A complete file is left in table/. If the English rule were not applied, the load would
  // succeed and the test would notice.
  WriteNames("table/t_name.tbl", 1);
  Row row;
  row.U16(0, 2).Str(8, "name");
  const table_test::Section names{"NameTableData", sizeof(tenvo::datatable::NameTableData), {row}, {}};
  // The cases fail at successive steps. Six bytes are less than the 8-byte header; a count of 3
  // promises 240 bytes of entries that are not there; and 8 + 80 + 4 bytes hold the header and the
  // whole entry but just 4 bytes of the row.
  const struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* refusal;
  } cases[] = {
      {"a header cut short", TableBytes({}, table_test::Truncated(6)), "directory: the file is too short"},
      {"a directory past the end", TableBytes({}, table_test::WithSectionCount(3)), "directory: the file is too short"},
      {"rows past the end", TableBytes({names}, table_test::Truncated(8 + 80 + 4)),
       "section NameTableData: its rows lie outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("table_en/t_name.tbl", c.bytes);
    capture_.Clear();
    tables_->GetHolder(1)->Load("table/t_name.tbl");
    EXPECT_EQ(tables_->GetTable(1), nullptr);
    EXPECT_NE(Logged().find(std::string("datatable: table_en/t_name.tbl: ") + c.refusal), std::string::npos)
        << Logged();
    // The name asked for is not contained in "table_en/t_name.tbl", so this search cannot be met
    // by the expected message.
    EXPECT_EQ(Logged().find("table/t_name.tbl"), std::string::npos) << Logged();
  }
}

TEST_F(DataTableManagerTest, MonsterSettingsMergeInOrderAndAgainAfterALanguageChange) {
  tables_->CreateHolders();
  WriteMonsters("table/ms_main.tbl", {1, 2});
  WriteMonsters("table/ms_extra1.tbl", {3});
  WriteMonsters("table/ms_extra2.tbl", {4});
  WriteMonsters("table_en/ms_main.tbl", {101, 102});
  WriteMonsters("table_en/ms_extra1.tbl", {103});
  WriteMonsters("table_en/ms_extra2.tbl", {104});

  // Without a main table nothing is added.
  EXPECT_FALSE(tables_->LoadMonsterSetting("ms_extra1"));
  // A failed call leaves no holder behind, neither here without a main table nor below when the
  // extra file is missing.
  EXPECT_TRUE(tables_->GetMonsterSettingHolders().IsEmpty());

  tables_->GetHolder(tenvo::datatable::kHolderMonsterSetting)->Load("table/ms_main.tbl");
  ASSERT_NE(tables_->GetMonsterSettingTable(), nullptr);
  // An extra file that fails merges nothing.
  EXPECT_FALSE(tables_->LoadMonsterSetting("ms_missing"));
  EXPECT_TRUE(tables_->GetMonsterSettingHolders().IsEmpty());
  // The main table is loaded and has rows 1 and 2, yet the list is empty: it is filled by the
  // first successful merge.
  EXPECT_TRUE(MergedIds().empty());
  capture_.Clear();
  EXPECT_FALSE(tables_->LoadMonsterSetting("../ms_extra1"));
  EXPECT_NE(Logged().find("Refused data path(../ms_extra1)"), std::string::npos);

  EXPECT_TRUE(tables_->LoadMonsterSetting("ms_extra1"));
  EXPECT_TRUE(tables_->LoadMonsterSetting("ms_extra2"));
  // The main table's rows come first, followed by the extra tables in the order they were loaded.
  EXPECT_EQ(MergedIds(), (std::vector<uint16_t>{1, 2, 3, 4}));
  EXPECT_EQ(tables_->GetMonsterSettingTable()->GetAreas().GetCount(), 3u);
  // A row's place in the merged list, which the save data stores; -1 for a row of no list.
  const tenvo::datatable::MonsterSettingTable* merged = tables_->GetMonsterSettingTable();
  // Rows are told apart by address. Position 2 gives index 2, while a separate object that is not
  // in the list gives -1.
  EXPECT_EQ(merged->GetRowIndex(merged->GetParam(2)), 2);
  const tenvo::datatable::MonsterSettingParam stranger{};
  EXPECT_EQ(merged->GetRowIndex(&stranger), -1);
  EXPECT_EQ(merged->GetRowIndex(nullptr), -1);

  UseEnglishTables();
  // The reload brings new tables, so the merged list has to be built again from them. Four ids and
  // three areas show that the old entries were replaced and not added to.
  tables_->ReloadTables();
  EXPECT_EQ(MergedIds(), (std::vector<uint16_t>{101, 102, 103, 104}));
  EXPECT_EQ(tables_->GetMonsterSettingTable()->GetAreas().GetCount(), 3u);

  // Unloading removes the main table and the extra holders together. The repeated call below shows
  // that it may also be made when nothing is loaded.
  tables_->UnloadMonsterSetting();
  EXPECT_EQ(tables_->GetMonsterSettingTable(), nullptr);
  EXPECT_TRUE(tables_->GetMonsterSettingHolders().IsEmpty());
  tables_->UnloadMonsterSetting();
  EXPECT_TRUE(tables_->GetMonsterSettingHolders().IsEmpty());
}

TEST_F(DataTableManagerTest, MergingATableWithoutParameterRowsAddsItsAreasOnce) {
  tables_->CreateHolders();
  WriteMonsters("table/areas_only.tbl", {});
  WriteMonsters("table/extra.tbl", {7});
  tables_->GetHolder(tenvo::datatable::kHolderMonsterSetting)->Load("table/areas_only.tbl");
  // Each call merges the file again, so loading it twice gives 7 twice. The areas are one from the
  // main table and one from each merge; a count of 4 would mean the main table's area had been
  // added on both merges.
  EXPECT_TRUE(tables_->LoadMonsterSetting("extra"));
  EXPECT_TRUE(tables_->LoadMonsterSetting("extra"));
  EXPECT_EQ(MergedIds(), (std::vector<uint16_t>{7, 7}));
  EXPECT_EQ(tables_->GetMonsterSettingTable()->GetAreas().GetCount(), 3u);
}

TEST_F(DataTableManagerTest, NpcTablesOfOtherMapsReuseTheirHolderAndRefuseNamesOutsideTheFolder) {
  tables_->CreateHolders();
  // The missing file gives null, but its holder stays in the list, unlike a failed monster
  // setting, which leaves none.
  EXPECT_EQ(tables_->LoadNpcTable("nowhere"), nullptr);
  EXPECT_EQ(tables_->GetNpcHolders().GetCount(), 1u);
  WriteNpcs("table/t_npc_nowhere.tbl", 5);
  // Once the file exists, the same holder loads it. The further call adds neither a holder nor a
  // reference.
  EXPECT_NE(tables_->LoadNpcTable("nowhere"), nullptr);
  EXPECT_NE(tables_->LoadNpcTable("nowhere"), nullptr);
  EXPECT_EQ(tables_->GetNpcHolders().GetCount(), 1u);
  EXPECT_EQ(RefCount("table/t_npc_nowhere.tbl", 2), 1);

  // One name climbs out of the folder and the other is absolute; both are refused with the name
  // quoted in the log.
  for (const char* name : {"../../secret", "/etc/passwd"}) {
    capture_.Clear();
    EXPECT_EQ(tables_->LoadNpcTable(name), nullptr);
    EXPECT_NE(Logged().find(std::string("Refused data path(") + name + ")"), std::string::npos);
  }
  EXPECT_EQ(tables_->LoadNpcTable(nullptr), nullptr);
  // A path that does not fit is refused rather than cut.
  EXPECT_EQ(tables_->LoadNpcTable(std::string(130, 'm').c_str()), nullptr);
  // Still the one holder of "nowhere": no refused name, null or overlong path has added another.
  EXPECT_EQ(tables_->GetNpcHolders().GetCount(), 1u);
}

}  // namespace
}  // namespace datatable_manager_test
