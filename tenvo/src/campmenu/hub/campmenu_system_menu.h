// The camp's system page (page 11: save, load, options, notebook, title, quit).
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::campmenu {

class SystemMenu : public PageMenu {
 public:
  static constexpr int32_t kPageId = 11;
  static constexpr int32_t kStateClosing = 16;
  explicit SystemMenu(CampMenu* camp) : PageMenu(kPageId, camp, kStateClosing, "system") {}
};

}  // namespace tenvo::campmenu
