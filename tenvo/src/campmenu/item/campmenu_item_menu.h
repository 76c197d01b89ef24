// The camp's item page (page 4).
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_bare_page.h"

namespace tenvo::campmenu {

// Waits on the item list and its use and discard: until then the page is bare.
class ItemMenu : public BarePage {
 public:
  static constexpr int32_t kPageId = 4;
  static constexpr int32_t kStateClosing = 19;
  static constexpr int32_t kOpenHookTab = 3;
  explicit ItemMenu(CampMenu* camp) : BarePage(kPageId, camp, kStateClosing, "item", kOpenHookTab) {}
};

}  // namespace tenvo::campmenu
