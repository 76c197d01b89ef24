/*
 * Settles the accounts of GPU objects as they die: textures, buffers and shaders each take their
 * bytes off a matching total in the render device through one shared helper. The figure comes from
 * the object itself, so it has to equal what was counted for it at creation. DDS saving to a
 * stream and the shader stages' type hashes sit here too.
 */
#include "core/graphics/render_resource.h"

#include "core/file/stream/file_io_stream.h"
#include "core/graphics/render_device.h"
#include "core/graphics/shader_reflection.h"
#include "core/text/vrx_hash.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

// Destruction hands the counted bytes back to the device, when there still is one.
void ReturnBytes(void (RenderDevice::*add)(int64_t), int64_t bytes) {
  RenderDevice* device = RenderDevice::GetInstance();
  // The parameter is signed 64-bit so that an unsigned size widens before it is negated: a
  // 4096-byte buffer adds -4096, not a wrapped value.
  if (device != nullptr) (device->*add)(-bytes);
}

}  // namespace

TextureData::~TextureData() { FreeMemory(data); }

Texture::Texture(const TextureDesc& desc, int32_t memoryEstimate) : desc_(desc), memoryEstimate_(memoryEstimate) {}

Texture::~Texture() { ReturnBytes(&RenderDevice::AddTextureBytes, memoryEstimate_); }

bool Texture::SaveDDS(IOStream& stream) {
  Array<uint8_t> file;
  // The file is built in memory first, so a format that cannot be written leaves the stream
  // untouched.
  if (!SaveDDS(file)) return false;
  return stream.Write(file.GetData(), file.GetCount()) == file.GetCount();
}

VertexBuffer::~VertexBuffer() { ReturnBytes(&RenderDevice::AddBufferBytes, desc_.size); }

IndexBuffer::~IndexBuffer() { ReturnBytes(&RenderDevice::AddBufferBytes, desc_.size); }

GPUBuffer::~GPUBuffer() { ReturnBytes(&RenderDevice::AddBufferBytes, desc_.size); }

ShaderBase::ShaderBase(ShaderReflection* reflection, uint32_t bytecodeSize)
    : reflection_(reflection), bytecodeSize_(bytecodeSize) {}

ShaderBase::~ShaderBase() {
  delete reflection_;
  ReturnBytes(&RenderDevice::AddShaderBytes, bytecodeSize_);
}

uint32_t VertexShader::GetTypeHash() const { return NameHash("VertexShader"); }
uint32_t PixelShader::GetTypeHash() const { return NameHash("PixelShader"); }
uint32_t HullShader::GetTypeHash() const { return NameHash("HullShader"); }
uint32_t DomainShader::GetTypeHash() const { return NameHash("DomainShader"); }
uint32_t ComputeShader::GetTypeHash() const { return NameHash("ComputeShader"); }

}  // namespace vrx
