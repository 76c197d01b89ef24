// The name table ("table/t_name.tbl", holder 1): one row per character, keyed by the character id,
// with its names, model asset and status name, read in place from the table image.
#pragma once

#include <cstdint>

#include "core/datatable/datatable_table.h"

namespace tenvo::datatable {

// A row of the "NameTableData" section, in file layout after the build.
struct NameTableData {
  uint16_t id;
  uint8_t padding2[6];
  const char* name;
  const char* model;  // the model asset name
  const char* aniScriptName;
  const char* faceAsset;  // the face model's asset name
  uint32_t footstepSet;
  uint32_t padding44;
  uint32_t flags;  // kNameFlag*
  uint32_t flagsHigh;
  uint8_t rosterSlot;  // 1 to 99; 0 without a saved record
  uint8_t padding57[7];
  const char* statusName;
  uint16_t altStatusFlag;  // the scenario flag that switches to the alternative status name
  uint8_t padding74[6];
  const char* altStatusName;
  const char* string88;
  const char* string96;
  // The loading screen's runner: its texture, animation speed (frame interval 0.1 s / speed) and
  // the scenario flag while which the character may run (0: never).
  const char* loadingImage;
  float loadingAnimationSpeed;
  uint16_t loadingScenarioFlag;
  uint16_t padding118;
};
static_assert(sizeof(NameTableData) == 120);

inline constexpr uint32_t kNameFlagF = 0x1;  // the character has a popup-face double
inline constexpr uint32_t kNameFlagI = 0x2;  // no face image of mode 0
inline constexpr uint32_t kNameFlagL = 0x4;
inline constexpr uint32_t kNameFlagA = 0x8;  // no face image of mode 5 and no AI script

class NameTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::GetRow;
  using vrx::datatable::Table::Table;

  bool Build(const char* file) override;

  uint32_t GetCount() const { return GetRowCount(slot_); }
  const NameTableData& GetRow(uint32_t index) const {
    return *reinterpret_cast<const NameTableData*>(GetRow(slot_, index));
  }
  // The first row of the character, or null.
  const NameTableData* FindData(uint32_t chrId) const {
    return reinterpret_cast<const NameTableData*>(FindRowByLeadingKey(slot_, sizeof(uint16_t), chrId));
  }
  // The first row whose name equals `name`, or null.
  const NameTableData* FindDataByName(const char* name) const {
    return reinterpret_cast<const NameTableData*>(FindRowByString(slot_, 8, name));
  }
  // The first row whose model asset name equals `asset`, or null.
  const NameTableData* FindDataByAsset(const char* asset) const {
    return reinterpret_cast<const NameTableData*>(FindRowByString(slot_, 16, asset));
  }
  // The status name in force: the alternative name while its scenario flag is set (and the
  // alternative is not empty), else the status name.
  static const char* GetStatusName(const NameTableData* row);
  // A playable character is one with a saved roster record (slot 1 to 99).
  static bool IsPlayable(const NameTableData* row) { return row != nullptr && row->rosterSlot != 0; }

 private:
  uint32_t slot_ = vrx::datatable::kNoSection;
};

}  // namespace tenvo::datatable
