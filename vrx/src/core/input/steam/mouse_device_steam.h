// The mouse of this platform: cursor position, the five buttons from the asynchronous button
// state, and the raw motion and wheel notches the input singleton collects between frames and
// hands over each frame, with a key record per wheel direction.
#pragma once

#include <cstdint>

#include "core/input/input_mouse_device.h"

namespace vrx {

// What the input singleton collected from raw mouse reports over one frame.
struct RawMouseCounts {
  float motionX = 0.0f;  // raw counts
  float motionY = 0.0f;
  int32_t wheel = 0;  // notches
  int32_t horizontalWheel = 0;
};

class MouseDeviceSteam : public MouseDevice {
 public:
  // Wheel records: forward, backward, left, right (input codes 289-292 in order).
  static constexpr int32_t kWheelDirectionCount = 4;
  static constexpr int32_t kSideButtonCount = 2;

  // Answers the cursor position in client pixels of the main window, false when there is none.
  using CursorPositionSource = bool (*)(InputVector* clientPosition);

  // Registers for raw mouse reports; a refusal is logged and the device works all the same.
  MouseDeviceSteam();

  // Takes the counts of the frame the next Update steps; each handover counts for one Update,
  // and an Update without one sees no motion and no wheel.
  void SetFrameCounts(const RawMouseCounts& counts) { frameCounts_ = counts; }

  // Zeroes what the base does plus the horizontal wheel, the counts handed over and the wheel
  // records; the side buttons keep their records.
  void Reset() override;
  void Update(float dt) override;

  // Installed by the window layer, which owns the main window; until then, and whenever it has
  // no answer, the position stays where it was.
  static void SetCursorPositionSource(CursorPositionSource source);

  int32_t horizontalWheel = 0;
  KeyRecord wheelDirections[kWheelDirectionCount];
  KeyRecord sideButtons[kSideButtonCount];

 private:
  RawMouseCounts frameCounts_;
};

}  // namespace vrx
