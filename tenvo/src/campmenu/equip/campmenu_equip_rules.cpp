/*
 * Answers whether equipment may be changed or removed and fills empty slots automatically. The
 * functions hold no state: each call fetches the managers, tables and roster record again and
 * gives a harmless answer when one is absent. Candidates pass one shared test of category,
 * wearability and stock. AutoEquip tries them on a copy of the record and hands its choice to the
 * item manager, then copies the record again before the next slot.
 */
#include "campmenu/equip/campmenu_equip_rules.h"

#include "battlestatus/battlestatus_record.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_list_ops.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"

namespace tenvo::campmenu {
namespace {

constexpr uint32_t kRulesNoChara = 0xFFFF;
constexpr int32_t kRulesPartyLists = 4;

struct RulesSlotKind {
  uint8_t category;
  int32_t headerKind;
};
// Indexed by slot. Slots 3 and 4 share a category, so both draw on the same candidates.
constexpr RulesSlotKind kRulesSlotKinds[kShownEquipSlots] = {{11, 8}, {12, 9}, {13, 10}, {14, 11}, {14, 11}};

// An owned row of the category that the chara may wear in the slot.
bool RulesIsOwnedCandidate(const datatable::ItemTableData& row, int32_t chrId, uint8_t category, uint32_t slot) {
  // The plain category comparison comes first, so most rows are dropped before the item manager is
  // asked.
  const item::Manager* items = item::Manager::GetInstance();
  if (row.category != category || items == nullptr) return false;
  if (!items->CanEquip(chrId, slot, static_cast<int32_t>(row.id))) return false;
  return !IsItemOutOfStock(&row);
}

int32_t RulesModeValue(const battle::Status& status, int32_t mode) {
  switch (mode) {
    case kAutoEquipStrength: return status.str;
    case kAutoEquipArts: return status.ats;
    // The default stands for speed; the preferred mode does not get here because AutoEquip skips
    // the value search for it.
    default: return status.spd;
  }
}

// The owned candidate that gives the working copy the highest value of the mode above its
// starting value; 0 when none raises it. The copy holds the last candidate tried afterwards.
uint32_t RulesFindBestByValue(battle::Status& copy, int32_t chrId, int32_t mode, uint32_t slot) {
  const datatable::ItemTable* table = GetEquipItemTable();
  if (table == nullptr) return 0;
  const uint8_t category = GetEquipSlotCategory(slot);
  // The starting value is the bar to beat, so the caller must have updated the copy's parameters
  // beforehand. The comparison is strict: from 50, candidates giving 48, 55 and 55 yield the first
  // 55.
  int32_t best = RulesModeValue(copy, mode);
  uint32_t bestId = 0;
  for (uint32_t i = 0; i < table->GetItemCount(); ++i) {
    const datatable::ItemTableData& row = table->GetItem(i);
    if (!RulesIsOwnedCandidate(row, chrId, category, slot)) continue;
    // Each trial overwrites the one before in the same slot, and the derived values change only
    // after UpdateParams.
    copy.equip[slot] = row.id;
    copy.UpdateParams(nullptr, true);
    const int32_t value = RulesModeValue(copy, mode);
    if (value > best) {
      best = value;
      bestId = row.id;
    }
  }
  return bestId;
}

}  // namespace

const datatable::ItemTable* GetEquipItemTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetItemTable() : nullptr;
}

battle::Status* FindEquipRecord(int32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  // The range is checked before the cast to 16 bits, since 65541 would otherwise be cut to 5 and
  // find another chara's record.
  if (save == nullptr || chrId < 0 || chrId >= static_cast<int32_t>(kRulesNoChara)) return nullptr;
  return save->FindCharaRecord(static_cast<uint16_t>(chrId));
}

// A slot out of range is read as slot 0, which keeps the index inside the table.
uint8_t GetEquipSlotCategory(uint32_t slot) { return kRulesSlotKinds[slot < kShownEquipSlots ? slot : 0].category; }

int32_t GetEquipSlotHeaderKind(uint32_t slot) { return kRulesSlotKinds[slot < kShownEquipSlots ? slot : 0].headerKind; }

uint32_t GetEquipSlotIcon(uint32_t slot, int32_t chrId) {
  constexpr uint32_t kSlotIcons[kShownEquipSlots] = {0, 2, 3, 4, 4};
  constexpr uint32_t kFirstWeaponIcon = 21;
  constexpr int32_t kLastWeaponIconChara = 7;
  if (slot >= kShownEquipSlots) return 0;
  if (slot != 0) return kSlotIcons[slot];
  // Chara 3 gets 21 + 3 = 24, chara 8 gets 0.
  return chrId >= 0 && chrId <= kLastWeaponIconChara ? kFirstWeaponIcon + static_cast<uint32_t>(chrId) : 0;
}

int32_t GetEquipCategoryHeaderKind(uint8_t category) {
  // The first match wins, which is enough for the doubled category 14 because both entries carry
  // the same kind.
  for (const RulesSlotKind& kind : kRulesSlotKinds) {
    if (kind.category == category) return kind.headerKind;
  }
  return kRulesSlotKinds[0].headerKind;
}

bool CanChangeEquip(int32_t partyListIndex, int32_t chrId) {
  // Only the upper bound is tested, since a negative index is a valid request for the current
  // party.
  if (partyListIndex >= kRulesPartyLists || chrId == static_cast<int32_t>(kRulesNoChara)) return false;
  const fieldmap::Party* party = FindPartyList(partyListIndex);
  if (party == nullptr || !party->Contains(chrId) || FindEquipRecord(chrId) == nullptr) return false;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  return datatable::NameTable::IsPlayable(names != nullptr ? names->FindData(static_cast<uint32_t>(chrId)) : nullptr);
}

bool CanRemoveEquip(int32_t partyListIndex, int32_t chrId, uint32_t slot) {
  // Slot 0 is refused outright, so a weapon can be replaced but not taken off through this rule.
  if (slot == 0 || slot >= kShownEquipSlots || !CanChangeEquip(partyListIndex, chrId)) return false;
  const battle::Status* record = FindEquipRecord(chrId);
  return record != nullptr && record->equip[slot] != 0;
}

bool IsStockFull(uint32_t itemId) {
  const datatable::ItemTable* table = GetEquipItemTable();
  const datatable::ItemTableData* row = table != nullptr ? table->FindItem(itemId) : nullptr;
  const item::Manager* items = item::Manager::GetInstance();
  // False means "not known to be full": an unknown item or an absent manager also gives false.
  return row != nullptr && items != nullptr && !items->CanAddItem(row, 1);
}

uint32_t FindPreferredEquip(int32_t chrId, uint8_t category, uint32_t slot) {
  const datatable::ItemTable* table = GetEquipItemTable();
  if (table == nullptr) return 0;
  // Starting at -1 lets priority 0 qualify and shuts out negative priorities.
  int32_t best = -1;
  uint32_t bestId = 0;
  for (uint32_t i = 0; i < table->GetItemCount(); ++i) {
    const datatable::ItemTableData& row = table->GetItem(i);
    // The cheap priority test comes first and spares the ownership check for rows that could not
    // win. Since an equal priority is skipped, the earlier row is kept.
    if (row.autoEquipPriority <= best || !RulesIsOwnedCandidate(row, chrId, category, slot)) continue;
    best = row.autoEquipPriority;
    bestId = row.id;
  }
  return bestId;
}

void AutoEquip(int32_t chrId, int32_t mode) {
  const battle::Status* record = FindEquipRecord(chrId);
  const item::Manager* items = item::Manager::GetInstance();
  if (record == nullptr || items == nullptr || mode < kAutoEquipPreferred || mode > kAutoEquipSpeed) return;
  // A working copy judges the candidates; the roster record changes only through the item manager.
  battle::Status copy = *record;
  copy.UpdateParams(nullptr, true);
  for (uint32_t slot = 0; slot < kShownEquipSlots; ++slot) {
    // The live record is read, not the copy, so a slot that is already filled is never replaced.
    if (record->equip[slot] != 0) continue;
    const uint8_t category = GetEquipSlotCategory(slot);
    uint32_t chosen = 0;
    if (mode != kAutoEquipPreferred) chosen = RulesFindBestByValue(copy, chrId, mode, slot);
    // This serves the preferred mode and also the value modes when no candidate raised the value.
    // With strength at 40 and candidates giving 38 and 40, the search returns 0 and the priority
    // decides.
    if (chosen == 0) chosen = FindPreferredEquip(chrId, category, slot);
    if (chosen != 0) items->SetEquip(chrId, slot, chosen, false);
    // The copy still wears the last candidate tried, not the chosen one. Taking it afresh removes
    // that trial and brings in the item just set, so the next slot is judged from the new values.
    copy = *record;
    copy.UpdateParams(nullptr, true);
  }
}

}  // namespace tenvo::campmenu
