// The status, support-ability, battle-system and condition tables: what their builds write and
// how their finders answer.
#include "datatable/chara/datatable_battle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_battle_test {
namespace {

using table_test::Row;
using table_test::Section;
using namespace tenvo::datatable;

TEST(StatusTable, RowsWithoutLetter7Get100InTheirThreeValuesAndKeepTheirKindByte) {
  // Writes the fields by their byte offsets in the file row. The three values lie at 358, 360 and
  // 362, and 364 is the field right after them, filled so that a write running too far would show.
  auto status = [](const char* name, const char* letters, uint8_t kind) {
    Row row;
    row.Str(0, name).Flags(8, letters).U8(16, kind).Flags(144, "TA").U16(358, 7).U16(360, 8).U16(362, 9).U16(364, 5);
    return row;
  };
  auto table = table_test::BuildSections<StatusTable>({{"StatusParam", sizeof(StatusParam),
                                    {status("Hero", "EM", 0), status("Boss", "B7", 2), status("Plain", "", 1)}, {}}});
  ASSERT_NE(table, nullptr);
  const struct {
    const char* name;
    uint32_t letters;
    uint16_t values[3];
    uint8_t kind;
  } expected[] = {{"Hero", 0x81, {100, 100, 100}, 0}, {"Boss", 0x802, {7, 8, 9}, 2}, {"Plain", 0, {100, 100, 100}, 1}};
  // Boss is the one row with the letter 7 and keeps 7, 8 and 9. Hero has other letters and Plain
  // has none, and both get 100 three times.
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const StatusParam* row = table->FindParam(e.name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->letters, e.letters);
    EXPECT_EQ(row->kind, e.kind);
    EXPECT_EQ(row->letters2, 0x401u);
    EXPECT_EQ(std::vector<uint16_t>(row->values358, row->values358 + 3),
              std::vector<uint16_t>(e.values, e.values + 3));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(row)[364], 5);  // the next field is the file's
  }
  // A name has to match as a whole: the first letters of Hero find nothing.
  EXPECT_EQ(table->FindParam("Her"), nullptr);
}

TEST(SupportAbilityTable, TheBuildReadsItsLettersAndStrings) {
  Row row;
  row.Flags(32, "1N").Str(40, "a").Str(56, "c");
  auto table = table_test::BuildSections<SupportAbilityTable>(
      {{"SupportAbilityParam", 64, {row}, {}}, {"SupportLevelData", 8, {Row()}, {}}});
  ASSERT_NE(table, nullptr);
  // The row is read as raw bytes, so the offsets the build writes to are checked without going
  // through a struct.
  const uint8_t* built = table->GetRow(table->GetSection(SupportAbilityTable::kSlotParam), 0);
  uint32_t letters = 0;
  const char* text = nullptr;
  std::memcpy(&letters, built + 32, 4);
  // The build has replaced the string field by a pointer of 8 bytes, so the pointer itself is
  // copied out, not the text.
  std::memcpy(&text, built + 56, 8);
  // Letters become one bit each, and the two letters 1 and N give bits 0 and 3.
  EXPECT_EQ(letters, 0x9u);
  EXPECT_STREQ(text, "c");
  EXPECT_EQ(table->GetRowCount(table->GetSection(SupportAbilityTable::kSlotLevel)), 1u);
}

Row SupportLevel(uint16_t chrId, uint8_t level, int32_t points) {
  Row row;
  row.U16(0, chrId).U8(2, level).I32(4, points);
  return row;
}

// The level is that of the character's last row whose points are reached. Character 1 has rows at
// 0, 100 and 250, so 99 points give level 1 and 100 give level 2. Points below the first row, or a
// character without rows, give 0.
TEST(SupportAbilityTable, LevelsAreTheCharactersRowsInTableOrder) {
  auto table = table_test::BuildSections<SupportAbilityTable>(
      {{"SupportAbilityParam", 64, {}, {}},
       {"SupportLevelData",
        8,
        {SupportLevel(1, 1, 0), SupportLevel(2, 1, 0), SupportLevel(1, 2, 100), SupportLevel(1, 3, 250),
         SupportLevel(2, 2, 50)},
        {}}});
  ASSERT_NE(table, nullptr);
  const struct {
    int32_t chrId;
    int32_t points;
    int32_t level;
  } cases[] = {{1, -1, 0}, {1, 0, 1}, {1, 99, 1}, {1, 100, 2}, {1, 9999, 3}, {2, 60, 2}, {7, 500, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(table->GetSupportLevel(c.chrId, c.points), c.level) << c.chrId << " " << c.points;
  }
  EXPECT_EQ(table->GetHighestSupportLevel(1), 3);
  EXPECT_EQ(table->GetHighestSupportLevel(7), 0);
  const SupportLevelData* rows[2] = {};
  // Character 1 has three rows but the array has room for two, so the count stops at the room
  // given.
  ASSERT_EQ(table->CollectSupportLevels(1, rows, 2), 2u);
  EXPECT_EQ(rows[0]->level, 1);
  // The second row collected is the character's own at 100 points: the row of character 2 between
  // them in the table is skipped.
  EXPECT_EQ(rows[1]->points, 100);
  EXPECT_EQ(table->CollectSupportLevels(7, rows, 2), 0u);
}

Row ATBonus(uint8_t id, uint8_t predecessor) {
  Row row;
  row.U8(0, id).U8(1, predecessor).Flags(8, "AS").Str(32, "bonus");
  return row;
}

Row Adjust(int32_t threshold, int32_t percentage) {
  Row row;
  row.I32(0, threshold).I32(4, percentage);
  return row;
}

// The marker is in byte 19, the last of the twenty that are copied, and byte 20 gets a different
// value just behind them.
Row BonusSet(int32_t key, uint8_t selector, uint8_t marker) {
  Row row;
  row.I32(0, key).U8(4, selector).U8(19, marker).U8(20, 0xEE);
  return row;
}

// The bonuses form a chain 1, 2, 3 through their predecessor byte. Bonus 4 names a predecessor 9
// that has no row.
std::unique_ptr<BattleSysTable> BuildBattleSys(const std::vector<Row>& adjust) {
  return table_test::BuildSections<BattleSysTable>(
      {{"ATBonusParam", 40, {ATBonus(1, 0), ATBonus(2, 1), ATBonus(3, 2), ATBonus(4, 9)}, {}},
       {"ATBonusSet", 24, {BonusSet(7, 1, 0xA1), BonusSet(7, 0, 0xB2), BonusSet(8, 1, 0xC3)}, {}},
       {"BattleEnemyDamageAdjust", 8, adjust, {}}});
}

TEST(BattleSysTable, CompareATBonusFollowsThePredecessorChain) {
  auto table = BuildBattleSys({});
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->FindATBonus(2), nullptr);
  EXPECT_EQ(table->FindATBonus(2)->letters, 0x5u);
  EXPECT_STREQ(table->FindATBonus(2)->string32, "bonus");
  EXPECT_EQ(table->FindATBonus(5), nullptr);
  const struct {
    int32_t a, b, result;
  } cases[] = {{0, 0, 10}, {3, 3, 10}, {0, 5, 0}, {5, 0, 0}, {1, 2, 1},  {2, 1, -1},
               {1, 3, 0},  {2, 3, 1},  {1, 5, 0}, {9, 4, 0}, {257, 2, 0}};
  // Equal ids give 10, even 0 and 0, which have no row. Otherwise 1 means that a is the direct
  // predecessor of b, and -1 the reverse. Two steps apart, as 1 and 3, counts as unrelated. So do
  // 9 and 4, since 9 has no row, and 257 and 2, which would match if the id were cut to its low
  // byte of 1.
  for (const auto& c : cases) {
    EXPECT_EQ(table->CompareATBonus(c.a, c.b), c.result) << c.a << " " << c.b;
  }
}

TEST(BattleSysTable, FindATBonusSetCopiesTwentyBytesOfTheSelectedRow) {
  auto table = BuildBattleSys({});
  ASSERT_NE(table, nullptr);
  ATBonusSet out{};
  // The flag picks the row by its selector: false takes the one with selector 1, and true the one
  // with selector 0.
  ASSERT_TRUE(table->FindATBonusSet(&out, 7, false));
  EXPECT_EQ(out.values[14], 0xA1);
  ASSERT_TRUE(table->FindATBonusSet(&out, 7, true));
  EXPECT_EQ(out.values[14], 0xB2);
  // Key 8 exists only with selector 1, and the finder does not fall back to it when asked for the
  // other.
  EXPECT_FALSE(table->FindATBonusSet(&out, 8, true));
  EXPECT_FALSE(table->FindATBonusSet(&out, 9, false));

  // The bonus set section is missing here. The table still builds, and the finder answers false.
  auto empty = table_test::BuildSections<BattleSysTable>({{"ATBonusParam", 40, {}, {}}});
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->FindATBonusSet(&out, 7, false));
}

TEST(BattleSysTable, EnemyDamageAdjustTakesTheLastRowAtOrBelowTheValue) {
  auto table = BuildBattleSys({Adjust(-5, 80), Adjust(0, 100), Adjust(5, 120)});
  ASSERT_NE(table, nullptr);
  const struct {
    int32_t v, result;
  } cases[] = {{3, 100}, {-6, 0}, {-5, 80}, {5, 120}, {1000, 120}, {-1, 80}};
  // For 3 the last threshold not above it is 0, so the result is 100, and -1 still falls to the
  // row at -5. A value below the first threshold gives 0, the same as a table without rows.
  for (const auto& c : cases) EXPECT_EQ(table->GetEnemyDamageAdjust(c.v), c.result) << c.v;
  auto none = table_test::BuildSections<BattleSysTable>({});
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetEnemyDamageAdjust(3), 0);
}

TEST(ConditionInfoTable, TheBuildListsConditionsByTypeAndFindsOverdriveRows) {
  auto type = [](uint8_t id, uint8_t t) {
    Row row;
    row.U8(0, id).U8(4, t);
    return row;
  };
  Row info;
  info.I32(0, 3).Str(8, "Poison").I32(24, 25).Flags(80, "ZC1");
  Row overdrive;
  // The strings start at byte 48 and take 8 bytes each, so byte 96 is the seventh, found at index
  // 6 below.
  overdrive.I32(0, -2).U32(4, 10).I32(8, 5).Str(96, "last").Str(48, "first");
  auto table = table_test::BuildSections<ConditionInfoTable>(
      {{"ConditionInfoTableData", 88, {info}, {}},
       {"ConditionTypeParam", 8, {type(1, 0), type(2, 5), type(3, 6), type(4, 0), type(5, 255)}, {}},
       {"OverDriveEffect", 104, {overdrive}, {}}});
  ASSERT_NE(table, nullptr);
  const auto& row = *reinterpret_cast<const ConditionInfoTableData*>(
      table->GetRow(table->GetSection(ConditionInfoTable::kSlotInfo), 0));
  EXPECT_EQ(row.letters, 0x23u);
  EXPECT_STREQ(row.name, "Poison");
  EXPECT_EQ(row.defaultValue, 25);
  auto ids = [&](uint32_t t) {
    return std::vector<uint8_t>(table->GetConditions(t).begin(), table->GetConditions(t).end());
  };
  // Conditions are listed in table order. The rows with types 6 and 255 do not stop the build, and
  // their ids 3 and 5 appear in none of the lists from 0 to 5.
  EXPECT_EQ(ids(0), (std::vector<uint8_t>{1, 4}));
  EXPECT_EQ(ids(5), (std::vector<uint8_t>{2}));
  for (uint32_t t = 1; t < 5; ++t) EXPECT_TRUE(ids(t).empty()) << t;

  const OverDriveEffect* found = table->FindOverDriveEffect(-2);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->pairs[0].value, 5);
  EXPECT_STREQ(found->strings48[0], "first");
  EXPECT_STREQ(found->strings48[6], "last");
  // The key is compared with its sign, so 2 does not find the row of -2.
  EXPECT_EQ(table->FindOverDriveEffect(2), nullptr);
}

// Makes the section claim a number of rows that differs from the rows it is given.
tools::table::SectionFaults RowCount(uint32_t count) {
  tools::table::SectionFaults faults;
  faults.rowCount = count;
  return faults;
}

// Each table refuses a section whose rows are shorter than the fields its build or finders use.
TEST(BattleTables, RowsShorterThanTheirFieldsAreRefused) {
  test::OutputCapture capture;
  EXPECT_EQ(table_test::BuildSections<StatusTable>({{"StatusParam", 408, {Row().Str(0, "x")}, {}}}), nullptr);
  EXPECT_EQ(table_test::BuildSections<SupportAbilityTable>({{"SupportAbilityParam", 56, {Row()}, {}}}), nullptr);
  // Rows of length 0 would pass a check of the total size for any count, so the length of a row
  // has to be checked by itself.
  EXPECT_EQ(table_test::BuildSections<BattleSysTable>({{"BattleEnemyDamageAdjust", 0, {}, RowCount(2)}}), nullptr);
  EXPECT_EQ(table_test::BuildSections<BattleSysTable>({{"ATBonusSet", 16, {Row()}, {}}}), nullptr);
  EXPECT_EQ(table_test::BuildSections<ConditionInfoTable>({{"ConditionInfoTableData", 80, {Row()}, {}}}), nullptr);
  // The row length is right here, but 1000 claimed rows of 8 bytes reach past the end of the file,
  // so another check refuses it with a message of its own.
  EXPECT_EQ(table_test::BuildSections<ConditionInfoTable>({{"ConditionTypeParam", 8, {Row()}, RowCount(1000)}}),
            nullptr);
  EXPECT_EQ(table_test::BuildSections<ConditionInfoTable>({{"OverDriveEffect", 96, {Row()}, {}}}), nullptr);
  EXPECT_NE(capture.Debugger().find("section OverDriveEffect: its rows are shorter than their fields"),
            std::string::npos);
  EXPECT_NE(capture.Debugger().find("section ConditionTypeParam: its rows lie outside the file"), std::string::npos);
}

}  // namespace
}  // namespace datatable_battle_test
