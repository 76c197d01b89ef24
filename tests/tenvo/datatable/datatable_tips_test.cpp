// The tips available under the scenario flags: none while flag 48 is set; a row needs its
// required flag, an 'R' row its own flag, and any set flag of its exclusion list keeps it out.
#include "datatable/text/datatable_tips.h"

#include <gtest/gtest.h>

#include <string>

#include "script/manager/script_manager.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_tips_test {
namespace {

using table_test::Row;
using tenvo::datatable::TipsTableData;

// A "TipsTableData" row as files hold it: the game flag 0 to 299.
Row TipRow(uint16_t id, uint16_t gameFlag, uint16_t required, const std::vector<uint64_t>& exclusions,
           const char* letters, const char* title, const char* text = "") {
  Row row;
  row.U16(0, id).U16(2, gameFlag).U16(4, required).Str(40, title).Str(48, text).Flags(24, letters);
  if (!exclusions.empty()) row.U16Array(8, 16, exclusions);
  return row;
}

std::unique_ptr<tenvo::datatable::TipsTable> BuildTips(const std::vector<Row>& rows) {
  return table_test::BuildTable<tenvo::datatable::TipsTable>(
      table_test::TableBytes({{"TipsTableData", sizeof(TipsTableData), rows, {}}}));
}

TEST(TipsTable, AvailabilityFollowsTheRowsFlags) {
  tenvo::script::Manager flags;
  tenvo::script::Manager::SetInstance(&flags);
  auto table = BuildTips({
      TipRow(1, 0, 0, {}, "", "plain"),
      TipRow(2, 1, 10, {}, "", "required, set"),
      TipRow(3, 2, 11, {}, "", "required, clear"),
      TipRow(4, 3, 10, {}, "R", "R, own flag clear"),
      TipRow(5, 4, 0, {}, "R", "R, own flag set"),
      TipRow(6, 5, 0, {}, "R", "R without a flag"),
      TipRow(7, 6, 0, {0x8000, 20}, "", "excluded"),
      TipRow(8, 7, 0, {0x8000, 21}, "", "out-of-range exclusion only"),
      TipRow(9, 8, 0x8000, {}, "", "required out of range"),
  });
  ASSERT_NE(table, nullptr);
  // No file value gives flag 0 after the build; a row holding it all the same is never available.
  reinterpret_cast<TipsTableData*>(const_cast<uint8_t*>(table->GetRow(0, 5)))->gameFlag = 0;
  for (uint32_t flag : {10u, 20u, 7504u}) flags.SetScenarioFlag(flag);

  test::OutputCapture capture;
  vrx::Array<const TipsTableData*> tips;
  table->GetAvailableTips(tips);
  std::string titles;
  for (const TipsTableData* tip : tips) titles += std::string(tip->title) + "; ";
  EXPECT_EQ(titles, "plain; required, set; R, own flag set; out-of-range exclusion only; ");
  EXPECT_NE(capture.Debugger().find("シナリオフラグ範囲外アクセス"), std::string::npos);

  flags.SetScenarioFlag(48);
  table->GetAvailableTips(tips);
  EXPECT_TRUE(tips.IsEmpty());
  tenvo::script::Manager::SetInstance(nullptr);
}

TEST(TipsTable, TheBuildNumbersGameFlagsFrom7500AndClampsAt7799) {
  const struct {
    uint16_t inFile;
    uint16_t built;
    bool logged;
  } cases[] = {{0, 7500, false}, {299, 7799, false}, {300, 7799, true}, {65535, 7799, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inFile);
    test::OutputCapture capture;
    auto table = BuildTips({TipRow(1, c.inFile, 0, {}, "", "t")});
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(reinterpret_cast<const TipsTableData*>(table->GetRow(0, 0))->gameFlag, c.built);
    const std::string message = "TIPSのGFが範囲外です(" + std::to_string(c.inFile + 7500) + "/299)";
    EXPECT_EQ(capture.Debugger().find(message) != std::string::npos, c.logged) << capture.Debugger();
  }
}

}  // namespace
}  // namespace datatable_tips_test
