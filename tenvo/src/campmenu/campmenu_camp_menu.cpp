/*
 * Opening marks the menu finished in the same call, so an IsFinished poll afterwards succeeds at
 * once.
 */
#include "campmenu/campmenu_camp_menu.h"

#include "core/debug/debug_print.h"

namespace tenvo::campmenu {

CampMenu::CampMenu(int32_t menuId, const char* parameter) : menuId_(menuId), parameter_(parameter) {}

bool CampMenu::Open() {
  VRX_LOG(3, kMessagePagesNotBuilt, menuId_);
  finished_ = true;
  return false;
}

}  // namespace tenvo::campmenu
