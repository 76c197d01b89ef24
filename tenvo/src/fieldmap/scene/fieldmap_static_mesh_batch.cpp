/*
 * Gathers the static mesh instances of a field scene, or the plants scattered over one terrain
 * mesh, into a single engine batch that compute programs edit and cull on the GPU. Setup builds
 * the main batch from actors outside the grid; a grid cell is built as a batch of its own, queued,
 * and copied in when ProcessMergeRequests runs, and RequestPurge queues the way back.
 * PrepareRender applies pending edits, fills the constants and starts the cull, which comes back
 * through the callbacks bound in the constructor. The request queues are guarded by requestLock_
 * and the edit records by editLock_, so requests can be made apart from the render work that
 * consumes them. A StaticMeshBatchMergeResult carries the state of a cell: its range in the main
 * batch, and busy while a request is pending.
 */
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_data_stream.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/scene/fieldmap_scene_grid.h"
#include "fieldmap/actors/fieldmap_terrain_actor.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/manager/graphics_material.h"
#include "graphics/manager/graphics_render_quality.h"

namespace tenvo::fieldmap {
namespace {

using EngineBatch = vrx::StaticMeshBatch;

// Indices of the batch's programs in the game's compute table.
enum BatchProgram : uint32_t {
  kProgramCull = 1,
  kProgramCullPlantGrow = 2,
  kProgramMerge = 3,
  kProgramPurge = 4,
  kProgramModify = 5,
  kProgramVisibleChangeGroup = 6,
};

// Slots the passes bind.
constexpr uint32_t kConstantSlot = 2;
// Unordered slots are 0 to 3. Resources start at 4: the scene cull binds instances, interactions
// and the depth pyramid (4 to 6), the grow cull instances, positions, normals, indices and
// interactions (4 to 8). The unbinding after each cull uses these ranges, so a newly bound slot
// must widen them.
constexpr uint32_t kUnorderedSlots = 4;
constexpr uint32_t kSceneResourceFirst = 4;
constexpr uint32_t kSceneResourceLast = 6;
constexpr uint32_t kGrowResourceLast = 8;

// Null without a graphics manager.
vrx::ComputeShader* Program(BatchProgram program) {
  const graphics::Manager* graphics = graphics::Manager::GetInstance();
  return graphics != nullptr ? graphics->computeShaders[program] : nullptr;
}

// Thread groups needed to cover the items, rounded up: 65 items at 64 threads give (65 + 63) / 64
// = 2 groups, 64 items give 1, and 0 items give 0.
uint32_t Groups(uint32_t items, uint32_t threads) { return (items + threads - 1) / threads; }

// Every compute binding of a pass is taken back when it ends, so no later pass reads a buffer it
// did not bind.
void UnbindUnordered(vrx::Renderer* renderer, uint32_t first, uint32_t last) {
  for (uint32_t slot = first; slot <= last; ++slot) {
    renderer->SetCSUnorderedAccess(slot, static_cast<vrx::GPUBuffer*>(nullptr), nullptr);
  }
}

void UnbindResources(vrx::Renderer* renderer, uint32_t first, uint32_t last) {
  for (uint32_t slot = first; slot <= last; ++slot) {
    renderer->SetCSResource(slot, static_cast<vrx::GPUBuffer*>(nullptr));
  }
}

void EndPass(vrx::Renderer* renderer) {
  renderer->SetCSConstantBuffer(kConstantSlot, nullptr);
  renderer->SetComputeShader(nullptr);
}

// Fills the small constant block of a pass just before its dispatch; what the three words mean
// depends on the program, and the fourth pads the block to 16 bytes. Without a buffer nothing is
// written.
void WriteWords(vrx::ConstantBuffer* buffer, vrx::Renderer* renderer, uint32_t a, uint32_t b, uint32_t c) {
  if (buffer == nullptr) return;
  const uint32_t words[4] = {a, b, c, 0};
  buffer->Update(renderer, words);
}

// The matrix as four rows of four floats.
void WriteRows(uint8_t* out, const vmath::Matrix4& matrix) {
  // Transposed in a local copy, so the caller's matrix stays as it is and the output needs no
  // alignment.
  float floats[16];
  std::memcpy(floats, &matrix, sizeof floats);
  vrx::TransposeMatrixFloats(floats);
  std::memcpy(out, floats, sizeof floats);
}

// Writes a value at a byte offset of a constant block. Callers name T explicitly, since its size
// decides how many bytes are written: a double passed by mistake would run into the next field.
template <typename T>
void Put(uint8_t* block, uint32_t offset, T value) {
  std::memcpy(block + offset, &value, sizeof value);
}

// Setup, the cell merge and RepointEditHandles filter actors by this same test; they have to
// agree, or handles would be repointed for actors whose instances were never added.
bool IsShownActor(const vrx::Actor* actor) {
  return actor->GetHidden() == 0 && (actor->GetFlags() & vrx::kActorDraw) != 0;
}

// True for a field scene that keeps its static instances to itself; a scene of another type fails
// the cast and counts as not managing them.
bool ManagesStaticInstances(const vrx::Scene* scene) {
  const auto* field = dynamic_cast<const Scene*>(scene);
  return field != nullptr && field->manageStaticInstances;
}

// The two kinds of actor that hand static instances to a batch, told by their type hash.
void AddActorInstances(vrx::Actor* actor, EngineBatch* batch, EngineBatch::SetupContext& context,
                       const SceneGrid* grid) {
  // Actors of other types add nothing, and an object only adds itself when its static-instance
  // flag is set. RepointEditHandles makes the same choice and must change along with this one.
  if (actor->GetTypeHash() == PlantActor::kTypeHash) {
    static_cast<PlantActor*>(actor)->SetupStaticMeshBatch(batch, context, grid);
  } else if (actor->GetTypeHash() == ObjectActor::kTypeHash) {
    auto* object = static_cast<ObjectActor*>(actor);
    if ((object->objectFlags & ObjectActor::kFlagStaticInstance) != 0) object->SetupStaticMeshBatch(batch, context, grid);
  }
}

// A negative index count means the part does not state one, so it is worked out from the buffer
// size. A stride other than 2 is taken as 4 bytes: 1200 bytes at stride 2 are 600 indices, hence
// 200 triangles.
uint32_t TriangleCount(const vrx::MeshPart* part) {
  if (part->GetIndexCount() >= 0) return static_cast<uint32_t>(part->GetIndexCount()) / 3;
  const vrx::IndexBuffer* indices = part->GetIndexBuffer();
  if (indices == nullptr) return 0;
  const uint32_t stride = indices->GetDesc().stride == 2 ? 2 : 4;
  return indices->GetDesc().size / stride / 3;
}

// Plants grow on the first part of the target mesh only; null when there is no mesh or it has no
// parts.
const vrx::MeshPart* FirstPart(const vrx::MeshInstance* instance) {
  const vrx::Mesh* mesh = instance != nullptr ? instance->GetMesh() : nullptr;
  if (mesh == nullptr || mesh->GetParts().IsEmpty()) return nullptr;
  return mesh->GetParts()[0];
}

// A description with 0 levels stands for a full chain, counted by halving the larger side down to
// 1: 1024 x 512 gives 11 levels.
uint32_t MipCount(const vrx::TextureDesc& desc) {
  if (desc.mipLevels != 0) return desc.mipLevels;
  uint32_t levels = 1;
  for (uint32_t size = std::max(desc.width, desc.height); size > 1; size >>= 1) ++levels;
  return levels;
}

}  // namespace

vmath::Matrix4 StaticMeshMatrix(const vrx::MeshInstance* instance) {
  const vmath::Matrix4* matrix = instance != nullptr ? instance->GetWorldMatrix() : nullptr;
  return matrix != nullptr ? *matrix : vmath::Matrix4::Identity();
}

// World-space box around the transformed mesh bounds, written over whatever min and max held
// before.
void StaticMeshBounds(const vrx::MeshInstance* instance, const vmath::Matrix4& matrix, vmath::Vector3* min,
                      vmath::Vector3* max) {
  const vrx::Mesh* mesh = instance != nullptr ? instance->GetMesh() : nullptr;
  // Without a mesh the box shrinks to the point where the matrix places the instance.
  if (mesh == nullptr) {
    *min = *max = matrix.GetTranslation();
    return;
  }
  const vmath::Vector3 lo = mesh->GetBounds().minimum.GetXYZ();
  const vmath::Vector3 hi = mesh->GetBounds().maximum.GetXYZ();
  // A rotation can turn any corner into an extreme, so the eight are transformed one by one. The
  // bits of the counter pick the side per axis: corner 5 (binary 101) takes the high x, the low y
  // and the high z.
  for (int corner = 0; corner < 8; ++corner) {
    const vmath::Vector3 local((corner & 1) != 0 ? hi.x : lo.x, (corner & 2) != 0 ? hi.y : lo.y,
                               (corner & 4) != 0 ? hi.z : lo.z);
    const vmath::Vector3 point = (matrix * vmath::Vector4(local, 1.0f)).GetXYZ();
    // The first corner seeds both ends, so the min and max below never compare against
    // uninitialised values.
    if (corner == 0) *min = *max = point;
    *min = vmath::Vector3(std::min(min->x, point.x), std::min(min->y, point.y), std::min(min->z, point.z));
    *max = vmath::Vector3(std::max(max->x, point.x), std::max(max->y, point.y), std::max(max->z, point.z));
  }
}

const vrx::Material* StaticPartMaterial(const vrx::MeshPartInstance* part) {
  const vrx::MeshPart* mesh = part != nullptr ? part->GetPart() : nullptr;
  return mesh != nullptr ? mesh->GetMaterial() : nullptr;
}

// Carries one bit of the render flags and one of the second flag word over into the batch's own
// instance flags. A part without a material gets none.
uint32_t StaticMaterialFlags(const vrx::Material* material) {
  if (material == nullptr) return 0;
  uint32_t out = 0;
  if ((material->GetRenderState().renderFlags & 0x800000u) != 0) out |= kInstanceMaterialA;
  if ((material->GetFlags2() & 0x8u) != 0) out |= kInstanceMaterialB;
  return out;
}

bool IsStaticShadowOnly(const vrx::Material* material) {
  return material != nullptr && (material->GetRenderState().renderFlags & graphics::kMaterialFlagShadowOnly) != 0;
}

// Sets castShadow on the meshes of a level and of its LODs. One shadow-only part is enough to
// switch casting off for its whole mesh; a mesh without parts simply follows `enabled`.
void MarkShadowCastingMeshes(vrx::ModelInstance* level, bool enabled) {
  if (level == nullptr) return;
  const auto mark = [enabled](vrx::ModelInstance& instance) {
    for (vrx::MeshInstance* mesh : instance.GetMeshInstances()) {
      if (mesh == nullptr) continue;
      bool casts = enabled;
      for (const vrx::MeshPartInstance* part : mesh->GetPartInstances()) {
        casts = casts && !IsStaticShadowOnly(StaticPartMaterial(part));
      }
      mesh->castShadow = casts;
    }
  };
  // Goes one step deep: the level itself, then the LODs it lists, not LODs those may list in turn.
  mark(*level);
  for (vrx::ModelInstance* lod : level->GetLODInstances()) {
    if (lod != nullptr) mark(*lod);
  }
}

// 1 when bit 0 of the root node's flags is set; 0 when it is clear or when there is no level or
// root.
float StaticLodNodeValue(const vrx::ModelInstance* level) {
  const vrx::DAGNode* root = level != nullptr ? level->GetRoot() : nullptr;
  return root != nullptr && (root->flags & 1) != 0 ? 1.0f : 0.0f;
}

// Without a grid the scene's live draw flags decide. With one, the cell's own list of flags
// decides instead, so the answer is as fresh as the cell's last RefreshSceneFlags; a scene missing
// from that list counts as shown.
bool IsStaticSceneHidden(const vrx::Actor* actor, const SceneGrid* grid) {
  const auto* scene = dynamic_cast<const Scene*>(actor->GetScene());
  if (scene == nullptr) return false;
  if (grid == nullptr) return (scene->drawFlags & Scene::kDrawFlagHideStatic) != 0;
  for (const SceneGrid::SceneFlags& entry : grid->sceneFlags) {
    if (entry.scene == scene) return (entry.drawFlags & Scene::kDrawFlagHideStatic) != 0;
  }
  return false;
}

// Puts the low 8 bits of the scene index in bits 16 to 23, so scene 3 gives 0x30000. CullScene
// sends a group request's index shifted by the same 16 bits, so the two must change together.
// Indices 3 and 259 would share their bits.
uint32_t StaticSceneBits(const vrx::Actor* actor) {
  const auto* scene = dynamic_cast<const Scene*>(actor->GetScene());
  return scene != nullptr ? (scene->sceneIndex & 0xFFu) << 16 : 0;
}

// Reads the matrices stored for one actor. The result tells whether the block was there, not
// whether it held anything: an empty block or a short read returns true with no placements.
bool ReadStaticPlacements(vrx::SceneDataStream* stream, uint32_t typeHash, int32_t actorId,
                          vrx::Array<vmath::Matrix4>* out) {
  constexpr uint64_t kPlacementBytes = sizeof(vmath::Matrix4);
  static_assert(kPlacementBytes == 64);
  out->Clear();
  uint32_t size = 0;
  if (stream == nullptr || !stream->FindBlock(typeHash, static_cast<uint32_t>(actorId), &size)) return false;
  vrx::IOStream* data = stream->GetStream();
  // Whole records only: a block of 200 bytes yields 3 matrices and its last 8 bytes are ignored.
  const uint64_t records = size / kPlacementBytes;
  // A short read empties the array, so callers never see matrices that were only partly filled.
  if (data != nullptr && records > 0 && out->Resize(records) &&
      data->Read(out->GetData(), records * kPlacementBytes) != records * kPlacementBytes) {
    out->Clear();
  }
  return data != nullptr;
}

// The three Make functions share the `value` field as the kind of edit: 0 hides, 1 shows, 2 sets
// the colour, 3 sets the transform. None of them names an instance; that comes from the handle
// given to AddEditRecord.
EngineBatch::EditRecord MakeVisibilityEdit(bool visible) {
  EngineBatch::EditRecord record{};
  record.value = visible ? 1u : 0u;
  record.flagMask = 0x20;
  WriteRows(reinterpret_cast<uint8_t*>(record.matrix), vmath::Matrix4::Identity());
  return record;
}

EngineBatch::EditRecord MakeColorEdit(const vmath::Vector4& color) {
  EngineBatch::EditRecord record{};
  record.value = 2;
  std::memcpy(record.color, &color, sizeof record.color);
  WriteRows(reinterpret_cast<uint8_t*>(record.matrix), vmath::Matrix4::Identity());
  return record;
}

// The matrix goes in as rows, the layout WriteRows also gives the matrices in the constant blocks.
EngineBatch::EditRecord MakeTransformEdit(const vmath::Matrix4& world) {
  EngineBatch::EditRecord record{};
  record.value = 3;
  WriteRows(reinterpret_cast<uint8_t*>(record.matrix), world);
  return record;
}

// The callbacks capture `this` and the engine batch is handed these very members, so the object
// must stay at one address for as long as it is used.
StaticMeshBatch::StaticMeshBatch()
    : modify_([this](const EngineBatch::ModifyArgs& args) { OnModify(args); }),
      sceneCull_([this](const EngineBatch::CullArgs& args) { return CullScene(args); }),
      growCull_([this](const EngineBatch::CullArgs& args) { return CullRuntimeGrow(args); }),
      merge_([this](const EngineBatch::BufferMergeArgs& args) { OnBufferMerge(args); }),
      purge_([this](const EngineBatch::BufferPurgeArgs& args) { OnBufferPurge(args); }) {}

// Reset comes first because queued merges still own their source batches, which clearing the
// arrays alone would leak.
StaticMeshBatch::~StaticMeshBatch() {
  Reset();
  mergeRequests_.Clear();
  purgeRequests_.Clear();
  groupRequests_.Clear();
  groupWork_.Clear();
  runInstances_.Clear();
}

// Both the main batch and the cell batches start here, with the kNoSubPassMask sub-passes switched
// off. Null when memory runs out, which callers have to check.
EngineBatch* StaticMeshBatch::NewEngineBatch() {
  auto* batch = new (std::nothrow) EngineBatch;
  if (batch == nullptr) return nullptr;
  batch->SetSubPassMask(batch->GetSubPassMask() & ~kNoSubPassMask);
  batch->SetSecondPassMask(kSecondPassMask);
  return batch;
}

// Takes the pointer by reference and nulls it, so releasing twice, or releasing a batch that was
// never made, does nothing.
void StaticMeshBatch::ReleaseEngineBatch(EngineBatch*& batch) {
  // Its buffers go through the device's deferred release; the batch object itself is ours.
  delete batch;
  batch = nullptr;
}

void StaticMeshBatch::ReleaseConstants() {
  vrx::ReleaseAndClear(constants_);
  vrx::ReleaseAndClear(modifyConstants_);
  vrx::ReleaseAndClear(mergeConstants_);
  vrx::ReleaseAndClear(groupConstants_);
}

// Returns to the state without a batch. The lock covers only the queues, and the batch is gone
// before it is taken, so this must not overlap a render or an edit. It leaves runtimeGrow alone,
// since BeginSetup reads it right after. The results still queued are written to here, so they
// must outlive their requests.
void StaticMeshBatch::Reset() {
  ReleaseEngineBatch(batch_);
  ReleaseConstants();
  interactionBuffer_ = nullptr;
  interactionCount_ = 0;
  depthPyramid_ = nullptr;
  queryRing_ = nullptr;
  growTarget_ = nullptr;
  growTargetActor_ = nullptr;
  plant_ = nullptr;
  plat::ScopedLock lock(requestLock_);
  groupRequests_.RemoveAll();
  for (MergeRequest& request : mergeRequests_) {
    ReleaseEngineBatch(request.source);
    // The range is cleared before busy drops, so code that waits for busy to become 0 finds the
    // final values.
    request.result->offset.store(StaticMeshBatchMergeResult::kNoRange);
    request.result->count.store(0);
    request.result->busy.exchange(0);
  }
  // The ranges lay in the batch just released.
  for (StaticMeshBatchMergeResult* result : purgeRequests_) {
    result->offset.store(StaticMeshBatchMergeResult::kNoRange);
    result->count.store(0);
    result->busy.exchange(0);
  }
  mergeRequests_.RemoveAll();
  purgeRequests_.RemoveAll();
}

// Drops the previous batch and starts a new one; batch_ stays null if that fails. runtimeGrow must
// be set before the call, as it picks the size of the user record and the sub-passes.
void StaticMeshBatch::BeginSetup(EngineBatch::SetupContext& context) {
  Reset();
  batch_ = NewEngineBatch();
  if (batch_ == nullptr) return;
  if (runtimeGrow != 0) {
    context.userRecordSize = kGrowCullStride;
  } else {
    batch_->SetSubPassMask(batch_->GetSubPassMask() | kSceneSubPassMask);
    context.userRecordSize = kSceneCullStride;
  }
  context.userPointer = this;
  batch_->BeginSetup();
}

// Closes the setup and creates the constant buffers. constants_ is created with 1 and later filled
// through Map, the small ones with 0 and through Update. A grow batch that has instances gets its
// cull constants only. Without a device the buffers stay null and nothing is written to them.
void StaticMeshBatch::EndSetup(EngineBatch::SetupContext& context) {
  if (batch_ == nullptr) return;
  batch_->EndSetup(context);
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return;
  if (runtimeGrow != 0 && batch_->GetInstanceCount() != 0) {
    constants_ = device->CreateConstantBuffer(kGrowConstantBytes, 1, nullptr);
    return;
  }
  constants_ = device->CreateConstantBuffer(kSceneConstantBytes, 1, nullptr);
  modifyConstants_ = device->CreateConstantBuffer(kSmallConstantBytes, 0, nullptr);
  mergeConstants_ = device->CreateConstantBuffer(kSmallConstantBytes, 0, nullptr);
  groupConstants_ = device->CreateConstantBuffer(kSmallConstantBytes, 0, nullptr);
}

// Builds the batch of one scene and, for the root, queues a merge for the grid cells already
// loaded.
void StaticMeshBatch::Setup(vrx::Scene* scene, uint32_t flags, uint32_t capacity) {
  if (scene == nullptr) return;
  EngineBatch::SetupContext context;
  BeginSetup(context);
  if (batch_ == nullptr) return;
  // Set before the actors are walked, because their setup and EndSetup both read this context.
  context.flags = flags;
  context.spareCapacity = capacity;
  scene->ForEachActor(
      [&](vrx::Actor* actor) {
        // Actors with a grid index belong to a cell and arrive through its merge; adding them here
        // would draw them twice.
        if (actor->GetGridIndex() != -1 || !IsShownActor(actor)) return true;
        // A child scene that manages its own static instances is left out, again so that nothing
        // is drawn twice. The scene being set up is exempt from the test, or it would exclude its
        // own actors.
        if (actor->GetScene() != scene && ManagesStaticInstances(actor->GetScene())) return true;
        AddActorInstances(actor, batch_, context, nullptr);
        return true;
      },
      0);
  EndSetup(context);
  // Grid cells merge into the root's batch only, so any other scene is finished here.
  if (!scene->IsRoot()) return;
  batch_->SetHidden(true);
  for (vrx::SceneGrid* cell : scene->GetGrids()) {
    auto* grid = dynamic_cast<SceneGrid*>(cell);
    if (grid == nullptr || grid->GetState() != vrx::kSceneGridLoaded) continue;
    // Hidden nodes and scene flags are brought up to date first, because IsStaticSceneHidden reads
    // the cell's flag list and the merge fixes what is copied.
    grid->ApplyHideNodes();
    grid->RefreshSceneFlags();
    MergeGridStaticMeshes(grid, &grid->mergeResult);
  }
}

// Opens a batch for one cell, aimed at the main batch, with the same user record size because the
// merge copies records from one to the other. Null without a main batch or without memory. The
// caller owns the batch until it hands it to QueueMerge.
EngineBatch* StaticMeshBatch::BeginGridSetup(EngineBatch::SetupContext& context) {
  if (batch_ == nullptr) return nullptr;
  EngineBatch* cell = NewEngineBatch();
  if (cell == nullptr) return nullptr;
  context.userRecordSize = runtimeGrow != 0 ? kGrowCullStride : kSceneCullStride;
  context.userPointer = this;
  context.targetBatch = batch_;
  cell->BeginSetup();
  return cell;
}

void StaticMeshBatch::MergeGridStaticMeshes(SceneGrid* grid, StaticMeshBatchMergeResult* result) {
  if (grid == nullptr || result == nullptr) return;
  EngineBatch::SetupContext context;
  EngineBatch* cell = BeginGridSetup(context);
  if (cell != nullptr) {
    for (vrx::Actor* actor : grid->GetActors()) {
      if (!IsShownActor(actor)) continue;
      // An actor whose scene manages its own instances has no place in the main batch; it is
      // logged and left out, as Setup does.
      if (ManagesStaticInstances(actor->GetScene())) {
        VRX_LOG(3, kMessageGridActorInManagedScene, actor->GetName());
        continue;
      }
      AddActorInstances(actor, cell, context, grid);
    }
    cell->EndSetup(context);
  }
  // Called even when no cell batch could be made: QueueMerge then marks the result as empty and
  // not busy, so nobody waits on it.
  QueueMerge(cell, result, grid);
}

// Takes ownership of `source` on every path: it is either released here or kept in the queue until
// it is merged, dropped by RequestPurge or released by Reset.
void StaticMeshBatch::QueueMerge(EngineBatch* source, StaticMeshBatchMergeResult* result, SceneGrid* grid) {
  if (result == nullptr) {
    ReleaseEngineBatch(source);
    return;
  }
  // Nothing to merge, so the result is settled at once and no render work is needed.
  if (source == nullptr || source->GetInstanceCount() == 0) {
    result->offset.store(StaticMeshBatchMergeResult::kNoRange);
    result->count.store(0);
    result->busy.exchange(0);
    ReleaseEngineBatch(source);
    return;
  }
  plat::ScopedLock lock(requestLock_);
  for (uint64_t i = 0; i < purgeRequests_.GetCount(); ++i) {
    if (purgeRequests_[i] == result) {
      purgeRequests_.Erase(&purgeRequests_[i]);
      break;
    }
  }
  // Stays 1 until ProcessMergeRequests has settled the range, or until the request is dropped by
  // Reset.
  result->busy.exchange(1);
  mergeRequests_.Add(MergeRequest{source, result, grid});
}

// Asks for a cell's range to be given back. A merge still waiting for the same result is dropped
// with its source batch, so the cell cannot appear after it was asked to go.
void StaticMeshBatch::RequestPurge(StaticMeshBatchMergeResult* result) {
  if (result == nullptr) return;
  plat::ScopedLock lock(requestLock_);
  for (uint64_t i = 0; i < mergeRequests_.GetCount(); ++i) {
    if (mergeRequests_[i].result == result) {
      ReleaseEngineBatch(mergeRequests_[i].source);
      mergeRequests_.Erase(&mergeRequests_[i]);
      break;
    }
  }
  result->busy.exchange(1);
  // Asking twice is harmless: the first pass sets the offset to kNoRange and the second entry then
  // finds nothing to give back.
  purgeRequests_.Add(result);
}

void StaticMeshBatch::ProcessPurgeRequests(vrx::Renderer* renderer) {
  plat::ScopedLock lock(requestLock_);
  for (StaticMeshBatchMergeResult* result : purgeRequests_) {
    const uint32_t offset = result->offset.load();
    // A result without a range (its merge was dropped or found no room) has nothing to give back.
    if (batch_ != nullptr && offset != StaticMeshBatchMergeResult::kNoRange) {
      batch_->PurgeBuffer(renderer, offset, result->count.load(), purge_);
    }
    // Forgotten once given back, so the range cannot be purged again after another cell has been
    // placed there. Busy drops last, when the values are final.
    result->offset.store(StaticMeshBatchMergeResult::kNoRange);
    result->count.store(0);
    result->busy.exchange(0);
  }
  purgeRequests_.RemoveAll();
}

// Runs the queued merges on the renderer. A cell of 40 instances placed at 1000 leaves offset 1000
// and count 40 in its result, which is the range a later purge gives back.
void StaticMeshBatch::ProcessMergeRequests(vrx::Renderer* renderer) {
  plat::ScopedLock lock(requestLock_);
  for (MergeRequest& request : mergeRequests_) {
    // MergeBuffer comes back through OnBufferMerge to do the copy, and returns -1 when the main
    // batch has no room.
    const int32_t offset = batch_ != nullptr ? batch_->MergeBuffer(renderer, request.source, merge_) : -1;
    request.result->offset.store(static_cast<uint32_t>(offset));
    if (offset != -1) {
      request.result->count.store(request.source->GetInstanceCount());
      RepointEditHandles(request.grid);
    } else {
      // Its handles keep naming the cell batch, so no edit lands on another cell's copies.
      VRX_LOG(2, kMessageGridMergeNoRoom, request.grid != nullptr ? request.grid->GetCellIndex() : -1);
    }
    // Busy drops only after the offset, the count and the edit handles are in place. The source
    // batch is released last, since the copy pass reads its buffers.
    request.result->busy.exchange(0);
    ReleaseEngineBatch(request.source);
  }
  mergeRequests_.RemoveAll();
}

// Once a cell has been merged, its instances live in the main batch, so the edit handles of its
// actors must name this object as owner. The filters mirror MergeGridStaticMeshes and
// AddActorInstances.
void StaticMeshBatch::RepointEditHandles(SceneGrid* grid) {
  if (grid == nullptr) return;
  for (vrx::Actor* actor : grid->GetActors()) {
    if (!IsShownActor(actor) || ManagesStaticInstances(actor->GetScene())) continue;
    vrx::Array<StaticMeshEditHandle>* handles = nullptr;
    if (actor->GetTypeHash() == PlantActor::kTypeHash) {
      handles = &static_cast<PlantActor*>(actor)->editHandles;
    } else if (actor->GetTypeHash() == ObjectActor::kTypeHash) {
      auto* object = static_cast<ObjectActor*>(actor);
      if ((object->objectFlags & ObjectActor::kFlagStaticInstance) != 0) handles = &object->staticEditHandles;
    }
    if (handles == nullptr) continue;
    for (StaticMeshEditHandle& handle : *handles) handle.owner = this;
  }
}

// Keeps one pending request per scene, the latest winning: a hide followed by a show before the
// next cull leaves a single entry that shows. CullScene carries it out.
void StaticMeshBatch::SetGroupVisible(uint32_t sceneIndex, bool visible) {
  plat::ScopedLock lock(requestLock_);
  for (GroupRequest& request : groupRequests_) {
    if (request.sceneIndex == sceneIndex) {
      request.visible = visible ? 1 : 0;
      return;
    }
  }
  groupRequests_.Add(GroupRequest{sceneIndex, static_cast<uint8_t>(visible ? 1 : 0)});
}

// Takes the lock under which PrepareRender runs Modify, so a record is never added while the batch
// is consuming them. False without a batch or when the batch refuses the record.
bool StaticMeshBatch::AddEditRecord(const StaticMeshEditHandle& handle, const EngineBatch::EditRecord& record) {
  plat::ScopedLock lock(editLock_);
  return batch_ != nullptr && batch_->AddEditRecord(handle.handle, record);
}

uint32_t StaticMeshBatch::GetInstanceCount() const { return batch_ != nullptr ? batch_->GetInstanceCount() : 0; }

uint32_t StaticMeshBatch::GetPendingMergeCount() {
  plat::ScopedLock lock(requestLock_);
  return static_cast<uint32_t>(mergeRequests_.GetCount());
}

uint32_t StaticMeshBatch::GetPendingPurgeCount() {
  plat::ScopedLock lock(requestLock_);
  return static_cast<uint32_t>(purgeRequests_.GetCount());
}

uint32_t StaticMeshBatch::GetPendingGroupCount() {
  plat::ScopedLock lock(requestLock_);
  return static_cast<uint32_t>(groupRequests_.GetCount());
}

// Builds the batch for a plant that is scattered over a terrain mesh by the GPU. The target is the
// first mesh whose name equals the plant's collisionName, among terrains that are shown and have a
// model.
void StaticMeshBatch::SetupRuntimeGrow(PlantActor* plant) {
  if (plant == nullptr) return;
  vrx::MeshInstance* target = nullptr;
  TerrainActor* targetActor = nullptr;
  if (const Manager* field = Manager::GetInstance()) {
    for (TerrainActor* terrain : field->terrains) {
      if (terrain == nullptr || terrain->GetHidden() != 0 || terrain->GetModelInstance() == nullptr) continue;
      for (vrx::MeshInstance* instance : terrain->GetModelInstance()->GetMeshInstances()) {
        const vrx::Mesh* mesh = instance != nullptr ? instance->GetMesh() : nullptr;
        if (mesh != nullptr && std::strcmp(mesh->GetName(), plant->collisionName.CStr()) == 0) {
          target = instance;
          break;
        }
      }
      if (target != nullptr) {
        targetActor = terrain;
        break;
      }
    }
  }
  // Set before Reset or BeginSetup runs, as BeginSetup chooses the record size and sub-passes by
  // it.
  runtimeGrow = 1;
  if (target == nullptr) {
    // Nothing to grow on: no batch, so the plant draws nothing.
    Reset();
    return;
  }
  // The target's world box, widened by 0.5 up and down so that a flat mesh still has height: one
  // lying at y = 2 gives 1.5 to 2.5. FillGrowConstants sends this range to the cull program.
  vrx::collision::AABB bounds;
  const vrx::BoundingBox& world = target->worldBounds;
  bounds.min = vmath::Vector3(world.minimum.x, world.minimum.y - 0.5f, world.minimum.z);
  bounds.max = vmath::Vector3(world.maximum.x, world.maximum.y + 0.5f, world.maximum.z);

  EngineBatch::SetupContext context;
  BeginSetup(context);
  // The old handles named instances of the batch that BeginSetup has just released.
  plant->editHandles.RemoveAll();
  if ((plant->flags & PlantActor::kFlagWeeding) != 0) {
    const vrx::ModelInstance* model = plant->GetPlantModel();
    // The base model plus its LODs: with 2 LODs and 500 placements, room is made for 1500 handles.
    const uint64_t levels = (model != nullptr ? model->GetLODInstances().GetCount() : 0) + 1;
    plant->editHandles.Reserve(levels * plant->GetPlacementCount());
  }
  if (batch_ != nullptr && plant->count > 0 && plant->GetPlantModel() != nullptr) {
    vrx::BoundingBox growBox;
    growBox.minimum = vmath::Vector4(bounds.min, 0.0f);
    growBox.maximum = vmath::Vector4(bounds.max, 0.0f);
    vrx::ModelInstance* level0 = plant->GetPlantModel();
    // The CPU does not know where the plants will stand, so no placements are passed and the whole
    // target box serves as bounds. The LODs below get the same count and box.
    batch_->AddModel(context, plant->count, level0, plant->RuntimeGrowSetup(0), {}, &growBox, &growBox);
    uint32_t level = 1;
    for (vrx::ModelInstance* lod : level0->GetLODInstances()) {
      if (lod != nullptr) batch_->AddModel(context, plant->count, lod, plant->RuntimeGrowSetup(level), {}, &growBox, &growBox);
      // Counts null LODs too, so the number passed to RuntimeGrowSetup stays the LOD's place in
      // the list plus one.
      ++level;
    }
  }
  EndSetup(context);
  // Stored only now, because BeginSetup goes through Reset, which clears these pointers. They are
  // borrowed: the target mesh, its actor and the plant must stay alive while the batch is in use.
  growBounds_ = bounds;
  growTarget_ = target;
  growTargetActor_ = targetActor;
  plant_ = plant;
}

// One frame's work: edits, then constants, then the cull. With no batch or no instances it returns
// at once, and queued edits and group requests wait for a later call.
void StaticMeshBatch::PrepareRender(const StaticMeshBatchRenderParams& params) {
  if (batch_ == nullptr || batch_->GetInstanceCount() == 0) return;
  // Kept in members because the cull callbacks receive only the engine's arguments and read the
  // rest from here.
  depthPyramid_ = params.depthPyramid;
  interactionBuffer_ = params.interactionBuffer;
  interactionCount_ = std::min(params.interactionCount, StaticMeshBatchRenderParams::kMaxInteractions);
  queryRing_ = params.queryRing;
  queryFrame_ = params.queryFrame;
  const EngineBatch::CullCallback* cull = &sceneCull_;
  if (runtimeGrow != 0) {
    if (growTarget_ == nullptr) return;
    FillGrowConstants(params);
    cull = &growCull_;
  } else {
    {
      // Edits are applied before the cull so that they show in the same frame. The lock is let go
      // before the constants are filled.
      plat::ScopedLock lock(editLock_);
      batch_->Modify(params.renderer, modify_);
    }
    FillSceneConstants(params);
  }
  batch_->Cull(params.renderer, *cull);
}

// The byte offsets are the layout the cull program reads: planes at 0 to 95, the view projection
// at 96 to 159, single values from 160 on. Any change has to be made on both sides.
void StaticMeshBatch::FillSceneConstants(const StaticMeshBatchRenderParams& params) {
  if (constants_ == nullptr) return;
  auto* block = static_cast<uint8_t*>(constants_->Map(params.renderer));
  if (block == nullptr) return;
  // Cleared first, so without a camera the frustum planes read as zeros rather than as leftovers.
  std::memset(block, 0, kSceneConstantBytes);
  if (params.camera != nullptr) {
    vmath::Vector4 planes[6];
    params.camera->UpdateFrustumPlanes(planes);
    std::memcpy(block, planes, sizeof planes);
  }
  WriteRows(block + 96, params.viewProjection);
  Put<uint32_t>(block, 160, batch_->GetInstanceCount());
  Put<uint32_t>(block, 164, flagA != 0 ? 1u : 0u);
  // After a rebuild the history blend is replaced by 1.
  Put<float>(block, 168, rebuilt == 0 ? params.historyBlend : 1.0f);
  Put<float>(block, 172, params.quality != nullptr ? params.quality->lodScale : 1.0f);
  for (uint32_t i = 0; i < 3; ++i) Put<uint32_t>(block, 176 + 4 * i, reserved[i]);
  Put<uint32_t>(block, 188, flagB == 0 ? 1u : 0u);
  // Without a pyramid the size is 0 x 0 and the last mip 0xFFFFFFFF. With one of 1024 x 512 and a
  // full chain, the values are 1024, 512 and 10, the index of the last mip.
  uint32_t pyramid[3] = {0, 0, 0xFFFFFFFFu};
  if (depthPyramid_ != nullptr) {
    const vrx::TextureDesc& desc = depthPyramid_->GetDesc();
    pyramid[0] = desc.width;
    pyramid[1] = desc.height;
    pyramid[2] = MipCount(desc) - 1;
  }
  std::memcpy(block + 192, pyramid, sizeof pyramid);
  Put<uint32_t>(block, 204, interactionCount_);
  Put<float>(block, 208, params.quality != nullptr ? params.quality->distanceScale : 1.0f);
  constants_->Unmap(params.renderer);
}

// Counterpart of FillSceneConstants for the grow cull, with a layout of its own. It writes nothing
// when there is no plant or constant buffer.
void StaticMeshBatch::FillGrowConstants(const StaticMeshBatchRenderParams& params) {
  if (constants_ == nullptr || plant_ == nullptr) return;
  auto* block = static_cast<uint8_t*>(constants_->Map(params.renderer));
  if (block == nullptr) return;
  std::memset(block, 0, kGrowConstantBytes);
  if (params.camera != nullptr) {
    vmath::Vector4 planes[6];
    params.camera->UpdateFrustumPlanes(planes);
    std::memcpy(block, planes, sizeof planes);
  }
  const vrx::MeshPart* part = FirstPart(growTarget_);
  // The triangle count stays 0 until the terrain's high detail is loaded, the same condition under
  // which CullRuntimeGrow agrees to dispatch.
  if (growTargetActor_ != nullptr && growTargetActor_->IsHighDetailLoaded() && part != nullptr) {
    Put<uint32_t>(block, 96, TriangleCount(part));
  }
  const bool grows = (plant_->flags & PlantActor::kFlagRuntimeGrow) != 0;
  // A plant that grows at run time uses its configured count, any other the number of placements
  // it has stored.
  Put<uint32_t>(block, 100, grows ? plant_->count : plant_->GetPlacementCount());
  Put<uint32_t>(block, 104, batch_->GetInstanceCount());
  Put<float>(block, 108, plant_->farClipDistance);
  Put<float>(block, 112, growBounds_.min.x);
  Put<float>(block, 116, growBounds_.min.y);
  Put<float>(block, 120, growBounds_.min.z);
  // Held at 0.05 or more, since its reciprocal is sent below; the largest reciprocal is therefore
  // 20.
  const float radius = std::max(plant_->collisionRadius, 0.05f);
  Put<float>(block, 124, radius);
  Put<float>(block, 128, growBounds_.max.y);
  // Negative on purpose: added to the top at offset 128 it gives the bottom. For a box from 1.5 to
  // 2.5 it is -1.
  Put<float>(block, 132, growBounds_.min.y - growBounds_.max.y);
  Put<float>(block, 136, plant_->scaleMin);
  Put<float>(block, 140, plant_->scaleMax);
  Put<float>(block, 144, static_cast<float>(plant_->randSeed));
  Put<float>(block, 148, 1.0f / radius);
  const float boundingRadius = plant_->GetBoundingRadius();
  Put<float>(block, 152, boundingRadius);
  // A plant without the interaction flag is told there are none, even though the buffer is still
  // bound.
  Put<uint32_t>(block, 156, (plant_->flags & PlantActor::kFlagInteraction) != 0 ? interactionCount_ : 0u);
  Put<float>(block, 160, plant_->hitCollisionStrength * boundingRadius);
  Put<float>(block, 164, plant_->hitCollisionRadius);
  const vmath::Matrix4* world = growTarget_->GetWorldMatrix();
  // Bytes 168 to 175 stay zero, so that the matrix starts on a 16-byte boundary.
  WriteRows(block + 176, world != nullptr ? *world : vmath::Matrix4::Identity());
  constants_->Unmap(params.renderer);
}

// Copies a cell's user records and instances behind the ones already placed; called by MergeBuffer
// from ProcessMergeRequests. The main batch's buffers are bound for writing, the cell's for
// reading.
void StaticMeshBatch::OnBufferMerge(const EngineBatch::BufferMergeArgs& args) {
  vrx::Renderer* renderer = args.renderer;
  if (renderer == nullptr) return;
  WriteWords(mergeConstants_, renderer, args.sourceCount, args.placedStart, args.placedVisible);
  renderer->SetComputeShader(Program(kProgramMerge));
  renderer->SetCSUnorderedAccess(0, args.userRecords, nullptr);
  renderer->SetCSUnorderedAccess(1, args.instances, nullptr);
  renderer->SetCSResource(2, args.sourceUserRecords);
  renderer->SetCSResource(3, args.sourceInstances);
  renderer->SetCSConstantBuffer(kConstantSlot, mergeConstants_);
  renderer->Dispatch(Groups(args.sourceCount, kGroupThreads), 1, 1);
  UnbindUnordered(renderer, 0, 1);
  UnbindResources(renderer, 2, 3);
  EndPass(renderer);
}

// Works on the user records alone: the instances buffer is not bound, so the matrices in the range
// stay until something is merged over them. It shares mergeConstants_ with the merge, which works
// because both write it right before their own dispatch.
void StaticMeshBatch::OnBufferPurge(const EngineBatch::BufferPurgeArgs& args) {
  vrx::Renderer* renderer = args.renderer;
  if (renderer == nullptr) return;
  WriteWords(mergeConstants_, renderer, args.count, args.first, 0);
  renderer->SetComputeShader(Program(kProgramPurge));
  renderer->SetCSUnorderedAccess(0, args.userRecords, nullptr);
  renderer->SetCSConstantBuffer(kConstantSlot, mergeConstants_);
  renderer->Dispatch(Groups(args.count, kGroupThreads), 1, 1);
  UnbindUnordered(renderer, 0, 0);
  EndPass(renderer);
}

// Applies `count` edit records starting at `first`; the run must not name an instance twice, which
// OnModify sees to.
void StaticMeshBatch::DispatchModifyRun(vrx::Renderer* renderer, const EngineBatch::ModifyArgs& args, uint32_t first,
                                        uint32_t count) {
  WriteWords(modifyConstants_, renderer, count, first, 0);
  renderer->SetComputeShader(Program(kProgramModify));
  renderer->SetCSUnorderedAccess(0, args.userRecords, nullptr);
  renderer->SetCSUnorderedAccess(1, args.instances, nullptr);
  renderer->SetCSResource(2, args.modifications);
  renderer->SetCSConstantBuffer(kConstantSlot, modifyConstants_);
  renderer->Dispatch(Groups(count, kGroupThreads), 1, 1);
  UnbindUnordered(renderer, 0, 1);
  UnbindResources(renderer, 2, 2);
  EndPass(renderer);
}

void StaticMeshBatch::OnModify(const EngineBatch::ModifyArgs& args) {
  if (args.renderer == nullptr || args.records == nullptr || args.recordCount == 0) return;
  // A program run writes its records in parallel, so one run must not name an instance twice:
  // a repeat starts the next run, and the runs keep the records' order.
  runInstances_.RemoveAll();
  uint32_t first = 0;
  // With records for instances 4, 7, 4, 9, the second 4 closes a run of two starting at 0, and the
  // rest goes out as a run of two starting at 2. The later edit of instance 4 thus lands after the
  // earlier one.
  for (uint32_t i = 0; i < args.recordCount; ++i) {
    uint32_t instance = 0;
    // The instance index is the first word of a record; it is copied out because the records
    // arrive as plain bytes.
    std::memcpy(&instance, args.records + static_cast<uint64_t>(i) * sizeof(EngineBatch::EditRecord), sizeof instance);
    const bool repeated = std::find(runInstances_.begin(), runInstances_.end(), instance) != runInstances_.end();
    if (repeated) {
      DispatchModifyRun(args.renderer, args, first, i - first);
      runInstances_.RemoveAll();
      first = i;
    }
    runInstances_.Add(instance);
  }
  // The last run is never empty: a new run starts at a record that belongs to it, and an empty
  // batch of records has already returned.
  DispatchModifyRun(args.renderer, args, first, args.recordCount - first);
}

// Binds what both culls share: the outputs in slots 0 to 3 and the instances in slot 4. The query
// buffer is chosen by frame number modulo the ring size, so successive frames take the buffers in
// turn.
void StaticMeshBatch::BindCullPass(uint32_t program, const EngineBatch::CullArgs& args) const {
  vrx::Renderer* renderer = args.renderer;
  vrx::GPUBuffer* query =
      queryRing_ != nullptr ? queryRing_[queryFrame_ % StaticMeshBatchRenderParams::kQueryRingSize] : nullptr;
  renderer->SetComputeShader(Program(static_cast<BatchProgram>(program)));
  renderer->SetCSUnorderedAccess(0, args.visibleInstances, nullptr);
  renderer->SetCSUnorderedAccess(1, args.indirectArguments, nullptr);
  renderer->SetCSUnorderedAccess(2, args.userRecords, nullptr);
  renderer->SetCSUnorderedAccess(3, query, nullptr);
  renderer->SetCSResource(4, args.instances);
}

// The scene cull callback: carries out the group visibility requests, then culls the instances.
// False when it could not run.
bool StaticMeshBatch::CullScene(const EngineBatch::CullArgs& args) {
  vrx::Renderer* renderer = args.renderer;
  if (renderer == nullptr || batch_ == nullptr) return false;
  const uint32_t instances = batch_->GetInstanceCount();
  {
    // The requests are moved to groupWork_ under the lock and dispatched after it is released, so
    // SetGroupVisible does not wait for the passes.
    plat::ScopedLock lock(requestLock_);
    groupWork_.RemoveAll();
    for (const GroupRequest& request : groupRequests_) groupWork_.Add(request);
    groupRequests_.RemoveAll();
  }
  for (const GroupRequest& request : groupWork_) {
    // The pass runs over the whole batch with the scene's bits to match: for scene 3 it gets
    // 0x30000, as StaticSceneBits builds them. It comes before the cull so the change shows in
    // this frame.
    WriteWords(groupConstants_, renderer, instances, request.sceneIndex << 16, request.visible);
    renderer->SetComputeShader(Program(kProgramVisibleChangeGroup));
    renderer->SetCSUnorderedAccess(0, args.userRecords, nullptr);
    renderer->SetCSConstantBuffer(kConstantSlot, groupConstants_);
    renderer->Dispatch(Groups(instances, kGroupThreads), 1, 1);
    UnbindUnordered(renderer, 0, 0);
    EndPass(renderer);
  }
  groupWork_.RemoveAll();

  BindCullPass(kProgramCull, args);
  renderer->SetCSResource(5, interactionBuffer_);
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  // A white texture stands in when there is no pyramid, so the slot still has a texture; the
  // constants then carry a size of 0.
  vrx::Texture* pyramid = depthPyramid_ != nullptr ? depthPyramid_ : (device != nullptr ? device->GetWhiteTexture() : nullptr);
  renderer->SetCSResource(6, pyramid);
  renderer->SetCSConstantBuffer(kConstantSlot, constants_);
  renderer->Dispatch(Groups(instances, kCullGroupThreads), 1, 1);
  UnbindUnordered(renderer, 0, kUnorderedSlots - 1);
  UnbindResources(renderer, kSceneResourceFirst, kSceneResourceLast);
  EndPass(renderer);
  return true;
}

// The grow cull callback: places plants on the target's triangles and culls them in one pass.
// False while the terrain's high detail is not loaded, since the triangles come from that mesh.
bool StaticMeshBatch::CullRuntimeGrow(const EngineBatch::CullArgs& args) {
  vrx::Renderer* renderer = args.renderer;
  if (renderer == nullptr || growTargetActor_ == nullptr || growTarget_ == nullptr) return false;
  const vrx::MeshPart* part = FirstPart(growTarget_);
  if (!growTargetActor_->IsHighDetailLoaded() || part == nullptr) return false;
  BindCullPass(kProgramCullPlantGrow, args);
  // The positions, then the normals the scatter orients plants by (the first further stream
  // when the part has none), then the triangles.
  vrx::VertexBuffer* normals = part->GetVertexStream(vrx::kStreamNormal, 0, nullptr);
  if (normals == nullptr) normals = part->GetStream(1);
  renderer->SetCSResource(5, part->GetStream(0));
  renderer->SetCSResource(6, normals);
  renderer->SetCSResource(7, part->GetIndexBuffer());
  renderer->SetCSResource(8, interactionBuffer_);
  renderer->SetCSConstantBuffer(kConstantSlot, constants_);
  // Dispatched per triangle, not per instance; the count comes from the same part as the one in
  // the constants.
  renderer->Dispatch(Groups(TriangleCount(part), kGroupThreads), 1, 1);
  UnbindUnordered(renderer, 0, kUnorderedSlots - 1);
  // This pass binds up to slot 8, two further than the scene cull, so it needs the longer range.
  UnbindResources(renderer, kSceneResourceFirst, kGrowResourceLast);
  EndPass(renderer);
  return true;
}

}  // namespace tenvo::fieldmap
