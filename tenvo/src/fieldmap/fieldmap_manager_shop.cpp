// The field map's shop screen.
#include "fieldmap/fieldmap_manager.h"

namespace tenvo::fieldmap {

void Manager::OpenShopMenu(chara::Actor* owner, uint32_t shopId, int32_t mode) {
  if (shopMenu == nullptr) shopMenu = std::make_unique<shop::Menu>();
  shopMenu->OpenShop(shopId, mode, owner);
}

}  // namespace tenvo::fieldmap
