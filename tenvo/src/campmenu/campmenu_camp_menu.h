// The camp menu: the hub the player opens from the field (equipment, orbment, items, status and the
// rest), made by the field map with a menu id and a parameter and deleted by the field update once
// it has finished. Its pages come with the menu shell; until then opening logs that they are not
// built and the menu is finished at once, so that the field and a waiting script go on.
#pragma once

#include <cstdint>

#include "core/vrx_string.h"

namespace tenvo::campmenu {

class CampMenu {
 public:
  CampMenu(int32_t menuId, const char* parameter);
  CampMenu(const CampMenu&) = delete;
  CampMenu& operator=(const CampMenu&) = delete;

  // Opens the page of the menu id; false while the pages are not built (logged).
  bool Open();
  bool IsFinished() const { return finished_; }
  int32_t GetMenuId() const { return menuId_; }
  const char* GetParameter() const { return parameter_.CStr(); }

 private:
  int32_t menuId_;
  vrx::StaticString<64> parameter_;
  bool finished_ = false;
};

inline constexpr char kMessagePagesNotBuilt[] = "campmenu: the camp menu pages are not built yet (menu %d)";

}  // namespace tenvo::campmenu
