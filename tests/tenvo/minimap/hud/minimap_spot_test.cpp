// The spot markers over a small map-jump table and marker table: which areas and spots get a
// marker on which map, their view flags, labels and locks, the event rows they carry, the
// selectable-area rule and the fade with the menu camera's distance.
#include "minimap/hud/minimap_spot.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "datatable/world/datatable_mapjump.h"
#include "datatable/world/datatable_place.h"
#include "minimap/minimap_mapjump_spots.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "vrx/core/datatable/table_fixture.h"

namespace minimap_spot_test {
namespace {

using tenvo::datatable::MapJumpTable;
using tenvo::datatable::MarkerTable;
using tenvo::minimap::MapJumpSpots;
using tenvo::minimap::SpotMarker;
using tools::table::Row;

Row Area(int32_t id, const char* map, const char* letters) {
  Row row;
  row.I32(0, id).I32(4, 1).Str(8, "area").Str(16, map).F32(24, 5.0f).Flags(40, letters);
  return row;
}

Row Spot(int32_t id, int32_t area, const char* map, const char* letters = "", int32_t region = 1) {
  Row row;
  row.I32(0, id).I32(4, region).I32(8, area).Str(16, "spot").Str(56, map).F32(68, 1.0f).Flags(88, letters);
  return row;
}

Row Event(int16_t icon, uint16_t area, uint16_t spot, int32_t quest, std::vector<uint64_t> setFlags = {}) {
  Row row;
  row.U16(0, static_cast<uint16_t>(icon)).U8(2, 2).U16(6, area).I32(20, quest).U16(36, spot);
  if (!setFlags.empty()) row.U16Array(24, 32, setFlags);
  return row;
}

class SpotMarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenvo::script::Manager::SetInstance(&script_);
    // Area 1 (bit 0: chosen only with two enabled spots) holds spots 10 and 11 on "m01"; area 2
    // on "m02" holds spot 20 (far and near view, so never shown by distance; no label while its
    // area is selectable); spot 30 stands alone in region 2 and is always listed; spot 31 of
    // region 1 stands alone and is never revealed.
    jumps_ = table_test::BuildSections<MapJumpTable>(
        {{"MapJumpAreaData", sizeof(tenvo::datatable::MapJumpAreaData), {Area(1, "m01", "N"), Area(2, "m02", "T")}, {}},
         {"MapJumpSpotData",
          sizeof(tenvo::datatable::MapJumpSpotData),
          {Spot(10, 1, "m01"), Spot(11, 1, "m01", "N"), Spot(20, 2, "m02", "NF"), Spot(30, 0, "m01", "E", 2),
           Spot(31, 0, "m01")},
          {}}});
    ASSERT_NE(jumps_, nullptr);
    // Spot 10: a main event and a quest event of quest 300 twice; area 2: a main event held back
    // by flag 900.
    markers_ = table_test::BuildSections<MarkerTable>(
        {{"MarkerTableData",
          sizeof(tenvo::datatable::MarkerTableData),
          {Event(426, 0, 10, 0), Event(427, 0, 10, 300), Event(427, 0, 10, 300), Event(426, 2, 0, 0, {900})},
          {}}});
    ASSERT_NE(markers_, nullptr);
    states_.BuildSpotLists(jumps_.get());
    for (uint32_t id : {10u, 11u, 20u, 31u}) tenvo::scenario::SetFlag(tenvo::datatable::kMapJumpUnlockFlag + id);
  }
  void TearDown() override { tenvo::script::Manager::SetInstance(nullptr); }

  std::vector<std::pair<int32_t, int32_t>> Collect(const char* scene, vrx::Array<SpotMarker>& out) {
    tenvo::minimap::CollectSpotMarkers(states_, jumps_.get(), markers_.get(), 1, scene, out);
    std::vector<std::pair<int32_t, int32_t>> kinds;
    for (const SpotMarker& marker : out) kinds.emplace_back(marker.kind, marker.id);
    return kinds;
  }

  tenvo::script::Manager script_;
  std::unique_ptr<MapJumpTable> jumps_;
  std::unique_ptr<MarkerTable> markers_;
  MapJumpSpots states_;
};

TEST_F(SpotMarkerTest, AreasNeedAnEnabledSpotAndBitZeroAreasTwo) {
  using List = std::vector<std::pair<int32_t, int32_t>>;
  vrx::Array<SpotMarker> out;
  EXPECT_EQ(Collect("m01", out), (List{{1, 30}}));
  states_.RevealSpot(10);
  EXPECT_FALSE(tenvo::minimap::IsAreaSelectable(states_, jumps_.get(), 1));
  // Area 1 is not selectable by one spot: spot 10 stands by itself, flagged so.
  EXPECT_EQ(Collect("m01", out), (List{{1, 10}, {1, 30}}));
  EXPECT_EQ(out[0].viewFlags, SpotMarker::kViewAreaNotSelectable);
  states_.RevealSpot(11);
  EXPECT_TRUE(tenvo::minimap::IsAreaSelectable(states_, jumps_.get(), 1));
  EXPECT_EQ(Collect("m01", out), (List{{0, 1}, {1, 10}, {1, 11}, {1, 30}}));
  EXPECT_EQ(out[0].viewFlags, SpotMarker::kViewFar);
  EXPECT_EQ(out[1].viewFlags, 0);
  EXPECT_EQ(out[2].viewFlags, SpotMarker::kViewFar);
  EXPECT_FALSE(tenvo::minimap::IsAreaSelectable(states_, jumps_.get(), 19));
  // Disabling the last enabled spots takes the area away.
  states_.DisableSpot(10);
  states_.DisableSpot(11);
  EXPECT_EQ(Collect("m01", out), (List{{1, 30}}));
}

TEST_F(SpotMarkerTest, ItemsOnlyOnTheirOwnMapWithLabelsLocksAndRows) {
  states_.RevealSpot(10);
  states_.RevealSpot(20);
  states_.VisitSpot(20);
  vrx::Array<SpotMarker> out;
  // Area 2 is selectable (bit 0 clear) and complete; spot 20 lies on m02.
  ASSERT_EQ(Collect("m01", out), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {1, 10}, {1, 20}, {1, 30}}));
  EXPECT_FALSE(out[0].hasItems);
  EXPECT_TRUE(out[0].locked);
  EXPECT_FALSE(out[0].labelled);
  EXPECT_TRUE(out[1].hasItems);
  EXPECT_TRUE(out[1].labelled);
  EXPECT_FALSE(out[2].hasItems);
  EXPECT_TRUE(out[2].locked);
  EXPECT_FALSE(out[2].labelled);
  EXPECT_EQ(out[2].viewFlags, SpotMarker::kViewFar | SpotMarker::kViewNear);
  // Spot 10 carries its main event and one row of quest 300; the area's row waits on flag 900.
  EXPECT_TRUE(out[1].mainEvent);
  EXPECT_TRUE(out[1].questEvent);
  EXPECT_EQ(out[1].rows.GetCount(), 2u);
  EXPECT_FALSE(out[0].mainEvent);
  tenvo::scenario::SetFlag(900);
  Collect("m02", out);
  EXPECT_TRUE(out[0].hasItems);
  EXPECT_TRUE(out[0].mainEvent);
  EXPECT_FALSE(out[1].hasItems);
  // A marker without items still counts as selectable, and is found by its spot.
  EXPECT_TRUE(tenvo::minimap::HasSelectableSpots(out, jumps_.get()));
  EXPECT_EQ(tenvo::minimap::FindSpotMarker(out, 20), &out[2]);
  EXPECT_EQ(tenvo::minimap::FindSpotMarker(out, 2), nullptr);
}

TEST_F(SpotMarkerTest, AlwaysListedSpotsShowInEveryRegionButAreNotSelectable) {
  vrx::Array<SpotMarker> out;
  tenvo::minimap::CollectSpotMarkers(states_, jumps_.get(), markers_.get(), 3, "m01", out);
  ASSERT_EQ(out.GetCount(), 1u);
  EXPECT_EQ(out[0].id, 30);
  EXPECT_FALSE(tenvo::minimap::HasSelectableSpots(out, jumps_.get()));
}

TEST(SpotViewAlpha, FollowsTheViewFlagsAcrossTheFarDistance) {
  struct Case {
    int32_t flags;
    float distance;
    float alpha;
    bool visible;
  };
  for (const Case& c : {Case{0, 100.0f, 1.0f, true}, Case{0, 2000.0f, 1.0f, true},
                        Case{SpotMarker::kViewFar, 1799.0f, 0.0f, false}, Case{SpotMarker::kViewFar, 1800.0f, 1.0f, true},
                        Case{SpotMarker::kViewNear, 100.0f, 1.0f, true}, Case{SpotMarker::kViewNear, 1800.0f, 0.0f, false},
                        Case{SpotMarker::kViewFar | SpotMarker::kViewNear, 100.0f, 0.0f, false},
                        Case{SpotMarker::kViewFar | SpotMarker::kViewNear, 2000.0f, 0.0f, false}}) {
    bool visible = true;
    EXPECT_EQ(tenvo::minimap::SpotViewAlpha(c.flags, c.distance, visible), c.alpha) << c.flags << " " << c.distance;
    EXPECT_EQ(visible, c.visible) << c.flags << " " << c.distance;
  }
}

}  // namespace
}  // namespace minimap_spot_test
