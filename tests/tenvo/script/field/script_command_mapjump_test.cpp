// The map-jump commands run from scripts over the field minimap's fast-travel lists built from a
// small map-jump table: reveal, disable, visit and unvisit by spot, area and region with their
// area rules, the shown region, announcing new spots once, resetting, and the jump to a spot.
#include "script/field/script_command_mapjump.h"

#include <gtest/gtest.h>

#include <numbers>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_mapjump.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/minimap_mapjump_spots.h"
#include "script/manager/script_command_groups.h"
#include "script/manager/script_manager.h"
#include "tenvo/support/script_file_fixture.h"
#include "ui/manager/ui_manager.h"
#include "vrx/core/datatable/table_fixture.h"

namespace script_command_mapjump_test {
namespace {

using tenvo::minimap::MapJumpSpots;
using tenvo::script::Thread;
using tools::table::Row;

// Builds one spot row by byte offset, so the offsets here must match the layout of
// MapJumpSpotData. Each row gets the position (1, 2, 3) at 68 to 76 and 90 degrees at 80, which
// the jump test reads back as a yaw of pi/2. The letters "L" at 88 mark a quiet spot, and the
// variant at 96 tells apart rows that share an id.
Row Spot(int32_t id, int32_t region, int32_t area, const char* map, const char* letters = "", uint8_t variant = 0) {
  Row row;
  row.I32(0, id).I32(4, region).I32(8, area).Str(56, map).F32(68, 1.0f).F32(72, 2.0f).F32(76, 3.0f);
  row.F32(80, 90.0f).Flags(88, letters).U8(96, variant);
  return row;
}

Row Area(int32_t id, int32_t region) {
  Row row;
  row.I32(0, id).I32(4, region);
  return row;
}

// Holds the managers, the table and the spot lists for one test. Commands reach the lists through
// the field manager's pointer, while the state helpers read spots_ directly, so a test can detach
// the minimap and still inspect the lists.
class MapJumpCommandTest : public script_test::ScriptFileFixture {
 protected:
  // Installs the managers, writes the table to disk and loads it through the datatable manager,
  // then builds the lists from the loaded table. The lists come last because BuildSpotLists takes
  // the table that the load provides.
  void SetUp() override {
    ScriptFileFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    manager_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(manager_.get());
    tenvo::ui::Manager::SetInstance(&ui_);
    tables_ = std::make_unique<tenvo::datatable::Manager>();
    tenvo::datatable::Manager::SetInstance(tables_.get());
    // Scripts name a command by group and index. Call writes group 21, so the commands under test
    // must sit in this slot; the other slots stay null.
    groups_[21] = &mapJump_;

    // Spots 12 and 13 form area 3 of region 2; quiet spot 20 (area 4) and spots 21 and -1 (no
    // area) stand in region 5; spot 12 has a second row for variant 2.
    const std::vector<Row> spots = {Spot(12, 2, 3, "m01"),     Spot(13, 2, 3, "m02"),
                                    Spot(20, 5, 4, "m03", "L"), Spot(21, 5, 0, "m04"),
                                    Spot(12, 2, 3, "m09", "", 2), Spot(-1, 5, 0, "m05")};
    WriteTable(table_test::TableBytes({{"MapJumpAreaData", sizeof(tenvo::datatable::MapJumpAreaData),
                                        {Area(3, 2), Area(4, 5)}, {}},
                                       {"MapJumpSpotData", sizeof(tenvo::datatable::MapJumpSpotData), spots, {}}}));
    tables_->CreateHolders();
    tables_->GetHolder(tenvo::datatable::kHolderMapJump)->Load("table/t_mapjump.tbl");
    // A fatal failure here leaves SetUp before the lists are built, and GoogleTest then skips the
    // test body but still runs TearDown.
    ASSERT_NE(tables_->GetMapJumpTable(), nullptr);
    spots_.BuildSpotLists(tables_->GetMapJumpTable());
    // The field manager gets a plain pointer to the fixture's member. Tests set it to null to
    // stand for a field without a minimap.
    field_->mapJumpSpots = &spots_;
  }
  void TearDown() override {
    // The threads ran scripts loaded by manager_, so they go first, while that manager still
    // exists. Each manager below is also unregistered before it is destroyed, which keeps the
    // instance pointers from dangling.
    threads_.clear();
    tenvo::datatable::Manager::SetInstance(nullptr);
    tables_.reset();
    tenvo::ui::Manager::SetInstance(nullptr);
    tenvo::script::Manager::SetInstance(nullptr);
    manager_.reset();
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    ScriptFileFixture::TearDown();
  }

  // The path is relative to the working directory and must match the one SetUp hands to Load. The
  // ASSERT leaves just this helper, not SetUp.
  static void WriteTable(const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories("table");
    FILE* file = std::fopen("table/t_mapjump.tbl", "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  // Runs `command 21 index` with the arguments (the first argument is pushed last).
  void Call(uint32_t index, const std::vector<std::string>& arguments = {}) {
    const std::string name = WriteCommandCall(21, index, arguments);
    vrx::script::Script* script = manager_->LoadScript(name.c_str(), 0xFFFF, tenvo::script::ScriptKind::kChara, true);
    // Every call gets a fresh thread that is kept until TearDown. Holding them by unique_ptr keeps
    // each thread's address stable when the vector grows.
    threads_.push_back(std::make_unique<Thread>("test"));
    Thread* thread = threads_.back().get();
    thread->SetCommandGroups(groups_, tenvo::script::kCommandGroupCount);
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
  }

  // "usable visited known" of a spot, "usable complete" of an area.
  std::string SpotState(int32_t id) const {
    // The three flags are joined as digits, so "101" means usable, not visited, known. An id
    // missing from the lists gives "none", which no flag combination can produce.
    const MapJumpSpots::Spot* spot = spots_.FindSpot(id);
    if (spot == nullptr) return "none";
    return std::to_string(spot->usable) + std::to_string(spot->visited) + std::to_string(spot->known);
  }
  std::string AreaState(int32_t id) const {
    const MapJumpSpots::Area* area = spots_.FindArea(id);
    return area == nullptr ? "none" : std::to_string(area->usable) + std::to_string(area->complete);
  }
  // Sets just the scenario flag at the base plus the spot id. The lists do not change until a
  // command looks at the flag, so tests call this before the reveal it should affect.
  void Unlock(uint32_t spot) { manager_->SetScenarioFlag(tenvo::datatable::kMapJumpUnlockFlag + spot); }

  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  std::unique_ptr<tenvo::script::Manager> manager_;
  std::unique_ptr<tenvo::datatable::Manager> tables_;
  tenvo::ui::Manager ui_;
  MapJumpSpots spots_;
  tenvo::script::CommandMapJump mapJump_;
  vrx::script::command::CommandBase* groups_[tenvo::script::kCommandGroupCount] = {};
  std::vector<std::unique_ptr<Thread>> threads_;
};

// The table has six spot rows but the lists hold five entries, because the two rows of spot 12
// share one id.
TEST_F(MapJumpCommandTest, TheListsHoldOneEntryPerSpotIdAndAreaAndEveryCommandIsNormalOnly) {
  ASSERT_EQ(spots_.GetSpots().GetCount(), 5u);  // 12, 13, 20, 21, -1
  EXPECT_EQ(spots_.GetAreas().GetCount(), 2u);
  EXPECT_EQ(spots_.FindSpot(20)->region, 5);
  EXPECT_EQ(spots_.FindSpot(20)->areaId, 4);
  EXPECT_EQ(spots_.GetShownRegion(), 1u);
  for (uint32_t i = 0; i < 18; ++i) EXPECT_EQ(mapJump_.GetFlags(i), 1u) << i;
  // All bits set is the answer when no index is unused.
  EXPECT_EQ(mapJump_.FindUnusedIndex(), 0xFFFFFFFFu);
}

// Command 2 marks a spot known in either case, but makes it usable only if its unlock flag is
// already set. Spot 12 therefore goes from "001" while locked to "101" on the second reveal, which
// also makes area 3 usable.
TEST_F(MapJumpCommandTest, RevealNeedsTheUnlockFlagAtTheTimeOfTheReveal) {
  Call(2, {"12"});
  EXPECT_EQ(SpotState(12), "001");
  EXPECT_EQ(AreaState(3), "00");
  Unlock(12);
  EXPECT_EQ(SpotState(12), "001");  // the flag alone changes nothing
  Call(2, {"12"});
  EXPECT_EQ(SpotState(12), "101");
  EXPECT_EQ(AreaState(3), "10");
  // A spot without an area makes no area usable.
  Unlock(21);
  Call(2, {"21"});
  EXPECT_EQ(SpotState(21), "101");
  // Area 4 shares region 5 with spot 21, yet it stays unusable because the spot's own area is 0.
  EXPECT_EQ(AreaState(4), "00");
}

// Commands 2 to 4 reveal by spot, area and region, and 5 to 7 disable in the same order. Disabling
// clears usable and keeps known, so a spot drops from "101" to "001".
TEST_F(MapJumpCommandTest, AnAreaStaysUsableUntilItsLastUsableSpotIsDisabled) {
  Unlock(12);
  Unlock(13);
  Call(3, {"3"});  // reveal area 3
  EXPECT_EQ(SpotState(12), "101");
  EXPECT_EQ(SpotState(13), "101");
  Call(5, {"12"});
  EXPECT_EQ(SpotState(12), "001");
  EXPECT_EQ(AreaState(3), "10");
  Call(5, {"13"});
  EXPECT_EQ(AreaState(3), "00");
  // Disabling by area and by region reaches every spot of it.
  Call(4, {"2"});
  EXPECT_EQ(AreaState(3), "10");
  Call(6, {"3"});
  EXPECT_EQ(SpotState(12) + SpotState(13) + AreaState(3), "00100100");
  Call(4, {"2"});
  Call(7, {"2"});
  EXPECT_EQ(SpotState(12) + SpotState(13) + AreaState(3), "00100100");
}

// Commands 8 to 10 visit by spot, area and region, and 11 to 13 take the visit back in the same
// order. Visiting needs no unlock flag and leaves known and usable alone, hence "010".
TEST_F(MapJumpCommandTest, AnAreaIsCompleteWhileEveryOneOfItsSpotsIsVisited) {
  Call(8, {"12"});
  EXPECT_EQ(SpotState(12), "010");
  EXPECT_EQ(AreaState(3), "00");
  Call(9, {"3"});
  EXPECT_EQ(SpotState(13), "010");
  EXPECT_EQ(AreaState(3), "01");
  Call(11, {"13"});
  EXPECT_EQ(SpotState(13), "000");
  EXPECT_EQ(AreaState(3), "00");
  Call(8, {"13"});
  EXPECT_EQ(AreaState(3), "01");
  Call(12, {"3"});
  EXPECT_EQ(SpotState(12) + SpotState(13) + AreaState(3), "00000000");
  Call(10, {"5"});
  // Reads as "010", "010" and "01". Spot 20 is the sole member of area 4, so its visit completes
  // the area, while spot 21 is reached through the region despite having no area.
  EXPECT_EQ(SpotState(20) + SpotState(21) + AreaState(4), "01001001");
  Call(13, {"5"});
  EXPECT_EQ(SpotState(20) + SpotState(21) + AreaState(4), "00000000");
}

TEST_F(MapJumpCommandTest, ArgumentsOutOfRangeChangeNothing) {
  // With spot 12 unlocked, a wrongly accepted argument could also show up as a usable spot and not
  // just a known one.
  Unlock(12);
  struct Case {
    uint32_t command;
    const char* argument;
  };
  const Case cases[] = {
      {2, "1001"}, {2, "-1"}, {2, "14"},  // no such spot
      {3, "19"},   {3, "-1"},               // areas 0-18
      {4, "7"},    {4, "-2"},               // regions 0-6
      {8, "-1"},   {9, "19"},  {10, "7"},
      {2, "\"12\""},                         // a string reads as 0
  };
  for (const Case& c : cases) Call(c.command, {c.argument});
  for (const MapJumpSpots::Spot& spot : spots_.GetSpots()) {
    EXPECT_EQ(spot.usable + spot.visited + spot.known, 0) << spot.spotId;
  }
  // The negative spot id is left alone even when its region is named.
  Call(9, {"4"});
  // Region 5 holds spots 20, 21 and -1. The first shows that the command ran, the last that a
  // negative id is passed over.
  Call(10, {"5"});
  EXPECT_EQ(SpotState(-1), "000");
  EXPECT_EQ(SpotState(20), "010");

  Call(1, {"3"});
  EXPECT_EQ(spots_.GetShownRegion(), 3u);
  Call(1, {"7"});
  Call(1, {"-1"});
  EXPECT_EQ(spots_.GetShownRegion(), 3u);
  Call(1, {"0"});
  EXPECT_EQ(spots_.GetShownRegion(), 0u);
}

// Command 16 announces spots that are both known and unlocked. Here 13 is known but locked, 21 is
// unlocked but not known and 20 is quiet, which leaves 12.
TEST_F(MapJumpCommandTest, NewSpotsAreAnnouncedOnceUnlessQuietOrUnknown) {
  for (uint32_t spot : {12u, 20u, 21u}) Unlock(spot);
  Call(3, {"3"});  // 12 and 13 known, 13 locked
  Call(2, {"20"});  // quiet
  Call(16);
  Call(16);
  tenvo::ui::Manager::Notice notice;
  ASSERT_TRUE(ui_.TakeNotice(&notice));
  EXPECT_EQ(notice.kind, tenvo::ui::Manager::kNoticeMapJumpSpot);
  EXPECT_EQ(notice.id, 12u);
  EXPECT_FALSE(ui_.TakeNotice(&notice));
  EXPECT_TRUE(manager_->GetScenarioFlag(tenvo::datatable::kMapJumpNoticeFlag + 12));
  EXPECT_FALSE(manager_->GetScenarioFlag(tenvo::datatable::kMapJumpNoticeFlag + 20));
  EXPECT_FALSE(manager_->GetScenarioFlag(tenvo::datatable::kMapJumpNoticeFlag + 21));  // never revealed

  // A notice the full log refuses is announced by a later call.
  for (uint32_t i = 0; i < tenvo::ui::Manager::kNoticeCapacity; ++i) ui_.QueueAchievementNotice(i);
  Call(2, {"21"});
  Call(16);
  // The notice flag records a notice that was accepted, not one that was tried. If it were set on
  // a refusal, the later call would skip spot 21 for good.
  EXPECT_FALSE(manager_->GetScenarioFlag(tenvo::datatable::kMapJumpNoticeFlag + 21));
  ui_.ClearSystemLog();
  Call(16);
  ASSERT_TRUE(ui_.TakeNotice(&notice));
  EXPECT_EQ(notice.id, 21u);
  EXPECT_TRUE(manager_->GetScenarioFlag(tenvo::datatable::kMapJumpNoticeFlag + 21));
}

// Before the reset spot 12 is usable, visited and known, and spot 13 is visited and known. The
// unlock flag of 12 stays set, but the rebuilt entry starts at zero because a reveal is what reads
// it.
TEST_F(MapJumpCommandTest, ResetRebuildsTheListsAndKeepsTheShownRegion) {
  Unlock(12);
  Call(10, {"2"});
  Call(4, {"2"});
  Call(1, {"4"});
  Call(17);
  for (const MapJumpSpots::Spot& spot : spots_.GetSpots()) {
    EXPECT_EQ(spot.usable + spot.visited + spot.known, 0) << spot.spotId;
  }
  EXPECT_EQ(AreaState(3), "00");
  // The count is still 5, so the rebuild replaces the old entries instead of adding to them.
  EXPECT_EQ(spots_.GetSpots().GetCount(), 5u);
  EXPECT_EQ(spots_.GetShownRegion(), 4u);
}

TEST_F(MapJumpCommandTest, JumpToSpotPicksTheRowAndTheFlagsOfTheDestination) {
  field_->currentMapName = "m01";
  struct Case {
    const char* spot;
    uint8_t variant;
    const char* map;
    uint32_t flags;
  };
  const Case cases[] = {
      {"12", 0, "m01", 0x4021},  // the current map is re-initialised in place
      {"13", 0, "m02", 0x4001},
      {"12", 2, "m09", 0x4001},  // the row of the place's variant
      {"13", 2, "m02", 0x4001},  // else the first row of the id
  };
  for (const Case& c : cases) {
    // The previous case left its own jump request pending, and a pending request would make the
    // next jump drop out.
    field_->busy = 0;
    field_->placeJumpVariant = c.variant;
    Call(15, {c.spot});
    EXPECT_EQ(field_->busy, tenvo::fieldmap::Manager::kBusyMapJump) << c.spot;
    EXPECT_STREQ(field_->nextMapName.CStr(), c.map);
    // The two flag values differ by 0x20, which is present when the chosen row's map is the
    // current one, "m01". Spot 12 with variant 2 leads to "m09" and so lacks it.
    EXPECT_EQ(field_->jumpFlags, c.flags) << c.map;
    EXPECT_STREQ(field_->entryName.CStr(), "");
    EXPECT_EQ(field_->jumpScriptArgument, static_cast<uint32_t>(std::stoi(c.spot)));
  }
  EXPECT_FLOAT_EQ(field_->jumpYaw, static_cast<float>(std::numbers::pi / 2));
  EXPECT_EQ(field_->jumpPosition.z, 3.0f);

  // No row: nothing at all; a pending request drops the jump but records the spot. The jump
  // needs no minimap.
  field_->mapJumpSpots = nullptr;
  field_->busy = 0;
  Call(15, {"14"});
  EXPECT_EQ(field_->busy, 0u);
  // Still 13 from the last case of the loop, since an id without a row returns before anything is
  // stored.
  EXPECT_EQ(field_->jumpScriptArgument, 13u);
  field_->busy = 8;
  Call(15, {"21"});
  EXPECT_EQ(field_->jumpScriptArgument, 21u);
  // The map name is left from the jump to spot 13, although the script argument has already moved
  // on to 21.
  EXPECT_STREQ(field_->nextMapName.CStr(), "m02");
}

TEST_F(MapJumpCommandTest, WithoutAMinimapTheListCommandsDoNothing) {
  field_->mapJumpSpots = nullptr;
  Unlock(12);
  for (uint32_t command = 0; command < 18; ++command) {
    // Command 15 is left out because the jump works from the table and runs without a minimap.
    if (command != 15) Call(command, {"12"});
  }
  EXPECT_EQ(SpotState(12), "000");
  EXPECT_EQ(ui_.GetNoticeCount(), 0u);
  EXPECT_EQ(spots_.GetShownRegion(), 1u);
}

TEST_F(MapJumpCommandTest, EnteringAPlaceMarksItsSpotsVisitedAndAnnouncesNewOnes) {
  // The field manager reaches the minimap through a context pointer and a callback. The lambda
  // captures nothing, so the lists have to come in through the context.
  field_->minimapLink.context = &spots_;
  field_->minimapLink.notifyNewMapJumpSpots = [](void* context) {
    static_cast<MapJumpSpots*>(context)->NotifyNewMapJumpSpots(tenvo::datatable::Manager::GetInstance()->GetMapJumpTable());
  };
  // Both spots become known but not usable, as neither is unlocked yet. Being known is what lets
  // the later visit announce them.
  Call(2, {"20"});
  Call(2, {"21"});
  field_->MarkVisitedJumpSpots();  // no place yet
  EXPECT_FALSE(manager_->GetScenarioFlag(tenvo::datatable::kMapJumpUnlockFlag + 21));

  tenvo::datatable::PlaceTableData current{};
  // The place id is matched with the spots' region, so place 5 unlocks 20 and 21 and leaves 12 and
  // 13 of region 2 locked.
  current.id = 5;
  field_->currentPlace = &current;
  field_->MarkVisitedJumpSpots();
  for (uint32_t spot : {20u, 21u}) EXPECT_TRUE(manager_->GetScenarioFlag(tenvo::datatable::kMapJumpUnlockFlag + spot));
  for (uint32_t spot : {12u, 13u}) EXPECT_FALSE(manager_->GetScenarioFlag(tenvo::datatable::kMapJumpUnlockFlag + spot));
  tenvo::ui::Manager::Notice notice;
  ASSERT_TRUE(ui_.TakeNotice(&notice));
  EXPECT_EQ(notice.id, 21u);  // 20 is quiet
  EXPECT_FALSE(ui_.TakeNotice(&notice));
  // Entering the same place again queues nothing, because spot 21 was already announced.
  field_->MarkVisitedJumpSpots();
  EXPECT_FALSE(ui_.TakeNotice(&notice));
}

}  // namespace
}  // namespace script_command_mapjump_test
