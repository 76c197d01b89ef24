/*
 * Collects things to draw, sorts them and uploads one instance record per mesh entry, so that
 * neighbouring entries with the same part and material go out as one instanced draw. The steps run
 * in a fixed order: holders are added, BuildDrawList expands them into entries and sorts these,
 * UpdateGPUBuffer fills the buffers and cuts the list into draw calls, and Draw issues the calls
 * for one sub-pass. Sorting sets dirty_, a successful upload clears it, and Draw does nothing
 * while it is set. Draw calls name entries by index and entries point at their holders, so a
 * change to an earlier list means running the later steps again. A holder may also name a nested
 * drawable, which is sorted with the rest but updates and draws itself.
 */
#include "core/graphics/mesh/mesh_batch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/thread/vrx_job_manager.h"

namespace vrx {

namespace {

// Material instance flags 2 bits read by the batch.
constexpr uint32_t kFlags2OneInstancePerDraw = 1u << 1;
// Puts an entry among the transparent ones even when its sub-pass mask lacks the transparent bit.
constexpr uint32_t kFlags2Transparent = 1u << 3;
// WriteBuffers treats this and the one-instance flag alike: either, on either neighbour, ends the
// run.
constexpr uint32_t kFlags2NoInstancing = 1u << 6;
constexpr uint32_t kJobChunk = 128;
// Serves twice: as the index of an entry that gets no record, and as the "contents unknown" value
// of a draw-constants buffer.
constexpr uint32_t kNoInstance = 0xFFFFFFFFu;

// Joints whose palette the holder's mesh needs: the mesh's own joint count, so a skinned mesh
// whose joints were never bound still gets a palette (identities) of its own.
uint32_t PaletteSize(const MeshInstance* instance) {
  // Holders of custom renderers and drawables name no mesh instance, so they come out with zero
  // joints and no palette.
  const Mesh* mesh = instance != nullptr ? instance->GetMesh() : nullptr;
  return mesh != nullptr ? static_cast<uint32_t>(mesh->GetJoints().GetCount()) : 0;
}

// NaN sorts after every number.
bool FarFirst(float a, float b, bool* decided) {
  // NaN is handled first because comparing it directly would give std::sort an inconsistent order,
  // which is undefined behaviour.
  const bool nanA = std::isnan(a), nanB = std::isnan(b);
  *decided = true;
  if (nanA != nanB) return nanB;
  if (!nanA && a != b) return a > b;
  *decided = false;
  // Equal depths and two NaNs land here undecided; the caller then falls back to ByIdentity.
  return false;
}

// Orders by address, which groups equal things but gives an order that can differ between runs of
// the program. The criteria go from drawable to part, material, sub-pass mask and material
// instance, matching what WriteBuffers compares when it joins neighbours into a run.
bool ByIdentity(const MeshBatch::DrawEntry& a, const MeshBatch::DrawEntry& b) {
  auto id = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  const MeshBatchRendererInterface* da = a.holder->drawable;
  const MeshBatchRendererInterface* db = b.holder->drawable;
  // Taken as soon as either side has a drawable. Such entries have no part instance, so they must
  // not reach the lines below; an entry without a drawable sorts before one that has it.
  if (da != nullptr || da != db) return id(da) < id(db);
  const MeshPart* pa = a.partInstance->GetPart();
  const MeshPart* pb = b.partInstance->GetPart();
  if (pa != pb) return id(pa) < id(pb);
  // Within one part, entries that can share a draw end up next to each other.
  const MaterialInstance* ma = a.materialInstance;
  const MaterialInstance* mb = b.materialInstance;
  // A missing material instance sorts first, and two missing ones count as equal; past this line
  // both can be dereferenced.
  if (ma == nullptr || mb == nullptr) return id(ma) < id(mb);
  if (ma->GetMaterial() != mb->GetMaterial()) return id(ma->GetMaterial()) < id(mb->GetMaterial());
  if (ma->GetSubPassMask() != mb->GetSubPassMask()) return ma->GetSubPassMask() < mb->GetSubPassMask();
  return id(ma) < id(mb);
}

}  // namespace

bool IsBoxEmpty(const BoundingBox& box) {
  // Written as a negated "all ordered" test so that a NaN bound also counts as empty. A box whose
  // minimum equals its maximum is a point, not empty.
  return !(box.minimum.x <= box.maximum.x && box.minimum.y <= box.maximum.y && box.minimum.z <= box.maximum.z);
}

// A default-constructed box gives the origin, since FLT_MAX and -FLT_MAX cancel; callers that care
// must test IsBoxEmpty first.
vmath::Vector3 BoxCentre(const BoundingBox& box) {
  return vmath::Vector3((box.minimum.x + box.maximum.x) * 0.5f, (box.minimum.y + box.maximum.y) * 0.5f,
                        (box.minimum.z + box.maximum.z) * 0.5f);
}

// Growing a default box by a first real one yields that box exactly, because FLT_MAX and -FLT_MAX
// lose every comparison. Empty input is ignored, and the w components are left alone.
void GrowBox(BoundingBox* box, const BoundingBox& other) {
  if (IsBoxEmpty(other)) return;
  box->minimum.x = std::min(box->minimum.x, other.minimum.x);
  box->minimum.y = std::min(box->minimum.y, other.minimum.y);
  box->minimum.z = std::min(box->minimum.z, other.minimum.z);
  box->maximum.x = std::max(box->maximum.x, other.maximum.x);
  box->maximum.y = std::max(box->maximum.y, other.maximum.y);
  box->maximum.z = std::max(box->maximum.z, other.maximum.z);
}

MaterialInstance* PartMaterialInstance(const MeshPartInstance* part) {
  MaterialInstance* override = part->GetOverrideMaterialInstance();
  return override != nullptr ? override : part->GetMaterialInstance();
}

// Swaps in place across the diagonal, for example m[1] with m[4] and m[11] with m[14]. A second
// call undoes the first, so a matrix must pass through here exactly once on its way to the buffer.
void TransposeMatrixFloats(float* m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = r + 1; c < 4; ++c) std::swap(m[r * 4 + c], m[c * 4 + r]);
  }
}

// What one upload writes into: the mapped buffers and the running totals.
struct MeshBatch::Upload {
  // Stays null when the list holds nothing but nested drawables, since no instance buffer is
  // mapped then.
  uint8_t* instances = nullptr;
  // Null also means that the batch has no bone buffer; skinned holders are then refused.
  float* bones = nullptr;
};

MeshBatch::~MeshBatch() {
  ReleaseGraphicsResource(instanceBuffer_);
  ReleaseGraphicsResource(boneBuffer_);
  for (uint64_t i = 0; i < drawConstants_.GetCount(); ++i) ReleaseGraphicsResource(drawConstants_[i].buffer);
}

// Only grows the pool, up to kMaxDrawConstants. When a buffer cannot be made it stops with what it
// has; Draw copes with a pool smaller than the number of draw calls.
void MeshBatch::AddDrawConstants(uint32_t count) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return;
  count = std::min(count, kMaxDrawConstants);
  while (drawConstants_.GetCount() < count) {
    DrawConstants constants;
    constants.buffer = device->CreateConstantBuffer(16, 1, nullptr);
    if (constants.buffer == nullptr) return;
    drawConstants_.Add(constants);
  }
}

// May be called again: the old buffers are released first. A capacity of zero leaves that buffer
// out and is no failure, so a batch meant only for nested drawables can pass zero for both.
bool MeshBatch::Initialize(uint32_t instanceCapacity, uint32_t boneCapacity, uint32_t instanceStride) {
  ReleaseGraphicsResource(instanceBuffer_);
  ReleaseGraphicsResource(boneBuffer_);
  for (uint64_t i = 0; i < drawConstants_.GetCount(); ++i) ReleaseGraphicsResource(drawConstants_[i].buffer);
  drawConstants_.Clear();
  instanceBuffer_ = nullptr;
  boneBuffer_ = nullptr;
  instanceCapacity_ = instanceCapacity;
  boneCapacity_ = boneCapacity;
  instanceStride_ = instanceStride;
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) {
    VRX_LOG(3, "graphics: mesh batch without render device\n");
    return false;
  }
  GPUBufferDesc desc;
  desc.structured = 1;
  desc.shaderResource = 1;
  desc.dynamic = 1;
  bool made = true;
  if (instanceCapacity != 0) {
    desc.size = instanceCapacity * instanceStride;
    desc.stride = instanceStride;
    instanceBuffer_ = device->CreateGPUBuffer(desc, nullptr, GPUBufferFiller());
    // One is enough to start with; WriteBuffers adds more once it knows how many draw calls there
    // are.
    AddDrawConstants(1);
    made = instanceBuffer_ != nullptr && !drawConstants_.IsEmpty();
  }
  if (boneCapacity != 0) {
    desc.size = boneCapacity * kBoneMatrixBytes;
    desc.stride = kBoneMatrixBytes;
    boneBuffer_ = device->CreateGPUBuffer(desc, nullptr, GPUBufferFiller());
    made = made && boneBuffer_ != nullptr;
  }
  if (!made) VRX_LOG(3, "graphics: mesh batch buffers could not be created\n");
  return made;
}

void MeshBatch::AddInstance(const MeshInstanceHolder& holder) { holders_.Add(holder); }

void MeshBatch::AddModelInstance(ModelInstance* modelInstance) { AddModelInstanceHolders(modelInstance, nullptr); }

void MeshBatch::AddModelInstanceParts(ModelInstance* modelInstance, const PartFilter& filter) {
  AddModelInstanceHolders(modelInstance, &filter);
}

// Walks the LOD instances first and depth-first. Without a filter a mesh instance becomes one
// holder; with one, every accepted part becomes a holder of its own. Since palettes are placed per
// holder, three accepted parts of a 60-joint mesh take 180 bone matrices instead of 60.
void MeshBatch::AddModelInstanceHolders(ModelInstance* modelInstance, const PartFilter* filter) {
  if (modelInstance == nullptr) return;
  for (ModelInstance* lod : modelInstance->GetLODInstances()) {
    if (lod != nullptr) AddModelInstanceHolders(lod, filter);
  }
  // Gates only this instance's own meshes; the LOD instances above were judged by their own blend.
  // The negated form also skips a NaN blend.
  if (!(modelInstance->GetLODBlend() > 0.0f)) return;
  for (MeshInstance* meshInstance : modelInstance->GetMeshInstances()) {
    if (meshInstance == nullptr || !meshInstance->visible) continue;
    MeshInstanceHolder holder;
    holder.meshInstance = meshInstance;
    if (filter == nullptr) {
      holders_.Add(holder);
      continue;
    }
    for (MeshPartInstance* part : meshInstance->GetPartInstances()) {
      // An empty std::function accepts every part; calling it would throw.
      if (*filter && !(*filter)(part)) continue;
      holder.partInstance = part;
      holders_.Add(holder);
    }
  }
}

// Expands one holder into entries: one for a drawable or a single part, else one for every part of
// the mesh instance. A holder that cannot be expanded is logged and adds nothing, and
// BuildDrawList carries on with the next.
bool MeshBatch::AddEntries(MeshInstanceHolder* holder) {
  // partInstance is not counted, as it only narrows a holder that already names its mesh instance.
  const int kinds = (holder->meshInstance != nullptr ? 1 : 0) + (holder->renderer != nullptr ? 1 : 0) +
                    (holder->drawable != nullptr ? 1 : 0);
  if (kinds != 1) {
    VRX_LOG(3, "graphics: mesh batch holder must name exactly one thing to draw (it names %d)\n", kinds);
    return false;
  }
  if (holder->drawable != nullptr) {
    entries_.Add(DrawEntry{holder, nullptr, nullptr});
    return true;
  }
  if (holder->renderer != nullptr) {
    MeshInstance* meshInstance = holder->renderer->GetMeshInstance();
    MaterialInstance* material = holder->renderer->GetMaterialInstance();
    if (meshInstance == nullptr || material == nullptr) {
      VRX_LOG(3, "graphics: mesh batch custom renderer without mesh instance or material instance\n");
      return false;
    }
    // The renderer's material instance replaces that of every part, overrides included.
    for (MeshPartInstance* part : meshInstance->GetPartInstances()) entries_.Add(DrawEntry{holder, part, material});
    return true;
  }
  if (holder->partInstance != nullptr) {
    entries_.Add(DrawEntry{holder, holder->partInstance, PartMaterialInstance(holder->partInstance)});
    return true;
  }
  for (MeshPartInstance* part : holder->meshInstance->GetPartInstances()) {
    entries_.Add(DrawEntry{holder, part, PartMaterialInstance(part)});
  }
  return true;
}

// Entries keep the address of their holder, so holders added later call for another build before
// the entries are used again.
void MeshBatch::BuildDrawList() {
  entries_.RemoveAll();
  for (MeshInstanceHolder& holder : holders_) AddEntries(&holder);
  SortDrawList();
}

void MeshBatch::SortDrawList() {
  // A drawable has no material instance here, so it is asked whether it takes part in sub-pass 1
  // instead.
  auto transparent = [](const DrawEntry& entry) {
    if (entry.materialInstance != nullptr) {
      return (entry.materialInstance->GetSubPassMask() & MaterialInstance::kSubPassTransparent) != 0 ||
             (entry.materialInstance->GetFlags2() & kFlags2Transparent) != 0;
    }
    return entry.holder->drawable != nullptr && entry.holder->drawable->IsPassEnabled(1);
  };
  DrawEntry* first = entries_.begin();
  DrawEntry* last = entries_.end();
  // Opaque entries go first. The partition need not be stable because both halves are sorted right
  // after it.
  DrawEntry* middle = std::partition(first, last, [&](const DrawEntry& entry) { return !transparent(entry); });
  std::sort(first, middle, ByIdentity);
  // The bias shifts an entry in the far-to-near order: depth 10 with bias 2 sorts as 12 and is
  // drawn before a plain 11.
  auto key = [](const DrawEntry& entry) {
    const MeshInstanceHolder* holder = entry.holder;
    const float depth = holder->renderer != nullptr       ? holder->renderer->GetSortDepth()
                        : holder->meshInstance != nullptr ? holder->meshInstance->sortDepth
                        : holder->drawable != nullptr     ? holder->drawable->GetSortDepth()
                                                          : 0.0f;
    return depth + (entry.materialInstance != nullptr ? entry.materialInstance->GetSortBias() : 0.0f);
  };
  // Depth decides and identity only breaks ties, so transparent entries share a draw only when the
  // depth order already made them neighbours.
  std::sort(middle, last, [&](const DrawEntry& a, const DrawEntry& b) {
    bool decided = false;
    const bool before = FarFirst(key(a), key(b), &decided);
    return decided ? before : ByIdentity(a, b);
  });
  // Records and draw calls follow the entry order, so a new order makes the uploaded ones stale.
  dirty_ = true;
}

void MeshBatch::Clear() {
  holders_.RemoveAll();
  entries_.RemoveAll();
  drawCalls_.RemoveAll();
  dirty_ = true;
}

void MeshBatch::UpdateSortDepth(const Camera& camera) { sortDepth_ = -ViewSpaceDepth(camera, bounds_); }

bool MeshBatch::GetShadowBounds(BoundingBox* out) {
  if (out != nullptr) *out = shadowBounds_;
  return true;
}

// The range test comes first because shifting a 32-bit value by 32 or more is undefined. A mask of
// 5 enables sub-passes 0 and 2.
bool MeshBatch::IsPassEnabled(uint32_t subPass) { return subPass < 32 && ((subPassMask_ >> subPass) & 1u) != 0; }

void MeshBatch::SetInstanceSlots(int32_t pixelSlot, int32_t hullSlot, int32_t domainSlot) {
  pixelInstanceSlot_ = pixelSlot;
  hullInstanceSlot_ = hullSlot;
  domainInstanceSlot_ = domainSlot;
}

// Keeps a failure that recurs every frame from flooding the log. One flag covers every reason, and
// neither Clear nor Initialize resets it, so only the first reason is ever printed.
void MeshBatch::LogFailureOnce(const char* what) {
  if (failureLogged_) return;
  failureLogged_ = true;
  VRX_LOG(3, "graphics: mesh batch draws nothing: %s\n", what);
}

void MeshBatch::UpdateGPUBuffer(Renderer* renderer) {
  if (dirty_) {
    drawCalls_.RemoveAll();
    // After a failed upload dirty_ stays set, so Draw stays silent and the next update tries
    // again. An empty list stays dirty too.
    if (!entries_.IsEmpty() && WriteBuffers(renderer)) dirty_ = false;
  }
  // Runs even when this batch is up to date, as nested drawables keep their own state. It comes
  // after WriteBuffers has unmapped its buffers.
  for (const DrawEntry& entry : entries_) {
    if (entry.holder->drawable != nullptr) entry.holder->drawable->UpdateGPUBuffer(renderer);
  }
}

// Walks the sorted entries once, giving out record indices and palette offsets and cutting runs.
// Records and palettes are written during the walk or, with uploadWithJobs_, afterwards from the
// indices noted on the way. False means a buffer was missing or could not be mapped; entries
// dropped for lack of room still return true.
bool MeshBatch::WriteBuffers(Renderer* renderer) {
  bool meshEntries = false;
  for (const DrawEntry& entry : entries_) meshEntries = meshEntries || entry.holder->drawable == nullptr;
  Upload upload;
  if (meshEntries) {
    if (instanceBuffer_ == nullptr) {
      LogFailureOnce("it has no instance buffer");
      return false;
    }
    upload.instances = static_cast<uint8_t*>(instanceBuffer_->Map(renderer, false, true));
    if (upload.instances == nullptr) {
      LogFailureOnce("its instance buffer could not be mapped");
      return false;
    }
    if (boneBuffer_ != nullptr) {
      upload.bones = static_cast<float*>(boneBuffer_->Map(renderer, false, true));
      if (upload.bones == nullptr) {
        // The instance buffer is already mapped here and must not stay so on the way out.
        instanceBuffer_->Unmap(renderer);
        LogFailureOnce("its bone buffer could not be mapped");
        return false;
      }
    }
  }
  // Offsets and flags from the last upload would otherwise make the walk take old palettes for
  // placed ones.
  for (const DrawEntry& entry : entries_) {
    entry.holder->boneOffset = -1;
    entry.holder->paletteWritten = false;
    entry.holder->paletteRefused = false;
  }
  entryInstanceIndices_.RemoveAll();

  uint32_t i = 0;      // instance records written
  uint32_t s = 0;      // palette matrices placed
  bool runOpen = false;
  DrawCall run;
  const DrawEntry* previous = nullptr;
  auto closeRun = [&]() {
    if (!runOpen) return;
    // Instances of a run have consecutive records, so the count is a difference. Entries with
    // parts A, A, B give the calls (entry 0, 2 instances, first 0) and (entry 2, 1 instance, first
    // 2).
    run.instanceCount = i - run.firstInstance;
    // A run without instances draws nothing, unless it is a nested drawable's.
    if (run.instanceCount > 0 || entries_[run.firstEntry].holder->drawable != nullptr) drawCalls_.Add(run);
    runOpen = false;
  };
  for (uint32_t n = 0; n < entries_.GetCount(); ++n) {
    const DrawEntry& entry = entries_[n];
    MeshInstanceHolder& holder = *entry.holder;
    if (entry.materialInstance != nullptr) entry.materialInstance->UpdateConstantBuffer(renderer);

    // The holder's palette is placed once, at its first entry.
    const uint32_t joints = holder.drawable == nullptr ? PaletteSize(holder.meshInstance) : 0;
    if (joints > 0 && holder.boneOffset == -1 && !holder.paletteRefused) {
      // s never exceeds boneCapacity_, so the subtraction cannot wrap. With a capacity of 100 and
      // 80 placed, a 30-joint mesh is refused while a later 15-joint one still fits.
      const bool fits = upload.bones != nullptr && joints <= boneCapacity_ - s;
      if (!fits && upload.bones != nullptr) VRX_LOG(3, "graphics: メッシュバッチ最大ボーン数オーバー！");
      if (!fits && upload.bones == nullptr) LogFailureOnce("a skinned mesh needs a bone buffer");
      holder.boneOffset = static_cast<int32_t>(s);
      if (holder.renderer == nullptr) {
        holder.paletteRefused = !fits;
        if (fits && !uploadWithJobs_) {
          WritePalette(holder, upload);
          holder.paletteWritten = true;
        }
        if (fits) s += joints;
      }
    }
    if (holder.paletteRefused) {
      // Its matrices were never written: the entry is not drawn and ends the run.
      closeRun();
      // Forces the next entry to open a new run.
      previous = nullptr;
      // Keeps this list parallel to entries_; the jobs look up both with the same n.
      if (uploadWithJobs_) entryInstanceIndices_.Add(kNoInstance);
      continue;
    }

    bool breakRun = !runOpen || previous == nullptr;
    if (!breakRun) {
      const MaterialInstance* a = previous->materialInstance;
      const MaterialInstance* b = entry.materialInstance;
      // Different material instances of one material may share a run; Draw then uses the first
      // entry's for all of it. The batch limit also cuts here: with a limit of 4, six alike
      // entries become runs of 4 and 2.
      breakRun = previous->holder->drawable != nullptr || previous->partInstance == nullptr ||
                 entry.partInstance == nullptr || a == nullptr || b == nullptr ||
                 ((a->GetFlags2() | b->GetFlags2()) & (kFlags2OneInstancePerDraw | kFlags2NoInstancing)) != 0 ||
                 previous->partInstance->GetPart() != entry.partInstance->GetPart() ||
                 a->GetMaterial() != b->GetMaterial() || a->GetSubPassMask() != b->GetSubPassMask() ||
                 (batchLimit_ != 0 && i - run.firstInstance >= batchLimit_);
    }
    if (breakRun) {
      closeRun();
      run = DrawCall{n, 0, i};
      runOpen = true;
    }
    if (uploadWithJobs_) entryInstanceIndices_.Add(holder.drawable != nullptr || i < instanceCapacity_ ? i : kNoInstance);
    previous = &entry;
    // A nested drawable uses no record, so i stays put and its run closes with zero instances;
    // closeRun keeps it all the same.
    if (holder.drawable != nullptr) continue;
    // Checked after the run was opened: a run that got no record is dropped by closeRun, while one
    // already holding instances is still drawn. The walk ends here, so the entries that follow get
    // no draw call.
    if (i >= instanceCapacity_) {
      VRX_LOG(3, "graphics: メッシュバッチ最大インスタンス数オーバー！");
      break;
    }
    if (!uploadWithJobs_) WriteRecord(entry, i, upload);
    ++i;
  }
  closeRun();
  // The pool is empty only when the batch was set up without an instance buffer.
  if (!drawConstants_.IsEmpty()) AddDrawConstants(static_cast<uint32_t>(drawCalls_.GetCount()));

  if (uploadWithJobs_ && !entryInstanceIndices_.IsEmpty()) {
    const uint32_t count = static_cast<uint32_t>(entryInstanceIndices_.GetCount());
    const uint32_t chunk = std::min(count, kJobChunk);
    // Rounds up: 300 entries make chunks of 128 and 3 jobs, the last taking entries 256 to 299.
    // Fifty entries make one chunk of 50. The emptiness test above keeps the divisor from being
    // zero.
    const uint32_t jobs = (count + chunk - 1) / chunk;
    auto job = [this, count, chunk, &upload](void*, uint32_t j) {
      const uint32_t end = std::min(count, (j + 1) * chunk);
      for (uint32_t n = j * chunk; n < end; ++n) {
        const DrawEntry& entry = entries_[n];
        const uint32_t index = entryInstanceIndices_[n];
        if (entry.holder->drawable != nullptr || index == kNoInstance || index >= instanceCapacity_) continue;
        MeshInstanceHolder& holder = *entry.holder;
        // Parts of one holder can fall into different chunks. The atomic exchange lets exactly one
        // job write the shared palette; the records need no such guard, as every entry has its own
        // index.
        if (holder.boneOffset != -1 && holder.renderer == nullptr &&
            !std::atomic_ref<bool>(holder.paletteWritten).exchange(true)) {
          WritePalette(holder, upload);
        }
        WriteRecord(entry, index, upload);
      }
    };
    // One chunk runs here: waking a worker for it costs more than the chunk, and the waiter
    // would mostly take it back anyway.
    JobManager* jobManager = jobs > 1 ? JobManager::GetInstance() : nullptr;
    if (jobManager != nullptr) {
      // The job refers to upload and the mapped memory, so it has to finish before the buffers are
      // unmapped below.
      jobManager->Wait(jobManager->Dispatch(job, jobs));
    } else {
      for (uint32_t j = 0; j < jobs; ++j) job(nullptr, j);
    }
  }

  if (upload.bones != nullptr) boneBuffer_->Unmap(renderer);
  if (upload.instances != nullptr) instanceBuffer_->Unmap(renderer);
  return true;
}

// The offset counts matrices, not floats or bytes. The remaining capacity goes along because
// ComputeSkinningPalette writes nothing when the joints do not fit.
void MeshBatch::WritePalette(MeshInstanceHolder& holder, Upload& upload) {
  const uint32_t offset = static_cast<uint32_t>(holder.boneOffset);
  if (upload.bones == nullptr || offset >= boneCapacity_) return;
  holder.meshInstance->ComputeSkinningPalette(upload.bones + static_cast<uint64_t>(offset) * kFloatsPerBone,
                                              boneCapacity_ - offset);
}

// Fills one slot of the mapped instance buffer. With uploadWithJobs_ it can run on several threads
// at once, and so can the WriteInstance and instance callback it calls.
void MeshBatch::WriteRecord(const DrawEntry& entry, uint32_t index, Upload& upload) {
  uint8_t* bytes = upload.instances + static_cast<uint64_t>(index) * instanceStride_;
  // Clears what the record does not cover, such as the tail of a slot wider than the record.
  std::memset(bytes, 0, instanceStride_);
  const MeshInstanceHolder& holder = *entry.holder;
  if (holder.renderer != nullptr) {
    // A custom renderer writes through the record's start, into the slot itself when its record
    // fits the stride, else into scratch of which the slot takes the first stride bytes.
    const uint32_t size = std::max<uint32_t>(holder.renderer->GetInstanceDataSize(), sizeof(ShaderConst::Instance));
    // The slot stays zeroed but still counts as an instance of its run.
    if (size > kMaxCustomRecordBytes) return;
    alignas(16) uint8_t scratch[kMaxCustomRecordBytes];
    uint8_t* target = instanceStride_ >= size ? bytes : scratch;
    if (target == scratch) std::memset(scratch, 0, size);
    auto* record = reinterpret_cast<ShaderConst::Instance*>(target);
    holder.renderer->WriteInstance(record);
    // WriteInstance must leave the world matrix untransposed, as this turns it the same way as
    // that of plain mesh instances.
    TransposeMatrixFloats(record->world);
    if (target == scratch) std::memcpy(bytes, scratch, std::min(instanceStride_, size));
    return;
  }
  const MeshInstance* mesh = holder.meshInstance;
  ShaderConst::Instance record;
  const vmath::Matrix4& world = mesh->GetWorldMatrix() != nullptr ? *mesh->GetWorldMatrix() : vmath::Matrix4::Identity();
  std::memcpy(record.world, &world, sizeof record.world);
  TransposeMatrixFloats(record.world);
  std::memcpy(record.color, &mesh->color, sizeof record.color);
  std::memcpy(record.addColor, &mesh->addColor, sizeof record.addColor);
  std::memcpy(record.shadingA, &mesh->shadingA, sizeof record.shadingA);
  // One field with two uses: the first matrix of the palette for a skinned mesh, the shading id
  // for any other. If the first holder has 60 joints, it gets 0 and the next skinned one 60.
  record.boneOffset = PaletteSize(mesh) > 0 ? holder.boneOffset : mesh->shadingId;
  record.shadingB[0] = mesh->shadingB.x;
  record.shadingB[1] = mesh->shadingB.y;
  record.shadingB[2] = mesh->shadingB.z;
  if (instanceStride_ >= sizeof record) {
    std::memcpy(bytes, &record, sizeof record);
    // Sees the finished record, world matrix already transposed, and may change it in place. It is
    // not called for custom renderers or when the stride is too small for the whole record.
    if (instanceCallback_) instanceCallback_(reinterpret_cast<ShaderConst::Instance*>(bytes), holder);
  } else {
    std::memcpy(bytes, &record, instanceStride_);
  }
}

// Does not set dirty_, so an instance callback that reads the mark sees the new value only when
// the records are next written.
void MeshBatch::SetMarks(int32_t mark) {
  for (MeshInstanceHolder& holder : holders_) holder.mark = mark;
}

// Can be called for several sub-passes after one upload; each call picks the draw calls whose
// material or drawable takes part in context.subPass.
void MeshBatch::Draw(MeshDrawContext& context, uint32_t boneSlot, uint32_t instanceSlot, uint32_t constantSlot) {
  Renderer* renderer = context.renderer;
  if (renderer == nullptr || dirty_) return;
  // Through the immediate renderer the constants take effect at once and stay what they are until
  // written again; what a deferred one writes waits for its list, which may never run.
  const RenderDevice* device = RenderDevice::GetInstance();
  const bool immediate = device != nullptr && device->GetImmediateRenderer() == renderer;
  // Slots are bound lazily, before the first draw of this batch's own and again after a nested
  // drawable, which is given the same slot numbers and may have changed them.
  bool rebind = true;
  bool bound = false;
  for (const DrawCall& call : drawCalls_) {
    const DrawEntry& entry = entries_[call.firstEntry];
    if (entry.holder->drawable != nullptr) {
      if (entry.holder->drawable->IsPassEnabled(context.subPass)) {
        entry.holder->drawable->Draw(context, boneSlot, instanceSlot, constantSlot);
        rebind = true;
      }
      continue;
    }
    const MaterialInstance* material = entry.materialInstance;
    if (material == nullptr || context.subPass >= 32 || ((material->GetSubPassMask() >> context.subPass) & 1u) == 0) {
      continue;
    }
    if (instanceBuffer_ == nullptr || drawConstants_.IsEmpty()) continue;
    if (rebind) {
      renderer->SetVSResource(boneSlot, boneBuffer_);
      renderer->SetVSResource(instanceSlot, instanceBuffer_);
      if (pixelInstanceSlot_ != -1) renderer->SetPSResource(static_cast<uint32_t>(pixelInstanceSlot_), instanceBuffer_);
      if (hullInstanceSlot_ != -1) renderer->SetHSResource(static_cast<uint32_t>(hullInstanceSlot_), instanceBuffer_);
      if (domainInstanceSlot_ != -1) {
        renderer->SetDSResource(static_cast<uint32_t>(domainInstanceSlot_), instanceBuffer_);
      }
      bound = true;
    }
    const uint64_t callIndex = static_cast<uint64_t>(&call - drawCalls_.GetData());
    // Calls beyond the pool share its last buffer: with 3 buffers, calls 2, 3 and 4 all use buffer
    // 2, and the check below rewrites it whenever the first instance differs.
    DrawConstants& drawConstants = drawConstants_[std::min<uint64_t>(callIndex, drawConstants_.GetCount() - 1)];
    if (!immediate || drawConstants.first != call.firstInstance) {
      auto* constants = static_cast<uint32_t*>(drawConstants.buffer->Map(renderer));
      if (constants == nullptr) continue;
      // The shader needs the start of the run in the instance buffer passed to it; the part's draw
      // below is given only a count.
      constants[0] = call.firstInstance;
      constants[1] = constants[2] = constants[3] = 0;
      drawConstants.buffer->Unmap(renderer);
      // After a deferred write the contents are unknown, so the next immediate draw must write
      // them again.
      drawConstants.first = immediate ? call.firstInstance : kNoInstance;
    }
    renderer->SetVSConstantBuffer(constantSlot, drawConstants.buffer);
    entry.partInstance->Draw(context, call.instanceCount, entry.materialInstance, nullptr, 0, nullptr);
    rebind = false;
  }
  // Nothing was bound if only nested drawables were drawn or no call matched the sub-pass, and
  // then the slots are left as they are.
  if (!bound) return;
  renderer->SetVSResource(boneSlot, nullptr);
  renderer->SetVSResource(instanceSlot, nullptr);
  if (pixelInstanceSlot_ != -1) renderer->SetPSResource(static_cast<uint32_t>(pixelInstanceSlot_), static_cast<GPUBuffer*>(nullptr));
  if (hullInstanceSlot_ != -1) renderer->SetHSResource(static_cast<uint32_t>(hullInstanceSlot_), nullptr);
  if (domainInstanceSlot_ != -1) renderer->SetDSResource(static_cast<uint32_t>(domainInstanceSlot_), nullptr);
}

}  // namespace vrx
