/*
 * Returns the mouse to rest: buttons up, no position, motion or wheel.
 */
#include "core/input/input_mouse_device.h"

namespace vrx {

void MouseDevice::Reset() {
  for (KeyRecord& button : buttons) button = KeyRecord();
  position = InputVector();
  motion = InputVector();
  wheel = 0;
}

}  // namespace vrx
