// Set-up of the tests of the characters' 2D images over the game tests' set-up: the name, status
// and costume tables written by the test, and the face textures of characters made by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/resource/resource_base.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/text/datatable_name.h"
#include "tenvo/support/game_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace chara_image_test {

using table_test::Row;

// A character of the tables: its id, status name, face image base name ("" none) and name-table
// flag letters ("I" is 0x2).
struct Chara {
  Chara(uint16_t newId, std::string newStatus, std::string newFace = "", std::string newFlags = "")
      : id(newId), status(std::move(newStatus)), face(std::move(newFace)), flags(std::move(newFlags)) {}
  uint16_t id;
  std::string status;
  std::string face;
  std::string flags;
};

class CharaImageFixture : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    tables_.CreateHolders();
  }
  void DestroyGameObjects() override {
    for (uint32_t holder : loaded_) tables_.GetHolder(holder)->Release();
    loaded_.clear();
  }

  // The name table of the characters, and a status row for each with a non-empty status name
  // ("-" leaves the row out).
  void LoadCharas(const std::vector<Chara>& charas) {
    std::vector<Row> names;
    std::vector<Row> statuses;
    for (const Chara& chara : charas) {
      names.push_back(
          Row().U16(0, chara.id).Str(8, "name").Str(16, "model").Flags(48, chara.flags).Str(64, chara.status));
      if (chara.status != "-") statuses.push_back(Row().Str(0, chara.status).Str(32, chara.face));
    }
    LoadTable(tenvo::datatable::kHolderName, "NameTableData", sizeof(tenvo::datatable::NameTableData), names);
    LoadTable(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam), statuses);
  }
  // Outfit rows of the costume table: (character, name, model).
  void LoadOutfits(const std::vector<std::tuple<uint16_t, std::string, std::string>>& outfits) {
    std::vector<Row> rows;
    for (const auto& [chrId, name, model] : outfits) rows.push_back(Row().U16(0, chrId).Str(16, name).Str(48, model));
    LoadTable(tenvo::datatable::kHolderCostume, "CostumeParam", sizeof(tenvo::datatable::CostumeParam), rows);
  }
  void LoadTable(uint32_t holder, const std::string& section, uint32_t rowSize, const std::vector<Row>& rows) {
    const std::string path = "table/chara_image_" + std::to_string(holder) + ".tbl";
    WriteFile(path, table_test::TableBytes({{section, rowSize, rows, {}}}));
    tables_.GetHolder(holder)->Load(path.c_str());
    ASSERT_NE(tables_.GetTable(holder), nullptr) << path;
    loaded_.push_back(holder);
  }

  // The cache's reference count of a texture; 0 when it has no record of it.
  int TextureRefs(const std::string& name) {
    vrx::ResourceInfo* record = Find(name.c_str(), vrx::kResourceTypeTexture);
    return record != nullptr ? record->refCount.load() : 0;
  }

 private:
  std::vector<uint32_t> loaded_;
};

}  // namespace chara_image_test
