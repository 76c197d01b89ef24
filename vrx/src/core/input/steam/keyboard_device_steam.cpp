#include "core/input/steam/keyboard_device_steam.h"

#include <algorithm>
#include <bit>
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
  // The last code has no key and is never stepped.
  constexpr int32_t kStepped = kKeyCount - 1;
  for (int32_t word = 0; word < kWords; ++word) {
    const int32_t base = word * 64;
    uint64_t down = 0;
    for (int32_t chunk = 0; chunk < 8; ++chunk) {
      uint64_t flags = 0;
      std::memcpy(&flags, keyDown_ + base + chunk * 8, sizeof(flags));
      if (flags == 0) continue;
      for (int32_t byte = 0; byte < 8; ++byte) {
        const int32_t bit = chunk * 8 + byte;
        const int32_t code = base + bit;
        if (keyDown_[code] != 0 && !IsAlwaysUp(code) && code < kStepped) down |= uint64_t{1} << bit;
      }
    }
    const int32_t count = std::min(64, kStepped - base);
    // A record at rest stepped up stays at rest: only its frame time changes.
    const uint64_t busy = down | downNow_[word] | downBefore_[word];
    if (busy == 0) {
      for (int32_t bit = 0; bit < count; ++bit) keys[base + bit].frameTime = dt;
    } else {
      for (int32_t bit = 0; bit < count; ++bit) {
        if ((busy >> bit) & 1) {
          keys[base + bit].Update(((down >> bit) & 1) != 0, dt);
        } else {
          keys[base + bit].frameTime = dt;
        }
      }
    }
    downBefore_[word] = downNow_[word];
    downNow_[word] = down;
  }
}

bool KeyboardDeviceSteam::AnyDown() const {
  // Only a key down at the last step can be down now; Clear may have let it go since.
  for (int32_t word = 0; word < kWords; ++word) {
    for (uint64_t bits = downNow_[word]; bits != 0; bits &= bits - 1) {
      if (keys[word * 64 + std::countr_zero(bits)].down) return true;
    }
  }
  return false;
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
