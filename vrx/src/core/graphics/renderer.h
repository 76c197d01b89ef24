// The command-recording interface every drawing part of the engine uses: clears, bindings by
// engine object, states by handle, draws, dispatches and copies. The render device owns the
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
};

}  // namespace vrx
