// Objects a Direct3D 11 stand-in device creates: textures and buffers whose contents live in CPU
// memory with real sizes and pitches, the four kinds of view, shaders, input layouts, state
// objects, queries, fences and command lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d11/d3d11_base.h"
#include "platform/d3d11/d3d11_types.h"

namespace plat::d3d11 {

enum class ResourceDimension { Buffer, Texture2D, Texture3D };

// Where one subresource lies in its resource's storage. Rows are rows of blocks for
// block-compressed formats; width and height are in texels.
struct SubresourceLayout {
  uint64_t offset = 0;
  uint32_t rowPitch = 0;
  uint32_t depthPitch = 0;
  uint32_t rowCount = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
};

// Storage whose bytes start as zero without being written, and which takes memory only when its
// contents are first touched: most targets and buffers of a run are never read or written on the
// CPU side (a frame's clears are recorded, not carried out), and mapping and unmapping their pages
// for nothing was most of the cost of creating them. Large blocks are fresh pages mapped from the
// system, small ones come from calloc. Resource contents live here.
class ZeroedStorage {
 public:
  ZeroedStorage() = default;
  ~ZeroedStorage() { Free(); }
  ZeroedStorage(const ZeroedStorage&) = delete;
  ZeroedStorage& operator=(const ZeroedStorage&) = delete;

  // Replaces the storage with `bytes` zero bytes, which take no memory yet.
  void Reset(uint64_t bytes);
  // The bytes, backed with memory on the first call. Safe to call from several threads at once.
  uint8_t* Data() {
    uint8_t* data = data_.load(std::memory_order_acquire);
    return data != nullptr || size_ == 0 ? data : Back(true);
  }
  uint64_t Size() const { return size_; }
  // Whether memory backs the bytes yet (stand-in tests).
  bool IsBacked() const { return data_.load(std::memory_order_acquire) != nullptr; }

  // Stores Size() bytes from `in` into storage that nothing has touched since Reset, taking no
  // memory when every byte is zero. Otherwise small storage is taken uncleared and copied whole,
  // and large storage takes memory only for the pages whose source bytes are not all zero (large
  // buffers are often mostly zero capacity).
  void StoreInitial(const uint8_t* in);
  // The bytes for a caller that writes every one of them before anything reads them: storage not
  // backed yet is taken without being cleared.
  uint8_t* DataToOverwrite() {
    uint8_t* data = data_.load(std::memory_order_acquire);
    return data != nullptr || size_ == 0 ? data : Back(false);
  }

 private:
  uint8_t* Back(bool zeroed);
  void Free();

  std::atomic<uint8_t*> data_{nullptr};
  uint64_t size_ = 0;
};

class Resource : public Object {
 public:
  ResourceDimension GetDimension() const { return dimension_; }

  // Stand-in only: direct access to the stored contents, so tests can read back what clears,
  // copies and updates wrote. A clear still pending on the subresource is carried out first, so
  // the bytes are always exact.
  uint32_t GetSubresourceCount() const { return static_cast<uint32_t>(layouts_.size()); }
  const SubresourceLayout& GetSubresourceLayout(uint32_t index) const { return layouts_[index]; }
  uint8_t* GetSubresourceData(uint32_t index) {
    if (pendingClearCount_ != 0 && pendingClears_[index].bytes != 0) ApplyPendingClear(index);
    return storage_.Data() + layouts_[index].offset;
  }
  // All subresources at once, every pending clear carried out.
  uint8_t* GetStorageData();
  uint64_t GetStorageSize() const { return storage_.Size(); }
  // Stand-in only: whether memory backs the contents yet (they take none until first touched).
  bool IsStorageBacked() const { return storage_.IsBacked(); }

  // Stand-in only: a clear of the first `bytes` bytes of subresource `index` to copies of
  // `texel`, carried out only when something reads or partly writes the subresource; a later
  // clear of it replaces this one. A frame clears whole targets that nothing reads back, and
  // filling them at once was most of a frame's time.
  void ClearLater(uint32_t index, uint64_t bytes, const uint8_t* texel, uint32_t texelBytes);
  // Whether a clear of the subresource is still pending.
  bool IsClearPending(uint32_t index) const {
    return pendingClearCount_ != 0 && pendingClears_[index].bytes != 0;
  }

  // Common description fields, whatever the dimension.
  Usage GetUsage() const { return usage_; }
  uint32_t GetBindFlags() const { return bindFlags_; }
  uint32_t GetCpuAccessFlags() const { return cpuAccessFlags_; }
  uint32_t GetMiscFlags() const { return miscFlags_; }
  Format GetFormat() const { return format_; }
  uint32_t GetMipLevels() const { return mipLevels_; }
  uint32_t GetArraySize() const { return arraySize_; }

  // Stand-in only: whether a subresource is mapped now (for the context's checks).
  bool IsMapped(uint32_t index) const { return mapped_[index] != 0; }
  void SetMapped(uint32_t index, bool mapped) { mapped_[index] = mapped ? 1 : 0; }

 protected:
  Resource(ObjectKind kind, ResourceDimension dimension);

  // Lays out zeroed storage for `mipLevels` x `arraySize` subresources of a texture (mip-major
  // inside each slice, as subresource index mip + slice * mipLevels). False when too large.
  bool LayOutTexture(Format format, uint32_t width, uint32_t height, uint32_t depth,
                     uint32_t mipLevels, uint32_t arraySize);
  void LayOutBuffer(uint32_t byteWidth);

  ResourceDimension dimension_;
  Format format_ = FORMAT_UNKNOWN;
  Usage usage_ = USAGE_DEFAULT;
  uint32_t bindFlags_ = 0;
  uint32_t cpuAccessFlags_ = 0;
  uint32_t miscFlags_ = 0;
  uint32_t mipLevels_ = 1;
  uint32_t arraySize_ = 1;
  ZeroedStorage storage_;
  std::vector<SubresourceLayout> layouts_;
  std::vector<uint8_t> mapped_;

 private:
  // The largest texel a clear writes (four 32-bit channels).
  static constexpr uint32_t kMaxClearTexelBytes = 16;
  struct PendingClear {
    uint64_t bytes = 0;  // 0: none pending
    uint32_t texelBytes = 0;
    uint8_t texel[kMaxClearTexelBytes] = {};
  };
  void ApplyPendingClear(uint32_t index);

  // One entry per subresource from the first clear on; empty for resources never cleared.
  std::vector<PendingClear> pendingClears_;
  uint32_t pendingClearCount_ = 0;

  friend class Device;
};

// Writes `texel` over the whole texels of the first `bytes` bytes of `out`, at the cost of a
// plain fill.
void FillTexels(uint8_t* out, uint64_t bytes, const uint8_t* texel, uint32_t texelBytes);

class Texture2D : public Resource {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::Texture2D;
  void GetDesc(Texture2DDesc* desc) const { *desc = desc_; }

 protected:
  void* FindInterface(InterfaceId id) override;

 private:
  Texture2D() : Resource(ObjectKind::Texture2D, ResourceDimension::Texture2D) {}
  Texture2DDesc desc_;

  friend class Device;
  friend class SwapChain;
};

class Texture3D : public Resource {
 public:
  void GetDesc(Texture3DDesc* desc) const { *desc = desc_; }

 private:
  Texture3D() : Resource(ObjectKind::Texture3D, ResourceDimension::Texture3D) {}
  Texture3DDesc desc_;

  friend class Device;
};

class Buffer : public Resource {
 public:
  void GetDesc(BufferDesc* desc) const { *desc = desc_; }
  uint32_t GetByteWidth() const { return desc_.byteWidth; }

 private:
  Buffer() : Resource(ObjectKind::Buffer, ResourceDimension::Buffer) {}
  BufferDesc desc_;

  friend class Device;
};

// The range of subresources a texture view covers, resolved from its description.
struct ViewRange {
  uint32_t firstMip = 0;
  uint32_t mipCount = 1;
  uint32_t firstSlice = 0;
  uint32_t sliceCount = 1;
};

// A view keeps its resource alive for as long as it lives.
class View : public Object {
 public:
  // Writes the viewed resource with one more reference.
  void GetResource(Resource** resource);
  // Stand-in only: the resource without a reference, and the subresources covered.
  Resource* PeekResource() const { return resource_; }
  const ViewRange& GetRange() const { return range_; }

 protected:
  View(ObjectKind kind, Resource* resource, const ViewRange& range);
  ~View() override;

 private:
  Resource* resource_;
  ViewRange range_;
};

class ShaderResourceView : public View {
 public:
  void GetDesc(ShaderResourceViewDesc* desc) const { *desc = desc_; }

 private:
  ShaderResourceView(Resource* resource, const ViewRange& range, const ShaderResourceViewDesc& desc)
      : View(ObjectKind::ShaderResourceView, resource, range), desc_(desc) {}
  ShaderResourceViewDesc desc_;

  friend class Device;
};

class UnorderedAccessView : public View {
 public:
  void GetDesc(UnorderedAccessViewDesc* desc) const { *desc = desc_; }

 private:
  UnorderedAccessView(Resource* resource, const ViewRange& range, const UnorderedAccessViewDesc& desc)
      : View(ObjectKind::UnorderedAccessView, resource, range), desc_(desc) {}
  UnorderedAccessViewDesc desc_;

  friend class Device;
};

class RenderTargetView : public View {
 public:
  void GetDesc(RenderTargetViewDesc* desc) const { *desc = desc_; }

  // Stand-in only: the texel a clear of this view to `rgba` writes, in its format; false when the
  // format takes no clear. A frame clears the same views to the same colours, so the last colour's
  // texel is kept and only a new colour is encoded.
  bool EncodeClearColor(const float rgba[4], const uint8_t** texel, uint32_t* texelBytes);

 private:
  RenderTargetView(Resource* resource, const ViewRange& range, const RenderTargetViewDesc& desc)
      : View(ObjectKind::RenderTargetView, resource, range), desc_(desc) {}
  RenderTargetViewDesc desc_;
  struct EncodedClear {
    float rgba[4] = {};
    uint8_t texel[16] = {};
    uint32_t texelBytes = 0;
    bool encoded = false;  // false also when the last colour could not be encoded
    bool known = false;
  };
  EncodedClear lastClear_;

  friend class Device;
};

class DepthStencilView : public View {
 public:
  void GetDesc(DepthStencilViewDesc* desc) const { *desc = desc_; }

 private:
  DepthStencilView(Resource* resource, const ViewRange& range, const DepthStencilViewDesc& desc)
      : View(ObjectKind::DepthStencilView, resource, range), desc_(desc) {}
  DepthStencilViewDesc desc_;

  friend class Device;
};

// Shaders keep a copy of their bytecode; nothing ever executes it.
class Shader : public Object {
 public:
  ShaderStage GetStage() const { return stage_; }
  const std::vector<uint8_t>& GetBytecode() const { return bytecode_; }
  // The name a debugger shows for the shader (the engine gives its resource name); frame traces
  // print it.
  void SetDebugName(const char* name) { debugName_ = name != nullptr ? name : ""; }
  const std::string& GetDebugName() const { return debugName_; }

 protected:
  Shader(ShaderStage stage, const void* bytecode, uint64_t size);

 private:
  ShaderStage stage_;
  std::vector<uint8_t> bytecode_;
  std::string debugName_;
};

class VertexShader : public Shader {
  VertexShader(const void* code, uint64_t size) : Shader(ShaderStage::Vertex, code, size) {}
  friend class Device;
};
class HullShader : public Shader {
  HullShader(const void* code, uint64_t size) : Shader(ShaderStage::Hull, code, size) {}
  friend class Device;
};
class DomainShader : public Shader {
  DomainShader(const void* code, uint64_t size) : Shader(ShaderStage::Domain, code, size) {}
  friend class Device;
};
class PixelShader : public Shader {
  PixelShader(const void* code, uint64_t size) : Shader(ShaderStage::Pixel, code, size) {}
  friend class Device;
};
class ComputeShader : public Shader {
  ComputeShader(const void* code, uint64_t size) : Shader(ShaderStage::Compute, code, size) {}
  friend class Device;
};

// One element of an input layout, with its own copy of the semantic name.
struct InputLayoutElement {
  std::string semanticName;
  InputElementDesc desc;  // desc.semanticName points into semanticName
};

class InputLayout : public Object {
 public:
  uint32_t GetElementCount() const { return static_cast<uint32_t>(elements_.size()); }
  const InputElementDesc& GetElement(uint32_t index) const { return elements_[index]->desc; }

 private:
  InputLayout() : Object(ObjectKind::InputLayout) {}
  std::vector<std::unique_ptr<InputLayoutElement>> elements_;

  friend class Device;
};

class BlendState : public Object {
 public:
  void GetDesc(BlendStateDesc* desc) const { *desc = desc_; }

 private:
  explicit BlendState(const BlendStateDesc& desc) : Object(ObjectKind::BlendState), desc_(desc) {}
  BlendStateDesc desc_;
  friend class Device;
};

class RasterizerState : public Object {
 public:
  void GetDesc(RasterizerStateDesc* desc) const { *desc = desc_; }

 private:
  explicit RasterizerState(const RasterizerStateDesc& desc)
      : Object(ObjectKind::RasterizerState), desc_(desc) {}
  RasterizerStateDesc desc_;
  friend class Device;
};

class DepthStencilState : public Object {
 public:
  void GetDesc(DepthStencilStateDesc* desc) const { *desc = desc_; }

 private:
  explicit DepthStencilState(const DepthStencilStateDesc& desc)
      : Object(ObjectKind::DepthStencilState), desc_(desc) {}
  DepthStencilStateDesc desc_;
  friend class Device;
};

class SamplerState : public Object {
 public:
  void GetDesc(SamplerStateDesc* desc) const { *desc = desc_; }

 private:
  explicit SamplerState(const SamplerStateDesc& desc) : Object(ObjectKind::SamplerState), desc_(desc) {}
  SamplerStateDesc desc_;
  friend class Device;
};

// A query answers once it has ended and the environment's poll count for it has run out.
class Query : public Object {
 public:
  void GetDesc(QueryDesc* desc) const { *desc = desc_; }

 private:
  explicit Query(const QueryDesc& desc) : Object(ObjectKind::Query), desc_(desc) {}

  QueryDesc desc_;
  bool begun_ = false;
  bool ended_ = false;
  uint32_t pollsLeft_ = 0;
  uint64_t timestamp_ = 0;  // the GPU clock at End (timestamp queries)

  friend class Device;
  friend class DeviceContext;
};

// A fence reaches the values signalled on it only when the environment advances the GPU.
class Fence : public Object {
 public:
  uint64_t GetCompletedValue() const;

  // Stand-in only: the value the GPU reaches at its next advance.
  uint64_t GetPendingValue() const;

 private:
  explicit Fence(uint64_t initialValue);
  ~Fence() override;

  void Signal(uint64_t value);
  void Advance();

  std::atomic<uint64_t> completed_;
  std::atomic<uint64_t> pending_;

  friend class Device5;
  friend class DeviceContext4;
  friend class Environment;
};

class DeviceContext;

// Calls recorded by a deferred context, replayed in order on the immediate one.
class CommandList : public Object {
 public:
  uint32_t GetCommandCount() const { return static_cast<uint32_t>(commands_.size()); }

 private:
  struct Command;
  CommandList();
  ~CommandList() override;
  std::vector<std::unique_ptr<Command>> commands_;

  friend class DeviceContext;
};

}  // namespace plat::d3d11
