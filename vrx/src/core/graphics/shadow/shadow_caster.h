// Static shadow casters: the registry the field map fills once with its static meshes (each with
// its instance transforms and distance range), and the budgeted selection that draws registered
// casters into cached shadow content a limited number of mesh parts per frame.
#pragma once

#include <cstdint>

#include "core/graphics/mesh/mesh_batch.h"
#include "core/templates/vrx_array.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class MeshInstance;
class Renderer;
class ShadowMapRenderer;

struct ShadowCaster {
  MeshInstance* meshInstance = nullptr;
  const void* owner = nullptr;  // the key Unregister goes by
  float near2 = -1.0f;          // -1: no near distance
  float far2 = -1.0f;           // -1: no far distance
  float nearBand[2] = {-1.0f, -1.0f};
  float farBand[2] = {-1.0f, -1.0f};
  uint32_t instanceCount = 1;
  const vmath::Matrix4* instanceMatrices = nullptr;  // one per instance, before the mesh's world
  const uint8_t* instanceVisibility = nullptr;       // 0: the instance is never drawn
  vmath::Vector4 sphere;                             // centre and radius over all instances
  float size = 0.0f;                                 // sort key: larger casters draw first
  uint8_t isNew = 0;
  uint8_t erase = 0;

  // The world transform of one instance (its matrix after the mesh instance's world).
  vmath::Matrix4 InstanceWorld(uint32_t instance) const;
  // The world box of one instance.
  BoundingBox InstanceBox(uint32_t instance) const;
};

// An instance held back from a cache because the eye stands in one of its distance bands; the
// byte is set once the instance was drawn into the cache after all.
struct ShadowBandEntry {
  ShadowCaster* caster = nullptr;
  uint32_t instance = 0;
  uint8_t drawn = 0;
  uint8_t padding[3] = {};
};

// The six normalised planes (left, right, bottom, top, near, far; inside where n.p + d >= 0) of
// a view-projection.
void ExtractFrustumPlanes(const vmath::Matrix4& viewProjection, vmath::Vector4 out[6]);
// False when the sphere lies wholly outside one of the six planes.
bool SphereInPlanes(const vmath::Vector4* planes, const vmath::Vector4& sphere);

class ShadowCasterRegistry {
 public:
  static constexpr uint32_t kBlockRecords = 64;

  // `owner` is the renderer that created it, or null.
  explicit ShadowCasterRegistry(ShadowMapRenderer* owner);
  // Every attached renderer but the owner forgets the registry; the records are freed.
  ~ShadowCasterRegistry();
  ShadowCasterRegistry(const ShadowCasterRegistry&) = delete;
  ShadowCasterRegistry& operator=(const ShadowCasterRegistry&) = delete;

  // A negative near or far means none; band widens both distances into bands. Null when the
  // pool could not grow.
  ShadowCaster* Register(const void* owner, MeshInstance* meshInstance, float nearDistance, float farDistance,
                         uint32_t instanceCount, const vmath::Matrix4* instanceMatrices,
                         const uint8_t* instanceVisibility, float band);
  // Every caster of the owner leaves every renderer's caches and returns to the free list.
  void Unregister(const void* owner);
  void AddRenderer(ShadowMapRenderer* renderer);
  void RemoveRenderer(ShadowMapRenderer* renderer);
  // The active casters whose sphere touches the frustum, in registry order (all when planes is null).
  void SelectInFrustum(const vmath::Vector4* planes, Array<ShadowCaster*>& out) const;

  plat::RecursiveMutex& GetMutex() { return mutex_; }
  const Array<ShadowCaster*>& GetCasters() const { return casters_; }
  const Array<ShadowMapRenderer*>& GetRenderers() const { return renderers_; }
  ShadowMapRenderer* GetOwner() const { return owner_; }
  uint32_t GetBlockCount() const { return static_cast<uint32_t>(blocks_.GetCount()); }
  uint32_t GetFreeCount() const { return static_cast<uint32_t>(free_.GetCount()); }

 private:
  bool GrowPool();

  mutable plat::RecursiveMutex mutex_;
  Array<ShadowCaster*> casters_;
  Array<ShadowCaster*> blocks_;  // each points at kBlockRecords records
  Array<ShadowCaster*> free_;
  Array<ShadowMapRenderer*> renderers_;
  ShadowMapRenderer* owner_;
};

// One budgeted fill of cached shadow content: the casters still to draw, the batch that draws
// this frame's share and where the last frame stopped.
class ShadowCasterSelection {
 public:
  // Selection types: 0 every caster whose model links no secondary model, 1 by the eye's
  // distance to each instance, 2 by the caster's distance range against the selection's.
  struct Params {
    vmath::Vector3 eye;
    const vmath::Vector4* planes = nullptr;
    uint32_t budget = 1;
    float nearLimit = 0.0f;
    float farLimit = 0.0f;
    uint32_t type = 1;
    Array<ShadowBandEntry>* bandList = nullptr;
    uint32_t frame = 0;
  };

  ShadowCasterSelection() = default;
  ~ShadowCasterSelection();
  ShadowCasterSelection(const ShadowCasterSelection&) = delete;
  ShadowCasterSelection& operator=(const ShadowCasterSelection&) = delete;

  // The batch with the given capacities; false (logged by the batch) when it could not be made.
  bool Create(uint32_t instanceCapacity, uint32_t boneCapacity);
  // Hands the batch to the deferred release and forgets everything.
  void Destroy();
  // The registry's casters inside the planes become the pending list; the fill starts over.
  void Refill(const ShadowCasterRegistry& registry, const vmath::Vector4* planes, uint32_t frame);
  // One frame's share: up to `budget` holders, the largest casters first.
  void Select(const Params& params, Renderer* renderer);
  // Forgets the caster (pending list and resume point).
  void Purge(ShadowCaster* caster);

  // The selection's batch, for drawing: only the selection fills it.
  MeshBatch* GetBatch() const { return batch_; }
  Array<ShadowCaster*>& GetPending() { return pending_; }
  bool HasPending() const { return !pending_.IsEmpty(); }
  float GetProgress() const { return progress_; }
  uint32_t GetLastFillFrame() const { return lastFillFrame_; }
  int32_t GetPendingWhenFilled() const { return pendingWhenFilled_; }

 private:
  struct Resume {
    ShadowCaster* caster = nullptr;
    uint32_t instance = 0;
    uint32_t part = 0;
  };

  // Adds a holder with the instance's matrix (null: the mesh instance's own transform).
  void AddHolder(MeshInstance* meshInstance, MeshPartInstance* part, const vmath::Matrix4* matrix);
  // Steps through one caster from the resume point; false when the budget stopped it.
  bool SelectCaster(ShadowCaster* caster, const Params& params, uint32_t* added);

  Array<ShadowCaster*> pending_;
  MeshBatch* batch_ = nullptr;
  // The batch is as a clear leaves it (no holders, nothing to draw) and no holder was added since:
  // a cached tile's selection selects nothing at every frame, and its batch is not touched then.
  bool batchClear_ = false;
  Array<const vmath::Matrix4*> holderMatrices_;  // by holder index
  Resume resume_;
  int32_t pendingWhenFilled_ = 0;
  float progress_ = 0.0f;
  uint32_t lastFillFrame_ = 0;
};

// Fills a split's own batch without budget: every visible instance of the registry's casters in
// the frustum that lies within its caster's distance range.
void FillCasterBatch(const ShadowCasterRegistry& registry, const vmath::Vector4* planes, const vmath::Vector3& eye,
                     MeshBatch* batch, Array<const vmath::Matrix4*>* holderMatrices);
// The batch callback of caster holders: an instance matrix goes before the mesh world, and the
// float at index 19 of every record becomes 1.
MeshBatch::InstanceCallback CasterInstanceCallback(MeshBatch* batch, const Array<const vmath::Matrix4*>* holderMatrices);

}  // namespace vrx
