/*
 * Runs a field scene's lifetime, its environment blending and its static mesh batch. Setup and
 * prepare walk down the scene tree, and each scene that builds a batch works on its own under
 * batchLock. Visibility goes the other way: a scene whose hide rule changes tells the root's
 * batch. The framework's environment steps run first, then the field's own values are copied or
 * blended, and the overrides are written last.
 */
#include "fieldmap/fieldmap_scene.h"

#include <new>

#include "fieldmap/fieldmap_scene_grid.h"
#include "fieldmap/fieldmap_static_mesh_batch.h"

namespace tenvo::fieldmap {

// The batch is null if its allocation fails, so the methods that use it test for that.
Scene::Scene() : environmentOverride(this), staticMeshBatch_(new (std::nothrow) StaticMeshBatch) {}

Scene::~Scene() {
  // Cleanup leaves a fresh batch behind, which the next line deletes.
  Cleanup();
  delete staticMeshBatch_;
}

vrx::Scene* Scene::CreateChildScene(vrx::SceneTreeChildSceneNode*) { return new Scene(); }

vrx::SceneGrid* Scene::CreateGrid(int32_t cell) { return new SceneGrid(this, cell); }

void Scene::Cleanup() {
  // A cell's job merges into the batch and reads the cell: none may run once either is gone.
  for (vrx::SceneGrid* grid : GetGrids()) {
    if (auto* cell = dynamic_cast<SceneGrid*>(grid)) cell->AwaitJobs();
  }
  {
    // The batch goes first: its queued requests name results of the cells the framework deletes.
    vrx::SpinLockGuard guard(batchLock);
    delete staticMeshBatch_;
    // An empty batch replaces the old one, so the scene can be set up again after a cleanup.
    staticMeshBatch_ = new (std::nothrow) StaticMeshBatch;
  }
  vrx::Scene::Cleanup();
}

void Scene::Update(float dt) {
  updating_.store(true);
  vrx::Scene::Update(dt);
  // The root's batch shows or hides this scene's instances on the GPU when the rule changes.
  if (((drawFlags ^ previousDrawFlags) & kDrawFlagHideStatic) != 0) {
    if (auto* root = dynamic_cast<Scene*>(GetRootScene())) {
      root->SetStaticGroupVisible(this, (drawFlags & kDrawFlagHideStatic) == 0);
    }
  }
  // Saved only after the comparison above; saved earlier, the two words would be equal and no
  // change would be seen.
  previousDrawFlags = drawFlags;
  updating_.store(false);
}

// One armed scene is enough: an unarmed root with an unarmed child and an armed grandchild gives
// true.
bool Scene::IsArmedArea() const {
  if (!unarmedArea) return true;
  for (const vrx::Scene* child : GetChildScenes()) {
    // A child made outside CreateChildScene carries no flag of its own: it counts as armed.
    const auto* field = dynamic_cast<const Scene*>(child);
    if (field == nullptr || field->IsArmedArea()) return true;
  }
  return false;
}

vrx::SceneEnvironment* Scene::CreateEnvironment() {
  auto* environment = new (std::nothrow) Environment();
  // An environment whose sun has no light is discarded, so callers get either one with a light or
  // null.
  if (environment != nullptr && environment->sun.light == nullptr) {
    delete environment;
    return nullptr;
  }
  return environment;
}

void Scene::InheritEnvironment(vrx::SceneEnvironment* out) {
  vrx::Scene::InheritEnvironment(out);
  Environment::CopyFieldValues(static_cast<Environment*>(out), static_cast<Environment*>(GetCurrentEnvironment()));
}

void Scene::StartEnvironmentBlending(vrx::SceneEnvironment* out, vrx::SceneEnvironment* from,
                                     const vrx::SceneEnvironment* to, const vrx::Scene* scene, float time) {
  vrx::Scene::StartEnvironmentBlending(out, from, to, scene, time);
  if (!IsRoot() || out == nullptr || from == nullptr || to == nullptr) return;
  // Every environment of a field scene is a field environment (CreateEnvironment).
  if (time <= 0.0f) {
    // Without a blend time the target's field values take effect at once.
    Environment::CopyFieldValues(static_cast<Environment*>(out), static_cast<const Environment*>(to));
  } else {
    // A timed blend starts from what is in force now: if an earlier blend from 0 to 10 was cut off
    // at 4, the new one starts at 4.
    Environment::CopyFieldValues(static_cast<Environment*>(from), static_cast<const Environment*>(out));
  }
}

void Scene::LerpEnvironment(vrx::SceneEnvironment* out, const vrx::SceneEnvironment* from,
                            const vrx::SceneEnvironment* to, float t) {
  vrx::Scene::LerpEnvironment(out, from, to, t);
  // Field values are blended in the root alone, whose output is the environment in force.
  if (!IsRoot()) return;
  Environment::LerpFieldValues(static_cast<Environment*>(out), static_cast<const Environment*>(from),
                               static_cast<const Environment*>(to), t);
}

void Scene::OnPostUpdate(float dt) {
  if (GetEnvironmentInForce() != nullptr) environmentOverride.Update(dt);
}

Environment* Scene::GetEnvironmentInForce() const { return static_cast<Environment*>(GetOutputEnvironment()); }

Environment* Scene::GetBaseEnvironment() const { return static_cast<Environment*>(GetCurrentEnvironment()); }

void Scene::ClearFrameState() {
  ResetTime();
  environmentOverride.Reset();
}

void Scene::SetupStaticMeshBatch() {
  if (BuildsStaticBatch()) {
    vrx::SpinLockGuard guard(batchLock);
    if (staticMeshBatch_ != nullptr) staticMeshBatch_->Setup(this, 0, batchCapacity);
  }
  // Children are visited even when this scene builds no batch. The lock above is already released,
  // as each scene takes its own.
  for (vrx::Scene* child : GetChildScenes()) {
    if (auto* field = dynamic_cast<Scene*>(child)) field->SetupStaticMeshBatch();
  }
  staticBatchRebuilt = true;
}

void Scene::ProcessStaticBatchRequests(vrx::Renderer* renderer) {
  vrx::SpinLockGuard guard(batchLock);
  if (staticMeshBatch_ == nullptr) return;
  // Purges run before merges, both under one hold of the lock.
  staticMeshBatch_->ProcessPurgeRequests(renderer);
  staticMeshBatch_->ProcessMergeRequests(renderer);
}

void Scene::PrepareStaticBatches(const StaticMeshBatchRenderParams& params) {
  if (BuildsStaticBatch()) {
    vrx::SpinLockGuard guard(batchLock);
    if (staticMeshBatch_ != nullptr) {
      // Tells the batch that a setup ran since the last prepare; the flag is cleared below, so the
      // batch is told once per setup.
      staticMeshBatch_->rebuilt = staticBatchRebuilt ? 1 : 0;
      staticMeshBatch_->flagB = params.flagB;
      staticMeshBatch_->PrepareRender(params);
    }
    staticBatchRebuilt = false;
  }
  for (vrx::Scene* child : GetChildScenes()) {
    if (auto* field = dynamic_cast<Scene*>(child)) field->PrepareStaticBatches(params);
  }
}

void Scene::SetStaticGroupVisible(const Scene* scene, bool visible) {
  vrx::SpinLockGuard guard(batchLock);
  if (scene != nullptr && staticMeshBatch_ != nullptr) staticMeshBatch_->SetGroupVisible(scene->sceneIndex, visible);
}

}  // namespace tenvo::fieldmap
