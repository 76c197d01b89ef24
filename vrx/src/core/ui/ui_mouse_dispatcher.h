// The UI's mouse dispatcher: turns the pointer and the left button into mouse events for the
// items of the visible layouts once per frame. The application tells it where the layouts are
// shown in the window and asks it whether a mouse item is visible (the cursor shows then).
#pragma once

#include <cstdint>

namespace vrx::ui {

class MouseDispatcher {
 public:
  // The per-frame step of the frame loop (main thread, before the application's update).
  void Update(float dt);

  // The area the layouts are shown in, in window pixels: its size and its letterbox offset.
  uint32_t viewportWidth = 0;
  uint32_t viewportHeight = 0;
  int32_t viewportX = 0;
  int32_t viewportY = 0;
  // At least one item that takes mouse input is visible this frame.
  bool mouseItemVisible = false;
};

}  // namespace vrx::ui
