// The input singleton of this platform: keyboard and mouse from raw input delivered by the window
// procedure, mouse position and buttons from the cursor and button state, pads from the pad
// interface. Adds the rules of its queries: nothing answers while the application is inactive,
// mouse buttons also answer as key codes 1, 2 and 4, pad codes may be satisfied by their keyboard
// aliases, and the wheel and side buttons answer whatever else is blocked. Only this class fills
// the device slots, always with its own devices, so it reaches them as their own types.
#pragma once

#include <cstdint>

#include "core/input/input.h"
#include "platform/input/plat_keyboard_layout.h"
#include "platform/input/plat_raw_input.h"

namespace vrx {

class InputSteam : public Input {
 public:
  InputSteam();

  // Creates the mouse, keyboard and pad devices (adding the default pad profile when missing)
  // and, while the store runs, starts its controller interface. Answers 0.
  int32_t Initialize() override;
  // Destroys the devices and, when Initialize started it, stops the store's controller
  // interface. Answers 0.
  int32_t Finalize() override;
  int32_t Update(float dt) override;
  void Clear() override;
  uint8_t GetKeyState(int32_t code, bool includeKeyboardAlias) const override;
  bool HasPad() const override;

  // The keyboard key that stands in for a pad code in the pad's profile, -1 for none.
  int32_t GetProfileKeyForPadCode(int32_t code) const;

  // Entry points of the window procedure.
  // An input message: `kind` says foreground or sink, `handle` names its record.
  void OnRawInput(uint32_t kind, plat::input::RawInputHandle handle);
  // One raw keyboard report: remembers make or break for its key code.
  void OnRawKeyboard(const plat::input::RawKeyboard& report);
  // The application became active or inactive.
  void OnActivateApp(bool active);
  // The thread's keyboard layout changed to `layout`.
  void OnInputLanguageChanged(plat::input::KeyboardLayout layout);

  // Collected between frames and zeroed by every Update.
  int32_t wheelDelta = 0;            // notches
  int32_t horizontalWheelDelta = 0;  // notches
  float motionX = 0.0f;              // raw counts
  float motionY = 0.0f;
  // The last make (1) or break (0) seen for each key code.
  uint8_t rawKeyDown[kKeyCount] = {};
  uint8_t storeInputActive = 0;  // the store was running at Initialize
  uint8_t japaneseLayout = 0;
  uint8_t windowActive = 1;
  uint8_t padConnected = 1;  // some pad was connected within the last few frames

 private:
  void OnRawMouse(const plat::input::RawMouse& report);

 protected:
  bool AnyHeld(int32_t first, int32_t last) const override;
};

}  // namespace vrx
