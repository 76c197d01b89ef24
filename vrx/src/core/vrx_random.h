// Random numbers: the standard 32-bit Mersenne Twister (MT19937). Each user owns its generator and
// draws from it on its own thread; results are reproducible from the seed.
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

}  // namespace vrx
