#include "platform/d3d11/d3d11_resource.h"

#include <algorithm>
#include <new>

#include "platform/d3d11/d3d11_environment.h"

namespace plat::d3d11 {
namespace {

// Larger resources are refused rather than allocated; no caller needs more.
constexpr uint64_t kMaxStorageBytes = 1ull << 31;

}  // namespace

Resource::Resource(ObjectKind kind, ResourceDimension dimension) : Object(kind), dimension_(dimension) {}

Resource::~Resource() { Environment::Get().OnStorageBytes(-static_cast<int64_t>(storage_.size())); }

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
  Environment::Get().OnStorageBytes(static_cast<int64_t>(offset) - static_cast<int64_t>(storage_.size()));
  storage_.assign(offset, 0);
  mapped_.assign(layouts_.size(), 0);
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
  Environment::Get().OnStorageBytes(static_cast<int64_t>(byteWidth) - static_cast<int64_t>(storage_.size()));
  storage_.assign(byteWidth, 0);
  mapped_.assign(1, 0);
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
