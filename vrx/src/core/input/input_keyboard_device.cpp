#include "core/input/input_keyboard_device.h"

namespace vrx {

void KeyboardDevice::Clear() {
  for (KeyRecord& key : keys) key = KeyRecord();
}

}  // namespace vrx
