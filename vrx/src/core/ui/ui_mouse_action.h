// The mouse-state bits the UI's mouse dispatcher reports for an item and the callback through
// which menus receive them; items keep the callback in their mouse-control record.
#pragma once

#include <cstdint>
#include <functional>

namespace vrx::ui {

class Item;

enum MouseAction : uint32_t {
  kMouseMoved = 0x01,
  kMouseButtonDown = 0x02,
  kMousePressPulse = 0x04,
  kMouseHeld = 0x08,
  kMouseReleased = 0x10,
  kMouseWheelUp = 0x20,
  kMouseWheelDown = 0x40,
};

using MouseCallback = std::function<void(Item*, MouseAction, const void*)>;

}  // namespace vrx::ui
