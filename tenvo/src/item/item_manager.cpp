/*
 * Moves item copies between the save data's inventory and the equipment and quartz slots of
 * character records, and answers whether such a move is allowed. The methods keep nothing in the
 * manager: rows come from Tables, counts and records from the save data. A set operation makes its
 * checks, takes the old item out, writes the slot, refreshes the record and then takes one copy
 * from stock. With noInventory the stock is neither checked nor changed, and the old item is
 * overwritten instead of returned.
 */
#include "item/item_manager.h"

#include <cstring>

#include "achievement/achievement_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_notebook.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_tables.h"
#include "savedata/savedata_manager.h"

namespace tenvo::item {
namespace {

using datatable::ItemTableData;

// In an item row this value means no restriction; in a party list such an entry is skipped.
constexpr uint32_t kAnyChara = 0xFFFF;
constexpr uint8_t kCategoryLastEquipment = 17;
constexpr uint32_t kStatusMale = 0x80;    // 'M' of the status letters
constexpr uint32_t kStatusFemale = 0x40;  // 'F'
// Party entries with these flag bits are not counted as members.
constexpr uint32_t kPartySkipFlags = 0x1 | 0x2 | 0x8;
constexpr uint32_t kFirstCostumeSlot = 6;
constexpr uint32_t kLastCostumeSlot = 8;

savedata::Manager* Save() { return savedata::Manager::GetInstance(); }

// The range is checked before the cast to 16 bits, so -1 or 0x10001 gives null instead of the
// record of another character.
battle::Status* FindRecord(int32_t chrId) {
  savedata::Manager* save = Save();
  if (save == nullptr || chrId < 0 || chrId > 0xFFFF) return nullptr;
  return save->FindCharaRecord(static_cast<uint16_t>(chrId));
}

bool IsSepith(uint32_t id) {
  return id >= savedata::kFirstSepithItem && id < savedata::kFirstSepithItem + savedata::kSepithKindCount;
}

// Sepith share one fixed limit, whatever their row says.
uint32_t ItemLimit(const ItemTableData& row) { return IsSepith(row.id) ? savedata::kSepithLimit : row.stackLimit; }

// Without save data the count is 0, as if nothing were held.
uint32_t ItemCount(uint32_t id) {
  savedata::Manager* save = Save();
  return save != nullptr ? save->GetItemCount(id) : 0;
}

// Whether one more copy fits into the inventory.
bool FitsOneMore(const ItemTableData& row) { return uint64_t{ItemCount(row.id)} + 1 <= ItemLimit(row); }

// Copies of the item in one roster record: equipment for categories 11-17, quartz for 18.
uint32_t CountInRecord(const battle::Status& record, const ItemTableData& row) {
  // The category picks both the array and its length below, and the two have to match. Callers
  // filter with IsCounted first, since any category but quartz would be looked for in the
  // equipment slots.
  const uint32_t* slots = row.category == kCategoryQuartz ? record.quartz : record.equip;
  const uint32_t count =
      row.category == kCategoryQuartz ? battle::Status::kQuartzSlotCount : battle::Status::kEquipSlotCount;
  uint32_t copies = 0;
  // The same item in two slots counts twice.
  for (uint32_t i = 0; i < count; ++i) copies += slots[i] == row.id ? 1 : 0;
  return copies;
}

bool IsCounted(const ItemTableData* row) {
  return row != nullptr && row->category >= kCategoryWeapon && row->category <= kCategoryQuartz;
}

// Calls `visit` with the roster record of every counted member of a party list.
template <typename Visit>
void ForEachMember(const fieldmap::Party& party, Visit visit) {
  // The stored count is clamped so that a larger value can't run past the entries.
  const uint32_t count = party.count < fieldmap::Party::kCapacity ? party.count : fieldmap::Party::kCapacity;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t chrId = party.entries[i].chrId;
    if (chrId == kAnyChara) continue;
    // The flags are taken from the first entry with this character, so a repeated entry follows
    // the first one's flags. The search ends at entry i at the latest, because that one matches.
    uint32_t first = 0;
    while (party.entries[first].chrId != chrId) ++first;
    if ((party.entries[first].flags & kPartySkipFlags) != 0) continue;
    if (battle::Status* record = FindRecord(chrId)) visit(*record);
  }
}

// -1 selects the current party; other values index the party lists and give null when out of
// range.
const fieldmap::Party* FindParty(int32_t partyIndex) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return nullptr;
  if (partyIndex == -1) return field->GetCurrentParty();
  if (partyIndex < 0 || partyIndex >= static_cast<int32_t>(fieldmap::Manager::kPartyListCount)) return nullptr;
  return &field->parties[partyIndex];
}

// A character that may take equipment or quartz: it has a name row with a roster slot.
bool IsSavedChara(int32_t chrId) {
  if (chrId == static_cast<int32_t>(kAnyChara)) return false;
  const datatable::NameTable* names = Tables::Names();
  const datatable::NameTableData* name = names != nullptr ? names->FindData(static_cast<uint32_t>(chrId)) : nullptr;
  return datatable::NameTable::IsPlayable(name);
}

// The restriction is either the any-character value or exactly one character id.
bool AllowsChara(const ItemTableData& row, int32_t chrId) {
  return row.chrRestriction == kAnyChara || row.chrRestriction == static_cast<uint32_t>(chrId);
}

// Unless noInventory, the item must be in stock (an invalid id is logged by the save data).
bool InStock(uint32_t itemId, bool noInventory) {
  if (noInventory) return true;
  savedata::Manager* save = Save();
  if (save == nullptr) return false;
  if (itemId >= savedata::kItemRecordCount) {
    save->GetItemRecord(itemId);
    return false;
  }
  return save->GetItemCount(itemId) != 0;
}

// The results of adding and removing are dropped, so callers check stock or room beforehand.
void ChangeInventory(uint32_t itemId, bool add) {
  savedata::Manager* save = Save();
  if (save == nullptr) return;
  if (add) {
    save->AddItem(itemId, 1);
  } else {
    save->RemoveItem(itemId, 1);
  }
}

// The checks SetEquip and SetOrbmentQuartz share: a saved character (else `notSaved` is logged),
// the item's row and, unless noInventory, the item in stock. The row, or null.
const ItemTableData* FindSetItem(int32_t chrId, uint32_t itemId, bool noInventory, const char* notSaved) {
  // The character is checked before the item, so an unsaved character is logged even when the item
  // has no row.
  if (!IsSavedChara(chrId)) {
    VRX_LOG(3, notSaved, chrId);
    return nullptr;
  }
  const ItemTableData* row = Tables::FindItem(itemId);
  return row != nullptr && InStock(itemId, noInventory) ? row : nullptr;
}

// A set operation goes on when the slot was emptied or was empty already.
bool IsEmptied(int32_t removeResult) {
  // A full inventory or a slot item without a row stops the set operation before anything is
  // written.
  return removeResult == Manager::kRemoved || removeResult == Manager::kNothingToRemove;
}

// The row of the item in a slot, or the code of why there is none to take out.
struct SlotItem {
  // Non-null exactly when code is kRemoved, so callers test the row and pass the code on when it
  // is null.
  const ItemTableData* row;
  int32_t code;
};
SlotItem FindSlotItem(const battle::Status* record, const uint32_t* slots, uint32_t count, uint32_t slot) {
  // The order matters: callers pass null slots together with a null record, and the slot must be
  // in range before it is read.
  if (record == nullptr || slot >= count || slots[slot] == 0) return {nullptr, Manager::kNothingToRemove};
  const ItemTableData* row = Tables::FindItem(slots[slot]);
  return {row, row != nullptr ? Manager::kRemoved : Manager::kNoItemRow};
}

}  // namespace

// Gives the save data access to the item and name tables through callbacks. The limit is written
// only when the item has a row, and an unknown character gets roster slot 0.
void Manager::ConnectSaveData(savedata::Manager& save) {
  save.tableLookups.itemLimit = [](uint32_t id, uint32_t* limit) {
    const ItemTableData* row = Tables::FindItem(id);
    if (row != nullptr) *limit = row->stackLimit;
    return row != nullptr;
  };
  save.tableLookups.rosterSlot = [](uint16_t chrId) -> uint32_t {
    const datatable::NameTable* names = Tables::Names();
    const datatable::NameTableData* name = names != nullptr ? names->FindData(chrId) : nullptr;
    return name != nullptr ? name->rosterSlot : 0;
  };
}

// Three sources in order: the row's own icon, the position within the sepith block, then the
// category. 0 means no icon.
uint32_t Manager::GetIconId(const ItemTableData* row) const {
  if (row == nullptr) return 0;
  if (row->icon != 0) return row->icon;
  // The sepith ids are consecutive, so the third one gets 112 + 2 = 114.
  if (IsSepith(row->id)) return 112 + (row->id - savedata::kFirstSepithItem);
  switch (row->category) {
    case 1:
      return 1;
    case 2:
      return 5;
    case kCategoryWeapon:
      // Character 3's weapon gets icon 24. Restrictions above 7, including the any-character
      // value, have no icon here.
      return row->chrRestriction <= 7 ? 21 + row->chrRestriction : 0;
    case 12:
      return 2;
    case 13:
      return 3;
    case 14:
      return 4;
    case 15:
      return 16;
    case 16:
      return 18;
    case 17:
      return 17;
    case 19:
      return 14;
    default:
      return 0;
  }
}

bool Manager::CanAddItem(const ItemTableData* row, uint32_t n) const {
  // Adding in 64 bits keeps a large n from wrapping: a count of 1 plus 0xFFFFFFFF would be 0 in 32
  // bits and seem to fit.
  return row != nullptr && uint64_t{ItemCount(row->id)} + n <= ItemLimit(*row);
}

uint32_t Manager::CountEquippedInParty(int32_t partyIndex, const ItemTableData* row) const {
  // A missing party, or an item that is neither equipment nor quartz, counts as 0.
  const fieldmap::Party* party = FindParty(partyIndex);
  if (party == nullptr || !IsCounted(row)) return 0;
  uint32_t copies = 0;
  ForEachMember(*party, [&](const battle::Status& record) { copies += CountInRecord(record, *row); });
  return copies;
}

uint32_t Manager::CountEquippedInRoster(const ItemTableData* row) const {
  savedata::Manager* save = Save();
  if (save == nullptr || !IsCounted(row)) return 0;
  uint32_t copies = 0;
  // Covers the whole roster, so copies on characters outside the party are included.
  for (const battle::Status& record : save->roster) {
    if (record.chrId != battle::Status::kUnusedChrId) copies += CountInRecord(record, *row);
  }
  return copies;
}

int32_t Manager::GetPartyMaxLevel() const {
  const fieldmap::Party* party = FindParty(-1);
  if (party == nullptr) return 0;
  int32_t level = 0;
  bool any = false;
  ForEachMember(*party, [&](const battle::Status& record) {
    // The first member sets the level whatever its value; any is what separates that case from a
    // comparison with the initial 0. A party without counted members gives 0.
    if (!any || record.level > level) level = record.level;
    any = true;
  });
  return level;
}

bool Manager::IsCookRecipe(int32_t id) const {
  const datatable::NoteMenuTable* notes = Tables::Notes();
  return notes != nullptr && notes->FindCookRecipe(id) != nullptr;
}

bool Manager::GetCookItemFlag(int32_t id) const {
  const datatable::NoteMenuTable* notes = Tables::Notes();
  if (notes == nullptr) return false;
  for (uint32_t i = 0; i < notes->GetCookItemCount(); ++i) {
    const datatable::NoteCookItem& row = notes->GetCookItem(i);
    // The id may be any of the three outcomes of a recipe, and the first matching row decides.
    if (row.dishItemId != id && row.specialtyItemId != id && row.failureItemId != id) continue;
    savedata::Manager* save = Save();
    // The cooked flag is read from the dish's own record, even when id is the specialty or the
    // failure. With dish 10 and specialty 11, asking for 11 reads record 10.
    const savedata::ItemRecord* record =
        save != nullptr ? save->GetItemRecord(static_cast<uint32_t>(row.dishItemId)) : nullptr;
    return record != nullptr && (record->flags & savedata::kItemFlagCooked) != 0;
  }
  return false;
}

uint32_t Manager::GetEquipSlot(int32_t id, const ItemTableData* row) const {
  // A row passed in takes precedence, and id is looked up only without one.
  if (row == nullptr) row = Tables::FindItem(static_cast<uint32_t>(id));
  if (row == nullptr) return kNoEquipSlot;
  switch (row->category) {
    case 11:
      return 0;
    case 12:
      return 1;
    case 13:
      return 2;
    case 14:
      return 3;
    // From here the slots no longer follow the category order: 15 goes to 5, 16 to 9 and 17 to 6.
    case 15:
      return 5;
    case 16:
      return 9;
    case 17:
      return 6;
    default:
      return kNoEquipSlot;
  }
}

// Gender is reached by way of the character's name row, whose statusName selects the status row
// with the letters. The slot is checked for range only; GetEquipSlot tells which slot belongs to
// an item's category.
bool Manager::CanEquip(int32_t chrId, uint32_t slot, int32_t itemId) const {
  const ItemTableData* row = Tables::FindItem(static_cast<uint32_t>(itemId));
  if (row == nullptr) return false;
  const datatable::NameTable* names = Tables::Names();
  const datatable::NameTableData* name = names != nullptr ? names->FindData(static_cast<uint32_t>(chrId)) : nullptr;
  if (name == nullptr) return false;
  const datatable::StatusTable* statuses = Tables::Statuses();
  const datatable::StatusParam* status = statuses != nullptr ? statuses->FindParam(name->statusName) : nullptr;
  if (status == nullptr || slot >= battle::Status::kEquipSlotCount || !AllowsChara(*row, chrId)) return false;
  // Tested first, so for a row with both gender bits the male letter decides.
  if ((row->attributes & kItemMaleOnly) != 0) return (status->letters & kStatusMale) != 0;
  if ((row->attributes & kItemFemaleOnly) != 0) return (status->letters & kStatusFemale) != 0;
  return true;
}

// Checks the candidate against what the other costume slots, 6 to 8, hold. Both the costume row
// for this character and the item row must exist.
bool Manager::CanEquipAttach(int32_t chrId, int32_t slot, int32_t itemId) const {
  const datatable::CostumeTable* costumes = Tables::Costumes();
  const auto chr = static_cast<uint16_t>(chrId);
  const datatable::CostumeParam* costume =
      costumes != nullptr ? costumes->FindAttachItem(chr, static_cast<uint16_t>(itemId)) : nullptr;
  const battle::Status* record = FindRecord(chrId);
  if (costume == nullptr || record == nullptr || Tables::FindItem(static_cast<uint32_t>(itemId)) == nullptr) {
    return false;
  }
  for (uint32_t i = kFirstCostumeSlot; i <= kLastCostumeSlot; ++i) {
    // The item in the target slot is going to be replaced, so it can't conflict.
    if (static_cast<int32_t>(i) == slot) continue;
    const uint32_t worn = record->equip[i];
    if (Tables::FindItem(worn) == nullptr) continue;
    // Comes before the no-conflict flag, so not even an item free of part conflicts can be worn
    // twice.
    if (worn == static_cast<uint32_t>(itemId)) return false;
    if ((costume->flags & datatable::kCostumeNoPartConflict) != 0) continue;
    const datatable::CostumeParam* wornRow = costumes->FindAttachItem(chr, static_cast<uint16_t>(worn));
    // A conflict needs both items to lack the flag and to name the same part. OrEmpty is there
    // because strcmp needs non-null strings.
    if (wornRow != nullptr && (wornRow->flags & datatable::kCostumeNoPartConflict) == 0 &&
        std::strcmp(OrEmpty(wornRow->attachPart), OrEmpty(costume->attachPart)) == 0) {
      return false;
    }
  }
  return true;
}

bool Manager::SetEquip(int32_t chrId, uint32_t slot, uint32_t itemId, bool noInventory) const {
  if (itemId == 0 || slot >= battle::Status::kEquipSlotCount) return false;
  if (FindSetItem(chrId, itemId, noInventory, kMessageSetEquipNotSaved) == nullptr) return false;
  if (!CanEquip(chrId, slot, static_cast<int32_t>(itemId))) return false;
  // Taken out only after the checks have passed, so a refused item leaves the old one on. With
  // noInventory the slot is simply overwritten below.
  if (!noInventory && !IsEmptied(RemoveEquip(chrId, slot))) return false;
  battle::Status* record = FindRecord(chrId);
  if (record == nullptr) return false;
  record->equip[slot] = itemId;
  // Recomputed after the slot is written, so the parameters reflect the new item.
  record->UpdateParams(0, true);
  if (!noInventory) ChangeInventory(itemId, false);
  return true;
}

// The inventory is checked before the slot is touched, so kInventoryFull leaves the item on.
int32_t Manager::RemoveEquip(int32_t chrId, uint32_t slot) const {
  battle::Status* record = FindRecord(chrId);
  const SlotItem held = FindSlotItem(record, record != nullptr ? record->equip : nullptr,
                                     battle::Status::kEquipSlotCount, slot);
  if (held.row == nullptr) return held.code;
  const uint32_t id = held.row->id;
  const ItemTableData* row = held.row;
  if (!FitsOneMore(*row)) {
    // Accessories and the like drop the surplus copy instead of staying on.
    if (row->category < 15 || row->category > kCategoryLastEquipment) return kInventoryFull;
    // With a limit of 99 and 99 held, the stock drops to 98 here and returns to 99 at the end, so
    // the copy taken off is the one lost.
    ChangeInventory(id, false);
  }
  record->equip[slot] = 0;
  record->UpdateParams(0, true);
  ChangeInventory(id, true);
  return kRemoved;
}

// A slot out of range changes no level and updates no achievement, but the record's parameters are
// still recomputed.
void Manager::SetOrbmentSlotState(int32_t chrId, uint32_t slot, int32_t state) const {
  battle::Status* record = FindRecord(chrId);
  if (record == nullptr) return;
  if (slot < battle::Status::kQuartzSlotCount) {
    // Stored before the achievement works are updated, so a recount that reads the record finds
    // the new level.
    record->slotLevel[slot] = static_cast<uint32_t>(state);
    // The orbment-slot achievement works recount for this character.
    if (achievement::Manager* achievements = achievement::Manager::GetInstance()) {
      for (int32_t work = 66; work <= 74; ++work) achievements->UpdateWork(work, chrId);
    }
  }
  record->UpdateParams(0, true);
}

// Tells whether the slot's turn has come and, with checkCost, whether the sepith suffice. It
// deducts nothing.
bool Manager::CanOpenOrbmentSlot(int32_t chrId, int32_t slot, bool checkCost) const {
  const battle::Status* record = FindRecord(chrId);
  const datatable::OrbmentTable* orbments = Tables::Orbments();
  const datatable::OrbmentSlotParam* param = orbments != nullptr ? orbments->FindSlotParam(chrId, slot) : nullptr;
  if (record == nullptr || param == nullptr) return false;
  // Position 0 starts a line and so has no slot before it that would need opening.
  if (param->position != 0) {
    const int32_t predecessor = orbments->GetSlotLineIndex(chrId, slot);
    // A slot whose predecessor is missing from the table has none to wait for.
    if (predecessor >= 0 && !record->IsSlotOpen(static_cast<uint32_t>(predecessor))) return false;
  }
  if (checkCost) {
    for (uint32_t i = 0; i < datatable::OrbmentSlotParam::kSepithCount; ++i) {
      const uint16_t cost = param->sepithCosts[i];
      // Cost i belongs to the i-th sepith item from kFirstSepithItem on. One kind that falls short
      // is enough to refuse.
      if (cost != 0 && ItemCount(savedata::kFirstSepithItem + i) < cost) return false;
    }
  }
  return true;
}

// Tests the basic conditions first and then the group limits, so a caller gets a group code only
// for a quartz that otherwise suits an open slot.
int32_t Manager::CheckQuartz(int32_t chrId, uint32_t slot, int32_t itemId) const {
  if (slot >= battle::Status::kQuartzSlotCount) return kQuartzRefused;
  const ItemTableData* row = Tables::FindItem(static_cast<uint32_t>(itemId));
  const datatable::OrbmentTable* orbments = Tables::Orbments();
  if (orbments == nullptr) return kQuartzRefused;
  const datatable::QuartzParam* quartz = orbments->FindQuartzParam(static_cast<uint32_t>(itemId));
  const datatable::OrbmentSlotParam* param = orbments->FindSlotParam(chrId, static_cast<int32_t>(slot));
  const battle::Status* record = FindRecord(chrId);
  if (row == nullptr || quartz == nullptr || param == nullptr || record == nullptr) return kQuartzRefused;
  if (!AllowsChara(*row, chrId)) return kQuartzRefused;
  // A restriction of 0 accepts any element.
  if (param->elementRestriction != 0 && param->elementRestriction != row->element) return kQuartzRefused;
  if (!record->IsSlotOpen(slot)) return kQuartzRefused;
  // The limits come from the quartz to be placed; the flags of those already set aren't consulted.
  const uint32_t limits = quartz->flags & (datatable::kQuartzOnePerOrbment | datatable::kQuartzOnePerLine);
  if (limits != 0) {
    for (uint32_t i = 0; i < battle::Status::kQuartzSlotCount; ++i) {
      // The quartz in the target slot would be replaced, so it doesn't count towards the limit.
      if (i == slot || record->quartz[i] == 0) continue;
      const datatable::QuartzParam* other = orbments->FindQuartzParam(record->quartz[i]);
      if (other == nullptr || other->group != quartz->group) continue;
      // The orbment limit is the stricter one and ends the search at the first quartz of the
      // group. With the line limit alone the search goes on until one shares the slot's line.
      if ((limits & datatable::kQuartzOnePerOrbment) != 0) return kQuartzGroupInOrbment;
      const datatable::OrbmentSlotParam* otherParam = orbments->FindSlotParam(chrId, static_cast<int32_t>(i));
      if (otherParam != nullptr && otherParam->line == param->line) return kQuartzGroupInLine;
    }
  }
  // Setting the same quartz again is refused, so SetOrbmentQuartz doesn't take it out just to put
  // it back.
  if (record->quartz[slot] == static_cast<uint32_t>(itemId)) return kQuartzRefused;
  return kQuartzAllowed;
}

bool Manager::SetOrbmentQuartz(int32_t chrId, uint32_t slot, uint32_t itemId, bool noInventory) const {
  if (itemId == 0) return false;
  const ItemTableData* row = FindSetItem(chrId, itemId, noInventory, kMessageSetQuartzNotSaved);
  // CheckQuartz doesn't look at the category, so it is tested here.
  if (row == nullptr || row->category != kCategoryQuartz) return false;
  if (CheckQuartz(chrId, slot, static_cast<int32_t>(itemId)) != kQuartzAllowed) return false;
  // If the old quartz doesn't fit into the inventory it stays in, and the new one isn't set.
  if (!noInventory && !IsEmptied(RemoveOrbmentQuartz(chrId, slot))) return false;
  if (battle::Status* record = FindRecord(chrId)) {
    record->quartz[slot] = itemId;
    // The arts and the parameters are both refreshed after the slot is written, in the same order
    // as on removal.
    record->UpdateArts();
    record->UpdateParams(0, true);
  }
  if (!noInventory) ChangeInventory(itemId, false);
  return true;
}

int32_t Manager::RemoveOrbmentQuartz(int32_t chrId, uint32_t slot) const {
  battle::Status* record = FindRecord(chrId);
  const SlotItem held = FindSlotItem(record, record != nullptr ? record->quartz : nullptr,
                                     battle::Status::kQuartzSlotCount, slot);
  if (held.row == nullptr) return held.code;
  const uint32_t id = held.row->id;
  // Unlike equipment of categories 15 to 17, a surplus quartz is not dropped: it stays in its slot
  // when the stock is full.
  if (!FitsOneMore(*held.row)) return kInventoryFull;
  record->quartz[slot] = 0;
  record->UpdateArts();
  record->UpdateParams(0, true);
  ChangeInventory(id, true);
  return kRemoved;
}

}  // namespace tenvo::item
