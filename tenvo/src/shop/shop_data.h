// What the shop's rules, lists and windows read of the data tables and the live save data: the
// item and shop tables, an item's row, the count held and the copies worn by the current party or
// the whole roster. Each reads nothing (null, 0) without its manager.
#pragma once

#include <cstdint>

namespace tenvo::datatable {
class ItemTable;
class ShopTable;
struct ItemTableData;
}  // namespace tenvo::datatable

namespace tenvo::shop {

// Sepith kinds 0-7 are the items 310-317.
inline constexpr uint32_t kFirstSepithItem = 310;
inline constexpr uint8_t kQuartzCategory = 18;

const datatable::ItemTable* GetItemTable();
const datatable::ShopTable* GetShopTable();
const datatable::ItemTableData* FindItemRow(uint32_t id);
// The sepith counter for 310-317.
uint32_t GetHeldCount(uint32_t id);
// The count held, no more than the stack limit.
uint32_t CountOwned(const datatable::ItemTableData& item);
// Weapons, armour, shoes and accessories: the sub-categories the chara list compares.
inline constexpr uint8_t kFirstWornKind = 8;
inline constexpr uint8_t kLastWornKind = 11;
bool IsWornKind(const datatable::ItemTableData& item);
// Weapons, armour, shoes, accessories (sub-categories 8-11) and quartz: pieces a character wears.
bool IsEquipLike(const datatable::ItemTableData& item);
uint32_t CountWornInParty(const datatable::ItemTableData& item);
uint32_t CountWornInRoster(const datatable::ItemTableData& item);

}  // namespace tenvo::shop
