// Random numbers: the standard 32-bit Mersenne Twister (MT19937), which each user owns and draws
// from on its own thread, reproducible from the seed; and the sin-hash draw that charas, effects
// and objects share through one global counter.
#pragma once

#include <cstdint>

namespace vrx {

class MersenneTwister {
 public:
  static constexpr uint32_t kDefaultSeed = 5489u;

  explicit MersenneTwister(uint32_t seed = kDefaultSeed) { Seed(seed); }

  // The standard engine's seeding by one 32-bit value.
  void Seed(uint32_t seed);

  // The next 32-bit output.
  uint32_t Next();

  // lo + u / (2^32 / (hi - lo)) for a fresh draw u; lo itself when hi and lo differ by no more
  // than 2^-23 (no draw is taken then).
  float NextFloat(float lo, float hi);

  // A fresh draw modulo `count` (0 when count is 0).
  uint32_t NextBelow(uint32_t count);

 private:
  static constexpr int kStateSize = 624;

  void Twist();

  uint32_t state_[kStateSize];
  int index_ = kStateSize;
};

// Adds 1 to the shared counter atomically and hashes the new value n:
// fract(|sin((n mod 10000) * 0.1 * 12.9898)| * 43758.547), computed in double; a value in [0, 1).
float HashRandom();
// The shared counter, for tests that need known draws.
uint32_t GetHashRandomCounter();
void SetHashRandomCounter(uint32_t value);

}  // namespace vrx
