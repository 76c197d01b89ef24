// The Direct3D 11 device's caches of fixed-function state objects: one table per kind, filled
// in creation order, whose indices are the state handles renderers bind. Equal descriptors share
// one entry. States are created from any thread (materials are built on the loading thread), so
// one lock guards the four tables.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"
#include "platform/plat_sync.h"

namespace plat::d3d11 {
class BlendState;
class DepthStencilState;
class Device;
class RasterizerState;
class SamplerState;
}  // namespace plat::d3d11

namespace vrx {

class RenderStateCacheDX11 {
 public:
  static constexpr uint32_t kCapacity = 256;

  RenderStateCacheDX11() = default;
  ~RenderStateCacheDX11() { Release(); }
  RenderStateCacheDX11(const RenderStateCacheDX11&) = delete;
  RenderStateCacheDX11& operator=(const RenderStateCacheDX11&) = delete;

  // The handle of the state: an existing entry with the same descriptor bytes, or a new one.
  // kInvalidStateHandle when the device refuses the state, or (with a message) when the table is
  // full.
  uint32_t CreateBlendState(plat::d3d11::Device* device, const BlendDesc& desc);
  uint32_t CreateRasterizerState(plat::d3d11::Device* device, const RasterizerDesc& desc);
  uint32_t CreateDepthStencilState(plat::d3d11::Device* device, const DepthStencilDesc& desc);
  // Anisotropic filtering takes the device's anisotropy setting, not the descriptor's code.
  uint32_t CreateSamplerState(plat::d3d11::Device* device, const SamplerDesc& desc, int32_t anisotropy);
  // Makes every sampler again under a new anisotropy setting, each in place: a sampler the device
  // refuses keeps its previous object (logged), and no handle changes.
  void RecreateSamplerStates(plat::d3d11::Device* device, int32_t anisotropy);

  // The state of a handle with one more reference (the caller releases it); null for a handle
  // beyond the table, which binds the default state.
  plat::d3d11::BlendState* AcquireBlendState(uint32_t handle);
  plat::d3d11::RasterizerState* AcquireRasterizerState(uint32_t handle);
  plat::d3d11::DepthStencilState* AcquireDepthStencilState(uint32_t handle);
  plat::d3d11::SamplerState* AcquireSamplerState(uint32_t handle);

  // Releases every state object and empties the tables.
  void Release();

  // Changes whenever a state object goes (the samplers made again, the tables emptied): a
  // renderer may keep the objects it acquired, without references, while this stays the same.
  // Both happen under the device's context lock, which the renderer holds while it binds.
  uint32_t GetGeneration() const { return generation_.load(std::memory_order_acquire); }

 private:
  struct BlendEntry {
    plat::d3d11::BlendState* state = nullptr;
    BlendDesc desc;
  };
  struct RasterizerEntry {
    plat::d3d11::RasterizerState* state = nullptr;
    RasterizerDesc desc;
  };
  struct DepthStencilEntry {
    plat::d3d11::DepthStencilState* state = nullptr;
    DepthStencilDesc desc;
  };
  struct SamplerEntry {
    plat::d3d11::SamplerState* state = nullptr;
    SamplerDesc desc;
  };

  plat::Mutex mutex_;
  std::atomic<uint32_t> generation_{0};
  FixedArray<BlendEntry, kCapacity> blend_;
  FixedArray<RasterizerEntry, kCapacity> rasterizer_;
  FixedArray<DepthStencilEntry, kCapacity> depthStencil_;
  FixedArray<SamplerEntry, kCapacity> sampler_;
};

}  // namespace vrx
