// The history a trailing particle leaves: up to 64 points behind it, taken from the effect
// manager's pool of trail works while the particle lives, and its GPU half from the GPU particle
// manager's pool, which names the trail renderer and the particle the ribbon is built for.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx::vfx {

class Particle;
namespace module {
class TrailRenderer;
}  // namespace module

struct TrailPoint {
  vmath::Vector3 position;
  vmath::Vector3 axis;  // unit length
  float weight = 1.0f;  // 1 at the head
};

// One trail's slot of the GPU trail buffers; its index is fixed when the pool is made.
struct GPUTrailWork {
  uint32_t index = 0;
  const module::TrailRenderer* renderer = nullptr;
  Particle* particle = nullptr;
  uint32_t pointsInUse = 0;  // set by each upload
};

// One trail's draw of the current frame: its slot and the ribbon's vertex count.
struct TrailDrawArgs {
  uint32_t trailIndex = 0;
  uint32_t vertexCount = 0;
};

struct TrailWork {
  static constexpr uint32_t kMaxPoints = 64;

  TrailPoint points[kMaxPoints];
  uint32_t pointCount = 0;
  GPUTrailWork* gpuWork = nullptr;  // from the GPU particle manager's pool
};

}  // namespace vrx::vfx
