#include "core/input/input.h"

namespace vrx {
namespace {

// A raw stick pushed further than this (squared length) counts as pad activity.
constexpr float kStickActivityThreshold = 0.1f;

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
  if (mouse == nullptr || (!keyboardMouseEnabled && HasPad())) return InputVector();
  return mouse->motion;
}

uint8_t Input::GetDeviceState(int32_t code) const {
  if (blocked) return 0;
  const bool keyboardMouseAnswer = keyboardMouseEnabled || keyboardOverride || !HasPad();
  if (code >= 0 && code < kKeyCount) {
    return keyboard != nullptr && keyboardMouseAnswer ? keyboard->keys[code].GetState() : 0;
  }
  if (code >= kInputMouseLeft && code <= kInputMouseMiddle) {
    return mouse != nullptr && keyboardMouseAnswer
               ? mouse->buttons[code - kInputMouseLeft].GetState()
               : 0;
  }
  if (code >= kPadCodeFirst && code <= kPadCodeLast) {
    return pad != nullptr ? pad->GetKeyState(code) : 0;
  }
  return 0;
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
  for (int32_t code = kInputMouseLeft; device < 0 && code <= kInputMouseMiddle; ++code) {
    if (GetKeyState(code, false) & kKeyStateHeld) device = kLastInputKeyboardMouse;
  }
  if (device < 0 && keyboard != nullptr && !blocked && (keyboardMouseEnabled || !HasPad())) {
    for (const KeyRecord& key : keyboard->keys) {
      if (key.down) {
        device = kLastInputKeyboardMouse;
        break;
      }
    }
  }

  const InputVector left = pad != nullptr ? pad->rawLeftStick : InputVector();
  const InputVector right = pad != nullptr ? pad->rawRightStick : InputVector();
  bool padActive = left.x * left.x + left.y * left.y > kStickActivityThreshold ||
                   right.x * right.x + right.y * right.y > kStickActivityThreshold;
  for (int32_t code = kPadCodeFirst; !padActive && code <= kPadCodeLast; ++code) {
    padActive = (GetKeyState(code, false) & kKeyStateHeld) != 0;
  }
  if (padActive) device = kLastInputPad;

  if (device >= 0) lastInputDevice = device;
}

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
