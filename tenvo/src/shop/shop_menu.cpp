#include "shop/shop_menu.h"

#include "core/debug/debug_print.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/items/datatable_shop.h"

namespace tenvo::shop {

bool Menu::OpenShop(chara::Actor* npc, const void*, uint32_t newShopId, int32_t option) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ShopTable* shops = tables != nullptr ? tables->GetShopTable() : nullptr;
  const datatable::ShopInfo* row =
      shops != nullptr && newShopId <= UINT16_MAX ? shops->FindShopInfo(static_cast<uint16_t>(newShopId)) : nullptr;
  if (row == nullptr) {
    VRX_LOG(3, "ショップが見つかりません(id = %d)", static_cast<int>(newShopId));
    return false;
  }
  shopId = newShopId;
  shopInfo = row;
  mode = option;
  owner = npc;
  // The shop rows carry no voice of their own yet; a script sets it with the shop commands.
  voiceId = 0;
  work = 0;
  charas.RemoveAll();
  state = kStateIdle;
  return true;
}

bool Menu::Open() {
  state = kStateOpening;
  return true;
}

bool Menu::Close() {
  if (state != kStateFinished) state = kStateClosing;
  return true;
}

void Menu::Update(float) {
  if (state == kStateClosing) state = kStateFinished;
}

}  // namespace tenvo::shop
