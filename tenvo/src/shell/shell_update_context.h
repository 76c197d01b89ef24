// The time steps of one game frame, filled by the application's in-game state and handed down to
// the field map and battle updates.
#pragma once

namespace tenvo {

// [0] game step (frame time times the game speed), [1] real frame time, [2] script step (the
// field's time), [3] and [4] scaled steps (the off-screen renderer runs with the first).
struct UpdateContext {
  static constexpr int kGameStep = 0;
  static constexpr int kRealStep = 1;
  static constexpr int kFieldStep = 2;
  static constexpr int kOffScreenStep = 3;
  float steps[5] = {};
};

}  // namespace tenvo
