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
inline constexpr uint32_t kGpuParamsRenderer = 0x10;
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

  // The GPU particle renderer's: its curves sampled like the animation's, its material values.
  struct RendererBlock {
    float color[kCurveSamples][4] = {};
    float specular[kCurveSamples][4] = {};
    float uv[3][kCurveSamples][4] = {};
    float shapeParam[4] = {};
    float param2[3] = {};  // dissolve, distortion x, distortion y
    uint32_t flags = 0;  // 0x1 is_billboard, 0x2 is_billboard_y
    uint32_t cameraType = 0;  // 1 for a screen-space emitter
    uint32_t uvMask = 0;  // the packed texture option bits
    float cameraDirectionBias = 0.0f;
    float rimAlpha = 0.0f;
    float depthFadeWidthInv = 0.0f;
    uint32_t pad[3] = {};
    float cameraFadeParam[4] = {};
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
  RendererBlock renderer;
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
static_assert(offsetof(GPUEmitterParams, renderer) == 864, "the renderer block's place in the record");
static_assert(offsetof(GPUEmitterParams, renderer.specular) == 992, "the renderer's specular keys' place");
static_assert(offsetof(GPUEmitterParams, renderer.uv) == 1120, "the renderer's uv keys' place");
static_assert(offsetof(GPUEmitterParams, renderer.shapeParam) == 1504, "the renderer's shape_param's place");
static_assert(offsetof(GPUEmitterParams, renderer.param2) == 1520, "the renderer's param2's place");
static_assert(offsetof(GPUEmitterParams, renderer.flags) == 1532, "the renderer's flags' place");
static_assert(offsetof(GPUEmitterParams, renderer.cameraType) == 1536, "the renderer's camera type's place");
static_assert(offsetof(GPUEmitterParams, renderer.uvMask) == 1540, "the renderer's uv mask's place");
static_assert(offsetof(GPUEmitterParams, renderer.cameraDirectionBias) == 1544, "the camera bias' place");
static_assert(offsetof(GPUEmitterParams, renderer.rimAlpha) == 1548, "the rim alpha's place");
static_assert(offsetof(GPUEmitterParams, renderer.depthFadeWidthInv) == 1552, "the depth fade's place");
static_assert(offsetof(GPUEmitterParams, renderer.cameraFadeParam) == 1568, "the camera fade's place");
static_assert(offsetof(GPUEmitterParams, noise) == 1584, "the noise block's place in the record");
static_assert(offsetof(GPUEmitterParams, noise.param) == 1600, "the noise parameters' place");
static_assert(offsetof(GPUEmitterParams, collider) == 1616, "the collider block's place in the record");

}  // namespace vrx::vfx
