// The audio engine's 3D module: how a sound placed in the world reaches the listener. This holds
// the bounds of a line source, which scene sounds use to decide when the listener is near.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx::audio {

class Audio3dModule {
 public:
  // The centre of the points' box, the largest horizontal (x, z) distance of a point from it, and
  // the reach radius + 2 radius / pi. One point gives that point and zeros; none gives zeros and
  // false.
  static bool GetLineBounds(const vmath::Vector3* points, uint32_t count, vmath::Vector3* centre, float* radius,
                            float* reach);
};

}  // namespace vrx::audio
