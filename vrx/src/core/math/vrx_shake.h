// Shakes: a plain record for a randomised oscillation (camera shake, trembling characters) that its
// owner advances each frame and adds to a position. The amplitudes are drawn anew every cycle from
// a random generator the owner passes in, so a seeded generator replays the same shake.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {

class MersenneTwister;

// A new record is all zero, which is an inactive shake.
struct ShakeGenerator {
  // The current amplitudes are the amplitudes themselves rather than random draws.
  static constexpr uint32_t kFlagFixedAmplitudes = 0x1;
  // The shake starts over when its time is up instead of ending.
  static constexpr uint32_t kFlagLoop = 0x2;

  uint32_t flags = 0;  // bits above the two above belong to the owner
  float duration = 0.0f;
  float elapsed = 0.0f;
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  float reserved = 0.0f;
  // Half a cycle of the oscillation, in seconds.
  float period = 0.0f;
  float phase = 0.0f;
  // Limits of the random amplitudes: half of it either way for x, y and z, all of it for w.
  float amplitude[4] = {};
  float currentAmplitude[4] = {};

  // Advances by dt and returns the offset for this frame; zero once the shake is over, when its
  // duration drops to 0.
  vmath::Vector4 Update(float dt, MersenneTwister& random);
  void RollAmplitudes(MersenneTwister& random);
  bool IsActive() const { return duration > 0.0f; }
};

}  // namespace vrx
