// The records the GPU particle shaders share with the CPU, laid out byte for byte as the shaders
// declare them (matrices column-major, so the CPU uploads them transposed): the per-emitter-
// instance record, the particle, the per-camera-slot record, the common constants and the trail
// records (one per trail, its points and the ribbon vertices the trail shader writes); and the
// GPU particle manager's emitter work, shared by the emitter instances of one emitter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrx::vfx {

class Emitter;

// One emitter's slot of the `emitters` buffer while any of its emitter instances runs on the GPU.
struct GPUEmitterWork {
  uint32_t index = 0;
  Emitter* emitter = nullptr;
  int32_t references = 0;  // emitter instances sharing it
};

// Values of GPUEmitterInstanceParams::flags.
inline constexpr uint32_t kGpuInstanceFree = 0;
inline constexpr uint32_t kGpuInstanceLive = 1;
inline constexpr uint32_t kGpuInstancePending = 2;
inline constexpr uint32_t kGpuInstanceHsv = 4;  // added to live records

struct GPUEmitterInstanceParams {
  uint32_t flags = kGpuInstanceFree;
  uint32_t emitterIndex = 0;
  uint32_t spawnOffset = 0;
  uint32_t spawnCount = 0;
  uint32_t indexCountPerInstance = 0;
  float positionOffset[3] = {};
  float world[16] = {};
  float inverseWorldRotation[16] = {};
  float color[4] = {};
  float specular[3] = {};
  float deltaTime = 0.0f;
  float hsv[3] = {};
  float pad = 0.0f;
  float positionOffsetOnce[3] = {};
  uint32_t cameraIndex = 0;
};
static_assert(sizeof(GPUEmitterInstanceParams) == 224, "the shaders' record size");
static_assert(offsetof(GPUEmitterInstanceParams, spawnCount) == 12, "spawn_count");
static_assert(offsetof(GPUEmitterInstanceParams, indexCountPerInstance) == 16, "index_count_per_instance");
static_assert(offsetof(GPUEmitterInstanceParams, positionOffset) == 20, "position_offset");
static_assert(offsetof(GPUEmitterInstanceParams, world) == 32, "world");
static_assert(offsetof(GPUEmitterInstanceParams, inverseWorldRotation) == 96, "inverse_world_rotation");
static_assert(offsetof(GPUEmitterInstanceParams, color) == 160, "color");
static_assert(offsetof(GPUEmitterInstanceParams, specular) == 176, "specular");
static_assert(offsetof(GPUEmitterInstanceParams, deltaTime) == 188, "delta_time");
static_assert(offsetof(GPUEmitterInstanceParams, hsv) == 192, "hsv");
static_assert(offsetof(GPUEmitterInstanceParams, positionOffsetOnce) == 208, "position_offset_once");
static_assert(offsetof(GPUEmitterInstanceParams, cameraIndex) == 220, "camera_index");

// A particle as the GPU keeps it; the CPU only sizes the buffer by it.
struct GPUParticle {
  float position[3];
  float duration;
  float direction[3];
  float speed;
  float nextDirection[4];
  float animationOffsetPosition[3];
  float elapsedTime;
  float animationOffsetRotation[3];
  float previousElapsedTime;
  float animationOffsetScale[3];
  float totalGravity;
  float animationOffsetOrbitRotation[3];
  uint32_t randomSeed;
  float animationOffsetPositionScale[3];
  uint32_t flags;
  float world[16];
  float color[4];
  float specular[4];
  float uv[3][4];
  float shapeParam[4];
  float param2[3];
  uint32_t boneAddress;
  uint32_t cameraType;
  uint32_t uvMask;
  float rimAlpha;
  float depthFadeWidthInv;
  float cameraFadeParam[4];
  float hsv[3];
  float pad;
};
static_assert(sizeof(GPUParticle) == 352, "the shaders' record size");
static_assert(offsetof(GPUParticle, nextDirection) == 32, "next_direction");
static_assert(offsetof(GPUParticle, randomSeed) == 108, "random_seed");
static_assert(offsetof(GPUParticle, flags) == 124, "flags");
static_assert(offsetof(GPUParticle, world) == 128, "world");
static_assert(offsetof(GPUParticle, color) == 192, "color");
static_assert(offsetof(GPUParticle, uv) == 224, "uv");
static_assert(offsetof(GPUParticle, shapeParam) == 272, "shape_param");
static_assert(offsetof(GPUParticle, param2) == 288, "param2");
static_assert(offsetof(GPUParticle, boneAddress) == 300, "boneAddress");
static_assert(offsetof(GPUParticle, cameraType) == 304, "camera_type");
static_assert(offsetof(GPUParticle, uvMask) == 308, "uv_mask");
static_assert(offsetof(GPUParticle, rimAlpha) == 312, "rim_alpha");
static_assert(offsetof(GPUParticle, depthFadeWidthInv) == 316, "depth_fade_width_inv");
static_assert(offsetof(GPUParticle, cameraFadeParam) == 320, "camera_fade_param");
static_assert(offsetof(GPUParticle, hsv) == 336, "hsv");

// One camera slot: entry 0 of each pair its world view, entry 1 its screen view.
struct GPUCameraParams {
  float view[2][16];
  float viewInverse[2][16];
  float projection[2][16];
  float projectionInverse[2][16];
  float viewProjectionInverse[16];  // of the world view
};
static_assert(sizeof(GPUCameraParams) == 576, "the shaders' record size");
static_assert(offsetof(GPUCameraParams, viewInverse) == 128, "view_inv");
static_assert(offsetof(GPUCameraParams, projection) == 256, "proj");
static_assert(offsetof(GPUCameraParams, projectionInverse) == 384, "proj_inv");
static_assert(offsetof(GPUCameraParams, viewProjectionInverse) == 512, "view_proj_inv");

// `cb_vfx_common`; its last three words are never written.
struct GPUCommonConstants {
  uint32_t maxEmitterInstanceCount;
  uint32_t maxParticleCount;
  uint32_t maxTrailCount;
  float deltaTime;
  float gravityFactor;
  uint32_t baseRandomSeed;
  uint32_t baseFps;
  uint32_t maxPointCloudVertexCount;
  float inverseViewportSize[2];
  float screenUvScale[2];
  float bounceDepthThickness;
};
static_assert(sizeof(GPUCommonConstants) == 52, "words 0 to 12 of the 64-byte buffer");
static_assert(offsetof(GPUCommonConstants, gravityFactor) == 16, "gravity_factor_");
static_assert(offsetof(GPUCommonConstants, inverseViewportSize) == 32, "inv_vp_size_");
static_assert(offsetof(GPUCommonConstants, bounceDepthThickness) == 48, "bounce_depth_thickness_");

// One trail's record of the `trails` buffer, written each frame for every live trail; a free
// slot gets only its point count.
struct GPUTrailParams {
  uint32_t pointCount;  // points in use; 0 for a free slot
  uint32_t maxPointCount;
  uint32_t subdivCount;
  uint32_t flags;  // kGpuTrailBillboard
  uint32_t uvMask;  // the particle's texture bits, with the HSV bit
  float param2[3];  // dissolve, distortion x, distortion y
  float uv[3][4];
  float color[4];
  float specular[4];
  float width;
  float widthBias;
  uint32_t cameraIndex;
  uint32_t cameraType;  // 0x100 for a screen-space emitter
  float hsv[3];
  uint32_t pad;
};
inline constexpr uint32_t kGpuTrailBillboard = 1;
static_assert(sizeof(GPUTrailParams) == 144, "the shaders' record size");
static_assert(offsetof(GPUTrailParams, maxPointCount) == 4, "max_point_count");
static_assert(offsetof(GPUTrailParams, subdivCount) == 8, "subdiv_count");
static_assert(offsetof(GPUTrailParams, flags) == 12, "flags");
static_assert(offsetof(GPUTrailParams, uvMask) == 16, "uv_mask");
static_assert(offsetof(GPUTrailParams, param2) == 20, "param2");
static_assert(offsetof(GPUTrailParams, uv) == 32, "uv");
static_assert(offsetof(GPUTrailParams, color) == 80, "color");
static_assert(offsetof(GPUTrailParams, specular) == 96, "specular");
static_assert(offsetof(GPUTrailParams, width) == 112, "width");
static_assert(offsetof(GPUTrailParams, widthBias) == 116, "width_bias");
static_assert(offsetof(GPUTrailParams, cameraIndex) == 120, "camera_index");
static_assert(offsetof(GPUTrailParams, cameraType) == 124, "camera_type");
static_assert(offsetof(GPUTrailParams, hsv) == 128, "hsv");
static_assert(offsetof(GPUTrailParams, pad) == 140, "pad");

// One point of a trail in `trail_points`, the tail first: w of the position 0, of the normal the
// point's weight.
struct GPUTrailPoint {
  float position[4];
  float normal[4];
};
static_assert(sizeof(GPUTrailPoint) == 32, "the shaders' record size");
static_assert(offsetof(GPUTrailPoint, normal) == 16, "normal");

// One ribbon vertex the trail shader writes into `trail_vertices`; the CPU only sizes the buffer
// by it.
struct GPUTrailVertex {
  float position[3];
  uint32_t trailIndex;
  float baseUv[2];
  float alpha;
  float pad;
  float color[4];
  float specular[4];
};
static_assert(sizeof(GPUTrailVertex) == 64, "the shaders' record size");
static_assert(offsetof(GPUTrailVertex, trailIndex) == 12, "trail_index");
static_assert(offsetof(GPUTrailVertex, baseUv) == 16, "base_uv");
static_assert(offsetof(GPUTrailVertex, alpha) == 24, "alpha");
static_assert(offsetof(GPUTrailVertex, color) == 32, "color");
static_assert(offsetof(GPUTrailVertex, specular) == 48, "specular");

}  // namespace vrx::vfx
