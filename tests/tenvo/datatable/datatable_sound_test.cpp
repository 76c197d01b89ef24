// Sound-effect and voice rows sorted at build and found by id, map music falling back to the
// main place of a sub-area's map, battle music, active-voice runs by key and battle voice rows
// refused one by one, built from files.
#include "datatable/world/datatable_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datatable/world/datatable_place.h"
#include "script/manager/script_manager.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_sound_test {
namespace {

using table_test::Row;
using namespace tenvo::datatable;

// The name's number lets a test see that a string moved together with its id; the volume at offset
// 20 is the same in every row.
Row SE(uint32_t id, const std::string& name) {
  Row row;
  row.U32(0, id).Str(8, name).U8(16, 3).F32(20, -2.0f).U8(27, 1).F32(28, 40.0f);
  return row;
}

TEST(SETable, RowsInDescendingOrderAreFoundByEveryId) {
  // The file order is the reverse of the sorted one, so a search over unsorted rows would miss
  // ids. The first id does not fit a signed 32-bit integer: a sort and a search that disagreed
  // about the sign would lose it.
  const std::vector<uint32_t> ids = {0xFFFFFFF0u, 40394, 10002, 5000, 7, 0};
  std::vector<Row> rows;
  for (uint32_t id : ids) rows.push_back(SE(id, "se" + std::to_string(id)));
  auto table = table_test::BuildSections<SETable>({{"", sizeof(SETableData), rows, {}}});
  ASSERT_NE(table, nullptr);
  for (uint32_t id : ids) {
    const SETableData* row = table->Find(id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(row->id, id);
    EXPECT_EQ(row->fileName, "se" + std::to_string(id));
    EXPECT_EQ(row->volume, -2.0f);
  }
  // 5001 falls between the ids 5000 and 10002, and the search must not settle for a neighbour.
  EXPECT_EQ(table->Find(5001), nullptr);

  // Voice rows of 48 bytes keep their whole rows through the sort.
  std::vector<Row> voices;
  for (uint32_t id : {30u, 20u, 10u}) voices.push_back(Row().U32(0, id).Str(8, "v").Str(32, "t" + std::to_string(id)).U32(40, id));
  auto voiceTable = table_test::BuildSections<VoiceTable>({{"", 48, voices, {}}});
  ASSERT_NE(voiceTable, nullptr);
  for (uint32_t id : {10u, 20u, 30u}) {
    const VoiceTableData* row = voiceTable->Find(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->string32, "t" + std::to_string(id));
    // Index 10 is byte 40, the first one past the 40-byte record. A sort that moved only the
    // record's size would leave these tails in file order, and id 10 would be followed by 30.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(row)[10], id);
  }
}

TEST(SETable, RowsShorterThanTheRecordLeaveTheSectionEmpty) {
  test::OutputCapture capture;
  // The file does hold a row with id 5, but at 24 bytes it is too short for the record. The table
  // is still built, with no rows, so callers get null from Find and not a missing table.
  auto se = table_test::BuildSections<SETable>({{"", 24, {Row().U32(0, 5)}, {}}});
  ASSERT_NE(se, nullptr);
  EXPECT_EQ(se->GetCount(), 0u);
  EXPECT_EQ(se->Find(5), nullptr);
  auto voice = table_test::BuildSections<VoiceTable>({{"", 32, {Row().U32(0, 5)}, {}}});
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->Find(5), nullptr);
  EXPECT_EQ(capture.Debugger(),
            "datatable: table/test.tbl: section (entry 0): its rows are shorter than the 32-byte record; the section "
            "is taken as empty\n"
            "datatable: table/test.tbl: section (entry 0): its rows are shorter than the 40-byte record; the section "
            "is taken as empty\n");
  // A file without sections is an empty table.
  EXPECT_EQ(table_test::BuildSections<SETable>({})->Find(0), nullptr);
}

// An empty sub marks a map's main place. The flags of listA must be set for the place to be in
// force; without a list, its place and count stay zero and there is no condition.
Row Place(uint32_t id, const char* map, const char* sub, const std::vector<uint64_t>& listA = {}) {
  Row row;
  row.U32(0, id).Str(8, map).Str(16, sub);
  if (!listA.empty()) row.U16Array(48, 56, listA);
  return row;
}

// The same offsets serve map and battle rows. A row needs the flags of listA set, as map row 11
// does with 60, and is kept out by a set flag of listB, as the first battle row is by 70.
Row Music(int32_t key, int32_t bgm, const std::vector<uint64_t>& listA = {}, const std::vector<uint64_t>& listB = {}) {
  Row row;
  row.I32(0, key).I32(36, bgm);
  if (!listA.empty()) row.U16Array(8, 16, listA);
  if (!listB.empty()) row.U16Array(24, 32, listB);
  return row;
}

// The tables read the scenario flags through the script manager's global instance. It has to be
// registered before a lookup and cleared before flags_ is destroyed, or the instance would point
// at a dead object. Each test gets a new fixture and so starts with its flags clear.
class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override { tenvo::script::Manager::SetInstance(&flags_); }
  void TearDown() override { tenvo::script::Manager::SetInstance(nullptr); }
  tenvo::script::Manager flags_;
};

TEST_F(MusicTest, ASubAreaPlaysTheMusicOfItsMapsMainPlaceInForce) {
  auto places = table_test::BuildSections<PlaceTable>(
      {{"",
        sizeof(PlaceTableData),
        {Place(10, "town", ""), Place(11, "town", "inn"), Place(12, "town", "", {50}), Place(20, "field", "camp"),
         Place(31, "B", "b"), Place(32, "A", "s"), Place(31, "A", ""), Place(32, "B", "")},
        {}}});
  auto music = table_test::BuildSections<BGMSetTable>(
      {{"MapBGM", sizeof(MapBGM), {Music(10, 100), Music(12, 120), Music(11, 111, {60})}, {}},
       {"BattleBGM", sizeof(BattleBGM), {Music(1, 0, {}, {70}), Music(1, 0)}, {}}});
  ASSERT_NE(places, nullptr);
  ASSERT_NE(music, nullptr);
  // Place 11 has its own row, but that needs flag 60. While the flag is clear, the lookup goes on
  // to the first main place of "town", which is 10, and plays its 100.
  EXPECT_EQ(music->FindMapBGM(11, places.get())->bgmId, 100);
  EXPECT_EQ(music->FindMapBGM(10, places.get())->bgmId, 100);
  flags_.SetScenarioFlag(60);
  EXPECT_EQ(music->FindMapBGM(11, places.get())->bgmId, 111);
  flags_.ClearScenarioFlags(60, 60);
  // The first main place of the map whose condition holds.
  auto swapped = table_test::BuildSections<PlaceTable>(
      {{"", sizeof(PlaceTableData), {Place(12, "town", "", {50}), Place(10, "town", ""), Place(11, "town", "inn")}, {}}});
  // Place 12 now stands first but needs flag 50, so it is passed over for place 10. Once the flag
  // is set, 12 is taken and gives 120.
  EXPECT_EQ(music->FindMapBGM(11, swapped.get())->bgmId, 100);
  flags_.SetScenarioFlag(50);
  EXPECT_EQ(music->FindMapBGM(11, swapped.get())->bgmId, 120);
  // A main place without a row resolves to itself; a map without a main place, an unknown place
  // and no place table give null.
  auto quiet = table_test::BuildSections<BGMSetTable>({{"MapBGM", sizeof(MapBGM), {}, {}}});
  EXPECT_EQ(quiet->FindMapBGM(10, places.get()), nullptr);
  EXPECT_EQ(music->FindMapBGM(20, places.get()), nullptr);
  EXPECT_EQ(music->FindMapBGM(99, places.get()), nullptr);
  EXPECT_EQ(music->FindMapBGM(11, nullptr), nullptr);
  // Places 31 and 32 each have a row on the other's map and send each other on for ever: the
  // fall-backs stop.
  EXPECT_EQ(music->FindMapBGM(31, places.get()), nullptr);

  // Two rows share key 1, and the first whose condition holds wins. Setting flag 70 excludes the
  // first row, and the second, which has no condition, takes over.
  EXPECT_EQ(music->FindBattleBGM(1), &music->GetBattle(0));
  flags_.SetScenarioFlag(70);
  EXPECT_EQ(music->FindBattleBGM(1), &music->GetBattle(1));
  EXPECT_EQ(music->FindBattleBGM(2), nullptr);
}

TEST(ActiveVoiceTable, FindRowCountsOnlyTheFirstRunOfTheKey) {
  std::vector<Row> rows;
  // The text takes the row count before the row is added, so the rows are named "row0" to "row3".
  // The x in the letters adds no bit.
  for (int32_t key : {5, 5, 7, 5}) rows.push_back(Row().I32(0, key).Str(112, "row" + std::to_string(rows.size())).Flags(40, "WQx"));
  auto table = table_test::BuildSections<ActiveVoiceTable>(
      {{"ActiveVoiceTableData", sizeof(ActiveVoiceTableData), rows, {}}});
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->FindRow(5, 0), &table->GetData(0));
  EXPECT_EQ(table->FindRow(5, 1), &table->GetData(1));
  // Row 3 also has key 5, but the 7 in between ends the run, so an index of 2 finds nothing.
  EXPECT_EQ(table->FindRow(5, 2), nullptr);
  EXPECT_EQ(table->FindRow(7, 0), &table->GetData(2));
  EXPECT_EQ(table->FindRow(7, 1), nullptr);
  EXPECT_EQ(table->FindRow(6, 0), nullptr);
  EXPECT_STREQ(table->GetData(3).text, "row3");
  EXPECT_EQ(table->GetData(0).letters, kActiveVoiceLetterW | kActiveVoiceLetterQ);
}

// A row's arrays are checked only as strings by the build: the reader asks the table whether an
// array lies inside the file image before it reads it.
TEST(ActiveVoiceTable, AnArrayIsHeldOnlyWhenItLiesInsideTheImage) {
  auto table = table_test::BuildSections<ActiveVoiceTable>(
      {{"ActiveVoiceTableData", sizeof(ActiveVoiceTableData),
        {Row().I32(0, 1).U16Array(8, 16, {3, 4}).U32Array(96, 104, {20001})},
        {}}});
  ASSERT_NE(table, nullptr);
  const ActiveVoiceTableData& row = table->GetData(0);
  ASSERT_EQ(row.speakerCount, 2u);
  EXPECT_TRUE(table->HoldsArray(row.speakers, row.speakerCount, sizeof(uint16_t)));
  EXPECT_EQ(row.speakers[1], 4);
  EXPECT_TRUE(table->HoldsArray(row.voiceIds, row.voiceCount, sizeof(int32_t)));
  EXPECT_EQ(row.voiceIds[0], 20001);
  const uint8_t* image = table->GetImage();
  const uint32_t size = static_cast<uint32_t>(table->GetImageSize());
  struct Case {
    const void* data;
    uint32_t count;
    bool held;
  };
  // Elements are two bytes. One element at size - 2 ends exactly at the image's end and is held,
  // while two run past it. A start beyond the end must not pass through an unsigned remainder that
  // wraps. The last count times two is 2^32, which would become 0 in 32-bit arithmetic and look
  // like an empty array. Null is accepted only with a count of 0.
  const Case cases[] = {{nullptr, 0, true},
                        {nullptr, 1, false},
                        {image + size - 2, 1, true},
                        {image + size - 2, 2, false},
                        {image + size + 2, 1, false},
                        {image - 2, 1, false},
                        {row.speakers, 0x80000000u, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(table->HoldsArray(c.data, c.count, sizeof(uint16_t)), c.held) << c.data << " " << c.count;
  }
}

// Every way a battle voice row can name bytes outside the file: each broken row is refused on its
// own, with the file and its row named, and reads as no line; the good rows around it stay.
TEST(BtlVoiceTable, BrokenRowsAreRefusedOneByOne) {
  // The character id equals the row's index in the table below, which lets the loop at the end
  // check that the good rows kept their positions.
  auto good = [](uint32_t chrId) {
    Row row;
    row.U32(0, chrId).U32(4, 0xFFFF).U32(12, 19).U16Array(16, 24, {12}).U16Array(32, 40, {0, 40});
    row.U32Array(48, 56, {20101, 20102}).Str(64, "btlsys.Voice").U8Array(72, 8, {20, 50}).U32(80, 1);
    return row;
  };
  // The third row's count times four bytes is 2^32, which would wrap to 0 in 32 bits. The fifth
  // has a voice id and a 1 at offset 80 but no weights at 72. The last uses the value that marks
  // refused rows, so it could not be told from one.
  const struct {
    const char* fault;
    Row row;
  } broken[] = {
      {"a list lies outside the file", Row().U32(12, 1).U64(48, 0x7FFFFFFF).U32(56, 2)},
      {"a list lies outside the file", Row().U32(12, 1).U16Array(16, 24, {5}).U32(24, 100000)},
      {"a list lies outside the file", Row().U32(12, 1).U32Array(48, 56, {1}).U8Array(72, 8, {10}).U32(56, 0x40000000)},
      {"a list has entries but no place", Row().U32(12, 1).U32(40, 3)},
      {"a list has entries but no place", Row().U32(12, 1).U32Array(48, 56, {20101}).U32(80, 1)},
      {"a list lies outside the file", Row().U32(12, 1).U64(32, 9).U32(40, 1)},
      {"its function string runs outside the file", Row().U32(12, 1).U64(64, 0x7FFFFFFF)},
      {"its function string runs outside the file", Row().U32(12, 1).Unterminated(64, "btlsys.Open")},
      {"its situation is the refused rows' mark", Row().U32(12, 0xFFFFFFFF).U32Array(48, 56, {20101})},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.fault);
    test::OutputCapture capture;
    auto table = table_test::BuildTable<BtlVoiceTable>(
        table_test::TableBytes({{"", sizeof(BtlVoiceTableData), {good(0), c.row, good(2)}, {}}}), "table/t_btl_voice.tbl");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetCount(), 3u);
    EXPECT_NE(capture.StandardOutput().find(std::string("datatable: table/t_btl_voice.tbl: row 1: ") + c.fault +
                                            "; the row is refused"),
              std::string::npos)
        << capture.StandardOutput();
    // Refusing a row keeps its slot, so the count and the indexes of later rows do not change. Its
    // situation is replaced by the mark and its pointers become null, leaving nothing that leads
    // outside the file.
    EXPECT_TRUE(table->IsRefused(1));
    EXPECT_EQ(table->GetData(1).situation, BtlVoiceTable::kRefusedSituation);
    EXPECT_EQ(table->GetData(1).voiceIds, nullptr);
    EXPECT_EQ(table->GetData(1).function, nullptr);
    for (uint32_t i : {0u, 2u}) {
      const BtlVoiceTableData& row = table->GetData(i);
      EXPECT_FALSE(table->IsRefused(i));
      EXPECT_EQ(row.chrId, i);
      ASSERT_EQ(row.voiceCount, 2u);
      EXPECT_EQ(row.voiceIds[1], 20102u);
      EXPECT_EQ(row.weights[1], 50u);
      EXPECT_EQ(row.requiredFlags[0], 12u);
      EXPECT_EQ(row.excludedFlags[1], 40u);
      EXPECT_STREQ(row.function, "btlsys.Voice");
    }
  }
}

// The file name is read through the string place at offset 8, and the letter string at 16 is
// turned into bits.
TEST(EffectTable, NamesAndLetters) {
  auto table = table_test::BuildSections<EffectTable>(
      {{"EffectTableData", sizeof(EffectTableData), {Row().Str(8, "eff").Flags(16, "E")}, {}}});
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(table->GetData(0).fileName, "eff");
  EXPECT_EQ(table->GetData(0).letters, kEffectLetterE);
}

}  // namespace
}  // namespace datatable_sound_test
