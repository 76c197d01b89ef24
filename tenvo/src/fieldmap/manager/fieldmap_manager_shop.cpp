// The field map's shop screen: made through the shop link, a shop prepared for an NPC or a shop
// counter, then its system script started; the screen is stepped in the field state.
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_shop_menu_link.h"

namespace tenvo::fieldmap {
namespace {

constexpr char kShopMenuOpenFunction[] = "system.ShopMenuOpen";

}  // namespace

bool Manager::PrepareShopMenu(chara::Actor* npc, const void* counter, uint32_t shopId, uint32_t layoutGroupMask) {
  const ShopMenuLink* link = GetShopMenuLink();
  if (link == nullptr) return false;
  if (shopMenu == nullptr) shopMenu = link->create();
  return shopMenu != nullptr && link->openShop(shopMenu, npc, counter, shopId, layoutGroupMask);
}

bool Manager::OpenShopMenu(chara::Actor* npc, int32_t shopId, int32_t threadId, int32_t option) {
  if (!PrepareShopMenu(npc, nullptr, static_cast<uint32_t>(shopId), static_cast<uint32_t>(option))) return false;
  if (scriptLink == nullptr || scriptLink->runOnThread == nullptr) {
    VRX_LOG(3, "スクリプト関数名が不正 (%s)", kShopMenuOpenFunction);
    return false;
  }
  const uint32_t argument = vrx::script::Value::FromInt(shopId).GetWord();
  return scriptLink->runOnThread(static_cast<uint32_t>(threadId), kShopMenuOpenFunction, npc, &argument, 1);
}

chara::Actor* Manager::GetShopNpc() const {
  if (!IsShopShowing()) return nullptr;
  const ShopMenuLink* link = GetShopMenuLink();
  return link != nullptr ? link->servedNpc(shopMenu) : nullptr;
}

void Manager::DestroyShopMenu() {
  delete shopMenu;
  shopMenu = nullptr;
}

}  // namespace tenvo::fieldmap
