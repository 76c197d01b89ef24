// Static mesh batches: large numbers of static copies (map objects, plants, streamed grid cells)
// drawn without per-copy CPU work each frame. A setup bakes every copy's instance record and user
// record, the palettes of the skinned meshes and the indirect draw arguments into GPU buffers,
// one draw record per mesh part. Each frame the owner's compute passes (callbacks) may apply
// queued edits and cull the copies into a visible buffer and the indirect arguments; the batch
// then draws each record indirectly, or instanced over all its copies without culling. Batches
// with spare capacity absorb other batches set up for them (merge) and give them back (purge).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/graphics/mesh/mesh_batch.h"
#include "platform/plat_sync.h"

namespace vrx {

class StaticMeshBatch : public MeshBatchRendererInterface {
 public:
  static constexpr uint32_t kInstanceRecordBytes = 128;
  static constexpr uint32_t kUserHeaderBytes = 48;
  static constexpr uint32_t kIndirectRecordBytes = 20;
  static constexpr uint32_t kMaxSubDraws = 4;
  // The byte map of indirect records grows by at least this many entries.
  static constexpr uint32_t kAllocatorGrowth = 16;

  // One copy's 128-byte record for the vertex programs. The setup callback writes the matrix in
  // column order; the batch stores it transposed and writes `meshBase`.
  struct InstanceRecord {
    float world[16];
    float color[4];        // red, green, blue, far-clip distance or -1
    float reserved[4];     // zero
    float fade[4];         // near-fade start or -1, fade scale, LOD value, source kind
    uint32_t meshBase;     // the setup's instance total when the copy's mesh instance was added
    uint32_t zero[3];
  };
  static_assert(sizeof(InstanceRecord) == 128);
  static_assert(offsetof(InstanceRecord, color) == 64 && offsetof(InstanceRecord, fade) == 96);
  static_assert(offsetof(InstanceRecord, meshBase) == 112);

  // The first 48 bytes of every user record (the cull record of the owner's programs). The batch
  // writes words 0, 1 and 7 at the end of the setup; the setup callback writes the rest.
  struct UserRecordHeader {
    uint32_t firstVisible;   // word 0: first visible index of the copy's draw record
    uint32_t firstIndirect;  // word 1: first indirect record of that draw record
    uint32_t flags;          // instance flags
    float value3;            // hit strength (scene records) or near distance (grow records)
    float boxMin[3];         // words 4-6: world box of the copy
    uint32_t instanceCount;  // word 7: copies the entry stands for
    float boxMax[3];         // words 8-10
    float value11;           // zero (scene records) or far distance (grow records)
  };
  static_assert(sizeof(UserRecordHeader) == kUserHeaderBytes);
  static_assert(offsetof(UserRecordHeader, boxMin) == 16 && offsetof(UserRecordHeader, instanceCount) == 28);
  static_assert(offsetof(UserRecordHeader, boxMax) == 32);

  // A 96-byte edit record queued by AddEditRecord for the modify program.
  struct EditRecord {
    uint32_t instance;  // replaced by the group's first instance plus the handle's index
    uint32_t value;     // 1 shown / 0 hidden with mask 0x20, 2 colour, 3 transform
    uint32_t flagMask;
    uint32_t zero;
    float color[4];
    float matrix[16];  // four rows of four
  };
  static_assert(sizeof(EditRecord) == 96);
  static_assert(offsetof(EditRecord, color) == 16 && offsetof(EditRecord, matrix) == 32);

  // Indexed-instanced indirect draw arguments.
  struct IndirectArgs {
    uint32_t indexCountPerInstance;
    uint32_t instanceCount;
    uint32_t startIndex;
    uint32_t baseVertex;
    uint32_t startInstance;
  };
  static_assert(sizeof(IndirectArgs) == kIndirectRecordBytes);

  // Names one copy for later edits: its group (the representative part instance of its mesh
  // part in the setup) and its index within the group.
  struct EditHandle {
    const MeshPartInstance* group = nullptr;
    uint32_t index = 0;
    uint32_t extra = 0;  // spare for the owner
  };

  struct SetupArgs {
    uint32_t copyIndex;
    float* instanceRecord;  // 32 floats
    uint8_t* userRecord;    // the context's user record size
    MeshInstance* meshInstance;
    MeshPartInstance* partInstance;
    MeshPartInstance* representative;  // the first part instance added for this mesh part
    uint32_t recordIndex;              // index within the entry
    void* userPointer;
    EditHandle GetEditHandle() const { return EditHandle{representative, recordIndex, 0}; }
  };
  struct BufferMergeArgs {
    Renderer* renderer;
    GPUBuffer* instances;
    GPUBuffer* sourceInstances;
    GPUBuffer* userRecords;
    GPUBuffer* sourceUserRecords;
    uint32_t placedStart;
    uint32_t sourceCount;
    uint32_t placedVisible;
  };
  struct BufferPurgeArgs {
    Renderer* renderer;
    GPUBuffer* instances;
    GPUBuffer* userRecords;
    uint32_t count;
    uint32_t first;
  };
  struct ModifyArgs {
    StaticMeshBatch* batch;
    Renderer* renderer;
    GPUBuffer* instances;
    GPUBuffer* userRecords;
    GPUBuffer* modifications;
    uint32_t recordCount;
    const uint8_t* records;
  };
  struct CullArgs {
    Renderer* renderer;
    StaticMeshBatch* batch;
    GPUBuffer* instances;
    GPUBuffer* visibleInstances;
    GPUBuffer* userRecords;
    GPUBuffer* indirectArguments;
  };

  using SetupCallback = std::function<void(const SetupArgs&)>;
  using MergeCallback = std::function<void(const BufferMergeArgs&)>;
  using PurgeCallback = std::function<void(const BufferPurgeArgs&)>;
  using ModifyCallback = std::function<void(const ModifyArgs&)>;
  using CullCallback = std::function<bool(const CullArgs&)>;
  using PartFilter = std::function<bool(const MeshPartInstance*)>;

  struct SetupEntry {
    Array<InstanceRecord> records;
    Array<uint8_t> userRecords;
    uint32_t instanceCount = 0;
    MeshPartInstance* representative = nullptr;
    uint32_t subDrawCount = 1;
  };

  // The accumulation of one setup.
  struct SetupContext {
    Array<SetupEntry> entries;
    Array<MeshInstance*> paletteInstances;  // at most one per mesh
    uint32_t boneTotal = 0;
    uint32_t userRecordSize = kUserHeaderBytes;
    uint32_t spareCapacity = 0;  // records reserved for merges; also makes the allocator
    uint32_t subDrawsPerInstance = 1;
    void* userPointer = nullptr;
    bool oneRecordPerEntry = false;
    StaticMeshBatch* targetBatch = nullptr;  // the batch this setup will be merged into
    uint32_t flags = 0;                      // the owner's
  };

  struct DrawRecord {
    MeshPartInstance* partInstance = nullptr;
    ConstantBuffer* constants[kMaxSubDraws] = {};
    uint32_t constantCount = 0;
    uint32_t firstInstance = 0;
    uint32_t instanceCount = 0;
    uint32_t firstVisible = 0;
    uint32_t firstIndirect = 0;
    uint32_t subDrawCount = 0;
  };

  StaticMeshBatch() = default;
  // Release; frees the pending edits.
  ~StaticMeshBatch() override;
  StaticMeshBatch(const StaticMeshBatch&) = delete;
  StaticMeshBatch& operator=(const StaticMeshBatch&) = delete;

  // Release, then an empty batch for a new setup. Owners take the batch out of every view (or
  // hold their batch lock) first.
  void BeginSetup();
  // Adds `copies` copies of every accepted part instance of the model instance's mesh instances
  // (LOD instances are not visited), calling `setup` for every record made. A given box replaces
  // the copies' boxes in the published bounds. False (logged, nothing added) without a setup
  // callback or with a user record size below 48 bytes.
  bool AddModelInstance(SetupContext& context, uint32_t copies, ModelInstance* modelInstance,
                        const SetupCallback& setup, const PartFilter& filter, const BoundingBox* bounds,
                        const BoundingBox* shadowBounds);
  bool AddModel(SetupContext& context, uint32_t copies, ModelInstance* modelInstance, const SetupCallback& setup,
                const PartFilter& filter, const BoundingBox* bounds, const BoundingBox* shadowBounds) {
    return AddModelInstance(context, copies, modelInstance, setup, filter, bounds, shadowBounds);
  }
  // Builds the buffers and draw records and publishes the boxes. False (logged, the batch left
  // empty) for a setup it cannot hold: more than four sub-draws, a user record below 48 bytes, a
  // target batch without allocator, or a buffer that could not be made.
  bool EndSetup(SetupContext& context);
  // (Re)creates the indirect arguments and their template.
  void CreateIndirectArgBuffer();
  // Places a batch set up with this one as target into the first gap after a draw record that
  // holds its instances; the placed first instance, or -1 (nothing changed) when there is none or
  // the source was not set up for this batch.
  int32_t MergeBatch(Renderer* renderer, StaticMeshBatch* source, const MergeCallback& merge);
  int32_t MergeBuffer(Renderer* renderer, StaticMeshBatch* source, const MergeCallback& merge) {
    return MergeBatch(renderer, source, merge);
  }
  // Removes the draw records whose first instance lies in [first, first + count) and frees their
  // indirect records. Refused (logged) by a batch without allocator.
  void PurgeRange(Renderer* renderer, uint32_t first, uint32_t count, const PurgeCallback& purge);
  void PurgeBuffer(Renderer* renderer, uint32_t first, uint32_t count, const PurgeCallback& purge) {
    PurgeRange(renderer, first, count, purge);
  }
  // Queues an edit for the copy the handle names; false (nothing queued) when the batch has no
  // such group or the index lies outside it.
  bool AddEditRecord(const EditHandle& handle, const EditRecord& record);
  // Uploads the queued edits and lets the callback apply them; then forgets them.
  void ApplyModifications(Renderer* renderer, const ModifyCallback& modify);
  void Modify(Renderer* renderer, const ModifyCallback& modify) { ApplyModifications(renderer, modify); }
  // Resets the indirect arguments from their template and lets the callback cull; its result
  // says whether the draws read the culled arguments.
  void Cull(Renderer* renderer, const CullCallback& cull);
  // Hands every buffer to the render device's deferred release and forgets the draw records and
  // the allocator.
  void Release();
  // `count` consecutive indirect records from the allocator; their first index. 0 for a count of
  // 0 or a batch without allocator.
  uint32_t AllocateIndirectRecords(uint32_t count);

  float GetSortDepth() override { return sortDepth_; }
  // |view-space z of the bounds' centre|.
  void UpdateSortDepth(const Camera& camera) override;
  const BoundingBox* GetBounds() override { return &bounds_; }
  bool GetShadowBounds(BoundingBox* out) override;
  bool IsCullEnabled() override { return !noCulling_; }
  bool IsPassEnabled(uint32_t subPass) override;
  void UpdateGPUBuffer(Renderer*) override {}
  void Draw(MeshDrawContext& context, uint32_t boneSlot, uint32_t instanceSlot, uint32_t constantSlot) override;

  // Hidden batches report not visible to the views that collect them.
  void SetHidden(bool hidden) { hidden_ = hidden; }
  bool IsVisible() const { return !hidden_; }
  void SetSubPassMask(uint32_t mask) { subPassMask_ = mask; }
  uint32_t GetSubPassMask() const { return subPassMask_; }
  // The owner's second pass mask; the batch only keeps it.
  void SetSecondPassMask(uint32_t mask) { secondPassMask_ = mask; }
  uint32_t GetSecondPassMask() const { return secondPassMask_; }
  void SetInstanceSlots(int32_t pixelSlot, int32_t hullSlot, int32_t domainSlot);
  void SetSingleSubDraw(int32_t subDraw) { singleSubDraw_ = subDraw; }
  void SetNoCulling(bool noCulling) { noCulling_ = noCulling; }

  const Array<DrawRecord>& GetDrawRecords() const { return drawRecords_; }
  uint32_t GetInstanceCount() const { return instanceCount_; }
  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetSubDrawTotal() const { return subDrawTotal_; }
  bool IsComputeCulled() const { return computeCulled_; }
  uint32_t GetPendingEditCount() const;
  GPUBuffer* GetInstanceBuffer() const { return instanceBuffer_; }
  GPUBuffer* GetBoneBuffer() const { return boneBuffer_; }
  GPUBuffer* GetVisibleBuffer() const { return visibleBuffer_; }
  GPUBuffer* GetUserRecordBuffer() const { return userRecordBuffer_; }
  GPUBuffer* GetIndirectArguments() const { return indirectArguments_; }
  GPUBuffer* GetIndirectTemplate() const { return indirectTemplate_; }
  GPUBuffer* GetModificationBuffer() const { return modificationBuffer_; }
  // The allocator's high-water mark and byte map (empty without allocator).
  uint32_t GetAllocatorHighWater();
  Array<uint8_t> GetAllocatorMap();

 private:
  struct Allocator {
    plat::Mutex mutex;
    uint32_t highWater = 0;
    Array<uint8_t> map;
  };

  bool RefuseSetup(const char* reason);
  // One immutable 16-byte constant buffer holding {first visible index, 0, 0, 0}.
  static ConstantBuffer* MakeDrawConstants(uint32_t firstVisible);
  void ReleaseIndirectBuffers();
  void ReleaseDrawRecord(DrawRecord& record);

  BoundingBox buildShadowBounds_;
  BoundingBox buildBounds_;
  BoundingBox shadowBounds_;
  BoundingBox bounds_;
  Array<DrawRecord> drawRecords_;
  Array<uint8_t> pendingEdits_;
  uint32_t pendingRecordSize_ = sizeof(EditRecord);
  GPUBuffer* instanceBuffer_ = nullptr;
  GPUBuffer* boneBuffer_ = nullptr;
  GPUBuffer* visibleBuffer_ = nullptr;
  GPUBuffer* userRecordBuffer_ = nullptr;
  GPUBuffer* indirectArguments_ = nullptr;
  GPUBuffer* indirectTemplate_ = nullptr;
  GPUBuffer* modificationBuffer_ = nullptr;
  DispatchLabel dispatchLabel_;
  uint32_t instanceCount_ = 0;
  uint32_t subPassMask_ = 15;
  uint32_t secondPassMask_ = 15;
  int32_t pixelInstanceSlot_ = -1;
  int32_t hullInstanceSlot_ = -1;
  int32_t domainInstanceSlot_ = -1;
  uint32_t capacity_ = 0;
  uint32_t subDrawFactor_ = 0;
  int32_t singleSubDraw_ = -1;
  uint32_t subDrawTotal_ = 0;
  Allocator* allocator_ = nullptr;
  float sortDepth_ = 0.0f;
  bool computeCulled_ = false;
  bool noCulling_ = false;
  bool hidden_ = false;
  // Set by EndSetup: the batch this one was set up to be merged into.
  StaticMeshBatch* mergeTarget_ = nullptr;
  // Its copies exist only after a cull has expanded them.
  bool oneRecordPerEntry_ = false;
};

}  // namespace vrx
