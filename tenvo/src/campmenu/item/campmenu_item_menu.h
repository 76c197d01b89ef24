// The camp's item page (page 4).
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_bare_page.h"

namespace tenvo::campmenu {

// Waits on the camp item screen (the use and discard of items): until then the page is bare; its
// list (campmenu_item_list.h) is built.
class ItemMenu : public BarePage {
 public:
  static constexpr int32_t kPageId = 4;
  static constexpr int32_t kStateClosing = 19;
  static constexpr int32_t kOpenHookTab = 3;
  explicit ItemMenu(CampMenu* camp) : BarePage(kPageId, camp, kStateClosing, "item", kOpenHookTab) {}

  class ItemBase;
  class NormalItem;
  class SeparatorItem;
  class TabItem;
  class ItemListMenu;
};

}  // namespace tenvo::campmenu
