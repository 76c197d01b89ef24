// One extended action of the key bindings pressed for the list menus, through the list input link,
// for the tests whose fixtures drive the lists without the full list-input fixture: the link is
// installed while the object lives, and `action` (-1 none) reads as freshly pressed.
#pragma once

#include <cstdint>

#include "ui/list/ui_list_input.h"

namespace test {

class PressedExtAction {
 public:
  PressedExtAction() {
    link_.extActionInput = [](int32_t action, int32_t) -> uint8_t {
      return action == Current() ? tenvo::ui::kKeyPressed | tenvo::ui::kKeyRepeat | tenvo::ui::kKeyHeld : 0;
    };
    tenvo::ui::InstallListInputLink(&link_);
  }
  ~PressedExtAction() {
    tenvo::ui::InstallListInputLink(nullptr);
    Current() = -1;
  }
  PressedExtAction(const PressedExtAction&) = delete;
  PressedExtAction& operator=(const PressedExtAction&) = delete;

  void Press(int32_t action) { Current() = action; }
  void Release() { Current() = -1; }

 private:
  static int32_t& Current() {
    static int32_t action = -1;
    return action;
  }
  tenvo::ui::ListInputLink link_;
};

}  // namespace test
