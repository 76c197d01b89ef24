#include "shop/shop_menu.h"

#include "datatable/datatable_manager.h"
#include "datatable/datatable_shop.h"

namespace tenvo::shop {

void Menu::OpenShop(uint32_t newShopId, int32_t newMode, chara::Actor* newOwner) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ShopTable* shops = tables != nullptr ? tables->GetShopTable() : nullptr;
  shopId = newShopId;
  shopInfo = shops != nullptr ? shops->FindShopInfo(static_cast<uint16_t>(newShopId)) : nullptr;
  mode = newMode;
  owner = newOwner;
  // The shop rows carry no voice of their own yet; a script sets it with the shop commands.
  voiceId = 0;
  work = 0;
  charas.RemoveAll();
  state = kStateIdle;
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
