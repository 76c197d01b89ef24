/*
 * Keeps a pool of shadow casters and picks from it what goes into a mesh batch for a shadow map.
 * The registry hands out records, caches a bounding sphere and a sort size for each, and tells its
 * renderers when one goes away. A selection copies the casters in a frustum into a pending list
 * with Refill, and then each Select moves a budgeted share of them, largest first, into its batch,
 * remembering where it stopped. FillCasterBatch does the same without a budget. In both, an array
 * of matrices runs parallel to the batch's holders, and the instance callback uses it to place
 * instanced casters.
 */
#include "core/graphics/shadow/shadow_caster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_device.h"
#include "core/graphics/shadow/shadowmap_renderer.h"

namespace vrx {

namespace {

const vmath::Matrix4& MeshWorld(const MeshInstance* meshInstance) {
  // Static, because a reference to it is returned.
  static const vmath::Matrix4 identity = vmath::Matrix4::Identity();
  return meshInstance->GetWorldMatrix() != nullptr ? *meshInstance->GetWorldMatrix() : identity;
}

// Transforms all eight corners and bounds the results, so the box still encloses its content after
// a rotation. The bits of the corner index choose the side per axis: corner 5 (binary 101) takes
// maximum x, minimum y and maximum z. An empty box stays empty instead of being turned into a
// bogus finite one.
BoundingBox TransformBox(const BoundingBox& local, const vmath::Matrix4& world) {
  BoundingBox out;
  if (IsBoxEmpty(local)) return out;
  for (int corner = 0; corner < 8; ++corner) {
    const vmath::Vector4 point((corner & 1) ? local.maximum.x : local.minimum.x,
                               (corner & 2) ? local.maximum.y : local.minimum.y,
                               (corner & 4) ? local.maximum.z : local.minimum.z, 1.0f);
    const vmath::Vector4 p = world * point;
    out.minimum = vmath::Vector4(std::min(out.minimum.x, p.x), std::min(out.minimum.y, p.y),
                                 std::min(out.minimum.z, p.z), 0.0f);
    out.maximum = vmath::Vector4(std::max(out.maximum.x, p.x), std::max(out.maximum.y, p.y),
                                 std::max(out.maximum.z, p.z), 0.0f);
  }
  return out;
}

float Diagonal(const BoundingBox& box) {
  const vmath::Vector3 d(box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y, box.maximum.z - box.minimum.z);
  return vmath::Length(d);
}

// Centre in xyz and radius in w, the layout SphereInPlanes expects. A 2 by 2 by 1 box has a
// diagonal of 3 and so a radius of 1.5.
vmath::Vector4 BoxSphere(const BoundingBox& box) { return vmath::Vector4(BoxCentre(box), 0.5f * Diagonal(box)); }

// Squared distance band around a distance, -1 each without the distance.
void MakeBand(float distance, float band, float out[2]) {
  if (distance < 0.0f) {
    out[0] = out[1] = -1.0f;
    return;
  }
  // Distance 10 with band 2 gives 64 to 144. The clamp matters for distance 1 with band 2, where
  // squaring -1 would put the lower end at 1 instead of 0.
  const float low = std::max(distance - band, 0.0f);
  out[0] = low * low;
  out[1] = (distance + band) * (distance + band);
}

// h is a squared distance, like the band ends. Both ends are exclusive, and a lower end of -1
// marks a band that is not there.
bool InBand(const float band[2], float h) { return band[0] >= 0.0f && h > band[0] && h < band[1]; }

// Whether the caster's model links a secondary model (selection type 0 leaves those out).
bool HasSecondaryModel(const ShadowCaster& caster) {
  const ModelInstance* modelInstance = caster.meshInstance->GetModelInstance();
  const Model* model = modelInstance != nullptr ? modelInstance->GetModel() : nullptr;
  return model != nullptr && model->GetSecondaryModel() != nullptr;
}

bool WithinRange(const ShadowCaster& caster, float h) {
  // A negative limit means that side is open; the limits themselves are still in range.
  if (caster.near2 >= 0.0f && h < caster.near2) return false;
  if (caster.far2 >= 0.0f && h > caster.far2) return false;
  return true;
}

}  // namespace

vmath::Matrix4 ShadowCaster::InstanceWorld(uint32_t instance) const {
  const vmath::Matrix4& world = MeshWorld(meshInstance);
  // The mesh's own world matrix applies first, then the instance matrix moves the result.
  return instanceMatrices != nullptr ? instanceMatrices[instance] * world : world;
}

BoundingBox ShadowCaster::InstanceBox(uint32_t instance) const {
  // Without instance matrices the mesh instance's current world bounds are used, whatever the
  // index.
  if (instanceMatrices == nullptr) return meshInstance->worldBounds;
  return TransformBox(meshInstance->GetMesh()->GetBounds(), InstanceWorld(instance));
}

void ExtractFrustumPlanes(const vmath::Matrix4& m, vmath::Vector4 out[6]) {
  // Row i of the matrix is (col0[i], col1[i], col2[i], col3[i]).
  auto at = [](const vmath::Vector4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; };
  auto row = [&m, &at](int i) {
    return vmath::Vector4(at(m.col[0], i), at(m.col[1], i), at(m.col[2], i), at(m.col[3], i));
  };
  const vmath::Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  // A point is inside when its clip coordinates satisfy -w <= x <= w, -w <= y <= w and 0 <= z <=
  // w. Each comparison gives one plane that is positive inside; the depth range starts at 0, so
  // the near plane is row 2 alone.
  const vmath::Vector4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    // Unit normals make the plane equation yield a true distance, which can then be compared with
    // a sphere's radius.
    const float length = vmath::Length(vmath::Vector3(planes[i].x, planes[i].y, planes[i].z));
    out[i] = length > 0.0f ? planes[i] / length : planes[i];
  }
}

bool SphereInPlanes(const vmath::Vector4* planes, const vmath::Vector4& sphere) {
  if (planes == nullptr) return true;
  for (int i = 0; i < 6; ++i) {
    const float distance = planes[i].x * sphere.x + planes[i].y * sphere.y + planes[i].z * sphere.z + planes[i].w;
    // Only a sphere wholly behind one plane is rejected. One beyond a corner of the frustum can
    // still pass, so the test may keep too much but does not drop a visible sphere. Null planes
    // accept everything.
    if (distance < -sphere.w) return false;
  }
  return true;
}

ShadowCasterRegistry::ShadowCasterRegistry(ShadowMapRenderer* owner) : owner_(owner) { casters_.Reserve(4096); }

ShadowCasterRegistry::~ShadowCasterRegistry() {
  for (ShadowMapRenderer* renderer : renderers_) {
    if (renderer != owner_) renderer->ForgetRegistry();
  }
  for (ShadowCaster* block : blocks_) delete[] block;
}

bool ShadowCasterRegistry::GrowPool() {
  // Records are allocated in blocks that stay put until the registry is destroyed, so pointers to
  // casters remain valid while the pool grows.
  auto* block = new (std::nothrow) ShadowCaster[kBlockRecords];
  if (block == nullptr) return false;
  blocks_.PushBack(block);
  // Handed out from the back of the free list: the block's first record goes first.
  for (uint32_t i = kBlockRecords; i-- > 0;) free_.PushBack(&block[i]);
  return true;
}

// Stores the instance matrix and visibility pointers without copying the arrays, so both must stay
// alive until Unregister. Returns null for a null mesh instance or when the pool cannot grow. The
// sphere and size are computed here from the transforms as they are at the call.
ShadowCaster* ShadowCasterRegistry::Register(const void* owner, MeshInstance* meshInstance, float nearDistance,
                                             float farDistance, uint32_t instanceCount,
                                             const vmath::Matrix4* instanceMatrices, const uint8_t* instanceVisibility,
                                             float band) {
  if (meshInstance == nullptr) return nullptr;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  if (free_.IsEmpty() && !GrowPool()) {
    VRX_LOG(3, "shadow caster pool cannot grow");
    return nullptr;
  }
  ShadowCaster* caster = free_[free_.GetCount() - 1];
  free_.Erase(free_.end() - 1);
  *caster = ShadowCaster();
  caster->meshInstance = meshInstance;
  caster->owner = owner;
  if (nearDistance >= 0.0f) caster->near2 = nearDistance * nearDistance;
  if (farDistance >= 0.0f) caster->far2 = farDistance * farDistance;
  MakeBand(nearDistance, band, caster->nearBand);
  MakeBand(farDistance, band, caster->farBand);
  // A count of zero is treated as one, so a plain caster is still visited once by the instance
  // loops.
  caster->instanceCount = std::max(instanceCount, 1u);
  caster->instanceMatrices = instanceMatrices;
  caster->instanceVisibility = instanceVisibility;
  if (instanceMatrices != nullptr) {
    BoundingBox all;
    float largest = 0.0f;
    for (uint32_t i = 0; i < caster->instanceCount; ++i) {
      const BoundingBox box = caster->InstanceBox(i);
      if (IsBoxEmpty(box)) continue;
      GrowBox(&all, box);
      // The sphere spans all instances, but the size follows the largest single one: small
      // instances scattered far apart do not rank as one huge caster.
      largest = std::max(largest, Diagonal(box));
    }
    caster->sphere = IsBoxEmpty(all) ? vmath::Vector4() : BoxSphere(all);
    caster->size = largest;
  } else {
    const BoundingBox& box = meshInstance->worldBounds;
    caster->sphere = IsBoxEmpty(box) ? vmath::Vector4() : BoxSphere(box);
    caster->size = caster->sphere.w;
  }
  caster->isNew = 1;
  casters_.PushBack(caster);
  return caster;
}

void ShadowCasterRegistry::Unregister(const void* owner) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // The index advances only when nothing was erased, since erasing moves the next caster into the
  // current slot. One owner may have several casters, so the walk goes on to the end.
  for (uint64_t i = 0; i < casters_.GetCount();) {
    ShadowCaster* caster = casters_[i];
    if (caster->owner != owner) {
      ++i;
      continue;
    }
    caster->isNew = 0;
    // Renderers must forget the record before it returns to the free list; otherwise a pending
    // list could hold a pointer that the next Register reuses for another caster.
    for (ShadowMapRenderer* renderer : renderers_) renderer->Purge(caster);
    free_.PushBack(caster);
    casters_.Erase(casters_.begin() + i);
  }
}

void ShadowCasterRegistry::AddRenderer(ShadowMapRenderer* renderer) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (ShadowMapRenderer* present : renderers_) {
    // Adding a renderer twice has no effect, so one RemoveRenderer is enough to take it out.
    if (present == renderer) return;
  }
  renderers_.PushBack(renderer);
}

void ShadowCasterRegistry::RemoveRenderer(ShadowMapRenderer* renderer) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (uint64_t i = 0; i < renderers_.GetCount(); ++i) {
    if (renderers_[i] == renderer) {
      renderers_.Erase(renderers_.begin() + i);
      return;
    }
  }
}

void ShadowCasterRegistry::SelectInFrustum(const vmath::Vector4* planes, Array<ShadowCaster*>& out) const {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // The output is replaced, not extended. It holds pointers to the registry's records, which is
  // why Unregister has to purge them.
  out.RemoveAll();
  for (ShadowCaster* caster : casters_) {
    if (SphereInPlanes(planes, caster->sphere)) out.PushBack(caster);
  }
}

MeshBatch::InstanceCallback CasterInstanceCallback(MeshBatch* batch,
                                                   const Array<const vmath::Matrix4*>* holderMatrices) {
  return [batch, holderMatrices](ShaderConst::Instance* record, const MeshBatch::MeshInstanceHolder& holder) {
    // The holder's position is recovered from its address, so the callback works only with a
    // reference into the batch's own holder array, not with a copy. The same index then selects
    // the matrix.
    const uint64_t index = static_cast<uint64_t>(&holder - batch->GetHolders().GetData());
    // A null matrix marks a caster without instances, whose record keeps the transform it came
    // with.
    if (index < holderMatrices->GetCount() && (*holderMatrices)[index] != nullptr) {
      const vmath::Matrix4 world = *(*holderMatrices)[index] * MeshWorld(holder.meshInstance);
      std::memcpy(record->world, &world, sizeof record->world);
      TransposeMatrixFloats(record->world);
    }
    reinterpret_cast<float*>(record)[19] = 1.0f;
  };
}

ShadowCasterSelection::~ShadowCasterSelection() { Destroy(); }

bool ShadowCasterSelection::Create(uint32_t instanceCapacity, uint32_t boneCapacity) {
  Destroy();
  pending_.Reserve(1024);
  batch_ = new MeshBatch();
  batchClear_ = false;
  // The callback captures the address of holderMatrices_, so this object must stay at the same
  // place in memory for as long as the batch lives.
  batch_->SetInstanceCallback(CasterInstanceCallback(batch_, &holderMatrices_));
  return batch_->Initialize(instanceCapacity, boneCapacity, 128);
}

void ShadowCasterSelection::Destroy() {
  if (batch_ != nullptr) ReleaseGraphicsResource(batch_);
  batch_ = nullptr;
  pending_.RemoveAll();
  holderMatrices_.RemoveAll();
  resume_ = Resume();
  pendingWhenFilled_ = 0;
  progress_ = 0.0f;
}

void ShadowCasterSelection::Refill(const ShadowCasterRegistry& registry, const vmath::Vector4* planes,
                                   uint32_t frame) {
  registry.SelectInFrustum(planes, pending_);
  // The old resume point belongs to the previous pending list, so a new fill starts from scratch.
  // The count taken next is the base that progress is measured against.
  resume_ = Resume();
  pendingWhenFilled_ = static_cast<int32_t>(pending_.GetCount());
  progress_ = 0.0f;
  lastFillFrame_ = frame;
}

void ShadowCasterSelection::Purge(ShadowCaster* caster) {
  for (uint64_t i = 0; i < pending_.GetCount(); ++i) {
    if (pending_[i] == caster) {
      pending_.Erase(pending_.begin() + i);
      // The base shrinks with the list, so a removed caster is not counted as one already
      // selected.
      if (pendingWhenFilled_ > 0) --pendingWhenFilled_;
      break;
    }
  }
  if (resume_.caster == caster) resume_ = Resume();
}

void ShadowCasterSelection::AddHolder(MeshInstance* meshInstance, MeshPartInstance* part,
                                      const vmath::Matrix4* matrix) {
  MeshBatch::MeshInstanceHolder holder;
  holder.meshInstance = meshInstance;
  holder.partInstance = part;
  batch_->AddInstance(holder);
  batchClear_ = false;
  // Pushed together with the holder, as the callback relies on equal indices; null entries are
  // stored too.
  holderMatrices_.PushBack(matrix);
}

// Adds the instances of one caster that pass the filters. Returns true when the caster is finished
// and false when the budget ran out inside it, with resume_ set to the instance and part to go on
// with. The filters run again for a resumed instance.
bool ShadowCasterSelection::SelectCaster(ShadowCaster* caster, const Params& params, uint32_t* added) {
  MeshInstance* meshInstance = caster->meshInstance;
  const float nearLimit2 = params.nearLimit * params.nearLimit;
  const float farLimit2 = params.farLimit * params.farLimit;
  const bool resumed = resume_.caster == caster;
  for (uint32_t i = resumed ? resume_.instance : 0; i < caster->instanceCount; ++i) {
    const uint32_t firstPart = resumed && i == resume_.instance ? resume_.part : 0;
    const BoundingBox box = caster->InstanceBox(i);
    float h = 0.0f;
    if (params.type == 1) {
      const vmath::Vector3 d = BoxCentre(box) - params.eye;
      h = vmath::Dot(d, d);
    }
    if (caster->instanceVisibility != nullptr && caster->instanceVisibility[i] == 0) continue;
    if (params.type == 1 && params.bandList != nullptr) {
      // An instance inside either transition band goes to the band list instead of the batch. Its
      // entry is created once and reused later, and is marked drawn when the instance has left the
      // band. This runs before the mesh's visibility check, so entries are updated for hidden
      // meshes as well.
      const bool inBand = InBand(caster->nearBand, h) || InBand(caster->farBand, h);
      ShadowBandEntry* entry = nullptr;
      for (ShadowBandEntry& candidate : *params.bandList) {
        if (candidate.caster == caster && candidate.instance == i) entry = &candidate;
      }
      if (entry != nullptr) entry->drawn = inBand ? 0 : 1;
      if (inBand) {
        if (entry == nullptr) params.bandList->PushBack({caster, i, 0, {}});
        continue;
      }
    }
    if (!meshInstance->visible || !meshInstance->castShadow) continue;
    if (params.type == 0 && HasSecondaryModel(*caster)) continue;
    if (params.type == 1 && !WithinRange(*caster, h)) continue;
    // Type 2 compares ranges instead of a distance to the eye: the caster is skipped when the
    // limits do not overlap its own. With a near distance of 50 and a far limit of 40, 1600 <=
    // 2500 skips it.
    if (params.type == 2 && ((caster->near2 >= 0.0f && farLimit2 <= caster->near2) ||
                             (caster->far2 >= 0.0f && nearLimit2 > caster->far2))) {
      continue;
    }
    // The registry tested one sphere around all instances, so each instance needs a test of its
    // own.
    if (caster->instanceMatrices != nullptr && params.planes != nullptr &&
        !SphereInPlanes(params.planes, BoxSphere(box))) {
      continue;
    }
    const vmath::Matrix4* matrix = caster->instanceMatrices != nullptr ? &caster->instanceMatrices[i] : nullptr;
    const Array<MeshPartInstance*>& parts = meshInstance->GetPartInstances();
    const uint32_t partCount = static_cast<uint32_t>(parts.GetCount());
    // A whole mesh takes one holder with a null part, but only if it stays below the budget and
    // was not begun earlier. With a budget of 100 and 90 added, a mesh of 10 parts goes part by
    // part.
    if (firstPart == 0 && *added + partCount < params.budget) {
      AddHolder(meshInstance, nullptr, matrix);
      *added += partCount;
      continue;
    }
    for (uint32_t p = firstPart; p < partCount; ++p) {
      if (*added >= params.budget) {
        // With a budget of 4 and 6 parts, parts 0 to 3 are added and part 4 is stored; the next
        // Select adds parts 4 and 5.
        resume_ = {caster, i, p};
        return false;
      }
      AddHolder(meshInstance, parts[p], matrix);
      ++*added;
    }
  }
  resume_ = Resume();
  return true;
}

void ShadowCasterSelection::Select(const Params& params, Renderer* renderer) {
  if (batch_ == nullptr) return;
  // Building or drawing a batch without holders leaves it as the clear did.
  if (!batchClear_) batch_->Clear();
  batchClear_ = true;
  holderMatrices_.RemoveAll();
  if (pending_.IsEmpty()) {
    progress_ = 1.0f;
    return;
  }
  // Ascending by size, so the largest caster is at the back, where it can be taken off without
  // moving the others.
  std::sort(pending_.begin(), pending_.end(),
            [](const ShadowCaster* a, const ShadowCaster* b) { return a->size < b->size; });
  // The caster stopped in the middle goes on first, wherever the sort put it among equals.
  if (resume_.caster != nullptr) {
    auto* found = std::find(pending_.begin(), pending_.end(), resume_.caster);
    if (found == pending_.end()) {
      // The interrupted caster is no longer pending, so its position means nothing.
      resume_ = Resume();
    } else {
      // Moves it to the back and keeps the order of the rest: a, r, b becomes a, b, r.
      std::rotate(found, found + 1, pending_.end());
    }
  }
  uint32_t added = 0;
  while (!pending_.IsEmpty()) {
    ShadowCaster* caster = pending_[pending_.GetCount() - 1];
    if (!SelectCaster(caster, params, &added)) break;
    // Removed before the budget check, so a caster that exactly used up the budget is not selected
    // again by the next call.
    pending_.Erase(pending_.end() - 1);
    if (added >= params.budget) break;
  }
  const float filled = static_cast<float>(pendingWhenFilled_);
  // With 200 casters at the fill and 50 still pending, progress is 0.75. A caster stopped midway
  // still counts as pending.
  progress_ = filled > 0.0f ? 1.0f - std::min(static_cast<float>(pending_.GetCount()) / filled, 1.0f) : 1.0f;
  batch_->BuildDrawList();
  if (renderer != nullptr) batch_->UpdateGPUBuffer(renderer);
}

// Range is measured from eye to each instance's box centre, squared like the stored limits. The
// two outputs are rebuilt together and stay parallel, as CasterInstanceCallback needs; the
// matrices point into the casters' own arrays.
void FillCasterBatch(const ShadowCasterRegistry& registry, const vmath::Vector4* planes, const vmath::Vector3& eye,
                     MeshBatch* batch, Array<const vmath::Matrix4*>* holderMatrices) {
  batch->Clear();
  holderMatrices->RemoveAll();
  for (ShadowCaster* caster : registry.GetCasters()) {
    if (!SphereInPlanes(planes, caster->sphere) || !caster->meshInstance->visible ||
        !caster->meshInstance->castShadow) {
      continue;
    }
    for (uint32_t i = 0; i < caster->instanceCount; ++i) {
      if (caster->instanceVisibility != nullptr && caster->instanceVisibility[i] == 0) continue;
      const BoundingBox box = caster->InstanceBox(i);
      const vmath::Vector3 d = BoxCentre(box) - eye;
      if (!WithinRange(*caster, vmath::Dot(d, d))) continue;
      if (caster->instanceMatrices != nullptr && !SphereInPlanes(planes, BoxSphere(box))) continue;
      MeshBatch::MeshInstanceHolder holder;
      holder.meshInstance = caster->meshInstance;
      batch->AddInstance(holder);
      holderMatrices->PushBack(caster->instanceMatrices != nullptr ? &caster->instanceMatrices[i] : nullptr);
    }
  }
}

}  // namespace vrx
