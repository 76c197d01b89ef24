// Set-up of the item manager tests: a folder with a resource cache (from the script tests), the
// data-table manager whose holders load tables written by the tests, the save data, the field
// manager's party lists and the item manager. Text rows are written as the text table.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "tenvo/support/script_file_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace item_test {

using table_test::Row;
using table_test::Section;

class ItemFixture : public script_test::ScriptFileFixture {
 protected:
  void SetUp() override {
    ScriptFileFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    tenvo::datatable::Manager::SetInstance(&tables_);
    tenvo::savedata::Manager::SetInstance(save_.get());
    tenvo::item::Manager::SetInstance(&items_);
    tenvo::item::Manager::ConnectSaveData(*save_);
    tables_.CreateHolders();
  }
  void TearDown() override {
    for (uint32_t holder : loaded_) tables_.GetHolder(holder)->Release();
    tenvo::item::Manager::SetInstance(nullptr);
    tenvo::savedata::Manager::SetInstance(nullptr);
    tenvo::datatable::Manager::SetInstance(nullptr);
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    ScriptFileFixture::TearDown();
  }

  // Writes a table of these sections and loads it into the holder.
  void Load(uint32_t holder, const std::vector<Section>& sections) {
    ASSERT_NE(LoadBytes(holder, table_test::TableBytes(sections)), nullptr);
  }
  // Writes the bytes as a table file and loads it into the holder: its table, or null when the
  // file is refused.
  vrx::datatable::Table* LoadBytes(uint32_t holder, const std::vector<uint8_t>& bytes) {
    const std::string path = "table/item_test_" + std::to_string(holder) + "_" + std::to_string(++files_) + ".tbl";
    std::filesystem::create_directories("table");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    tables_.GetHolder(holder)->Load(path.c_str());
    loaded_.push_back(holder);
    return tables_.GetTable(holder);
  }
  void LoadTexts(const std::map<std::string, std::string>& texts) {
    std::vector<Row> rows;
    for (const auto& [key, text] : texts) rows.push_back(Row().Str(0, key).Str(8, text));
    Load(tenvo::datatable::kHolderText, {{"TextTableData", 16, rows, {}}});
  }
  void SetTextLanguage(uint8_t language) { save_->GetSystemData().GetSettings()[47] = language; }

  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  tenvo::datatable::Manager tables_;
  std::unique_ptr<tenvo::savedata::Manager> save_ = std::make_unique<tenvo::savedata::Manager>();
  tenvo::item::Manager items_;

 private:
  std::vector<uint32_t> loaded_;
  uint32_t files_ = 0;
};

}  // namespace item_test
