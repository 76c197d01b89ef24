// The graphics presets: the build turns each name into its hash and the platform letters into
// the mask, and the default preset is the first row of the running platform.
#include "datatable/datatable_graphics_preset_table.h"

#include <gtest/gtest.h>

#include "core/vrx_hash.h"
#include "platform/store/plat_store.h"
#include "vrx/core/datatable/table_fixture.h"

namespace {

using table_test::Row;
using tenvo::datatable::GraphicsPresetTable;
using tenvo::datatable::GraphicsPresetTableData;

Row PresetRow(int32_t id, const char* platforms) {
  Row row;
  row.I32(0, id).Str(8, "preset").Flags(16, platforms);
  return row;
}

std::unique_ptr<GraphicsPresetTable> BuildPresets(const std::vector<Row>& rows) {
  return table_test::BuildTable<GraphicsPresetTable>(
      table_test::TableBytes({{"GraphicsPresetTableData", sizeof(GraphicsPresetTableData), rows, {}}}));
}

const GraphicsPresetTableData* RowOf(const GraphicsPresetTable& table, uint32_t i) {
  return reinterpret_cast<const GraphicsPresetTableData*>(table.GetRow(0, i));
}

class GraphicsPresetTableTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::store::ResetStoreForTests(); }

  // Starts the store platform, answering the device query with `handheld`.
  static void StartStore(bool handheld) {
    plat::store::Config config;
    config.deviceQuery = handheld;
    plat::store::ConfigureForTests(config);
    ASSERT_EQ(plat::store::Init(), 0);
  }
};

TEST_F(GraphicsPresetTableTest, TheBuildHashesNamesAndReadsThePlatformLetters) {
  Row unnamed;
  unnamed.I32(0, 9).Flags(16, "PDX");
  auto table = BuildPresets({PresetRow(1, "D"), unnamed});
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(RowOf(*table, 0)->name, vrx::ComputeNameHash("preset"));
  EXPECT_EQ(RowOf(*table, 0)->platformMask, GraphicsPresetTable::kPlatformHandheld);
  EXPECT_EQ(RowOf(*table, 1)->name, 0xFFFFFFFFu);
  EXPECT_EQ(RowOf(*table, 1)->platformMask,
            GraphicsPresetTable::kPlatformDesktop | GraphicsPresetTable::kPlatformHandheld);
}

TEST_F(GraphicsPresetTableTest, TheDefaultIsTheFirstRowOfTheRunningPlatform) {
  auto table = BuildPresets({PresetRow(0, ""), PresetRow(1, "D"), PresetRow(2, "P"), PresetRow(3, "P")});
  ASSERT_NE(table, nullptr);
  int32_t id = -1;
  EXPECT_EQ(table->GetDefaultPreset(&id), RowOf(*table, 2));
  EXPECT_EQ(id, 2);
  EXPECT_EQ(table->GetDefaultPreset(nullptr), RowOf(*table, 2));

  // The handheld device only counts while the store platform runs.
  StartStore(true);
  EXPECT_EQ(table->GetDefaultPreset(&id), RowOf(*table, 1));
  EXPECT_EQ(id, 1);
  plat::store::Shutdown();
  EXPECT_EQ(table->GetDefaultPreset(&id), RowOf(*table, 2));
  StartStore(false);
  EXPECT_EQ(table->GetDefaultPreset(&id), RowOf(*table, 2));
}

TEST_F(GraphicsPresetTableTest, WithoutARowOfThePlatformTheFirstRowAnswersAndTheIdStays) {
  auto table = BuildPresets({PresetRow(5, "D"), PresetRow(6, "")});
  ASSERT_NE(table, nullptr);
  int32_t id = -7;
  EXPECT_EQ(table->GetDefaultPreset(&id), RowOf(*table, 0));
  EXPECT_EQ(id, -7);
  EXPECT_EQ(BuildPresets({})->GetDefaultPreset(&id), nullptr);
  // A file without the section has no preset either.
  EXPECT_EQ(table_test::BuildTable<GraphicsPresetTable>(table_test::TableBytes({{"Other", 8, {Row()}, {}}}))
                ->GetDefaultPreset(&id),
            nullptr);
}

}  // namespace
