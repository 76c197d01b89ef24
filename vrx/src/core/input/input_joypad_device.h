// The pad device of the input singleton. One device stands for every connected pad together:
// merged button records for the pad codes, stick-direction records, the processed sticks and
// triggers, and the vibration envelope of the active pad. Also the stick dead-zone processing.
#pragma once

#include <cstdint>

#include "core/input/input_pad_config.h"
#include "core/input/input_records.h"

namespace vrx {

// Kinds of pad, for the button glyph family.
inline constexpr int32_t kPadTypePlayStation4 = 0;
inline constexpr int32_t kPadTypePlayStation5 = 1;
inline constexpr int32_t kPadTypeSwitch = 2;
inline constexpr int32_t kPadTypeXbox = 3;  // also any other pad
inline constexpr int32_t kPadTypeSteamDeck = 4;

// Dead zone of the left or right stick at a profile sensitivity (1.0 gives 0.338760406 and
// 0.375014573), within [0, 1].
float GetLeftStickDeadZone(float sensitivity);
float GetRightStickDeadZone(float sensitivity);

// A raw stick vector with its dead zone taken out and the rest stretched to full length: zero
// inside the dead zone, components within [-1, 1]. A zero vector or a dead zone of 1 gives zero.
InputVector ApplyStickDeadZone(InputVector stick, float deadZone);

class JoypadDevice {
 public:
  static constexpr int32_t kStickDirectionCount = 8;

  JoypadDevice(int32_t padIndex, PadConfig::Profile* profile);
  JoypadDevice(const JoypadDevice&) = delete;
  JoypadDevice& operator=(const JoypadDevice&) = delete;
  virtual ~JoypadDevice() = default;

  virtual float GetMinimumVibrationTime() const { return 0.3f; }
  virtual void Update(float dt) = 0;
  virtual int32_t GetPadType() const { return kPadTypeXbox; }
  // Advances the vibration envelope and sends the new strengths.
  virtual void UpdateVibration(float dt);
  // Sends the current strengths to the pads.
  virtual void ApplyVibration() = 0;

  // State bits of a pad code (259-288); 0 for any other code.
  uint8_t GetKeyState(int32_t code) const;
  // The record of a pad code (259-288); null for any other code.
  const KeyRecord* GetRecord(int32_t code) const;

  // Starts a vibration of the given strengths (0-1) lasting at least the minimum vibration time,
  // fading in and out over the given seconds.
  void StartVibration(float left, float right, float seconds, float fadeInSeconds,
                      float fadeOutSeconds);

  // Zeroes the buttons, stick directions, sticks, triggers and vibration. A vibration still
  // running is stopped on the pads too, so no motor keeps turning with nothing to stop it.
  void Clear();

  PadConfig::Profile* profile;
  int32_t padIndex;
  KeyRecord buttons[kPadCodeCount];  // by code - 259; 281-288 answer from stickDirections
  KeyRecord stickDirections[kStickDirectionCount];  // left up, right, down, left; then right stick
  InputVector rawLeftStick;                         // unprocessed values of the last pad polled
  InputVector rawRightStick;
  InputVector leftStick;  // processed and merged over every pad
  InputVector rightStick;
  float leftDeadZone = 0.0f;
  float rightDeadZone = 0.0f;
  float leftSensitivity = 1.0f;
  float rightSensitivity = 1.0f;
  float leftTrigger = 0.0f;  // 0-1
  float rightTrigger = 0.0f;

  // Vibration: requested strengths (0-1), length in seconds (0: none), fades, time run, and the
  // current strengths.
  float leftMotor = 0.0f;
  float rightMotor = 0.0f;
  float duration = 0.0f;
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  float elapsed = 0.0f;
  float leftOutput = 0.0f;
  float rightOutput = 0.0f;

 protected:
  void ClearVibration();
  // Steps the stick-direction records from the merged sticks.
  void UpdateStickDirections(float dt);
};

// The pad family of the platform's pad interface; it adds nothing of its own.
class JoypadDeviceXInput : public JoypadDevice {
 public:
  using JoypadDevice::JoypadDevice;
};

}  // namespace vrx
