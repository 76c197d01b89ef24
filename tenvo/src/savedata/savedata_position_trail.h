// The leader's trail of recent positions: a ring of the last 100 points, each at least half a unit
// from the one before, newest last.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::savedata {

struct PositionTrail {
  static constexpr uint32_t kCapacity = 100;
  // A point this close to the newest one or closer is not recorded.
  static constexpr float kMinDistance = 0.5f;

  // Appends the point unless it lies within kMinDistance of the newest; the oldest goes when full.
  void Record(const vmath::Vector3& position) {
    if (count > 0) {
      const vmath::Vector3 step = position - GetNewest(0);
      if (vmath::LengthSqr(step) <= kMinDistance * kMinDistance) return;
    }
    points[next] = position;
    next = (next + 1) % kCapacity;
    if (count < kCapacity) ++count;
  }
  // The point `age` records back from the newest (0 the newest); age must be below count.
  const vmath::Vector3& GetNewest(uint32_t age) const { return points[(next + kCapacity - 1 - age) % kCapacity]; }
  void Clear() {
    count = 0;
    next = 0;
  }

  vmath::Vector3 points[kCapacity] = {};
  uint32_t count = 0;
  uint32_t next = 0;
};

}  // namespace tenvo::savedata
