/*
 * Derives press, release, hold and auto-repeat bits from two successive frames, so Update must run
 * once per frame before GetState is read.
 */
#include "core/input/input_records.h"

namespace vrx {
namespace {

// Count of repeat intervals passed since the repeat delay, truncated toward zero.
int64_t RepeatPulses(float heldTime) {
  return static_cast<int64_t>((heldTime - kKeyRepeatDelay) / kKeyRepeatInterval);
}

}  // namespace

void KeyRecord::Update(bool isDown, float dt) {
  wasDown = down;
  prevHeldTime = heldTime;
  down = isDown ? 1 : 0;
  heldTime = isDown ? heldTime + dt : 0.0f;
  frameTime = dt;
}

uint8_t KeyRecord::GetState() const {
  if (!down) return wasDown ? kKeyStateReleased : 0;
  if (!wasDown) return kKeyStatePressed | kKeyStateRepeat | kKeyStateHeld;
  if (heldTime == 0.0f) return kKeyStateRepeat | kKeyStateHeld;
  if (heldTime <= kKeyRepeatDelay) return kKeyStateHeld;
  // A pulse falls on the frame that crosses an interval: going from 0.29 to 0.31 seconds raises
  // the count from 0 to 1.
  return RepeatPulses(heldTime) - RepeatPulses(prevHeldTime) > 0 ? kKeyStateRepeat | kKeyStateHeld
                                                                 : kKeyStateHeld;
}

}  // namespace vrx
