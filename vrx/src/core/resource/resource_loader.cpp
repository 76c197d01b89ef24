// The resource cache's loader table, the paths of the built-in types and the loader of raw files.
#include "core/resource/resource_loader.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/stream/file_stream.h"
#include "core/resource/resource_cache.h"
#include "core/memory/vrx_memory.h"
#include "core/templates/vrx_sorted.h"

namespace vrx {
namespace {

using ScopedLock = plat::ScopedLock<plat::RecursiveMutex>;

bool IsShaderType(uint32_t typeHash) {
  return typeHash == kResourceTypeVertexShader || typeHash == kResourceTypePixelShader ||
         typeHash == kResourceTypeHullShader || typeHash == kResourceTypeDomainShader ||
         typeHash == kResourceTypeComputeShader;
}

ResourceBase* LoadBinaryFile(ResourceCache& cache, FileStream& stream, uint32_t& size) {
  const uint64_t fileSize = stream.GetSize();
  cache.ReserveCPUMemory(fileSize);
  void* data = AllocateMemory(fileSize);
  if (data == nullptr) return nullptr;
  // A file that cannot be read whole is refused rather than handed on with a stale tail.
  if (stream.Read(data, fileSize) != fileSize) {
    FreeMemory(data);
    return nullptr;
  }
  auto* resource = new (std::nothrow) BinaryResource(data, fileSize);
  if (resource == nullptr) {
    FreeMemory(data);
    return nullptr;
  }
  size = static_cast<uint32_t>(fileSize);
  return resource;
}

// Raw files stay cached without references and take CPU memory only.
ResourceCache::MemorySide OnCPU(const ResourceBase&) { return ResourceCache::MemorySide::kCPU; }

}  // namespace

BinaryResource::~BinaryResource() { FreeMemory(data_); }

void ResourceCache::RegisterType(uint32_t typeHash, const Loader& loader, const TypePolicy& policy) {
  ScopedLock lock(lock_);
  const uint32_t at = vrx::LowerBound(loaderCount_, [&](uint32_t i) { return loaders_[i].typeHash < typeHash; });
  if (at < loaderCount_ && loaders_[at].typeHash == typeHash) return;
  if (loaderCount_ == kMaxLoaders) {
    VRX_LOG(3, "ResourceCache::RegisterLoader: table full (0x%08X)", typeHash);
    return;
  }
  loaders_[loaderCount_].typeHash = typeHash;
  loaders_[loaderCount_].loader = loader;
  loaders_[loaderCount_].policy = policy;
  ++loaderCount_;
  MoveLastTo(loaders_, loaderCount_, at);
}

int32_t ResourceCache::Initialize() {
  auto load = [this](FileStream& stream, const char*, uint32_t, uint32_t& size) {
    return LoadBinaryFile(*this, stream, size);
  };
  RegisterType(kResourceTypeBinaryResource, load, {.keepUnreferenced = true, .side = OnCPU});
  return 0;
}

BinaryResource* ResourceCache::LoadBinaryResource(const char* name) {
  return static_cast<BinaryResource*>(LoadResource(name, kResourceTypeBinaryResource, 0));
}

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

}  // namespace vrx
