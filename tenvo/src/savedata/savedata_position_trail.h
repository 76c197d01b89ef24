// The leader's trail of recent positions: a ring of the last 100 points, each at least half a unit
// from the one before, newest last. It is the play-data image's own region (f32 triples, then the
// write index and the count), so a loaded image's index and count are checked before use.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::savedata {

struct PositionTrail {
  static constexpr uint32_t kCapacity = 100;
  // A point closer than this to the newest one is not recorded.
  static constexpr float kMinDistance = 0.5f;

  // Appends the point unless it lies within kMinDistance of the newest; the oldest goes when full.
  void Record(const vmath::Vector3& position) {
    if (!IsValid()) Clear();
    if (count > 0) {
      const vmath::Vector3 step = position - GetNewest(0);
      if (vmath::LengthSqr(step) < kMinDistance * kMinDistance) return;
    }
    points[next][0] = position.x;
    points[next][1] = position.y;
    points[next][2] = position.z;
    next = (next + 1) % kCapacity;
    if (count < kCapacity) ++count;
  }
  // The number of points; a stored index or count out of range reads as an empty trail.
  uint32_t GetCount() const { return IsValid() ? count : 0; }
  // The point `age` records back from the newest (0 the newest); age must be below GetCount().
  vmath::Vector3 GetNewest(uint32_t age) const {
    const float* point = points[(next % kCapacity + kCapacity - 1 - age % kCapacity) % kCapacity];
    return vmath::Vector3(point[0], point[1], point[2]);
  }
  void Clear() {
    count = 0;
    next = 0;
  }
  bool IsValid() const { return next < kCapacity && count <= kCapacity; }

  float points[kCapacity][3] = {};
  uint32_t next = 0;
  uint32_t count = 0;
};
static_assert(sizeof(PositionTrail) == 1208, "the trail is stored as it is");

}  // namespace tenvo::savedata
