// The event, event-box and look-point tables as the event manager reads them, and the game flags
// that the break-object and treasure-box tables number themselves.
#include "datatable/world/datatable_event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datatable/world/datatable_breakobject.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_event_test {
namespace {

using table_test::Row;
using table_test::Section;
using namespace tenvo::datatable;

// Copies a counted list into a vector so that length and contents are compared in one step. A
// count of zero gives an empty vector, even when the list pointer is null.
std::vector<uint16_t> Flags(const uint16_t* list, uint32_t count) { return {list, list + count}; }

TEST(EventTable, TheBuildGivesTriggersChainingConditionsAndLetters) {
  Row group;
  group.Str(8, "group");
  Row event;
  // The id is signed, so -3 is stored as 0xFFFD and has to come back as -3.
  event.U16(0, static_cast<uint16_t>(-3))
      .Str(8, "ev_func")
      .Str(16, "trigger")
      .Str(40, "marker")
      .U16(48, 77)
      .Str(56, "m0100")
      .U8(64, 3)
      .U8(65, 1)
      .U16(66, 12)
      .I32(68, 0x1234)
      .Str(72, "cond")
      .U16Array(80, 88, {10, 11})
      .U16Array(96, 104, {12})
      .Flags(112, "NEx");
  // The sections are found by name: the sub-group section stands first and the group section last,
  // and both reach their slots. One group row serves for both because they share the 16-byte form
  // with a name at 8.
  auto table = table_test::BuildSections<EventTable>({{"EventSubGroupData", 16, {group}, {}},
                                  {"EventTableData", sizeof(EventTableData), {event}, {}},
                                  {"EventGroupData", 16, {group}, {}}});
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetEventCount(), 1u);
  const EventTableData& row = table->GetEvent(0);
  EXPECT_EQ(row.id, -3);
  EXPECT_STREQ(row.function, "ev_func");
  EXPECT_STREQ(row.trigger, "trigger");
  // The field at 32 was never written, and a string without a place loads as null, not as an empty
  // string.
  EXPECT_EQ(row.string32, nullptr);
  EXPECT_STREQ(row.marker, "marker");
  EXPECT_STREQ(row.map, "m0100");
  EXPECT_STREQ(row.conditionFunction, "cond");
  EXPECT_EQ(row.scenarioFlag, 77);
  EXPECT_EQ(row.triggerKind, 3);
  EXPECT_EQ(row.endKind, 1);
  EXPECT_EQ(row.nextId, 12);
  EXPECT_EQ(row.chrId, 0x1234);
  EXPECT_EQ(Flags(row.condition.listA, row.condition.countA), (std::vector<uint16_t>{10, 11}));
  EXPECT_EQ(Flags(row.condition.listB, row.condition.countB), (std::vector<uint16_t>{12}));
  // N and E account for both bits, and the x adds nothing further.
  EXPECT_EQ(row.letters, kEventKeepNpcs | kEventKeepMonsters);
  for (auto slot : {EventTable::kSlotGroup, EventTable::kSlotSubGroup}) {
    const char* name = nullptr;
    // The row is reached as raw bytes, so the pointer at 8 is copied out with memcpy instead of
    // being read through a cast. It can be used as a string only because loading has replaced the
    // stored place.
    std::memcpy(&name, table->GetRow(table->GetSection(slot), 0) + 8, sizeof name);
    EXPECT_STREQ(name, "group");
  }
}

TEST(EventTable, FindEventTakesTheFirstRowOfTheIdComparedAsI16) {
  auto table = table_test::BuildSections<EventTable>(
      {{"EventTableData",
        sizeof(EventTableData),
        {Row().U16(0, 7).U8(65, 1), Row().U16(0, static_cast<uint16_t>(-3)), Row().U16(0, 7).U8(65, 3)},
        {}}});
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->FindEvent(7), nullptr);
  EXPECT_EQ(table->FindEvent(7), &table->GetEvent(0));
  EXPECT_EQ(table->FindEvent(-3), &table->GetEvent(1));
  // The argument is cut to 16 bits before the comparison: 0x10007 becomes 7 and finds row 0. Row 2
  // has the same id but is hidden behind row 0.
  EXPECT_EQ(table->FindEvent(0x10007), &table->GetEvent(0));
  EXPECT_EQ(table->FindEvent(8), nullptr);
  EXPECT_EQ(table_test::BuildSections<EventTable>({{"EventGroupData", 16, {}, {}}})->FindEvent(7), nullptr);
}

TEST(EventTable, EventBoxesAndLookPointsNameTheirFunctionsAndConditions) {
  Row box;
  // Event boxes keep their function at 16 and their two lists at 24 and 40. Look points have the
  // function at 24 and the lists at 32 and 48, so the two row types cannot share offsets.
  box.Str(0, "m0100").Str(8, "box").Str(16, "NONE").U16Array(24, 32, {5}).U16Array(40, 48, {6, 7});
  auto boxes =
      table_test::BuildSections<EventBoxTable>({{"EventBoxTableData", sizeof(EventBoxTableData), {box}, {}}});
  ASSERT_NE(boxes, nullptr);
  const EventBoxTableData& boxRow = boxes->GetData(0);
  EXPECT_STREQ(boxRow.name, "box");
  // The text NONE stands for no function and becomes null, as do an empty and a null name. Only
  // the whole word counts, since NONEX is passed through unchanged.
  EXPECT_EQ(GetTriggerFunction(boxRow.function), nullptr);
  EXPECT_EQ(Flags(boxRow.condition.listA, boxRow.condition.countA), (std::vector<uint16_t>{5}));
  EXPECT_EQ(Flags(boxRow.condition.listB, boxRow.condition.countB), (std::vector<uint16_t>{6, 7}));

  Row look;
  look.Str(0, "m0100").Str(8, "look").Str(24, "OnLook").U16Array(48, 56, {9});
  auto looks =
      table_test::BuildSections<LookPointTable>({{"LookPointTableData", sizeof(LookPointTableData), {look}, {}}});
  ASSERT_NE(looks, nullptr);
  const LookPointTableData& lookRow = looks->GetData(0);
  EXPECT_STREQ(GetTriggerFunction(lookRow.function), "OnLook");
  // Only the second list was written, so the first must be empty instead of picking up its
  // neighbour's values.
  EXPECT_EQ(lookRow.condition.countA, 0u);
  EXPECT_EQ(Flags(lookRow.condition.listB, lookRow.condition.countB), (std::vector<uint16_t>{9}));

  EXPECT_EQ(GetTriggerFunction(""), nullptr);
  EXPECT_EQ(GetTriggerFunction(nullptr), nullptr);
  EXPECT_STREQ(GetTriggerFunction("NONEX"), "NONEX");
}

TEST(EventTable, ConditionListsOutsideTheFileAreRefused) {
  test::OutputCapture capture;
  Row box;
  box.U64(24, 0).U32(32, 3);  // elements but no place
  EXPECT_EQ(table_test::BuildSections<EventBoxTable>({{"EventBoxTableData", 56, {box}, {}}}), nullptr);
  Row look;
  // The place itself is far beyond the file here, which gives a different message from a list that
  // starts inside and runs past the end.
  look.U64(32, 1ull << 40).U32(40, 1);
  EXPECT_EQ(table_test::BuildSections<LookPointTable>({{"LookPointTableData", 64, {look}, {}}}), nullptr);
  Row event;
  // The place 8 is inside the file, so only the count is at fault: 0x40000000 elements of two
  // bytes would need 2 GiB.
  event.U64(96, 8).U32(104, 0x40000000);  // a count far past the file
  EXPECT_EQ(table_test::BuildSections<EventTable>({{"EventTableData", 120, {event}, {}}}), nullptr);
  // The letters begin at 112, so rows of 112 bytes end just before them and are refused before any
  // field is read from past the row.
  EXPECT_EQ(table_test::BuildSections<EventTable>({{"EventTableData", 112, {Row()}, {}}}), nullptr);
  const std::string logged = capture.Debugger();
  EXPECT_NE(logged.find("section EventBoxTableData: an array has elements but no place"), std::string::npos);
  EXPECT_NE(logged.find("section LookPointTableData: a field points outside the file"), std::string::npos);
  EXPECT_NE(logged.find("section EventTableData: an array lies outside the file"), std::string::npos);
  EXPECT_NE(logged.find("section EventTableData: its rows are shorter than their fields"), std::string::npos);
}

// A flag of 0 means that the object has none of its own and is to be numbered by the table.
Row BreakObject(const char* map, const char* name, uint16_t flag = 0) {
  Row row;
  row.Str(0, map).Str(8, name).U16(32, flag).Flags(48, "E");
  return row;
}

TEST(BreakObjectTable, ObjectsWithoutAFlagCountFrom2500PerMap) {
  Row weed;
  weed.Str(0, "X").Str(8, "weed").Str(16, "drop").U16(24, 30).U16(30, 4);
  auto table = table_test::BuildSections<BreakObjectTable>(
      {{"BreakObjectTableData",
        sizeof(BreakObjectTableData),
        {BreakObject("X", "a"), BreakObject("Y", "a"), BreakObject("X", "b"), BreakObject("X", "c", 3600),
         BreakObject("X", "d"), BreakObject("", "e"), BreakObject("Z", "f", 2501)},
        {}},
       {"WeedingTableData", sizeof(WeedingTableData), {weed}, {}}});
  ASSERT_NE(table, nullptr);
  const auto& flags = table->GetGameFlags();
  // Each map counts for itself from 2500. In X the objects a, b and d get 2500, 2501 and 2502; c
  // keeps its own 3600 and uses up no number. Y and the empty map name start again at 2500, and
  // the 2501 of Z is its own flag.
  EXPECT_EQ(std::vector<uint16_t>(flags.begin(), flags.end()),
            (std::vector<uint16_t>{2500, 2500, 2501, 3600, 2502, 2500, 2501}));
  // The highest flag covers the computed ones only, so the explicit 3600 does not raise it above
  // 2502.
  EXPECT_EQ(table->GetHighestGameFlag(), 2502u);
  EXPECT_EQ(table->GetData(0).letters, 0x1u);

  EXPECT_EQ(table->FindIndex("X", "b"), 2u);
  EXPECT_EQ(table->FindIndex("Y", "a"), 1u);
  EXPECT_EQ(table->FindIndex("Y", "b"), kNoBreakObject);
  EXPECT_EQ(table->FindIndex("Z", "a"), kNoBreakObject);
  // A null map is treated like an empty map name and finds the object stored without one.
  EXPECT_EQ(table->FindIndex(nullptr, "e"), 5u);

  const auto& weedRow = *reinterpret_cast<const WeedingTableData*>(
      table->GetRow(table->GetSection(BreakObjectTable::kSlotWeeding), 0));
  EXPECT_STREQ(weedRow.string16, "drop");
  EXPECT_EQ(weedRow.chance, 30);
  // The values are two-byte words starting at 26, so the 4 written at 30 is values[2].
  EXPECT_EQ(weedRow.values[2], 4);
}

TEST(BreakObjectTable, The1001stObjectOfAMapSharesFlag3499WithAMessage) {
  std::vector<Row> rows;
  // The last number for a map is 3499 = 2500 + 999, taken by the object at index 999. Indexes 1000
  // and 1001 have no number left and share 3499, each with its own message, while the next map
  // starts at 2500 again.
  for (int i = 0; i < 1002; ++i) rows.push_back(BreakObject("crowded", "o"));
  rows.push_back(BreakObject("other", "o"));
  test::OutputCapture capture;
  auto table =
      table_test::BuildSections<BreakObjectTable>({{"BreakObjectTableData", sizeof(BreakObjectTableData), rows, {}}});
  ASSERT_NE(table, nullptr);
  const auto& flags = table->GetGameFlags();
  EXPECT_EQ(flags[999], 3499);
  EXPECT_EQ(flags[1000], 3499);
  EXPECT_EQ(flags[1001], 3499);
  EXPECT_EQ(flags[1002], 2500);
  EXPECT_EQ(table->GetHighestGameFlag(), 3499u);
  const std::string logged = capture.Debugger();
  const std::string message = "ブレイクオブジェクト置きすぎでGFが足りません(map = crowded)";
  const size_t first = logged.find(message);
  ASSERT_NE(first, std::string::npos) << logged;
  EXPECT_NE(logged.find(message, first + 1), std::string::npos);  // the 1002nd too
}

// The two flags at 40 and 42 count as a pair: a box has flags of its own only when both are set.
Row TBox(const char* map, const char* name, const char* letters = "", uint16_t a = 0, uint16_t b = 0) {
  Row row;
  row.Str(0, map).Str(8, name).Flags(24, letters).U16(40, a).U16(42, b).U16Array(48, 56, {5, 2});
  return row;
}

TEST(TBoxTable, FlagsAreExplicitPairsOrComputedFromTheRowPosition) {
  std::vector<Row> rows;
  for (int i = 0; i < 6; ++i) rows.push_back(TBox("m", ("box" + std::to_string(i)).c_str()));
  rows.push_back(TBox("m", "half", "", 10, 0));
  rows.push_back(TBox("m", "explicit", "", 10, 20));
  // A longer directory row size is the stride of the computed index.
  auto table = table_test::BuildSections<TBoxTable>({{"TBoxParam", 96, rows, {}}});
  ASSERT_NE(table, nullptr);
  // Computed flags are 1500, 1833 and 2166 plus the row position, so row 5 gives 1505, 1838 and
  // 2171. Row 6 has only one of its pair and is computed like the rest. Row 7 has both, keeps 10
  // and 20, and gets 0 for the third.
  const struct {
    uint32_t row, a, b, c;
  } cases[] = {{0, 1500, 1833, 2166}, {5, 1505, 1838, 2171}, {6, 1506, 1839, 2172}, {7, 10, 20, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // The outputs start at 1 so that a zero in them must have been written by the call.
    uint32_t a = 1, b = 1, cc = 1;
    EXPECT_TRUE(table->GetFlags(&table->GetParam(c.row), a, b, cc));
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(cc, c.c);
  }
  ASSERT_EQ(table->GetParam(0).itemValueCount, 2u);
  EXPECT_EQ(table->GetParam(0).items[0], 5u);

  // A copy of a row is not in the table.
  TBoxParam copy = table->GetParam(2);
  uint32_t a = 1, b = 1, c = 1;
  EXPECT_FALSE(table->GetFlags(&copy, a, b, c));
  EXPECT_EQ(a + b + c, 0u);
  EXPECT_FALSE(table->GetFlags(nullptr, a, b, c));
}

TEST(TBoxTable, RowsFrom333OnNeedTheirOwnFlags) {
  // These fill positions 0 to 332. The three blocks of computed flags are 333 apart, so position
  // 333 would give 1833, which is already the second flag of row 0.
  std::vector<Row> rows(333, TBox("m", "b"));
  rows.push_back(TBox("m", "late"));
  rows.push_back(TBox("m", "late explicit", "", 3, 4));
  test::OutputCapture capture;
  auto table = table_test::BuildSections<TBoxTable>({{"TBoxParam", sizeof(TBoxParam), rows, {}}});
  // A row without usable flags is reported in the log but does not stop the table from loading;
  // the failure shows later, when its flags are asked for.
  ASSERT_NE(table, nullptr);
  const std::string logged = capture.Debugger();
  EXPECT_NE(logged.find("treasure box row 333 has no flags of its own"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("treasure box row 334"), std::string::npos) << logged;
  uint32_t a = 1, b = 1, c = 1;
  EXPECT_TRUE(table->GetFlags(&table->GetParam(332), a, b, c));
  // The last computed row gives 2498 as its third flag, just below the 2500 where break objects
  // begin.
  EXPECT_EQ(c, 2166u + 332u);
  EXPECT_FALSE(table->GetFlags(&table->GetParam(333), a, b, c));
  EXPECT_EQ(a + b + c, 0u);
  EXPECT_TRUE(table->GetFlags(&table->GetParam(334), a, b, c));
  EXPECT_EQ(a, 3u);
}

TEST(TBoxTable, FindParamSkipsRowsFlaggedNAndNeedsBothNames) {
  auto table = table_test::BuildSections<TBoxTable>({{"TBoxParam",
                                  sizeof(TBoxParam),
                                  {TBox("m", "box", "NR"), TBox("n", "box"), TBox("m", "box", "RMVD"),
                                   TBox("m", "box")},
                                  {}}});
  ASSERT_NE(table, nullptr);
  // NR gives 0x3 and RMVD gives 0x8000000D. Their one common bit, 0x1, is R, which leaves 0x2 for
  // N.
  EXPECT_EQ(table->GetParam(0).letters, 0x3u);
  EXPECT_EQ(table->GetParam(2).letters, 0x8000000Du);
  // Row 0 matches both names but carries N and is passed over. Row 2 is the first match without it
  // and comes before the plain row 3.
  EXPECT_EQ(table->FindParam("m", "box"), &table->GetParam(2));
  EXPECT_EQ(table->FindParam("n", "box"), &table->GetParam(1));
  EXPECT_EQ(table->FindParam("o", "box"), nullptr);
  EXPECT_EQ(table->FindParam("m", "bo"), nullptr);
}

TEST(TBoxTable, RowsShorterThan88BytesAreRefused) {
  test::OutputCapture capture;
  EXPECT_EQ(table_test::BuildSections<TBoxTable>({{"TBoxParam", 80, {TBox("m", "b")}, {}}}), nullptr);
  EXPECT_NE(capture.Debugger().find("section TBoxParam: its rows are shorter than their fields"), std::string::npos);
  // Break objects have the same rule: their letters are at 48, just past the end of a 48-byte row.
  EXPECT_EQ(table_test::BuildSections<BreakObjectTable>({{"BreakObjectTableData", 48, {Row()}, {}}}), nullptr);
}

}  // namespace
}  // namespace datatable_event_test
