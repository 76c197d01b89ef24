/*
 * Filters the tips by the scenario flags at the time of the call. The results point into the rows
 * given to SetRows, so they last only as long as those rows.
 */
#include "datatable/datatable_tips.h"

#include "script/script_manager.h"

namespace tenvo::datatable {

void TipsTable::SetRows(const TipsTableData* rows, uint32_t count) {
  rows_ = rows;
  count_ = rows != nullptr ? count : 0;
}

void TipsTable::GetAvailableTips(vrx::Array<const TipsTableData*>& out) const {
  // Emptied before the early return, so callers never see tips from a previous call.
  out.RemoveAll();
  const script::Manager* flags = script::Manager::GetInstance();
  if (flags == nullptr || flags->GetScenarioFlag(kNoTipsScenarioFlag)) return;
  for (uint32_t i = 0; i < count_; ++i) {
    const TipsTableData& row = rows_[i];
    if (row.requiredFlag != 0 && !flags->GetScenarioFlag(row.requiredFlag)) continue;
    // A marked tip without a game flag of its own can never qualify.
    if ((row.flags & kTipNeedsGameFlag) != 0 && (row.gameFlag == 0 || !flags->GetScenarioFlag(row.gameFlag))) {
      continue;
    }
    bool excluded = false;
    // A null list counts as empty, whatever its count says.
    const uint32_t exclusions = row.exclusionFlags != nullptr ? row.exclusionCount : 0;
    for (uint32_t j = 0; j < exclusions && !excluded; ++j) {
      excluded = flags->GetScenarioFlag(row.exclusionFlags[j]);
    }
    if (!excluded) out.Add(&row);
  }
}

}  // namespace tenvo::datatable
