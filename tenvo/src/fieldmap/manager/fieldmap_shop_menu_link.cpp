/*
 * Keeps one process-wide copy of the shop screen's function table and hands out pointers to it
 * only while it is complete. Installing rewrites that same copy, so a pointer fetched earlier sees
 * the new contents.
 */
#include "fieldmap/manager/fieldmap_shop_menu_link.h"

#include "core/debug/debug_print.h"

namespace tenvo::fieldmap {
namespace {

ShopMenuLink gFieldShopMenuLink;
bool gFieldShopMenuInstalled = false;
bool gFieldShopMenuWantLogged = false;

}  // namespace

void InstallShopMenuLink(const ShopMenuLink* link) {
  // A link lacking one of its four functions counts as none, which lets HasNewShopItem call
  // through it without testing the member.
  gFieldShopMenuInstalled = link != nullptr && link->create != nullptr && link->openShop != nullptr &&
                            link->servedNpc != nullptr && link->hasNewItem != nullptr;
  gFieldShopMenuLink = gFieldShopMenuInstalled ? *link : ShopMenuLink{};
  gFieldShopMenuWantLogged = false;
}

const ShopMenuLink* GetShopMenuLink() {
  if (gFieldShopMenuInstalled) return &gFieldShopMenuLink;
  if (!gFieldShopMenuWantLogged) {
    VRX_LOG(2, kMessageNoShopMenu);
    gFieldShopMenuWantLogged = true;
  }
  return nullptr;
}

const ShopMenuLink* FindShopMenuLink() { return gFieldShopMenuInstalled ? &gFieldShopMenuLink : nullptr; }

bool HasNewShopItem(uint32_t shopId) {
  const ShopMenuLink* link = GetShopMenuLink();
  return link != nullptr && link->hasNewItem(shopId);
}

}  // namespace tenvo::fieldmap
