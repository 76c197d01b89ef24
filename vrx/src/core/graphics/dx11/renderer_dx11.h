// The Direct3D 11 renderer: records over one device context (the immediate one, or a deferred
// one whose command list is executed later). It binds engine objects and states by handle,
// skips bindings and state changes that would change nothing, and before every draw publishes
// to pixel shaders which texture registers hold single-channel BC4 data.
#pragma once

#include <cstdint>

#include "core/graphics/renderer.h"

namespace plat::d3d11 {
class BlendState;
class Buffer;
class CommandList;
class DepthStencilState;
class RasterizerState;
class DeviceContext;
class Resource;
class SamplerState;
class ShaderResourceView;
}  // namespace plat::d3d11

namespace vrx {

class RenderStateCacheDX11;

class RendererDX11 : public Renderer {
 public:
  // Pixel constant-buffer register of the per-draw constants {BC4 mask, 0, 0, 0}.
  static constexpr uint32_t kDrawConstantsRegister = 10;
  static constexpr uint32_t kSamplerRegisters = 16;
  static constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
  // Shader-resource registers per stage whose bindings are remembered; higher ones are always
  // handed on.
  static constexpr uint32_t kRememberedViewRegisters = 32;
  static constexpr uint32_t kConstantRegisters = 14;
  static constexpr uint32_t kVertexStreams = 32;
  static constexpr uint32_t kTargetSlots = 8;
  // State handles whose native objects the renderer keeps at hand (the device cache's capacity).
  static constexpr uint32_t kStateHandles = 256;

  RendererDX11();
  // As Finalize.
  ~RendererDX11() override;

  // Stores the device and makes the per-draw constants through it.
  int Initialize(RenderDevice* device) override;
  // Destroys the per-draw constants, drops a pending command list, clears the context's state
  // and lets go of the context.
  int Finalize() override;

  void ClearRenderTarget(RenderTarget* target, vmath::Vector4 color, uint32_t viewIndex) override;
  void ClearRenderTarget(RenderTarget* target, const float* color, uint32_t viewIndex) override;
  void ClearDepthStencil(RenderTarget* target, float depth, uint8_t stencil, uint32_t flags,
                         uint32_t viewIndex) override;
  // Deferred renderers: 1 on the immediate renderer or when Direct3D fails.
  int FinishCommandList() override;
  // Deferred renderers: runs the finished list on the device's immediate context; 1 on the
  // immediate renderer or without a list.
  int ExecuteCommandList() override;
  void SetRenderTargets(uint32_t count, RenderTarget* const* targets, RenderTarget* depthTarget, bool readOnlyDepth,
                        const uint32_t* viewIndices, uint32_t depthViewIndex) override;
  void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void SetScissorRect(const RenderRect& rect) override;
  void SetBlendState(uint32_t handle) override;
  uint32_t GetBlendState() override { return currentBlend_; }
  void SetRasterizerState(uint32_t handle) override;
  uint32_t GetRasterizerState() override { return currentRasterizer_; }
  void SetDepthStencilState(uint32_t handle) override;
  uint32_t GetDepthStencilState() override { return currentDepthStencil_; }
  uint32_t SetPrimitiveTopology(uint32_t type) override;
  void SetPSResource(uint32_t reg, Texture* texture) override;
  void SetVertexBuffer(VertexBuffer* buffer, uint32_t stride, uint32_t offset) override;
  void SetVertexBuffers(uint32_t count, VertexBuffer* const* buffers, const uint32_t* strides,
                        const uint32_t* offsets) override;
  void SetIndexBuffer(IndexBuffer* buffer) override;
  void SetVSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) override;
  void SetVSResource(uint32_t reg, GPUBuffer* buffer) override;
  void SetHSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) override;
  void SetHSResource(uint32_t reg, GPUBuffer* buffer) override;
  void SetDSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) override;
  void SetDSResource(uint32_t reg, GPUBuffer* buffer) override;
  void SetPSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) override;
  void SetPSResource(uint32_t reg, GPUBuffer* buffer) override;
  uint32_t SetPSSampler(uint32_t reg, uint32_t handle) override;
  void SetCSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) override;
  void SetCSResource(uint32_t reg, VertexBuffer* buffer) override;
  void SetCSResource(uint32_t reg, IndexBuffer* buffer) override;
  void SetCSResource(uint32_t reg, GPUBuffer* buffer) override;
  void SetCSUnorderedAccess(uint32_t reg, Texture* texture, const uint32_t* initialCounts,
                            uint32_t viewIndex) override;
  void SetCSUnorderedAccess(uint32_t reg, VertexBuffer* buffer, const uint32_t* initialCounts) override;
  void SetCSUnorderedAccess(uint32_t reg, IndexBuffer* buffer, const uint32_t* initialCounts) override;
  void SetCSUnorderedAccess(uint32_t reg, GPUBuffer* buffer, const uint32_t* initialCounts) override;
  void SetCSResource(uint32_t reg, Texture* texture) override;
  uint32_t SetCSSampler(uint32_t reg, uint32_t handle) override;
  // Flags pick the input-layout variant: bit 0 -> 1; else bit 1 -> 4 with bit 2, 2 without;
  // else bit 2 -> 3; else 0.
  void SetVertexShader(VertexShader* shader, uint32_t layoutFlags) override;
  void ClearInputLayout() override;
  void SetPixelShader(PixelShader* shader) override;
  void SetHullShader(HullShader* shader) override;
  void SetDomainShader(DomainShader* shader) override;
  void SetComputeShader(ComputeShader* shader) override;
  void Dispatch(uint32_t x, uint32_t y, uint32_t z) override;
  void DispatchIndirect(GPUBuffer* arguments, uint32_t offset) override;
  void AllocateDispatchLabel(DispatchLabel* label, uint32_t unused, bool allocate) override;
  void SignalDispatchLabel(DispatchLabel* label) override;
  // A label without fence counts as done.
  bool IsDispatchLabelDone(DispatchLabel* label) override;
  void Draw(uint32_t vertexCount) override;
  void DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex) override;
  void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                            int32_t baseVertex) override;
  void DrawIndexedInstancedIndirect(GPUBuffer* arguments, uint32_t offset) override;
  void CopyResource(GPUBuffer* destination, GPUBuffer* source) override;
  // Handed to the context, which logs them while it records.
  void BeginMarker(const char* name) override;
  void EndMarker() override;

  // Maps subresource 0 of a buffer for reading (read) or for writing with the contents
  // discarded; without `wait`, null while the GPU still uses it.
  void* Map(plat::d3d11::Resource* resource, bool read, bool wait);
  void Unmap(plat::d3d11::Resource* resource);
  // Uploads {BC4 mask, 0, 0, 0} and binds it as pixel constant buffer register 10.
  void UpdateDrawConstants();

  // Forgets the state handles and objects bound last, after the context's state was reset under
  // it (or, on a deferred context, went into a list that may never run).
  void ForgetBoundStates();

  // Gives the renderer its context; it keeps a reference of its own.
  void SetContext(plat::d3d11::DeviceContext* context);
  plat::d3d11::DeviceContext* GetContext() const { return context_; }
  uint32_t GetBC4Mask() const { return bc4Mask_; }

 protected:
  RenderDevice* device_ = nullptr;
  plat::d3d11::DeviceContext* context_ = nullptr;
  plat::d3d11::CommandList* commandList_ = nullptr;
  uint32_t currentBlend_ = kNoHandle;
  uint32_t currentRasterizer_ = kNoHandle;
  uint32_t currentDepthStencil_ = kNoHandle;
  uint32_t psSamplers_[kSamplerRegisters];
  uint32_t csSamplers_[kSamplerRegisters];
  ConstantBuffer* drawConstants_ = nullptr;
  uint32_t bc4Mask_ = 0;
  uint32_t signalCount_ = 0;

 private:
  // Shader stages in the order the bound tables keep them.
  enum Stage : uint32_t { kVS, kHS, kDS, kPS, kCS, kStageCount };
  // The objects this renderer last handed to its context, each slot a native object or the
  // unknown mark. A call whose object the slot already names would change nothing (the context
  // holds every bound object, so none of them can be replaced by another at the same address)
  // and is not made. Unlike the handles above these are the context's own objects.
  struct BoundObjects {
    const void* shaders[kStageCount];
    const void* inputLayout;
    const void* views[kStageCount][kRememberedViewRegisters];
    const void* constants[kStageCount][kConstantRegisters];
    const void* vertexBuffers[kVertexStreams];
    uint32_t vertexStrides[kVertexStreams];
    uint32_t vertexOffsets[kVertexStreams];
    const void* indexBuffer;
    uint32_t indexFormat;
    uint32_t topology;
    const void* targets[kTargetSlots];
    uint32_t targetCount;
    const void* depthTarget;
    int32_t viewport[4];
    bool viewportKnown;
    // The mask the per-draw constants hold, once uploaded.
    uint32_t drawMask;
    bool drawMaskKnown;
  };
  using SetBuffersFunction = void (plat::d3d11::DeviceContext::*)(uint32_t, uint32_t, plat::d3d11::Buffer* const*);
  using SetViewsFunction = void (plat::d3d11::DeviceContext::*)(uint32_t, uint32_t,
                                                                plat::d3d11::ShaderResourceView* const*);
  // Binds one object at a register of a stage unless the stage's table holds it there already.
  // The context's call is a template argument, so that its inline short path is inlined here.
  template <SetBuffersFunction set>
  void BindConstants(Stage stage, uint32_t reg, plat::d3d11::Buffer* buffer);
  template <SetViewsFunction set>
  void BindView(Stage stage, uint32_t reg, plat::d3d11::ShaderResourceView* view);
  // True when the slot names the object already; otherwise makes it name it.
  static bool Remember(const void*& slot, const void* object);
  BoundObjects bound_;

  using SetSamplerFunction = void (plat::d3d11::DeviceContext::*)(uint32_t, uint32_t,
                                                                  plat::d3d11::SamplerState* const*);
  // Binds a sampler handle at a register of the stage whose handles `bound` remembers.
  template <SetSamplerFunction set>
  uint32_t BindSampler(uint32_t* bound, uint32_t reg, uint32_t handle);
  // The native states of handles as the device's cache gave them, without references: the
  // cache holds them while its generation lasts, so a change of state needs no lock of it.
  struct NativeStates {
    uint32_t generation;
    plat::d3d11::BlendState* blend[kStateHandles];
    plat::d3d11::RasterizerState* rasterizer[kStateHandles];
    plat::d3d11::DepthStencilState* depthStencil[kStateHandles];
    plat::d3d11::SamplerState* samplers[kStateHandles];
  };
  // The native state of a handle from `table`, acquired from the cache the first time (null for
  // a handle the cache does not hold, or without a device).
  template <typename T>
  T* LookUpState(T** table, uint32_t handle, T* (RenderStateCacheDX11::*acquire)(uint32_t));
  NativeStates states_;
  void ReleaseAll();
};

// The context of a Direct3D 11 renderer; null for a null renderer.
plat::d3d11::DeviceContext* GetRendererContext(Renderer* renderer);

}  // namespace vrx
