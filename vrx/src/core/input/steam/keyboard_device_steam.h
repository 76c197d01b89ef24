// The keyboard of this platform: key records stepped from the make/break flags the input
// singleton collects from raw keyboard reports and hands over each frame, and the key a layout
// prints, for glyphs.
#pragma once

#include <cstdint>

#include "core/input/input_keyboard_device.h"
#include "platform/input/plat_keyboard_layout.h"

namespace vrx {

class KeyboardDeviceSteam : public KeyboardDevice {
 public:
  // Registers for raw keyboard reports; a refusal is logged and the device works all the same.
  KeyboardDeviceSteam();

  // Takes the last make (1) or break (0) seen for each key code; they stand until the next
  // handover.
  void SetKeyFlags(const uint8_t (&keyDown)[kKeyCount]);
  // Steps the key records from the flags handed over.
  void Update(float dt) override;
  // The code of what `layout` prints on the key of `code`: letters and most punctuation keys are
  // named by their position, so Q on a layout that prints A there answers A (65).
  int32_t GetLayoutKeyCode(int32_t code) const override;

  // The layout to translate with; 0 follows the thread's current layout.
  plat::input::KeyboardLayout layout = 0;

 private:
  uint8_t keyDown_[kKeyCount] = {};
};

}  // namespace vrx
