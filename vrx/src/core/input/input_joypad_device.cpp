/*
 * Shapes pad sticks, answers pad codes and runs the rumble envelope for the one device that stands
 * for every pad. Sensitivities become dead zones, ApplyStickDeadZone rescales a stick, and
 * UpdateStickDirections turns the merged sticks into key records that GetRecord serves beside the
 * buttons. StartVibration only arms an envelope; UpdateVibration has to be called with the frame
 * time to raise, fade and finally stop the motors. Sending is left to the platform through
 * ApplyVibration.
 */
#include "core/input/input_joypad_device.h"

#include <algorithm>
#include <cmath>

namespace vrx {
namespace {

// A stick counts as pushed in a direction beyond half its range.
constexpr float kStickDirectionThreshold = 0.5f;

}  // namespace

// Lower sensitivity widens the dead zone: 0.5 gives about 0.669, and 0 gives 1, where
// ApplyStickDeadZone answers zero for every stick.
float GetLeftStickDeadZone(float sensitivity) {
  return std::clamp((1.0f - sensitivity) * 0.661239624f + 0.338760406f, 0.0f, 1.0f);
}

float GetRightStickDeadZone(float sensitivity) {
  return std::clamp((1.0f - sensitivity) * 0.624985456f + 0.375014573f, 0.0f, 1.0f);
}

// Only the length changes, so the direction is kept. With a dead zone of 0.2, (0.6, 0) is scaled
// by 0.5 / 0.6 and becomes (0.5, 0).
InputVector ApplyStickDeadZone(InputVector stick, float deadZone) {
  const float length = std::sqrt(stick.x * stick.x + stick.y * stick.y);
  // Both guards keep the divisions below finite.
  if (!(length > 0.0f) || !(deadZone < 1.0f) || length < deadZone) return InputVector();
  const float scale = std::clamp((length - deadZone) / (1.0f - deadZone), 0.0f, 1.0f) / length;
  return InputVector{std::clamp(stick.x * scale, -1.0f, 1.0f),
                     std::clamp(stick.y * scale, -1.0f, 1.0f)};
}

JoypadDevice::JoypadDevice(int32_t padIndex, PadConfig::Profile* profile)
    : profile(profile), padIndex(padIndex) {
  if (profile != nullptr) {
    leftSensitivity = profile->leftSensitivity;
    rightSensitivity = profile->rightSensitivity;
  }
}

void JoypadDevice::UpdateVibration(float dt) {
  if (duration <= 0.0f) return;
  elapsed = std::min(elapsed + dt, duration);
  if (elapsed >= duration) {
    // A zero duration makes later calls return early, so the stopping strengths are sent once.
    duration = 0.0f;
    leftOutput = 0.0f;
    rightOutput = 0.0f;
  } else {
    float strength = 1.0f;
    if (fadeIn > 0.0f && elapsed < fadeIn) strength = std::clamp(elapsed / fadeIn, 0.0f, 1.0f);
    // Where the fades overlap, the fade-out value replaces the fade-in value. With duration 1 and
    // fadeOut 0.25 it begins at 0.75 and gives 0.5 at 0.875.
    if (fadeOut > 0.0f) {
      const float fadeStart = std::max(duration - fadeOut, 0.0f);
      if (elapsed >= fadeStart) {
        strength = 1.0f - std::clamp((elapsed - fadeStart) / fadeOut, 0.0f, 1.0f);
      }
    }
    leftOutput = strength * leftMotor;
    rightOutput = strength * rightMotor;
  }
  ApplyVibration();
}

uint8_t JoypadDevice::GetKeyState(int32_t code) const {
  const KeyRecord* record = GetRecord(code);
  return record != nullptr ? record->GetState() : 0;
}

const KeyRecord* JoypadDevice::GetRecord(int32_t code) const {
  if (code >= kPadLeftStickUp && code <= kPadCodeLast) return &stickDirections[code - kPadLeftStickUp];
  if (code >= kPadCodeFirst && code < kPadLeftStickUp) return &buttons[code - kPadCodeFirst];
  return nullptr;
}

void JoypadDevice::StartVibration(float left, float right, float seconds, float fadeInSeconds,
                                  float fadeOutSeconds) {
  leftMotor = left;
  rightMotor = right;
  duration = std::max(seconds, GetMinimumVibrationTime());
  fadeIn = fadeInSeconds;
  fadeOut = fadeOutSeconds;
  elapsed = 0.0f;
  // Zero goes out first; the requested strengths reach the pads from the next UpdateVibration on.
  leftOutput = 0.0f;
  rightOutput = 0.0f;
  ApplyVibration();
}

void JoypadDevice::Clear() {
  for (KeyRecord& button : buttons) button = KeyRecord();
  for (KeyRecord& direction : stickDirections) direction = KeyRecord();
  rawLeftStick = rawRightStick = leftStick = rightStick = InputVector();
  leftTrigger = rightTrigger = 0.0f;
  // This has to be read before ClearVibration, which zeroes all three values.
  const bool vibrating = duration > 0.0f || leftOutput != 0.0f || rightOutput != 0.0f;
  ClearVibration();
  if (vibrating) ApplyVibration();
}

void JoypadDevice::ClearVibration() {
  leftMotor = rightMotor = duration = fadeIn = fadeOut = elapsed = 0.0f;
  leftOutput = rightOutput = 0.0f;
}

void JoypadDevice::UpdateStickDirections(float dt) {
  const InputVector* sticks[2] = {&leftStick, &rightStick};
  for (int32_t side = 0; side < 2; ++side) {
    const InputVector& stick = *sticks[side];
    // Four records per stick; a diagonal push can hold two of them at once.
    KeyRecord* directions = stickDirections + side * 4;
    directions[0].Update(stick.y < -kStickDirectionThreshold, dt);
    directions[1].Update(stick.x > kStickDirectionThreshold, dt);
    directions[2].Update(stick.y > kStickDirectionThreshold, dt);
    directions[3].Update(stick.x < -kStickDirectionThreshold, dt);
  }
}

}  // namespace vrx
