#include "platform/d3d11/d3d11_resource.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/d3d11/d3d11_environment.h"
#include "platform/d3d11/d3d11_format.h"
#include "platform/plat_vm.h"

namespace plat::d3d11 {
namespace {

// Larger resources are refused rather than allocated; no caller needs more.
constexpr uint64_t kMaxStorageBytes = 1ull << 31;
// From this size on storage is mapped: the C library may hand out a reused block, which calloc
// must clear, where a mapping is always fresh zero pages.
constexpr uint64_t kMappedStorageBytes = 128 * 1024;

bool AllZero(const uint8_t* in, uint64_t bytes) {
  // Equal to itself shifted by one byte and starting with zero: all zero.
  return bytes == 0 || (in[0] == 0 && std::memcmp(in, in + 1, bytes - 1) == 0);
}

// A block of `bytes`: fresh zero pages when mapped, from calloc when small and `zeroed`, from
// malloc otherwise. Null when memory runs out.
uint8_t* AllocateBlock(uint64_t bytes, bool zeroed) {
  if (bytes >= kMappedStorageBytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<uint8_t*>(block);
  }
  return static_cast<uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
}

void FreeBlock(uint8_t* block, uint64_t bytes) {
  if (bytes >= kMappedStorageBytes) {
    munmap(block, bytes);
  } else {
    std::free(block);
  }
}

}  // namespace

void ZeroedStorage::Reset(uint64_t bytes) {
  Free();
  size_ = bytes;
  Environment::Get().OnStorageBytes(static_cast<int64_t>(size_));
}

uint8_t* ZeroedStorage::Back(bool zeroed) {
  uint8_t* block = AllocateBlock(size_, zeroed);
  if (block == nullptr) {
    // Nothing can carry on without the contents, as with a device lost for want of memory.
    std::fprintf(stderr, "d3d11 stand-in: out of memory for %llu bytes of resource storage\n",
                 static_cast<unsigned long long>(size_));
    std::abort();
  }
  uint8_t* expected = nullptr;
  if (data_.compare_exchange_strong(expected, block, std::memory_order_acq_rel)) return block;
  // Another thread backed it first.
  FreeBlock(block, size_);
  return expected;
}

void ZeroedStorage::StoreInitial(const uint8_t* in) {
  if (size_ < kMappedStorageBytes) {
    if (!AllZero(in, size_)) std::memcpy(DataToOverwrite(), in, size_);
    return;
  }
  // Mapped storage starts on a page boundary, so the spans are whole pages of it.
  const uint64_t pageBytes = GetVirtualMemoryPageSize();
  for (uint64_t done = 0; done < size_; done += pageBytes) {
    const uint64_t span = std::min(size_ - done, pageBytes);
    if (!AllZero(in + done, span)) std::memcpy(Data() + done, in + done, span);
  }
}

void ZeroedStorage::Free() {
  if (size_ == 0) return;
  Environment::Get().OnStorageBytes(-static_cast<int64_t>(size_));
  if (uint8_t* data = data_.exchange(nullptr, std::memory_order_acq_rel)) FreeBlock(data, size_);
  size_ = 0;
}

// One memset when the texel's bytes are all alike; otherwise the first block is built by doubling and copied on, so the cost is that of a plain
// fill rather than one copy per texel.
void FillTexels(uint8_t* out, uint64_t bytes, const uint8_t* texel, uint32_t texelBytes) {
  bytes -= bytes % texelBytes;
  if (bytes == 0) return;
  if (std::all_of(texel, texel + texelBytes, [texel](uint8_t byte) { return byte == texel[0]; })) {
    std::memset(out, texel[0], bytes);
    return;
  }
  // A block that stays in the first-level cache while it is copied on, of whole texels.
  constexpr uint64_t kBlockBytes = 16384;
  const uint64_t block = std::min(bytes, std::max<uint64_t>(texelBytes, kBlockBytes / texelBytes * texelBytes));
  std::memcpy(out, texel, texelBytes);
  uint64_t filled = texelBytes;
  while (filled < block) {
    const uint64_t copied = std::min(filled, block - filled);
    std::memcpy(out + filled, out, copied);
    filled += copied;
  }
  for (uint64_t offset = filled; offset < bytes; offset += filled) {
    std::memcpy(out + offset, out, std::min(filled, bytes - offset));
  }
}

Resource::Resource(ObjectKind kind, ResourceDimension dimension) : Object(kind), dimension_(dimension) {}

bool Resource::LayOutTexture(Format format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipLevels,
                             uint32_t arraySize) {
  format_ = format;
  mipLevels_ = mipLevels;
  arraySize_ = arraySize;
  layouts_.clear();
  uint64_t offset = 0;
  for (uint32_t slice = 0; slice < arraySize; ++slice) {
    for (uint32_t mip = 0; mip < mipLevels; ++mip) {
      SubresourceLayout layout;
      layout.width = std::max(1u, width >> mip);
      layout.height = std::max(1u, height >> mip);
      layout.depth = std::max(1u, depth >> mip);
      LevelLayout level;
      if (!ComputeLevelLayout(format, layout.width, layout.height, &level)) return false;
      layout.rowPitch = level.rowPitch;
      layout.rowCount = level.rowCount;
      layout.depthPitch = level.slicePitch;
      layout.offset = offset;
      offset += static_cast<uint64_t>(level.slicePitch) * layout.depth;
      if (offset > kMaxStorageBytes) return false;
      layouts_.push_back(layout);
    }
  }
  storage_.Reset(offset);
  mapped_.assign(layouts_.size(), 0);
  pendingClears_.clear();
  pendingClearCount_ = 0;
  return true;
}

void Resource::LayOutBuffer(uint32_t byteWidth) {
  SubresourceLayout layout;
  layout.width = byteWidth;
  layout.height = 1;
  layout.rowPitch = byteWidth;
  layout.depthPitch = byteWidth;
  layout.rowCount = 1;
  layouts_.assign(1, layout);
  storage_.Reset(byteWidth);
  mapped_.assign(1, 0);
  pendingClears_.clear();
  pendingClearCount_ = 0;
}

uint8_t* Resource::GetStorageData() {
  for (uint32_t i = 0; pendingClearCount_ != 0 && i < pendingClears_.size(); ++i) {
    if (pendingClears_[i].bytes != 0) ApplyPendingClear(i);
  }
  return storage_.Data();
}

void Resource::ClearLater(uint32_t index, uint64_t bytes, const uint8_t* texel, uint32_t texelBytes) {
  if (texelBytes == 0) return;
  if (texelBytes > kMaxClearTexelBytes) {
    FillTexels(GetSubresourceData(index), bytes, texel, texelBytes);
    return;
  }
  if (pendingClears_.empty()) pendingClears_.resize(layouts_.size());
  PendingClear& pending = pendingClears_[index];
  // Only what the fill would write: none of a clear too small for one texel.
  const uint64_t whole = bytes - bytes % texelBytes;
  if (whole == 0) return;
  if (pending.bytes == 0) ++pendingClearCount_;
  pending.bytes = whole;
  pending.texelBytes = texelBytes;
  std::memcpy(pending.texel, texel, texelBytes);
}

void Resource::ApplyPendingClear(uint32_t index) {
  PendingClear& pending = pendingClears_[index];
  const uint64_t bytes = pending.bytes;
  pending.bytes = 0;
  --pendingClearCount_;
  FillTexels(storage_.Data() + layouts_[index].offset, bytes, pending.texel, pending.texelBytes);
}

void* Texture2D::FindInterface(InterfaceId id) {
  return id == InterfaceId::Texture2D ? this : nullptr;
}

View::View(ObjectKind kind, Resource* resource, const ViewRange& range)
    : Object(kind), resource_(resource), range_(range) {
  resource_->AddRef();
}

View::~View() { resource_->Release(); }

void View::GetResource(Resource** resource) {
  resource_->AddRef();
  *resource = resource_;
}

bool RenderTargetView::EncodeClearColor(const float rgba[4], const uint8_t** texel, uint32_t* texelBytes) {
  // Compared bit for bit: the encoding depends on nothing else, and a colour equal in value but
  // not in bits (signed zeros, NaNs) is encoded anew.
  if (!lastClear_.known || std::memcmp(lastClear_.rgba, rgba, sizeof lastClear_.rgba) != 0) {
    std::memcpy(lastClear_.rgba, rgba, sizeof lastClear_.rgba);
    lastClear_.encoded = EncodeColor(desc_.format, rgba, lastClear_.texel, &lastClear_.texelBytes);
    lastClear_.known = true;
  }
  *texel = lastClear_.texel;
  *texelBytes = lastClear_.texelBytes;
  return lastClear_.encoded;
}

Shader::Shader(ShaderStage stage, const void* bytecode, uint64_t size)
    : Object(ObjectKind::Shader),
      stage_(stage),
      bytecode_(static_cast<const uint8_t*>(bytecode), static_cast<const uint8_t*>(bytecode) + size) {}

Fence::Fence(uint64_t initialValue) : Object(ObjectKind::Fence), completed_(initialValue), pending_(initialValue) {
  Environment::Get().RegisterFence(this);
}

Fence::~Fence() { Environment::Get().UnregisterFence(this); }

uint64_t Fence::GetCompletedValue() const { return completed_.load(); }

uint64_t Fence::GetPendingValue() const { return pending_.load(); }

void Fence::Signal(uint64_t value) { pending_.store(value); }

void Fence::Advance() { completed_.store(pending_.load()); }

}  // namespace plat::d3d11
