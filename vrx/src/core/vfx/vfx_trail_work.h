// The history a trailing particle leaves: up to 64 points behind it, taken from the effect
// manager's pool of trail works while the particle lives. The trail renderer fills it; its link
// to the GPU trail waits on the GPU trails.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx::vfx {

struct TrailPoint {
  vmath::Vector3 position;
  vmath::Vector3 axis;  // unit length
  float weight = 1.0f;  // 1 at the head
};

struct TrailWork {
  static constexpr uint32_t kMaxPoints = 64;

  TrailPoint points[kMaxPoints];
  uint32_t pointCount = 0;
};

}  // namespace vrx::vfx
