// The fixed state handles, formats and slots the scene renderer's passes bind, shared by its
// source files, and the pooled targets a stretch of a frame holds. Handles are the render
// device's standard states, made in a fixed order.
#pragma once

#include <cstdint>

#include "core/graphics/render_data_format.h"
#include "core/graphics/render_resource.h"
#include "graphics/graphics_manager.h"

namespace tenvo::graphics::scene_pass {

// Depth-stencil states: test and write, off, test only.
inline constexpr uint32_t kDepthTestWrite = 0;
inline constexpr uint32_t kDepthOff = 1;
// Blend states: opaque, no colour writes.
inline constexpr uint32_t kBlendOpaque = 0;
inline constexpr uint32_t kBlendNoColor = 2;
inline constexpr uint32_t kRasterizerDefault = 0;
// Sampler states: point, filtered, filtered and wrapping.
inline constexpr uint32_t kSamplerPoint = 0;
inline constexpr uint32_t kSamplerLinear = 2;
inline constexpr uint32_t kSamplerLinearWrap = 3;
inline constexpr uint32_t kTriangleList = 3;
inline constexpr uint32_t kTriangleStrip = 4;
inline constexpr uint32_t kQuadStride = 16;
inline constexpr uint32_t kClearDepthOnly = 1;
inline constexpr uint32_t kStageCount = 5;
inline constexpr uint32_t kPixelSamplerSlots = 16;
inline constexpr uint32_t kPixelResourceSlots = 26;

// Pixel resource slots of the scene shaders.
inline constexpr uint32_t kSlotLightData = 11;
inline constexpr uint32_t kSlotLightIndex = 12;
inline constexpr uint32_t kSlotLightProbes = 13;
inline constexpr uint32_t kSlotShadowLightData = 14;
inline constexpr uint32_t kSlotShadowMap = 16;
inline constexpr uint32_t kSlotEnvironment = 17;
inline constexpr uint32_t kSlotLocalShadow = 18;
inline constexpr uint32_t kSlotSkyFirst = 19;
inline constexpr uint32_t kSlotMirror = 21;
inline constexpr uint32_t kSlotRefraction = 22;
inline constexpr uint32_t kSlotSceneDepth = 23;
inline constexpr uint32_t kSlotReflection = 24;
inline constexpr uint32_t kSlotExposure = 25;
inline constexpr uint32_t kSlotVolumeFog = 26;
inline constexpr uint32_t kSlotSkyConstants = 6;
inline constexpr uint32_t kSlotFogConstants = 7;
inline constexpr uint32_t kSlotPassConstants = 2;
inline constexpr uint32_t kSlotViewConstants = 4;
inline constexpr uint32_t kSamplerSlotPointClamp = 12;

inline constexpr uint32_t Format(vrx::RenderDataFormat format) { return static_cast<uint32_t>(format); }

inline vrx::Texture* TextureOf(vrx::RenderTarget* target) { return target != nullptr ? target->GetTexture() : nullptr; }

// The pooled targets one stretch of a frame holds (at most 16); each is given back when the
// stretch ends.
struct PooledTargets {
  static constexpr uint32_t kCapacity = 16;

  PooledTargets() = default;
  PooledTargets(const PooledTargets&) = delete;
  PooledTargets& operator=(const PooledTargets&) = delete;
  ~PooledTargets() {
    for (uint32_t i = 0; i < count; ++i) entries[i]->inUse = false;
  }

  PooledRenderTarget* entries[kCapacity] = {};
  uint32_t count = 0;
};

}  // namespace tenvo::graphics::scene_pass
