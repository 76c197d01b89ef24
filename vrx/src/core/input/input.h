// The framework's input singleton. It owns one keyboard, one mouse and one pad device, steps them
// once per frame, and answers every input query through GetKeyState: one byte of state bits for
// one input code, whether the code names a key, a mouse button, a wheel step, a pad button or a
// stick direction.
#pragma once

#include <cstdint>

#include "core/input/input_joypad_device.h"
#include "core/input/input_keyboard_device.h"
#include "core/input/input_mouse_device.h"
#include "core/input/input_pad_config.h"
#include "core/input/input_records.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"

namespace vrx {

// Values of Input::lastInputDevice.
inline constexpr int32_t kLastInputKeyboardMouse = 0;
inline constexpr int32_t kLastInputPad = 1;

class Input : public Singleton<Input> {
 public:
  static constexpr uint32_t kMaxProfiles = 64;

  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  // Destroys whatever devices are still held, then the profiles.
  ~Input() override;

  // Both answer 0 on success.
  virtual int32_t Initialize() = 0;
  virtual int32_t Finalize() = 0;
  // Steps every device by one frame of dt seconds. Answers 0.
  virtual int32_t Update(float dt);
  // Forgets every key, button, wheel and stick state.
  virtual void Clear();
  virtual uint8_t GetKeyState(int32_t code, bool includeKeyboardAlias) const;
  virtual const InputVector& GetLeftStick() const;
  virtual const InputVector& GetRightStick() const;
  virtual bool HasPad() const;

  // The mouse motion of this frame in raw counts; zero without a mouse, or while keyboard and
  // mouse are switched off and a pad is present.
  InputVector GetMouseMotion() const;

  // Device slots, filled by Initialize and emptied by Finalize.
  KeyboardDevice* keyboard = nullptr;
  int32_t keyboardCount = 0;
  MouseDevice* mouse = nullptr;
  int32_t mouseCount = 0;
  JoypadDevice* pad = nullptr;
  int32_t padCount = 0;

  // Pad code of the confirm button (264 or 265); the cancel button is the other one.
  int32_t confirmPadCode = kPadB;
  uint8_t blocked = 0;         // every device answers 0 this frame
  uint8_t blockNextFrame = 0;  // becomes `blocked` for the next frame
  uint8_t keyboardMouseEnabled = 1;
  // While set, keys and mouse buttons answer even with keyboard and mouse switched off (a menu
  // waiting for the key to bind).
  uint8_t keyboardOverride = 0;
  int32_t lastInputDevice = kLastInputPad;
  FixedArray<PadConfig::Profile, kMaxProfiles> profiles;

 protected:
  // The answer of the devices alone, without any of the platform's extra rules.
  uint8_t GetDeviceState(int32_t code) const;
  // Whether GetDeviceState has the held bit for some code of [first, last].
  bool AnyDeviceHeld(int32_t first, int32_t last) const;
  void UpdateLastInputDevice();
  // Whether GetKeyState(code, false) has the held bit for some code of [first, last].
  virtual bool AnyHeld(int32_t first, int32_t last) const;
  void DestroyDevices();

 private:
  // The record GetDeviceState answers with for the code; null when it answers 0.
  const KeyRecord* DeviceRecord(int32_t code, bool keyboardMouseAnswer) const;
};

}  // namespace vrx
