// The camp's costume page (page 7): the hub keeps the 3D chara it shows.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::campmenu {

class CostumeMenu : public PageMenu {
 public:
  static constexpr int32_t kPageId = 7;
  static constexpr int32_t kStateClosing = 19;
  explicit CostumeMenu(CampMenu* camp) : PageMenu(kPageId, camp, kStateClosing, "costume") {}

  // The chara the page shows; the hub keeps its 3D chara.
  uint32_t chrId = 0xFFFF;
};

}  // namespace tenvo::campmenu
