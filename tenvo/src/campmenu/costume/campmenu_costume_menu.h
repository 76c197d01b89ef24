// The camp's costume page (page 7): the hub keeps the 3D chara it shows.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_bare_page.h"

namespace tenvo::campmenu {

// Waits on the costume screen and the model preview: until then the page is bare, its lists
// (campmenu_costume_lists.h) built but not shown.
class CostumeMenu : public BarePage {
 public:
  static constexpr int32_t kPageId = 7;
  static constexpr int32_t kStateClosing = 19;
  static constexpr int32_t kOpenHookTab = 6;
  explicit CostumeMenu(CampMenu* camp) : BarePage(kPageId, camp, kStateClosing, "costume", kOpenHookTab) {}

  class CostumeListItem;
  class CostumeListMenu;
  class ItemListItem;
  class ItemListMenu;
  class CharaListItem;
  class CharaListMenu;

  // The chara the page shows; the hub keeps its 3D chara.
  uint32_t chrId = 0xFFFF;
};

}  // namespace tenvo::campmenu
