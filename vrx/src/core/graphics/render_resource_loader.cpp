#include "core/graphics/render_resource_loader.h"

#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/graphics/model/model.h"
#include "core/graphics/render_device.h"
#include "core/resource/resource_cache.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

// The render device as the cache asks it; it looks the device up on every call, so that the
// cache keeps working (with no frames and no budget) before the device exists and after it went.
class DeviceView final : public ResourceCache::GPU {
 public:
  int32_t GetPresentCount() override {
    RenderDevice* device = RenderDevice::GetInstance();
    return device != nullptr ? device->GetPresentCount() : 0;
  }
  int32_t GetFrameLatency() override {
    RenderDevice* device = RenderDevice::GetInstance();
    return device != nullptr ? device->GetFrameLatency() : 0;
  }
  bool GetMemory(ResourceCache::GPUMemory* memory) override {
    RenderDevice* device = RenderDevice::GetInstance();
    if (device == nullptr) return false;
    GPUMemoryStatus status;
    device->GetGPUMemoryStatus(&status);
    memory->budget = status.budget;
    memory->used = status.used;
    memory->available = status.available;
    return true;
  }
  void PresentFrame() override {
    RenderDevice* device = RenderDevice::GetInstance();
    if (device == nullptr) return;
    plat::ScopedLock<plat::RecursiveMutex> render(device->GetContextMutex());
    device->Present(0);
  }
  void FlushReleaseQueue() override {
    if (RenderDevice* device = RenderDevice::GetInstance()) device->FlushReleaseQueue();
  }
};

DeviceView g_deviceView;

ResourceBase* LoadShaderFile(FileStream& stream, const char* name, uint32_t flags, uint32_t typeHash,
                             uint32_t& size) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return nullptr;
  const uint64_t fileSize = stream.GetSize();
  const bool text = stream.GetMode() == kStreamModeReadText;
  auto* bytes = static_cast<uint8_t*>(AllocateMemory(fileSize + (text ? 1 : 0)));
  // Without a buffer the device is asked with no bytes and refuses.
  uint64_t got = 0;
  if (bytes != nullptr) {
    got = stream.Read(bytes, fileSize);
    if (text) bytes[got] = 0;
  }
  ShaderBase* shader = nullptr;
  if (typeHash == kResourceTypeVertexShader) {
    shader = device->CreateVertexShader(bytes, got, (flags & 0x1) != 0, (flags >> 8) & 1, name);
  } else if (typeHash == kResourceTypePixelShader) {
    shader = device->CreatePixelShader(bytes, got, name);
  } else if (typeHash == kResourceTypeHullShader) {
    shader = device->CreateHullShader(bytes, got, name);
  } else if (typeHash == kResourceTypeDomainShader) {
    shader = device->CreateDomainShader(bytes, got, name);
  } else if (typeHash == kResourceTypeComputeShader) {
    shader = device->CreateComputeShader(bytes, got, name);
  }
  FreeMemory(bytes);
  if (shader == nullptr) return nullptr;
  size = shader->GetBytecodeSize();
  return shader;
}

ResourceBase* LoadTextureFile(ResourceCache& cache, FileStream& stream, const char* name, uint32_t& size) {
  cache.ReserveGPUMemory(stream.GetSize());
  RenderDevice* device = RenderDevice::GetInstance();
  Texture* texture = device != nullptr ? device->CreateTextureFromDDS(stream) : nullptr;
  if (texture != nullptr) {
    size = static_cast<uint32_t>(texture->GetMemoryEstimate());
    return texture;
  }
  GPUMemoryStatus status;
  if (device != nullptr) device->GetGPUMemoryStatus(&status);
  VRX_LOG(3, "texture create failed: %s", name);
  VRX_LOG(3, "texture use bytes: %llu", static_cast<unsigned long long>(status.textureBytes));
  VRX_LOG(3, "use_memory_size: %llu", static_cast<unsigned long long>(status.used));
  VRX_LOG(3, "largest_free_size: %llu", static_cast<unsigned long long>(status.available));
  return nullptr;
}

// A texture dropped from the cache goes through the device's release ring, which destroys it
// once the GPU can no longer be using it.
void ReleaseTexture(ResourceBase* resource) { ReleaseGraphicsResource(static_cast<Texture*>(resource)); }

ResourceCache::MemorySide OnGPU(const ResourceBase&) { return ResourceCache::MemorySide::kGPU; }

template <typename T>
T* LoadGraphics(ResourceCache& cache, const char* name, uint32_t typeHash, uint32_t flags) {
  return static_cast<T*>(cache.LoadResource(name, typeHash, flags));
}

}  // namespace

void RegisterGraphicsResourceTypes(ResourceCache& cache) {
  cache.SetGPU(&g_deviceView);

  // Shaders go with their last reference and are deleted at once. Hull and domain shaders are
  // never evicted; the other stages only when everything is asked for, since they are small and
  // wanted again soon.
  const uint32_t shaders[] = {kResourceTypeVertexShader, kResourceTypePixelShader, kResourceTypeHullShader,
                              kResourceTypeDomainShader, kResourceTypeComputeShader};
  for (uint32_t type : shaders) {
    const bool evictable = type != kResourceTypeHullShader && type != kResourceTypeDomainShader;
    auto load = [type](FileStream& stream, const char* name, uint32_t flags, uint32_t& size) {
      return LoadShaderFile(stream, name, flags, type, size);
    };
    cache.RegisterType(type, load, {.evictOnlyWhenAll = evictable, .side = evictable ? OnGPU : nullptr});
  }

  // Textures stay cached, are read past the file cache and under the cache lock, and go
  // through the device's release ring.
  auto loadTexture = [&cache](FileStream& stream, const char* name, uint32_t, uint32_t& size) {
    return LoadTextureFile(cache, stream, name, size);
  };
  cache.RegisterType(kResourceTypeTexture, loadTexture,
                     {.keepUnreferenced = true,
                      .skipsFileCache = true,
                      .loadUnderLock = true,
                      .release = ReleaseTexture,
                      .side = OnGPU});

  Model::RegisterResourceType(cache);
}

Texture* ResourceCache::LoadTexture(const char* name, uint32_t flags) {
  return LoadGraphics<Texture>(*this, name, kResourceTypeTexture, flags);
}

VertexShader* ResourceCache::GetVertexShader(const char* name, uint32_t flags) {
  return LoadGraphics<VertexShader>(*this, name, kResourceTypeVertexShader, flags);
}

PixelShader* ResourceCache::GetPixelShader(const char* name) {
  return LoadGraphics<PixelShader>(*this, name, kResourceTypePixelShader, 0);
}

HullShader* ResourceCache::GetHullShader(const char* name) {
  return LoadGraphics<HullShader>(*this, name, kResourceTypeHullShader, 0);
}

DomainShader* ResourceCache::GetDomainShader(const char* name) {
  return LoadGraphics<DomainShader>(*this, name, kResourceTypeDomainShader, 0);
}

ComputeShader* ResourceCache::GetComputeShader(const char* name) {
  return LoadGraphics<ComputeShader>(*this, name, kResourceTypeComputeShader, 0);
}

}  // namespace vrx
