// Mesh batches: everything one view draws in a frame. A batch collects instance holders (mesh
// instances, custom renderers that hand it a mesh and a material, nested drawables that draw
// themselves), culls them against a camera and occluders, orders them (opaque grouped by mesh
// part for instancing, transparent far to near), writes every instance's record and skinning
// palette into two GPU buffers once per frame and draws pass by pass with instanced draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"

namespace vrx {

class Camera;
class ConstantBuffer;
class GPUBuffer;
class MaterialInstance;
class ModelInstance;
class Occluder;
class Renderer;

namespace ShaderConst {
// The per-instance record of a batch's instance buffer, as the vertex shaders read it.
struct Instance {
  float world[16];     // the world matrix transposed: the rows of the column-major matrix
  float color[4];
  float addColor[4];
  float shadingA[4];
  int32_t boneOffset;  // first palette matrix when the mesh is skinned, else the shading id
  float shadingB[3];
};
static_assert(sizeof(Instance) == 128);
static_assert(offsetof(Instance, color) == 64 && offsetof(Instance, addColor) == 80);
static_assert(offsetof(Instance, shadingA) == 96 && offsetof(Instance, boneOffset) == 112);
static_assert(offsetof(Instance, shadingB) == 116);
}  // namespace ShaderConst

// Bytes of one skinning matrix in a bone buffer: three rows of four floats.
inline constexpr uint32_t kBoneMatrixBytes = 48;
inline constexpr uint32_t kFloatsPerBone = kBoneMatrixBytes / sizeof(float);

// Box helpers the batches share. An empty box has its minimum above its maximum.
bool IsBoxEmpty(const BoundingBox& box);
vmath::Vector3 BoxCentre(const BoundingBox& box);
void GrowBox(BoundingBox* box, const BoundingBox& other);
// The view-space z of the box's centre under the camera's view matrix.
float ViewSpaceDepth(const Camera& camera, const BoundingBox& box);
// Transposes a 4x4 matrix of 16 floats in place.
void TransposeMatrixFloats(float* matrix);
// The material instance a part instance draws with: its override, else its own.
MaterialInstance* PartMaterialInstance(const MeshPartInstance* part);

// A drawable nested in a mesh batch: it culls by its own box and draws itself.
class MeshBatchRendererInterface : public GraphicsResource {
 public:
  ~MeshBatchRendererInterface() override = default;
  // Depth that orders transparent draws.
  virtual float GetSortDepth() = 0;
  virtual void UpdateSortDepth(const Camera& camera) = 0;
  // World box used for culling; null when unknown.
  virtual const BoundingBox* GetBounds() = 0;
  // World box of the shadow-casting content; true when given.
  virtual bool GetShadowBounds(BoundingBox* out) = 0;
  // False keeps the drawable out of frustum culling.
  virtual bool IsCullEnabled() = 0;
  virtual bool IsPassEnabled(uint32_t subPass) = 0;
  // The per-frame GPU upload.
  virtual void UpdateGPUBuffer(Renderer* renderer) = 0;
  virtual void Draw(MeshDrawContext& context, uint32_t boneSlot, uint32_t instanceSlot, uint32_t constantSlot) = 0;
};

class MeshBatch : public MeshBatchRendererInterface {
 public:
  // A custom renderer: hands the batch a mesh instance whose part instances it draws, the
  // material instance they all draw with, and its own instance record.
  class MeshRendererInterface : public GraphicsResource {
   public:
    ~MeshRendererInterface() override = default;
    virtual MeshInstance* GetMeshInstance() = 0;
    virtual MaterialInstance* GetMaterialInstance() = 0;
    // Writes the record; its first 16 floats as a 4x4 matrix in column order (the batch
    // transposes them afterwards).
    virtual void WriteInstance(ShaderConst::Instance* out) = 0;
    // Bytes WriteInstance writes from the record's start: more than the record for renderers
    // whose shaders read a longer one (at most kMaxCustomRecordBytes; the batch keeps the first
    // stride bytes).
    virtual uint32_t GetInstanceDataSize() const { return sizeof(ShaderConst::Instance); }
    virtual float GetSortDepth() = 0;
    virtual void UpdateSortDepth(const Camera& camera) = 0;
    virtual const BoundingBox* GetBounds() = 0;
    virtual bool IsCullEnabled() = 0;
    virtual bool IsPassEnabled(uint32_t subPass) = 0;
  };

  // What is to be drawn: exactly one of a mesh instance (with or without a part instance), a
  // custom renderer or a nested drawable. The batch owns none of them.
  struct MeshInstanceHolder {
    MeshInstance* meshInstance = nullptr;
    MeshPartInstance* partInstance = nullptr;  // null: every part of the mesh instance
    MeshBatchRendererInterface* drawable = nullptr;
    MeshRendererInterface* renderer = nullptr;
    int32_t boneOffset = -1;  // first palette matrix in the bone buffer, assigned by the upload
    bool paletteWritten = false;
    bool paletteRefused = false;  // the palette did not fit: the holder is not drawn this frame
    int32_t mark = -1;            // the owner's per-frame mark (a scene renderer's pre-pass mark)
  };

  struct DrawEntry {
    MeshInstanceHolder* holder = nullptr;
    MeshPartInstance* partInstance = nullptr;        // null for a nested drawable
    MaterialInstance* materialInstance = nullptr;  // null for a nested drawable
  };

  // A run of entries drawn with one instanced draw (or one nested drawable).
  struct DrawCall {
    uint32_t firstEntry = 0;
    uint32_t instanceCount = 0;
    uint32_t firstInstance = 0;
  };

  // Called after each mesh instance's record is written.
  using InstanceCallback = std::function<void(ShaderConst::Instance*, const MeshInstanceHolder&)>;
  // Which part instances AddModelInstanceParts takes; an empty filter takes every part.
  using PartFilter = std::function<bool(const MeshPartInstance*)>;

  static constexpr uint32_t kMeshInstanceStride = 128;
  // The longest record a custom renderer may write; a longer one is not drawn.
  static constexpr uint32_t kMaxCustomRecordBytes = 512;

  MeshBatch() = default;
  // Hands the three buffers to the render device's deferred release.
  ~MeshBatch() override;
  MeshBatch(const MeshBatch&) = delete;
  MeshBatch& operator=(const MeshBatch&) = delete;

  // Stores the capacities and the stride and creates the buffers: the instance buffer and the
  // 16-byte draw constants when instanceCapacity is not 0, the bone buffer when boneCapacity is
  // not 0. False (logged) when a buffer could not be made.
  bool Initialize(uint32_t instanceCapacity, uint32_t boneCapacity, uint32_t instanceStride);

  void AddInstance(const MeshInstanceHolder& holder);
  // The LOD instances first (recursively); then, while the LOD blend is above 0, one holder per
  // visible mesh instance.
  void AddModelInstance(ModelInstance* modelInstance);
  // The same, one holder per accepted part instance of every visible mesh instance.
  void AddModelInstanceParts(ModelInstance* modelInstance, const PartFilter& filter);

  // Draw entries for every holder, then SortDrawList.
  void BuildDrawList();
  // The same, with holders outside the camera's frustum or behind an occluder left out when
  // `cull` is set (defined in mesh_batch_view.cpp).
  void BuildDrawListForCamera(const Camera& camera, Occluder* const* occluders, uint32_t occluderCount, bool cull);
  // Opaque entries first, grouped by nested drawable and mesh part; then transparent entries
  // far to near (depth plus sort bias; NaN last).
  void SortDrawList();
  // Empties the holders, entries and draw calls for the next frame.
  void Clear();

  float GetSortDepth() override { return sortDepth_; }
  // Sort depth = minus the view-space z of the bounds' centre.
  void UpdateSortDepth(const Camera& camera) override;
  const BoundingBox* GetBounds() override { return &bounds_; }
  bool GetShadowBounds(BoundingBox* out) override;
  bool IsCullEnabled() override { return true; }
  bool IsPassEnabled(uint32_t subPass) override;
  // When the draw list changed: writes every instance's record and palette and builds the draw
  // calls. Then updates the nested drawables.
  void UpdateGPUBuffer(Renderer* renderer) override;
  void Draw(MeshDrawContext& context, uint32_t boneSlot, uint32_t instanceSlot, uint32_t constantSlot) override;

  void SetBounds(const BoundingBox& bounds) { bounds_ = bounds; }
  void SetShadowBounds(const BoundingBox& bounds) { shadowBounds_ = bounds; }
  void SetSubPassMask(uint32_t mask) { subPassMask_ = mask; }
  // At most this many instances in one instanced draw (0: no limit); longer runs are split.
  void SetBatchLimit(uint32_t limit) { batchLimit_ = limit; }
  uint32_t GetBatchLimit() const { return batchLimit_; }
  // Writes the mark into every holder of the frame.
  void SetMarks(int32_t mark);
  // Further shader stages the instance buffer is bound at (-1: none).
  void SetInstanceSlots(int32_t pixelSlot, int32_t hullSlot, int32_t domainSlot);
  void SetInstanceCallback(InstanceCallback callback) { instanceCallback_ = std::move(callback); }
  // Palettes and records are then written by the job system's workers.
  void SetUploadWithJobs(bool withJobs) { uploadWithJobs_ = withJobs; }
  bool GetUploadWithJobs() const { return uploadWithJobs_; }

  const Array<MeshInstanceHolder>& GetHolders() const { return holders_; }
  const Array<DrawEntry>& GetDrawEntries() const { return entries_; }
  const Array<DrawCall>& GetDrawCalls() const { return drawCalls_; }
  GPUBuffer* GetInstanceBuffer() const { return instanceBuffer_; }
  GPUBuffer* GetBoneBuffer() const { return boneBuffer_; }
  uint32_t GetInstanceStride() const { return instanceStride_; }
  bool IsDirty() const { return dirty_; }

 private:
  struct Upload;

  void AddModelInstanceHolders(ModelInstance* modelInstance, const PartFilter* filter);
  // Appends the holder's entries (as BuildDrawList does); false for a malformed holder.
  bool AddEntries(MeshInstanceHolder* holder);
  bool IsOccluded(const Camera& camera, const BoundingBox& box, const vmath::Vector4& sphere,
                  Occluder* const* occluders, uint32_t occluderCount) const;
  // Steps 2 to 6 of the upload; false when a buffer could not be mapped.
  bool WriteBuffers(Renderer* renderer);
  void WriteRecord(const DrawEntry& entry, uint32_t index, Upload& upload);
  void WritePalette(MeshInstanceHolder& holder, Upload& upload);
  void LogFailureOnce(const char* what);

  Array<MeshInstanceHolder> holders_;
  Array<DrawEntry> entries_;
  Array<DrawCall> drawCalls_;
  Array<uint32_t> entryInstanceIndices_;
  uint32_t boneCapacity_ = 0;
  uint32_t instanceCapacity_ = 0;
  GPUBuffer* instanceBuffer_ = nullptr;
  uint32_t instanceStride_ = 0;
  GPUBuffer* boneBuffer_ = nullptr;
  // The 16-byte draw constants: one buffer per draw call (the first made with the batch, more as
  // the draw calls grow, up to kMaxDrawConstants; later calls share the last one), each with the
  // first instance it holds when written through the immediate renderer, else none known. A
  // batch drawn pass after pass then writes a call's constants once, not at every pass.
  struct DrawConstants {
    ConstantBuffer* buffer = nullptr;
    uint32_t first = 0xFFFFFFFFu;
  };
  static constexpr uint32_t kMaxDrawConstants = 64;
  void AddDrawConstants(uint32_t count);
  Array<DrawConstants> drawConstants_;
  BoundingBox bounds_;
  BoundingBox shadowBounds_;
  uint32_t subPassMask_ = 0;
  uint32_t batchLimit_ = 0;
  int32_t pixelInstanceSlot_ = -1;
  int32_t hullInstanceSlot_ = -1;
  int32_t domainInstanceSlot_ = -1;
  float sortDepth_ = 0.0f;
  InstanceCallback instanceCallback_;
  bool dirty_ = false;
  bool uploadWithJobs_ = false;
  bool failureLogged_ = false;
};

}  // namespace vrx
