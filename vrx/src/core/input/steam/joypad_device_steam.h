// The pad device of this platform: polls the four pad user slots each frame, keeps button records
// per user and merges them, sums the sticks of every pad without letting pads pushed the same way
// add up, picks the most active pad to vibrate, and learns its kind from the store's controller
// interface.
#pragma once

#include <cstdint>

#include "core/input/input_joypad_device.h"

namespace vrx {

class JoypadDeviceSteam : public JoypadDeviceXInput {
 public:
  static constexpr int32_t kUserCount = 4;
  // Frames the device still reports a pad after the last frame one was connected.
  static constexpr int32_t kConnectionFrames = 10;

  JoypadDeviceSteam(int32_t padIndex, PadConfig::Profile* profile);
  ~JoypadDeviceSteam() override = default;

  void Update(float dt) override;
  int32_t GetPadType() const override { return padType; }
  // The active user gets the current strengths as motor speeds; every other user gets zero.
  void ApplyVibration() override;

  int32_t activeUser;
  int32_t padType = kPadTypeXbox;
  uint64_t storeHandle = 0;  // the store's controller handle of the active user, 0 none
  KeyRecord userButtons[kUserCount][kPadCodeCount];
  int32_t connectionCountdown = kConnectionFrames;

 private:
  // Two steps with every button up bring a user's records to rest.
  static constexpr int32_t kStepsToRest = 2;

  // Counts a step of a user's records, in which some button was down or none.
  void NoteUserStep(int32_t user, bool anyDown);

  // Steps in a row the user's records took with every button up, up to kStepsToRest. Only this
  // device steps them, so at kStepsToRest they are at rest.
  int32_t quietSteps_[kUserCount] = {};
};

// The pad kind of a store controller kind.
int32_t GetPadTypeForStoreInputType(int32_t inputType);

}  // namespace vrx
