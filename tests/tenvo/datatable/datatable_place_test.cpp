// Places and their overrides under scenario flags, markers by key, map-jump spots (ids from 500
// refused) and the scene tables, built from files as the loader builds them.
#include "datatable/world/datatable_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datatable/world/datatable_mapjump.h"
#include "datatable/world/datatable_scene.h"
#include "script/manager/script_manager.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_place_test {
namespace {

using table_test::Row;
using namespace tenvo::datatable;

// The number at offset 160 is derived from the id, so place 1 carries 10. Each row gets the
// letters A and W.
Row Place(uint32_t id, const char* map, const char* sub, const char* name, float value = 1.0f) {
  Row row;
  row.U32(0, id).Str(8, map).Str(16, sub).Str(96, name).F32(76, value).Flags(88, "AW").U64(160, id * 10u);
  return row;
}
// List A names flags that must be set for the row to hold, list B flags that must not be. An empty
// list leaves its columns untouched, so a row with neither stays unconditional and acts as the
// base of its place.
Row Override(Row row, const std::vector<uint64_t>& listA, const std::vector<uint64_t>& listB = {}) {
  if (!listA.empty()) row.U16Array(48, 56, listA);
  if (!listB.empty()) row.U16Array(64, 72, listB);
  return row;
}

std::unique_ptr<PlaceTable> BuildPlaces(const std::vector<Row>& rows) {
  return table_test::BuildSections<PlaceTable>({{"", sizeof(PlaceTableData), rows, {}}});
}

class PlaceTableTest : public ::testing::Test {
 protected:
  // The place lookups read scenario flags through the global script manager, so the fixture's own
  // manager is installed before each test. TearDown takes it out again before flags_ is destroyed,
  // which keeps the global pointer from dangling.
  void SetUp() override { tenvo::script::Manager::SetInstance(&flags_); }
  void TearDown() override { tenvo::script::Manager::SetInstance(nullptr); }
  tenvo::script::Manager flags_;
};

TEST_F(PlaceTableTest, AHoldingOverrideNamesThePlaceWhateverTheRowOrder) {
  const Row base = Place(7, "m01", "", "Harbour");
  const Row night = Override(Place(7, "m01", "", "Harbour at night"), {100}, {101});
  // Both row orders must give the same names; a lookup that simply took the first or the last row
  // would fail one of the two passes.
  for (const auto& rows : {std::vector<Row>{base, night}, std::vector<Row>{night, base}}) {
    auto table = BuildPlaces(rows);
    ASSERT_NE(table, nullptr);
    // The first pass ends with flags 100 and 101 set. Without this reset the second pass would
    // start with them, and the checks that follow would no longer show the effect of each flag.
    flags_.ClearScenarioFlags(100, 101);
    EXPECT_STREQ(table->GetPlaceName(7), "Harbour");
    flags_.SetScenarioFlag(100);
    // The table is not rebuilt between the checks: conditions are evaluated at each call, so a
    // flag change shows at once.
    EXPECT_STREQ(table->GetPlaceName(7), "Harbour at night");
    flags_.SetScenarioFlag(101);
    // Flag 100 is still set, but 101 is in list B and cancels the override, so the base row names
    // the place again.
    EXPECT_STREQ(table->GetPlaceName(7), "Harbour");
    EXPECT_EQ(table->GetPlaceName(8), nullptr);
  }
  // Only conditional rows, none holding: no name. Two unconditional rows: the last.
  auto table = BuildPlaces({Override(Place(3, "m02", "", "Hidden"), {200}), Place(4, "m02", "a", "First"),
                            Place(4, "m02", "b", "Second")});
  EXPECT_EQ(table->GetPlaceName(3), nullptr);
  EXPECT_STREQ(table->GetPlaceName(4), "Second");
  // GetData takes a row index, not a place id. Row 1 is the first of the two rows of place 4,
  // which FindFirst returns even though GetPlaceName prefers the last one.
  const PlaceTableData& row = table->GetData(1);
  EXPECT_EQ(row.letters, kPlaceLetterA | kPlaceLetterW);
  EXPECT_STREQ(row.subArea, "a");
  EXPECT_EQ(table->FindFirst(4), &row);
}

TEST_F(PlaceTableTest, FindPlaceParamFallsBackToTheMainPlaceAndInheritsFromItsBase) {
  // Map m10 has two places without a sub-area, and the first of them, place 1, serves as its main
  // place. The row on m99 shares id 1 and applies only while flag 300 is set. Map m11 has no main
  // place at all.
  auto table = BuildPlaces({Place(1, "m10", "", "Square", 2.5f), Place(2, "m10", "", "Second main"),
                            Place(3, "m10", "inn", "Inn", 4.0f), Override(Place(1, "m99", "x", "", 0.0f), {300}),
                            Place(5, "m11", "shop", "Shop only")});
  ASSERT_NE(table, nullptr);
  PlaceTableData out{};
  struct Case {
    const char* map;
    const char* sub;
    uint32_t id;
    const char* name;
  };
  // "inn" matches exactly. "cellar" is unknown and falls back to the main place, and an empty or
  // null sub-area goes straight there.
  for (const Case& c : {Case{"m10", "inn", 3, "Inn"}, Case{"m10", "cellar", 1, "Square"}, Case{"m10", "", 1, "Square"},
                        Case{"m10", nullptr, 1, "Square"}}) {
    ASSERT_TRUE(table->FindPlaceParam(&out, c.map, c.sub)) << c.map;
    EXPECT_EQ(out.id, c.id);
    EXPECT_STREQ(out.displayName, c.name);
  }
  // The override of place 1 (its row on another map, value 0 and no name): its own fields, the
  // base's value and name.
  flags_.SetScenarioFlag(300);
  // The search still starts from m10 and lands on place 1. Only then does the override with the
  // same id replace it, so the result can name a map other than the one asked for.
  ASSERT_TRUE(table->FindPlaceParam(&out, "m10", "cellar"));
  EXPECT_STREQ(out.map, "m99");
  EXPECT_STREQ(out.subArea, "x");
  EXPECT_EQ(out.value, 2.5f);
  EXPECT_STREQ(out.displayName, "Square");
  EXPECT_EQ(out.value160, 10u);

  // The marker value shows that a failed lookup leaves the caller's struct untouched. Both calls
  // fail because neither map has a main place to fall back to: m11 has only "shop", and m12 has no
  // rows.
  out.id = 0xABCD;
  EXPECT_FALSE(table->FindPlaceParam(&out, "m11", "cellar"));
  EXPECT_FALSE(table->FindPlaceParam(&out, "m12", ""));
  EXPECT_EQ(out.id, 0xABCDu);
}

TEST(MarkerTable, CollectsEveryRowHoldingTheKeyOnce) {
  Row twice;
  // The key 5 occurs twice in this row, yet the row must be collected once.
  twice.Array(8, 16, 4, {5, 9, 5}).Str(64, "twice");
  Row other;
  other.Array(8, 16, 4, {static_cast<uint32_t>(-5)}).Str(64, "other");
  Row once;
  once.Array(8, 16, 4, {1, 5}).Str(64, "once");
  auto table =
      table_test::BuildSections<MarkerTable>({{"MarkerTableData", sizeof(MarkerTableData), {twice, other, once}, {}}});
  ASSERT_NE(table, nullptr);
  vrx::Array<const MarkerTableData*> out;
  table->CollectByKey(5, out);
  ASSERT_EQ(out.GetCount(), 2u);
  EXPECT_STREQ(out[0]->target, "twice");
  EXPECT_STREQ(out[1]->target, "once");
  // Results are appended and the array is not cleared, so the two rows from the first call remain
  // and "other" becomes the third. Keys are compared as signed numbers: -5 is stored as 0xFFFFFFFB
  // and still matches.
  table->CollectByKey(-5, out);
  ASSERT_EQ(out.GetCount(), 3u);
  EXPECT_STREQ(out[2]->target, "other");
}

// The columns the markers read, both flag lists as u16 arrays.
TEST(MarkerTable, DecodesTheMarkerColumns) {
  Row row;
  row.U16(0, 426).U8(2, 3).U16(4, 7).U16(6, 2).Array(8, 16, 4, {11}).I32(20, 300);
  row.U16Array(24, 32, {100, 101}).U16(36, 5).U16Array(40, 48, {102}).F32(52, 20.0f).F32(56, -1.0f).F32(60, 4.0f);
  row.Str(64, "box").F32(72, 1.0f).F32(76, 2.0f).F32(80, 3.0f);
  auto table = table_test::BuildSections<MarkerTable>({{"MarkerTableData", sizeof(MarkerTableData), {row}, {}}});
  ASSERT_NE(table, nullptr);
  const MarkerTableData& data = table->GetData(0);
  EXPECT_EQ(data.iconId, kMarkerIconMainEvent);
  EXPECT_EQ(data.placement, kMarkerAtEventBox);
  EXPECT_EQ(data.npcId, 7);
  EXPECT_EQ(data.areaId, 2u);
  EXPECT_EQ(data.questId, 300);
  ASSERT_EQ(data.countA, 2u);
  EXPECT_EQ(data.listA[1], 101u);
  ASSERT_EQ(data.countB, 1u);
  EXPECT_EQ(data.listB[0], 102u);
  EXPECT_EQ(data.spotId, 5u);
  EXPECT_FLOAT_EQ(data.radius, 20.0f);
  // A negative radius comes through unchanged; loading neither clamps it nor replaces it with a
  // default.
  EXPECT_FLOAT_EQ(data.innerRadius, -1.0f);
  EXPECT_FLOAT_EQ(data.heightLimit, 4.0f);
  EXPECT_STREQ(data.target, "box");
  // The position is three floats from offset 72, so index 2 is the value written at 80.
  EXPECT_FLOAT_EQ(data.position[2], 3.0f);
}

Row Spot(int32_t id, uint8_t variant, const char* map, const char* letters = "") {
  Row row;
  row.I32(0, id).I32(4, 2).I32(8, 3).Str(56, map).F32(68, 1.0f).F32(80, 90.0f).Flags(88, letters).U8(96, variant);
  return row;
}

TEST(MapJumpTable, SpotsAreFoundByVariantAndIdsFrom500AreRefused) {
  Row area;
  area.I32(0, 3).I32(4, 2).Str(8, "area").Flags(40, "NT").Str(48, "icon");
  // The refusal is reported while the table is being built, so the capture must start before that.
  test::OutputCapture capture;
  auto table = table_test::BuildSections<MapJumpTable>(
      {{"MapJumpSpotData",
        sizeof(MapJumpSpotData),
        {Spot(12, 0, "m01", "AL"), Spot(12, 2, "m02"), Spot(499, 0, "m03"), Spot(500, 0, "m04"), Spot(-1, 0, "m05")},
        {}},
       {"MapJumpAreaData", sizeof(MapJumpAreaData), {area}, {}}});
  ASSERT_NE(table, nullptr);
  // The whole text is compared, not searched, so exactly one message is allowed: 499 is the last
  // id accepted, 500 is refused, and the row with id -1 passes without a word. A refused row does
  // not make the table fail.
  EXPECT_EQ(capture.Debugger(), "datatable: table/test.tbl: map-jump spot 500 is not below 500; the row is ignored\n");
  ASSERT_EQ(table->GetAreaCount(), 1u);
  EXPECT_EQ(table->GetArea(0).letters, kMapJumpAreaLetterN | kMapJumpAreaLetterT);
  EXPECT_STREQ(table->GetArea(0).string48, "icon");
  EXPECT_EQ(table->FindSpot(12, 2), &table->GetSpot(1));
  // Spot 12 has no variant 1, so the lookup falls back to its row with variant 0 instead of
  // returning null.
  EXPECT_EQ(table->FindSpot(12, 1), &table->GetSpot(0));
  EXPECT_EQ(table->GetSpot(0).letters, kMapJumpSpotLetterA | kMapJumpSpotQuiet);
  EXPECT_STREQ(table->FindSpot(499, 0)->destinationMap, "m03");
  EXPECT_EQ(table->FindSpot(500, 0), nullptr);
  EXPECT_EQ(table->FindSpot(13, 0), nullptr);
  EXPECT_EQ(table->GetSpot(0).facingDegrees, 90.0f);
}

TEST(SceneTables, SkyAndFootStepStringsAreRewritten) {
  Row sky;
  sky.Str(8, "sky01");
  Row common;
  common.U32(0, 0xFFFFFFFF);
  auto scene = table_test::BuildSections<SceneSettingTable>(
      {{"SceneCommonSetting", 8, {common}, {}}, {"SceneSkySetting", 16, {sky}, {}}});
  ASSERT_NE(scene, nullptr);
  const char* name = nullptr;
  // After loading, the string column holds a real pointer. GetRow gives only bytes, so the pointer
  // is copied out of offset 8 before it is used.
  std::memcpy(&name, scene->GetRow(scene->GetSection(SceneSettingTable::kSlotSky), 0) + 8, sizeof name);
  EXPECT_STREQ(name, "sky01");

  Row step;
  step.Str(8, "grass").Str(24, "se_grass");
  auto info = table_test::BuildSections<CollisionInfoTable>({{"CollisionFootStepInfo", 40, {step}, {}}});
  ASSERT_NE(info, nullptr);
  std::memcpy(&name, info->GetRow(info->GetSection(), 0) + 24, sizeof name);
  EXPECT_STREQ(name, "se_grass");
}

}  // namespace
}  // namespace datatable_place_test
