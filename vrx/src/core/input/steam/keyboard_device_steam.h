// The keyboard of this platform: key records stepped from the make/break flags the input
// singleton collects from raw keyboard reports, and the key a layout prints, for glyphs.
#pragma once

#include <cstdint>

#include "core/input/input_keyboard_device.h"
#include "platform/input/plat_keyboard_layout.h"

namespace vrx {

class InputSteam;

class KeyboardDeviceSteam : public KeyboardDevice {
 public:
  // Registers for raw keyboard reports; a refusal is logged and the device works all the same.
  // `owner` supplies the make/break flags and outlives the device.
  explicit KeyboardDeviceSteam(const InputSteam* owner);

  void Update(float dt) override;
  // The code of what `layout` prints on the key of `code`: letters and most punctuation keys are
  // named by their position, so Q on a layout that prints A there answers A (65).
  int32_t GetLayoutKeyCode(int32_t code) const override;

  // The layout to translate with; 0 follows the thread's current layout.
  plat::input::KeyboardLayout layout = 0;

 private:
  const InputSteam* owner_;
};

}  // namespace vrx
