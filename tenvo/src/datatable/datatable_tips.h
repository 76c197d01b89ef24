// The tips table ("t_tips"): the game's tips with their titles and texts and the scenario flags
// that make each available. The rows are read in place from the table image that the data-table
// manager loads.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace tenvo::datatable {

// Row flag 'R': the tip is available only once its own game flag is set.
inline constexpr uint32_t kTipNeedsGameFlag = 0x1;
// While this scenario flag is set no tip is available.
inline constexpr uint32_t kNoTipsScenarioFlag = 48;

struct TipsTableData {
  uint16_t id = 0;
  // The tip's own scenario flag, set once the tip was shown (0: none).
  uint16_t gameFlag = 0;
  // Must be set for the tip to be available (0: none).
  uint16_t requiredFlag = 0;
  // The tip is unavailable while any of these is set.
  const uint16_t* exclusionFlags = nullptr;
  uint32_t exclusionCount = 0;
  uint32_t flags = 0;
  const char* title = nullptr;
  const char* text = nullptr;
};

class TipsTable {
 public:
  // The rows of the loaded table image, which outlives the holder's use of them.
  void SetRows(const TipsTableData* rows, uint32_t count);
  uint32_t GetCount() const { return count_; }

  // Replaces `out` with the rows available under the current scenario flags, in table order.
  // Flag numbers above 0x7FFF are logged; such a required or game flag makes its row
  // unavailable, such an exclusion excludes nothing.
  void GetAvailableTips(vrx::Array<const TipsTableData*>& out) const;

 private:
  const TipsTableData* rows_ = nullptr;
  uint32_t count_ = 0;
};

}  // namespace tenvo::datatable
