// The command-recording interface every drawing part of the engine uses: clears, bindings by
// engine object, states by handle, draws, dispatches, copies and GPU markers, with the two
// full-screen copies the game's passes share (renderer_copy.cpp). The render device owns the
// immediate renderer and makes deferred ones.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"

namespace vmath {
struct Vector4;
}

namespace vrx {

class RenderDevice;

class Renderer {
 public:
  // What a depth copy draws with: a colour target of the destination's size to bind beside it,
  // the full-screen vertex program, the pixel programs for an equal width and for a smaller one,
  // and the depth state that writes depth whatever the test.
  struct DepthCopyPass {
    RenderTarget* color = nullptr;
    VertexShader* vertexShader = nullptr;
    PixelShader* sameWidth = nullptr;
    PixelShader* downsample = nullptr;
    uint32_t depthState = kInvalidStateHandle;
  };

  virtual ~Renderer() = default;

  virtual int Initialize(RenderDevice* device) = 0;
  virtual int Finalize() = 0;

  // Clears colour view [viewIndex] of the target to the four values (red, green, blue, alpha).
  virtual void ClearRenderTarget(RenderTarget* target, vmath::Vector4 color, uint32_t viewIndex) = 0;
  virtual void ClearRenderTarget(RenderTarget* target, const float* color, uint32_t viewIndex) = 0;
  // Flags bit 0 clears depth, bit 1 stencil.
  virtual void ClearDepthStencil(RenderTarget* target, float depth, uint8_t stencil, uint32_t flags,
                                 uint32_t viewIndex) = 0;
  virtual int FinishCommandList() = 0;
  virtual int ExecuteCommandList() = 0;
  // Up to eight colour targets (view index [i] of target i, view 0 when the indices are null)
  // and a depth target's writable or read-only depth view.
  virtual void SetRenderTargets(uint32_t count, RenderTarget* const* targets, RenderTarget* depthTarget,
                                bool readOnlyDepth, const uint32_t* viewIndices, uint32_t depthViewIndex) = 0;
  virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void SetScissorRect(const RenderRect& rect) = 0;
  virtual void SetBlendState(uint32_t handle) = 0;
  virtual uint32_t GetBlendState() = 0;
  virtual void SetRasterizerState(uint32_t handle) = 0;
  virtual uint32_t GetRasterizerState() = 0;
  virtual void SetDepthStencilState(uint32_t handle) = 0;
  virtual uint32_t GetDepthStencilState() = 0;
  // 0 point list, 1 line list, 2 line strip, 3 triangle list, 4 triangle strip, 5 patch list of
  // 3 control points; another type returns 0xFFFFFFFF.
  virtual uint32_t SetPrimitiveTopology(uint32_t type) = 0;
  virtual void SetPSResource(uint32_t reg, Texture* texture) = 0;
  virtual void SetVertexBuffer(VertexBuffer* buffer, uint32_t stride, uint32_t offset) = 0;
  virtual void SetVertexBuffers(uint32_t count, VertexBuffer* const* buffers, const uint32_t* strides,
                                const uint32_t* offsets) = 0;
  virtual void SetIndexBuffer(IndexBuffer* buffer) = 0;
  virtual void SetVSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) = 0;
  virtual void SetVSResource(uint32_t reg, GPUBuffer* buffer) = 0;
  virtual void SetHSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) = 0;
  virtual void SetHSResource(uint32_t reg, GPUBuffer* buffer) = 0;
  virtual void SetDSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) = 0;
  virtual void SetDSResource(uint32_t reg, GPUBuffer* buffer) = 0;
  virtual void SetPSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) = 0;
  virtual void SetPSResource(uint32_t reg, GPUBuffer* buffer) = 0;
  virtual uint32_t SetPSSampler(uint32_t reg, uint32_t handle) = 0;
  virtual void SetCSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) = 0;
  virtual void SetCSResource(uint32_t reg, VertexBuffer* buffer) = 0;
  virtual void SetCSResource(uint32_t reg, IndexBuffer* buffer) = 0;
  virtual void SetCSResource(uint32_t reg, GPUBuffer* buffer) = 0;
  virtual void SetCSUnorderedAccess(uint32_t reg, Texture* texture, const uint32_t* initialCounts,
                                    uint32_t viewIndex) = 0;
  virtual void SetCSUnorderedAccess(uint32_t reg, VertexBuffer* buffer, const uint32_t* initialCounts) = 0;
  virtual void SetCSUnorderedAccess(uint32_t reg, IndexBuffer* buffer, const uint32_t* initialCounts) = 0;
  virtual void SetCSUnorderedAccess(uint32_t reg, GPUBuffer* buffer, const uint32_t* initialCounts) = 0;
  virtual void SetCSResource(uint32_t reg, Texture* texture) = 0;
  virtual uint32_t SetCSSampler(uint32_t reg, uint32_t handle) = 0;
  virtual void SetVertexShader(VertexShader* shader, uint32_t layoutFlags) = 0;
  // Draws whose vertex program reads its vertices from buffers by vertex id bind no input layout.
  virtual void ClearInputLayout() = 0;
  virtual void SetPixelShader(PixelShader* shader) = 0;
  virtual void SetHullShader(HullShader* shader) = 0;
  virtual void SetDomainShader(DomainShader* shader) = 0;
  virtual void SetComputeShader(ComputeShader* shader) = 0;
  virtual void Dispatch(uint32_t x, uint32_t y, uint32_t z) = 0;
  virtual void DispatchIndirect(GPUBuffer* arguments, uint32_t offset) = 0;
  virtual void AllocateDispatchLabel(DispatchLabel* label, uint32_t unused, bool allocate) = 0;
  virtual void SignalDispatchLabel(DispatchLabel* label) = 0;
  virtual bool IsDispatchLabelDone(DispatchLabel* label) = 0;
  virtual void Draw(uint32_t vertexCount) = 0;
  virtual void DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex) = 0;
  virtual void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                    int32_t baseVertex) = 0;
  virtual void DrawIndexedInstancedIndirect(GPUBuffer* arguments, uint32_t offset) = 0;
  virtual void CopyResource(GPUBuffer* destination, GPUBuffer* source) = 0;
  // GPU markers around a stretch of work, for the tools that show a frame's passes; they change
  // nothing.
  virtual void BeginMarker(const char*) {}
  virtual void EndMarker() {}

  struct Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
  };
  // The viewport over (0, 0, width, height) that fills it with a source of that aspect while
  // keeping the source's shape: a source wider than 16:9 grows in width, a narrower one in height,
  // centred, so that the excess falls off both sides equally. Aspects from 1.7777678 to
  // 1.7777878 count as 16:9 and keep the viewport.
  static Viewport CropToWide(float sourceAspect, int32_t width, int32_t height);
  // Draws the source into (0, 0, width, height) of the target alone with the device's copy
  // programs ("copy_target_alpha1_ps" when alphaOne, forcing alpha to 1, else "copy_target_ps"),
  // sampling with the sampler state `sampler`. With `crop` a source wider or narrower than 16:9
  // is scaled to fill the target and what lies beyond 16:9 is cut off equally on both sides.
  void CopyToTarget(VertexBuffer* quad, RenderTarget* target, Texture* source, bool alphaOne, int32_t width,
                    int32_t height, uint32_t sampler, bool crop);
  // Writes the source depth into the destination depth target over its size times the scale:
  // the plain copy when both widths are equal, else the downsampling one. Nothing is drawn
  // without a colour target.
  void CopyDepth(VertexBuffer* quad, Texture* source, RenderTarget* destination, float scaleX, float scaleY,
                 const DepthCopyPass& pass);
};

// Holds a GPU marker for a scope.
class ScopedMarker {
 public:
  ScopedMarker(Renderer* renderer, const char* name) : renderer_(renderer) { renderer_->BeginMarker(name); }
  ~ScopedMarker() { renderer_->EndMarker(); }
  ScopedMarker(const ScopedMarker&) = delete;
  ScopedMarker& operator=(const ScopedMarker&) = delete;

 private:
  Renderer* renderer_;
};

}  // namespace vrx
