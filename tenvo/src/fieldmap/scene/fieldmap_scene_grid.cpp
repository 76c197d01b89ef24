/*
 * Streams one grid cell in and out: a job on the loading thread loads the actors and merges their
 * static meshes, then Update notices its end and hands the actors over. Unloading withdraws the
 * actors at once, waits for the batch to release the merged range and deletes them in another job.
 * jobDone links the two halves: the load job raises it, it stays raised while the cell is loaded,
 * and the deletion job lowers it. Jobs hold a raw pointer to the cell, so AwaitJobs must run
 * before the cell goes.
 */
#include "fieldmap/scene/fieldmap_scene_grid.h"

#include "core/debug/debug_print.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_vfx_actor.h"
#include "core/thread/vrx_spin_lock.h"
#include "fieldmap/actors/fieldmap_fog_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "shell/shell_loading_thread.h"
#include "objectop/objectop_recorder.h"
#include "platform/plat_thread.h"

namespace tenvo::fieldmap {
namespace {

constexpr char kMessageUnloadGrid[] = "UnloadGrid(%d)";
constexpr char kMessageUnknownGridScene[] = "SceneGrid(%d): no scene has the id %u; the cell's entry is skipped";

}  // namespace

SceneGrid::SceneGrid(Scene* root, int32_t cellIndex) : vrx::SceneGrid(root, cellIndex) {
  if (root == nullptr || cellIndex < 0) return;
  vrx::Array<vrx::SceneGridCellRecord>& records = root->GetGridCellRecords();
  if (static_cast<uint64_t>(cellIndex) >= records.GetCount()) return;
  for (const vrx::SceneGridCellRecord::ActorList& list : records[static_cast<uint64_t>(cellIndex)].actorLists) {
    // Every scene of a field map is a field scene (CreateChildScene).
    auto* scene = dynamic_cast<Scene*>(root->FindSceneByNodeHash(list.sceneNodeHash));
    // The cast gives null both for an unknown hash and for a scene of another type, so either case
    // is logged and skipped.
    if (scene == nullptr) {
      VRX_LOG(2, kMessageUnknownGridScene, cellIndex, list.sceneNodeHash);
      continue;
    }
    // Lists that name scenes A, B, A leave A, B here; a repeat would put the scene into sceneFlags
    // twice and switch its static group twice.
    bool listed = false;
    for (const Scene* known : scenes) listed = listed || known == scene;
    if (!listed) scenes.Add(scene);
  }
}

SceneGrid::~SceneGrid() { AwaitJobs(); }

Scene* SceneGrid::GetRoot() const {
  vrx::Scene* scene = GetScene();
  return scene != nullptr ? dynamic_cast<Scene*>(scene->GetRootScene()) : nullptr;
}

void SceneGrid::RefreshSceneFlags() {
  sceneFlags.RemoveAll();
  for (Scene* scene : scenes) sceneFlags.Add(SceneFlags{scene, scene->drawFlags});
}

// Returns the loading thread's job id, or 0 when the body has already run inside this call;
// CancelLoad and AwaitJobs read 0 as nothing to cancel or wait for.
uint32_t SceneGrid::QueueJob(void (*body)(SceneGrid* grid, bool cancelled)) {
  if (LoadingThread* loading = LoadingThread::GetRunning()) {
    return loading->AddJob([this, body](bool cancelled) { body(this, cancelled); }, kJobGroup, kJobPriority);
  }
  body(this, false);
  return 0;
}

void SceneGrid::RequestLoadImpl() {
  // Must come before QueueJob, which may run the whole load inline: UpdateLoad compares against
  // this snapshot to find changes made during the load.
  RefreshSceneFlags();
  loadJob = QueueJob([](SceneGrid* grid, bool cancelled) { grid->RunLoadJob(cancelled); });
  Update();
}

void SceneGrid::ApplyHideNodes() {
  Scene* root = GetRoot();
  if (root == nullptr) return;
  for (vrx::Actor* actor : GetActors()) root->ApplyHideNodesToActor(actor);
}

void SceneGrid::RunLoadJob(bool cancelled) {
  if (cancelled) {
    jobCancelled.exchange(true);
  } else {
    LoadActors();
    ApplyHideNodes();
    if (Scene* root = GetRoot()) {
      // Held across the merge: the pre-render step, a batch rebuild and a clean-up replace or
      // use the batch under the same lock.
      vrx::SpinLockGuard guard(root->batchLock);
      if (StaticMeshBatch* batch = root->GetStaticMeshBatch()) batch->MergeGridStaticMeshes(this, &mergeResult);
    }
  }
  // Raised last, on the cancelled path too, so that a thread that sees it also sees jobCancelled
  // and the finished actor list.
  jobDone.exchange(true);
}

bool SceneGrid::CancelLoad() {
  LoadingThread* loading = LoadingThread::GetInstance();
  return loading != nullptr && loadJob != 0 && loading->CancelJob(loadJob);
}

void SceneGrid::Update() {
  switch (GetState()) {
    case vrx::kSceneGridLoading:
    case vrx::kSceneGridCancelled: UpdateLoad(); break;
    case vrx::kSceneGridUnloading: UpdateUnload(); break;
    default: break;
  }
}

void SceneGrid::UpdateLoad() {
  if (!jobDone.load() || mergeResult.busy.load() != 0) return;
  loadJob = 0;
  // Both flags are lowered again, or the next load would take this job's end for its own.
  if (jobCancelled.load()) {
    ExchangeState(vrx::kSceneGridIdle);
    jobCancelled.exchange(false);
    jobDone.exchange(false);
    return;
  }
  Apply();
  RegisterActors();
  Scene* root = GetRoot();
  if (root == nullptr) return;
  // A draw-control change made while the cell loaded missed the cell's instances.
  for (const SceneFlags& entry : sceneFlags) {
    // The XOR keeps the bits that changed since the request: hide bit clear then and set now is
    // non-zero and hides the group; set both times is zero and makes no call.
    if (((entry.scene->drawFlags ^ entry.drawFlags) & Scene::kDrawFlagHideStatic) != 0) {
      root->SetStaticGroupVisible(entry.scene, (entry.scene->drawFlags & Scene::kDrawFlagHideStatic) == 0);
    }
  }
}

void SceneGrid::RegisterActors() {
  Manager* field = Manager::GetInstance();
  for (vrx::Actor* actor : GetActors()) {
    // The hash match is what makes the static_casts below valid. Particle fog is not registered
    // here; it only gets its recorded operations replayed.
    switch (actor->GetTypeHash()) {
      case ObjectActor::kTypeHash:
        if (field != nullptr) {
          field->RegisterObjectActor(actor);
          field->ApplyObjectOperations(static_cast<ObjectActor*>(actor));
        }
        break;
      case vrx::VFXActor::kTypeHash:
        if (field != nullptr) {
          field->RegisterObjectActor(actor);
          field->ApplyEffectActorOperations(static_cast<vrx::VFXActor*>(actor));
        }
        break;
      case ParticleFogActor::kTypeHash: ReplayParticleFog(static_cast<ParticleFogActor*>(actor)); break;
      default:
        if (field != nullptr) field->RegisterObjectActor(actor);
        break;
    }
  }
}

void SceneGrid::ReplayParticleFog(ParticleFogActor* fog) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  field->objectOperations.Replay(kOperationTargetParticleFog, fog->GetNameHash(), [fog](const ObjectOperation& record) {
    if (record.operation == kOperationAlpha) {
      fog->alpha.Start(record.GetFloat(0), record.GetFloat(1), record.GetInt(2));
    } else if (record.operation == kOperationVisible) {
      fog->SetEnabled(record.GetInt(0) != 0);
    }
  });
}

void SceneGrid::Unload() {
  VRX_LOG(0, kMessageUnloadGrid, GetCellIndex());
  WithdrawActors();
  if (Manager* field = Manager::GetInstance()) {
    for (vrx::Actor* actor : GetActors()) field->UnregisterObjectActor(actor);
  }
  // A merge still queued (the batch was rebuilt while the cell was loaded) is dropped by the
  // purge; either way the batch gives the result back before the cell may go.
  if (mergeResult.offset.load() != StaticMeshBatchMergeResult::kNoRange || mergeResult.busy.load() != 0) {
    if (Scene* root = GetRoot()) {
      vrx::SpinLockGuard guard(root->batchLock);
      if (StaticMeshBatch* batch = root->GetStaticMeshBatch()) batch->RequestPurge(&mergeResult);
    }
  }
  unloadStage = kUnloadRemoved;
}

// The stages are separate ifs, not else branches, so one call can pass through several: with an
// inline deletion job it goes from kUnloadRemoved to idle at once.
void SceneGrid::UpdateUnload() {
  if (unloadStage == kUnloadRemoved) {
    // The purge request names this cell's result: it must have run before the cell can go.
    if (mergeResult.offset.load() != StaticMeshBatchMergeResult::kNoRange || mergeResult.busy.load() != 0) return;
    unloadStage = kUnloadDeleting;
    deleteJob_ = QueueJob([](SceneGrid* grid, bool) { grid->RunDeleteJob(); });
  }
  if (unloadStage == kUnloadDeleting) {
    // Inverted against the load: the flag is still true from it, and false means the deletion has
    // ended.
    if (jobDone.load()) return;
    deleteJob_ = 0;
    unloadStage = kUnloadDone;
  }
  if (unloadStage == kUnloadDone) {
    unloadStage = kUnloadNone;
    ExchangeState(vrx::kSceneGridIdle);
  }
}

void SceneGrid::RunDeleteJob() {
  // Cancelled or not: the actors are the cell's alone now, and only this job frees them.
  DeleteActors();
  // Lowered after the deletion; any earlier, UpdateUnload could turn the cell idle while its
  // actors were still being freed.
  jobDone.exchange(false);
}

void SceneGrid::AwaitJobs() {
  LoadingThread* loading = LoadingThread::GetInstance();
  for (uint32_t* id : {&loadJob, &deleteJob_}) {
    if (*id == 0 || loading == nullptr) continue;
    // The result is ignored: when the job can no longer be cancelled, the loop below waits for its
    // end just the same.
    loading->CancelJob(*id);
    // A cancelled job still runs (to release what it holds); the worker takes it next.
    while (!loading->IsJobDone(*id)) plat::YieldThread();
    *id = 0;
  }
}

}  // namespace tenvo::fieldmap
