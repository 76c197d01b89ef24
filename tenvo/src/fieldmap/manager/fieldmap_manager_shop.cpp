// The field map's shop screen: a shop opened for an NPC, then its system script started.
#include "core/debug/debug_print.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "core/script/script_value.h"

namespace tenvo::fieldmap {
namespace {

constexpr char kShopMenuOpenFunction[] = "system.ShopMenuOpen";

}  // namespace

bool Manager::OpenShopMenu(chara::Actor* npc, int32_t shopId, int32_t threadId, int32_t option) {
  if (shopMenu == nullptr) shopMenu = std::make_unique<shop::Menu>();
  if (!shopMenu->OpenShop(npc, nullptr, static_cast<uint32_t>(shopId), option)) return false;
  if (scriptLink == nullptr || scriptLink->runOnThread == nullptr) {
    VRX_LOG(3, "スクリプト関数名が不正 (%s)", kShopMenuOpenFunction);
    return false;
  }
  const uint32_t argument = vrx::script::Value::FromInt(shopId).GetWord();
  return scriptLink->runOnThread(static_cast<uint32_t>(threadId), kShopMenuOpenFunction, npc, &argument, 1);
}

}  // namespace tenvo::fieldmap
