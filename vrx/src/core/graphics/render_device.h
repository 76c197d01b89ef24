// The framework's one graphics device (API-neutral base): the operations every part of the
// engine creates GPU objects with, the default resources all renderers share, the memory
// statistics, the final copies to the back buffer, and the deferred release of GPU objects that
// other threads drop while the render thread may still use them.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/graphics/graphics_setting.h"
#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"

namespace vrx {

class Renderer;
struct BuiltinShader;

// One of the engine's built-in shaders (render_device_shaders.txt) by name, or null.
const BuiltinShader* FindBuiltinShader(const char* name);

// An object waiting in the release ring. Kind 0 is a block of framework memory to free, kind 1
// a GraphicsResource to destroy.
struct ReleaseEntry {
  void* object = nullptr;
  uint32_t kind = 1;
  uint32_t presentStamp = 0;  // the present count when it was queued
};

// Drops a GPU object as every owner does: through the render device's ReleaseResource, or
// deleted at once when there is no device (tools and tests without one).
void ReleaseGraphicsResource(GraphicsResource* object);
// The same for an object held by pointer, if any, and the pointer cleared.
template <typename T>
void ReleaseAndClear(T*& object) {
  if (object != nullptr) ReleaseGraphicsResource(object);
  object = nullptr;
}

class RenderDevice : public Singleton<RenderDevice> {
 public:
  // A handle of the platform's window (plat::window::WindowHandle).
  using WindowHandle = uintptr_t;
  // The application's render size, which the main targets are made at.
  using RenderSizeSource = void (*)(void* context, uint32_t* width, uint32_t* height);

  RenderDevice();
  // Stops a release thread still running; releases nothing else (Finalize first).
  ~RenderDevice() override;

  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  // 0 on success, 1 at the first failing step.
  virtual int Initialize() = 0;
  virtual int Finalize() = 0;
  virtual int ResizeBackBuffer(uint32_t width, uint32_t height) = 0;
  virtual Renderer* CreateDeferredRenderer() = 0;
  virtual void DestroyDeferredRenderer(Renderer* renderer) = 0;

  // Creation returns an object the caller owns, or null.
  virtual Texture* CreateTexture(const TextureDesc& desc) = 0;
  // One mip of 4-byte texels (row pitch width x 4), shader-readable.
  virtual Texture* CreateTexture2D(const void* pixels, uint32_t width, uint32_t height, RenderDataFormat format,
                                   const char* name) = 0;
  virtual Texture* CreateCubeTexture(const CubeImage& image, uint32_t width, uint32_t height,
                                     RenderDataFormat format) = 0;
  // A texture from a DDS file, read from the stream's position to its end.
  virtual Texture* CreateTextureFromDDS(IOStream& stream) = 0;
  // The same from the bytes of a DDS file in memory.
  Texture* CreateTextureFromDDS(const void* data, uint64_t size);
  virtual RenderTarget* CreateRenderTarget(const RenderTargetDesc& desc) = 0;
  virtual VertexBuffer* CreateVertexBuffer(const BufferDesc& desc, const void* data) = 0;
  virtual IndexBuffer* CreateIndexBuffer(const BufferDesc& desc, const void* data) = 0;
  // Flags bit 0: CPU-writable.
  virtual ConstantBuffer* CreateConstantBuffer(uint32_t size, uint32_t flags, const void* data) = 0;
  virtual GPUBuffer* CreateGPUBuffer(const GPUBufferDesc& desc, const void* data, const GPUBufferFiller& filler) = 0;
  virtual GPUTimer* CreateGPUTimer() = 0;
  virtual VertexShader* CreateVertexShader(const void* code, uint64_t size, bool separateStreams, uint32_t flag,
                                           const char* name) = 0;
  virtual PixelShader* CreatePixelShader(const void* code, uint64_t size, const char* name) = 0;
  virtual HullShader* CreateHullShader(const void* code, uint64_t size, const char* name) = 0;
  virtual DomainShader* CreateDomainShader(const void* code, uint64_t size, const char* name) = 0;
  virtual ComputeShader* CreateComputeShader(const void* code, uint64_t size, const char* name) = 0;
  // State handles: the state's index in the device's cache, kInvalidStateHandle on failure.
  virtual uint32_t CreateBlendState(const BlendDesc& desc) = 0;
  virtual uint32_t CreateRasterizerState(const RasterizerDesc& desc) = 0;
  virtual uint32_t CreateDepthStencilState(const DepthStencilDesc& desc) = 0;
  virtual uint32_t CreateSamplerState(const SamplerDesc& desc) = 0;
  virtual void SetMaxAnisotropy(int32_t anisotropy) { maxAnisotropy_ = anisotropy; }
  virtual int32_t GetMaxAnisotropy() { return maxAnisotropy_; }
  virtual void RecreateSamplerStates() {}
  // Shows the frame and wakes the release ring.
  virtual void Present(uint8_t syncInterval) = 0;
  virtual void SetFrameRateLimit(int32_t framesPerSecond) = 0;
  virtual float GetSafeAreaRatio() = 0;
  virtual int32_t GetIntParameter() { return intParameter_; }
  virtual void SetIntParameter(int32_t value) { intParameter_ = value; }
  virtual GPUBuffer* CreateIndirectArgsBuffer(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                              uint32_t baseVertex, uint32_t firstInstance) = 0;
  // The base fills the three byte counters and returns the shader bytes.
  virtual int64_t GetGPUMemoryStatus(GPUMemoryStatus* status);
  // Presented frames during which the GPU may still use a released resource.
  virtual int32_t GetFrameLatency() = 0;
  virtual void SetGamma(float gamma) = 0;
  virtual float GetGamma() const = 0;
  virtual void SetRenderSize(uint32_t, uint32_t) {}
  virtual bool Reserved38(int32_t* a, int32_t* b);
  virtual bool Reserved39() { return true; }
  // The size of the main colour target's texture; false, outputs untouched, when there is none.
  virtual bool GetMainTargetSize(uint32_t* width, uint32_t* height);
  virtual void GetMonitorInfo(Array<MonitorInfo>&) {}
  virtual void GetDisplayModes(const char*, Array<DisplayMode>&) {}
  virtual uint8_t ApplyDisplaySettings() { return 0; }
  virtual void OnWindowActivated() {}
  virtual void OnWindowDeactivated() {}
  // Waits until the GPU has done what was submitted, under the render lock (from any thread).
  virtual void Flush() {}
  // Destroys one entry now unless it was queued since the last present and force is not set.
  virtual bool DestroyResource(const ReleaseEntry& entry, bool force);

  // What the frame loop and the window procedure ask of a device that presents to a window. A
  // device without windows, monitors or a back buffer keeps the base versions, which log an
  // error and change nothing (the getters answer null, an empty name, or a record of no monitor).
  // The window to present to and size; set by the application before Initialize.
  virtual void SetWindow(WindowHandle window);
  // Without a source the main targets take the back buffer's size.
  virtual void SetRenderSizeSource(RenderSizeSource source, void* context);
  // The target the final pass writes.
  virtual RenderTarget* GetBackBufferTarget() const;
  // The window's monitor; a record with empty names and no flags when no monitor holds it.
  virtual MonitorInfo GetWindowMonitor();
  // Moves the settings' resolution to the mode of the monitor that fits it best.
  virtual void FitResolutionToDisplayModes(const MonitorInfo& monitor);
  // The window's size no longer matches the settings: apply them again on the next frame.
  virtual void RequestDisplayApply();
  // The display the settings were last applied on.
  virtual const char* GetAppliedDisplayName() const;

  // The way every owner drops a GPU object: destroyed at once on the device's owner thread or
  // once the release thread is stopped, otherwise queued in the ring.
  void ReleaseResource(GraphicsResource* object);
  // Takes the device from the release thread, destroys what is due (everything queued before
  // the last present) and hands the device back.
  void FlushReleaseQueue();
  // Ends the release thread (when asked and not yet done) and destroys everything queued.
  void StopReleaseThread(bool stopThread);

  // The two final passes: the source centred at 1:1 scale in the target.
  void CopyTargetWithGamma(RenderTarget* target, Texture* source, float gamma);
  void CopyTargetHDR(RenderTarget* target, Texture* source);

  // Without a release thread, passes run when RunReleasePass is called; set before Initialize.
  // This keeps tests of the ring's timing deterministic.
  void SetManualReleasePasses(bool manual) { manualReleasePasses_ = manual; }
  // One pass of the release thread on the calling thread (manual mode only).
  void RunReleasePass();
  // Waits for the release thread to end its next pass; false when the time ran out.
  bool WaitReleasePassDone(uint32_t milliseconds) { return releaseDoneEvent_.WaitFor(milliseconds); }

  Texture* GetNoiseTexture() const { return noiseTexture_; }
  Texture* GetWhiteTexture() const { return whiteTexture_; }
  Texture* GetBlackTexture() const { return blackTexture_; }
  VertexBuffer* GetQuadVertexBuffer() const { return quadVertexBuffer_; }
  VertexShader* GetCopyTargetVS() const { return copyTargetVS_; }
  PixelShader* GetCopyTargetPS() const { return copyTargetPS_; }
  PixelShader* GetCopyTargetAlpha1PS() const { return copyTargetAlpha1PS_; }
  PixelShader* GetCopyTargetGammaPS() const { return copyTargetGammaPS_; }
  PixelShader* GetCopyTargetHDRPS() const { return copyTargetHDRPS_; }
  ComputeShader* GetClearTextureCS() const { return clearTextureCS_; }
  ConstantBuffer* GetClearConstants() const { return clearConstants_; }
  Renderer* GetImmediateRenderer() const { return immediateRenderer_; }
  RenderTarget* GetMainColorTarget() const { return mainColorTarget_; }
  RenderTarget* GetMainDepthTarget() const { return mainDepthTarget_; }

  GraphicsSetting& GetSettings() { return settings_; }
  // The frame loop's render lock: held around every use of the immediate context.
  plat::RecursiveMutex& GetContextMutex() { return contextMutex_; }
  // The lock of the device's resources (shadow caster registries are attached under it).
  plat::RecursiveMutex& GetDeviceMutex() { return deviceMutex_; }
  int32_t GetPresentCount() const { return presentCount_.load(); }
  // Objects waiting in the release ring; a present wakes the release thread only when there are
  // any.
  uint32_t GetQueuedReleaseCount() const { return queuedReleases_.load(); }

  // The record GetWindowMonitor answers when no monitor holds the window: empty names, no flags
  // and an inverted rectangle.
  static MonitorInfo NoMonitor();

  // Memory statistics, changed atomically by creation and destruction.
  void AddTextureBytes(int64_t bytes) { textureBytes_.fetch_add(bytes); }
  void AddBufferBytes(int64_t bytes) { bufferBytes_.fetch_add(bytes); }
  void AddShaderBytes(int64_t bytes) { shaderBytes_.fetch_add(bytes); }
  int64_t GetTextureBytes() const { return textureBytes_.load(); }
  int64_t GetBufferBytes() const { return bufferBytes_.load(); }
  int64_t GetShaderBytes() const { return shaderBytes_.load(); }

  // The texture memory estimate of a descriptor: every face and mip level by the accounting
  // rule of its format, times the depth of a 3D texture.
  static int64_t EstimateTextureBytes(const TextureDesc& desc);

 protected:
  // The last step of Initialize: standard states, default resources, the release thread.
  int InitializeBase();
  // Destroys the default resources and everything queued.
  int FinalizeBase();
  // The end of every present: counts it and wakes the release ring when anything is queued.
  void NotifyPresent();
  // One walk of the current release list; false when an entry stayed.
  bool ProcessReleaseList(bool force);

  RenderTarget* mainColorTarget_ = nullptr;
  RenderTarget* mainDepthTarget_ = nullptr;
  Renderer* immediateRenderer_ = nullptr;
  Array<Renderer*> deferredRenderers_;
  plat::RecursiveMutex contextMutex_;
  GraphicsSetting settings_;

 private:
  void ReleaseThreadMain();
  void ReleasePass();
  void LockOwner();
  void UnlockOwner() { ownerLock_.store(0, std::memory_order_release); }
  void CopyTarget(RenderTarget* target, Texture* source, PixelShader* shader, ConstantBuffer* constants,
                  float value);

  Array<ReleaseEntry> releaseLists_[3];
  int32_t currentReleaseList_ = 0;
  bool stopping_ = false;       // guarded by ownerLock_
  uint32_t ownerThreadId_ = 0;  // guarded by ownerLock_
  std::atomic<uint32_t> ownerLock_{0};
  std::atomic<int32_t> presentCount_{0};
  std::atomic<uint8_t> releasePending_{0};
  // Entries in the three lists together.
  std::atomic<uint32_t> queuedReleases_{0};
  std::atomic<uint8_t> ownershipRequested_{0};
  bool manualReleasePasses_ = false;
  plat::Thread releaseThread_;
  plat::Event releaseWakeEvent_{false, false};
  plat::Event releaseDoneEvent_{false, false};
  plat::RecursiveMutex deviceMutex_;
  plat::RecursiveMutex releaseListMutex_;

  Texture* noiseTexture_ = nullptr;
  Texture* whiteTexture_ = nullptr;
  Texture* blackTexture_ = nullptr;
  VertexBuffer* quadVertexBuffer_ = nullptr;
  VertexShader* copyTargetVS_ = nullptr;
  PixelShader* copyTargetPS_ = nullptr;
  PixelShader* copyTargetAlpha1PS_ = nullptr;
  PixelShader* copyTargetGammaPS_ = nullptr;
  PixelShader* copyTargetHDRPS_ = nullptr;
  ComputeShader* clearTextureCS_ = nullptr;
  ConstantBuffer* gammaConstants_ = nullptr;
  ConstantBuffer* hdrConstants_ = nullptr;
  ConstantBuffer* clearConstants_ = nullptr;

  std::atomic<int64_t> textureBytes_{0};
  std::atomic<int64_t> bufferBytes_{0};
  std::atomic<int64_t> shaderBytes_{0};
  int32_t maxAnisotropy_ = 0;
  int32_t intParameter_ = 0;
};

}  // namespace vrx
