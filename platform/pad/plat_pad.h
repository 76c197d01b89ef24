// Stand-in for the game-pad interface: four user slots whose state tests set, and, while a test
// switches recording on, a log of the motor speeds sent to them (the engine sends them every
// frame, so nothing is kept otherwise). Button bits and value ranges are those the engine's pad
// code and stored bindings rely on. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::pad {

inline constexpr uint32_t kMaxUsers = 4;

// Button bits of PadState::buttons.
inline constexpr uint16_t kButtonDpadUp = 0x0001;
inline constexpr uint16_t kButtonDpadDown = 0x0002;
inline constexpr uint16_t kButtonDpadLeft = 0x0004;
inline constexpr uint16_t kButtonDpadRight = 0x0008;
inline constexpr uint16_t kButtonStart = 0x0010;
inline constexpr uint16_t kButtonBack = 0x0020;
inline constexpr uint16_t kButtonLeftThumb = 0x0040;
inline constexpr uint16_t kButtonRightThumb = 0x0080;
inline constexpr uint16_t kButtonLeftShoulder = 0x0100;
inline constexpr uint16_t kButtonRightShoulder = 0x0200;
inline constexpr uint16_t kButtonA = 0x1000;
inline constexpr uint16_t kButtonB = 0x2000;
inline constexpr uint16_t kButtonX = 0x4000;
inline constexpr uint16_t kButtonY = 0x8000;

// Triggers run 0-255, stick axes -32768 to 32767 with y positive upward.
struct PadState {
  uint16_t buttons = 0;
  uint8_t leftTrigger = 0;
  uint8_t rightTrigger = 0;
  int16_t thumbLX = 0;
  int16_t thumbLY = 0;
  int16_t thumbRX = 0;
  int16_t thumbRY = 0;
};

// Motor speeds, 0-65535: the left motor is the low-frequency one.
struct Vibration {
  uint16_t leftMotorSpeed = 0;
  uint16_t rightMotorSpeed = 0;
};

// The state of a user slot. False when the slot has no pad or the user is out of range.
bool GetState(uint32_t user, PadState* out);

// Sends motor speeds to a user slot. False when the slot has no pad or the user is out of range;
// while recording, every call is logged all the same.
bool SetState(uint32_t user, const Vibration& vibration);

// Test hooks.
struct VibrationCall {
  uint32_t user = 0;
  Vibration vibration;
};
// Switches the vibration log on or off (off at start and after a reset); switching it off empties
// it.
void SetRecordingForTests(bool on);
void SetConnectedForTests(uint32_t user, bool connected);
// Sets the state and connects the slot.
void SetStateForTests(uint32_t user, const PadState& state);
std::vector<VibrationCall> GetVibrationLogForTests();
void ClearVibrationLogForTests();
// Disconnects every slot, zeroes the states, empties the log and switches recording off.
void ResetPadsForTests();

}  // namespace plat::pad
