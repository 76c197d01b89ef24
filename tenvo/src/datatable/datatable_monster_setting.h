// The monster settings of the current map (holder 8): a main file named by the map and extra
// files merged into it. Readers walk the merged lists of row pointers, which point into the images
// of every merged table.
#pragma once

#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "core/vrx_array.h"

namespace tenvo::datatable {

// A row of "MonsterSettingParam" as a chara points at it; its fields are read through the byte
// accessors of the row until the row gets a typed layout.
struct MonsterSettingParam;

class MonsterSettingTable : public vrx::datatable::Table {
 public:
  // Least row sizes of the two sections, covering the fields the build rewrites.
  static constexpr uint32_t kParamRowSize = 168;
  static constexpr uint32_t kAreaRowSize = 16;

  using vrx::datatable::Table::Table;

  // Rewrites the rows of "MonsterSettingParam" and "BattleAreaSetting"; either may be absent.
  bool Build(const char* file) override;

  // Appends pointers to the other table's rows to this table's lists, after this table's own rows
  // the first time. The other table must stay loaded while the lists are read.
  void Merge(const MonsterSettingTable& other);

  const vrx::Array<const uint8_t*>& GetParams() const { return params_; }
  const vrx::Array<const uint8_t*>& GetAreas() const { return areas_; }

 private:
  // Appends the rows of one of `table`'s sections.
  static void Append(vrx::Array<const uint8_t*>& list, const MonsterSettingTable& table, uint32_t section);

  uint32_t slots_[2] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection};
  vrx::Array<const uint8_t*> areas_;
  vrx::Array<const uint8_t*> params_;
  // Set once this table's own rows are in the lists: a table without parameter rows would
  // otherwise add its areas again at every merge.
  bool ownRowsAdded_ = false;
};

}  // namespace tenvo::datatable
