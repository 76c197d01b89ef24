#include "platform/d3d11/d3d11_resource.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/d3d11/d3d11_environment.h"

namespace plat::d3d11 {
namespace {

// Larger resources are refused rather than allocated; no caller needs more.
constexpr uint64_t kMaxStorageBytes = 1ull << 31;
// From this size on storage is mapped: the C library may hand out a reused block, which calloc
// must clear, where a mapping is always fresh zero pages.
constexpr uint64_t kMappedStorageBytes = 128 * 1024;

}  // namespace

bool ZeroedStorage::Allocate(uint64_t bytes) {
  Free();
  if (bytes == 0) return true;
  void* block = nullptr;
  if (bytes >= kMappedStorageBytes) {
    block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    mapped_ = true;
  } else {
    block = std::calloc(bytes, 1);
    if (block == nullptr) return false;
  }
  data_ = static_cast<uint8_t*>(block);
  size_ = bytes;
  Environment::Get().OnStorageBytes(static_cast<int64_t>(size_));
  return true;
}

void ZeroedStorage::Free() {
  if (data_ == nullptr) return;
  Environment::Get().OnStorageBytes(-static_cast<int64_t>(size_));
  if (mapped_) {
    munmap(data_, size_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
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
  if (!storage_.Allocate(offset)) return false;
  mapped_.assign(layouts_.size(), 0);
  return true;
}

bool Resource::LayOutBuffer(uint32_t byteWidth) {
  SubresourceLayout layout;
  layout.width = byteWidth;
  layout.height = 1;
  layout.rowPitch = byteWidth;
  layout.depthPitch = byteWidth;
  layout.rowCount = 1;
  layouts_.assign(1, layout);
  if (!storage_.Allocate(byteWidth)) return false;
  mapped_.assign(1, 0);
  return true;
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
