// The fishing table's rows as the fishing game reads them: the fish fields at their places, the
// cast distances by place with the fall-back row, the map-wide spot, the fish of a spot and the
// rows too short to read.
#include "datatable/world/datatable_minigame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scenario/scenario_flags.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_minigame_test {
namespace {

using table_test::BuildTable;
using table_test::Row;
using table_test::TableBytes;
using namespace tenvo::datatable;

// Flags 1 to 9 set, the rest clear.
bool FlagSet(uint32_t flag) { return flag >= 1 && flag <= 9; }
// Passes when every flag of the first list is set and every flag of the second is clear. An empty
// list forbids nothing, so a spot with two empty lists passes.
bool CheckAll(const uint16_t* set, uint32_t setCount, const uint16_t* clear, uint32_t clearCount) {
  for (uint32_t i = 0; i < setCount; ++i) {
    if (!FlagSet(set[i])) return false;
  }
  for (uint32_t i = 0; i < clearCount; ++i) {
    if (FlagSet(clear[i])) return false;
  }
  return true;
}

// Installs a scenario store whose answers come from FlagSet and CheckAll, so each spot's
// conditions have a fixed outcome. The installed pointer refers to a member of the fixture, so
// TearDown has to withdraw it before the fixture is destroyed.
class FishingTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.available = [] { return true; };
    store_.getFlag = &FlagSet;
    store_.checkFlags = &CheckAll;
    tenvo::scenario::InstallStore(&store_);
  }
  void TearDown() override { tenvo::scenario::InstallStore(nullptr); }

  // Makes a spot with an empty fish list; a test that needs fish writes them into the returned
  // row, from offset 52 on.
  static Row Spot(const char* map, const char* area, std::vector<uint64_t> set, std::vector<uint64_t> clear) {
    Row row;
    row.Str(0, map).Str(8, area).U16Array(24, 32, set).U16Array(40, 48, clear);
    return row;
  }
  static Row Cast(int32_t place, float low, float high) {
    Row row;
    row.I32(0, place).F32(4, low).F32(8, high);
    return row;
  }

  tenvo::scenario::Store store_;
};

TEST_F(FishingTableTest, EveryFishFieldReadsBackAtItsPlace) {
  Row fish;
  fish.U16(0, 3001).U16(2, 77).Str(8, "carp").Str(160, "");
  // The values differ by column and place, so a swapped index or a wrong stride shows up. For c =
  // 2 and k = 7 the offset is 40 + 64 + 28 = 132 and the value 27; those four bytes end at 136,
  // where the floats begin.
  for (int32_t c = 0; c < 3; ++c) {
    fish.I32(16 + 4 * c, 100 + c).I32(28 + 4 * c, 1 + c);
    for (int32_t k = 0; k < 8; ++k) fish.I32(40 + 32 * c + 4 * k, 10 * c + k);
  }
  fish.F32(136, 60.0f).F32(140, 20.0f).F32(144, 3.5f).F32(148, 40.0f).F32(152, 0.25f);
  Row constant;
  // Six floats from 0.5 to 5.5 at offsets 0 to 20; checking the first and the last is enough to
  // catch a shifted layout.
  for (int i = 0; i < 6; ++i) constant.F32(4 * i, 0.5f + i);
  Row bait;
  bait.I32(0, 41).I32(4, FishingBaitInfo::kKindSpecial);
  // Only three sections are given: the table must still build, and lookups in the absent ones
  // answer null.
  auto table = BuildTable<MinigameFishingTable>(
      TableBytes({{"FishInfo", sizeof(FishInfo), {fish}, {}},
                  {"FishingConstant", sizeof(FishingConstant), {constant}, {}},
                  {"FishingBaitInfo", sizeof(FishingBaitInfo), {bait}, {}}}));
  ASSERT_NE(table, nullptr);
  const FishInfo* row = table->FindFish(3001);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->chrId, 77);
  EXPECT_STREQ(row->name, "carp");
  EXPECT_EQ(row->rewardItemIds[2], 102);
  EXPECT_EQ(row->rewardCounts[1], 2);
  EXPECT_EQ(row->sepith[2][7], 27);
  EXPECT_EQ(row->sepith[1][0], 10);
  EXPECT_FLOAT_EQ(row->maxLength, 60.0f);
  EXPECT_FLOAT_EQ(row->minLength, 20.0f);
  EXPECT_FLOAT_EQ(row->ringSpeed, 3.5f);
  EXPECT_FLOAT_EQ(row->windowDegrees, 40.0f);
  EXPECT_FLOAT_EQ(row->drain, 0.25f);
  ASSERT_NE(table->GetConstant(), nullptr);
  EXPECT_FLOAT_EQ(table->GetConstant()->missPenalty, 0.5f);
  EXPECT_FLOAT_EQ(table->GetConstant()->rollLean, 5.5f);
  ASSERT_NE(table->GetBait(0), nullptr);
  EXPECT_EQ(table->GetBait(0)->itemId, 41);
  EXPECT_EQ(table->GetBait(1), nullptr);
  EXPECT_EQ(table->FindCast(5), nullptr);      // no cast section
  EXPECT_EQ(table->FindMapSpot("m"), nullptr);  // nor spots
}

TEST_F(FishingTableTest, ACastUsesItsPlacesRowElseTheFirstRowOfPlaceZero) {
  // Places 0 and 12 each occur twice with different distances, which shows that the earlier row
  // wins: place 12 gives 5, not 9. Place 3 has no row and gets 3 from the second row, so the
  // fall-back goes by place 0 and not by position in the table.
  auto table = BuildTable<MinigameFishingTable>(TableBytes(
      {{"FishingCastInfo", sizeof(FishingCastInfo),
        {Cast(7, 1, 2), Cast(0, 3, 4), Cast(12, 5, 6), Cast(0, 7, 8), Cast(12, 9, 10)}, {}}}));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->FindCast(12), nullptr);
  EXPECT_FLOAT_EQ(table->FindCast(12)->minDistance, 5.0f);
  EXPECT_FLOAT_EQ(table->FindCast(7)->maxDistance, 2.0f);
  EXPECT_FLOAT_EQ(table->FindCast(3)->minDistance, 3.0f);
  EXPECT_FLOAT_EQ(table->FindCast(0)->minDistance, 3.0f);
}

TEST_F(FishingTableTest, TheMapWideSpotHasNoAreaAndPassingFlagsAndItsFishOutOfRangeAreEmpty) {
  // The three rows that must be passed over stand before the wide one, so finding index 3 proves
  // that each was rejected. This one has no flag conditions; its area alone rules it out.
  Row boxed = Spot("m", "box", {}, {});
  Row failing = Spot("m", "", {1, 20}, {});  // flag 20 is clear
  Row forbidden = Spot("m", "", {}, {3});    // flag 3 is set
  Row wide = Spot("m", "", {1, 2}, {30});
  // Fish entries are 24 bytes apart from offset 52. This first one keeps its rank and size class
  // at 2, the highest rank that still counts.
  wide.I32(52, 3001).I32(56, 2).I32(60, 0).I32(64, 2).I32(68, 1);
  wide.I32(52 + 24, 3002).I32(56 + 24, 3);  // a rank past 2
  wide.I32(52 + 48, 3003).I32(64 + 48, -1);  // a size class below 0
  Row other = Spot("n", "", {}, {});
  auto table = BuildTable<MinigameFishingTable>(
      TableBytes({{"FishingSpot", 440, {boxed, failing, forbidden, wide, other}, {}}}));
  ASSERT_NE(table, nullptr);
  const FishingSpot* spot = table->FindMapSpot("m");
  ASSERT_EQ(spot, &table->GetSpot(3));
  EXPECT_FALSE(spot->fish[0].IsEmpty());
  EXPECT_EQ(spot->fish[0].sizeClassHigh, 2);
  EXPECT_EQ(spot->fish[0].specialBait, 1);
  EXPECT_TRUE(spot->fish[1].IsEmpty());
  EXPECT_TRUE(spot->fish[2].IsEmpty());
  EXPECT_TRUE(spot->fish[3].IsEmpty());  // fish id 0
  EXPECT_EQ(table->FindMapSpot("n"), &table->GetSpot(4));
  // "box" is an area of map "m", and the lookup matches map names only.
  EXPECT_EQ(table->FindMapSpot("box"), nullptr);
  EXPECT_EQ(table->FindMapSpot(nullptr), nullptr);
  EXPECT_FALSE(table->GetSpot(1).FlagsPass());
  EXPECT_FALSE(table->GetSpot(2).FlagsPass());
}

TEST_F(FishingTableTest, RowsShorterThanTheGameReadsAreRefusedWithTheTablesMessage) {
  struct Case {
    const char* section;
    uint32_t rowSize;
  };
  // Each size cuts off something the full row holds: 160 ends before the fish string at 160, 8
  // before the cast's upper distance, 4 before the bait's kind. The spot is tried twice, just past
  // its first fish id and 8 bytes short of the 440 used above.
  for (const Case& c : {Case{"FishInfo", 160}, Case{"FishingConstant", 12}, Case{"FishingBaitInfo", 4},
                        Case{"FishingCastInfo", 8}, Case{"FishingSpot", 56}, Case{"FishingSpot", 432}}) {
    SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.rowSize));
    // A new capture for each case, so the message of the first FishingSpot case can't satisfy the
    // second.
    test::OutputCapture output;
    Row row;
    // Four bytes at offset 0 fit even the smallest row size tried.
    row.U32(0, 1);
    EXPECT_EQ(BuildTable<MinigameFishingTable>(TableBytes({{c.section, c.rowSize, {row}, {}}})), nullptr);
    EXPECT_NE(output.Debugger().find(c.section), std::string::npos) << output.Debugger();
  }
}

}  // namespace
}  // namespace datatable_minigame_test
