// The camp's achievement page (page 6).
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::campmenu {

class AchievementMenu : public PageMenu {
 public:
  static constexpr int32_t kPageId = 6;
  static constexpr int32_t kStateClosing = 10;
  explicit AchievementMenu(CampMenu* camp) : PageMenu(kPageId, camp, kStateClosing, "achievement") {}
};

}  // namespace tenvo::campmenu
