// The tips available under the scenario flags: none while flag 48 is set; a row needs its
// required flag, an 'R' row its own flag, and any set flag of its exclusion list keeps it out.
#include <gtest/gtest.h>

#include <string>

#include "datatable/datatable_tips.h"
#include "script/script_manager.h"
#include "support/output_capture.h"

namespace {

using tenvo::datatable::TipsTableData;

TEST(TipsTable, AvailabilityFollowsTheRowsFlags) {
  tenvo::script::Manager flags;
  tenvo::script::Manager::SetInstance(&flags);
  const uint16_t excludeSet[] = {0x8000, 20};
  const uint16_t excludeClear[] = {0x8000, 21};
  const TipsTableData rows[] = {
      {1, 7500, 0, nullptr, 0, 0, "plain", ""},
      {2, 7501, 10, nullptr, 0, 0, "required, set", ""},
      {3, 7502, 11, nullptr, 0, 0, "required, clear", ""},
      {4, 7503, 10, nullptr, 0, tenvo::datatable::kTipNeedsGameFlag, "R, own flag clear", ""},
      {5, 7504, 0, nullptr, 0, tenvo::datatable::kTipNeedsGameFlag, "R, own flag set", ""},
      {6, 0, 0, nullptr, 0, tenvo::datatable::kTipNeedsGameFlag, "R without a flag", ""},
      {7, 7506, 0, excludeSet, 2, 0, "excluded", ""},
      {8, 7507, 0, excludeClear, 2, 0, "out-of-range exclusion only", ""},
      {9, 7508, 0x8000, nullptr, 0, 0, "required out of range", ""},
  };
  tenvo::datatable::TipsTable table;
  table.SetRows(rows, 9);
  for (uint32_t flag : {10u, 20u, 7504u}) flags.SetScenarioFlag(flag);

  test::OutputCapture capture;
  vrx::Array<const TipsTableData*> tips;
  table.GetAvailableTips(tips);
  std::string titles;
  for (const TipsTableData* tip : tips) titles += std::string(tip->title) + "; ";
  EXPECT_EQ(titles, "plain; required, set; R, own flag set; out-of-range exclusion only; ");
  EXPECT_NE(capture.Debugger().find("シナリオフラグ範囲外アクセス"), std::string::npos);

  flags.SetScenarioFlag(48);
  table.GetAvailableTips(tips);
  EXPECT_TRUE(tips.IsEmpty());
  tenvo::script::Manager::SetInstance(nullptr);
}

}  // namespace
