// The camp's item page (page 4).
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::campmenu {

class ItemMenu : public PageMenu {
 public:
  static constexpr int32_t kPageId = 4;
  static constexpr int32_t kStateClosing = 19;
  explicit ItemMenu(CampMenu* camp) : PageMenu(kPageId, camp, kStateClosing, "item") {}
};

}  // namespace tenvo::campmenu
