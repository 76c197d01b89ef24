/*
 * Connects the model type to the resource cache and manages what a model owns. The registered
 * loader creates a Model, counts one render-data use unless that is deferred, and passes the
 * stream to the reader function kept in a single atomic pointer shared by all models. Objects
 * accepted by the Add methods and references accepted by HoldModel belong to the model until its
 * destructor gives them back. A reader has to be installed before the first load, because Load
 * fails while the pointer is null.
 */
#include "core/graphics/model.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/file/file_stream.h"
#include "core/graphics/material.h"
#include "core/graphics/mesh.h"
#include "core/graphics/render_device.h"
#include "core/resource_cache.h"

namespace vrx {
namespace {

std::atomic<ModelReader> g_reader{nullptr};

ResourceBase* LoadModelFile(ResourceCache& cache, FileStream& stream, const char* name, uint32_t flags,
                            uint32_t& size) {
  auto* model = new (std::nothrow) Model(name);
  if (model == nullptr) return nullptr;
  if ((flags & Model::kLoadFlagDeferRenderData) == 0) model->AddRenderDataUse();
  // Whatever the reader had already added when it failed goes with the model through the
  // destructor. `size` is then left unwritten.
  if (model->Load(stream, flags) != 0) {
    delete model;
    return nullptr;
  }
  size = static_cast<uint32_t>(stream.GetSize());
  // A model without render data took only CPU memory: bring that budget back in line.
  if (!model->HasGPUData()) cache.ReserveCPUMemory(0);
  return model;
}

const Model& AsModel(const ResourceBase& resource) { return static_cast<const Model&>(resource); }

ResourceCache::MemorySide SideOfModel(const ResourceBase& resource) {
  return AsModel(resource).HasGPUData() ? ResourceCache::MemorySide::kGPU : ResourceCache::MemorySide::kCPU;
}

uint64_t GPUBytesOfModel(const ResourceBase& resource) { return AsModel(resource).GetGPUDataSize(); }

// Models that hold others go in the first pass, the other models in the second.
uint32_t FinalizePassOfModel(const ResourceBase& resource) { return AsModel(resource).GetHeldModels().IsEmpty() ? 1 : 0; }

}  // namespace

void Model::RegisterResourceType(ResourceCache& cache) {
  // The lambda keeps a reference to the cache, so the cache has to outlive its own registration.
  auto load = [&cache](FileStream& stream, const char* name, uint32_t flags, uint32_t& size) {
    return LoadModelFile(cache, stream, name, flags, size);
  };
  cache.RegisterType(kResourceTypeModel, load,
                     {.keepUnreferenced = true,
                      .skipsFileCache = true,
                      .side = SideOfModel,
                      .gpuBytes = GPUBytesOfModel,
                      .finalizePass = FinalizePassOfModel});
}

Model* ResourceCache::LoadModel(const char* name, uint32_t flags) {
  return static_cast<Model*>(LoadResource(name, kResourceTypeModel, flags));
}

Model::Model(const char* name) : name_(name) {}

Model::~Model() {
  for (Mesh* mesh : meshes_) ReleaseGraphicsResource(mesh);
  meshes_.Clear();
  // The cache references of the materials go back now, while the cache surely exists; the
  // objects themselves may outlive it in the release ring.
  for (Material* material : materials_) {
    // Only materials that do not keep their resources give them back here; the object itself is
    // handed over either way.
    if (material != nullptr && !material->KeepsResources()) material->ReleaseResources();
    ReleaseGraphicsResource(material);
  }
  materials_.Clear();
  ResourceCache* cache = ResourceCache::GetInstance();
  for (Model* model : heldModels_) {
    // Without a cache there is nobody to return the reference to, so the held model is deleted
    // directly.
    if (cache != nullptr) {
      cache->Release(model);
    } else {
      delete model;
    }
  }
  heldModels_.Clear();
}

int32_t Model::Load(IOStream& stream, uint32_t flags) {
  // The pointer is read once, so a SetReader on another thread cannot change it between the null
  // test and the call.
  ModelReader reader = g_reader.load();
  if (reader == nullptr) {
    VRX_LOG(3, "Model::Load: no model reader (%s)", name_.CStr());
    return 1;
  }
  return reader(*this, stream, flags);
}

void Model::SetReader(ModelReader reader) { g_reader.store(reader); }

// Success is read from the count that Add returns: with 3 materials before, 4 means stored, while
// 3 means refused. On false the caller still owns the object.
bool Model::AddMaterial(Material* material) {
  const uint64_t before = materials_.GetCount();
  return material != nullptr && materials_.Add(material) != before;
}

bool Model::AddMesh(Mesh* mesh) {
  const uint64_t before = meshes_.GetCount();
  return mesh != nullptr && meshes_.Add(mesh) != before;
}

// On false the reference was not taken over, and the caller still has to release it.
bool Model::HoldModel(Model* model) {
  const uint64_t before = heldModels_.GetCount();
  return heldModels_.Add(model) != before;
}

}  // namespace vrx
