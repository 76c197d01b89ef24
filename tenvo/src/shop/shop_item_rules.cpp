#include "shop/shop_item_rules.h"

#include "core/templates/vrx_array.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/items/datatable_shop.h"
#include "savedata/savedata_manager.h"

namespace tenvo::shop {

bool HasNewShopItem(uint32_t shopId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ShopTable* shops = tables != nullptr ? tables->GetShopTable() : nullptr;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (shops == nullptr || save == nullptr || shopId > UINT16_MAX) return false;
  vrx::Array<const datatable::ShopItem*> goods;
  shops->CollectShopItems(goods, static_cast<uint16_t>(shopId));
  for (const datatable::ShopItem* item : goods) {
    if (item->item >= savedata::kItemRecordCount) continue;
    const savedata::ItemRecord* record = save->GetItemRecord(item->item);
    if (record != nullptr && (record->flags & savedata::kItemFlagSeen) == 0) return true;
  }
  return false;
}

}  // namespace tenvo::shop
