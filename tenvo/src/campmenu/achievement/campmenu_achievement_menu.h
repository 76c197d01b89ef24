// The camp's achievement page (page 6).
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_bare_page.h"

namespace tenvo::campmenu {

// Waits on the achievement and play-record lists: until then the page is bare.
class AchievementMenu : public BarePage {
 public:
  static constexpr int32_t kPageId = 6;
  static constexpr int32_t kStateClosing = 10;
  static constexpr int32_t kOpenHookTab = 5;
  explicit AchievementMenu(CampMenu* camp) : BarePage(kPageId, camp, kStateClosing, "achievement", kOpenHookTab) {}
};

}  // namespace tenvo::campmenu
