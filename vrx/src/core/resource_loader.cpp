// The resource cache's loader table, the paths of the built-in types and the built-in loaders.
#include "core/resource_loader.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/file/file_path_check.h"
#include "core/file/file_stream.h"
#include "core/graphics/model.h"
#include "core/graphics/render_device.h"
#include "core/resource_cache.h"
#include "core/vrx_memory.h"
#include "core/vrx_sorted.h"

namespace vrx {
namespace {


using ScopedLock = plat::ScopedLock<plat::RecursiveMutex>;

// A new shader type has to be added here, to the list in Initialize and to the chain in
// LoadShaderFile, or it gets no folder, no loader or no shader.
bool IsShaderType(uint32_t typeHash) {
  return typeHash == kResourceTypeVertexShader || typeHash == kResourceTypePixelShader ||
         typeHash == kResourceTypeHullShader || typeHash == kResourceTypeDomainShader ||
         typeHash == kResourceTypeComputeShader;
}

}  // namespace

// LoadBinaryFile hands over the block at construction, so pointers from GetData end with the
// resource.
BinaryResource::~BinaryResource() { FreeMemory(data_); }

// Runs after the derived table's destructor, which can therefore still read the image.
datatable::Table::~Table() { FreeMemory(image_); }

// Keeps loaders_ sorted by typeHash under the lock. The new entry is written at the end and then
// moved to its place: with 10, 30, 40 registered, 20 gets at = 1, is stored at index 3 and moved
// to index 1.
void ResourceCache::RegisterLoader(uint32_t typeHash, const Loader& loader) {
  ScopedLock lock(lock_);
  const uint32_t at = vrx::LowerBound(loaderCount_, [&](uint32_t i) { return loaders_[i].typeHash < typeHash; });
  // The first loader of a type wins and a later one is dropped silently. Testing this before the
  // capacity keeps a repeat on a full table from being logged as an error.
  if (at < loaderCount_ && loaders_[at].typeHash == typeHash) return;
  if (loaderCount_ == kMaxLoaders) {
    VRX_LOG(3, "ResourceCache::RegisterLoader: table full (0x%08X)", typeHash);
    return;
  }
  loaders_[loaderCount_].typeHash = typeHash;
  loaders_[loaderCount_].loader = loader;
  ++loaderCount_;
  MoveLastTo(loaders_, loaderCount_, at);
}

// The loaders capture this, so the cache must stay at its address as long as they are registered.
// A loader registered for one of these types beforehand stays in force.
int32_t ResourceCache::Initialize() {
  const uint32_t shaders[] = {kResourceTypeVertexShader, kResourceTypePixelShader, kResourceTypeHullShader,
                              kResourceTypeDomainShader, kResourceTypeComputeShader};
  for (uint32_t type : shaders) {
    // type is captured by value, as the loop variable is gone when the loader runs.
    RegisterLoader(type, [this, type](FileStream& stream, const char* name, uint32_t flags, uint32_t& size) {
      return LoadShaderFile(stream, name, flags, size, type);
    });
  }
  RegisterLoader(kResourceTypeTexture, [this](FileStream& stream, const char* name, uint32_t flags, uint32_t& size) {
    return LoadTextureFile(stream, name, flags, size);
  });
  RegisterLoader(kResourceTypeModel, [this](FileStream& stream, const char* name, uint32_t flags, uint32_t& size) {
    return LoadModelFile(stream, name, flags, size);
  });
  RegisterLoader(kResourceTypeBinaryResource,
                 [this](FileStream& stream, const char* name, uint32_t flags, uint32_t& size) {
                   return LoadBinaryFile(stream, name, flags, size);
                 });
  return 0;
}

// Texture "ui/title" becomes "asset/dx11/image/ui/title.dds"; a type with no folder here uses the
// name unchanged. After a false return, out may be empty or hold only the first pieces, so it must
// not be used.
bool ResourceCache::MakeResourcePath(StaticString<128>& out, const char* name, uint32_t typeHash) {
  out = "";
  // Names come from data: they must stay below the asset folders.
  if (!CheckDataPath(name)) return false;
  const char* folder = nullptr;
  const char* extension = nullptr;
  if (IsShaderType(typeHash)) {
    folder = "dx11/shader/";
    extension = ".fxo";
  } else if (typeHash == kResourceTypeTexture) {
    folder = "dx11/image/";
    extension = ".dds";
  } else if (typeHash == kResourceTypeModel) {
    folder = "common/model/";
    extension = ".mdl";
  }
  // A piece that does not fit fails the path (with the string's message) rather than leaving
  // out a part and naming another file.
  if (folder == nullptr) return out.Append(name);
  return out.Append("asset") && out.Append("/") && out.Append(folder) && out.Append(name) && out.Append(extension);
}

ResourceBase* ResourceCache::LoadShaderFile(FileStream& stream, const char* name, uint32_t flags, uint32_t& size,
                                            uint32_t typeHash) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return nullptr;
  const uint64_t fileSize = stream.GetSize();
  const bool text = stream.GetMode() == kStreamModeReadText;
  // Text mode gets one extra byte for a terminator that got does not count: 1000 bytes need a
  // block of 1001.
  auto* bytes = static_cast<uint8_t*>(AllocateMemory(fileSize + (text ? 1 : 0)));
  // Without a buffer the device is asked with no bytes and refuses.
  uint64_t got = 0;
  if (bytes != nullptr) {
    got = stream.Read(bytes, fileSize);
    if (text) bytes[got] = 0;
  }
  ShaderBase* shader = nullptr;
  if (typeHash == kResourceTypeVertexShader) {
    // Bit 0 of flags becomes a bool and bit 8 a 0 or 1, so 0x101 passes true and 1. The other
    // shader types ignore flags.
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
  // Reports the shader's bytecode size, not the file size.
  size = shader->GetBytecodeSize();
  return shader;
}

ResourceBase* ResourceCache::LoadTextureFile(FileStream& stream, const char* name, uint32_t /*flags*/,
                                             uint32_t& size) {
  // Reserves by the file's size, as the texture's own estimate exists only after creation.
  ReserveGPUMemory(stream.GetSize());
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

ResourceBase* ResourceCache::LoadModelFile(FileStream& stream, const char* name, uint32_t flags, uint32_t& size) {
  auto* model = new (std::nothrow) Model(name);
  if (model == nullptr) return nullptr;
  // Done before Load, so the use is already counted while Load runs.
  if ((flags & Model::kLoadFlagDeferRenderData) == 0) model->AddRenderDataUse();
  if (model->Load(stream, flags) != 0) {
    delete model;
    return nullptr;
  }
  size = static_cast<uint32_t>(stream.GetSize());
  // A model without render data took only CPU memory: bring that budget back in line.
  if (!model->HasGPUData()) ReserveCPUMemory(0);
  return model;
}

// Frees the block itself until BinaryResource exists; from then on the resource's destructor does.
// Like the other loaders it sets size only on success.
ResourceBase* ResourceCache::LoadBinaryFile(FileStream& stream, const char* /*name*/, uint32_t /*flags*/,
                                            uint32_t& size) {
  const uint64_t fileSize = stream.GetSize();
  ReserveCPUMemory(fileSize);
  void* data = AllocateMemory(fileSize);
  if (data == nullptr) return nullptr;
  // A file that cannot be read whole is refused rather than handed on with a stale tail.
  if (stream.Read(data, fileSize) != fileSize) {
    FreeMemory(data);
    return nullptr;
  }
  auto* resource = new (std::nothrow) BinaryResource(data, fileSize);
  // No constructor ran, so the block still belongs to this function.
  if (resource == nullptr) {
    FreeMemory(data);
    return nullptr;
  }
  size = static_cast<uint32_t>(fileSize);
  return resource;
}

}  // namespace vrx
