/*
 * Builds the tips table and picks the tips that the current scenario flags allow. Build must
 * succeed first: it turns each row's file-relative flag into a real scenario flag number, which
 * GetAvailableTips then tests.
 */
#include "datatable/text/datatable_tips.h"

#include "core/debug/debug_print.h"
#include "scenario/scenario_flags.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::ArrayField;
using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::StringField;

constexpr vrx::datatable::Letter kTipsLetters[] = {{'R', kTipNeedsGameFlag}};
constexpr FieldLayout kTipsFields[] = {ArrayField(8, 16, sizeof(uint16_t)), StringField(40), StringField(48),
                                     FlagField(24, kTipsLetters, 1)};
constexpr vrx::datatable::SectionLayout kTipsSection = {"TipsTableData", sizeof(TipsTableData), kTipsFields,
                                                      sizeof kTipsFields / sizeof kTipsFields[0]};

}  // namespace

bool TipsTable::Build(const char* file) {
  // On failure no row is renumbered. The loop must run once per load, as a second pass would add
  // 7500 again and push each flag to the upper limit.
  if (!BuildSections(file, &kTipsSection, 1, &slot_)) return false;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    auto* row = reinterpret_cast<TipsTableData*>(MutableRow(slot_, i));
    // Counted in 32 bits, so a large file value is clamped rather than wrapped.
    uint32_t flag = uint32_t{row->gameFlag} + kFirstTipGameFlag;
    if (flag > kLastTipGameFlag) {
      VRX_LOG(3, "TIPSのGFが範囲外です(%d/%d)", static_cast<int>(flag),
              static_cast<int>(kLastTipGameFlag - kFirstTipGameFlag));
      // Clamped rows share flag 7799 with a tip numbered 299, so setting it counts for all of
      // them.
      flag = kLastTipGameFlag;
    }
    row->gameFlag = static_cast<uint16_t>(flag);
  }
  return true;
}

void TipsTable::GetAvailableTips(vrx::Array<const TipsTableData*>& out) const {
  out.RemoveAll();
  // The list is already emptied here, so the caller gets no stale tips when this returns early.
  if (!scenario::IsAvailable() || scenario::GetFlag(kNoTipsScenarioFlag)) return;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const TipsTableData& row = Row(i);
    if (row.requiredFlag != 0 && !scenario::GetFlag(row.requiredFlag)) continue;
    if ((row.flags & kTipNeedsGameFlag) != 0 && (row.gameFlag == 0 || !scenario::GetFlag(row.gameFlag))) {
      continue;
    }
    bool excluded = false;
    // A null list counts as no exclusions, whatever its count says.
    const uint32_t exclusions = row.exclusionFlags != nullptr ? row.exclusionCount : 0;
    for (uint32_t j = 0; j < exclusions && !excluded; ++j) {
      excluded = scenario::GetFlag(row.exclusionFlags[j]);
    }
    // Stores the address of the table's row, so the result must not outlive the table's data.
    if (!excluded) out.Add(&row);
  }
}

}  // namespace tenvo::datatable
