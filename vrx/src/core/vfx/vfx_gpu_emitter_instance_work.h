// The GPU side of one emitter instance whose renderer runs its particles on the GPU: how long its
// particles may still live, its last time step and the burst it asks the GPU to spawn. The GPU
// particle manager's pool hands it out; the emitter instance steps it each frame.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx::vfx {

class EmitterInstance;
struct GPUEmitterWork;

struct GPUEmitterInstanceWork {
  uint32_t index = 0;
  EmitterInstance* emitterInstance = nullptr;
  GPUEmitterWork* emitterWork = nullptr;
  float remainingLife = 0.0f;  // seconds
  float lastTimeStep = 0.0f;
  uint32_t spawnRequest = 0;  // particles to spawn in the next dispatch
  vmath::Vector3 positionOffset;  // a one-shot move of the live particles
  uint32_t framesWaited = 0;  // while its release is pending
  // Released, its slot kept until the frames in flight no longer read it.
  bool pendingRelease = false;
};

}  // namespace vrx::vfx
