// The graphics presets: the build turns each name into its hash and the platform letters into
// the mask, and the default preset is the first row of the running platform.
#include "datatable/manager/datatable_graphics_preset_table.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/store/steam/store_steam.h"
#include "core/text/vrx_hash.h"
#include "platform/store/plat_store.h"
#include "savedata/savedata_manager.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_graphics_preset_table_test {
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
  void TearDown() override {
    StopStore();
    plat::store::ResetStoreForTests();
  }

  // Starts the store manager, the store answering the device query with `handheld`.
  void StartStore(bool handheld) {
    plat::store::Config config;
    config.deviceQuery = handheld;
    plat::store::ConfigureForTests(config);
    store_ = std::make_unique<vrx::store::steam::Manager>();
    vrx::store::steam::Manager::SetInstance(store_.get());
    ASSERT_TRUE(store_->Initialize());
  }
  void StopStore() {
    vrx::store::steam::Manager::SetInstance(nullptr);
    store_.reset();
  }

  std::unique_ptr<vrx::store::steam::Manager> store_;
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

  // The handheld device only counts while the store manager runs.
  StartStore(true);
  EXPECT_EQ(table->GetDefaultPreset(&id), RowOf(*table, 1));
  EXPECT_EQ(id, 1);
  StopStore();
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

// The current settings match a preset when its nine setting bytes equal theirs; the other
// settings of the block (rendering scale, depth of field) and the preset's other bytes do not count.
TEST_F(GraphicsPresetTableTest, TheMatchingPresetIsTheFirstWhoseNineSettingsAreCurrent) {
  auto preset = [](int32_t id, std::vector<uint64_t> settings) {
    Row row = PresetRow(id, "P");
    for (uint32_t i = 0; i < settings.size(); ++i) row.U8(24 + i, static_cast<uint8_t>(settings[i]));
    row.U8(36, 0x5A);  // a stray byte past the settings
    return row;
  };
  auto table = BuildPresets({preset(1, {0, 0, 0, 0, 0, 0, 0, 0, 0}), preset(2, {2, 3, 2, 3, 2, 3, 1, 1, 3}),
                             preset(3, {2, 3, 2, 3, 2, 3, 1, 1, 3})});
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->FindMatchingPreset(nullptr), -1);  // no settings read yet

  // The settings come from the save data's graphics block, in the presets' order.
  tenvo::savedata::Manager saveData;
  tenvo::savedata::Manager::SetInstance(&saveData);
  uint8_t* graphics =
      saveData.GetSystemData().GetSettings() + tenvo::savedata::SystemSaveData::kSettingGraphicsFirst;
  auto matching = [&]() {
    uint8_t current[GraphicsPresetTableData::kSettingCount];
    saveData.GetSystemData().GetPresetSettings(current);
    return table->FindMatchingPreset(current);
  };
  // The block's order: draw, LOD, light, rendering scale, shadow, volumetric, SSAO, SSR,
  // anisotropic filtering, anti-aliasing, depth of field.
  const uint8_t block[11] = {2, 3, 2, 17, 3, 2, 1, 1, 3, 3, 1};
  std::memcpy(graphics, block, sizeof block);
  EXPECT_EQ(matching(), 2);
  graphics[6] = 2;  // SSAO differs from every preset
  EXPECT_EQ(matching(), -1);
  std::memset(graphics, 0, 11);
  graphics[3] = 9;  // the rendering scale is no preset setting
  EXPECT_EQ(matching(), 1);
  tenvo::savedata::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace datatable_graphics_preset_table_test
