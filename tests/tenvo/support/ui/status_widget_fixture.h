// Set-up of the status list and status panel tests over the game fixture: layout nodes written as
// text JSON (those of the message log tests), a name table of the characters a test gives with
// their face images, and roster records in the save data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_manager.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/messagelog_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace status_widget_test {

// Item type hashes as layout files store them.
inline constexpr const char* kNumberType = "1858332061";
inline constexpr const char* kCircleType = "753180592";

// Layout nodes that pass their parent's placement on, and the layout around them.
using messagelog_fixture::LayoutOf;
using messagelog_fixture::Node;

inline std::string At(float x, float y) {
  return R"("pos": {"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(, "z": 0})";
}

// A bar of 100 pixels.
inline std::string Bar(const std::string& name) {
  return Node(game_test::kSpriteType, name, R"("width": 100, "height": 10)");
}

inline std::string Number(const std::string& name) { return Node(kNumberType, name); }

class StatusWidgetFixture : public game_test::GameFixture {
 protected:
  // A name-table row: id, the letters of its flags ("I": no face image), name and status name.
  struct Name {
    uint16_t id;
    const char* flags = "";
    const char* name = "";
    const char* status = "";
  };

  void LoadNames(const std::vector<Name>& names) {
    std::vector<table_test::Row> rows;
    for (const Name& name : names) {
      table_test::Row row;
      row.U16(0, name.id).Str(8, name.name).Str(16, "model").Flags(48, name.flags).Str(64, name.status);
      rows.push_back(row);
    }
    tables_.CreateHolders();
    LoadTable(tenvo::datatable::kHolderName, "NameTableData", sizeof(tenvo::datatable::NameTableData), rows);
  }

  // Status rows naming the face image of each status name: (status name, face image base name).
  void LoadFaces(const std::vector<std::pair<std::string, std::string>>& faces) {
    std::vector<table_test::Row> rows;
    for (const auto& [status, face] : faces) rows.push_back(table_test::Row().Str(0, status).Str(32, face));
    LoadTable(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam), rows);
  }

  void LoadTable(uint32_t holder, const char* section, uint32_t rowSize, const std::vector<table_test::Row>& rows) {
    const std::string path = "table/status_widget_" + std::to_string(holder) + ".tbl";
    WriteFile(path, table_test::TableBytes({{section, rowSize, rows, {}}}));
    tables_.GetHolder(holder)->Load(path.c_str());
    ASSERT_NE(tables_.GetTable(holder), nullptr) << path;
  }

  // The roster record of the character, made in slot `slot`.
  tenvo::battle::Status& Roster(uint32_t slot, int32_t chrId) {
    tenvo::battle::Status& status = save_.roster[slot];
    status.chrId = chrId;
    return status;
  }

  void Register(const std::string& json, int32_t id) {
    const std::string path = "layout/" + std::to_string(id) + ".lay";
    WriteLayout(path, json);
    ASSERT_TRUE(ui_->RegisterLayout(path.c_str(), id));
  }
};

}  // namespace status_widget_test
