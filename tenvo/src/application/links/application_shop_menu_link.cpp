/*
 * Wraps the shop screen in plain functions over the base menu pointer and hands their addresses to
 * the field map in one table. The wrappers cast that pointer back without a check, so it must
 * point to a menu made by CreateShopMenu.
 */
#include "application/links/application_shop_menu_link.h"

#include <cstdint>
#include <new>

#include "fieldmap/manager/fieldmap_shop_menu_link.h"
#include "shop/shop_item_rules.h"
#include "shop/shop_menu.h"

namespace tenvo {
namespace {

// The field's shop screens are made here only, so its menus are shop screens.
shop::Menu* AsShop(menu::MenuBase* menu) { return static_cast<shop::Menu*>(menu); }

// Gives null when memory runs out; the other entries call through the pointer untested, so the
// caller has to check it first.
menu::MenuBase* CreateShopMenu() { return new (std::nothrow) shop::Menu(); }

bool OpenShop(menu::MenuBase* menu, chara::Actor* npc, const void* counter, uint32_t shopId, uint32_t groupMask) {
  return AsShop(menu)->OpenShop(npc, counter, shopId, groupMask);
}

chara::Actor* ServedNpc(menu::MenuBase* menu) { return AsShop(menu)->npc; }

}  // namespace

void InstallShopMenuLink() {
  fieldmap::ShopMenuLink link;
  link.create = &CreateShopMenu;
  link.openShop = &OpenShop;
  link.servedNpc = &ServedNpc;
  link.hasNewItem = &shop::HasNewShopItem;
  fieldmap::InstallShopMenuLink(&link);
}

void RemoveShopMenuLink() { fieldmap::InstallShopMenuLink(nullptr); }

}  // namespace tenvo
