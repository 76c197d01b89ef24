// The record every digital input keeps frame by frame (keys, mouse buttons, wheel steps, pad
// buttons, stick directions), the state bits the input queries answer with, and the input codes
// that name every input in one numbering.
#pragma once

#include <cstdint>

namespace vrx {

// State bits of one input for the current frame.
inline constexpr uint8_t kKeyStatePressed = 1;   // went down this frame
inline constexpr uint8_t kKeyStateRepeat = 2;    // pressed, or an auto-repeat pulse, this frame
inline constexpr uint8_t kKeyStateHeld = 4;      // down this frame
inline constexpr uint8_t kKeyStateReleased = 8;  // went up this frame

// Auto-repeat: pulses start once an input has been held this long, then follow at this interval.
inline constexpr float kKeyRepeatDelay = 0.25f;
inline constexpr float kKeyRepeatInterval = 0.05f;

struct KeyRecord {
  uint8_t down = 0;
  uint8_t wasDown = 0;
  float heldTime = 0.0f;      // seconds held including this frame; 0 when up
  float prevHeldTime = 0.0f;  // heldTime of the frame before
  float frameTime = 0.0f;     // frame time of the last update

  // Steps the record by one frame with the input's new state.
  void Update(bool isDown, float dt);
  // The state bits for this frame.
  uint8_t GetState() const;
};

// A stick vector: x to the right, y downward.
struct InputVector {
  float x = 0.0f;
  float y = 0.0f;
};

// Input codes. 0-255 are keyboard keys numbered as Windows virtual keys (stored key bindings rely
// on these numbers), with the engine's own numbers for keys that have none.
inline constexpr int32_t kKeyCount = 256;
inline constexpr int32_t kKeyMouseLeft = 1;
inline constexpr int32_t kKeyMouseRight = 2;
inline constexpr int32_t kKeyMouseMiddle = 4;
inline constexpr int32_t kKeyMouseSide1 = 5;
inline constexpr int32_t kKeyMouseSide2 = 6;

inline constexpr int32_t kInputMouseLeft = 256;
inline constexpr int32_t kInputMouseRight = 257;
inline constexpr int32_t kInputMouseMiddle = 258;

// Pad codes: the direction pad, the logical buttons a pad profile assigns, the stick directions.
inline constexpr int32_t kPadCodeFirst = 259;
inline constexpr int32_t kPadUp = 259;
inline constexpr int32_t kPadRight = 260;
inline constexpr int32_t kPadDown = 261;
inline constexpr int32_t kPadLeft = 262;
// The face buttons by their place: top, right, bottom, left.
inline constexpr int32_t kPadY = 263;
inline constexpr int32_t kPadB = 264;
inline constexpr int32_t kPadA = 265;
inline constexpr int32_t kPadX = 266;
inline constexpr int32_t kPadLeftShoulder = 267;
inline constexpr int32_t kPadRightShoulder = 268;
inline constexpr int32_t kPadLeftTrigger = 269;
inline constexpr int32_t kPadRightTrigger = 270;
inline constexpr int32_t kPadLeftThumb = 271;
inline constexpr int32_t kPadRightThumb = 272;
inline constexpr int32_t kPadStart = 273;
inline constexpr int32_t kPadBack = 274;
inline constexpr int32_t kPadSpare1 = 275;
inline constexpr int32_t kPadSpare2 = 276;
inline constexpr int32_t kPadLeftStickUp = 281;  // then right, down, left
inline constexpr int32_t kPadRightStickUp = 285;
inline constexpr int32_t kPadCodeLast = 288;
inline constexpr int32_t kPadCodeCount = kPadCodeLast - kPadCodeFirst + 1;

inline constexpr int32_t kInputWheelForward = 289;
inline constexpr int32_t kInputWheelBackward = 290;
inline constexpr int32_t kInputWheelLeft = 291;
inline constexpr int32_t kInputWheelRight = 292;

}  // namespace vrx
