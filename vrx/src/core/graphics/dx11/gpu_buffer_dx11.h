// The Direct3D 11 forms of the engine's buffers: vertex and index buffers with their raw views,
// constant buffers, and general GPU buffers, which may keep a CPU copy that is uploaded at unmap
// (extra CPU buffering).
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"

namespace plat::d3d11 {
class Buffer;
class ShaderResourceView;
class UnorderedAccessView;
}  // namespace plat::d3d11

namespace vrx {

// A buffer and the views made over it, released together.
struct BufferObjectsDX11 {
  BufferObjectsDX11() = default;
  ~BufferObjectsDX11();
  BufferObjectsDX11(const BufferObjectsDX11&) = delete;
  BufferObjectsDX11& operator=(const BufferObjectsDX11&) = delete;
  // Hands the three references over, leaving this one empty.
  void MoveTo(BufferObjectsDX11* to);

  plat::d3d11::Buffer* buffer = nullptr;
  plat::d3d11::ShaderResourceView* shaderView = nullptr;
  plat::d3d11::UnorderedAccessView* accessView = nullptr;
};

class VertexBufferDX11 : public VertexBuffer {
 public:
  // Takes over the objects' references.
  VertexBufferDX11(const BufferDesc& desc, BufferObjectsDX11* objects);
  void* Map(Renderer* renderer) override;
  void Unmap(Renderer* renderer) override;
  const BufferObjectsDX11& GetObjects() const { return objects_; }

 private:
  BufferObjectsDX11 objects_;
};

class IndexBufferDX11 : public IndexBuffer {
 public:
  IndexBufferDX11(const BufferDesc& desc, BufferObjectsDX11* objects);
  void* Map(Renderer* renderer) override;
  void Unmap(Renderer* renderer) override;
  const BufferObjectsDX11& GetObjects() const { return objects_; }

 private:
  BufferObjectsDX11 objects_;
};

class ConstantBufferDX11 : public ConstantBuffer {
 public:
  // Takes over the buffer's reference.
  ConstantBufferDX11(uint32_t size, uint32_t flags, plat::d3d11::Buffer* buffer);
  ~ConstantBufferDX11() override;
  void* Map(Renderer* renderer) override;
  void Unmap(Renderer* renderer) override;
  void Update(Renderer* renderer, const void* data) override;
  plat::d3d11::Buffer* GetBuffer() const { return buffer_; }

 private:
  plat::d3d11::Buffer* buffer_;
};

class GPUBufferDX11 : public GPUBuffer {
 public:
  // Takes over the objects' references and the CPU copy (a framework block of desc.size bytes,
  // or null).
  GPUBufferDX11(const GPUBufferDesc& desc, BufferObjectsDX11* objects, uint8_t* cpuShadow);
  ~GPUBufferDX11() override;
  // With a CPU copy, the copy (read and wait do not apply).
  void* Map(Renderer* renderer, bool read, bool wait) override;
  // With a CPU copy, uploads the whole copy first.
  void Unmap(Renderer* renderer) override;
  const BufferObjectsDX11& GetObjects() const { return objects_; }
  const uint8_t* GetCpuShadow() const { return cpuShadow_; }

 private:
  BufferObjectsDX11 objects_;
  uint8_t* cpuShadow_;
};

}  // namespace vrx
