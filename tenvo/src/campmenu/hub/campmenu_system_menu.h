// The camp's system page (page 11: save, load, options, notebook, title, quit). Its children are
// made by id: the option screen (12).
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::campmenu {

class SystemMenu : public PageMenu {
 public:
  static constexpr int32_t kPageId = 11;
  static constexpr int32_t kStateClosing = 16;
  explicit SystemMenu(CampMenu* camp) : PageMenu(kPageId, camp, kStateClosing, "system") {}

  // The option screen for id 12, opened from the camp; null for any other id. The page's command
  // list that opens it waits on the system page's content.
  menu::MenuBase* NewMenu(int32_t id) override;
};

}  // namespace tenvo::campmenu
