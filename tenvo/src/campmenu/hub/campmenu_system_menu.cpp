#include "campmenu/hub/campmenu_system_menu.h"

#include <new>

#include "campmenu/option/campmenu_option_menu.h"

namespace tenvo::campmenu {

menu::MenuBase* SystemMenu::NewMenu(int32_t id) {
  if (id == OptionMenu::kMenuId) return new (std::nothrow) OptionMenu(0);
  return nullptr;
}

}  // namespace tenvo::campmenu
