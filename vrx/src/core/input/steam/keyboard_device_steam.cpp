#include "core/input/steam/keyboard_device_steam.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/input/input_key_tables.h"
#include "platform/input/plat_raw_input.h"

namespace vrx {
namespace {

constexpr uint32_t kBackslash = 92;
constexpr int32_t kScanCodeBackslashKey = 0x7D;
constexpr int32_t kKeyCodeBackslashAt7D = 151;
constexpr int32_t kKeyCodeBackslash = 220;

// Keys that name no physical key and never count as down.
bool IsAlwaysUp(int32_t code) { return code == 243 || code == 244; }

// Keys whose code is already what every layout prints: Caps Lock, the digits and the keypad.
bool IsLayoutIndependent(int32_t code) {
  return code == 20 || (code >= 48 && code <= 57) || (code >= 96 && code <= 111);
}

}  // namespace

KeyboardDeviceSteam::KeyboardDeviceSteam() {
  const plat::input::RawInputDevice device{plat::input::kUsagePageGenericDesktop,
                                           plat::input::kUsageKeyboard, 0, 0};
  if (!plat::input::RegisterRawInputDevices(&device, 1)) {
    VRX_LOG(3, "RegisterRawInputDevices failed.");
  }
}

void KeyboardDeviceSteam::SetKeyFlags(const uint8_t (&keyDown)[kKeyCount]) {
  std::memcpy(keyDown_, keyDown, sizeof(keyDown_));
}

void KeyboardDeviceSteam::Update(float dt) {
  for (int32_t code = 0; code < kKeyCount - 1; ++code) {
    keys[code].Update(!IsAlwaysUp(code) && keyDown_[code] != 0, dt);
  }
}

int32_t KeyboardDeviceSteam::GetLayoutKeyCode(int32_t code) const {
  if (IsLayoutIndependent(code)) return code;
  int32_t scan = VirtualKeyToScanCode(code);
  if (scan < 0) {
    scan = static_cast<int32_t>(plat::input::MapVirtualKey(
        static_cast<uint32_t>(code), plat::input::kMapVirtualKeyToScanCodeEx, layout));
  }
  const uint32_t virtualKey = plat::input::MapVirtualKey(
      static_cast<uint32_t>(scan), plat::input::kMapScanCodeToVirtualKeyEx, layout);
  if (virtualKey == 0) return code;
  const uint32_t character =
      plat::input::MapVirtualKey(virtualKey, plat::input::kMapVirtualKeyToChar, layout) & 0xFFFF;
  if (character == kBackslash) {
    return scan == kScanCodeBackslashKey ? kKeyCodeBackslashAt7D : kKeyCodeBackslash;
  }
  const int32_t keyCode = LayoutCharToKeyCode(character);
  return keyCode >= 0 ? keyCode : static_cast<int32_t>(virtualKey);
}

}  // namespace vrx
