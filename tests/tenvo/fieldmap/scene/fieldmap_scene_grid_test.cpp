// The field's grid cells: loads on the loading thread and their cancelling, the staged unload
// (purge, then deletion on the loading thread, then idle), what reloaded actors replay, the
// draw-control snapshot, and loads, unloads and clean-ups on the real thread against each other.
#include "fieldmap/scene/fieldmap_scene_grid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene.h"
#include "core/scene/scene_vfx_actor.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/actors/fieldmap_fog_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"
#include "objectop/objectop_recorder.h"
#include "platform/plat_thread.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace fieldmap_scene_grid_test {
namespace {

using tenvo::fieldmap::ObjectActor;
using tenvo::fieldmap::ParticleFogActor;
using tenvo::fieldmap::SceneGrid;
using tenvo::fieldmap::StaticMeshBatchMergeResult;

constexpr float kRadius = 5.0f;
// Cell 0 around the origin holds a map object, an effect actor, particle fog and a map object
// with no name; its second entry names a scene that does not exist. Cell 1 lies at x = 20.
constexpr const char* kGridScene = R"({
  "Scene": {"Environment": [{"id": 0}]},
  "GridInfo": {"grids": [
    {"min": {"x": -1, "y": -1, "z": -1}, "max": {"x": 1, "y": 1, "z": 1},
     "actors": [{"scene": 0, "ids": [1, 2, 3, 5]}, {"scene": 99, "ids": [9]}]},
    {"min": {"x": 19, "y": -1, "z": -1}, "max": {"x": 21, "y": 1, "z": 1}, "actors": [{"scene": 0, "ids": [4]}]}]},
  "SceneTree": {"type": 0, "hash": 0, "Nodes": [{"type": 2, "hash": 11, "name": "cells"}]},
  "Actor": [
    {"id": 1, "name": "crate", "type": "MapObject", "node_hash": 11},
    {"id": 2, "name": "sparkle", "type": "VFX", "node_hash": 11},
    {"id": 3, "name": "mist", "type": "ParticleFogActor", "node_hash": 11},
    {"id": 5, "name": "", "type": "MapObject", "node_hash": 11},
    {"id": 4, "name": "far_crate", "type": "MapObject", "node_hash": 11}]})";
constexpr const char* kScenePath = "scene/grid.json";

// Particle fog that counts how many exist, so that a test sees when the cell's actors are gone.
std::atomic<int> liveFog{0};
class CountedFog : public ParticleFogActor {
 public:
  CountedFog() { ++liveFog; }
  ~CountedFog() override { --liveFog; }
};

vrx::Actor* NewMapObject() { return new ObjectActor(); }
vrx::Actor* NewFog() { return new CountedFog(); }

// The application registers the field's types before their classes bring creators.
void UseCreator(const char* name, uint32_t hash, vrx::ActorTypeInfo::Creator creator, uint32_t typeId) {
  if (vrx::ActorTypeInfo* known = vrx::Actor::FindType(hash)) {
    known->creator = creator;
    return;
  }
  vrx::Actor::RegisterType(new (std::nothrow) vrx::ActorTypeInfo{name, "", hash, creator, 0, typeId});
}

vmath::Vector4 At(float x) { return vmath::Vector4(x, 0.0f, 0.0f, kRadius); }

class SceneGridTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    UseCreator("MapObject", ObjectActor::kTypeHash, &NewMapObject, ObjectActor::kTypeId);
    UseCreator("ParticleFogActor", ParticleFogActor::kTypeHash, &NewFog, ParticleFogActor::kTypeId);
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary(kScenePath, kGridScene, {}, &error)) << error;
    scene_ = Field().GetScene();
    ASSERT_NE(scene_, nullptr);
    ASSERT_TRUE(scene_->Load(kScenePath));
    ClearLog();
  }

  void TearDown() override {
    FieldBench::TearDown();
    EXPECT_EQ(liveFog.load(), 0);
  }

  SceneGrid* Cell(int32_t index) const {
    for (vrx::SceneGrid* grid : scene_->GetGrids()) {
      if (grid->GetCellIndex() == index) return dynamic_cast<SceneGrid*>(grid);
    }
    return nullptr;
  }
  template <typename T>
  T* ActorOf(const SceneGrid* grid, const char* name) const {
    for (vrx::Actor* actor : grid->GetActors()) {
      if (actor->GetTypeHash() == T::kTypeHash && std::string(actor->GetName()) == name) return static_cast<T*>(actor);
    }
    return nullptr;
  }
  // Streams around x, runs what the loading thread has queued and streams again.
  SceneGrid* LoadAt(float x, int32_t index) {
    scene_->UpdateGrids(At(x), 0);
    RunLoadingJobs();
    scene_->UpdateGrids(At(x), 0);
    return Cell(index);
  }
  bool InScene(const vrx::Actor* actor) const { return scene_->FindActorIndex(actor) >= 0; }
  const tenvo::fieldmap::PlacedEffect* PlacedEffectOf(const vrx::Actor* actor) {
    for (const tenvo::fieldmap::PlacedEffect& entry : Field().playerLightEffects) {
      if (entry.actor == actor) return &entry;
    }
    return nullptr;
  }

  tenvo::fieldmap::Scene* scene_ = nullptr;
};

TEST_F(SceneGridTest, ALoadCancelledBeforeItRanEndsIdleAndALaterLoadStartsAfresh) {
  HoldLoading();
  scene_->UpdateGrids(At(0.0f), 0);
  SceneGrid* grid = Cell(0);
  ASSERT_NE(grid, nullptr);
  // The unknown scene of the cell's second entry is left out.
  EXPECT_TRUE(Logged("SceneGrid(0): no scene has the id 99; the cell's entry is skipped"));
  ASSERT_EQ(grid->scenes.GetCount(), 1u);
  EXPECT_EQ(grid->scenes[0], scene_);
  EXPECT_EQ(grid->GetState(), vrx::kSceneGridLoading);
  EXPECT_NE(grid->loadJob, 0u);

  // Leaving the radius while the job waits cancels it.
  scene_->UpdateGrids(At(10.0f), 0);
  EXPECT_EQ(grid->GetState(), vrx::kSceneGridCancelled);
  ReleaseLoading();
  RunLoadingJobs();
  EXPECT_TRUE(grid->jobCancelled.load());
  EXPECT_TRUE(grid->jobDone.load());
  grid->Update();
  EXPECT_EQ(grid->GetState(), vrx::kSceneGridIdle);
  EXPECT_FALSE(grid->jobCancelled.load());
  EXPECT_FALSE(grid->jobDone.load());
  EXPECT_EQ(grid->loadJob, 0u);
  EXPECT_TRUE(grid->GetActors().IsEmpty());
  EXPECT_EQ(liveFog.load(), 0);

  // Back in range: a new load reads the cell's actors and hands them to the scene.
  grid = LoadAt(0.0f, 0);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetState(), vrx::kSceneGridLoaded);
  EXPECT_EQ(grid->GetActors().GetCount(), 4u);
  EXPECT_EQ(liveFog.load(), 1);
  for (const vrx::Actor* actor : grid->GetActors()) EXPECT_TRUE(InScene(actor)) << actor->GetName();
  // The cell registered its effect actor; the map's own registration leaves it to the cell.
  const vrx::Actor* sparkle = ActorOf<vrx::VFXActor>(grid, "sparkle");
  Field().SetupLoadedMap();
  int entries = 0;
  for (const tenvo::fieldmap::PlacedEffect& entry : Field().playerLightEffects) entries += entry.actor == sparkle ? 1 : 0;
  EXPECT_EQ(entries, 1);
}

TEST_F(SceneGridTest, AnUnloadWaitsForThePurgeAndDeletesOnlyInTheLoadingThreadsJob) {
  struct Case {
    const char* name;
    uint32_t offset;
    uint8_t busy;
  };
  // A placed range, and a merge still queued (the batch was rebuilt while the cell was loaded).
  const Case cases[] = {{"placed range", 5, 0}, {"queued merge", StaticMeshBatchMergeResult::kNoRange, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneGrid* grid = LoadAt(0.0f, 0);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetState(), vrx::kSceneGridLoaded);
    auto* crate = ActorOf<ObjectActor>(grid, "crate");
    auto* sparkle = ActorOf<vrx::VFXActor>(grid, "sparkle");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(sparkle, nullptr);
    EXPECT_NE(PlacedEffectOf(sparkle), nullptr);
    grid->mergeResult.offset.store(c.offset);
    grid->mergeResult.busy.store(c.busy);

    scene_->UpdateGrids(At(10.0f), 0);
    EXPECT_EQ(grid->GetState(), vrx::kSceneGridUnloading);
    EXPECT_EQ(grid->unloadStage, SceneGrid::kUnloadRemoved);
    // Out of the scene and the field's registries at once, but not deleted.
    EXPECT_FALSE(InScene(crate));
    EXPECT_FALSE(InScene(sparkle));
    EXPECT_EQ(PlacedEffectOf(sparkle), nullptr);
    EXPECT_EQ(grid->GetActors().GetCount(), 4u);
    EXPECT_EQ(grid->mergeResult.busy.load(), 1u);

    // Until the pre-render step has purged, nothing more happens.
    HoldLoading();
    for (int frame = 0; frame < 3; ++frame) scene_->UpdateGrids(At(10.0f), 0);
    EXPECT_EQ(grid->unloadStage, SceneGrid::kUnloadRemoved);
    // While the loading thread holds the batch (a rebuild), the pre-render step leaves the purge
    // for a later frame instead of waiting.
    scene_->batchLock.Lock();
    scene_->ProcessStaticBatchRequests(nullptr);
    scene_->batchLock.Unlock();
    EXPECT_EQ(grid->mergeResult.busy.load(), 1u);
    scene_->ProcessStaticBatchRequests(nullptr);
    EXPECT_EQ(grid->mergeResult.offset.load(), StaticMeshBatchMergeResult::kNoRange);
    EXPECT_EQ(grid->mergeResult.busy.load(), 0u);

    // Then the deletion is queued; the cell stays unloading and its actors live until it ran.
    for (int frame = 0; frame < 3; ++frame) scene_->UpdateGrids(At(10.0f), 0);
    EXPECT_EQ(grid->unloadStage, SceneGrid::kUnloadDeleting);
    EXPECT_EQ(grid->GetState(), vrx::kSceneGridUnloading);
    EXPECT_EQ(liveFog.load(), 1);
    ReleaseLoading();
    RunLoadingJobs();
    EXPECT_EQ(liveFog.load(), 0);
    EXPECT_FALSE(grid->jobDone.load());
    scene_->UpdateGrids(At(10.0f), 0);
    EXPECT_EQ(Cell(0), nullptr);
  }
}

TEST_F(SceneGridTest, ReloadedActorsComeBackAsScriptsLeftThem) {
  SceneGrid* grid = LoadAt(0.0f, 0);
  ASSERT_NE(grid, nullptr);
  tenvo::fieldmap::ObjectOperationRecorder& records = Field().objectOperations;
  using tenvo::fieldmap::kOperationTargetEffectActor;
  using tenvo::fieldmap::kOperationTargetObject;
  using tenvo::fieldmap::kOperationTargetParticleFog;
  records.RecordSetFlags(kOperationTargetObject, "crate", ObjectActor::kFlagHidden);
  records.RecordAlpha(kOperationTargetObject, "crate", 0.25f, 0.0f, -1);
  records.RecordSetFlags(kOperationTargetEffectActor, "sparkle", tenvo::fieldmap::PlacedEffect::kDriveScriptAlpha);
  records.RecordVisible(kOperationTargetEffectActor, "sparkle", false);
  records.RecordAlpha(kOperationTargetEffectActor, "sparkle", 0.3f, 0.0f, -1);
  records.RecordVisible(kOperationTargetParticleFog, "mist", false);
  records.RecordAlpha(kOperationTargetParticleFog, "mist", 0.5f, 0.0f, -1);
  records.RecordAlpha(kOperationTargetParticleFog, "mist", 0.0f, 2.0f, 3);
  // What a script did to its own object (the empty name) is never replayed, not even onto an
  // object without a name.
  records.RecordSetFlags(kOperationTargetObject, "", ObjectActor::kFlagDisabled);

  // Out and back in.
  scene_->UpdateGrids(At(10.0f), 0);
  scene_->ProcessStaticBatchRequests(nullptr);
  scene_->UpdateGrids(At(10.0f), 0);
  RunLoadingJobs();
  scene_->UpdateGrids(At(10.0f), 0);
  ASSERT_EQ(Cell(0), nullptr);
  grid = LoadAt(0.0f, 0);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetState(), vrx::kSceneGridLoaded);

  auto* crate = ActorOf<ObjectActor>(grid, "crate");
  auto* nameless = ActorOf<ObjectActor>(grid, "");
  auto* sparkle = ActorOf<vrx::VFXActor>(grid, "sparkle");
  auto* mist = ActorOf<ParticleFogActor>(grid, "mist");
  ASSERT_TRUE(crate != nullptr && nameless != nullptr && sparkle != nullptr && mist != nullptr);
  EXPECT_EQ(crate->objectFlags, ObjectActor::kFlagHidden);
  EXPECT_FLOAT_EQ(crate->alpha.current, 0.25f);
  EXPECT_EQ(nameless->objectFlags, 0u);

  const tenvo::fieldmap::PlacedEffect* entry = PlacedEffectOf(sparkle);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->driveFlags, tenvo::fieldmap::PlacedEffect::kDriveScriptAlpha);
  EXPECT_NE(sparkle->GetFlags() & vrx::kActorNoDraw, 0u);
  EXPECT_FLOAT_EQ(sparkle->alpha.current, 0.3f);

  EXPECT_EQ(mist->disabled, 1u);
  EXPECT_EQ(mist->rendererRequest, ParticleFogActor::kRequestDestroy);
  // The last fade starts from the first one's value.
  EXPECT_FLOAT_EQ(mist->alpha.start, 0.5f);
  EXPECT_FLOAT_EQ(mist->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(mist->alpha.duration, 2.0f);
  EXPECT_EQ(mist->alpha.easing, vrx::kEasingCosineInOut);

  // Shown again by a script: the latest record wins on the next reload.
  records.RecordVisible(kOperationTargetParticleFog, "mist", true);
  scene_->UpdateGrids(At(10.0f), 0);
  scene_->ProcessStaticBatchRequests(nullptr);
  scene_->UpdateGrids(At(10.0f), 0);
  RunLoadingJobs();
  scene_->UpdateGrids(At(10.0f), 0);
  grid = LoadAt(0.0f, 0);
  ASSERT_NE(grid, nullptr);
  mist = ActorOf<ParticleFogActor>(grid, "mist");
  ASSERT_NE(mist, nullptr);
  EXPECT_EQ(mist->disabled, 0u);
  EXPECT_EQ(mist->rendererRequest, ParticleFogActor::kRequestCreate);
}

TEST_F(SceneGridTest, TheBatchRebuildHidesTheNodesOfLoadedCellsThatTheEnvironmentNames) {
  SceneGrid* grid = LoadAt(0.0f, 0);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetState(), vrx::kSceneGridLoaded);
  ObjectActor* crate = ActorOf<ObjectActor>(grid, "crate");
  ASSERT_NE(crate, nullptr);
  WriteNodeModel("crate", {"lid", "body"}, {}, "{}");
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::Model* model = cache->LoadModel("crate", 0x400);
  ASSERT_NE(model, nullptr);
  auto instance = std::make_unique<vrx::ModelInstance>(model, 0);
  ASSERT_EQ(instance->GetMeshInstances().GetCount(), 2u);
  ASSERT_EQ(crate->modelInstance, nullptr);
  crate->modelInstance = instance.get();
  crate->AttachModelColliders(instance.get(), 0, 0);
  auto* environment = static_cast<tenvo::fieldmap::Environment*>(scene_->GetCurrentEnvironment());
  environment->hideNodes.PushBack(vrx::StaticString<32>("lid"));

  scene_->SetupStaticMeshBatch();
  EXPECT_FALSE(instance->GetMeshInstances()[0]->visible);
  EXPECT_TRUE(instance->GetMeshInstances()[1]->visible);
  // The cell's own step (its load job runs it before the merge) follows the names in force.
  environment->hideNodes.Clear();
  grid->ApplyHideNodes();
  EXPECT_TRUE(instance->GetMeshInstances()[0]->visible);

  crate->ReleaseColliders();
  crate->modelInstance = nullptr;  // the test's
  instance.reset();
  cache->Release(model);
}

TEST_F(SceneGridTest, ADrawControlChangeWhileTheCellLoadsReachesTheBatchWhenItHasLoaded) {
  struct Case {
    const char* name;
    uint32_t before;
    uint32_t during;
    uint32_t groupRequests;
  };
  const uint32_t hide = tenvo::fieldmap::Scene::kDrawFlagHideStatic;
  const Case cases[] = {
      {"hidden while loading", 0, hide, 1},
      {"shown while loading", hide, 0, 1},
      {"unchanged", hide, hide, 0},
      {"another bit changed", 0, 0x4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(scene_->Load(kScenePath));
    scene_->drawFlags = c.before;
    HoldLoading();
    scene_->UpdateGrids(At(0.0f), 0);
    SceneGrid* grid = Cell(0);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->sceneFlags.GetCount(), 1u);
    EXPECT_EQ(grid->sceneFlags[0].drawFlags, c.before);
    scene_->drawFlags = c.during;
    ReleaseLoading();
    RunLoadingJobs();
    scene_->UpdateGrids(At(0.0f), 0);
    ASSERT_EQ(grid->GetState(), vrx::kSceneGridLoaded);
    EXPECT_EQ(scene_->GetStaticMeshBatch()->GetPendingGroupCount(), c.groupRequests);
  }
}

TEST_F(SceneGridTest, ACleanupWaitsForTheJobTheWorkerHasNotRunYet) {
  HoldLoading();
  scene_->UpdateGrids(At(0.0f), 0);
  ASSERT_NE(Cell(0), nullptr);
  // The clean-up cancels the queued job and waits for the worker to run it, cancelled.
  std::atomic<bool> cleaned{false};
  std::thread cleanup([&] {
    scene_->Cleanup();
    cleaned.store(true);
  });
  ReleaseLoading();
  cleanup.join();
  EXPECT_TRUE(cleaned.load());
  EXPECT_TRUE(scene_->GetGrids().IsEmpty());
  EXPECT_EQ(liveFog.load(), 0);
}

TEST_F(SceneGridTest, LoadsUnloadsAndCleanupsOnTheRealThreadMeetOnlyAtTheirFlags) {
  // The focus walks between the two cells and away; now and then the map is loaded again, which
  // cleans the scene up while cell jobs are queued or running.
  const float stops[] = {0.0f, 0.5f, 20.0f, 10.0f, 0.0f, 20.5f, 40.0f};
  constexpr int kRounds = 400;
  for (int round = 0; round < kRounds; ++round) {
    const float x = stops[(round / 3) % (sizeof stops / sizeof stops[0])];
    scene_->UpdateGrids(At(x), 0);
    scene_->ProcessStaticBatchRequests(nullptr);
    if (round % 37 == 36) {
      ASSERT_TRUE(scene_->Load(kScenePath));
    }
  }
  // Away from every cell, the cells unload and go; each pass lets the worker run.
  int passes = 0;
  while (!scene_->GetGrids().IsEmpty() && passes < 100000) {
    scene_->UpdateGrids(At(100.0f), 0);
    scene_->ProcessStaticBatchRequests(nullptr);
    plat::YieldThread();
    ++passes;
  }
  EXPECT_TRUE(scene_->GetGrids().IsEmpty());
  EXPECT_EQ(liveFog.load(), 0);
}

}  // namespace
}  // namespace fieldmap_scene_grid_test
