/*
 * Steps the mouse once per frame from three sources: an installed callback for the cursor, the
 * asynchronous key state for the buttons, and the handed-over raw counts for motion and wheel. The
 * counts must be handed over before Update, which consumes them.
 */
#include "core/input/steam/mouse_device_steam.h"

#include <atomic>

#include "core/debug/debug_print.h"
#include "platform/input/plat_raw_input.h"

namespace vrx {
namespace {

// Shared by all instances. The release store pairs with the acquire load in Update, so what the
// installer wrote beforehand is visible to the callback.
std::atomic<MouseDeviceSteam::CursorPositionSource> g_cursorSource{nullptr};

bool IsButtonDown(int32_t virtualKey) {
  // The top bit means down at this moment; the other bits are ignored.
  return (plat::input::GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

}  // namespace

MouseDeviceSteam::MouseDeviceSteam() {
  const plat::input::RawInputDevice device{plat::input::kUsagePageGenericDesktop,
                                           plat::input::kUsageMouse, 0, 0};
  if (!plat::input::RegisterRawInputDevices(&device, 1)) {
    VRX_LOG(3, "RegisterRawInputDevices failed.");
  }
}

void MouseDeviceSteam::Reset() {
  MouseDevice::Reset();
  horizontalWheel = 0;
  frameCounts_ = RawMouseCounts();
  for (KeyRecord& direction : wheelDirections) direction = KeyRecord();
}

void MouseDeviceSteam::Update(float dt) {
  if (CursorPositionSource source = g_cursorSource.load(std::memory_order_acquire)) {
    // A local, so a source that answers false cannot disturb position.
    InputVector clientPosition;
    if (source(&clientPosition)) position = clientPosition;
  }
  buttons[0].Update(IsButtonDown(kKeyMouseLeft), dt);
  buttons[1].Update(IsButtonDown(kKeyMouseRight), dt);
  buttons[2].Update(IsButtonDown(kKeyMouseMiddle), dt);
  sideButtons[0].Update(IsButtonDown(kKeyMouseSide1), dt);
  sideButtons[1].Update(IsButtonDown(kKeyMouseSide2), dt);
  motion = InputVector{frameCounts_.motionX, frameCounts_.motionY};
  wheel = frameCounts_.wheel;
  horizontalWheel = frameCounts_.horizontalWheel;
  frameCounts_ = RawMouseCounts();
  // Directions follow the frame's net count: one notch forward and one back cancel to 0 and press
  // neither record.
  wheelDirections[0].Update(wheel > 0, dt);
  wheelDirections[1].Update(wheel < 0, dt);
  wheelDirections[2].Update(horizontalWheel < 0, dt);
  wheelDirections[3].Update(horizontalWheel > 0, dt);
}

void MouseDeviceSteam::SetCursorPositionSource(CursorPositionSource source) {
  g_cursorSource.store(source, std::memory_order_release);
}

}  // namespace vrx
