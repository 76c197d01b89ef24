// The model resource: the materials, meshes, node tree, animation curves and GPU buffer data of
// one model file (".mdl"), its bounds, its model information, and two reference-counted extras:
// its lower-detail (LOD) models and GPU data fetched again after a deferred load. Shared by name
// through the resource cache, whose loader and policy for the type live here too.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/graphics/model/model_info.h"
#include "core/resource/resource_base.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Collider;
class DAGNode;
class FileStream;
class IOStream;
class Material;
class Mesh;
class ModelBlockReader;
class ResourceCache;
struct AnimationCurveSet;

class Model : public ResourceBase {
 public:
  static constexpr uint32_t kMagic = 0x204C444D;  // "MDL "
  // Load flags.
  static constexpr uint32_t kLoadFlagDeferRenderData = 0x2;  // no GPU buffers, no material set-up
  static constexpr uint32_t kLoadFlagKeepSamplers = 0x4;
  // The flags GPU data is fetched again with: samplers replaced at level 1.
  static constexpr uint32_t kLoadFlagsGPUData = 0x1400;
  // Chunk types.
  enum Chunk : uint32_t { kChunkMaterials = 0, kChunkMeshes = 1, kChunkNodes = 2, kChunkCurves = 3,
                          kChunkRenderData = 4, kChunkEnd = 0xFFFFFFFF };
  static constexpr uint32_t kRenderDataRecordBytes = 20;

  explicit Model(const char* name);
  ~Model() override;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Reads a model file: 0, or 1 (logged) for a wrong magic or a broken chunk.
  int32_t Load(IOStream& stream, uint32_t flags);
  // Registers the model type with the cache: its loader, kept unreferenced, read past the file
  // cache, taking CPU or video memory by whether it holds device resources, and released at
  // shut-down holders of LOD models first.
  static void RegisterResourceType(ResourceCache& cache);

  // The collider of a "Collider" element: a sphere (type 0), box (1), axis capsule (2) or
  // cylinder (5) named by the element and placed at its offset, with its attribute and user
  // flags; null for any other type. Defined with the model instance's set-up.
  static Collider* CreateCollider(const ModelInfo::ColliderInfo& element);

  void ComputeBounds();
  uint32_t ComputeGPUSize() const;
  // LOD models, loaded with the first reference and released with the last; false when the
  // model information lists none.
  bool AcquireLOD(uint32_t flags);
  void ReleaseLOD();
  // GPU data, read again from the model file with the first reference and freed with the last;
  // false (the count unchanged) when it could not be read. Like ReleaseLOD, a release without a
  // reference is logged and changes nothing.
  bool AcquireGPUData();
  void ReleaseGPUData();

  const char* GetName() const { return name_.CStr(); }
  uint32_t GetVersion() const { return version_; }
  const ModelInfo& GetModelInfo() const { return modelInfo_; }
  DAGNode* GetRoot() const { return root_; }
  const Array<DAGNode*>& GetNodes() const { return nodes_; }
  const Array<Material*>& GetMaterials() const { return materials_; }
  const Array<Mesh*>& GetMeshes() const { return meshes_; }
  const AnimationCurveSet* GetCurveSet() const { return curveSet_; }
  const vmath::Vector3& GetBoundsMin() const { return boundsMin_; }
  const vmath::Vector3& GetBoundsMax() const { return boundsMax_; }
  const Array<Model*>& GetLODModels() const { return lodModels_; }
  int32_t GetGPUDataCount() const { return gpuDataCount_.load(); }
  int32_t GetLODCount() const { return lodCount_.load(); }
  // Set when the meshes hold device resources.
  bool HasGPUResources() const { return gpuResources_; }
  uint32_t GetGPUSize() const { return gpuSize_; }
  // The secondary model this one links, not owned, or null. Static shadow casters read it.
  Model* GetSecondaryModel() const { return secondaryModel_; }
  void SetSecondaryModel(Model* model) { secondaryModel_ = model; }

  // For models built in code (tests, placeholders): each takes over the object; false (not
  // taken) when it could not be stored.
  bool AddMaterial(Material* material);
  bool AddMesh(Mesh* mesh);

 private:
  static ResourceBase* LoadResource(ResourceCache& cache, FileStream& stream, const char* name, uint32_t flags,
                                    uint32_t& size);

  static bool ReadType(IOStream& stream, uint32_t* type);
  // Reads chunks from the type word in `type` up to the end marker, or up to a render-data chunk
  // when asked to stop there (its type word read): 0, or 1 at a broken chunk.
  int32_t ReadChunks(IOStream& stream, uint32_t flags, bool stopAtRenderData, uint32_t* type);
  // Reads one chunk body and leaves the stream at its end.
  int32_t ReadChunk(IOStream& stream, uint32_t type, uint32_t size, uint32_t flags);
  int32_t ReadMaterials(ModelBlockReader& in, uint32_t flags);
  int32_t ReadMeshes(ModelBlockReader& in, uint32_t flags);
  int32_t ReadNodes(ModelBlockReader& in);
  int32_t ReadCurves(ModelBlockReader& in);
  int32_t ReadRenderData(ModelBlockReader& in, uint32_t size);
  void DeleteNodes();

  uint32_t magic_ = kMagic;
  uint32_t version_ = 4;
  uint32_t bufferSize_ = 0;
  StaticString<64> name_;
  ModelInfo modelInfo_;
  DAGNode* root_ = nullptr;
  Array<Mesh*> meshes_;
  Array<Material*> materials_;
  Array<DAGNode*> nodes_;
  AnimationCurveSet* curveSet_ = nullptr;
  vmath::Vector3 boundsMin_;
  vmath::Vector3 boundsMax_;
  Array<Model*> lodModels_;
  std::atomic<int32_t> gpuDataCount_{0};
  std::atomic<int32_t> lodCount_{0};
  bool gpuResources_ = false;
  uint32_t gpuSize_ = 0;
  Model* secondaryModel_ = nullptr;
};

}  // namespace vrx
