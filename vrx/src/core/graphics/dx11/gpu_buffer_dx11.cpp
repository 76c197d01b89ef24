/*
 * Ties Direct3D buffers and their views to the lifetime of the engine's buffer objects and sends
 * mapping through the renderer passed to each call. Constructors empty the caller's holder, so
 * each reference has one owner. A general buffer with a CPU copy lets callers write ordinary
 * memory and touches the GPU only in Unmap.
 */
#include "core/graphics/dx11/gpu_buffer_dx11.h"

#include <cstring>

#include "core/graphics/dx11/renderer_dx11.h"
#include "core/memory/vrx_memory.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_resource.h"

namespace vrx {
namespace d3d = plat::d3d11;
namespace {

// Every renderer the Direct3D 11 device makes is a RendererDX11.
RendererDX11* AsDX11(Renderer* renderer) { return static_cast<RendererDX11*>(renderer); }

// The two flags are read and wait, in the order GPUBufferDX11::Map forwards them: write access,
// waiting if need be.
void* MapForWriting(Renderer* renderer, d3d::Buffer* buffer) {
  return renderer != nullptr ? AsDX11(renderer)->Map(buffer, false, true) : nullptr;
}

void UnmapBuffer(Renderer* renderer, d3d::Buffer* buffer) {
  if (renderer != nullptr) AsDX11(renderer)->Unmap(buffer);
}

}  // namespace

BufferObjectsDX11::~BufferObjectsDX11() {
  d3d::SafeRelease(accessView);
  d3d::SafeRelease(shaderView);
  d3d::SafeRelease(buffer);
}

// The target's pointers are overwritten without being released, so it must be empty, as the
// members are in the constructors here.
void BufferObjectsDX11::MoveTo(BufferObjectsDX11* to) {
  to->buffer = buffer;
  to->shaderView = shaderView;
  to->accessView = accessView;
  buffer = nullptr;
  shaderView = nullptr;
  accessView = nullptr;
}

VertexBufferDX11::VertexBufferDX11(const BufferDesc& desc, BufferObjectsDX11* objects) : VertexBuffer(desc) {
  objects->MoveTo(&objects_);
}

void* VertexBufferDX11::Map(Renderer* renderer) { return MapForWriting(renderer, objects_.buffer); }

void VertexBufferDX11::Unmap(Renderer* renderer) { UnmapBuffer(renderer, objects_.buffer); }

IndexBufferDX11::IndexBufferDX11(const BufferDesc& desc, BufferObjectsDX11* objects) : IndexBuffer(desc) {
  objects->MoveTo(&objects_);
}

void* IndexBufferDX11::Map(Renderer* renderer) { return MapForWriting(renderer, objects_.buffer); }

void IndexBufferDX11::Unmap(Renderer* renderer) { UnmapBuffer(renderer, objects_.buffer); }

ConstantBufferDX11::ConstantBufferDX11(uint32_t size, uint32_t flags, d3d::Buffer* buffer)
    : ConstantBuffer(size, flags), buffer_(buffer) {}

ConstantBufferDX11::~ConstantBufferDX11() { d3d::SafeRelease(buffer_); }

void* ConstantBufferDX11::Map(Renderer* renderer) { return MapForWriting(renderer, buffer_); }

void ConstantBufferDX11::Unmap(Renderer* renderer) { UnmapBuffer(renderer, buffer_); }

void ConstantBufferDX11::Update(Renderer* renderer, const void* data) {
  d3d::DeviceContext* context = GetRendererContext(renderer);
  // The null box replaces the whole buffer, so data must cover its full size. Direct3D does not
  // allow this call on dynamic buffers, which are written through Map.
  if (context != nullptr && data != nullptr) context->UpdateSubresource(buffer_, 0, nullptr, data, 0, 0);
}

GPUBufferDX11::GPUBufferDX11(const GPUBufferDesc& desc, BufferObjectsDX11* objects, uint8_t* cpuShadow)
    : GPUBuffer(desc), cpuShadow_(cpuShadow) {
  objects->MoveTo(&objects_);
}

GPUBufferDX11::~GPUBufferDX11() { FreeMemory(cpuShadow_); }

void* GPUBufferDX11::Map(Renderer* renderer, bool read, bool wait) {
  // The copy is returned even without a renderer, since no GPU work happens yet.
  if (cpuShadow_ != nullptr) return cpuShadow_;
  return renderer != nullptr ? AsDX11(renderer)->Map(objects_.buffer, read, wait) : nullptr;
}

void GPUBufferDX11::Unmap(Renderer* renderer) {
  if (renderer == nullptr) return;
  if (cpuShadow_ != nullptr) {
    // The CPU copy reaches the GPU in one discarding write.
    void* mapped = AsDX11(renderer)->Map(objects_.buffer, false, true);
    // Nothing was mapped, so there is nothing to unmap; the copy keeps its contents and the next
    // Unmap uploads them.
    if (mapped == nullptr) return;
    std::memcpy(mapped, cpuShadow_, desc_.size);
  }
  AsDX11(renderer)->Unmap(objects_.buffer);
}

}  // namespace vrx
