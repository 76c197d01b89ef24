// The model resource: what one model file holds (its materials and meshes among it), shared by
// name through the resource cache, with the cache's loader and policy for the type. The model
// reader of the models subsystem fills it; until that reader exists a load succeeds only through
// a reader installed with SetReader, and fails with a message otherwise.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/resource_base.h"
#include "core/vrx_array.h"
#include "core/vrx_string.h"

namespace vrx {

class IOStream;
class Material;
class Mesh;
class Model;
class ResourceCache;

// Reads a model file from the stream into the model: 0 on success, non-zero on failure.
using ModelReader = int32_t (*)(Model& model, IOStream& stream, uint32_t flags);

class Model : public ResourceBase {
 public:
  // Load flag: leave the render data for the model to load on demand.
  static constexpr uint32_t kLoadFlagDeferRenderData = 0x2;

  explicit Model(const char* name);
  // Drops the meshes and then the materials through the render device's deferred release, and
  // releases every held model through the resource cache.
  ~Model() override;

  // 0 on success, non-zero on failure.
  int32_t Load(IOStream& stream, uint32_t flags);
  // The reader Load hands the stream to; null leaves loads failing.
  static void SetReader(ModelReader reader);
  // Registers the model type with the cache: its loader, kept unreferenced, read past the file
  // cache, taking CPU or video memory by whether the render data exists, and released at
  // shut-down holders first.
  static void RegisterResourceType(ResourceCache& cache);

  const char* GetName() const { return name_.CStr(); }

  // References to the render data; the loader takes one before reading so that the reader
  // builds the GPU data at once. Returns the new count.
  int32_t AddRenderDataUse() { return renderDataUseCount_.fetch_add(1) + 1; }
  int32_t GetRenderDataUseCount() const { return renderDataUseCount_.load(); }

  // Whether the render data exists, and its byte count (vertex and index data).
  bool HasGPUData() const { return gpuData_; }
  uint32_t GetGPUDataSize() const { return gpuDataSize_; }
  // Set by the reader once it has made the render data.
  void SetGPUData(bool present, uint32_t size) {
    gpuData_ = present;
    gpuDataSize_ = size;
  }

  // The materials and the meshes in file order; a mesh part's material index refers to the
  // materials. The model owns both.
  const Array<Material*>& GetMaterials() const { return materials_; }
  const Array<Mesh*>& GetMeshes() const { return meshes_; }
  // Each takes over the object; false (not taken) when it could not be stored.
  bool AddMaterial(Material* material);
  bool AddMesh(Mesh* mesh);

  // Models this one holds a cache reference on (its level-of-detail models).
  const Array<Model*>& GetHeldModels() const { return heldModels_; }
  // Takes over one cache reference on `model`; false when it could not be stored.
  bool HoldModel(Model* model);

 private:
  StaticString<64> name_;
  Array<Mesh*> meshes_;
  Array<Material*> materials_;
  Array<Model*> heldModels_;
  std::atomic<int32_t> renderDataUseCount_{0};
  bool gpuData_ = false;
  uint32_t gpuDataSize_ = 0;
};

}  // namespace vrx
