// Group 25, the shop commands: opening a shop through the system script, waiting while the player
// shops, closing the shop screen, the shop's camera and a few of its values. The shop screen is
// the field map's; without one the commands do nothing and answer 0 (0xFFFF for the shop
// character). The application registers the group in place of the script manager's empty one.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::shop {
class Menu;
}

namespace tenvo::script {

class CommandShop : public vrx::script::command::Command<CommandShop, Thread, 10> {
 public:
  static constexpr uint32_t kGroupId = 25;
  // The mode of a shop opened with and without the script's option.
  static constexpr int32_t kModeOption = 4;
  static constexpr int32_t kModeNormal = 1;

  CommandShop();

 private:
  // The field map's shop screen, null when there is none.
  static shop::Menu* ShopMenu();

  void ScpShopOpen(Thread* thread);
  void ScpShopMenu(Thread* thread);
  void ScpShopClose(Thread* thread);
  void ScpShopWaitClose(Thread* thread);
  // Sets the field camera at once to the camera of the shop's row (angles in degrees).
  void ScpShopSetCamera(Thread* thread);
  void ScpShopSetVoice(Thread* thread);
  void ScpShopGetFlags(Thread* thread);
  void ScpShopGetChara(Thread* thread);
  void ScpShopGetWork(Thread* thread);
  void ScpShopAddWork(Thread* thread);
};

}  // namespace tenvo::script
