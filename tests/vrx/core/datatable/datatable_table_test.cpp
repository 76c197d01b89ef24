// The table base: section lookup, the field fix-ups, the finders, and the checks that refuse every
// broken file the writer makes, with one error naming the file and the section.
#include "core/datatable/datatable_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_table_test {

namespace {

using table_test::BuildTable;
using table_test::Row;
using table_test::Section;
using table_test::TableBytes;
using vrx::datatable::kNoSection;

// A row of the test class: a string, a flag field, an array of u16 with its count.
struct TestRow {
  // Sits at offset 0, where the leading-key finders read.
  uint32_t key;
  uint32_t padding;
  // In the file this place holds an 8-byte offset, and Build overwrites it with a pointer. The
  // flag field and `values` are rewritten in place in the same way.
  const char* text;
  uint32_t flags;
  uint32_t flagsHigh;
  const uint16_t* values;
  uint32_t valueCount;
  uint32_t padding36;
};
// The field offsets 8, 16, 24 and 32 in kFields and the row size of 40 in the test files rest on
// this layout, which needs 8-byte pointers.
static_assert(sizeof(TestRow) == 40);

// Each letter sets its bit: "AB" gives 0x1 | 0x2 = 0x3, and "xAqz" gives 0x1 | 0x80 = 0x81.
constexpr vrx::datatable::Letter kLetters[] = {{'A', 0x1}, {'B', 0x2}, {'z', 0x80}};
// The array field has its place at offset 24, its count at offset 32 and elements of 2 bytes.
// These numbers must follow TestRow.
constexpr vrx::datatable::FieldLayout kFields[] = {
    vrx::datatable::StringField(8), vrx::datatable::FlagField(16, kLetters, 3), vrx::datatable::ArrayField(24, 32, 2)};
// The order here fixes the slots: slot 0 is "Rows" and slot 1 is "More", wherever the file puts
// them.
constexpr vrx::datatable::SectionLayout kLayouts[] = {{"Rows", sizeof(TestRow), kFields, 3},
                                                  {"More", sizeof(TestRow), kFields, 3}};

class TestTable : public vrx::datatable::Table {
 public:
  using Table::Table;
  bool Build(const char* file) override { return BuildSections(file, kLayouts, 2, slots); }
  const TestRow& At(uint32_t slot, uint32_t i) const {
    // Valid only after a successful Build, for a section that is present and a row within its
    // count; nothing is checked here.
    return *reinterpret_cast<const TestRow*>(GetRow(slots[slot], i));
  }
  uint32_t slots[2] = {};
};

Row TestRowOf(uint32_t key, const char* text, const char* letters, const std::vector<uint64_t>& values) {
  Row row;
  row.U32(0, key).Str(8, text).Flags(16, letters).U16Array(24, 32, values);
  return row;
}

TEST(DataTable, SectionsAreFoundByWholeNameAndTheFirstMatchWins) {
  // 63 characters is the longest name looked up with success, and the same test finds no match for
  // 64. The last section has a name without an end mark, so the search has to stop at the edge of
  // the name field.
  Section longName{std::string(63, 'L'), 8, {}, {}};
  Section unterminated{"U", 8, {}, {}};
  unterminated.faults.unterminatedName = true;
  auto table = BuildTable<vrx::datatable::Table>(
      TableBytes({{"QuestText", 8, {}, {}}, {"Quest", 8, {}, {}}, {"Quest", 16, {}, {}}, longName, unterminated}));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetSectionCount(), 5u);
  // "Quest" is the start of "QuestText" at index 0, so comparing only the length of the wanted
  // name would return 0. Indices 1 and 2 both match in full, and the first wins.
  EXPECT_EQ(table->FindSection("Quest"), 1u);
  EXPECT_EQ(table->FindSection("QuestText"), 0u);
  EXPECT_EQ(table->FindSection("Ques"), kNoSection);
  EXPECT_EQ(table->FindSection("Missing"), kNoSection);
  EXPECT_EQ(table->FindSection(std::string(63, 'L').c_str()), 3u);
  EXPECT_EQ(table->FindSection(std::string(64, 'N').c_str()), kNoSection);
  EXPECT_EQ(table->GetRowSize(1), 8u);
  EXPECT_EQ(table->GetRowCount(kNoSection), 0u);
}

TEST(DataTable, TheBuildTurnsOffsetsIntoPointersAndLettersIntoFlags) {
  Row empty;
  empty.U32(0, 3);
  // "More" is written first although its layout comes second, so slots and section indices differ:
  // slot 0 maps to section 1 and slot 1 to section 0.
  auto table = BuildTable<TestTable>(
      TableBytes({{"More", 40, {TestRowOf(9, "other", "", {})}, {}},
                  {"Rows", 40, {TestRowOf(1, "one", "AB", {7, 0xFFFF}), TestRowOf(2, "", "xAqz", {}), empty}, {}}}));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->slots[0], 1u);
  EXPECT_EQ(table->slots[1], 0u);
  const TestRow& one = table->At(0, 0);
  EXPECT_STREQ(one.text, "one");
  EXPECT_EQ(one.flags, 0x3u);
  ASSERT_EQ(one.valueCount, 2u);
  EXPECT_EQ(one.values[0], 7);
  EXPECT_EQ(one.values[1], 0xFFFF);
  // Unknown letters set nothing; an empty letter string is the empty set.
  EXPECT_EQ(table->At(0, 1).flags, 0x81u);
  EXPECT_STREQ(table->At(0, 1).text, "");
  EXPECT_EQ(table->At(1, 0).flags, 0u);
  // Offset 0: no string, the empty flag set (not the file header read as letters), no array.
  EXPECT_EQ(table->At(0, 2).text, nullptr);
  EXPECT_EQ(table->At(0, 2).flags, 0u);
  EXPECT_EQ(table->At(0, 2).values, nullptr);
}

TEST(DataTable, AnAbsentSectionReadsAsEmpty) {
  auto table = BuildTable<TestTable>(TableBytes({{"Rows", 40, {TestRowOf(1, "a", "", {})}, {}}}));
  ASSERT_NE(table, nullptr);
  // A section that is not in the file doesn't fail the build. Its slot is set to kNoSection, which
  // differs from the initial 0 that would point at "Rows". Row count and finder both accept that
  // value.
  EXPECT_EQ(table->slots[1], kNoSection);
  EXPECT_EQ(table->GetRowCount(table->slots[1]), 0u);
  EXPECT_EQ(table->FindRowByLeadingKey(table->slots[1], 4, 1), nullptr);
}

TEST(DataTable, LeadingKeysAreWidenedWithoutSign) {
  auto rowOf = [](uint32_t key) {
    Row row;
    row.U32(0, key);
    return row;
  };
  auto table = BuildTable<vrx::datatable::Table>(TableBytes({{"S", 8, {rowOf(0xFFFF), rowOf(5), rowOf(0x1FF)}, {}}}));
  ASSERT_NE(table, nullptr);
  // A 2-byte 0xFFFF widens to 0x0000FFFF, so the key 0xFFFFFFFF finds nothing. The wanted key
  // isn't cut down either: 0x10005 does not match 5. With width 1 the rows 0xFFFF and 0x1FF both
  // read 0xFF, and the first is returned.
  const struct {
    uint32_t width;
    uint32_t key;
    int row;  // -1: none
  } cases[] = {{2, 0xFFFFFFFFu, -1}, {2, 0xFFFF, 0}, {2, 0x10005, -1}, {2, 5, 1}, {1, 0xFF, 0},
               {1, 0x1FF, -1},       {4, 0x1FF, 2},  {4, 0xFFFF, 0},   {4, 6, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.key);
    const uint8_t* found = table->FindRowByLeadingKey(0, c.width, c.key);
    EXPECT_EQ(found, c.row < 0 ? nullptr : table->GetRow(0, static_cast<uint32_t>(c.row)));
  }
}

TEST(DataTable, TheBinaryFinderComparesUnsignedAndFindsTheOneRow) {
  auto rowOf = [](uint32_t key) {
    Row row;
    row.U32(0, key);
    return row;
  };
  // One row is the smallest search that can hit. The other keys miss on both sides of 42,
  // including the lowest and the highest 32-bit values, where the search bounds could wrap or fail
  // to end.
  auto one = BuildTable<vrx::datatable::Table>(TableBytes({{"S", 8, {rowOf(42)}, {}}}));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->FindRowSorted(0, 42), one->GetRow(0, 0));
  for (uint32_t key : {0u, 41u, 43u, 0xFFFFFFFFu}) EXPECT_EQ(one->FindRowSorted(0, key), nullptr) << key;

  // These keys ascend as unsigned numbers, the order FindRowSorted needs. Compared as signed,
  // 0x80000000 and 0xFFFFFFFE would be negative and sort before 1, and the search would turn the
  // wrong way.
  const std::vector<uint32_t> keys = {1, 7, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE};
  std::vector<Row> rows;
  for (uint32_t key : keys) rows.push_back(rowOf(key));
  auto many = BuildTable<vrx::datatable::Table>(TableBytes({{"S", 8, rows, {}}}));
  ASSERT_NE(many, nullptr);
  for (uint32_t i = 0; i < keys.size(); ++i) EXPECT_EQ(many->FindRowSorted(0, keys[i]), many->GetRow(0, i)) << keys[i];
  EXPECT_EQ(many->FindRowSorted(0, 2), nullptr);
  auto empty = BuildTable<vrx::datatable::Table>(TableBytes({{"S", 8, {}, {}}}));
  EXPECT_EQ(empty->FindRowSorted(0, 1), nullptr);
}

TEST(DataTable, TheStringFinderComparesWholeStrings) {
  auto table = BuildTable<TestTable>(
      TableBytes({{"Rows", 40, {TestRowOf(1, "ab", "", {}), Row(), TestRowOf(2, "abc", "", {})}, {}}}));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->FindRowByString(table->slots[0], 8, "abc"), table->GetRow(table->slots[0], 2));
  EXPECT_EQ(table->FindRowByString(table->slots[0], 8, "a"), nullptr);
  EXPECT_EQ(table->FindRowByString(table->slots[0], 8, nullptr), nullptr);
}

// Every broken variant is refused with one error naming the file and the section.
TEST(DataTable, BrokenFilesAreRefusedWithOneErrorNamingFileAndSection) {
  const Row good = TestRowOf(1, "text", "AB", {1, 2});
  const std::vector<Section> base = {{"Rows", 40, {good, good}, {}}};
  // Taken from the unbroken file: cutting it to size - 1 drops the NUL of the last string, and an
  // offset of size + 100 is sure to lie outside.
  const size_t size = TableBytes(base).size();
  struct Case {
    const char* what;
    std::vector<Section> sections;
    tools::table::TableFaults faults;
    const char* section;
  };
  // Edits a copy of the base section, so each case has exactly one fault.
  auto with = [&](auto change) {
    std::vector<Section> sections = base;
    change(sections[0]);
    return sections;
  };
  Row outside;
  outside.U64(8, size + 100);
  Row hugeArray = good;
  // 0x80000000 elements of 2 bytes are 0x100000000 bytes, which is 0 in 32 bits. The size has to
  // be computed wider for the check to notice.
  hugeArray.U32(32, 0x80000000u);
  Row placeless;
  // Three elements with the offset left at 0, which means no array.
  placeless.U32(32, 3);
  Row oddArray;
  // Offset 9 is inside the file but odd, while the elements are 2 bytes wide.
  oddArray.U64(24, 9).U32(32, 1);
  tools::table::SectionFaults overlapping;
  // 8 bytes of header and two directory entries of 80 bytes end at 168, where the rows of the
  // first section begin, so "More" lands on top of them.
  overlapping.dataOffset = 8 + 160;
  // With one section the directory ends at 8 + 80 = 88. Keeping 60 bytes after it leaves row 0
  // whole and cuts row 1, as two rows need 80. The data offset 92 is a multiple of 4 but not of 8.
  const std::vector<Case> cases = {
      {"no header", base, table_test::Truncated(6), "directory"},
      {"too many sections", base, table_test::WithSectionCount(1000), "directory"},
      {"section count wraps", base, table_test::WithSectionCount(0xFFFFFFFFu), "directory"},
      {"rows cut off", base, table_test::Truncated(8 + 80 + 60), "section Rows"},
      {"last string without its NUL", base, table_test::Truncated(size - 1), "section Rows"},
      {"row size too small", with([](Section& s) { s.faults.rowSize = 32; }), {}, "section Rows"},
      {"row count beyond the file", with([](Section& s) { s.faults.rowCount = 0x7FFFFFFF; }), {}, "section Rows"},
      {"rows size wraps 32 bits",
       with([](Section& s) {
         // 0x10000000 * 0x10 = 0x100000000, which a 32-bit product would turn into 0 and so let
         // through.
         s.faults.rowSize = 0x10000000;
         s.faults.rowCount = 0x10;
       }),
       {},
       "section Rows"},
      {"data offset outside", with([](Section& s) { s.faults.dataOffset = 0xFFFFFFF8u; }), {}, "section Rows"},
      {"data offset misaligned", with([](Section& s) { s.faults.dataOffset = 92; }), {}, "section Rows"},
      {"string offset outside", {{"Rows", 40, {good, outside}, {}}}, {}, "section Rows"},
      {"array beyond the file", {{"Rows", 40, {hugeArray}, {}}}, {}, "section Rows"},
      {"array with elements and no place", {{"Rows", 40, {placeless}, {}}}, {}, "section Rows"},
      {"array misaligned", {{"Rows", 40, {oddArray}, {}}}, {}, "section Rows"},
      {"sections overlap",
       {{"Rows", 40, {good}, {}}, {"More", 40, {good}, overlapping}},
       {},
       "section More"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case, so the newline count below covers a single build.
    test::OutputCapture capture;
    EXPECT_EQ(BuildTable<TestTable>(TableBytes(c.sections, c.faults), "table/broken.tbl"), nullptr);
    const std::string logged = capture.StandardOutput();
    EXPECT_NE(logged.find("table/broken.tbl"), std::string::npos) << logged;
    EXPECT_NE(logged.find(c.section), std::string::npos) << logged;
    // Exactly one line: the build gives up at the first fault and doesn't report what follows from
    // it.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
  }
}

// Every check reads the file as written: rows over the directory (whose entries the rewrite of
// another section would then move or resize) and strings or arrays over rows that are rewritten
// are refused, before anything is rewritten.
TEST(DataTable, NothingIsRewrittenOverBytesTheChecksRead) {
  const Row good = TestRowOf(1, "text", "AB", {1, 2});
  const std::vector<Section> base = {{"Rows", 40, {good}, {}}, {"More", 40, {good}, {}}};
  const std::vector<uint8_t> file = TableBytes(base);
  // The directory ends at 8 + 2 * 80 = 168, so "Rows" fills bytes 168 to 207 and "More" starts at
  // 208. The patches below depend on these places.
  constexpr uint64_t kDirectoryEnd = 8 + 2 * 80;
  constexpr uint64_t kRows = kDirectoryEnd;        // "Rows" row 0
  constexpr uint64_t kMore = kDirectoryEnd + 40;   // "More" row 0
  // Overwrites one 8-byte offset field in a copy of the intact file.
  auto patched = [&](uint64_t at, uint64_t value) {
    std::vector<uint8_t> bytes = file;
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
  };
  // Does the same for a 4-byte field, such as a count or an entry's data offset. It takes the
  // bytes by value, so it can be applied to the result of `patched`.
  auto patched32 = [&](std::vector<uint8_t> bytes, uint64_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
  };
  // Bytes that are never rewritten may be shared, such as the directory's names.
  {
    // Offset 8 is the first byte after the header, the name in the first directory entry, so the
    // string of the "More" row reads "Rows".
    auto table = BuildTable<TestTable>(patched(kMore + 8, 8));
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->At(1, 0).text, "Rows");
  }
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* section;  // null: accepted
    const char* reason;
  } cases[] = {
      // "More" starts on its own directory entry: its string field would be written over the
      // entry's row size and count.
      {"rows over their own entry", patched32(file, 8 + 80 + 68, 8 + 80), "section More",
       "its rows overlap the directory"},
      {"rows over the header", patched32(file, 8 + 68, 0), "section Rows", "its rows overlap the directory"},
      {"string inside another section's rewritten field", patched(kRows + 8, kMore + 8), "section Rows",
       "lies over rewritten rows"},
      {"letters inside the same row", patched(kRows + 16, kRows + 0), "section Rows", "lies over rewritten rows"},
      {"array over a later row", patched(kRows + 24, kMore), "section Rows", "lies over rewritten rows"},
      // An empty array has no bytes to share.
      {"empty array inside the rows", patched32(patched(kRows + 24, kMore), kRows + 32, 0), nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::OutputCapture capture;
    auto table = BuildTable<TestTable>(c.bytes, "table/broken.tbl");
    const std::string logged = capture.StandardOutput();
    if (c.section == nullptr) {
      ASSERT_NE(table, nullptr) << logged;
      // The array's place still lies over the rows of "More", but a count of 0 leaves nothing to
      // read there, so the build accepts it.
      EXPECT_EQ(table->At(0, 0).valueCount, 0u);
      continue;
    }
    EXPECT_EQ(table, nullptr);
    EXPECT_NE(logged.find(std::string("datatable: table/broken.tbl: ") + c.section), std::string::npos) << logged;
    EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
  }
}

TEST(DataTable, AnEmptySectionNeedsNoPlace) {
  Section empty{"Rows", 40, {}, {}};
  // With zero rows nothing is read at this offset, so neither a place far beyond the file nor a
  // row size of 3, where the layout wants 40, is a reason to refuse.
  empty.faults.dataOffset = 0xFFFFFFF0u;
  empty.faults.rowSize = 3;
  auto table = BuildTable<TestTable>(TableBytes({empty}));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetRowCount(table->slots[0]), 0u);
}


// Rows with rewritten fields hold pointers and need pointer alignment; other rows need only the
// alignment of the type the class reads them as (a 12-byte row of three int32 is valid), and rows
// read byte by byte or not at all need none.
const vrx::datatable::SectionLayout* gLayout = nullptr;
// Build takes only the file name, so the layout reaches it through gLayout, which must be set
// before BuildTable runs and must outlive the call.
class LayoutTable : public vrx::datatable::Table {
 public:
  using Table::Table;
  bool Build(const char* file) override { return BuildSections(file, gLayout, 1, &slot); }
  uint32_t slot = kNoSection;
};

TEST(DataTable, RowAlignmentFollowsTheLayout) {
  // The last number of a section layout is the row alignment it asks for: 4 for kPacked, none for
  // kBytes and kUnread. kRewritten asks for 4 as well, but its string field holds a pointer and
  // raises the need to 8.
  static constexpr vrx::datatable::FieldLayout kKeyField[] = {vrx::datatable::StringField(0)};
  static constexpr vrx::datatable::SectionLayout kPacked = {"Packed", 12, nullptr, 0, 4};
  static constexpr vrx::datatable::SectionLayout kBytes = {"Packed", 12, nullptr, 0, 0};
  static constexpr vrx::datatable::SectionLayout kRewritten = {"Packed", 8, kKeyField, 1, 4};
  static constexpr vrx::datatable::SectionLayout kUnread = {"Packed", 0, nullptr, 0, 0};
  // The rows normally start at 8 + 80 = 88, a multiple of 8. Rows of 12 bytes put the second at
  // 100, which suits an alignment of 4 but not of 8, so kRewritten is refused without moving
  // anything. A start at 90 breaks the 4, and 91 is fine for rows read as bytes.
  const struct {
    const vrx::datatable::SectionLayout* layout;
    std::optional<uint32_t> dataOffset;
    const char* refusal;  // null: accepted
  } cases[] = {{&kPacked, std::nullopt, nullptr},
               {&kBytes, std::nullopt, nullptr},
               {&kBytes, 91u, nullptr},
               {&kRewritten, std::nullopt, "not 8-byte aligned"},
               {&kPacked, 90u, "not aligned"},
               {&kUnread, 90u, nullptr}};
  for (const auto& c : cases) {
    Row a, b, spare;
    a.U32(0, 1).U32(4, 2).U32(8, 3);
    b.U32(0, 4).U32(4, 5).U32(8, 6);
    // Two rows counted of three written, so that a moved start still lies inside the file.
    Section packed{"Packed", 12, {a, b, spare}, {}};
    // Three rows take up 88 to 123. Two rows from the furthest start, 91, end at 114 and stay
    // inside, so only the alignment check can refuse a case.
    packed.faults.rowCount = 2;
    packed.faults.dataOffset = c.dataOffset;
    gLayout = c.layout;
    test::OutputCapture capture;
    auto table = BuildTable<LayoutTable>(TableBytes({packed}));
    const std::string logged = capture.StandardOutput();
    if (c.refusal == nullptr) {
      ASSERT_NE(table, nullptr) << logged;
      EXPECT_EQ(table->GetRowCount(table->slot), 2u);
      // From a moved start the rows read shifted bytes, so the key is looked up only in the
      // untouched layout, where 4 leads row 1.
      if (!c.dataOffset) {
        EXPECT_EQ(table->FindRowByLeadingKey(table->slot, 4, 4), table->GetRow(table->slot, 1));
      }
    } else {
      EXPECT_EQ(table, nullptr);
      EXPECT_NE(logged.find(c.refusal), std::string::npos) << logged;
    }
  }
}

}  // namespace

}  // namespace datatable_table_test
