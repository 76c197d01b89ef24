// A new game that inherits from a finished one: the story records or the party taken over from
// the carried-over image into the live image and the script runtime.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "battlestatus/battlestatus_record.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "quest/quest_record.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::savedata {
namespace {

constexpr uint32_t kFlagScenarioCarried = 305;
constexpr uint32_t kFlagRosterCarried = 306;

// A run of bytes of a roster record, first to last inclusive.
struct CarriedByteRange {
  uint32_t first;
  uint32_t last;
};
constexpr CarriedByteRange kScenarioStatusRanges[] = {{236, 315}, {556, 643}, {652, 655}};
constexpr CarriedByteRange kRosterStatusRanges[] = {{4, 155}, {156, 235}, {646, 647}, {648, 649}};
// Scenario flags whose set bits the story carries over, first to last inclusive.
constexpr CarriedByteRange kCarriedFlagRanges[] = {{2166, 2498}, {7500, 7799}, {7800, 7999}, {8000, 8099}, {8200, 8299}};
// Global works the story carries over, first to last inclusive.
constexpr CarriedByteRange kCarriedWorkRanges[] = {{50, 180}, {182, 186}};
// Items a new game never inherits: kind 2 of subkind 12.
constexpr uint8_t kUncarriedItemKind = 2;
constexpr uint8_t kUncarriedItemSubkind = 12;

bool CarriedHasFlag(const GameSaveData& image, uint32_t flag) {
  return flag / 8 < sizeof image.scenarioFlags && (image.scenarioFlags[flag / 8] >> (flag % 8) & 1u) != 0;
}

// Copies the id and the listed byte ranges of every roster record the carried image uses.
template <size_t N>
void CarryRoster(battle::Status (&live)[kRosterCount], const battle::Status (&carried)[kRosterCount],
                 const CarriedByteRange (&ranges)[N]) {
  static_assert(offsetof(battle::Status, chrId) == 0);
  for (uint32_t i = 0; i < kRosterCount; ++i) {
    if (carried[i].chrId == battle::Status::kUnusedChrId) continue;
    auto* to = reinterpret_cast<uint8_t*>(&live[i]);
    const auto* from = reinterpret_cast<const uint8_t*>(&carried[i]);
    live[i].chrId = carried[i].chrId;
    for (const CarriedByteRange& range : ranges) {
      static_assert(sizeof(battle::Status) == 664);
      std::memcpy(to + range.first, from + range.first, range.last - range.first + 1);
    }
  }
}

}  // namespace

void Manager::CarryOverScenario() {
  const GameSaveData& carried = *carried_;
  scenario::SetFlag(kFlagScenarioCarried);
  std::memcpy(live_->achievements, carried.achievements, sizeof live_->achievements);
  for (const CarriedByteRange& range : kCarriedWorkRanges) {
    for (uint32_t work = range.first; work <= range.last; ++work) scenario::SetGlobalWork(work, carried.globalWork[work]);
  }
  for (const CarriedByteRange& range : kCarriedFlagRanges) {
    for (uint32_t flag = range.first; flag <= range.last; ++flag) {
      if (CarriedHasFlag(carried, flag)) scenario::SetFlag(flag);
    }
  }
  for (uint32_t i = 0; i < quest::kQuestCount; ++i) live_->quests[i].doneOnce = carried.quests[i].doneOnce;
  if (carryQuestsDoneOnce != nullptr) carryQuestsDoneOnce(carried.quests);
  CarryRoster(live_->roster, carried.roster, kScenarioStatusRanges);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  for (uint32_t i = 0; items != nullptr && i < items->GetItemCount(); ++i) {
    const datatable::ItemTableData& row = items->GetItem(i);
    if (row.id >= kItemRecordCount) continue;
    if (row.category == kUncarriedItemKind && row.subCategory == kUncarriedItemSubkind) continue;
    live_->items[row.id].count = carried.items[row.id].count;
  }
  std::memcpy(live_->monsterNotes, carried.monsterNotes, sizeof live_->monsterNotes);
}

void Manager::CarryOverRoster() {
  scenario::SetFlag(kFlagRosterCarried);
  CarryRoster(live_->roster, carried_->roster, kRosterStatusRanges);
}

}  // namespace tenvo::savedata
