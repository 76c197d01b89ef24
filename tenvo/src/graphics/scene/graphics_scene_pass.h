// The fixed state handles, formats and slots the scene renderer's passes bind, shared by its
// source files, and the pooled targets a stretch of a frame holds. Handles are the render
// device's standard states, made in a fixed order.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/graphics/render_data_format.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_manager.h"

namespace tenvo::graphics::scene_pass {

// Depth-stencil states: test and write, off, test only.
inline constexpr uint32_t kDepthTestWrite = 0;
inline constexpr uint32_t kDepthOff = 1;
// Blend states: opaque, alpha, no colour writes.
inline constexpr uint32_t kBlendOpaque = 0;
inline constexpr uint32_t kBlendAlpha = 1;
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

// A size times a render scale, truncated: the extent a scaled frame draws.
inline int32_t Scaled(uint32_t size, float scale) { return static_cast<int32_t>(static_cast<float>(size) * scale); }

// The last frame's render scale over this frame's, 1 when this one is 0: how far a pass reading
// last frame's result must stretch its coordinates.
inline float ScaleRatio(float previous, float current) { return current != 0.0f ? previous / current : 1.0f; }

// Writes a float at a byte offset of a constant block being filled.
inline void PutFloat(uint8_t* out, uint32_t offset, float value) { std::memcpy(out + offset, &value, sizeof value); }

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

// A target of the pool held by `held` until it ends, or null (no manager, the holder full, or the
// device could not make it): the pass then draws nothing with it.
inline vrx::RenderTarget* Acquire(PooledTargets& held, uint32_t format, uint32_t width, uint32_t height, bool depth) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || held.count >= PooledTargets::kCapacity) return nullptr;
  PooledRenderTarget* entry = manager->AcquireRenderTarget(static_cast<int32_t>(format), static_cast<int32_t>(width),
                                                           static_cast<int32_t>(height), depth);
  if (entry == nullptr) return nullptr;
  held.entries[held.count++] = entry;
  return entry->target;
}

// The depth state a depth copy writes with: depth written, every pixel passing.
inline uint32_t CreateDepthCopyState(vrx::RenderDevice* device) {
  vrx::DepthStencilDesc always;
  always.depthEnable = 1;
  always.depthWrite = 1;
  always.depthFunc = 7;
  return device != nullptr ? device->CreateDepthStencilState(always) : vrx::kInvalidStateHandle;
}

// Copies the source depth into the destination depth target over its size times the scale (the
// downsampling copy when the widths differ), with a pooled colour target beside it that goes back
// at once.
inline void CopyDepth(vrx::Renderer* renderer, vrx::VertexBuffer* quad, vrx::Texture* source,
                      vrx::RenderTarget* destination, float scaleX, float scaleY, uint32_t depthState) {
  const vrx::Texture* to = TextureOf(destination);
  Manager* manager = Manager::GetInstance();
  if (renderer == nullptr || to == nullptr || source == nullptr || manager == nullptr) return;
  PooledTargets held;
  vrx::Renderer::DepthCopyPass pass;
  pass.color = Acquire(held, Format(vrx::RenderDataFormat::R8G8B8A8_UNORM), to->GetDesc().width, to->GetDesc().height,
                       false);
  pass.vertexShader = manager->vertexShaders[0];
  pass.sameWidth = manager->pixelShaders[Manager::kPostDepthCopy];
  pass.downsample = manager->pixelShaders[Manager::kPostDepthCopyDownsample];
  pass.depthState = depthState;
  renderer->CopyDepth(quad, source, destination, scaleX, scaleY, pass);
}

}  // namespace tenvo::graphics::scene_pass
