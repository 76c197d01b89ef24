// The field's static mesh batch: gathers the static instances of a field scene (and of the grid
// cells that stream into the root scene) into one engine batch drawn indirectly after a GPU cull,
// or scatters one plant model over a terrain mesh on the GPU (a runtime-grow batch). It owns the
// engine batch and drives its compute passes: merges of cell batches into reserved room, purges of
// the ranges of cells that stream out, queued edits, group visibility changes and the cull.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/collision/collision_primitives.h"
#include "core/graphics/mesh/static_mesh_batch.h"
#include "core/templates/vrx_array.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Actor;
class Camera;
class ConstantBuffer;
class GPUBuffer;
class Material;
class MeshInstance;
class MeshPartInstance;
class ModelInstance;
class Renderer;
class Scene;
class SceneDataStream;
class Texture;
}  // namespace vrx

namespace tenvo::graphics {
struct RenderQuality;
}

namespace tenvo::fieldmap {

class PlantActor;
class SceneGrid;
class StaticMeshBatch;
class TerrainActor;

// A grid cell's range in its root scene's batch. The loading thread queues the cell, the main
// thread places or frees the range; the cell's update reads `busy` to see when that has happened.
struct StaticMeshBatchMergeResult {
  static constexpr uint32_t kNoRange = 0xFFFFFFFFu;

  std::atomic<uint32_t> offset{kNoRange};  // first instance of the range, kNoRange without one
  std::atomic<uint32_t> count{0};
  std::atomic<uint8_t> busy{0};  // 1 while a merge or purge of the cell is queued
};

// What the scene renderer hands every batch once per rendered frame.
struct StaticMeshBatchRenderParams {
  static constexpr uint32_t kQueryRingSize = 6;
  static constexpr uint32_t kMaxInteractions = 16;

  vrx::Renderer* renderer = nullptr;
  const vrx::Camera* camera = nullptr;
  vmath::Matrix4 viewProjection = vmath::Matrix4::Identity();
  // Up to 16 records of two 16-byte vectors.
  vrx::GPUBuffer* interactionBuffer = nullptr;
  uint32_t interactionCount = 0;
  vrx::Texture* depthPyramid = nullptr;  // null: none this frame
  vrx::GPUBuffer* const* queryRing = nullptr;  // six buffers, one per frame in flight
  uint32_t queryFrame = 0;
  // The render quality whose distance and LOD scales the cull reads; null reads both as 1.
  const graphics::RenderQuality* quality = nullptr;
  // How much of this frame the culling's eased values take (the field's history blend when the
  // frame was prepared); a rebuilt batch takes the frame whole.
  float historyBlend = 1.0f;
  uint8_t flagB = 0;
};

// Names one copy in a field batch for later edits: the batch that owns it now and the copy
// within that batch's group.
struct StaticMeshEditHandle {
  StaticMeshBatch* owner = nullptr;
  vrx::StaticMeshBatch::EditHandle handle;
  uint32_t placement = 0;
  // The part instance the copy was made from (its mesh instance's matrix places the copy).
  const vrx::MeshPartInstance* part = nullptr;
};

// Instance flags of the cull records (offset 8) that the setup callbacks write.
inline constexpr uint32_t kInstanceCastShadow = 0x1;
inline constexpr uint32_t kInstanceInteraction = 0x2;
inline constexpr uint32_t kInstanceFar = 0x4;
inline constexpr uint32_t kInstanceNear = 0x8;
inline constexpr uint32_t kInstanceLodOne = 0x10;
inline constexpr uint32_t kInstanceHidden = 0x20;
inline constexpr uint32_t kInstanceFollowCamera = 0x80;
inline constexpr uint32_t kInstanceMaterialA = 0x100;
inline constexpr uint32_t kInstanceMaterialB = 0x200;
inline constexpr uint32_t kInstanceNearFade = 0x400;
inline constexpr uint32_t kInstanceSceneHidden = 0x800;
inline constexpr uint32_t kInstanceAddColor = 0x1000;
inline constexpr uint32_t kInstanceLastLod = 0x2000;

// What the setup callbacks of map objects and plants share.
// The mesh instance's world matrix; the identity without one.
vmath::Matrix4 StaticMeshMatrix(const vrx::MeshInstance* instance);
// The box enclosing the mesh's bounds under `matrix` (the matrix's translation without a mesh).
void StaticMeshBounds(const vrx::MeshInstance* instance, const vmath::Matrix4& matrix, vmath::Vector3* min,
                      vmath::Vector3* max);
const vrx::Material* StaticPartMaterial(const vrx::MeshPartInstance* part);
// Instance flags 0x100 and 0x200 from material flag 0x800000 and second-word flag 0x8.
uint32_t StaticMaterialFlags(const vrx::Material* material);
// The material carries the no-shadow bit (0x100000).
bool IsStaticShadowOnly(const vrx::Material* material);
// Marks every mesh instance of the level and of its LOD instances as casting a shadow when
// `enabled` and none of its parts' materials carries the no-shadow bit.
void MarkShadowCastingMeshes(vrx::ModelInstance* level, bool enabled);
// 1.0 when the level's root node carries the LOD-node bit (bit 0), else 0.0.
float StaticLodNodeValue(const vrx::ModelInstance* level);
// The actor's scene hides its static instances: with a cell, by the scene's entry in the cell's
// snapshot (a scene without one counts as shown), else by the scene's own draw flags.
bool IsStaticSceneHidden(const vrx::Actor* actor, const SceneGrid* grid);
// The scene's index in bits 16-23 of the instance flags (0 outside a field scene).
uint32_t StaticSceneBits(const vrx::Actor* actor);
// Reads the actor's placement block from the scene's data stream into `out`: whole 64-byte
// matrices (four columns of four floats), a shorter remainder ignored; `out` stays empty for a
// block that cannot be read whole. False when the stream has no block for the actor.
bool ReadStaticPlacements(vrx::SceneDataStream* stream, uint32_t typeHash, int32_t actorId,
                          vrx::Array<vmath::Matrix4>* out);

// Edit records as the modify program reads them; the matrix goes in as rows.
vrx::StaticMeshBatch::EditRecord MakeVisibilityEdit(bool visible);
vrx::StaticMeshBatch::EditRecord MakeColorEdit(const vmath::Vector4& color);
vrx::StaticMeshBatch::EditRecord MakeTransformEdit(const vmath::Matrix4& world);

class StaticMeshBatch {
 public:
  using EngineBatch = vrx::StaticMeshBatch;

  static constexpr uint32_t kSceneCullStride = 80;
  static constexpr uint32_t kGrowCullStride = 48;
  static constexpr uint32_t kSceneConstantBytes = 224;
  static constexpr uint32_t kGrowConstantBytes = 240;
  static constexpr uint32_t kSmallConstantBytes = 16;
  // Threads per group of every program but the scene cull, and of the scene cull.
  static constexpr uint32_t kGroupThreads = 64;
  static constexpr uint32_t kCullGroupThreads = 1024;
  // Pass bits of the engine batch: a field batch never draws in sub-pass 1, a scene batch also
  // draws in sub-pass 4.
  static constexpr uint32_t kNoSubPassMask = 0x2;
  static constexpr uint32_t kSceneSubPassMask = 0x10;
  static constexpr uint32_t kSecondPassMask = 15;
  // A setup whose context carries this flag registers no shadow casters.
  static constexpr uint32_t kSetupNoShadowCasters = 0x10000000;

  StaticMeshBatch();
  // Reset.
  ~StaticMeshBatch();
  StaticMeshBatch(const StaticMeshBatch&) = delete;
  StaticMeshBatch& operator=(const StaticMeshBatch&) = delete;

  // Releases the engine batch and the constant blocks, forgets the frame's inputs and the grow
  // target, and drops every queued request: dropped merges release their cell batch, and every
  // result they or the purges name goes back to no range and not busy, so no cell waits for a
  // batch that is gone.
  void Reset();
  // Reset, then a new engine batch whose setup starts with this object as owner and the cull
  // record stride of the batch's kind.
  void BeginSetup(EngineBatch::SetupContext& context);
  // Finishes the engine batch's setup and makes the constant blocks of its kind.
  void EndSetup(EngineBatch::SetupContext& context);
  // The scene batch of `scene`: its static instances outside grid cells (child scenes included,
  // except those that build their own batch), `capacity` instances reserved; a root scene's batch
  // is hidden from generic mesh-batch drawing and takes in the cells already loaded.
  void Setup(vrx::Scene* scene, uint32_t flags, uint32_t capacity);
  // Builds the cell's own batch and queues it for merging (any thread; the loading thread when a
  // cell has loaded). A cell with no instance, or a batch not set up yet, leaves the result with
  // no range.
  void MergeGridStaticMeshes(SceneGrid* grid, StaticMeshBatchMergeResult* result);
  // The two halves of MergeGridStaticMeshes: a new cell batch whose setup has started for merging
  // into this one (null when this batch is not set up), and, after the caller's instances and
  // EndSetup, its queueing (or its release when it holds nothing).
  EngineBatch* BeginGridSetup(EngineBatch::SetupContext& context);
  void QueueMerge(EngineBatch* source, StaticMeshBatchMergeResult* result, SceneGrid* grid);
  // Queues the cell's range for purging; a merge of the same result still queued is dropped.
  void RequestPurge(StaticMeshBatchMergeResult* result);
  // Main thread: purges every queued range and gives its result back with no range.
  void ProcessPurgeRequests(vrx::Renderer* renderer);
  // Main thread: merges every queued cell batch into this one, re-pointing the cell's edit
  // handles where it found room.
  void ProcessMergeRequests(vrx::Renderer* renderer);
  // The child scene `sceneIndex` shows or hides its instances at the next cull; a later request
  // for the same scene replaces the earlier one.
  void SetGroupVisible(uint32_t sceneIndex, bool visible);
  // A runtime-grow batch of the plant over the first shown terrain mesh named by its collision
  // name; nothing is built when no terrain has one.
  void SetupRuntimeGrow(PlantActor* plant);
  // Once per rendered frame: the queued edits, the constant block and the cull.
  void PrepareRender(const StaticMeshBatchRenderParams& params);

  // The compute passes handed to the engine batch.
  void OnBufferMerge(const EngineBatch::BufferMergeArgs& args);
  void OnBufferPurge(const EngineBatch::BufferPurgeArgs& args);
  void OnModify(const EngineBatch::ModifyArgs& args);
  bool CullScene(const EngineBatch::CullArgs& args);
  bool CullRuntimeGrow(const EngineBatch::CullArgs& args);

  // Queues an edit for the copy the handle names in the engine batch; false when there is no
  // batch or no such copy. Safe beside PrepareRender: the update thread queues while the render
  // thread uploads.
  bool AddEditRecord(const StaticMeshEditHandle& handle, const EngineBatch::EditRecord& record);

  EngineBatch* GetBatch() const { return batch_; }
  uint32_t GetInstanceCount() const;
  vrx::ConstantBuffer* GetConstantBlock() const { return constants_; }
  vrx::ConstantBuffer* GetMergeConstants() const { return mergeConstants_; }
  vrx::ConstantBuffer* GetModifyConstants() const { return modifyConstants_; }
  vrx::ConstantBuffer* GetGroupConstants() const { return groupConstants_; }
  const vrx::collision::AABB& GetGrowBounds() const { return growBounds_; }
  vrx::MeshInstance* GetGrowTarget() const { return growTarget_; }
  TerrainActor* GetGrowTargetActor() const { return growTargetActor_; }
  uint32_t GetPendingMergeCount();
  uint32_t GetPendingPurgeCount();
  uint32_t GetPendingGroupCount();

  // Copied into the scene constant block; nothing changes them from zero.
  uint32_t reserved[3] = {};
  uint8_t flagA = 0;
  // Copied from the render parameters each frame.
  uint8_t flagB = 0;
  uint8_t runtimeGrow = 0;
  // Set by the scene for the first rendered frame after it rebuilt its batch.
  uint8_t rebuilt = 0;

 private:
  struct MergeRequest {
    EngineBatch* source;
    StaticMeshBatchMergeResult* result;
    SceneGrid* grid;
  };
  struct GroupRequest {
    uint32_t sceneIndex;
    uint8_t visible;
  };

  // A new engine batch with the field's pass bits, not yet set up.
  static EngineBatch* NewEngineBatch();
  static void ReleaseEngineBatch(EngineBatch*& batch);
  void ReleaseConstants();
  // Points the edit handles of the cell's actors at this batch.
  void RepointEditHandles(SceneGrid* grid);
  void FillSceneConstants(const StaticMeshBatchRenderParams& params);
  void FillGrowConstants(const StaticMeshBatchRenderParams& params);
  void DispatchModifyRun(vrx::Renderer* renderer, const EngineBatch::ModifyArgs& args, uint32_t first,
                         uint32_t count);
  // The program and the bindings both culls share: the culled output, the indirect arguments,
  // the cull records, the frame's query buffer and the instance records.
  void BindCullPass(uint32_t program, const EngineBatch::CullArgs& args) const;

  EngineBatch* batch_ = nullptr;
  EngineBatch::ModifyCallback modify_;
  EngineBatch::CullCallback sceneCull_;
  EngineBatch::CullCallback growCull_;
  EngineBatch::MergeCallback merge_;
  EngineBatch::PurgeCallback purge_;
  vrx::ConstantBuffer* constants_ = nullptr;
  vrx::ConstantBuffer* modifyConstants_ = nullptr;
  vrx::ConstantBuffer* mergeConstants_ = nullptr;
  vrx::ConstantBuffer* groupConstants_ = nullptr;
  vrx::GPUBuffer* interactionBuffer_ = nullptr;
  uint32_t interactionCount_ = 0;
  vrx::Array<MergeRequest> mergeRequests_;
  vrx::Array<StaticMeshBatchMergeResult*> purgeRequests_;
  vrx::Array<GroupRequest> groupRequests_;
  // Taken from the request arrays under the lock so that the passes run without it.
  vrx::Array<GroupRequest> groupWork_;
  // Instance indices of the edit run being gathered.
  vrx::Array<uint32_t> runInstances_;
  plat::Mutex requestLock_;
  // Held while an edit is queued into the engine batch and while PrepareRender hands the queued
  // edits to the modify program.
  plat::Mutex editLock_;
  vrx::Texture* depthPyramid_ = nullptr;
  vrx::GPUBuffer* const* queryRing_ = nullptr;
  uint32_t queryFrame_ = 0;
  vrx::collision::AABB growBounds_;
  vrx::MeshInstance* growTarget_ = nullptr;
  TerrainActor* growTargetActor_ = nullptr;
  PlantActor* plant_ = nullptr;
};

inline constexpr char kMessageGridActorInManagedScene[] =
    "遅延ロード対象のオブジェクト(%s)はシーン管理の静的インスタンスにはできません。";
inline constexpr char kMessageGridMergeNoRoom[] =
    "fieldmap: the static batch has no room for grid cell %d; its instances are not drawn";

}  // namespace tenvo::fieldmap
