/*
 * Bakes static copies of mesh parts into GPU buffers and draws them part by part, from the full
 * instance buffer or from what a culling callback kept. A setup runs BeginSetup, then
 * AddModelInstance calls that gather entries in a SetupContext, then EndSetup, which turns the
 * entries into draw records and buffers. MergeBatch copies the draw records of a batch prepared
 * for this one, and PurgeRange removes records again; both rebuild the indirect arguments. Cull
 * comes before Draw in a frame, because Draw picks its source buffer by the flag Cull leaves. The
 * map of used indirect records is shared with batches being set up for this one, so a mutex guards
 * it; the draw records have no lock.
 */
#include "core/graphics/mesh/static_mesh_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"

namespace vrx {

namespace {

// One casting part is enough for the whole mesh instance: either the render flag or one of the two
// shadow sub-passes in the mask counts. Parts without a material are passed over.
bool CastsShadows(const MeshInstance* meshInstance) {
  for (const MeshPartInstance* part : meshInstance->GetPartInstances()) {
    const MaterialInstance* material = part != nullptr ? PartMaterialInstance(part) : nullptr;
    if (material == nullptr) continue;
    if ((material->GetRenderState().renderFlags & MaterialRenderState::kCastsShadows) != 0 ||
        (material->GetSubPassMask() & (MaterialInstance::kSubPassShadow | MaterialInstance::kSubPassSecondShadow)) !=
            0) {
      return true;
    }
  }
  return false;
}

// The indices one draw of the part reads: its own count, else the whole index buffer.
uint32_t PartIndexCount(const MeshPartInstance* partInstance) {
  const MeshPart* part = partInstance != nullptr ? partInstance->GetPart() : nullptr;
  if (part == nullptr) return 0;
  // A negative count means the part has no count of its own, so the whole index buffer is used
  // below.
  if (part->GetIndexCount() >= 0) return static_cast<uint32_t>(part->GetIndexCount());
  const IndexBuffer* indices = part->GetIndexBuffer();
  if (indices == nullptr) return 0;
  // Any stride other than 2 is taken as 4 bytes: a 1200-byte buffer gives 600 indices at stride 2
  // and 300 otherwise.
  return indices->GetDesc().size / (indices->GetDesc().stride == 2 ? 2 : 4);
}

// A GPU buffer of `count` records of `stride` bytes, filled by `fill` when given.
GPUBuffer* MakeBuffer(uint32_t count, uint32_t stride, bool writable, const GPUBufferFiller& fill) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return nullptr;
  GPUBufferDesc desc;
  desc.size = count * stride;
  desc.stride = stride;
  desc.structured = 1;
  desc.shaderResource = 1;
  // The two kinds exclude each other: writable buffers can be bound for compute output, the others
  // are dynamic so that the CPU can map them again, as ApplyModifications does.
  desc.unorderedAccess = writable ? 1 : 0;
  desc.dynamic = writable ? 0 : 1;
  return device->CreateGPUBuffer(desc, nullptr, fill);
}

// Takes the pointer by reference and nulls it, because Draw, Cull and ApplyModifications read a
// null member as "not there".
void Drop(GPUBuffer*& buffer) {
  ReleaseGraphicsResource(buffer);
  buffer = nullptr;
}

}  // namespace

StaticMeshBatch::~StaticMeshBatch() {
  Release();
  pendingEdits_.Clear();
  drawRecords_.Clear();
}

// Release leaves the queued edits, the boxes and the sort depth alone, so they are reset here. The
// build boxes must start empty because AddModelInstance only ever grows them.
void StaticMeshBatch::BeginSetup() {
  Release();
  pendingEdits_.RemoveAll();  // they name copies of the old setup
  instanceCount_ = 0;
  sortDepth_ = 0.0f;
  computeCulled_ = false;
  buildShadowBounds_ = buildBounds_ = shadowBounds_ = bounds_ = BoundingBox();
}

// Sorts the accepted parts into entries, one per distinct mesh part, and appends the copies'
// records to them. Calls may be repeated on one context; copies of a part that is already known
// extend its entry. Nothing reaches the GPU until EndSetup.
bool StaticMeshBatch::AddModelInstance(SetupContext& context, uint32_t copies, ModelInstance* modelInstance,
                                       const SetupCallback& setup, const PartFilter& filter,
                                       const BoundingBox* bounds, const BoundingBox* shadowBounds) {
  if (!setup) return RefuseSetup("no setup callback");
  if (context.userRecordSize < kUserHeaderBytes) return RefuseSetup("user records below 48 bytes");
  if (modelInstance == nullptr) return false;
  const uint32_t userSize = context.userRecordSize;
  Array<uint8_t> userRecord;
  userRecord.Resize(userSize);
  for (MeshInstance* meshInstance : modelInstance->GetMeshInstances()) {
    if (meshInstance == nullptr) continue;
    uint32_t meshBase = 0;
    // Taken once before the mesh instance's parts are added, so all its parts store the same base.
    // With two earlier entries of 10 copies each it is 20.
    for (const SetupEntry& entry : context.entries) meshBase += entry.instanceCount;
    bool taken = false;
    for (MeshPartInstance* part : meshInstance->GetPartInstances()) {
      if (part == nullptr || (filter && !filter(part))) continue;
      taken = true;
      SetupEntry* entry = nullptr;
      for (SetupEntry& candidate : context.entries) {
        // Entries are matched by the shared mesh part, not by the part instance, so the first
        // instance added stands for all later ones, and its material is the one drawn.
        if (candidate.representative->GetPart() == part->GetPart()) {
          entry = &candidate;
          break;
        }
      }
      // The entry already has its single record, so only the count grows and the setup callback is
      // not called again.
      if (entry != nullptr && context.oneRecordPerEntry) {
        entry->instanceCount += copies;
        continue;
      }
      if (entry == nullptr) {
        SetupEntry fresh;
        fresh.representative = part;
        context.entries.Add(std::move(fresh));
        // The pointer is taken after the Add, since growing the array may move its elements.
        entry = &context.entries[context.entries.GetCount() - 1];
      }
      // In one-record mode 500 copies make one record while instanceCount still rises by 500; the
      // cull has to expand them.
      const uint32_t records = context.oneRecordPerEntry ? 1 : copies;
      // Record indices carry on from earlier calls: after 10 records, 5 more get indices 10 to 14.
      // Edit handles rely on this, as they store the index within the entry.
      const uint32_t previous = static_cast<uint32_t>(entry->records.GetCount());
      entry->instanceCount += copies;
      entry->subDrawCount = 1;
      for (uint32_t j = 0; j < records; ++j) {
        InstanceRecord record{};
        // The scratch record is reused for each copy; without the clear, bytes the callback leaves
        // unwritten would carry over from the copy before.
        std::memset(userRecord.GetData(), 0, userSize);
        setup(SetupArgs{j, record.world, userRecord.GetData(), meshInstance, part, entry->representative,
                        previous + j, context.userPointer});
        // The copy's box is only known once the callback has written it, so it is read back from
        // the user record. The memcpy avoids assuming that the byte array is aligned for the
        // header.
        if (shadowBounds == nullptr || bounds == nullptr) {
          UserRecordHeader header;
          std::memcpy(&header, userRecord.GetData(), sizeof header);
          BoundingBox box;
          box.minimum = vmath::Vector4(header.boxMin[0], header.boxMin[1], header.boxMin[2], 0.0f);
          box.maximum = vmath::Vector4(header.boxMax[0], header.boxMax[1], header.boxMax[2], 0.0f);
          if (shadowBounds == nullptr && CastsShadows(meshInstance)) GrowBox(&buildShadowBounds_, box);
          if (bounds == nullptr) GrowBox(&buildBounds_, box);
        }
        // Must follow the callback, which works on the untransposed matrix. The mesh base is also
        // written afterwards, so a value the callback put there is lost.
        TransposeMatrixFloats(record.world);
        record.meshBase = meshBase;
        entry->records.Add(record);
        for (uint32_t b = 0; b < userSize; ++b) entry->userRecords.Add(userRecord[b]);
      }
    }
    if (!taken) continue;
    bool listed = false;
    // One palette per mesh is enough, so a mesh that is already listed adds no bones. boneTotal
    // has to match the joints of the listed instances exactly, because EndSetup sizes the bone
    // buffer by it and fills it from that list.
    for (const MeshInstance* palette : context.paletteInstances) listed = listed || palette->GetMesh() == meshInstance->GetMesh();
    if (!listed && meshInstance->GetMesh() != nullptr) {
      context.paletteInstances.Add(meshInstance);
      context.boneTotal += static_cast<uint32_t>(meshInstance->GetMesh()->GetJoints().GetCount());
    }
  }
  // A given box is added once per call, even if the filter accepted no part.
  if (bounds != nullptr) GrowBox(&buildBounds_, *bounds);
  if (shadowBounds != nullptr) GrowBox(&buildShadowBounds_, *shadowBounds);
  return true;
}

// The result is false in every case, so callers can log and leave in one statement.
bool StaticMeshBatch::RefuseSetup(const char* reason) {
  VRX_LOG(3, "graphics: static mesh batch setup refused: %s\n", reason);
  return false;
}

ConstantBuffer* StaticMeshBatch::MakeDrawConstants(uint32_t firstVisible) {
  RenderDevice* device = RenderDevice::GetInstance();
  const uint32_t words[4] = {firstVisible, 0, 0, 0};
  return device != nullptr ? device->CreateConstantBuffer(sizeof words, 0, words) : nullptr;
}

// Checks the whole context before changing any member, then builds draw records, buffers and
// indirect arguments in that order, since each later step reads the earlier ones. With a target
// batch it makes only the instance and user record buffers; the rest belongs to the target.
bool StaticMeshBatch::EndSetup(SetupContext& context) {
  StaticMeshBatch* target = context.targetBatch;
  if (context.userRecordSize < kUserHeaderBytes) return RefuseSetup("user records below 48 bytes");
  if (target != nullptr && target->allocator_ == nullptr) return RefuseSetup("the target batch has no allocator");
  uint32_t subDrawTotal = 0, visibleTotal = 0, copies = 0;
  for (const SetupEntry& entry : context.entries) {
    if (entry.subDrawCount == 0 || entry.subDrawCount > kMaxSubDraws) return RefuseSetup("more than four sub-draws");
    // Entries of 10 and 5 copies with one sub-draw each give 2 sub-draws, 15 visible slots and 15
    // copies.
    subDrawTotal += entry.subDrawCount;
    visibleTotal += entry.instanceCount * entry.subDrawCount;
    copies += entry.instanceCount;
  }
  const bool oneRecord = context.oneRecordPerEntry;
  const uint32_t records = oneRecord ? static_cast<uint32_t>(context.entries.GetCount()) : copies;
  const uint32_t spare = context.spareCapacity;
  const uint32_t userSize = context.userRecordSize;
  subDrawTotal_ = subDrawTotal;
  if (spare != 0) {
    allocator_ = new Allocator;
    // One byte per indirect record, nonzero when used. The setup's own records take the first
    // subDrawTotal places, so later allocations start behind them.
    allocator_->map.Resize(subDrawTotal);
    // A batch set up only to take merges has no records of its own yet.
    if (subDrawTotal != 0) std::memset(allocator_->map.GetData(), 1, subDrawTotal);
    allocator_->highWater = subDrawTotal;
  }

  // Failures are collected here instead of returning at once, so that the single Release at the
  // end cleans up whatever was made.
  bool made = true;
  if (spare != 0 || records != 0) {
    uint32_t firstInstance = 0, visible = 0, indirect = 0;
    for (const SetupEntry& entry : context.entries) {
      DrawRecord record;
      record.partInstance = entry.representative;
      record.instanceCount = oneRecord ? 1 : entry.instanceCount;
      record.firstInstance = firstInstance;
      record.firstVisible = visible;
      record.subDrawCount = entry.subDrawCount;
      if (target != nullptr) {
        // The indices come from the target's map at once, so the user records can already name
        // their final place in the target's argument buffer. MergeBatch keeps them unchanged.
        record.firstIndirect = target->AllocateIndirectRecords(entry.subDrawCount);
      } else {
        record.firstIndirect = indirect;
        indirect += entry.subDrawCount;
      }
      for (uint32_t k = 0; k < entry.subDrawCount; ++k) {
        // A batch meant for merging gets no constants, because its place in the visible buffer is
        // not known until MergeBatch picks one.
        if (target == nullptr) {
          record.constants[k] = MakeDrawConstants(visible);
          made = made && record.constants[k] != nullptr;
          record.constantCount = k + 1;
        }
        // Each sub-draw has its own window of visible slots: 10 copies with 2 sub-draws use
        // windows at 0 and 10, and the next entry starts at 20.
        visible += entry.instanceCount;
      }
      // With one record per entry the entry's single record sits at its own index.
      firstInstance += oneRecord ? 1 : entry.instanceCount;
      drawRecords_.Add(record);
    }

    // Spare capacity is a total, not an extra: 300 records with a spare of 1000 give room for
    // 1000, of which 700 are free for merges.
    const uint32_t capacity = std::max(records, spare);
    instanceBuffer_ = MakeBuffer(capacity, kInstanceRecordBytes, true, [&](void* data) {
      auto* out = static_cast<InstanceRecord*>(data);
      for (const SetupEntry& entry : context.entries) {
        std::memcpy(out, entry.records.GetData(), entry.records.GetCount() * sizeof(InstanceRecord));
        out += entry.records.GetCount();
      }
    });
    // Copies the user records and patches the words the callback could not know. It relies on
    // drawRecords_ holding one record per entry in the same order, and walks the visible base
    // exactly as the loop above did. The instance count written is the full number of copies, even
    // in one-record mode where the draw record says 1.
    userRecordBuffer_ = MakeBuffer(capacity, userSize, true, [&](void* data) {
      auto* out = static_cast<uint8_t*>(data);
      uint32_t visibleBase = 0;
      for (uint64_t e = 0; e < context.entries.GetCount(); ++e) {
        const SetupEntry& entry = context.entries[e];
        const uint64_t bytes = entry.userRecords.GetCount();
        std::memcpy(out, entry.userRecords.GetData(), bytes);
        for (uint64_t r = 0; r < bytes / userSize; ++r) {
          auto* header = reinterpret_cast<UserRecordHeader*>(out + r * userSize);
          header->firstVisible = visibleBase;
          header->firstIndirect = drawRecords_[e].firstIndirect;
          header->instanceCount = entry.instanceCount;
        }
        out += bytes;
        visibleBase += entry.instanceCount * entry.subDrawCount;
      }
    });
    made = made && instanceBuffer_ != nullptr && userRecordBuffer_ != nullptr;
    capacity_ = capacity;
  }
  if (target == nullptr) {
    // MergeBatch checks against this room: a spare of 1000 with 2 sub-draws per instance allows
    // 2000 visible slots.
    const uint32_t visibleCapacity = std::max(visibleTotal, spare * context.subDrawsPerInstance);
    if (visibleCapacity != 0) {
      visibleBuffer_ = MakeBuffer(visibleCapacity, kInstanceRecordBytes, true, GPUBufferFiller());
      made = made && visibleBuffer_ != nullptr;
    }
    if (context.boneTotal != 0) {
      boneBuffer_ = MakeBuffer(context.boneTotal, kBoneMatrixBytes, false, [&](void* data) {
        auto* out = static_cast<float*>(data);
        for (const MeshInstance* palette : context.paletteInstances) {
          const uint32_t joints = static_cast<uint32_t>(palette->GetMesh()->GetJoints().GetCount());
          // Palettes are packed one after another in list order, so the step must use the same
          // joint count that was added to boneTotal.
          palette->ComputeSkinningPalette(out, joints);
          out += static_cast<uint64_t>(joints) * kFloatsPerBone;
        }
      });
      made = made && boneBuffer_ != nullptr;
    }
  }
  // Counts record slots rather than copies: in one-record mode it is the number of entries. Zero
  // turns Cull and ApplyModifications into no-ops.
  instanceCount_ = records;
  subDrawFactor_ = std::max(subDrawFactor_, context.subDrawsPerInstance);
  mergeTarget_ = target;
  oneRecordPerEntry_ = oneRecord;
  if (target == nullptr) CreateIndirectArgBuffer();
  // The boxes are published only now, so views keep seeing the empty boxes from BeginSetup while
  // copies are being added.
  bounds_ = buildBounds_;
  shadowBounds_ = buildShadowBounds_;
  if (!made) {
    Release();
    return RefuseSetup("a buffer could not be created");
  }
  return true;
}

// Makes two buffers of equal size: the arguments that the cull writes and the GPU draws from, and
// a template that Cull copies over them. It has to run again whenever draw records come or go,
// since the template is filled from them.
void StaticMeshBatch::CreateIndirectArgBuffer() {
  ReleaseIndirectBuffers();
  uint32_t n = subDrawTotal_;
  if (allocator_ != nullptr) {
    plat::ScopedLock lock(allocator_->mutex);
    // With an allocator the size follows the highest used record, because merged records can lie
    // beyond this batch's own sub-draw total. The lock is needed as other batches may be
    // allocating meanwhile.
    n = allocator_->highWater;
  }
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return;
  // At least one record, so an empty batch does not ask for a buffer of size zero.
  const uint32_t records = std::max(n, 1u);
  GPUBufferDesc desc;
  desc.size = records * kIndirectRecordBytes;
  desc.raw = 1;
  desc.unorderedAccess = 1;
  desc.drawIndirectArgs = 1;
  indirectArguments_ = device->CreateGPUBuffer(desc, nullptr, GPUBufferFiller());
  GPUBufferDesc templateDesc;
  templateDesc.size = desc.size;
  indirectTemplate_ = device->CreateGPUBuffer(templateDesc, nullptr, [&](void* data) {
    auto* args = static_cast<IndirectArgs*>(data);
    // Only the index count is filled in. The instance count stays 0, so a record draws nothing
    // until the cull writes a count, and records no draw record owns stay empty.
    std::memset(data, 0, desc.size);
    for (const DrawRecord& record : drawRecords_) {
      const uint32_t indexCount = PartIndexCount(record.partInstance);
      for (uint32_t k = 0; k < record.subDrawCount; ++k) {
        if (record.firstIndirect + k < records) args[record.firstIndirect + k].indexCountPerInstance = indexCount;
      }
    }
  });
  if (indirectArguments_ == nullptr || indirectTemplate_ == nullptr) {
    VRX_LOG(3, "graphics: static mesh batch indirect arguments could not be created\n");
  }
}

// First-fit search over the byte map; if no free run is long enough, the map grows and the new run
// starts at its old end. The high-water mark is one past the highest used entry.
uint32_t StaticMeshBatch::AllocateIndirectRecords(uint32_t count) {
  if (count == 0 || allocator_ == nullptr) return 0;
  plat::ScopedLock lock(allocator_->mutex);
  Array<uint8_t>& map = allocator_->map;
  const uint32_t size = static_cast<uint32_t>(map.GetCount());
  // Also keeps size - count below from wrapping around, as both are unsigned.
  if (count <= size) {
    for (uint32_t first = 0; first <= size - count; ++first) {
      uint32_t run = 0;
      while (run < count && map[first + run] == 0) ++run;
      if (run < count) {
        // With map 1 1 0 1 0 0 and a count of 2, the try at 2 stops at entry 3, so the search
        // resumes at 4 and succeeds there.
        first += run;  // the next start that can succeed lies past the used entry
        continue;
      }
      std::memset(map.GetData() + first, 1, count);
      allocator_->highWater = std::max(allocator_->highWater, first + count);
      return first;
    }
  }
  // Grow by at least the request, so the marks stay inside the map.
  const uint32_t grown = size + std::max(kAllocatorGrowth, count);
  if (!map.Resize(grown)) {
    VRX_LOG(3, "graphics: static mesh batch indirect records could not grow\n");
    return 0;
  }
  // A map of 5 entries asked for 2 grows to 21, marks entries 5 and 6 and returns 5, with the
  // high-water mark at 7.
  std::memset(map.GetData() + size, 1, count);
  allocator_->highWater = size + count;
  return size;
}

// Only the bookkeeping happens here; copying the records between the GPU buffers is left to the
// callback. All refusals come before the first change.
int32_t StaticMeshBatch::MergeBatch(Renderer* renderer, StaticMeshBatch* source, const MergeCallback& merge) {
  // The source's indirect indices were allocated from its target's map, so they mean nothing in
  // another batch.
  if (source == nullptr || source->mergeTarget_ != this) {
    VRX_LOG(3, "graphics: static mesh batch merge refused: the source was not set up for this batch\n");
    return -1;
  }
  if (source->drawRecords_.IsEmpty()) return -1;
  const uint32_t n = source->instanceCount_;
  uint32_t placed = 0, visible = 0;
  bool found = false;
  if (drawRecords_.IsEmpty()) {
    found = n <= capacity_;
  } else {
    for (uint64_t r = 0; r < drawRecords_.GetCount() && !found; ++r) {
      const DrawRecord& record = drawRecords_[r];
      const uint32_t start = record.firstInstance + record.instanceCount;
      // Relies on the draw records being sorted by first instance. With records covering 0 to 9
      // and one starting at 30, a source of 20 instances exactly fits at 10. Room before the first
      // record is not considered.
      const uint32_t end = r + 1 < drawRecords_.GetCount() ? drawRecords_[r + 1].firstInstance : capacity_;
      if (end >= start && end - start >= n) {
        placed = start;
        visible = record.firstVisible + record.instanceCount * record.subDrawCount;
        found = true;
      }
    }
  }
  if (!found) return -1;
  // A merge that exactly fills the visible capacity fits.
  const uint64_t visibleEnd = static_cast<uint64_t>(visible) + static_cast<uint64_t>(n) *
                                                                     source->drawRecords_[0].subDrawCount;
  if (visibleEnd > static_cast<uint64_t>(subDrawFactor_) * capacity_) return -1;
  for (const DrawRecord& record : source->drawRecords_) {
    if (record.subDrawCount > kMaxSubDraws) return RefuseSetup("more than four sub-draws"), -1;
  }

  const int32_t first = static_cast<int32_t>(placed);
  const uint32_t placedVisible = visible;
  for (const DrawRecord& sourceRecord : source->drawRecords_) {
    // The copy keeps the part, the counts and the indirect index; only the instance and visible
    // positions are moved, and new constants are made for them.
    DrawRecord record = sourceRecord;
    record.firstInstance = placed;
    record.firstVisible = visible;
    record.constantCount = 0;
    for (uint32_t k = 0; k < record.subDrawCount; ++k) {
      record.constants[k] = MakeDrawConstants(visible);
      record.constantCount = k + 1;
      visible += record.instanceCount;
    }
    // A merge into a gap may end below the current count, so the count must not be lowered.
    instanceCount_ = std::max(instanceCount_, placed + record.instanceCount);
    placed += record.instanceCount;
    drawRecords_.Add(record);
  }
  // The new records were appended at the end but may belong in the middle; the gap search of the
  // next merge needs them in order.
  std::stable_sort(drawRecords_.begin(), drawRecords_.end(),
                   [](const DrawRecord& a, const DrawRecord& b) { return a.firstInstance < b.firstInstance; });
  if (merge) {
    // The source's user records count their visible index from 0, so the callback also gets the
    // visible position at which they now start.
    merge(BufferMergeArgs{renderer, instanceBuffer_, source->instanceBuffer_, userRecordBuffer_,
                          source->userRecordBuffer_, static_cast<uint32_t>(first), n, placedVisible});
  }
  CreateIndirectArgBuffer();
  return first;
}

void StaticMeshBatch::PurgeRange(Renderer* renderer, uint32_t first, uint32_t count, const PurgeCallback& purge) {
  if (allocator_ == nullptr) {
    VRX_LOG(3, "graphics: static mesh batch purge refused: the batch has no spare capacity\n");
    return;
  }
  // Computed in 64 bits so that first + count cannot wrap around.
  const uint64_t end = static_cast<uint64_t>(first) + count;
  for (uint64_t r = 0; r < drawRecords_.GetCount();) {
    DrawRecord& record = drawRecords_[r];
    // Only the first instance decides. For first 100 and count 50, a record starting at 100 goes,
    // while one starting at 150 stays, as does one that starts at 90 and reaches into the range.
    if (record.firstInstance < first || record.firstInstance >= end) {
      instanceCount_ = std::max(instanceCount_, record.firstInstance + record.instanceCount);
      ++r;
      continue;
    }
    // The record has no destructor of its own, so its constant buffers must be released before it
    // is erased.
    ReleaseDrawRecord(record);
    {
      plat::ScopedLock lock(allocator_->mutex);
      Array<uint8_t>& map = allocator_->map;
      const uint64_t last = std::min<uint64_t>(static_cast<uint64_t>(record.firstIndirect) + record.subDrawCount,
                                               map.GetCount());
      for (uint64_t i = record.firstIndirect; i < last; ++i) map[i] = 0;
      // The mark can only drop if the freed run was the topmost one. With map 1 1 0 1 1, freeing
      // entries 3 and 4 moves it from 5 to 2.
      if (last == allocator_->highWater) {
        for (uint64_t i = map.GetCount(); i > 0; --i) {
          if (map[i - 1] != 0) {
            allocator_->highWater = static_cast<uint32_t>(i);
            break;
          }
        }
      }
    }
    // r is not advanced, because the next record moves into this place; the reference must not be
    // used after this.
    drawRecords_.Erase(&record);
  }
  if (purge) purge(BufferPurgeArgs{renderer, instanceBuffer_, userRecordBuffer_, count, first});
  CreateIndirectArgBuffer();
}

bool StaticMeshBatch::AddEditRecord(const EditHandle& handle, const EditRecord& record) {
  for (const DrawRecord& group : drawRecords_) {
    if (group.partInstance != handle.group) continue;
    if (handle.index >= group.instanceCount) return false;
    EditRecord queued = record;
    // Turns the index within the group into a slot of the instance buffer: index 7 in a group
    // starting at 200 becomes 207. The group's position is looked up when the edit is queued, not
    // when it is applied.
    queued.instance = group.firstInstance + handle.index;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&queued);
    for (uint32_t b = 0; b < sizeof queued; ++b) pendingEdits_.Add(bytes[b]);
    pendingRecordSize_ = sizeof queued;
    return true;
  }
  return false;
}

uint32_t StaticMeshBatch::GetPendingEditCount() const {
  return pendingRecordSize_ != 0 ? static_cast<uint32_t>(pendingEdits_.GetCount() / pendingRecordSize_) : 0;
}

void StaticMeshBatch::ApplyModifications(Renderer* renderer, const ModifyCallback& modify) {
  // Edits queued while the batch has no instances stay queued.
  if (instanceCount_ == 0 || pendingEdits_.IsEmpty()) return;
  const uint32_t bytes = static_cast<uint32_t>(pendingEdits_.GetCount());
  if (pendingRecordSize_ == 0) {
    VRX_LOG(3, "graphics: static mesh batch edits without a record size are dropped\n");
    pendingEdits_.RemoveAll();
    return;
  }
  void* mapped = nullptr;
  // A buffer that is large enough is reused, so it may hold more than this frame's edits; the
  // callback must go by the record count it is given, not by the buffer's size.
  if (modificationBuffer_ != nullptr && modificationBuffer_->GetDesc().size >= bytes) {
    mapped = modificationBuffer_->Map(renderer, false, true);
    if (mapped != nullptr) {
      std::memcpy(mapped, pendingEdits_.GetData(), bytes);
      modificationBuffer_->Unmap(renderer);
    }
  }
  // Reached when the buffer is absent, too small or could not be mapped. The new one fits exactly:
  // 3 edits of 96 bytes make 288.
  if (mapped == nullptr) {
    Drop(modificationBuffer_);
    modificationBuffer_ = MakeBuffer(bytes / pendingRecordSize_, pendingRecordSize_, false,
                                     [&](void* data) { std::memcpy(data, pendingEdits_.GetData(), bytes); });
  }
  if (modificationBuffer_ == nullptr) {
    VRX_LOG(3, "graphics: static mesh batch edits could not be uploaded\n");
  } else if (modify) {
    // The last argument points into the queue itself, which is emptied right after, so the
    // callback must not keep it.
    modify(ModifyArgs{this, renderer, instanceBuffer_, userRecordBuffer_, modificationBuffer_,
                      bytes / pendingRecordSize_, pendingEdits_.GetData()});
  }
  pendingEdits_.RemoveAll();
}

void StaticMeshBatch::Cull(Renderer* renderer, const CullCallback& cull) {
  if (instanceCount_ == 0 || renderer == nullptr) return;
  if (indirectArguments_ != nullptr && indirectTemplate_ != nullptr) {
    // Has to come before the callback, otherwise the counts of the previous cull would still be in
    // the arguments.
    renderer->CopyResource(indirectArguments_, indirectTemplate_);
  }
  // Stays false when there is no callback, when a buffer is absent or when the callback declines;
  // Draw then falls back to drawing all copies.
  computeCulled_ = cull && indirectArguments_ != nullptr && visibleBuffer_ != nullptr &&
                   cull(CullArgs{renderer, this, instanceBuffer_, visibleBuffer_, userRecordBuffer_, indirectArguments_});
  // No fence is asked for: nothing waits on the culling work (the draws that read its results
  // follow it on the same context), so a fence and its signal every frame would buy nothing.
  renderer->AllocateDispatchLabel(&dispatchLabel_, 0, false);
}

void StaticMeshBatch::ReleaseDrawRecord(DrawRecord& record) {
  for (uint32_t k = 0; k < record.constantCount; ++k) {
    ReleaseGraphicsResource(record.constants[k]);
    record.constants[k] = nullptr;
  }
  // Zeroing the count makes a second call on the same record harmless.
  record.constantCount = 0;
}

void StaticMeshBatch::ReleaseIndirectBuffers() {
  Drop(indirectArguments_);
  Drop(indirectTemplate_);
}

// Also resets the single sub-draw choice, but keeps the owner's settings such as the pass masks,
// the instance slots and the hidden flag, so these survive a new setup.
void StaticMeshBatch::Release() {
  Drop(instanceBuffer_);
  Drop(boneBuffer_);
  Drop(visibleBuffer_);
  Drop(userRecordBuffer_);
  Drop(modificationBuffer_);
  ReleaseIndirectBuffers();
  // The constants have to go before the records that hold the only pointers to them.
  for (DrawRecord& record : drawRecords_) ReleaseDrawRecord(record);
  drawRecords_.RemoveAll();
  delete allocator_;
  allocator_ = nullptr;
  instanceCount_ = 0;
  capacity_ = 0;
  singleSubDraw_ = -1;
  subDrawTotal_ = 0;
  computeCulled_ = false;
  mergeTarget_ = nullptr;
  oneRecordPerEntry_ = false;
}

uint32_t StaticMeshBatch::GetAllocatorHighWater() {
  if (allocator_ == nullptr) return 0;
  plat::ScopedLock lock(allocator_->mutex);
  return allocator_->highWater;
}

Array<uint8_t> StaticMeshBatch::GetAllocatorMap() {
  if (allocator_ == nullptr) return Array<uint8_t>();
  plat::ScopedLock lock(allocator_->mutex);
  // Returns a copy made under the lock, so the caller can read it while other batches allocate.
  return allocator_->map;
}

void StaticMeshBatch::UpdateSortDepth(const Camera& camera) { sortDepth_ = std::fabs(ViewSpaceDepth(camera, bounds_)); }

bool StaticMeshBatch::GetShadowBounds(BoundingBox* out) {
  if (out != nullptr) *out = shadowBounds_;
  return true;
}

bool StaticMeshBatch::IsPassEnabled(uint32_t subPass) {
  // The range test comes first because shifting a 32-bit value by 32 or more is undefined. The
  // default mask 15 enables sub-passes 0 to 3.
  return subPass < 32 && ((subPassMask_ >> subPass) & 1u) != 0;
}

// A slot of -1 means the stage gets no instance buffer, and Draw neither binds nor clears it.
void StaticMeshBatch::SetInstanceSlots(int32_t pixelSlot, int32_t hullSlot, int32_t domainSlot) {
  pixelInstanceSlot_ = pixelSlot;
  hullInstanceSlot_ = hullSlot;
  domainInstanceSlot_ = domainSlot;
}

// Binds the instance source and the bones once, then issues one draw per sub-draw of each record
// whose material takes part in the context's sub-pass.
void StaticMeshBatch::Draw(MeshDrawContext& context, uint32_t boneSlot, uint32_t instanceSlot,
                           uint32_t constantSlot) {
  Renderer* renderer = context.renderer;
  if (renderer == nullptr || instanceBuffer_ == nullptr) return;
  // With one record per entry the copies exist only in the culled output.
  if (oneRecordPerEntry_ && !computeCulled_) return;
  if (computeCulled_) renderer->SignalDispatchLabel(&dispatchLabel_);
  GPUBuffer* instances = computeCulled_ ? visibleBuffer_ : instanceBuffer_;
  renderer->SetVSResource(instanceSlot, instances);
  if (pixelInstanceSlot_ != -1) renderer->SetPSResource(static_cast<uint32_t>(pixelInstanceSlot_), instances);
  if (hullInstanceSlot_ != -1) renderer->SetHSResource(static_cast<uint32_t>(hullInstanceSlot_), instances);
  if (domainInstanceSlot_ != -1) renderer->SetDSResource(static_cast<uint32_t>(domainInstanceSlot_), instances);
  renderer->SetVSResource(boneSlot, boneBuffer_);

  for (const DrawRecord& record : drawRecords_) {
    MeshPartInstance* part = record.partInstance;
    if (part == nullptr) continue;
    MaterialInstance* material = part->GetMaterialInstance();
    if (material == nullptr) continue;
    material->UpdateConstantBuffer(renderer);
    if (context.subPass >= 32 || ((material->GetSubPassMask() >> context.subPass) & 1u) == 0) continue;
    uint32_t from = 0, to = record.subDrawCount;
    // A chosen sub-draw of 1 draws only the second one, and records with a single sub-draw are
    // skipped.
    if (singleSubDraw_ != -1) {
      from = static_cast<uint32_t>(singleSubDraw_);
      to = from + 1;
      if (from >= record.subDrawCount) continue;
    }
    // The test against constantCount means that a batch still waiting to be merged, which has no
    // constants, draws nothing.
    for (uint32_t k = from; k < to && k < record.constantCount; ++k) {
      renderer->SetVSConstantBuffer(constantSlot, record.constants[k]);
      if (computeCulled_) {
        // The offset is in bytes: first indirect record 3 with sub-draw 1 reads at 4 * 20 = 80.
        part->Draw(context, record.instanceCount, nullptr, indirectArguments_,
                   (record.firstIndirect + k) * kIndirectRecordBytes, nullptr);
      } else {
        // With one sub-draw per entry the first visible index equals the first instance, so the
        // same constants fit the full instance buffer.
        part->Draw(context, record.instanceCount, nullptr, nullptr, 0, nullptr);
      }
    }
  }

  // The buffers are unbound because compute passes write to them later, and a buffer should not
  // stay bound as a shader input while it is an output.
  renderer->SetVSResource(instanceSlot, nullptr);
  if (pixelInstanceSlot_ != -1) {
    renderer->SetPSResource(static_cast<uint32_t>(pixelInstanceSlot_), static_cast<GPUBuffer*>(nullptr));
  }
  if (hullInstanceSlot_ != -1) renderer->SetHSResource(static_cast<uint32_t>(hullInstanceSlot_), nullptr);
  if (domainInstanceSlot_ != -1) renderer->SetDSResource(static_cast<uint32_t>(domainInstanceSlot_), nullptr);
  renderer->SetVSResource(boneSlot, nullptr);
}

}  // namespace vrx
