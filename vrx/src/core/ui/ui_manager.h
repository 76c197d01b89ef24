// The framework's UI singleton: owns the layouts and the mouse dispatcher, and holds the screen
// scale and the group masks the application writes. Created by the application's constructor
// and destroyed by its destructor.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_singleton.h"

namespace vrx::ui {

class Layout;
class MouseDispatcher;

class Manager : public Singleton<Manager> {
 public:
  Manager() = default;
  // Destroys the mouse dispatcher.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  MouseDispatcher* GetMouseDispatcher() const { return mouseDispatcher; }

  // Loads a layout file as the template of an id. Layout files cannot be read yet: every call
  // fails with a message naming the file.
  bool RegisterLayout(const char* fileName, int32_t layoutId);
  // Removes and destroys the template of an id; nothing for an id without one.
  void UnregisterLayout(int32_t layoutId);

  // The live layouts in creation order.
  Array<Layout*> layouts;
  // Layouts with a group bit here are neither updated nor drawn; with a bit in the paused mask
  // they are drawn but not updated.
  uint32_t hiddenGroupMask = 0;
  uint32_t pausedGroupMask = 0;
  // Owned; none until the UI module makes one.
  MouseDispatcher* mouseDispatcher = nullptr;
  // The render area against the 1920 x 1080 design size.
  double screenScaleX = 1.0;
  double screenScaleY = 1.0;
};

}  // namespace vrx::ui
