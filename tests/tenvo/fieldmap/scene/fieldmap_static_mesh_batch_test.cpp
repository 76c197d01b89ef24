/*
 * Builds static mesh batches on a D3D11 device that logs its commands, then checks what the batch
 * did by reading the log, the bound state and the buffer bytes. The fixture first publishes the
 * managers and fills the graphics manager's compute shader slots, because the passes under test
 * run through those globals. A test then queues work (merges, purges, edits, group changes) and
 * runs it with the process calls or PrepareRender. Each logged dispatch carries a snapshot of the
 * bindings at that moment, so program, views and constants can still be checked after the pass has
 * unbound them. Merge results link the two sides: they are marked busy when work is queued and
 * receive their range when it is processed.
 */
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/scene/fieldmap_scene_grid.h"
#include "fieldmap/actors/fieldmap_terrain_actor.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/visibility/graphics_instance_feedback.h"
#include "chara/model/chara_sphere_feedback.h"
#include "shell/shell_view_record.h"
#include "vrx/core/graphics/mesh_batch_test_fixture.h"

namespace fieldmap_static_mesh_batch_test {
namespace {

namespace d3d = plat::d3d11;
using Engine = vrx::StaticMeshBatch;
using tenvo::fieldmap::StaticMeshBatch;
using tenvo::fieldmap::StaticMeshBatchMergeResult;
using tenvo::fieldmap::StaticMeshBatchRenderParams;

// The offset of a result that owns no instances. Zero could not serve, since it is a real offset:
// a cell merged into an empty root batch starts there.
constexpr uint32_t kNoRange = StaticMeshBatchMergeResult::kNoRange;
// The order is fixed: SetUp puts entry i into compute shader slot 1 + i, so "instance_cull" lands
// in slot 1 and "instance_visible_change_group" in slot 6. A name added or removed here also needs
// the loop bound of 6 changed.
const char* const kPrograms[] = {"instance_cull",   "instance_cull_plant_grow", "instance_merge",
                                 "instance_purge",  "instance_modify",          "instance_visible_change_group"};

// A terrain whose model instance the test hands it.
class TestTerrain : public tenvo::fieldmap::TerrainActor {
 public:
  // Sets the inherited pointer directly, so the terrain has meshes to search without any resource
  // being loaded.
  void Use(vrx::ModelInstance* instance) { modelInstance_ = instance; }
};

// Holds the published managers, the model's mesh and the edit handles, with helpers that build
// scene and cell batches and read the command log.
class StaticMeshBatchTest : public batch_test::BatchFixture {
 protected:
  // The managers live in one object so that a single destructor controls the order in which they
  // are withdrawn and destroyed.
  struct Published {
    ~Published() {
      // The field manager goes first, while the battle, camera and graphics managers are still
      // published, so its destructor can still reach them. The graphics manager is finalized
      // before its instance pointer is cleared for the same reason.
      tenvo::fieldmap::Manager::SetInstance(nullptr);
      field.reset();
      tenvo::battle::Manager::SetInstance(nullptr);
      tenvo::camera::Manager::SetInstance(nullptr);
      graphics.Finalize();
      tenvo::graphics::Manager::SetInstance(nullptr);
    }
    tenvo::graphics::Manager graphics;
    tenvo::camera::Manager cameras;
    tenvo::battle::Manager battles;
    std::unique_ptr<tenvo::fieldmap::Manager> field;
  };

  void SetUp() override {
    // The base set-up comes first because the cache, the context and the model used below come
    // from it.
    BatchFixture::SetUp();
    mesh_ = AddMesh(opaque_);
    published_ = Keep(new Published);
    tenvo::graphics::Manager::SetInstance(&published_->graphics);
    for (uint32_t i = 0; i < 6; ++i) {
      tools::dxbc::ShaderDescription description;
      description.name = kPrograms[i];
      description.stage = tools::dxbc::Stage::Compute;
      // The container has to be on disk before the cache is asked for the program on the next
      // line. It carries only a name and a stage, which is enough here because the tests look at
      // bindings and group counts, not at shader results.
      WriteFile(std::string("asset/dx11/shader/") + kPrograms[i] + ".fxo", tools::dxbc::WriteContainer(description));
      published_->graphics.computeShaders[1 + i] = cache_->GetComputeShader(kPrograms[i]);
      ASSERT_NE(published_->graphics.computeShaders[1 + i], nullptr) << kPrograms[i];
    }
    tenvo::camera::Manager::SetInstance(&published_->cameras);
    tenvo::battle::Manager::SetInstance(&published_->battles);
    // Built only now, after the three managers it may look up are published; the destructor of
    // Published undoes this in reverse.
    published_->field = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(published_->field.get());
    // Drops whatever the set-up itself logged, so a test's dispatch counts start from zero.
    context_->ClearLog();
  }

  tenvo::fieldmap::Manager& Field() { return *published_->field; }

  // Every instance made here shares the fixture's one model, so a batch gets one draw record per
  // AddModel call, whatever the number of copies.
  vrx::ModelInstance* NewModelInstance() {
    return Keep(new vrx::ModelInstance(model_, vrx::ModelInstance::kFlagNoLODInstances));
  }

  // Copy k stands at (k, 2k, 3k); its cull record gets a unit box there. The handles are kept.
  Engine::SetupCallback Placing() {
    // The callback captures the fixture, so it must not run after the test ends. Handles are
    // appended in call order, which lets a test use handles_[k] for copy k as long as only one
    // batch has been filled.
    return [this](const Engine::SetupArgs& args) {
      vmath::Matrix4 world = vmath::Matrix4::Identity();
      const float k = static_cast<float>(args.copyIndex);
      world.SetTranslation(vmath::Vector3(k, 2.0f * k, 3.0f * k));
      // The matrix is written untransposed; the batch turns it round on the way to the instance
      // buffer, as the constant block test checks for copy 3.
      std::memcpy(args.instanceRecord, &world, sizeof world);
      Engine::UserRecordHeader header{};
      for (int a = 0; a < 3; ++a) {
        header.boxMin[a] = -0.5f;
        header.boxMax[a] = 0.5f;
      }
      std::memcpy(args.userRecord, &header, sizeof header);
      handles_.push_back(args.GetEditHandle());
    };
  }

  // A scene batch of `copies` copies with room for `capacity` instances.
  void SetUpScene(StaticMeshBatch& batch, uint32_t copies, uint32_t capacity) {
    // The capacity is set after BeginSetup has received the context and before EndSetup gets it.
    // With zero copies no model is added and the batch has room but nothing to draw.
    Engine::SetupContext context;
    batch.BeginSetup(context);
    context.spareCapacity = capacity;
    ASSERT_NE(batch.GetBatch(), nullptr);
    if (copies != 0) {
      ASSERT_TRUE(batch.GetBatch()->AddModel(context, copies, NewModelInstance(), Placing(), {}, nullptr, nullptr));
    }
    batch.EndSetup(context);
  }

  // A cell batch of `copies` copies queued for merging into `batch`.
  void QueueCell(StaticMeshBatch& batch, uint32_t copies, StaticMeshBatchMergeResult* result,
                 tenvo::fieldmap::SceneGrid* grid = nullptr) {
    // The cell is a batch of its own, so it is finished with its own EndSetup rather than the
    // scene batch's. After QueueMerge the scene batch owns it and the caller must not touch it
    // again. The result is written through its pointer later, so it has to outlive the processing.
    Engine::SetupContext context;
    Engine* cell = batch.BeginGridSetup(context);
    ASSERT_NE(cell, nullptr);
    // A merge puts the cell's cull records into the scene's record buffer, so both must use the
    // same record size.
    EXPECT_EQ(context.userRecordSize, StaticMeshBatch::kSceneCullStride);
    if (copies != 0) {
      ASSERT_TRUE(cell->AddModel(context, copies, NewModelInstance(), Placing(), {}, nullptr, nullptr));
    }
    ASSERT_TRUE(cell->EndSetup(context));
    batch.QueueMerge(cell, result, grid);
  }

  std::vector<const d3d::LogEntry*> Dispatches() const { return Logged(d3d::Command::Dispatch); }

  // Reads the snapshot, not the live context, because the pass has already unbound its shader by
  // the time a test asks. Without a bound shader it gives an empty string, which matches no
  // program.
  static std::string ProgramOf(const d3d::LogEntry* entry) {
    const d3d::Shader* shader = entry->snapshot->Stage(d3d::ShaderStage::Compute).shader;
    return shader != nullptr ? shader->GetDebugName() : std::string();
  }
  static const d3d::UnorderedAccessView* Access(vrx::GPUBuffer* buffer) {
    return static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().accessView;
  }
  static const d3d::ShaderResourceView* View(vrx::GPUBuffer* buffer) {
    return static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().shaderView;
  }
  // Reads the first `count` words without a size check, so the caller must know that the bytes
  // reach that far.
  static std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes, size_t count) {
    std::vector<uint32_t> words(count);
    std::memcpy(words.data(), bytes.data(), count * 4);
    return words;
  }
  // Every pass leaves the compute stage as it found it.
  void ExpectComputeUnbound() const {
    // Looks at the live context, since what counts is the state left behind. A buffer still bound
    // for writing would get in the way of a later pass that reads it, because D3D11 does not allow
    // both bindings at once.
    const d3d::BoundState& state = context_->GetBoundState();
    const d3d::StageBindings& compute = state.stages[static_cast<uint32_t>(d3d::ShaderStage::Compute)];
    EXPECT_EQ(compute.shader, nullptr);
    for (const auto* view : state.computeUavs) EXPECT_EQ(view, nullptr);
    for (const auto* view : compute.resources) EXPECT_EQ(view, nullptr);
    for (const auto* buffer : compute.constantBuffers) EXPECT_EQ(buffer, nullptr);
  }

  // Everything but the renderer stays at its default: no query ring, no depth pyramid and no
  // quality settings.
  StaticMeshBatchRenderParams Params() {
    StaticMeshBatchRenderParams params;
    params.renderer = renderer_;
    return params;
  }

  // The mesh of the shared model; the runtime grow test needs its name to match a plant to the
  // terrain.
  vrx::Mesh* mesh_ = nullptr;
  // Grows with every copy placed through Placing, cells included, and is not cleared between
  // batches.
  std::vector<Engine::EditHandle> handles_;
  Published* published_ = nullptr;
};

TEST_F(StaticMeshBatchTest, AMergedCellTakesARangeThatItsPurgeGivesBack) {
  StaticMeshBatch batch;
  SetUpScene(batch, 2, 300);
  StaticMeshBatchMergeResult result;
  QueueCell(batch, 65, &result);
  // The result is busy from the moment of queueing, before any GPU work, so a loader can tell that
  // its range is not settled yet.
  EXPECT_EQ(result.busy.load(), 1u);
  EXPECT_EQ(batch.GetPendingMergeCount(), 1u);

  batch.ProcessMergeRequests(renderer_);
  // The scene's own two copies hold 0 and 1, so the cell's range starts at 2 and runs to 66.
  EXPECT_EQ(result.offset.load(), 2u);
  EXPECT_EQ(result.count.load(), 65u);
  EXPECT_EQ(result.busy.load(), 0u);
  EXPECT_EQ(batch.GetPendingMergeCount(), 0u);
  auto dispatches = Dispatches();
  ASSERT_EQ(dispatches.size(), 1u);
  EXPECT_EQ(ProgramOf(dispatches[0]), "instance_merge");
  // With 64 instances to a group, 65 copies need a second group; a count rounded down would leave
  // the last copy out.
  EXPECT_EQ(std::vector<uint32_t>(dispatches[0]->args, dispatches[0]->args + 3), (std::vector<uint32_t>{2, 1, 1}));
  const d3d::StateSnapshot& merge = *dispatches[0]->snapshot;
  EXPECT_EQ(merge.state.computeUavs[0], Access(batch.GetBatch()->GetUserRecordBuffer()));
  EXPECT_EQ(merge.state.computeUavs[1], Access(batch.GetBatch()->GetInstanceBuffer()));
  // The cell's buffers now belong to the queue and cannot be reached from here, so only their
  // presence is checked.
  EXPECT_NE(merge.Stage(d3d::ShaderStage::Compute).resources[2], nullptr);
  EXPECT_NE(merge.Stage(d3d::ShaderStage::Compute).resources[3], nullptr);
  EXPECT_EQ(Words(merge.Constants(d3d::ShaderStage::Compute, 2), 3), (std::vector<uint32_t>{65, 2, 2}));
  ExpectComputeUnbound();

  context_->ClearLog();
  // Purging is also only a request: the range stays with the result until ProcessPurgeRequests
  // runs.
  batch.RequestPurge(&result);
  EXPECT_EQ(result.busy.load(), 1u);
  batch.ProcessPurgeRequests(renderer_);
  EXPECT_EQ(result.offset.load(), kNoRange);
  EXPECT_EQ(result.count.load(), 0u);
  EXPECT_EQ(result.busy.load(), 0u);
  dispatches = Dispatches();
  ASSERT_EQ(dispatches.size(), 1u);
  EXPECT_EQ(ProgramOf(dispatches[0]), "instance_purge");
  EXPECT_EQ(dispatches[0]->args[0], 2u);
  EXPECT_EQ(dispatches[0]->snapshot->state.computeUavs[0], Access(batch.GetBatch()->GetUserRecordBuffer()));
  // The purge is told the same 65 instances from offset 2 that the merge wrote, so the scene's own
  // copies at 0 and 1 are left alone.
  EXPECT_EQ(Words(dispatches[0]->snapshot->Constants(d3d::ShaderStage::Compute, 2), 2), (std::vector<uint32_t>{65, 2}));
  ExpectComputeUnbound();
  // The cell's draw record is gone again and the scene's own model is what remains.
  EXPECT_EQ(batch.GetBatch()->GetDrawRecords().GetCount(), 1u);
}

TEST_F(StaticMeshBatchTest, APurgeDropsAQueuedMergeAndARangelessResultStaysWithout) {
  StaticMeshBatch batch;
  SetUpScene(batch, 1, 100);
  StaticMeshBatchMergeResult queued;
  QueueCell(batch, 3, &queued);
  // The cell batch is released here (a leak would fail the sanitized run).
  batch.RequestPurge(&queued);
  // The merge leaves its queue at once, but a purge request stays behind: it is what resets the
  // result and clears its busy mark later.
  EXPECT_EQ(batch.GetPendingMergeCount(), 0u);
  EXPECT_EQ(batch.GetPendingPurgeCount(), 1u);

  StaticMeshBatchMergeResult empty;
  batch.RequestPurge(&empty);
  batch.ProcessPurgeRequests(renderer_);
  batch.ProcessMergeRequests(renderer_);
  // Neither result ever had a range, so both purges finish on the CPU without a dispatch.
  EXPECT_TRUE(Dispatches().empty());
  for (const StaticMeshBatchMergeResult* result : {&queued, &empty}) {
    EXPECT_EQ(result->offset.load(), kNoRange);
    EXPECT_EQ(result->count.load(), 0u);
    EXPECT_EQ(result->busy.load(), 0u);
  }
  EXPECT_EQ(batch.GetBatch()->GetDrawRecords().GetCount(), 1u);

  // A cell with nothing to draw queues nothing and has no range.
  StaticMeshBatchMergeResult nothing;
  // Marked busy beforehand so that the check below shows QueueMerge itself clearing the mark.
  // Nothing is left in a queue that could do it later, and a loader waiting on the result would
  // wait forever.
  nothing.busy.store(1);
  QueueCell(batch, 0, &nothing);
  EXPECT_EQ(batch.GetPendingMergeCount(), 0u);
  EXPECT_EQ(nothing.offset.load(), kNoRange);
  EXPECT_EQ(nothing.busy.load(), 0u);

  // A merge queued again after a purge request takes that request back.
  StaticMeshBatchMergeResult again;
  batch.RequestPurge(&again);
  QueueCell(batch, 2, &again);
  // Were the old purge still queued, it could take away the range that the new merge is about to
  // get.
  EXPECT_EQ(batch.GetPendingPurgeCount(), 0u);
  EXPECT_EQ(batch.GetPendingMergeCount(), 1u);
  EXPECT_EQ(again.busy.load(), 1u);
}

TEST_F(StaticMeshBatchTest, CellsQueuedOnALoadingThreadMeetTheMainThreadsProcessing) {
  StaticMeshBatch batch;
  SetUpScene(batch, 1, 1000);
  constexpr uint32_t kCells = 40;
  // The model instances are made up front on this thread, because NewModelInstance changes the
  // fixture's own list, which has no lock here.
  std::vector<vrx::ModelInstance*> models;
  for (uint32_t i = 0; i < kCells; ++i) models.push_back(NewModelInstance());
  // Sized once and never grown, because the batch keeps pointers to the elements while requests
  // are pending.
  std::vector<StaticMeshBatchMergeResult> results(kCells);
  // Captures nothing, unlike Placing, which would append to handles_ from the loading thread.
  const Engine::SetupCallback place = [](const Engine::SetupArgs& args) {
    const vmath::Matrix4 world = vmath::Matrix4::Identity();
    std::memcpy(args.instanceRecord, &world, sizeof world);
  };
  std::atomic<bool> done{false};
  // Every cell merges; the even ones unload again, before or after their merge ran.
  std::thread loading([&] {
    for (uint32_t i = 0; i < kCells; ++i) {
      Engine::SetupContext context;
      Engine* cell = batch.BeginGridSetup(context);
      // Cells hold 1, 2 or 3 copies in turn, 79 over all 40 cells. With the scene's single copy
      // that stays far below the room for 1000, so no merge can fail for lack of space.
      cell->AddModel(context, 1 + i % 3, models[i], place, {}, nullptr, nullptr);
      cell->EndSetup(context);
      batch.QueueMerge(cell, &results[i], nullptr);
      if (i % 2 == 0) batch.RequestPurge(&results[i]);
    }
    // Stored after the last request is queued. Once the main loop reads true, the queue counts it
    // checks next already include everything the loader will ever add.
    done.store(true);
  });
  // The flag has to be read before the counts. The other way round, a request queued between the
  // two reads could be missed and the loop would end too early.
  while (!done.load() || batch.GetPendingMergeCount() != 0 || batch.GetPendingPurgeCount() != 0) {
    batch.ProcessPurgeRequests(renderer_);
    batch.ProcessMergeRequests(renderer_);
  }
  loading.join();
  // Starts at 1 for the scene's own model; the 20 odd cells bring it to 21.
  uint32_t drawn = 1;
  for (uint32_t i = 0; i < kCells; ++i) {
    EXPECT_EQ(results[i].busy.load(), 0u) << i;
    if (i % 2 == 0) {
      EXPECT_EQ(results[i].offset.load(), kNoRange) << i;
    } else {
      EXPECT_NE(results[i].offset.load(), kNoRange) << i;
      EXPECT_EQ(results[i].count.load(), 1 + i % 3) << i;
      ++drawn;
    }
  }
  EXPECT_EQ(batch.GetBatch()->GetDrawRecords().GetCount(), drawn);
}

TEST_F(StaticMeshBatchTest, OnlyAMergeThatFoundRoomRepointsTheCellsEditHandles) {
  // The grids below take this scene as their parent.
  auto* root = new tenvo::fieldmap::Scene();
  Keep(root);
  // Never set up: only its address matters, as the owner the edit handles name before the merge.
  StaticMeshBatch other;
  struct Case {
    uint32_t copies;
    // The scene has room for 10: a cell of 3 fits behind the single copy, one of 40 does not.
    bool fits;
  } cases[] = {{3, true}, {40, false}};
  for (const Case& c : cases) {
    StaticMeshBatch batch;
    SetUpScene(batch, 1, 10);
    auto* grid = new tenvo::fieldmap::SceneGrid(root, 7);
    Keep(grid);
    auto* object = new tenvo::fieldmap::ObjectActor();
    // The flag marks the actor as one drawn through a static batch, which is the kind whose
    // handles a merge has to move.
    object->objectFlags = tenvo::fieldmap::ObjectActor::kFlagStaticInstance;
    object->staticEditHandles.Add(tenvo::fieldmap::StaticMeshEditHandle{&other, {}, 0});
    ASSERT_TRUE(grid->AddActor(object));
    StaticMeshBatchMergeResult result;
    QueueCell(batch, c.copies, &result, grid);
    capture_.Clear();
    batch.ProcessMergeRequests(renderer_);
    EXPECT_EQ(result.busy.load(), 0u);
    if (c.fits) {
      // The range starts right after the scene's single copy at 0.
      EXPECT_EQ(result.offset.load(), 1u);
      EXPECT_EQ(object->staticEditHandles[0].owner, &batch);
      EXPECT_EQ(Logged().find("grid cell"), std::string::npos);
    } else {
      EXPECT_EQ(result.offset.load(), kNoRange);
      EXPECT_EQ(result.count.load(), 0u);
      // After a failed merge the handles must keep their old owner; pointing them at a batch
      // without the cell's instances would send later edits to the wrong records.
      EXPECT_EQ(object->staticEditHandles[0].owner, &other);
      EXPECT_NE(Logged().find("no room for grid cell 7"), std::string::npos);
    }
  }
}

TEST_F(StaticMeshBatchTest, EditsOfOneInstanceGoInSeparateRunsInOrder) {
  StaticMeshBatch batch;
  // Copies 0 to 3 give handles_[0] to handles_[3] in the same order, which the edits below rely
  // on.
  SetUpScene(batch, 4, 0);
  ASSERT_EQ(handles_.size(), 4u);
  vmath::Matrix4 moved = vmath::Matrix4::Identity();
  moved.SetTranslation(vmath::Vector3(7.0f, 8.0f, 9.0f));
  const Engine::EditRecord edits[] = {tenvo::fieldmap::MakeVisibilityEdit(false),
                                      tenvo::fieldmap::MakeColorEdit(vmath::Vector4(1.0f, 0.5f, 0.25f, 1.0f)),
                                      tenvo::fieldmap::MakeTransformEdit(moved),
                                      tenvo::fieldmap::MakeVisibilityEdit(true)};
  // Copy 0 comes up twice, so the third edit cannot share a dispatch with the first. Threads
  // within one dispatch have no fixed order, and either edit could end up last.
  const uint32_t copies[] = {0, 1, 0, 2};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(batch.AddEditRecord(tenvo::fieldmap::StaticMeshEditHandle{&batch, handles_[copies[i]], 0}, edits[i]));
  }
  batch.PrepareRender(Params());

  std::vector<const d3d::LogEntry*> modifies;
  // PrepareRender also culls, so the edit passes are picked out by program name.
  for (const d3d::LogEntry* entry : Dispatches()) {
    if (ProgramOf(entry) == "instance_modify") modifies.push_back(entry);
  }
  ASSERT_EQ(modifies.size(), 2u);
  // The constants are the number of edits and the first edit's index: the first run takes edits 0
  // and 1, the second starts at edit 2 and takes 2 and 3.
  EXPECT_EQ(Words(modifies[0]->snapshot->Constants(d3d::ShaderStage::Compute, 2), 2), (std::vector<uint32_t>{2, 0}));
  EXPECT_EQ(Words(modifies[1]->snapshot->Constants(d3d::ShaderStage::Compute, 2), 2), (std::vector<uint32_t>{2, 2}));
  for (const d3d::LogEntry* entry : modifies) {
    EXPECT_EQ(entry->args[0], 1u);
    EXPECT_EQ(entry->snapshot->state.computeUavs[0], Access(batch.GetBatch()->GetUserRecordBuffer()));
    EXPECT_EQ(entry->snapshot->state.computeUavs[1], Access(batch.GetBatch()->GetInstanceBuffer()));
    EXPECT_EQ(entry->snapshot->Stage(d3d::ShaderStage::Compute).resources[2],
              View(batch.GetBatch()->GetModificationBuffer()));
  }
  ExpectComputeUnbound();

  // The uploaded records: the hidden flag under mask 0x20, and the transform as rows.
  const std::vector<uint8_t> records = Bytes(batch.GetBatch()->GetModificationBuffer());
  ASSERT_EQ(records.size(), 4 * sizeof(Engine::EditRecord));
  EXPECT_EQ(Words(records, 3), (std::vector<uint32_t>{0, 0, 0x20}));
  // The third record's matrix starts 32 bytes in. The moved position is expected at floats 3, 7
  // and 11, the end of each row; float 12, where an untransposed matrix would hold x, has to be 0.
  const size_t transform = 2 * sizeof(Engine::EditRecord) + 32;
  EXPECT_EQ(At<uint32_t>(records, 2 * sizeof(Engine::EditRecord) + 4), 3u);
  EXPECT_EQ(At<float>(records, transform + 3 * 4), 7.0f);
  EXPECT_EQ(At<float>(records, transform + 7 * 4), 8.0f);
  EXPECT_EQ(At<float>(records, transform + 11 * 4), 9.0f);
  EXPECT_EQ(At<float>(records, transform + 12 * 4), 0.0f);
}

TEST_F(StaticMeshBatchTest, TheSceneConstantBlockAndTheCull) {
  StaticMeshBatch batch;
  // One copy more than 1024, so that the group counts checked further down have to round up.
  SetUpScene(batch, 1025, 0);
  // The instance record holds the copy's world matrix transposed.
  const std::vector<uint8_t> instances = Bytes(batch.GetBatch()->GetInstanceBuffer());
  const size_t third = 3 * Engine::kInstanceRecordBytes;
  EXPECT_EQ(At<float>(instances, third + 3 * 4), 3.0f);
  EXPECT_EQ(At<float>(instances, third + 7 * 4), 6.0f);
  EXPECT_EQ(At<float>(instances, third + 11 * 4), 9.0f);

  // Six buffers used in turn by frame number: frame 8 gives 8 % 6 = 2, so the cull has to write
  // ring[2].
  vrx::GPUBuffer* ring[6] = {};
  for (vrx::GPUBuffer*& buffer : ring) {
    vrx::GPUBufferDesc desc;
    desc.size = 64;
    desc.stride = 16;
    desc.structured = 1;
    desc.unorderedAccess = 1;
    desc.shaderResource = 1;
    buffer = device_->CreateGPUBuffer(desc, nullptr, vrx::GPUBufferFiller());
  }
  tenvo::graphics::RenderQuality quality;
  quality.lodScale = 2.5f;
  quality.distanceScale = 1.5f;
  StaticMeshBatchRenderParams params = Params();
  params.queryRing = ring;
  params.queryFrame = 8;
  params.quality = &quality;
  params.interactionCount = 3;
  params.viewProjection.SetTranslation(vmath::Vector3(4.0f, 5.0f, 6.0f));
  batch.SetGroupVisible(3, true);
  batch.SetGroupVisible(3, false);  // replaces the first request

  // Shows which blend reaches the block at byte 168. In the first frame the rebuilt mark forces
  // 1.0 over a history blend of 0.05; in the third, without the mark, 0.05 passes through. flagB
  // arrives inverted at byte 188.
  struct Frame {
    uint8_t rebuilt;
    float historyBlend;
    uint8_t flagB;
    float blend;
  } frames[] = {{1, 0.05f, 0, 1.0f}, {0, 1.0f, 1, 1.0f}, {0, 0.05f, 0, 0.05f}};
  for (const Frame& frame : frames) {
    context_->ClearLog();
    // Set by hand because no root scene drives this batch; normally PrepareStaticBatches fills
    // both fields.
    batch.rebuilt = frame.rebuilt;
    batch.flagB = frame.flagB;
    params.historyBlend = frame.historyBlend;
    batch.PrepareRender(params);
    const std::vector<uint8_t> block = Bytes(batch.GetConstantBlock());
    ASSERT_EQ(block.size(), 224u);
    // The view projection is transposed like the instance matrices, so its translation sits at the
    // end of each row.
    EXPECT_EQ(At<float>(block, 96 + 3 * 4), 4.0f);
    EXPECT_EQ(At<float>(block, 96 + 7 * 4), 5.0f);
    EXPECT_EQ(At<float>(block, 96 + 11 * 4), 6.0f);
    EXPECT_EQ(At<uint32_t>(block, 160), 1025u);
    EXPECT_EQ(At<uint32_t>(block, 164), 0u);
    EXPECT_EQ(At<float>(block, 168), frame.blend);
    EXPECT_EQ(At<float>(block, 172), 2.5f);
    EXPECT_EQ(Words(std::vector<uint8_t>(block.begin() + 176, block.end()), 3), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(At<uint32_t>(block, 188), frame.flagB == 0 ? 1u : 0u);
    // Without a depth pyramid the size is 0 by 0 and the last mip is 0xFFFFFFFF, which is also
    // what a mip count of 0 minus 1 gives in unsigned arithmetic.
    EXPECT_EQ(Words(std::vector<uint8_t>(block.begin() + 192, block.end()), 3),
              (std::vector<uint32_t>{0, 0, 0xFFFFFFFFu}));
    EXPECT_EQ(At<uint32_t>(block, 204), 3u);
    EXPECT_EQ(At<float>(block, 208), 1.5f);
  }

  // The first frame ran the group request before the cull; later frames only cull.
  batch.SetGroupVisible(4, true);
  context_->ClearLog();
  batch.PrepareRender(params);
  const auto dispatches = Dispatches();
  // The request for group 3 was used up by the first frame; if it had stayed queued there would be
  // another group pass here.
  ASSERT_EQ(dispatches.size(), 2u);
  EXPECT_EQ(ProgramOf(dispatches[0]), "instance_visible_change_group");
  // 16 groups of 64 cover 1024 copies, and the last copy needs a seventeenth.
  EXPECT_EQ(dispatches[0]->args[0], 17u);
  // The group number sits in the upper 16 bits, so group 4 is passed as 0x40000; the final 1 means
  // visible.
  EXPECT_EQ(Words(dispatches[0]->snapshot->Constants(d3d::ShaderStage::Compute, 2), 3),
            (std::vector<uint32_t>{1025, 4u << 16, 1}));
  EXPECT_EQ(dispatches[0]->snapshot->state.computeUavs[0], Access(batch.GetBatch()->GetUserRecordBuffer()));
  EXPECT_EQ(ProgramOf(dispatches[1]), "instance_cull");
  EXPECT_EQ(dispatches[1]->args[0], 2u);
  const d3d::StateSnapshot& cull = *dispatches[1]->snapshot;
  EXPECT_EQ(cull.state.computeUavs[0], Access(batch.GetBatch()->GetVisibleBuffer()));
  EXPECT_EQ(cull.state.computeUavs[1], Access(batch.GetBatch()->GetIndirectArguments()));
  EXPECT_EQ(cull.state.computeUavs[2], Access(batch.GetBatch()->GetUserRecordBuffer()));
  EXPECT_EQ(cull.state.computeUavs[3], Access(ring[2]));
  EXPECT_EQ(cull.Stage(d3d::ShaderStage::Compute).resources[4], View(batch.GetBatch()->GetInstanceBuffer()));
  // Without a depth pyramid the cull reads the device's default texture.
  EXPECT_EQ(cull.Stage(d3d::ShaderStage::Compute).resources[6],
            static_cast<vrx::TextureDX11*>(device_->GetWhiteTexture())->GetShaderView());
  EXPECT_EQ(cull.Constants(d3d::ShaderStage::Compute, 2).size(), 224u);
  EXPECT_TRUE(batch.GetBatch()->IsComputeCulled());
  ExpectComputeUnbound();

  // A depth pyramid gives its size and last mip.
  vrx::TextureDesc desc;
  desc.format = vrx::RenderDataFormat::R32_FLOAT;
  desc.width = 64;
  desc.height = 32;
  desc.mipLevels = 4;
  desc.arraySize = 1;
  desc.shaderResource = 1;
  vrx::Texture* pyramid = device_->CreateTexture(desc);
  ASSERT_NE(pyramid, nullptr);
  params.depthPyramid = pyramid;
  batch.PrepareRender(params);
  const std::vector<uint8_t> block = Bytes(batch.GetConstantBlock());
  // Four mips are numbered 0 to 3, so the last one is 3.
  EXPECT_EQ(Words(std::vector<uint8_t>(block.begin() + 192, block.end()), 3), (std::vector<uint32_t>{64, 32, 3}));
  vrx::ReleaseGraphicsResource(pyramid);
  for (vrx::GPUBuffer* buffer : ring) vrx::ReleaseGraphicsResource(buffer);
}

TEST_F(StaticMeshBatchTest, TheRootBatchIsHiddenTakesInLoadedCellsAndIsRebuiltForOneFrame) {
  auto* root = new tenvo::fieldmap::Scene();
  Keep(root);
  root->Setup();
  vrx::SceneGridCellRecord record;
  // The box reaches 1 unit around the origin, well inside the 5 units given to UpdateGrids, so a
  // single update creates the cell and loads it.
  record.workingBox.min = vmath::Vector3(-1.0f);
  record.workingBox.max = vmath::Vector3(1.0f);
  // One actor list, even an empty one, gives the cell one scene, whose draw flags are checked
  // later.
  record.actorLists.Add(vrx::SceneGridCellRecord::ActorList{});
  root->GetGridCellRecords().Add(record);
  root->UpdateGrids(vmath::Vector4(0.0f, 0.0f, 0.0f, 5.0f), 0);
  ASSERT_EQ(root->GetGrids().GetCount(), 1u);
  auto* grid = dynamic_cast<tenvo::fieldmap::SceneGrid*>(root->GetGrids()[0]);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetState(), vrx::kSceneGridLoaded);
  ASSERT_EQ(grid->scenes.GetCount(), 1u);
  root->drawFlags = tenvo::fieldmap::Scene::kDrawFlagHideStatic;
  // Left-over values on purpose: they make it visible that the new set-up resets a cell that ends
  // up with nothing to draw.
  grid->mergeResult.offset.store(5);
  grid->mergeResult.busy.store(1);
  // A cell actor of a scene that builds its own batch cannot join the cell's batch.
  auto* managed = new tenvo::fieldmap::Scene();
  Keep(managed);
  managed->manageStaticInstances = true;
  auto* object = new tenvo::fieldmap::ObjectActor();
  object->SetName("crate");
  object->SetScene(managed);
  ASSERT_TRUE(grid->AddActor(object));

  // Clears the log text so that the refusal found below can only come from this set-up.
  capture_.Clear();
  root->SetupStaticMeshBatch();
  tenvo::fieldmap::StaticMeshBatch* batch = root->GetStaticMeshBatch();
  ASSERT_NE(batch->GetBatch(), nullptr);
  EXPECT_FALSE(batch->GetBatch()->IsVisible());
  EXPECT_EQ(batch->GetBatch()->GetCapacity(), tenvo::fieldmap::Scene::kDefaultBatchCapacity);
  // The cell was set up again: its scenes' draw flags taken, the managed scene's actor refused,
  // and, holding nothing, it has no range.
  ASSERT_EQ(grid->sceneFlags.GetCount(), 1u);
  EXPECT_EQ(grid->sceneFlags[0].drawFlags, tenvo::fieldmap::Scene::kDrawFlagHideStatic);
  // The search compares bytes, so this file's encoding has to match that of the logged message.
  EXPECT_NE(Logged().find("遅延ロード対象のオブジェクト(crate)はシーン管理の静的インスタンスにはできません。"),
            std::string::npos);
  EXPECT_EQ(grid->mergeResult.offset.load(), kNoRange);
  EXPECT_EQ(grid->mergeResult.busy.load(), 0u);

  // Hiding the scene's static instances queues one group change for the next cull.
  root->sceneIndex = 1;
  root->drawFlags = tenvo::fieldmap::Scene::kDrawFlagHideStatic;
  root->Update(0.0f);
  // The second update sees the same flags and must not add a request; the count stays at 1.
  root->Update(0.0f);
  EXPECT_EQ(batch->GetPendingGroupCount(), 1u);

  StaticMeshBatchRenderParams params = Params();
  params.flagB = 1;
  root->PrepareStaticBatches(params);
  // The mark lasts for one prepared frame: the second call clears it, otherwise the blend would be
  // forced to 1.0 in every frame.
  EXPECT_EQ(batch->rebuilt, 1u);
  EXPECT_EQ(batch->flagB, 1u);
  root->PrepareStaticBatches(params);
  EXPECT_EQ(batch->rebuilt, 0u);
  root->Cleanup();
}

TEST_F(StaticMeshBatchTest, TheFieldProcessesRequestsBeforeRenderingAndPreparesInTheShadowPass) {
  auto* root = new tenvo::fieldmap::Scene();
  Field().SetScene(root);  // the manager owns it now
  root->SetupStaticMeshBatch();
  StaticMeshBatch* batch = root->GetStaticMeshBatch();
  StaticMeshBatchMergeResult result;
  QueueCell(*batch, 2, &result);
  Field().historySkipFrames = 2;

  // Without a renderer set up the field draws nothing, but the requests still run.
  Field().RenderField(renderer_, tenvo::ViewRecord());
  EXPECT_EQ(result.busy.load(), 0u);
  // The root batch holds no instances of its own, so the first cell merged into it starts at 0.
  EXPECT_EQ(result.offset.load(), 0u);
  // A frame that draws nothing must not use up one of the frames still to be skipped.
  EXPECT_EQ(Field().historySkipFrames, 2);

  Field().PrepareStaticBatches(renderer_);
  EXPECT_EQ(batch->rebuilt, 1u);
  // The scene's own mark is cleared once it has been passed to the batch, so the next call
  // prepares an ordinary frame.
  EXPECT_FALSE(root->staticBatchRebuilt);
  const auto dispatches = Dispatches();
  ASSERT_FALSE(dispatches.empty());
  // The cull is the last pass of the preparation, so it sees the results of any edits and group
  // changes before it.
  EXPECT_EQ(ProgramOf(dispatches.back()), "instance_cull");

  // The eased values take the blend the frame was prepared with, not what the next frame's
  // update has made of the frame weight meanwhile.
  Field().renderHistoryBlend = 0.25f;
  Field().historySkipFrames = 0;
  Field().frameWeight = 0.75f;
  Field().PrepareStaticBatches(renderer_);
  EXPECT_EQ(batch->rebuilt, 0u);
  // The weights 0.25 and 0.75 differ so that the value at byte 168 shows which of them was used.
  EXPECT_EQ(At<float>(Bytes(batch->GetConstantBlock()), 168), 0.25f);
  Field().SetScene(nullptr);
}

// The field's culling tests the frame's interaction spheres and writes what it finds into the
// feedback slot the frame asked for; a frame that asked nothing gives it no slot to write.
TEST_F(StaticMeshBatchTest, TheFieldsCullingWritesTheFeedbackSlotItsFrameAskedForAgainstItsSpheres) {
  tenvo::graphics::SceneRenderer::InitParam param;
  param.renderWidth = 32;
  param.renderHeight = 16;
  Field().Initialize(param);
  auto* root = new tenvo::fieldmap::Scene();
  Field().SetScene(root);
  root->SetupStaticMeshBatch();
  StaticMeshBatch* batch = root->GetStaticMeshBatch();
  // Sets the root's batch up a second time, now with two copies, so that the cull has instances to
  // work on.
  SetUpScene(*batch, 2, 64);
  tenvo::graphics::InstanceCollisionFeedback* feedback = Field().sceneRenderer.GetCollisionFeedback();
  ASSERT_NE(feedback, nullptr);
  // The accumulator is given the addresses of these records, so the array has to outlive both
  // prepared frames.
  const tenvo::InteractionSphereRecord spheres[3];
  for (const tenvo::InteractionSphereRecord& sphere : spheres) {
    Field().sceneRenderer.GetAccumulator().interactionSpheres.spheres.PushBack(&sphere);
  }
  // Fixes the position in the ring, so the slot that the request takes can be looked up as
  // GetSlot(8) below.
  feedback->SetRingCounter(8);
  ASSERT_NE(feedback->Request(0), tenvo::graphics::InstanceCollisionFeedback::kNoTicket);
  feedback->Update(renderer_);  // the frame's preparation sends the slot on its way

  for (const bool asked : {true, false}) {
    context_->ClearLog();
    Field().PrepareStaticBatches(renderer_);
    const auto dispatches = Dispatches();
    ASSERT_FALSE(dispatches.empty());
    ASSERT_EQ(ProgramOf(dispatches.back()), "instance_cull");
    const d3d::StateSnapshot& cull = *dispatches.back()->snapshot;
    // In the second frame the slot must be unbound, or the cull would write into feedback that
    // nobody asked for. The spheres and their count are bound in both frames.
    EXPECT_EQ(cull.state.computeUavs[3], asked ? Access(feedback->GetSlot(8).feedback) : nullptr) << asked;
    EXPECT_EQ(cull.Stage(d3d::ShaderStage::Compute).resources[5], View(Field().sceneRenderer.GetColliderBuffer()));
    EXPECT_EQ(At<uint32_t>(Bytes(batch->GetConstantBlock()), 204), 3u);
    feedback->Update(renderer_);  // a frame without requests
  }
  Field().SetScene(nullptr);
}

TEST_F(StaticMeshBatchTest, ARuntimeGrowPlantGrowsOnlyOnANamedTerrainMeshWithItsDetailLoaded) {
  auto* terrain = Keep(new TestTerrain());
  vrx::ModelInstance* ground = NewModelInstance();
  ASSERT_EQ(ground->GetMeshInstances().GetCount(), 1u);
  vrx::MeshInstance* target = ground->GetMeshInstances()[0];
  // Set by hand so that the grow bounds can be predicted: 0 to 2 in height, 10 to each side.
  target->worldBounds.minimum = vmath::Vector4(-10.0f, 0.0f, -10.0f, 0.0f);
  target->worldBounds.maximum = vmath::Vector4(10.0f, 2.0f, 10.0f, 0.0f);
  terrain->Use(ground);
  Field().terrains.Add(terrain);
  auto* plant = Keep(new tenvo::fieldmap::PlantActor());
  plant->flags = tenvo::fieldmap::PlantActor::kFlagRuntimeGrow;
  plant->count = 0;

  StaticMeshBatch batch;
  // No terrain mesh has this name, so set-up finds no target and builds no batch, and
  // PrepareRender has to cope with that.
  plant->collisionName = "rock";
  batch.SetupRuntimeGrow(plant);
  EXPECT_EQ(batch.GetBatch(), nullptr);
  EXPECT_EQ(batch.GetGrowTarget(), nullptr);
  batch.PrepareRender(Params());
  EXPECT_TRUE(Dispatches().empty());

  plant->collisionName = mesh_->GetName();
  batch.SetupRuntimeGrow(plant);
  EXPECT_EQ(batch.GetGrowTarget(), target);
  EXPECT_EQ(batch.GetGrowTargetActor(), terrain);
  // The bounds are widened by 0.5 in height only: 0 to 2 becomes -0.5 to 2.5, while x stays at 10.
  EXPECT_EQ(batch.GetGrowBounds().min.y, -0.5f);
  EXPECT_EQ(batch.GetGrowBounds().max.y, 2.5f);
  EXPECT_EQ(batch.GetGrowBounds().max.x, 10.0f);

  Engine::CullArgs args{renderer_, batch.GetBatch(), nullptr, nullptr, nullptr, nullptr};
  // A found target is not enough. The cull reports false and dispatches nothing until the terrain
  // has its high detail data.
  EXPECT_FALSE(batch.CullRuntimeGrow(args));
  EXPECT_TRUE(Dispatches().empty());
  terrain->acquiredData.store(tenvo::fieldmap::TerrainActor::kAcquiredHigh);
  EXPECT_TRUE(batch.CullRuntimeGrow(args));
  const auto dispatches = Dispatches();
  ASSERT_EQ(dispatches.size(), 1u);
  EXPECT_EQ(ProgramOf(dispatches[0]), "instance_cull_plant_grow");
  EXPECT_EQ(dispatches[0]->args[0], 1u);  // two triangles
  ExpectComputeUnbound();

  // A hidden terrain is not grown on.
  terrain->SetHidden(1);
  batch.SetupRuntimeGrow(plant);
  // Set-up drops the earlier target when it finds no new one, so a plant does not go on growing on
  // terrain that has since been hidden.
  EXPECT_EQ(batch.GetGrowTarget(), nullptr);
  // The list holds plain pointers to a terrain that the manager does not own, so it is emptied
  // before the fixture destroys either of them.
  Field().terrains.RemoveAll();
}

}  // namespace
}  // namespace fieldmap_static_mesh_batch_test
