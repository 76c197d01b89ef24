// The per-emitter record the GPU particle shaders read (1,632 bytes, laid out as the shaders
// declare it): a word of module bits, then one block per module, each filled by its module's
// SetupGPUParams.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrx::vfx {

// Bits of GPUEmitterParams::flags: which module blocks are present.
inline constexpr uint32_t kGpuParamsSpawn = 0x1;
inline constexpr uint32_t kGpuParamsPosition = 0x2;
inline constexpr uint32_t kGpuParamsVelocity = 0x4;
inline constexpr uint32_t kGpuParamsAnimation = 0x8;
inline constexpr uint32_t kGpuParamsNoise = 0x20;
inline constexpr uint32_t kGpuParamsCollider = 0x40;

struct GPUEmitterParams {
  static constexpr uint32_t kSize = 1632;
  // Samples of each animation curve, at i / (kCurveSamples - 1).
  static constexpr uint32_t kCurveSamples = 8;

  struct SpawnBlock {
    float minTime = 0.0f;
    float maxTime = 0.0f;
    uint32_t isLoop = 0;  // 0 or 1
    uint32_t pad = 0;
  };
  struct PositionBlock {
    int32_t shape = 0;
    uint32_t pad[3] = {};
    float shapeParam[4] = {};
    int32_t axis = 0;
    float offset[3] = {};
  };
  struct VelocityBlock {
    int32_t shape = 0;
    int32_t axis = 0;
    uint32_t pad[2] = {};
    float shapeParam[4] = {};
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    float acceleration = 0.0f;
    float gravity = 0.0f;
  };
  struct AnimationBlock {
    // position, rotation (radians), scale, orbit rotation (radians), position scale.
    float curves[5][kCurveSamples][4] = {};
    float positionRandom[4] = {};
    float positionOffset[4] = {};
    float rotationRandom[4] = {};  // radians
    float scaleRandom[4] = {};
    float orbitRotationRandom[4] = {};  // radians
    float positionScaleRandom[3] = {};
    uint32_t flags = 0;  // 0x1 apply_orbit_rot, 0x2 scale_random_xyz
  };

  struct NoiseBlock {
    int32_t noiseType = 0;
    uint32_t pad[3] = {};
    float param[4] = {};
  };
  struct ColliderBlock {
    int32_t flags = 0;
    float restitution = 0.0f;
    uint32_t pad[2] = {};
  };

  uint32_t flags = 0;
  uint32_t pad[3] = {};
  SpawnBlock spawn;
  PositionBlock position;
  VelocityBlock velocity;
  AnimationBlock animation;
  // The renderer's blocks wait on the GPU particles; until then their bytes are kept as the
  // shaders' layout sizes them.
  uint8_t rendererBlocks[1584 - 864] = {};
  NoiseBlock noise;
  ColliderBlock collider;
};

static_assert(sizeof(GPUEmitterParams) == GPUEmitterParams::kSize, "the shaders' record size");
static_assert(offsetof(GPUEmitterParams, spawn) == 16, "the spawn block's place in the record");
static_assert(offsetof(GPUEmitterParams, position) == 32, "the position block's place in the record");
static_assert(offsetof(GPUEmitterParams, velocity) == 80, "the velocity block's place in the record");
static_assert(offsetof(GPUEmitterParams, animation) == 128, "the animation block's place in the record");
static_assert(offsetof(GPUEmitterParams, animation.positionRandom) == 768, "the animation ranges' place");
static_assert(offsetof(GPUEmitterParams, animation.flags) == 860, "the animation flags' place");
static_assert(offsetof(GPUEmitterParams, noise) == 1584, "the noise block's place in the record");
static_assert(offsetof(GPUEmitterParams, noise.param) == 1600, "the noise parameters' place");
static_assert(offsetof(GPUEmitterParams, collider) == 1616, "the collider block's place in the record");

}  // namespace vrx::vfx
