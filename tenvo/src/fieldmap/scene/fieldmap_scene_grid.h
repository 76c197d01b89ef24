// The field's grid cell: the framework's streamed cell that loads its actors as a job on the
// loading thread, merges its static instances into the root scene's batch, brings reloaded actors
// back to what scripts made of them, and unloads in stages (out of the scenes, range purged,
// actors deleted on the loading thread) so that no GPU range or actor is freed while in use.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/scene/scene_grid.h"
#include "core/templates/vrx_array.h"
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"

namespace tenvo::fieldmap {

class ParticleFogActor;
class Scene;

class SceneGrid : public vrx::SceneGrid {
 public:
  // The loading thread's group and priority of the cell's jobs.
  static constexpr uint32_t kJobGroup = 2;
  static constexpr float kJobPriority = -10000.0f;
  // unloadStage values.
  static constexpr int32_t kUnloadNone = 0;
  static constexpr int32_t kUnloadRemoved = 1;
  static constexpr int32_t kUnloadDeleting = 2;
  static constexpr int32_t kUnloadDone = 3;

  struct SceneFlags {
    Scene* scene = nullptr;
    uint32_t drawFlags = 0;
  };

  // Lists, without repeats, the field scenes the root scene's record of the cell names; an
  // entry whose scene does not exist is skipped with a message.
  SceneGrid(Scene* root, int32_t cellIndex);
  // AwaitJobs: no job of the cell outlives it.
  ~SceneGrid() override;

  // Loading or cancelled: once the load job has reported and its merge has been placed, hands
  // the actors to their scenes and registers them with the field (or goes idle after a cancel).
  // Unloading: the stages of UpdateUnload.
  void Update() override;
  // Takes the draw flags of its scenes, queues the load job and updates once.
  void RequestLoadImpl() override;
  // Cancels the load job; false when it already runs (the framework then waits for it).
  bool CancelLoad() override;
  // Takes the actors out of their scenes and the field's registries and asks for the range to be
  // purged; the actors are deleted later, by UpdateUnload's job.
  void Unload() override;

  // The hide names of their scenes' environments on the cell's actors (the load job's step before
  // the merge; the root's batch rebuild runs it on loaded cells).
  void ApplyHideNodes();
  // Takes the draw flags of every listed scene now.
  void RefreshSceneFlags();
  // Cancels a job of the cell that has not started and waits until every job it queued has
  // ended; the field scene calls it before it replaces its batch or deletes its cells.
  void AwaitJobs();

  uint32_t loadJob = 0;
  StaticMeshBatchMergeResult mergeResult;
  int32_t unloadStage = kUnloadNone;
  vrx::Array<SceneFlags> sceneFlags;
  vrx::Array<Scene*> scenes;
  // Set by the load job when it ends (cancelled too); cleared by the deletion job.
  std::atomic<bool> jobDone{false};
  std::atomic<bool> jobCancelled{false};

 private:
  // The loading thread's part of a load: the framework's cell load and the merge into the root
  // batch, or only the cancel mark.
  void RunLoadJob(bool cancelled);
  void RunDeleteJob();
  // Queues the job on the loading thread; without a running loading thread it runs here at once.
  uint32_t QueueJob(void (*body)(SceneGrid* grid, bool cancelled));
  void UpdateLoad();
  void UpdateUnload();
  // Registers the handed actors with the field and replays what scripts recorded for them.
  void RegisterActors();
  void ReplayParticleFog(ParticleFogActor* fog);
  Scene* GetRoot() const;

  uint32_t deleteJob_ = 0;
};

}  // namespace tenvo::fieldmap
