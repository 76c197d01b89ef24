/*
 * Update refreshes the devices, then works out which kind was used last, and only then applies a
 * requested block. Key and button queries go through DeviceRecord, which maps a code range to a
 * device and gives null when that device is absent or may not answer. Stick and mouse motion
 * getters read the devices directly and do not look at `blocked`.
 */
#include "core/input/input.h"

namespace vrx {
namespace {

// A raw stick pushed further than this (squared length) counts as pad activity.
constexpr float kStickActivityThreshold = 0.1f;

// Lives as long as the program, so the stick getters can return a reference to it when there is no
// pad.
const InputVector kZeroVector;

}  // namespace

Input::~Input() {
  DestroyDevices();
  profiles.Clear();
}

int32_t Input::Update(float dt) {
  if (keyboard != nullptr) keyboard->Update(dt);
  if (mouse != nullptr) mouse->Update(dt);
  if (pad != nullptr) pad->Update(dt);
  // Cleared before the detection below, which would otherwise see no held keys. The new block is
  // set after it, so a blocked frame still updates the last device. Each request lasts until the
  // next Update.
  blocked = 0;
  UpdateLastInputDevice();
  if (blockNextFrame) {
    blocked = 1;
    blockNextFrame = 0;
  }
  return 0;
}

void Input::Clear() {
  if (keyboard != nullptr) keyboard->Clear();
  if (mouse != nullptr) mouse->Reset();
  if (pad != nullptr) pad->Clear();
}

uint8_t Input::GetKeyState(int32_t code, bool) const { return GetDeviceState(code); }

const InputVector& Input::GetLeftStick() const {
  return pad != nullptr ? pad->leftStick : kZeroVector;
}

const InputVector& Input::GetRightStick() const {
  return pad != nullptr ? pad->rightStick : kZeroVector;
}

bool Input::HasPad() const { return pad != nullptr; }

InputVector Input::GetMouseMotion() const {
  // With keyboard and mouse disabled, motion still gets through as long as no pad exists.
  if (mouse == nullptr || (!keyboardMouseEnabled && HasPad())) return InputVector();
  return mouse->motion;
}

uint8_t Input::GetDeviceState(int32_t code) const {
  if (blocked) return 0;
  const KeyRecord* record = DeviceRecord(code, keyboardMouseEnabled || keyboardOverride || !HasPad());
  return record != nullptr ? record->GetState() : 0;
}

// `keyboardMouseAnswer` gates keyboard and mouse codes alone; pad codes ignore it. The record
// belongs to its device, so the pointer must not outlive DestroyDevices.
const KeyRecord* Input::DeviceRecord(int32_t code, bool keyboardMouseAnswer) const {
  if (code >= 0 && code < kKeyCount) {
    return keyboard != nullptr && keyboardMouseAnswer ? &keyboard->keys[code] : nullptr;
  }
  if (code >= kInputMouseLeft && code <= kInputMouseMiddle) {
    return mouse != nullptr && keyboardMouseAnswer ? &mouse->buttons[code - kInputMouseLeft] : nullptr;
  }
  if (code >= kPadCodeFirst && code <= kPadCodeLast) {
    return pad != nullptr ? pad->GetRecord(code) : nullptr;
  }
  return nullptr;
}

// Both ends are included. The gate is worked out once because it cannot change during the loop.
bool Input::AnyDeviceHeld(int32_t first, int32_t last) const {
  if (blocked) return false;
  const bool keyboardMouseAnswer = keyboardMouseEnabled || keyboardOverride || !HasPad();
  for (int32_t code = first; code <= last; ++code) {
    // A record answers the held bit exactly while it is down.
    const KeyRecord* record = DeviceRecord(code, keyboardMouseAnswer);
    if (record != nullptr && record->down) return true;
  }
  return false;
}

void Input::UpdateLastInputDevice() {
  if (!keyboardMouseEnabled) {
    lastInputDevice = kLastInputPad;
    return;
  }
  int32_t device = -1;
  if (mouse != nullptr &&
      (mouse->motion.x != 0.0f || mouse->motion.y != 0.0f || mouse->wheel != 0)) {
    device = kLastInputKeyboardMouse;
  }
  if (device < 0 && AnyHeld(kInputMouseLeft, kInputMouseMiddle)) device = kLastInputKeyboardMouse;
  if (device < 0 && keyboard != nullptr && !blocked && (keyboardMouseEnabled || !HasPad()) && keyboard->AnyDown()) {
    device = kLastInputKeyboardMouse;
  }

  const InputVector left = pad != nullptr ? pad->rawLeftStick : InputVector();
  const InputVector right = pad != nullptr ? pad->rawRightStick : InputVector();
  // Squared lengths avoid a root: a stick at (0.3, 0.2) gives 0.13 and counts, while (0.3, 0)
  // gives 0.09 and does not.
  const bool padActive = left.x * left.x + left.y * left.y > kStickActivityThreshold ||
                         right.x * right.x + right.y * right.y > kStickActivityThreshold;
  // Tested last, so the pad wins when both kinds are active in one frame.
  if (padActive || AnyHeld(kPadCodeFirst, kPadCodeLast)) device = kLastInputPad;

  // With no activity the earlier answer stands.
  if (device >= 0) lastInputDevice = device;
}

bool Input::AnyHeld(int32_t first, int32_t last) const {
  for (int32_t code = first; code <= last; ++code) {
    if (GetKeyState(code, false) & kKeyStateHeld) return true;
  }
  return false;
}

// Nulling each pointer makes a second call harmless and lets the getters fall back to their
// no-device answers.
void Input::DestroyDevices() {
  delete keyboard;
  keyboard = nullptr;
  keyboardCount = 0;
  delete mouse;
  mouse = nullptr;
  mouseCount = 0;
  delete pad;
  pad = nullptr;
  padCount = 0;
}

}  // namespace vrx
