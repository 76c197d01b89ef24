/*
 * Polls the user slots once per frame and folds the connected ones into a single set of buttons,
 * sticks and triggers. Update first steps each connected user's own records and counts that user's
 * activity, then merges the records, and only then picks the active user, because the store
 * handle, the pad kind and the vibration target all follow from that choice. With no pad connected
 * it steps everything towards rest instead and runs down the connection countdown.
 */
#include "core/input/steam/joypad_device_steam.h"

#include <algorithm>
#include <cmath>

#include "platform/pad/plat_pad.h"
#include "platform/store/plat_store.h"

namespace vrx {
namespace {

constexpr float kStickAxisRange = 32767.0f;
constexpr float kTriggerRange = 255.0f;
// A trigger counts as a pressed button above this value.
constexpr uint8_t kTriggerButtonThreshold = 30;
constexpr float kMotorSpeedRange = 65535.0f;

bool IsPhysicalButtonDown(const plat::pad::PadState& state, int32_t button) {
  // Indexed by the profile's button number, so the order here must match that numbering. The
  // triggers have no bit and are handled in the switch; a negative number reads as up.
  static constexpr uint16_t kButtonBits[] = {
      plat::pad::kButtonA,
      plat::pad::kButtonB,
      plat::pad::kButtonX,
      plat::pad::kButtonY,
      plat::pad::kButtonLeftShoulder,
      plat::pad::kButtonRightShoulder,
      plat::pad::kButtonBack,
      plat::pad::kButtonStart,
      plat::pad::kButtonLeftThumb,
      plat::pad::kButtonRightThumb,
  };
  switch (button) {
    case PadConfig::kButtonLeftTrigger:
      // The comparison is strict: a trigger value of 30 is still up, 31 is down.
      return state.leftTrigger > kTriggerButtonThreshold;
    case PadConfig::kButtonRightTrigger:
      return state.rightTrigger > kTriggerButtonThreshold;
    default:
      return button >= 0 && button < PadConfig::kButtonLeftTrigger &&
             (state.buttons & kButtonBits[button]) != 0;
  }
}

float LengthSquared(const InputVector& v) { return v.x * v.x + v.y * v.y; }

// Adds one pad's processed stick to the sum and keeps the strongest single one.
void AddStick(const InputVector& stick, InputVector& sum, InputVector& best, int32_t& activity) {
  sum.x += stick.x;
  sum.y += stick.y;
  // Strictly greater, so of two equally strong sticks the lower user's is kept.
  if (LengthSquared(stick) > LengthSquared(best)) best = stick;
  if (stick.x != 0.0f || stick.y != 0.0f) ++activity;
}

// Pads pushed the same way do not add up beyond the strongest one.
void ClampToBest(InputVector& sum, const InputVector& best) {
  // The limits come from the one strongest stick, axis by axis. Sticks at x 0.8 and 0.5 sum to 1.3
  // and are held to 0.8; 0.8 and -0.5 stay at 0.3. If the strongest is (0.8, 0), another pad's y
  // is cut to 0.
  sum.x = std::clamp(sum.x, -std::abs(best.x), std::abs(best.x));
  sum.y = std::clamp(sum.y, -std::abs(best.y), std::abs(best.y));
}

// Strength 0-1 to motor speed. Strengths outside the range are clamped first so a strength above
// 1 cannot wrap the 16-bit speed.
uint16_t ToMotorSpeed(float strength) {
  // Written as a negation so that a NaN also gives 0 and never reaches the cast. Between the
  // limits the result is truncated: 0.5 gives 32767.
  if (!(strength > 0.0f)) return 0;
  if (strength >= 1.0f) return 65535;
  return static_cast<uint16_t>(strength * kMotorSpeedRange);
}

}  // namespace

int32_t GetPadTypeForStoreInputType(int32_t inputType) {
  switch (inputType) {
    case plat::store::kInputTypePlayStation4:
      return kPadTypePlayStation4;
    case plat::store::kInputTypePlayStation5:
      return kPadTypePlayStation5;
    case plat::store::kInputTypeSwitchJoyConPair:
    case plat::store::kInputTypeSwitchJoyConSingle:
    case plat::store::kInputTypeSwitchPro:
      return kPadTypeSwitch;
    case plat::store::kInputTypeSteamDeck:
      return kPadTypeSteamDeck;
    default:
      return kPadTypeXbox;
  }
}

JoypadDeviceSteam::JoypadDeviceSteam(int32_t padIndex, PadConfig::Profile* profile)
    : JoypadDeviceXInput(padIndex, profile), activeUser(padIndex) {}

void JoypadDeviceSteam::Update(float dt) {
  static constexpr uint16_t kDirectionBits[4] = {
      plat::pad::kButtonDpadUp, plat::pad::kButtonDpadRight, plat::pad::kButtonDpadDown,
      plat::pad::kButtonDpadLeft};
  // Cleared every frame, so a handle never outlives the frame that looked it up.
  storeHandle = 0;
  leftStick = rightStick = InputVector();
  leftTrigger = rightTrigger = 0.0f;
  int32_t activity[kUserCount] = {};
  bool connected[kUserCount] = {};
  bool anyConnected = false;
  InputVector bestLeft;
  InputVector bestRight;

  for (int32_t user = 0; user < kUserCount; ++user) {
    plat::pad::PadState state;
    // An absent user's records and quiet count stay frozen while another pad is connected; they
    // are stepped to rest only once no pad is left.
    if (!plat::pad::GetState(static_cast<uint32_t>(user), &state)) continue;
    connected[user] = anyConnected = true;
    KeyRecord* records = userButtons[user];
    const int32_t before = activity[user];
    for (int32_t entry = 0; entry < PadConfig::kEntryCount; ++entry) {
      if (!PadConfig::IsButtonEntry(entry)) continue;
      // Without a profile the mapped buttons step as up, while the direction buttons below still
      // work.
      const bool down =
          profile != nullptr && IsPhysicalButtonDown(state, profile->entries[entry].button);
      records[PadConfig::GetEntryCode(entry) - kPadCodeFirst].Update(down, dt);
      if (down) ++activity[user];
    }
    for (int32_t direction = 0; direction < 4; ++direction) {
      const bool down = (state.buttons & kDirectionBits[direction]) != 0;
      // Relies on the four direction codes being consecutive from kPadUp in the order up, right,
      // down, left, as in kDirectionBits.
      records[kPadUp - kPadCodeFirst + direction].Update(down, dt);
      if (down) ++activity[user];
    }
    // Must come before the sticks and triggers add to the activity: the quiet count is about
    // button records alone.
    NoteUserStep(user, activity[user] != before);
    // The y axis is flipped, so a raw y of 32767 becomes -1. With several pads the raw sticks and
    // dead zones end up as those of the last connected user, while leftStick and rightStick hold
    // the sum.
    rawLeftStick = InputVector{state.thumbLX / kStickAxisRange, -state.thumbLY / kStickAxisRange};
    rawRightStick = InputVector{state.thumbRX / kStickAxisRange, -state.thumbRY / kStickAxisRange};
    leftDeadZone = GetLeftStickDeadZone(leftSensitivity);
    rightDeadZone = GetRightStickDeadZone(rightSensitivity);
    AddStick(ApplyStickDeadZone(rawLeftStick, leftDeadZone), leftStick, bestLeft, activity[user]);
    AddStick(ApplyStickDeadZone(rawRightStick, rightDeadZone), rightStick, bestRight,
             activity[user]);
    const float left = std::clamp(state.leftTrigger / kTriggerRange, 0.0f, 1.0f);
    const float right = std::clamp(state.rightTrigger / kTriggerRange, 0.0f, 1.0f);
    // Triggers merge by the larger value rather than by sum, so the result stays within 0 to 1.
    leftTrigger = std::max(leftTrigger, left);
    rightTrigger = std::max(rightTrigger, right);
    // Any pull counts as activity, even one too light to count as a button: a value of 10 adds one
    // here but is not down.
    if (left > 0.0f) ++activity[user];
    if (right > 0.0f) ++activity[user];
  }

  if (!anyConnected) {
    for (int32_t user = 0; user < kUserCount; ++user) {
      if (quietSteps_[user] >= kStepsToRest) {
        // At rest, stepped up: only the frame time changes.
        for (KeyRecord& record : userButtons[user]) record.frameTime = dt;
        continue;
      }
      for (KeyRecord& record : userButtons[user]) record.Update(false, dt);
      NoteUserStep(user, false);
    }
    for (KeyRecord& button : buttons) button.Update(false, dt);
    rawLeftStick = rawRightStick = leftStick = rightStick = InputVector();
    leftDeadZone = rightDeadZone = 0.0f;
    UpdateStickDirections(dt);
    ClearVibration();
    // Starts at kConnectionFrames and is refilled by every frame with a pad, so it reaches 0 on
    // the tenth frame in a row without one.
    if (connectionCountdown > 0) --connectionCountdown;
  } else {
    ClampToBest(leftStick, bestLeft);
    ClampToBest(rightStick, bestRight);
    // Only pads polled this frame count: a pad unplugged while a button was down must not hold
    // that button down for the others.
    for (int32_t code = 0; code < kPadCodeCount; ++code) {
      bool down = false;
      for (int32_t user = 0; user < kUserCount; ++user) {
        down = down || (connected[user] && userButtons[user][code].down);
      }
      buttons[code].Update(down, dt);
    }
    int32_t candidate = -1;
    int32_t bestActivity = 0;
    for (int32_t user = 0; user < kUserCount; ++user) {
      // The active user wins ties, which keeps the choice from flickering. With activities 0, 2,
      // 2, 0 and user 2 active, user 1 is taken first and user 2 then replaces it; with user 1
      // active, user 2 does not exceed it. When nobody does anything the active user stays.
      if (activity[user] > bestActivity || (user == activeUser && activity[user] >= bestActivity)) {
        candidate = user;
        bestActivity = activity[user];
      }
    }
    if (candidate >= 0) activeUser = candidate;
    if (plat::store::IsRunning())
      storeHandle = plat::store::GetControllerForGamepadIndex(activeUser);
    // Runs after activeUser is settled, since ApplyVibration addresses the motors by it.
    UpdateVibration(dt);
    UpdateStickDirections(dt);
    connectionCountdown = kConnectionFrames;
  }

  // Without a handle the last known kind stays, so padType does not fall back to Xbox when the pad
  // or the store goes away.
  if (plat::store::IsRunning() && storeHandle != 0) {
    padType = GetPadTypeForStoreInputType(plat::store::GetInputTypeForHandle(storeHandle));
  }
}

void JoypadDeviceSteam::NoteUserStep(int32_t user, bool anyDown) {
  // Saturates at kStepsToRest: after a release the count goes 0, 1, 2 and stays at 2 until a
  // button is down again.
  quietSteps_[user] = anyDown ? 0 : std::min(quietSteps_[user] + 1, kStepsToRest);
}

void JoypadDeviceSteam::ApplyVibration() {
  for (int32_t user = 0; user < kUserCount; ++user) {
    plat::pad::Vibration vibration;
    // All slots are written on each call, so when the active user changes from 0 to 2, slot 0 is
    // sent zero and stops.
    if (user == activeUser) {
      vibration.leftMotorSpeed = ToMotorSpeed(leftOutput);
      vibration.rightMotorSpeed = ToMotorSpeed(rightOutput);
    }
    plat::pad::SetState(static_cast<uint32_t>(user), vibration);
  }
}

}  // namespace vrx
