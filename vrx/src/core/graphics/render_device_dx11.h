// The render device the program runs with, over Direct3D 11 (the platform's stand-in of it):
// the device and its immediate context, the creation of textures, render targets, buffers,
// timers, shaders and the cached state objects, and the fences of dispatch labels.
#pragma once

#include <cstdint>

#include "core/graphics/render_device.h"
#include "core/graphics/render_state_dx11.h"

namespace plat::d3d11 {
class Device;
class DeviceContext;
}  // namespace plat::d3d11

namespace vrx {

class RenderDeviceDX11 : public RenderDevice {
 public:
  RenderDeviceDX11() = default;
  // Releases the state objects still cached.
  ~RenderDeviceDX11() override;

  Texture* CreateTexture(const TextureDesc& desc) override;
  Texture* CreateTexture2D(const void* pixels, uint32_t width, uint32_t height, RenderDataFormat format,
                           const char* name) override;
  Texture* CreateCubeTexture(const CubeImage& image, uint32_t width, uint32_t height,
                             RenderDataFormat format) override;
  using RenderDevice::CreateTextureFromDDS;
  Texture* CreateTextureFromDDS(IOStream& stream) override;
  RenderTarget* CreateRenderTarget(const RenderTargetDesc& desc) override;

  VertexBuffer* CreateVertexBuffer(const BufferDesc& desc, const void* data) override;
  IndexBuffer* CreateIndexBuffer(const BufferDesc& desc, const void* data) override;
  ConstantBuffer* CreateConstantBuffer(uint32_t size, uint32_t flags, const void* data) override;
  GPUBuffer* CreateGPUBuffer(const GPUBufferDesc& desc, const void* data, const GPUBufferFiller& filler) override;
  // The 20-byte argument buffer of one indexed, instanced indirect draw.
  GPUBuffer* CreateIndirectArgsBuffer(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                      uint32_t baseVertex, uint32_t firstInstance) override;
  GPUTimer* CreateGPUTimer() override;

  // Bytecode is a DXBC container; a broken one is refused with a message. `name` only labels
  // messages.
  VertexShader* CreateVertexShader(const void* code, uint64_t size, bool separateStreams, uint32_t flag,
                                   const char* name) override;
  PixelShader* CreatePixelShader(const void* code, uint64_t size, const char* name) override;
  HullShader* CreateHullShader(const void* code, uint64_t size, const char* name) override;
  DomainShader* CreateDomainShader(const void* code, uint64_t size, const char* name) override;
  ComputeShader* CreateComputeShader(const void* code, uint64_t size, const char* name) override;

  uint32_t CreateBlendState(const BlendDesc& desc) override;
  uint32_t CreateRasterizerState(const RasterizerDesc& desc) override;
  uint32_t CreateDepthStencilState(const DepthStencilDesc& desc) override;
  uint32_t CreateSamplerState(const SamplerDesc& desc) override;
  void RecreateSamplerStates() override;

  // Gives the label a fence (initial value 0); on failure logs and leaves it without one.
  void CreateDispatchLabel(DispatchLabel* label);

  plat::d3d11::Device* GetDevice() const { return device_; }
  plat::d3d11::DeviceContext* GetImmediateContext() const { return immediateContext_; }
  RenderStateCacheDX11& GetStates() { return states_; }

  // Whether dynamic GPU buffers keep a CPU copy uploaded at unmap; decided at initialisation.
  bool UsesExtraCpuBuffering() const { return useExtraCpuBuffering_; }
  void SetExtraCpuBuffering(bool use) { useExtraCpuBuffering_ = use; }

 protected:
  // The DDS file in a framework block, which a masked 32-bit file is converted in; the block
  // stays the caller's.
  Texture* CreateTextureFromDDSBlock(uint8_t* block, uint64_t size);
  // Part of finalisation: releases every cached state object.
  void ReleaseStateCaches() { states_.Release(); }

  plat::d3d11::Device* device_ = nullptr;
  plat::d3d11::DeviceContext* immediateContext_ = nullptr;
  RenderStateCacheDX11 states_;
  bool useExtraCpuBuffering_ = false;
};

}  // namespace vrx
