// The camp's status page (page 5): a character's skills in four lists (campmenu_status_lists.h).
// Its screen is not built yet: opened, it notes so once and closes at once.
// Waits on the status screen, which makes the four lists and their twins.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::campmenu {

class StatusMenu : public PageMenu {
 public:
  // The skill lists and their rows (campmenu_status_lists.h).
  class ListRow;
  class SCraftListItem;
  class CraftListItem;
  class OverdriveListItem;
  class AbilityListItem;
  class SkillListMenu;
  class SCraftListMenu;
  class CraftListMenu;
  class OverdriveListMenu;
  class AbilityListMenu;

  static constexpr int32_t kPageId = 5;
  static constexpr int32_t kStateClosing = 13;
  // The page's layout, which holds the four lists.
  static constexpr int32_t kLayoutId = 38;
  static constexpr char kLayoutPath[] = "layout/camp_status.lay";
  explicit StatusMenu(CampMenu* camp) : PageMenu(kPageId, camp, kStateClosing, "status") {}
};

}  // namespace tenvo::campmenu
