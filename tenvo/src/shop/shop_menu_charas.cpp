// The charas that stand in the shop and the orbment model of the slot service.
#include "shop/shop_menu.h"

namespace tenvo::shop {

void Menu::LoadCharas() {
  // Waits on the shop's charas and voices: until then nobody stands in the shop.
  shownCharas.RemoveAll();
}

bool Menu::IsCharaReady(uint32_t) const { return true; }

void Menu::ReleaseCharas() { shownCharas.RemoveAll(); }

}  // namespace tenvo::shop
