// The mouse device of the input singleton: the three button records, the cursor position, the
// relative motion and the wheel notches of the frame.
#pragma once

#include <cstdint>

#include "core/input/input_records.h"

namespace vrx {

class MouseDevice {
 public:
  // Index of the button records: left, right, middle (input codes 256-258 in order).
  static constexpr int32_t kButtonCount = 3;

  MouseDevice() = default;
  MouseDevice(const MouseDevice&) = delete;
  MouseDevice& operator=(const MouseDevice&) = delete;
  virtual ~MouseDevice() = default;

  // Zeroes the button records, position, motion and wheel.
  virtual void Reset();
  virtual void Update(float dt) = 0;

  KeyRecord buttons[kButtonCount];
  InputVector position;  // client pixels of the main window
  InputVector motion;    // raw counts of this frame
  int32_t wheel = 0;     // notches of this frame
};

}  // namespace vrx
