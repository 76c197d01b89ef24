/*
 * Resets and scans the key records, whose stepping is left to the derived device.
 */
#include "core/input/input_keyboard_device.h"

namespace vrx {

void KeyboardDevice::Clear() {
  for (KeyRecord& key : keys) key = KeyRecord();
}

bool KeyboardDevice::AnyDown() const {
  for (const KeyRecord& key : keys) {
    if (key.down) return true;
  }
  return false;
}

}  // namespace vrx
