// The list-menu base of the game UI: a menu of rows the player moves a cursor over and decides
// on. This is the part the events ask: whether the menu has finished (decided or cancelled and
// closed). Rows, input, layout and the menus built on it come with the game UI.
#pragma once

#include <cstdint>

namespace tenvo::ui {

class ListMenuBase {
 public:
  ListMenuBase() = default;
  ListMenuBase(const ListMenuBase&) = delete;
  ListMenuBase& operator=(const ListMenuBase&) = delete;
  virtual ~ListMenuBase() = default;

  virtual bool IsFinished() const { return finished != 0; }

  uint8_t finished = 0;
};

}  // namespace tenvo::ui
