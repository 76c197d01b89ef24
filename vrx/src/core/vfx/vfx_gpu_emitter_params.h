// The per-emitter record the GPU particle shaders read (1,632 bytes, laid out as the shaders
// declare it): a word of module bits, then one block per module, each filled by its module's
// SetupGPUParams.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrx::vfx {

// Bits of GPUEmitterParams::flags: which module blocks are present.
inline constexpr uint32_t kGpuParamsSpawn = 0x1;

struct GPUEmitterParams {
  static constexpr uint32_t kSize = 1632;

  struct SpawnBlock {
    float minTime = 0.0f;
    float maxTime = 0.0f;
    uint32_t isLoop = 0;  // 0 or 1
    uint32_t pad = 0;
  };

  uint32_t flags = 0;
  uint32_t pad[3] = {};
  SpawnBlock spawn;
  // The position, velocity, animation, renderer, noise and collider blocks wait on the GPU
  // particles; until then their bytes are kept as the shaders' layout sizes them.
  uint8_t moduleBlocks[kSize - 32] = {};
};

static_assert(sizeof(GPUEmitterParams) == GPUEmitterParams::kSize, "the shaders' record size");
static_assert(offsetof(GPUEmitterParams, spawn) == 16, "the spawn block's place in the record");

}  // namespace vrx::vfx
