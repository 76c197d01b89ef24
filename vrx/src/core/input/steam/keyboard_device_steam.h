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
  // Steps the key records from the flags handed over. Only the keys down in this or one of the
  // last two steps are stepped in full: every other record is at rest and takes the frame time.
  void Update(float dt) override;
  bool AnyDown() const override;
  // The code of what `layout` prints on the key of `code`: letters and most punctuation keys are
  // named by their position, so Q on a layout that prints A there answers A (65).
  int32_t GetLayoutKeyCode(int32_t code) const override;

  // The layout to translate with; 0 follows the thread's current layout.
  plat::input::KeyboardLayout layout = 0;

 private:
  static constexpr int32_t kWords = kKeyCount / 64;

  uint8_t keyDown_[kKeyCount] = {};
  // A bit per key code down after the last step, and after the one before. The records are
  // stepped here alone and Clear only brings them to rest, so a key outside both is at rest.
  uint64_t downNow_[kWords] = {};
  uint64_t downBefore_[kWords] = {};
};

}  // namespace vrx
