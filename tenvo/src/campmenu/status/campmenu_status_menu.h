// The camp's status page (page 5).
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::campmenu {

class StatusMenu : public PageMenu {
 public:
  static constexpr int32_t kPageId = 5;
  static constexpr int32_t kStateClosing = 13;
  explicit StatusMenu(CampMenu* camp) : PageMenu(kPageId, camp, kStateClosing, "status") {}
};

}  // namespace tenvo::campmenu
