// The camp's orbment page (page 3): while its 3D view is off the hub drops none of its charas.
// Its lists, line panel and content header are built (campmenu_orbment_*.h); opened, the page
// still notes once that its content is not built and closes.
// Waits on the orbment screen's states, which make and drive those lists and panels.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::campmenu {

class OrbmentMenu : public PageMenu {
 public:
  // The screen's lists (campmenu_orbment_arts_lists.h).
  class ArtsListMenuBase;
  class ArtsElemListMenu;
  class HaveArtsListMenu;
  // campmenu_orbment_quartz_lists.h and campmenu_orbment_cover_list.h.
  class QuartzSelectMenu;
  class CharaListMenu;
  class CoverSelectMenu;
  // campmenu_orbment_info_lists.h and campmenu_orbment_panels.h.
  class InfoListMenuBase;
  class ArtsInfoListMenu;
  class QuartzInfoListMenu;
  class QuartzLinePanel;
  class ContentHeader;

  static constexpr int32_t kPageId = 3;
  static constexpr int32_t kStateClosing = 39;
  explicit OrbmentMenu(CampMenu* camp) : PageMenu(kPageId, camp, kStateClosing, "orbment") {}

  // While clear, the hub drops no camp chara for this page.
  bool viewShown = false;
};

}  // namespace tenvo::campmenu
