/*
 * Implements a generator with its own state and a separate hash draw on one global counter. Seed
 * fills the state and marks it as used up, so the first Next runs Twist, which renews all 624
 * words; Next then hands them out one at a time after mixing their bits.
 */
#include "core/math/vrx_random.h"

#include <atomic>
#include <cmath>

namespace vrx {
namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

std::atomic<uint32_t> gHashCounter{0};

}  // namespace

void MersenneTwister::Seed(uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < kStateSize; ++i) {
    const uint32_t previous = state_[i - 1];
    state_[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
  }
  index_ = kStateSize;
}

void MersenneTwister::Twist() {
  // Works in place, so later steps read words already renewed: from i = 227 on, (i + 397) % 624
  // starts again at 0.
  for (int i = 0; i < kStateSize; ++i) {
    const uint32_t bits = (state_[i] & kUpperMask) | (state_[(i + 1) % kStateSize] & kLowerMask);
    uint32_t next = state_[(i + kShift) % kStateSize] ^ (bits >> 1);
    if (bits & 1u) next ^= kMatrixA;
    state_[i] = next;
  }
  index_ = 0;
}

uint32_t MersenneTwister::Next() {
  if (index_ >= kStateSize) Twist();
  uint32_t value = state_[index_++];
  value ^= value >> 11;
  value ^= (value << 7) & 0x9D2C5680u;
  value ^= (value << 15) & 0xEFC60000u;
  value ^= value >> 18;
  return value;
}

float MersenneTwister::NextFloat(float lo, float hi) {
  if (std::fabs(hi - lo) <= 1.0f / 8388608.0f) return lo;
  // The cast rounds the highest draws up to 2^32, so hi itself can come out.
  const float draw = static_cast<float>(Next());
  return lo + draw / (4294967296.0f / (hi - lo));
}

uint32_t MersenneTwister::NextBelow(uint32_t count) {
  // Drawn before the test, so a count of 0 still moves the sequence on by one.
  const uint32_t draw = Next();
  return count == 0 ? 0 : draw % count;
}

float HashRandom() {
  const uint32_t n = gHashCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  // n = 1 and n = 10001 give the same value.
  const double hashed = std::fabs(std::sin(static_cast<double>(n % 10000u) * 0.1 * 12.9898)) * 43758.547;
  return static_cast<float>(hashed - std::floor(hashed));
}

uint32_t GetHashRandomCounter() { return gHashCounter.load(std::memory_order_relaxed); }

void SetHashRandomCounter(uint32_t value) { gHashCounter.store(value, std::memory_order_relaxed); }

}  // namespace vrx
