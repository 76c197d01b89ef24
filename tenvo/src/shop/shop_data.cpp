/*
 * Answers item questions by asking the manager singletons afresh on each call and caching nothing,
 * so a result follows the managers' present state and a missing manager gives null or 0 rather
 * than a null dereference.
 */
#include "shop/shop_data.h"

#include <algorithm>

#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"

namespace tenvo::shop {
namespace {

constexpr int32_t kCurrentPartyList = -1;

}  // namespace

const datatable::ItemTable* GetItemTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetItemTable() : nullptr;
}

const datatable::ShopTable* GetShopTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetShopTable() : nullptr;
}

const datatable::ItemTableData* FindItemRow(uint32_t id) {
  const datatable::ItemTable* items = GetItemTable();
  return items != nullptr ? items->FindItem(id) : nullptr;
}

uint32_t GetHeldCount(uint32_t id) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetItemCount(id) : 0;
}

// With 120 held and a stack limit of 99 this gives 99. Worn copies are not added.
uint32_t CountOwned(const datatable::ItemTableData& item) { return std::min(GetHeldCount(item.id), item.stackLimit); }

bool IsWornKind(const datatable::ItemTableData& item) {
  return item.subCategory >= kFirstWornKind && item.subCategory <= kLastWornKind;
}

// The two tests read different fields: sub-category 8 to 11 marks the worn kinds, while quartz is
// known by its category, 18.
bool IsEquipLike(const datatable::ItemTableData& item) { return IsWornKind(item) || item.category == kQuartzCategory; }

uint32_t CountWornInParty(const datatable::ItemTableData& item) {
  const item::Manager* items = item::Manager::GetInstance();
  return items != nullptr ? items->CountEquippedInParty(kCurrentPartyList, &item) : 0;
}

uint32_t CountWornInRoster(const datatable::ItemTableData& item) {
  const item::Manager* items = item::Manager::GetInstance();
  return items != nullptr ? items->CountEquippedInRoster(&item) : 0;
}

}  // namespace tenvo::shop
