// The camp's equipment page (page 2): the hub keeps the 3D chara it shows.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::campmenu {

class EquipMenu : public PageMenu {
 public:
  static constexpr int32_t kPageId = 2;
  static constexpr int32_t kStateClosing = 18;
  static constexpr int32_t kLayoutId = 35;
  static constexpr char kLayoutPath[] = "layout/camp_equip.lay";

  // The page's lists and their rows (campmenu_equip_lists.h).
  class EquipListItem;
  class EquipListMenu;
  class ItemListItem;
  class ItemListMenu;
  class CharaListItem;
  class CharaListMenu;

  explicit EquipMenu(CampMenu* camp) : PageMenu(kPageId, camp, kStateClosing, "equipment") {}

  // The chara the page shows; the hub keeps its 3D chara.
  uint32_t chrId = 0xFFFF;
};

}  // namespace tenvo::campmenu
