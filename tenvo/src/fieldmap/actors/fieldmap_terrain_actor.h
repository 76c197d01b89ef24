// The terrain actor ("FieldTerrain"): a large terrain model whose detail streams by distance. The
// model is loaded without its render data; a four-state machine swaps between its low-detail
// (LOD) models and its high-detail render data, each fetched on the loading thread, so that only
// terrain near the grid-streaming centre holds its full meshes. Its levels register as static
// shadow casters, and runtime-grow plants read the meshes of its instance. A swap builds the new
// level whole before anything draws it, and the level it replaces stops being drawn at once but
// is freed only once the frame the render thread draws beside that update has ended.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/collision/collision_primitives.h"
#include "core/scene/scene_actor.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"

namespace vrx {
class Model;
class ModelInstance;
}

namespace tenvo::fieldmap {

class TerrainActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x337225ABu;
  static constexpr uint32_t kTypeId = 32;
  // Bits of `acquiredData` and of the built levels: the high-detail data (level 0) and the LOD
  // models (their instances).
  static constexpr uint32_t kAcquiredHigh = 0x1;
  static constexpr uint32_t kAcquiredLod = 0x2;
  static constexpr uint32_t kBuiltHigh = 0x1;
  static constexpr uint32_t kBuiltLod = 0x2;
  // The model is read without its render data; the LOD models with their own.
  static constexpr uint32_t kModelLoadFlags = 5122;
  static constexpr uint32_t kLodLoadFlags = 5120;
  // The delayed-load states.
  static constexpr int32_t kStateLoadLowModel = 0;
  static constexpr int32_t kStateLowModel = 1;
  static constexpr int32_t kStateLoadHighModel = 2;
  static constexpr int32_t kStateHighModel = 3;
  static constexpr uint32_t kLoadingJobGroup = 2;
  static constexpr float kLoadingJobPriority = -10000.0f;

  static vrx::Actor* Create();

  TerrainActor();
  // Waits for its loading job and releases the model.
  ~TerrainActor() override;
  TerrainActor(const TerrainActor&) = delete;
  TerrainActor& operator=(const TerrainActor&) = delete;

  const char* GetTypeName() const override { return "FieldTerrain"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // The placement, one delayed-load step, the instance with its lights, its LOD choice (held on
  // the LOD levels while level 0 is not built) and the shadow-caster levels.
  void Update(float dt) override;
  // The instance and its lights, in the main pass while the scene shows its static instances.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The placement and "model_path"; a shown terrain loads its model and starts the machine.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  bool Save(vrx::JSONImpl& writer) override;
  // "Bounds" {"min", "max"}: the box the switching distance is measured to in a child scene.
  bool LoadChildSceneInfo(const vrx::JSON& object) override;
  bool SaveChildSceneInfo(vrx::JSONImpl& writer) override;
  bool HasChildSceneInfo() const override { return true; }
  // Hiding releases the model; showing reloads it and starts the machine again.
  void SetHidden(uint32_t hidden) override;

  // Releases what it held, then loads the model through the resource cache (nothing for an empty
  // path, true) and makes the instance; a model without LOD models takes its high-detail data at
  // once. False when the model could not be had.
  bool LoadModel();
  // Awaits the loading job, then gives up the colliders, shadow registrations, instance, data and
  // model, and clears the built levels and the machine.
  void ReleaseModel();
  // One step of the machine; true once it rests in the low or high state with nothing requested,
  // and always without a model.
  bool UpdateDelayLoad();
  // Whether the grid-streaming centre is within the first LOD distance (times the LOD scale) of
  // the box: always without LOD models, never in a scene held at low detail.
  bool IsWithinHighDistance() const;
  // Registers each level that shows (LOD blend above 0) as a static shadow caster and
  // unregisters each that no longer does.
  void RegisterLevelShadowCasters();
  // Every level registered drops its registration and registers again, so that the casters take
  // the distances of changed graphics options.
  void RefreshShadowCasters();
  // Every mesh of every level casts a shadow unless one of its parts' materials says it does not.
  void RefreshMeshShadowMarks();

  bool IsHighDetailLoaded() const { return (acquiredData.load(std::memory_order_acquire) & kAcquiredHigh) != 0; }
  vrx::Model* GetModel() const { return model_; }
  const char* GetModelPath() const { return modelPath_.CStr(); }
  void SetModelPath(const char* path) { modelPath_ = path; }
  int32_t GetDelayLoadState() const { return delayLoad_.GetCurrentState(); }
  uint32_t GetBuiltLevels() const { return builtLevels_; }
  // Whether a replaced level still waits to be freed after the frame drawn beside its swap.
  bool HasRetiredLevels() const { return !retiredLods_.IsEmpty() || highRetired_; }
  uint32_t GetShadowMask() const { return shadowMask_; }
  bool IsLoading() const { return loading_.load(std::memory_order_acquire) != 0; }
  const vrx::collision::AABB& GetBounds() const { return bounds_; }

  // Written by the loading thread's jobs.
  std::atomic<uint32_t> acquiredData{0};

 private:
  static void StateLoadLowModel(TerrainActor* self, float dt);
  static void StateLowModel(TerrainActor* self, float dt);
  static void StateLoadHighModel(TerrainActor* self, float dt);
  static void StateHighModel(TerrainActor* self, float dt);

  // Loads the model and starts the machine in the state its model calls for.
  void LoadAndStart();
  // Unless a job runs, fetches the data of `bit` on the loading thread (at once without one).
  void QueueAcquire(uint32_t bit);
  // Asks the loading thread whether the queued job is done (a recorded run waits there for it).
  void PollLoadingJob();
  // Cancels a queued job and waits until none runs.
  void AwaitLoadingJob();
  // Releases the data of `bit` when the cache's lock is free at once; false to try again later.
  bool TryReleaseData(uint32_t bit);
  void ReleaseData(uint32_t bit);
  // The level's instance: 0 the instance, i its LOD instance i - 1; null when missing.
  vrx::ModelInstance* GetLevel(uint32_t level) const;
  void UnregisterLevel(uint32_t level);
  // Takes the LOD instances, or level 0's render data, out of what is drawn; frees them at once
  // when no frame is drawn beside this update, else once the next frame has been prepared.
  void RetireLods();
  void RetireHighLevel();
  // Frees what was retired once no frame drawn with it can still be drawing (all: at once).
  void ReleaseRetiredLevels(bool all);

  vrx::Model* model_ = nullptr;
  vrx::ModelInstance* instance_ = nullptr;  // owned
  vrx::StaticString<64> modelPath_;
  vrx::StateMachine<TerrainActor, 4> delayLoad_;
  std::atomic<uint8_t> loading_{0};
  uint32_t loadingJob_ = 0;
  uint32_t shadowMask_ = 0;
  uint32_t builtLevels_ = 0;
  vrx::collision::AABB bounds_;
  // The replaced levels (owned) and the render preparation they were retired at.
  vrx::Array<vrx::ModelInstance*> retiredLods_;
  bool highRetired_ = false;
  uint32_t retiredAt_ = 0;
};

}  // namespace tenvo::fieldmap
