// The notebook, help and quest tables: books counted by page, monster records by name, and
// sections whose strings and arrays are rewritten or refused.
#include "datatable/text/datatable_notebook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datatable/text/datatable_quest.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_notebook_test {
namespace {

using table_test::Row;
using table_test::TableBytes;

// The page count of a book is its highest page number, not its number of rows: book 1 has four
// rows but counts 3, and book -1 has a single row, page 4, and counts 4.
TEST(BooksTable, PagesAndTextsCompareTheLow16Bits) {
  // The book number is cast to 16 bits before it is stored, so -1 lies in the row as 0xFFFF.
  auto text = [](int16_t book, uint16_t page, const char* body) {
    return Row().U16(0, static_cast<uint16_t>(book)).U16(2, page).Str(8, body).Str(16, "picture");
  };
  auto table = table_test::BuildTable<tenvo::datatable::BooksTable>(TableBytes({
      {"BooksTitle", 24, {Row().U16(0, 4).U16(2, 7).Str(8, "title").U16(16, 601).U16(18, 3)}, {}},
      {"BooksText",
       24,
       {text(1, 1, "one"), text(1, 3, "three"), text(1, 2, "two"), text(2, 9, "other"), text(-1, 4, "minus"),
        text(1, 3, "again")},
       {}},
  }));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetPageCount(1), 3u);
  // Only the low half of the argument counts: 0x10001 & 0xFFFF is 1. In the same way -1 and 0xFFFF
  // below both reduce to 0xFFFF and reach the row stored for book -1.
  EXPECT_EQ(table->GetPageCount(0x10001), 3u);
  EXPECT_EQ(table->GetPageCount(-1), 4u);
  EXPECT_EQ(table->GetPageCount(0xFFFF), 4u);
  EXPECT_EQ(table->GetPageCount(7), 0u);
  ASSERT_NE(table->FindText(1, 3), nullptr);
  // Rows 1 and 5 both hold book 1, page 3. The lookup returns the earlier one, so "again" is never
  // seen.
  EXPECT_STREQ(table->FindText(1, 3)->text, "three");
  EXPECT_STREQ(table->FindText(1, 0x10002)->text, "two");
  EXPECT_STREQ(table->FindText(1, 2)->picture, "picture");
  ASSERT_NE(table->FindTitle(0x10004), nullptr);
  EXPECT_STREQ(table->FindTitle(4)->title, "title");
  EXPECT_EQ(table->FindTitle(4)->category, 7);
  EXPECT_EQ(table->FindTitle(4)->item, 601);
  EXPECT_EQ(table->FindTitle(4)->value, 3);
  EXPECT_EQ(table->FindTitle(5), nullptr);
  // Book 2 exists, but only with page 9. Book and page must both match; there is no fallback to
  // another page of the same book.
  EXPECT_EQ(table->FindText(2, 1), nullptr);
  // The file was built without a section for this slot. The table still loads, and the slot
  // reports kNoSection, which callers have to check before they read rows through it.
  EXPECT_EQ(table->GetSlot(tenvo::datatable::BooksTable::kCategory), vrx::datatable::kNoSection);
}

TEST(NoteMenuTable, MonsterRecordsAreFoundByName) {
  auto record = [](const char* name, const char* letters) {
    return Row().Str(0, name).Flags(24, letters).Str(32, "note");
  };
  // Row 0 has no name at all, so the search has to step over a null name before it compares
  // strings. The two "slime" rows differ only in their letters, which shows below which one was
  // found.
  auto table = table_test::BuildTable<tenvo::datatable::NoteMenuTable>(TableBytes({
      {"NoteMonsRecordData", 40, {Row().U32(8, 1), record("slime", "A"), record("bat", ""), record("slime", "")}, {}},
      {"NoteCookRecipe", sizeof(tenvo::datatable::NoteCookRecipe), {Row().I32(0, 12)}, {}},
  }));
  ASSERT_NE(table, nullptr);
  using tenvo::datatable::NoteMenuTable;
  const auto* slime = table->FindMonsRecord("slime");
  ASSERT_NE(slime, nullptr);
  // Comparing addresses proves two things: the result points into the table's own rows rather than
  // at a copy, and of the duplicates in rows 1 and 3 the first wins.
  EXPECT_EQ(slime, &table->SlotRow<tenvo::datatable::NoteMonsRecordData>(NoteMenuTable::kMonsRecord, 1));
  EXPECT_EQ(slime->flags, 1u);
  EXPECT_STREQ(slime->string32, "note");
  EXPECT_EQ(table->FindMonsRecord("bat")->flags, 0u);
  EXPECT_EQ(table->FindMonsRecord("dragon"), nullptr);
  // A null name finds nothing, even though row 0 has an unset name that a plain pointer comparison
  // would match.
  EXPECT_EQ(table->FindMonsRecord(nullptr), nullptr);
}

TEST(HelpTable, EntriesAreFoundByIdAndCountTheirHighestPage) {
  auto page = [](uint16_t id, uint8_t number) { return Row().U16(0, id).U8(3, number).Str(8, "image"); };
  auto help = table_test::BuildTable<tenvo::datatable::HelpTable>(TableBytes({
      {"HelpTitle", 24, {Row().U16(0, 5).Str(8, "five").U8(16, 3), Row().U16(0, 5).Str(8, "again")}, {}},
      {"HelpPage", 32, {page(5, 2), page(7, 9), page(5, 1), page(8, 1), page(5, 3), page(8, 3)}, {}},
  }));
  ASSERT_NE(help, nullptr);
  // Unsorted pages, a gap (8: pages 1 and 3), an unknown id, an argument above 0xFFFF.
  const struct {
    uint32_t id, pages;
  } cases[] = {{5, 3}, {0x10005, 3}, {7, 9}, {8, 3}, {6, 0}, {0xFFFF0006, 0}};
  // Ids are cut to 16 bits, so 0x10005 is looked up as 5 and 0xFFFF0006 as 6, which has no pages
  // and gives 0. Id 7 has one row, page 9, and still counts 9.
  for (const auto& c : cases) EXPECT_EQ(help->GetPageCount(c.id), c.pages) << c.id;
  ASSERT_NE(help->FindTitle(5), nullptr);
  // Both title rows have id 5; the first is returned. The category 3 checked next is set in that
  // row alone, so it confirms the choice.
  EXPECT_STREQ(help->FindTitle(5)->title, "five");
  EXPECT_EQ(help->FindTitle(5)->category, 3);
  EXPECT_EQ(help->FindTitle(6), nullptr);
  ASSERT_NE(help->FindPage(5, 1), nullptr);
  EXPECT_EQ(help->FindPage(5, 1)->page, 1);
  EXPECT_EQ(help->FindPage(7, 1), nullptr);
}

TEST(HelpAndQuestTables, StringsAndVoiceListsAreRewritten) {
  auto help = table_test::BuildTable<tenvo::datatable::HelpTable>(TableBytes({
      {"HelpTitle", 24, {Row().U16(0, 4).U16(2, 300).Str(8, "Moving")}, {}},
      {"RealTimeHelpTableData", 16, {Row().I32(0, -2).U32(4, 301).Str(8, "Guard")}, {}},
      {"HelpIconList", 56, {Row().Str(40, "icon").Flags(48, "AZ")}, {}},
  }));
  ASSERT_NE(help, nullptr);
  using tenvo::datatable::HelpTable;
  EXPECT_STREQ((help->SlotRow<tenvo::datatable::HelpTitle>(HelpTable::kHelpTitle, 0).title), "Moving");
  const auto& realTime = help->SlotRow<tenvo::datatable::RealTimeHelpTableData>(HelpTable::kRealTimeHelp, 0);
  EXPECT_EQ(realTime.shownFlag, 301u);
  EXPECT_STREQ(realTime.text, "Guard");
  uint32_t iconLetters = 0;
  // The row is read here as plain bytes, so the letter mask is copied out of offset 48 with memcpy
  // instead of through a cast pointer. Loading has replaced the letter string in that column with
  // a bit mask.
  std::memcpy(&iconLetters, &help->SlotRow<uint8_t>(HelpTable::kHelpIconList, 0) + 48, sizeof iconLetters);
  EXPECT_EQ(iconLetters, 1u);  // 'A'; other letters set nothing

  Row voices;
  // Each voice list takes 16 bytes, a pointer followed by a count, starting at offset 8. Offset 72
  // is therefore 8 + 4 * 16, the list with index 4. Offset 52 lies in the four bytes after the
  // count of list 2 (pointer at 40, count at 48), and FixedVoice() reads its number from there.
  voices.U16(0, 3).U32Array(8, 16, {11, 12}).U32Array(72, 80, {90}).I32(52, -7);
  Row title;
  title.U16(0, 42).U8(40, 5).I32(44, 1000).U16(48, 60).U16(52, 61).Str(88, "Lost cat").U16(96, 1);
  auto quest = table_test::BuildTable<tenvo::datatable::QuestTable>(TableBytes({
      {"QuestTitle", 104, {title}, {}},
      {"QuestReportVoice", 88, {voices}, {}},
  }));
  ASSERT_NE(quest, nullptr);
  using tenvo::datatable::QuestTable;
  const auto& t = quest->SlotRow<tenvo::datatable::QuestTitle>(QuestTable::kTitle, 0);
  EXPECT_EQ(t.id, 42);
  EXPECT_EQ(t.basePoints, 5);
  EXPECT_EQ(t.miraReward, 1000);
  EXPECT_EQ(t.acceptFlag, 60);
  EXPECT_EQ(t.appearFlag, 61);
  EXPECT_STREQ(t.string88, "Lost cat");
  // A string column that was never filled stays null after loading and does not become a pointer
  // into the file. The same holds for the unset voice list 1 below.
  EXPECT_EQ(t.string8, nullptr);
  EXPECT_EQ(t.linkedQuest, 1);
  const auto& v = quest->SlotRow<tenvo::datatable::QuestReportVoice>(QuestTable::kReportVoice, 0);
  // The count is asserted first because the next line indexes the list and would read past its end
  // if it were shorter.
  ASSERT_EQ(v.lists[0].count, 2u);
  EXPECT_EQ(v.lists[0].ids[1], 12u);
  EXPECT_EQ(v.lists[1].ids, nullptr);
  EXPECT_EQ(v.lists[4].ids[0], 90u);
  EXPECT_EQ(v.FixedVoice(), -7);
}

TEST(HelpAndQuestTables, BrokenSectionsAreRefused) {
  Row voices;
  voices.U32Array(8, 16, {1, 2});
  std::vector<uint8_t> bytes = TableBytes({{"QuestReportVoice", 88, {voices}, {}}});
  const uint32_t count = 0xFFFFFFFF;
  // The count is overwritten after the file is built, since the builder derives it from the values
  // given. In a file with one section the first row starts at 8 + 80, and the count sits 16 bytes
  // into the row.
  std::memcpy(bytes.data() + 8 + 80 + 16, &count, sizeof count);
  // The capture has to exist before the first refused build, because the messages are written
  // during loading. It stays open across all the builds and is read once at the end.
  test::OutputCapture capture;
  EXPECT_EQ(table_test::BuildTable<tenvo::datatable::QuestTable>(bytes), nullptr);
  // Title rows too short for the field at 96 the quest code reads.
  EXPECT_EQ(
      table_test::BuildTable<tenvo::datatable::QuestTable>(TableBytes({{"QuestTitle", 96, {Row().U16(0, 1)}, {}}})),
      nullptr);
  // An objective whose clear list runs past the file, and objective rows too short for that
  // list's count.
  Row navi;
  navi.Str(8, "Go").U16Array(40, 48, {5});
  std::vector<uint8_t> naviBytes = TableBytes({{"NaviText", 56, {navi}, {}}});
  // The same patch as for the voices, but this row keeps the count of its list at offset 48.
  std::memcpy(naviBytes.data() + 8 + 80 + 48, &count, sizeof count);
  EXPECT_EQ(table_test::BuildTable<tenvo::datatable::QuestTable>(naviBytes), nullptr);
  EXPECT_EQ(table_test::BuildTable<tenvo::datatable::QuestTable>(TableBytes({{"NaviText", 48, {Row().Str(8, "Go")}, {}}})),
            nullptr);
  tools::table::Section outside{"HelpPage", 32, {Row().Str(8, "page")}, {}};
  // The section claims 1000 rows of 32 bytes, 32000 bytes in all, while the file holds just one
  // row.
  outside.faults.rowCount = 1000;
  EXPECT_EQ(table_test::BuildTable<tenvo::datatable::HelpTable>(TableBytes({outside})), nullptr);
  const std::string log = capture.Debugger();
  EXPECT_NE(log.find("QuestReportVoice"), std::string::npos) << log;
  EXPECT_NE(log.find("QuestTitle"), std::string::npos) << log;
  EXPECT_NE(log.find("NaviText: an array lies outside the file"), std::string::npos) << log;
  EXPECT_NE(log.find("HelpPage: its rows lie outside the file"), std::string::npos) << log;
}

}  // namespace
}  // namespace datatable_notebook_test
