// The render device the program runs with, over Direct3D 11 (the platform's stand-in of it):
// the adapter, device and swap chain with their HDR format and colour space, presentation,
// resizing and flushing, deferred renderers, the GPU memory budget, the monitors and display
// modes the settings are checked and applied against; and the creation of textures, render
// targets, buffers, timers, shaders and the cached state objects, and the fences of dispatch
// labels.
#pragma once

#include <cstdint>

#include "core/graphics/render_device.h"
#include "core/graphics/dx11/render_state_dx11.h"
#include "core/text/vrx_string.h"
#include "platform/d3d11/d3d11_dxgi.h"
#include "platform/window/plat_window_record.h"

namespace plat::d3d11 {
class Device;
class DeviceContext;
}  // namespace plat::d3d11

namespace vrx {

class RenderDeviceDX11 : public RenderDevice {
 public:
  RenderDeviceDX11() = default;
  // Releases whatever Finalize has not.
  ~RenderDeviceDX11() override;

  void SetWindow(WindowHandle window) override { window_ = window; }
  plat::window::WindowHandle GetWindow() const { return window_; }
  void SetRenderSizeSource(RenderSizeSource source, void* context) override {
    renderSizeSource_ = source;
    renderSizeContext_ = context;
  }

  // 0 on success, 1 at the first step that fails.
  int Initialize() override;
  // Leaves nothing of the device alive; returns 0.
  int Finalize() override;
  // 1, changing nothing, for a zero width or height, or when the swap chain cannot be resized.
  // Buffers that have the size and format already are kept, and so are main targets of the
  // render size.
  int ResizeBackBuffer(uint32_t width, uint32_t height) override;
  Renderer* CreateDeferredRenderer() override;
  // Forgets the renderer and lets go of its context; the renderer is the caller's to destroy.
  void DestroyDeferredRenderer(Renderer* renderer) override;
  // Interval 0 presents at once, tearing where the system allows it.
  void Present(uint8_t syncInterval) override;
  void SetFrameRateLimit(int32_t) override {}
  float GetSafeAreaRatio() override { return safeAreaRatio_; }
  int64_t GetGPUMemoryStatus(GPUMemoryStatus* status) override;
  int32_t GetFrameLatency() override { return 3; }
  void SetGamma(float gamma) override { gamma_ = gamma; }
  float GetGamma() const override { return gamma_; }
  void SetRenderSize(uint32_t, uint32_t) override {}
  // Every monitor of the desktop: flag bit 0 when it shows HDR, bit 1 the primary monitor, bit 2
  // the one that holds the window.
  void GetMonitorInfo(Array<MonitorInfo>& list) override;
  void GetDisplayModes(const char* deviceName, Array<DisplayMode>& list) override;
  // Applies the settings when they differ from what was applied (or when asked to), and asks the
  // window for a resize when the HDR setting changed; returns the HDR setting.
  uint8_t ApplyDisplaySettings() override;
  // In exclusive full screen the display mode follows activation, and the window is minimised
  // when it goes to the background.
  void OnWindowActivated() override;
  void OnWindowDeactivated() override;
  // Waits until the GPU has done everything submitted on the immediate context.
  void Flush() override;

  MonitorInfo GetWindowMonitor() override;
  // The monitor with that device name; the window's monitor when none has it.
  MonitorInfo FindMonitor(const char* deviceName);
  void FitResolutionToDisplayModes(const MonitorInfo& monitor) override;
  void RequestDisplayApply() override { forceApply_ = true; }

  plat::d3d11::Factory1* GetFactory() const { return factory_; }
  plat::d3d11::Adapter* GetAdapter() const { return adapter_; }
  plat::d3d11::SwapChain* GetSwapChain() const { return swapChain_; }
  const plat::d3d11::SwapChainDesc& GetSwapChainDesc() const { return swapChainDesc_; }
  RenderTarget* GetBackBufferTarget() const override { return backBufferTarget_; }
  bool IsTearingSupported() const { return tearingSupported_; }
  const char* GetAppliedDisplayName() const override { return appliedDisplayName_.CStr(); }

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
  RenderTarget* CreateBackBufferRenderTarget();
  int CreateMainTargets();
  // Whether the main targets exist at the render size and the back buffer's format.
  bool MainTargetsFit();
  int RecreateMainTargets();
  // The refresh rate of the settings' display nearest the settings' rate at that size; 0/0 when
  // the display or the size is not offered.
  plat::d3d11::Rational GetRefreshRate(uint32_t width, uint32_t height);
  void ValidateDisplaySettings();
  void ApplyDisplayMode();
  int32_t ChangeFullscreenMode();

  // The DDS file in a framework block, which a masked 32-bit file is converted in; the block
  // stays the caller's.
  Texture* CreateTextureFromDDSBlock(uint8_t* block, uint64_t size);
  // Part of finalisation: releases every cached state object.
  void ReleaseStateCaches() { states_.Release(); }

  plat::d3d11::Factory1* factory_ = nullptr;
  plat::d3d11::Device* device_ = nullptr;
  plat::d3d11::DeviceContext* immediateContext_ = nullptr;
  Array<plat::d3d11::DeviceContext*> deferredContexts_;
  plat::d3d11::SwapChain* swapChain_ = nullptr;
  plat::d3d11::SwapChainDesc swapChainDesc_;
  // The colour space the buffers were last given; a new swap chain's is sRGB until the first
  // resize sets the settings' one.
  plat::d3d11::ColorSpace colorSpace_ = plat::d3d11::COLOR_SPACE_RGB_FULL_G22_NONE_P709;
  RenderTarget* backBufferTarget_ = nullptr;
  plat::d3d11::Adapter* adapter_ = nullptr;
  RenderStateCacheDX11 states_;
  float safeAreaRatio_ = 0.9f;
  float gamma_ = 1.0f;
  bool tearingSupported_ = false;
  StaticString<32> appliedDisplayName_;
  uint32_t appliedWidth_ = 0;
  uint32_t appliedHeight_ = 0;
  uint32_t appliedRefreshRate_ = 0;
  int32_t appliedWindowMode_ = 2;
  bool appliedHdr_ = false;
  bool forceApply_ = false;
  bool useExtraCpuBuffering_ = false;
  plat::window::WindowHandle window_ = 0;
  RenderSizeSource renderSizeSource_ = nullptr;
  void* renderSizeContext_ = nullptr;

 private:
  // Everything Finalize lets go of after the base's finalisation.
  void ReleaseDeviceObjects();
  void RenderSize(uint32_t* width, uint32_t* height);
};

}  // namespace vrx
