// The GPU objects every part of the engine creates through the render device, and the plain
// records that describe them: texture, target, buffer and state descriptors, monitor and display
// records, read-back data. API-neutral: the Direct3D 11 forms derive from these classes.
#pragma once

#include <cstdint>
#include <functional>

#include "core/graphics/render_data_format.h"
#include "core/resource/resource_base.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace plat::d3d11 {
class Fence;
}

namespace vrx {

class IOStream;

class Renderer;
class ShaderReflection;
class Texture;

// Base of every GPU-backed object released through the render device: the release ring destroys
// objects through this destructor.
class GraphicsResource {
 public:
  virtual ~GraphicsResource() = default;
};

struct TextureDesc {
  RenderDataFormat format = RenderDataFormat::UNKNOWN;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;      // 0 for a 2D texture, else the depth of a 3D texture
  uint32_t mipLevels = 0;  // 0: every level
  uint32_t arraySize = 0;  // 1 gives a plain 2D view
  Texture* source = nullptr;  // when set: a view of one mip of source's storage, not owned
  int32_t sourceMip = 0;
  uint8_t cube = 0;
  uint8_t renderTarget = 0;
  uint8_t shaderResource = 0;
  uint8_t depthStencil = 0;  // formats 12 and 16 are then stored typeless
  uint8_t cpuRead = 0;       // staging texture the CPU reads back
  uint8_t unorderedAccess = 0;
  uint8_t cpuWrite = 0;  // dynamic texture the CPU rewrites by mapping
};

struct RenderTargetDesc {
  RenderDataFormat format = RenderDataFormat::UNKNOWN;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t arraySize = 0;  // below 2: one slice
  uint32_t mipLevels = 0;  // below 2: one level
  uint8_t depth = 0;       // a depth target, else a colour target
  uint8_t unorderedAccess = 0;
};

// A vertex or index buffer.
struct BufferDesc {
  int32_t attribute = -1;  // attribute kind of a per-attribute stream, -1 interleaved
  uint32_t size = 0;
  uint32_t stride = 0;   // vertex stride; for an index buffer 2 means 16-bit indices
  uint32_t streams = 1;  // kept, not interpreted
  uint8_t shaderResource = 0;
  uint8_t unorderedAccess = 0;
  uint8_t append = 0;
  uint8_t dynamic = 0;
};

struct GPUBufferDesc {
  uint32_t size = 0;
  uint32_t stride = 0;
  uint8_t shaderResource = 0;
  uint8_t raw = 0;
  uint8_t structured = 0;
  uint8_t unorderedAccess = 0;
  uint8_t append = 0;
  uint8_t dynamic = 0;
  uint8_t drawIndirectArgs = 0;
  uint8_t dispatchIndirectArgs = 0;
  uint8_t cpuRead = 0;
};

// Fills the initial contents of a GPU buffer: receives `size` bytes that start as zero, and writes
// those that are not.
using GPUBufferFiller = std::function<void(void* data)>;

// The four state descriptors are compared byte for byte by the device's state caches, so every
// byte is a named field (padding included) and equal settings compare equal.
// Blend factors and operations are numbered as Direct3D 11 numbers them minus one.
struct BlendTargetDesc {
  uint8_t blendEnable = 0;
  uint8_t writeMask = 0x0F;  // R=1 G=2 B=4 A=8
  uint8_t padding[2] = {};
  int32_t srcBlend = 1;        // ONE
  int32_t destBlend = 0;       // ZERO
  int32_t blendOp = 0;         // add
  int32_t srcBlendAlpha = 0;   // ZERO
  int32_t destBlendAlpha = 1;  // ONE
  int32_t blendOpAlpha = 0;    // add
};

struct BlendDesc {
  BlendTargetDesc targets[8];
  uint8_t independentBlend = 0;
  uint8_t padding[3] = {};
};

struct RasterizerDesc {
  int32_t fillMode = 0;  // 0 wireframe, 1 solid
  int32_t cullMode = 0;  // 0 none, 1 back, 2 front
  int32_t depthBias = 0;
  float depthBiasClamp = 0.0f;
  float slopeScaledDepthBias = 0.0f;
  uint8_t scissorEnable = 0;
  uint8_t padding[3] = {};
};

struct DepthStencilDesc {
  uint8_t depthEnable = 0;
  uint8_t depthWrite = 0;
  uint8_t padding[2] = {};
  int32_t depthFunc = 0;  // comparison number minus one: 4 greater, 6 greater-equal
};

struct SamplerDesc {
  int32_t filter = 0;  // 0 point, 1 linear, 2 anisotropic, 3 comparison point, 4 comparison linear
  int32_t addressU = 0;  // 0 wrap, 1 mirror, 2 clamp, 3 border, 4 mirror once
  int32_t addressV = 0;
  int32_t addressW = 0;
  int32_t anisotropy = 0;  // code 0..4 for 1..16
  int32_t compareFunc = 0;
};

inline constexpr uint32_t kInvalidStateHandle = 0xFFFFFFFFu;

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshRate = 0;
  uint32_t flags = 0;  // bit 0: the desktop's current mode
};

struct MonitorInfo {
  StaticString<32> deviceName;
  StaticString<64> friendlyName;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  uint8_t flags = 0;  // bit 0 HDR, bit 1 primary, bit 2 holds the application window
};

struct GPUMemoryStatus {
  int64_t textureBytes = 0;
  int64_t bufferBytes = 0;
  int64_t shaderBytes = 0;
  int64_t budget = 0;
  int64_t used = 0;
  int64_t available = 0;
  int64_t reserved = 0;
};

// A CPU copy of one texture subresource; owns its data.
struct TextureData {
  TextureData() = default;
  ~TextureData();
  TextureData(const TextureData&) = delete;
  TextureData& operator=(const TextureData&) = delete;

  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t rowPitch = 0;
  uint32_t depthPitch = 0;
};

// Caller-owned marker of GPU progress of compute work. The label owns its fence and lets go of
// it when destroyed, so it is not copied.
struct DispatchLabel {
  DispatchLabel() = default;
  ~DispatchLabel();
  DispatchLabel(const DispatchLabel&) = delete;
  DispatchLabel& operator=(const DispatchLabel&) = delete;

  plat::d3d11::Fence* fence = nullptr;
  uint64_t value = 0;
};

// Six face images, +X, -X, +Y, -Y, +Z, -Z, as array slices 0 to 5.
struct CubeImage {
  const void* faces[6] = {};
};

// Scissor rectangle.
struct RenderRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Textures and shaders are also resources of the resource cache, which shares them by name.
class Texture : public GraphicsResource, public ResourceBase {
 public:
  Texture(const TextureDesc& desc, int32_t memoryEstimate);
  // Subtracts the estimate from the device's texture bytes.
  ~Texture() override;

  // Writable memory for the whole of subresource 0, its contents discarded; null on failure.
  virtual void* Map(Renderer* renderer, uint32_t* rowPitch, uint32_t* depthPitch) = 0;
  virtual void Unmap(Renderer* renderer) = 0;
  // A new CPU copy of one subresource (the caller deletes it), or null.
  virtual TextureData* ReadSubresource(uint32_t slice, uint32_t mip) = 0;
  virtual bool CopySubresource(Renderer* renderer, Texture* source, uint32_t sourceSlice, uint32_t sourceMip,
                               uint32_t destinationSlice, uint32_t destinationMip) = 0;
  // Appends the texture as a DDS file; false, with nothing appended, for formats it does not write.
  virtual bool SaveDDS(Array<uint8_t>& out) = 0;
  // Writes the texture as a DDS file to the stream; false when it is not written whole.
  bool SaveDDS(IOStream& stream);

  const TextureDesc& GetDesc() const { return desc_; }
  int32_t GetMemoryEstimate() const { return memoryEstimate_; }

 protected:
  TextureDesc desc_;
  int32_t memoryEstimate_;
};

class RenderTarget : public GraphicsResource {
 public:
  ~RenderTarget() override = default;
  // The texture the target draws into.
  Texture* GetTexture() const { return texture_; }

 protected:
  Texture* texture_ = nullptr;
};

class VertexBuffer : public GraphicsResource {
 public:
  explicit VertexBuffer(const BufferDesc& desc) : desc_(desc) {}
  // Subtracts the size from the device's buffer bytes.
  ~VertexBuffer() override;
  // The whole buffer, contents discarded.
  virtual void* Map(Renderer* renderer) = 0;
  virtual void Unmap(Renderer* renderer) = 0;
  const BufferDesc& GetDesc() const { return desc_; }

 protected:
  BufferDesc desc_;
};

class IndexBuffer : public GraphicsResource {
 public:
  explicit IndexBuffer(const BufferDesc& desc) : desc_(desc) {}
  ~IndexBuffer() override;
  virtual void* Map(Renderer* renderer) = 0;
  virtual void Unmap(Renderer* renderer) = 0;
  const BufferDesc& GetDesc() const { return desc_; }

 protected:
  BufferDesc desc_;
};

class ConstantBuffer : public GraphicsResource {
 public:
  ConstantBuffer(uint32_t size, uint32_t flags) : size_(size), flags_(flags) {}
  virtual void* Map(Renderer* renderer) = 0;
  virtual void Unmap(Renderer* renderer) = 0;
  // Replaces the whole contents.
  virtual void Update(Renderer* renderer, const void* data) = 0;
  uint32_t GetSize() const { return size_; }
  uint32_t GetFlags() const { return flags_; }  // bit 0: CPU-writable by mapping

 protected:
  uint32_t size_;
  uint32_t flags_;
};

class GPUBuffer : public GraphicsResource {
 public:
  explicit GPUBuffer(const GPUBufferDesc& desc) : desc_(desc) {}
  ~GPUBuffer() override;
  // Memory to read (read) or to write with the contents discarded; without `wait`, null when the
  // GPU still uses the buffer.
  virtual void* Map(Renderer* renderer, bool read, bool wait) = 0;
  virtual void Unmap(Renderer* renderer) = 0;
  const GPUBufferDesc& GetDesc() const { return desc_; }

 protected:
  GPUBufferDesc desc_;
};

class GPUTimer {
 public:
  virtual ~GPUTimer() = default;
  virtual void Begin(Renderer* renderer) = 0;
  virtual void End() = 0;
  // True once the measured time is known; it then stays in the timer.
  virtual bool Resolve() = 0;
  double GetSeconds() const { return seconds_; }

 protected:
  double seconds_ = 0.0;
};

// Base of the five shader stages: owns the shader's reflection and counts its bytecode. Shaders
// are GPU objects, dropped through the device's release ring like the others.
class ShaderBase : public GraphicsResource, public ResourceBase {
 public:
  ShaderBase(ShaderReflection* reflection, uint32_t bytecodeSize);
  // Destroys the reflection and subtracts the bytecode size from the device's shader bytes.
  ~ShaderBase() override;
  virtual uint32_t GetTypeHash() const { return 0; }
  const ShaderReflection* GetReflection() const { return reflection_; }
  uint32_t GetBytecodeSize() const { return bytecodeSize_; }

 protected:
  ShaderReflection* reflection_;
  uint32_t bytecodeSize_;
};

// One vertex input a vertex shader reads.
struct VertexAttribute {
  int32_t kind = -1;  // attribute kind, -1 for an input outside the semantic table
  uint32_t semanticIndex = 0;
};

class VertexShader : public ShaderBase {
 public:
  using ShaderBase::ShaderBase;
  uint32_t GetTypeHash() const override;
  uint32_t GetAttributeMask() const { return attributeMask_; }
  const Array<VertexAttribute>& GetAttributes() const { return attributes_; }

 protected:
  uint32_t attributeMask_ = 0;
  Array<VertexAttribute> attributes_;
};

class PixelShader : public ShaderBase {
 public:
  using ShaderBase::ShaderBase;
  uint32_t GetTypeHash() const override;
};

class DomainShader;

class HullShader : public ShaderBase {
 public:
  using ShaderBase::ShaderBase;
  uint32_t GetTypeHash() const override;
  // Hands the hull shader the other stages of its pass, for APIs that link them; Direct3D 11
  // does not.
  virtual void Link(VertexShader*, DomainShader*, PixelShader*) {}
};

class DomainShader : public ShaderBase {
 public:
  using ShaderBase::ShaderBase;
  uint32_t GetTypeHash() const override;
};

class ComputeShader : public ShaderBase {
 public:
  using ShaderBase::ShaderBase;
  uint32_t GetTypeHash() const override;
};

}  // namespace vrx
