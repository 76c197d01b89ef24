// The tips table ("table/t_tips.tbl", holder 39): the game's tips with their titles and texts and
// the scenario flags that make each available, read in place from the table image.
#pragma once

#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "core/templates/vrx_array.h"

namespace tenvo::datatable {

// Row flag 'R': the tip is available only once its own game flag is set.
inline constexpr uint32_t kTipNeedsGameFlag = 0x1;
// While this scenario flag is set no tip is available.
inline constexpr uint32_t kNoTipsScenarioFlag = 48;
// The build numbers the tips' game flags from here, up to kLastTipGameFlag.
inline constexpr uint32_t kFirstTipGameFlag = 7500;
inline constexpr uint32_t kLastTipGameFlag = 7799;

// A row of the "TipsTableData" section, in file layout after the build.
struct TipsTableData {
  uint16_t id;
  // The tip's own scenario flag, set once the tip was shown: 0 to 299 in the file, 7500 to 7799
  // after the build.
  uint16_t gameFlag;
  // Must be set for the tip to be available (0: none).
  uint16_t requiredFlag;
  uint16_t padding6;
  // The tip is unavailable while any of these is set.
  const uint16_t* exclusionFlags;
  uint32_t exclusionCount;
  // While set, the tips-unlocking command sets the tip's game flag (0: none).
  uint16_t unlockFlag;
  uint16_t padding22;
  uint32_t flags;  // kTipNeedsGameFlag
  uint32_t flagsHigh;
  uint8_t category;  // the tip's group in the notebook
  uint8_t padding33[3];
  int32_t sortKey;
  const char* title;
  const char* text;
};
static_assert(sizeof(TipsTableData) == 56);

class TipsTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;

  // Rewrites the rows and numbers the game flags from 7500; a flag beyond 7799 is logged and
  // kept at 7799.
  bool Build(const char* file) override;

  uint32_t GetCount() const { return GetRowCount(slot_); }

  // Replaces `out` with the rows available under the current scenario flags, in table order.
  // Flag numbers above 0x7FFF are logged; such a required or game flag makes its row
  // unavailable, such an exclusion excludes nothing.
  void GetAvailableTips(vrx::Array<const TipsTableData*>& out) const;

  // Row `index`, below GetCount().
  const TipsTableData& Row(uint32_t index) const {
    return *reinterpret_cast<const TipsTableData*>(GetRow(slot_, index));
  }

 private:

  uint32_t slot_ = vrx::datatable::kNoSection;
};

}  // namespace tenvo::datatable
