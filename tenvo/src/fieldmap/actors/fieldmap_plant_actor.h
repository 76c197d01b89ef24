// The plant actor ("PlantActor"): many copies of one plant model drawn through static mesh
// batches, either at placements read from the scene's actor data or scattered over a terrain mesh
// on the GPU every frame (runtime grow). Placements may carry colliders, and a weeding plant is cut
// by the particles that hit them: the copy vanishes, an effect plays, and the cut is kept in the
// save data until the leader has gone far enough for it to grow back.
#pragma once

#include <cstdint>

#include "core/graphics/mesh/static_mesh_batch.h"
#include "core/scene/scene_actor.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Model;
namespace collision {
struct HitResult;
}
namespace vfx {
class Instance;
class Particle;
}  // namespace vfx
}  // namespace vrx

namespace tenvo::fieldmap {

class SceneGrid;

class PlantActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x0BDB35DBu;
  static constexpr uint32_t kTypeId = 34;
  // Bits of `flags`.
  static constexpr uint32_t kFlagNearFade = 0x1;
  static constexpr uint32_t kFlagFarClip = 0x2;
  static constexpr uint32_t kFlagNoShadowCaster = 0x4;
  static constexpr uint32_t kFlagCastShadow = 0x10;
  static constexpr uint32_t kFlagInteraction = 0x20;
  static constexpr uint32_t kFlagCollision = 0x40;
  static constexpr uint32_t kFlagRuntimeGrow = 0x80;
  static constexpr uint32_t kFlagWeeding = 0x200;
  static constexpr uint32_t kFlagNearCut = 0x400;
  static constexpr uint32_t kFlagCommitMaterialAnimations = 0x80000000u;
  // Load flags of the plant model.
  static constexpr uint32_t kModelLoadFlags = 5120;
  // Collider groups of the placements: weeding targets, and solid plants (flag 0x40).
  static constexpr uint32_t kGroupWeeding = 0x100000;
  static constexpr uint32_t kGroupSolid = 0x80000000u;
  static constexpr uint32_t kMaskSolid = 0x40000000;
  // Constant-value rows: the gauge amount of a cut, and the leader's distance for regrowth.
  static constexpr uint32_t kConstantGaugePerCut = 53;
  static constexpr uint32_t kConstantRegrowthDistance = 113;
  static constexpr int32_t kAchievementWorkWeeding = 88;

  static vrx::Actor* Create();

  PlantActor() = default;
  // Releases the effects, the model, the batch and the colliders.
  ~PlantActor() override;

  const char* GetTypeName() const override { return "PlantActor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // The base behaviour, then the shadow casters without forcing.
  void ApplyEnvironmentVisibility(uint32_t environmentId) override;
  // Ends the finished cut effects, then examines one placement for regrowth.
  void Update(float dt) override;
  // Hands the runtime-grow batch to the frame while it has instances, its terrain's detail is held
  // and the scene's static instances are not hidden.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The keys (flags 0x80 and 0x200 together lose 0x200), the weeding effect, the placements
  // of the scene's data stream (a missing block is logged and leaves none; a trailing part
  // shorter than a placement is ignored) and, unless hidden, the model.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  // "id_offset", the first weeding flag index; an offset that leaves no room for every placement
  // in the flag space is logged (and kept).
  bool LoadChildSceneInfo(const vrx::JSON& object) override;
  bool SaveChildSceneInfo(vrx::JSONImpl& writer) override;
  bool HasChildSceneInfo() const override { return (flags & kFlagWeeding) != 0; }
  // Hiding lets go of the model and the effect data; showing takes them again. A change of a
  // plant with colliders marks its grid cell's colliders for gathering again.
  void SetHidden(uint32_t hidden) override;

  // The model (nothing without a name; false when it cannot be loaded), its LOD models, its
  // instance, then the colliders.
  bool LoadModel();
  void ReleaseModel();
  // The placements' colliders on a holder instance that becomes the actor's collision model:
  // a sphere each for sphere weeding, else the model's first plain collider definition and the
  // model instance's colliders copied per placement. A cut plant's colliders start disabled.
  void BuildColliders();
  // Adds the plant's instances to `batch`. Nothing for a hidden, not shown or not drawn plant or
  // one without a model; a runtime-grow plant builds its own batch instead.
  void SetupStaticMeshBatch(vrx::StaticMeshBatch* batch, vrx::StaticMeshBatch::SetupContext& context,
                            const SceneGrid* grid);
  // The setup callback of LOD level `level` of the runtime-grow batch.
  vrx::StaticMeshBatch::SetupCallback RuntimeGrowSetup(uint32_t level);
  // Registers the placements as static shadow casters with the scene while the plant is drawn
  // (unless flag 0x4 or 0x80); `force` registers afresh.
  void RegisterShadowCasters(bool force);
  // Shows or hides copy `placement`: its colliders, its instances in the batches and, for
  // weeding, its visibility byte.
  void SetPlacementVisible(uint32_t placement, bool visible);
  // A particle hit a placement's collider: the copy is cut (unless it was), its effect plays in
  // the plant's colour and the cut is stored; a cut by the player's chara (the attack's actor, or
  // else the owner of the particle's effect) also feeds the combination gauge, may drop items and
  // counts for the weeding achievement. Always false: the particle passes through.
  bool OnWeedingHit(const vrx::Actor* attacker, vrx::vfx::Particle* particle, const vrx::collision::HitResult& hit);
  // The drop of the weeding table's row for this plant and map, by its chance.
  void SpawnWeedingDrop(uint32_t placement);
  // The stored cut of copy `placement`, under the place key of the map; never cut where the map
  // has no place record or the flag index lies beyond the flag space.
  bool IsWeeded(uint32_t placement) const;
  // Stores the cut; nothing where the map has no place record, and an index beyond the flag space
  // is logged and refused.
  void SetWeeded(uint32_t placement, bool cut);
  // Half the diagonal of the model's bounds times `scaleMax`; 0 without a model.
  float GetBoundingRadius() const;
  uint32_t GetPlacementCount() const { return static_cast<uint32_t>(placements.GetCount()); }
  StaticMeshBatch* GetRuntimeGrowBatch() const { return runtimeGrowBatch_; }
  // The plant model's instance (the actor's own model instance is the collider holder).
  vrx::ModelInstance* GetPlantModel() const { return model_; }
  // The plant model's resource; null without one.
  vrx::Model* GetModelResource() const { return modelResource_; }
  uint32_t GetWeedingEffectId() const { return weedingEffectId_; }
  uint32_t GetActiveEffectCount() const { return static_cast<uint32_t>(effects_.GetCount()); }
  // The placement's matrix in world space (through the child-scene node when there is one).
  vmath::Matrix4 GetPlacementMatrix(uint32_t placement) const;

  vrx::StaticString<32> modelPath;
  vrx::StaticString<32> collisionName;
  vrx::StaticString<32> weedingEffect;
  vrx::Array<vmath::Matrix4> placements;
  vrx::Array<vmath::Matrix4> worldPlacements;
  vrx::Array<StaticMeshEditHandle> editHandles;
  // One byte per placement for weeding: 1 shown, 0 cut.
  vrx::Array<uint8_t> weedingVisibility;
  uint32_t idOffset = 0;
  uint32_t regrowthCursor = 0;
  uint32_t weedingCollider = 0;  // 1: a sphere per placement
  vmath::Vector3 weedingColliderOffset{0.0f, 0.0f, 0.0f};
  float weedingColliderRadius = 0.0f;
  float color[3] = {1.0f, 1.0f, 1.0f};
  uint32_t shape = 0;
  uint32_t count = 10;
  uint32_t randSeed = 647;
  uint32_t flags = 0x12;
  int32_t collisionAttr = -1;
  float scaleMin = 1.0f;
  float scaleMax = 1.0f;
  float nearFadeStart = 0.5f;
  float farClipDistance = 50.0f;
  float collisionRadius = 0.0f;
  float otherRadius = 0.0f;
  float mapCollisionRadius = 0.0f;
  float hitCollisionRadius = 0.0f;
  float hitCollisionStrength = 0.0f;

 private:
  struct WeedingEffect {
    vrx::vfx::Instance* instance = nullptr;
    vrx::Transform transform;
  };

  // The place key of the root field scene; false while it has no place record.
  bool GetPlaceKey(uint32_t* key) const;
  // Registers the weeding effect file when it has a name and none is registered.
  void LoadWeedingEffect();
  void ReleaseWeedingEffect();
  void DestroyEffects();
  // Instance flag of the collision attribute.
  uint32_t CollisionAttributeFlag() const;
  // The scene setup callback of LOD level `level` of `instance`.
  vrx::StaticMeshBatch::SetupCallback SceneSetup(uint32_t level, vrx::ModelInstance* instance, const SceneGrid* grid,
                                                 const vmath::Vector3& centre);
  // The instance record (matrix, colour with `fourth`, near fade, LOD-node value) and the box of the
  // copy's mesh under `matrix`, which also goes into the cull record's header.
  void WriteRecords(const vrx::StaticMeshBatch::SetupArgs& args, const vmath::Matrix4& matrix, float fourth,
                    bool nearFade, float lodNode, vrx::StaticMeshBatch::UserRecordHeader* header, vmath::Vector3* min,
                    vmath::Vector3* max) const;
  // Disables or enables every holder collider of the placement.
  void EnablePlacementColliders(uint32_t placement, bool enabled);

  vrx::Model* modelResource_ = nullptr;
  vrx::ModelInstance* model_ = nullptr;
  vrx::ModelInstance* colliderHolder_ = nullptr;
  // One transform per collider, sized once per build so that the colliders' pointers hold.
  vrx::Array<vrx::Transform> colliderTransforms_;
  StaticMeshBatch* runtimeGrowBatch_ = nullptr;
  vrx::Array<WeedingEffect*> effects_;
  uint32_t weedingEffectId_ = 0;
  uint8_t shadowRegistered_ = 0;
  bool lodAcquired_ = false;
};

inline constexpr char kMessagePlantPlacementMissing[] = "草木配置情報がファイルに存在しません(scene=(%s), name=(%s))";
inline constexpr char kMessageWeedingFlagsShort[] = "草刈り管理フラグが足りません。草刈り用の草を配置しすぎです。";

}  // namespace tenvo::fieldmap
