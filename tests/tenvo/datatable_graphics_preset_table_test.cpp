#include "datatable/datatable_graphics_preset_table.h"

#include <gtest/gtest.h>

#include "platform/store/plat_store.h"

namespace {

using tenvo::datatable::GraphicsPresetTable;
using tenvo::datatable::GraphicsPresetTableData;

GraphicsPresetTableData Row(int32_t id, uint64_t platforms) {
  GraphicsPresetTableData row{};
  row.id = id;
  row.platformMask = platforms;
  return row;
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

TEST_F(GraphicsPresetTableTest, TheDefaultIsTheFirstRowOfTheRunningPlatform) {
  const GraphicsPresetTableData rows[] = {Row(0, 0), Row(1, GraphicsPresetTable::kPlatformHandheld),
                                          Row(2, GraphicsPresetTable::kPlatformDesktop),
                                          Row(3, GraphicsPresetTable::kPlatformDesktop)};
  const GraphicsPresetTable table(rows, 4);
  int32_t id = -1;
  EXPECT_EQ(table.GetDefaultPreset(&id), &rows[2]);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(table.GetDefaultPreset(nullptr), &rows[2]);

  // The handheld device only counts while the store platform runs.
  StartStore(true);
  EXPECT_EQ(table.GetDefaultPreset(&id), &rows[1]);
  EXPECT_EQ(id, 1);
  plat::store::Shutdown();
  EXPECT_EQ(table.GetDefaultPreset(&id), &rows[2]);
  StartStore(false);
  EXPECT_EQ(table.GetDefaultPreset(&id), &rows[2]);
}

TEST_F(GraphicsPresetTableTest, WithoutARowOfThePlatformTheFirstRowAnswersAndTheIdStays) {
  const GraphicsPresetTableData rows[] = {Row(5, GraphicsPresetTable::kPlatformHandheld), Row(6, 0)};
  int32_t id = -7;
  EXPECT_EQ(GraphicsPresetTable(rows, 2).GetDefaultPreset(&id), &rows[0]);
  EXPECT_EQ(id, -7);
  EXPECT_EQ(GraphicsPresetTable(rows, 0).GetDefaultPreset(&id), nullptr);
  EXPECT_EQ(GraphicsPresetTable(nullptr, 3).GetDefaultPreset(&id), nullptr);
}

}  // namespace
