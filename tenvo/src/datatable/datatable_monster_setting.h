// The monster settings of the current map (holder 8): a main file named by the map and extra
// files merged into it. Readers walk the merged lists of row pointers, which point into the images
// of every merged table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "core/vrx_array.h"

namespace tenvo::datatable {

// A row of "MonsterSettingParam" after the build, with the fields the charas read by name; the
// reserved bytes hold the rest of the row.
struct MonsterSettingParam {
  const char* statusName;
  uint16_t chrId;
  uint8_t reserved10[6];
  const char* string16;
  uint8_t reserved24[8];
  uint32_t letters;  // 'D' 0x1, 'W' 0x2, 'L' 0x4, 'A' 0x8, 'E' 0x10
  uint32_t lettersHigh;
  uint16_t eventId;
  uint8_t reserved42[6];
  const char* string48;
  uint8_t reserved56[8];
  const char* string64;
  uint8_t reserved72[8];
  const char* string80;
  uint8_t reserved88[32];
  const char* string120;
  const char* string128;
  const char* string136;
  uint8_t reserved144[16];
  // Run by the chara when it is defeated (0), stunned (1) or hit by a field attack (2).
  const char* function;
};
static_assert(sizeof(MonsterSettingParam) == 168 && offsetof(MonsterSettingParam, letters) == 32 &&
              offsetof(MonsterSettingParam, eventId) == 40 && offsetof(MonsterSettingParam, string120) == 120 &&
              offsetof(MonsterSettingParam, function) == 160);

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
