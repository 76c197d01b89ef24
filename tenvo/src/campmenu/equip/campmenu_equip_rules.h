// The equipment page's rules: whether a chara's equipment may change at all, whether a slot may be
// emptied, whether an item can go back into the inventory, and the automatic choice of equipment
// for empty slots. Equipment changes go through the item manager only.
#pragma once

#include <cstdint>

namespace tenvo::battle {
struct Status;
}
namespace tenvo::datatable {
class ItemTable;
}

namespace tenvo::campmenu {

// The slots the equipment page shows: 0 the weapon, 1 and 2 the armour, 3 and 4 the accessories.
inline constexpr uint32_t kShownEquipSlots = 5;

enum AutoEquipMode : int32_t {
  kAutoEquipPreferred = 0,
  kAutoEquipStrength = 1,
  kAutoEquipArts = 2,
  kAutoEquipSpeed = 3,
};

// The data the page reads: the item table and a chara's roster record (null for none or 0xFFFF).
const datatable::ItemTable* GetEquipItemTable();
battle::Status* FindEquipRecord(int32_t chrId);

// The item category of a slot's candidates (11 for a slot outside 0-4).
uint8_t GetEquipSlotCategory(uint32_t slot);
// The ItemKindParam2 kind that heads a slot's candidates (8 for a slot outside 0-4).
int32_t GetEquipSlotHeaderKind(uint32_t slot);
// The icon of a slot's row: 21 + the chara id for the weapon slot of charas 0-7 (0 for others), 2
// and 3 for the armour slots, 4 for the accessories; 0 outside 0-4.
uint32_t GetEquipSlotIcon(uint32_t slot, int32_t chrId);
// The ItemKindParam2 kind of an item category's heading (8 for a category outside 11-14).
int32_t GetEquipCategoryHeaderKind(uint8_t category);

// The chara (a member of party list `partyListIndex`, -1 the current one, with a roster record and
// a saved name row) may change its equipment.
bool CanChangeEquip(int32_t partyListIndex, int32_t chrId);
// CanChangeEquip, and `slot` is one of 1-4 and holds an item.
bool CanRemoveEquip(int32_t partyListIndex, int32_t chrId, uint32_t slot);
// One more copy of the item would not fit into the inventory; an item without a row never is.
bool IsStockFull(uint32_t itemId);
// The owned item of the category with the highest auto-equip priority (0 or more) that the chara
// may wear in the slot, the first in table order on ties; 0 for none.
uint32_t FindPreferredEquip(int32_t chrId, uint8_t category, uint32_t slot);
// Fills the chara's empty slots 0-4 by the mode (AutoEquipMode); filled slots stay as they are.
// Modes 1-3 take the owned candidate that raises the mode's value most and fall back to the
// preferred item when none raises it. Other modes do nothing.
void AutoEquip(int32_t chrId, int32_t mode);

}  // namespace tenvo::campmenu
