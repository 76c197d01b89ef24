// How the field map makes and prepares its one shop screen, which sits above the field
// (it uses the game UI, the scripts, the charas and the camp menu, which use the field), and asks
// whether a shop has goods the player has not seen. The application installs the link at start-up;
// while it is not installed the field has no shop screen: opening one logs once and fails, and no
// shop has new goods.
#pragma once

#include <cstdint>

namespace tenvo::chara {
class Actor;
}
namespace tenvo::menu {
class MenuBase;
}

namespace tenvo::fieldmap {

struct ShopMenuLink {
  // A new shop screen, closed; null when none could be made.
  menu::MenuBase* (*create)() = nullptr;
  // Prepares the screen for shop `shopId` served by `npc` (or a shop counter `counter`, either may
  // be null) with the layout group mask; false (logged) for a shop or shop type the tables lack.
  bool (*openShop)(menu::MenuBase* menu, chara::Actor* npc, const void* counter, uint32_t shopId,
                   uint32_t layoutGroupMask) = nullptr;
  // The field opens, closes and deletes the screen through MenuBase.
  // The NPC the open screen serves; null for none.
  chara::Actor* (*servedNpc)(menu::MenuBase* menu) = nullptr;
  // Whether the shop offers goods whose item the player has not looked at yet.
  bool (*hasNewItem)(uint32_t shopId) = nullptr;
};

// Copies the link (null removes it); a later want is logged again once.
void InstallShopMenuLink(const ShopMenuLink* link);
// The installed link; null (logged once) while none is.
const ShopMenuLink* GetShopMenuLink();
// The installed link; null, quietly, while none is.
const ShopMenuLink* FindShopMenuLink();
// The link's new-goods test; false (the link's absence logged once) without the link.
bool HasNewShopItem(uint32_t shopId);

inline constexpr char kMessageNoShopMenu[] = "fieldmap: no shop screen is linked; no shop opens";

}  // namespace tenvo::fieldmap
