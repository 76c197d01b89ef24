/*
 * Collects raw keyboard and mouse reports between frames and feeds them to the devices once per
 * frame. OnRawInput checks and sorts the reports into key flags and motion and wheel sums; Update
 * hands these to the devices, steps them through Input::Update, then empties the sums. GetKeyState
 * answers from the stepped records, adding keyboard aliases, wheel steps and side buttons, and
 * answers 0 while the window is inactive. Initialize must fill the device slots before input can
 * be read, and focus changes wipe the collected state.
 */
#include "core/input/steam/input_steam.h"

#include <cstring>
#include <new>

#include "core/input/input_key_tables.h"
#include "core/input/steam/joypad_device_steam.h"
#include "core/input/steam/keyboard_device_steam.h"
#include "core/input/steam/mouse_device_steam.h"
#include "platform/store/plat_store.h"

namespace vrx {
namespace {

constexpr char kJapaneseLayoutName[] = "00000411";
constexpr int32_t kKeyCodeCapsLock = 20;
constexpr uint16_t kNoKey = 255;

bool IsJapaneseLayout() {
  return std::strcmp(plat::input::GetKeyboardLayoutName(), kJapaneseLayoutName) == 0;
}

// Keypad keys arrive as navigation keys while Num Lock is off (and without the E0 prefix that
// the separate navigation keys carry); they get the keypad's own codes back.
int32_t KeypadCodeForNavigationKey(int32_t virtualKey) {
  static constexpr int32_t kKeypad[][2] = {
      {12, 101}, {33, 105}, {34, 99}, {35, 97}, {36, 103}, {37, 100},
      {38, 104}, {39, 102}, {40, 98}, {45, 96}, {46, 110},
  };
  for (const auto& pair : kKeypad) {
    if (pair[0] == virtualKey) return pair[1];
  }
  return -1;
}

// Keys that never reach a record: Print Screen, Pause, the Windows keys, Scroll Lock and the
// codes after it, and most of the system's own codes at the top of the range.
bool IsDroppedKey(int32_t code) {
  if (code == 44 || code == 19 || code == 91 || code == 92) return true;
  if (code >= 145 && code <= 150) return true;
  if (code >= 225 && code <= 245) return code != 226 && code != 229 && code != 231 && code != 232;
  return false;
}

// Picks a key code by position where the scan table knows the key, so make code 0x1E gives 65
// whatever letter the layout reports. Keys that the make code alone can't tell apart are settled
// before that lookup.
int32_t DecodeKeyCode(const plat::input::RawKeyboard& report) {
  const int32_t virtualKey = report.virtualKey;
  const bool e0 = (report.flags & plat::input::kRawKeyE0) != 0;
  // These two skip the position lookup so that IsDroppedKey still sees their own numbers and drops
  // them.
  if (virtualKey == 243 || virtualKey == 244) return virtualKey;
  // Virtual key 46 without the prefix is the keypad's key and gives 110; with the prefix it goes
  // on to the switch.
  if (!e0) {
    const int32_t keypad = KeypadCodeForNavigationKey(virtualKey);
    if (keypad >= 0) return keypad;
  }
  switch (virtualKey) {
    case 18:
      return e0 ? 165 : 164;
    case 17:
      return e0 ? 163 : 162;
    // Both Enter keys share make code 0x1C, which the table would turn into 13; the prefix tells
    // them apart.
    case 13:
      return e0 ? 152 : 13;
    // Keypad divide shares make code 0x35 with the key listed as 191, so it must not reach the
    // table.
    case 106:
    case 107:
    case 109:
    case 111:
      return virtualKey;
    default: {
      const int32_t byPosition = ScanCodeToVirtualKey(report.makeCode & 0xFF);
      return byPosition >= 0 ? byPosition : virtualKey;
    }
  }
}

}  // namespace

InputSteam::InputSteam() {
  confirmPadCode = kPadA;
  japaneseLayout = IsJapaneseLayout() ? 1 : 0;
  Clear();
}

// Slots already filled are kept, so a repeated call creates only the missing devices. A failed
// allocation leaves its slot null and its count 0, and the result is still 0.
int32_t InputSteam::Initialize() {
  storeInputActive = plat::store::IsRunning() ? 1 : 0;
  if (mouse == nullptr) {
    mouse = new (std::nothrow) MouseDeviceSteam();
    mouseCount = mouse != nullptr ? 1 : 0;
  }
  if (keyboard == nullptr) {
    keyboard = new (std::nothrow) KeyboardDeviceSteam();
    keyboardCount = keyboard != nullptr ? 1 : 0;
  }
  PadConfig::Profile* profile = nullptr;
  for (PadConfig::Profile& candidate : profiles) {
    if (std::strcmp(candidate.name.CStr(), PadConfig::kDefaultProfileName) == 0) {
      profile = &candidate;
      break;
    }
  }
  // If the profile can't be added, the pointer stays null and the pad keeps its default
  // sensitivities and has no keyboard aliases.
  if (profile == nullptr && profiles.Add(PadConfig::MakeDefaultProfile())) {
    profile = &profiles[profiles.GetCount() - 1];
  }
  if (pad == nullptr) {
    // The pad keeps this pointer into the profiles array, so that element must outlive it.
    pad = new (std::nothrow) JoypadDeviceSteam(padCount, profile);
    padCount = pad != nullptr ? 1 : 0;
  }
  if (storeInputActive) plat::store::InputInit(false);
  return 0;
}

int32_t InputSteam::Finalize() {
  DestroyDevices();
  if (storeInputActive) plat::store::InputShutdown();
  return 0;
}

int32_t InputSteam::Update(float dt) {
  // The devices take what was collected since the last frame before Input::Update steps them.
  if (keyboard != nullptr) static_cast<KeyboardDeviceSteam*>(keyboard)->SetKeyFlags(rawKeyDown);
  if (mouse != nullptr) {
    static_cast<MouseDeviceSteam*>(mouse)->SetFrameCounts(
        RawMouseCounts{motionX, motionY, wheelDelta, horizontalWheelDelta});
  }
  Input::Update(dt);
  // Motion and wheel are sums for one frame and start again from zero. rawKeyDown is a level, so
  // it stays until a break report or Clear.
  motionX = motionY = 0.0f;
  wheelDelta = horizontalWheelDelta = 0;
  const auto* steamPad = static_cast<const JoypadDeviceSteam*>(pad);
  padConnected = steamPad != nullptr && steamPad->connectionCountdown > 0 ? 1 : 0;
  return 0;
}

void InputSteam::Clear() {
  Input::Clear();
  wheelDelta = horizontalWheelDelta = 0;
  motionX = motionY = 0.0f;
  // A key still held through a Clear counts as up until another make report arrives for it.
  std::memset(rawKeyDown, 0, sizeof(rawKeyDown));
}

// Pad and alias states are joined bit by bit, so one answer can mix both sources: a pad button
// just released (8) and its alias key held (4) give 12.
uint8_t InputSteam::GetKeyState(int32_t code, bool includeKeyboardAlias) const {
  if (!windowActive) return 0;
  const bool alias = includeKeyboardAlias && keyboardMouseEnabled;
  // Mouse buttons also have keyboard-range numbers; 1, 2 and 4 are turned into 256, 257 and 258
  // before any lookup.
  if (code == kKeyMouseLeft) {
    code = kInputMouseLeft;
  } else if (code == kKeyMouseRight) {
    code = kInputMouseRight;
  } else if (code == kKeyMouseMiddle) {
    code = kInputMouseMiddle;
  }
  uint8_t state = GetDeviceState(code);
  if (alias && code >= kPadCodeFirst && code <= kPadCodeLast) {
    const int32_t key = GetProfileKeyForPadCode(code);
    // A blocked frame answers 0 from the keyboard whichever code reaches it.
    if (key < 0 || key >= kKeyCount || keyboard == nullptr || blocked) return state;
    return state | keyboard->keys[key].GetState();
  }
  const auto* steamMouse = static_cast<const MouseDeviceSteam*>(mouse);
  if (steamMouse != nullptr && code >= kInputWheelForward && code <= kInputWheelRight) {
    // The code's offset picks the record: 291 reads wheelDirections[2], and side button code 6
    // reads sideButtons[1].
    state |= steamMouse->wheelDirections[code - kInputWheelForward].GetState();
  } else if (steamMouse != nullptr && (code == kKeyMouseSide1 || code == kKeyMouseSide2)) {
    state |= steamMouse->sideButtons[code - kKeyMouseSide1].GetState();
  }
  return state;
}

bool InputSteam::HasPad() const { return padConnected != 0; }

bool InputSteam::AnyHeld(int32_t first, int32_t last) const {
  // Mouse buttons and pad codes answer as the devices do while the window is active: no other
  // rule of GetKeyState reaches them without the keyboard aliases.
  if (first < kInputMouseLeft || last > kPadCodeLast) return Input::AnyHeld(first, last);
  return windowActive && AnyDeviceHeld(first, last);
}

// With the default profile, code 265 is entry 2 and gives key 88. No pad, no profile or no entry
// gives -1, which GetKeyState takes as no alias.
int32_t InputSteam::GetProfileKeyForPadCode(int32_t code) const {
  if (pad == nullptr || pad->profile == nullptr) return -1;
  const int32_t entry = PadConfig::FindEntryForCode(code);
  return entry >= 0 ? pad->profile->entries[entry].keyboardKey : -1;
}

void InputSteam::OnRawInput(uint32_t kind, plat::input::RawInputHandle handle) {
  if (kind == plat::input::kRawInputSink) return;
  plat::input::RawInput record;
  const int32_t size = plat::input::GetRawInputData(handle, &record, sizeof(record));
  // A record whose size is not that of its type is not what it claims to be.
  if (size < 0 ||
      static_cast<uint32_t>(size) != plat::input::GetRawInputRecordSize(record.header.type)) {
    return;
  }
  if (record.header.type == plat::input::kRawInputTypeKeyboard) {
    OnRawKeyboard(record.data.keyboard);
  } else if (record.header.type == plat::input::kRawInputTypeMouse && windowActive) {
    OnRawMouse(record.data.mouse);
  }
}

void InputSteam::OnRawKeyboard(const plat::input::RawKeyboard& report) {
  if (!windowActive || report.virtualKey == kNoKey) return;
  const int32_t code = DecodeKeyCode(report);
  // Reports carry 16-bit key numbers; only 0-255 have records.
  if (code < 0 || code >= kKeyCount) return;
  if ((code == kKeyCodeCapsLock && japaneseLayout) || IsDroppedKey(code)) return;
  // Repeated make reports for a held key just store 1 again; the auto-repeat pulses come from
  // KeyRecord.
  rawKeyDown[code] = (report.flags & plat::input::kRawKeyBreak) != 0 ? 0 : 1;
}

void InputSteam::OnRawMouse(const plat::input::RawMouse& report) {
  // The field is unsigned but carries a signed wheel amount: 0xFF88 becomes -120. Without the
  // cast, backward turns would count as large forward ones.
  const int32_t wheelData = static_cast<int16_t>(report.buttonData);
  if (report.buttonFlags & plat::input::kRawMouseWheel) {
    wheelDelta += wheelData / plat::input::kWheelNotch;
  }
  if (report.buttonFlags & plat::input::kRawMouseHorizontalWheel) {
    horizontalWheelDelta += wheelData / plat::input::kWheelNotch;
  }
  // Several reports can arrive in one frame, so the counts are added up. Absolute positions are
  // not motion and are left out.
  if (report.flags == plat::input::kRawMouseMoveRelative) {
    motionX += static_cast<float>(report.lastX);
    motionY += static_cast<float>(report.lastY);
  }
}

// State is wiped on both gaining and losing focus, since a key released while another window is
// active may never be reported here. The block then makes the devices answer 0 for the next frame.
void InputSteam::OnActivateApp(bool active) {
  Clear();
  blockNextFrame = 1;
  windowActive = active ? 1 : 0;
}

// The Caps Lock rule follows the new layout at once; a zero handle leaves the keyboard device's
// layout as it was.
void InputSteam::OnInputLanguageChanged(plat::input::KeyboardLayout layout) {
  japaneseLayout = IsJapaneseLayout() ? 1 : 0;
  if (layout != 0 && keyboard != nullptr)
    static_cast<KeyboardDeviceSteam*>(keyboard)->layout = layout;
}

}  // namespace vrx
