// The terrain actor on the field bench: its start state by model, the swaps between low and high
// detail as the streaming centre crosses the distance (jobs held on the loading thread), what
// keeps it low, its switching box, failed and blocked data loads, hiding it mid-load, and the
// replaced level kept until the frame drawn beside its swap has ended.
#include "fieldmap/actors/fieldmap_terrain_actor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/file/json/json_impl_text.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_json.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "shell/shell_view_record.h"

namespace fieldmap_terrain_actor_test {
namespace {

using tenvo::fieldmap::TerrainActor;

constexpr float kLodDistance = 20.0f;

class TerrainActorTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // "terrain" switches to its LOD model "terrain_low" beyond 20; "flat" has no LOD model.
    WriteNodeModel("terrain", {"ground"}, {}, R"({"LOD":[{"filename":"terrain_low","dist":20}]})");
    WriteNodeModel("terrain_low", {"ground_low"}, {}, "{}");
    WriteNodeModel("flat", {"ground"}, {}, "{}");
  }
  void TearDown() override {
    Field().terrains.RemoveAll();
    FieldBench::TearDown();
  }

  // The flat map with one terrain of the model; the field lists it.
  TerrainActor* Place(const std::string& model) {
    field_bench::MapDecl decl;
    decl.actors.push_back(R"({"id": 90, "name": "ground", "type": "FieldTerrain", "model_path": ")" + model + "\"}");
    LoadFlatMap(decl);
    TerrainActor* found = nullptr;
    Field().GetScene()->ForEachActor(
        [&found](vrx::Actor* actor) {
          if (actor->GetTypeHash() == TerrainActor::kTypeHash) found = static_cast<TerrainActor*>(actor);
          return true;
        },
        0);
    EXPECT_NE(found, nullptr);
    if (found != nullptr) Field().terrains.PushBack(found);
    return found;
  }

  // Gives the terrain the child-scene box.
  static void SetBounds(TerrainActor* terrain, const vmath::Vector3& min, const vmath::Vector3& max) {
    vrx::JSONImplText text;
    ASSERT_EQ(text.BeginObject(nullptr), 0);
    text.BeginObject("Bounds");
    vrx::ui::WriteTriple(text, "min", min, "x", "y", "z");
    vrx::ui::WriteTriple(text, "max", max, "x", "y", "z");
    text.EndObject();
    ASSERT_EQ(text.EndObject(), 0);
    terrain->LoadChildSceneInfo(vrx::JSON{&text, reinterpret_cast<uint64_t>(text.GetRoot())});
  }

  void MoveCentre(float x) { Field().gridFocus = vmath::Vector4(x, 0.0f, 0.0f, 5.0f); }

  // Steps until the machine settles (at most 8 steps); the loading thread runs between steps.
  void Settle(TerrainActor* terrain) {
    for (int i = 0; i < 8 && !terrain->UpdateDelayLoad(); ++i) RunLoadingJobs();
    EXPECT_TRUE(terrain->UpdateDelayLoad());
  }
};

TEST_F(TerrainActorTest, AModelWithoutLodStartsHighWithItsDataAndNeverSwitches) {
  TerrainActor* terrain = Place("flat");
  ASSERT_NE(terrain, nullptr);
  EXPECT_TRUE(terrain->IsHighDetailLoaded());
  EXPECT_EQ(terrain->GetModel()->GetGPUDataCount(), 1);
  MoveCentre(1000.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(terrain->UpdateDelayLoad());
    EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateHighModel);
  }
  EXPECT_EQ(terrain->GetBuiltLevels(), TerrainActor::kBuiltHigh);
  EXPECT_TRUE(terrain->GetModelInstance()->HasRenderData());
  EXPECT_FALSE(terrain->IsLoading());
}

TEST_F(TerrainActorTest, TheDetailFollowsTheCentreAndALoadInFlightFinishesFirst) {
  TerrainActor* terrain = Place("terrain");
  ASSERT_NE(terrain, nullptr);
  vrx::Model* model = terrain->GetModel();
  EXPECT_FALSE(terrain->GetModelInstance()->HasRenderData());
  SetBounds(terrain, vmath::Vector3(-5.0f, -1.0f, -5.0f), vmath::Vector3(5.0f, 1.0f, 5.0f));
  MoveCentre(100.0f);

  // Low: the LOD models come on the loading thread; the state waits for them.
  HoldLoading();
  EXPECT_FALSE(terrain->UpdateDelayLoad());
  EXPECT_TRUE(terrain->IsLoading());
  EXPECT_FALSE(terrain->UpdateDelayLoad());
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateLoadLowModel);
  ReleaseLoading();
  Settle(terrain);
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateLowModel);
  EXPECT_EQ(terrain->GetBuiltLevels(), TerrainActor::kBuiltLod);
  EXPECT_EQ(terrain->acquiredData.load(), TerrainActor::kAcquiredLod);
  EXPECT_EQ(terrain->GetModelInstance()->GetLODInstances().GetCount(), 1u);

  // The centre comes within the distance of the box; it leaves again while the high data loads.
  MoveCentre(4.0f + kLodDistance);
  HoldLoading();
  EXPECT_FALSE(terrain->UpdateDelayLoad());
  EXPECT_FALSE(terrain->UpdateDelayLoad());
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateLoadHighModel);
  EXPECT_TRUE(terrain->IsLoading());
  MoveCentre(100.0f);
  EXPECT_FALSE(terrain->UpdateDelayLoad());
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateLoadHighModel);
  ReleaseLoading();
  RunLoadingJobs();
  // The high level is built and the LOD instances go before the switch back is considered.
  EXPECT_FALSE(terrain->UpdateDelayLoad());
  EXPECT_EQ(terrain->GetBuiltLevels(), TerrainActor::kBuiltHigh);
  EXPECT_TRUE(terrain->GetModelInstance()->HasRenderData());
  EXPECT_TRUE(terrain->GetModelInstance()->GetLODInstances().IsEmpty());
  EXPECT_FALSE(terrain->UpdateDelayLoad());
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateHighModel);

  // Back to low: the LOD models are still held, so nothing loads; the high data goes once the
  // cache's lock is free, without waiting for it.
  EXPECT_FALSE(terrain->UpdateDelayLoad());
  EXPECT_FALSE(terrain->IsLoading());
  EXPECT_EQ(terrain->GetBuiltLevels(), TerrainActor::kBuiltLod);
  EXPECT_FALSE(terrain->GetModelInstance()->HasRenderData());
  {
    resource_test::LockHolder holder(cache_);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(terrain->UpdateDelayLoad());
    EXPECT_TRUE(terrain->IsHighDetailLoaded());
    EXPECT_EQ(model->GetGPUDataCount(), 1);
  }
  EXPECT_TRUE(terrain->UpdateDelayLoad());
  EXPECT_FALSE(terrain->IsHighDetailLoaded());
  EXPECT_EQ(model->GetGPUDataCount(), 0);
  EXPECT_EQ(model->GetLODCount(), 1);
}

TEST_F(TerrainActorTest, TheScenesLowFlagAndTheFieldsStayFlagsHoldTheDetail) {
  TerrainActor* terrain = Place("terrain");
  ASSERT_NE(terrain, nullptr);
  SetBounds(terrain, vmath::Vector3(-5.0f, -1.0f, -5.0f), vmath::Vector3(5.0f, 1.0f, 5.0f));
  MoveCentre(0.0f);
  Settle(terrain);
  ASSERT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateHighModel);

  // The field's stay-high flag keeps it high out of reach; its stay-low flag keeps it low near.
  MoveCentre(100.0f);
  Field().flags = tenvo::fieldmap::Manager::kFlagTerrainStayHigh;
  Settle(terrain);
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateHighModel);
  Field().flags = tenvo::fieldmap::Manager::kFlagTerrainStayLow;
  Settle(terrain);
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateLowModel);
  MoveCentre(0.0f);
  Settle(terrain);
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateLowModel);
  Field().flags = 0;

  // The scene's draw flag bit 0 puts it out of reach wherever the centre is.
  Field().GetScene()->drawFlags = tenvo::fieldmap::Scene::kDrawFlagLowTerrain;
  EXPECT_FALSE(terrain->IsWithinHighDistance());
  Settle(terrain);
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateLowModel);
  Field().GetScene()->drawFlags = 0;
  EXPECT_TRUE(terrain->IsWithinHighDistance());
}

TEST_F(TerrainActorTest, ABoxThatIsFlatOrInvertedOnAnAxisIsIgnored) {
  TerrainActor* terrain = Place("terrain");
  ASSERT_NE(terrain, nullptr);
  // The instance itself lies around the origin, far from the boxes' centre.
  Field().gridFocus = vmath::Vector4(150.0f, 0.0f, 150.0f, 5.0f);
  EXPECT_FALSE(terrain->IsWithinHighDistance());
  struct Case {
    const char* name;
    vmath::Vector3 min;
    vmath::Vector3 max;
    bool within;
  };
  const Case cases[] = {
      {"valid", {100.0f, -1.0f, 100.0f}, {200.0f, 1.0f, 200.0f}, true},
      {"flat in y", {100.0f, 0.0f, 100.0f}, {200.0f, 0.0f, 200.0f}, false},
      {"inverted in x", {200.0f, -1.0f, 100.0f}, {100.0f, 1.0f, 200.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBounds(terrain, c.min, c.max);
    EXPECT_EQ(terrain->IsWithinHighDistance(), c.within);
  }
}

TEST_F(TerrainActorTest, AFailedDataLoadBuildsNothingAndIsTriedAgain) {
  TerrainActor* terrain = Place("terrain");
  ASSERT_NE(terrain, nullptr);
  MoveCentre(1000.0f);
  Settle(terrain);
  const std::string file = "asset/common/model/terrain.mdl";
  ASSERT_EQ(std::rename(file.c_str(), (file + ".away").c_str()), 0);
  MoveCentre(0.0f);
  SetBounds(terrain, vmath::Vector3(-5.0f, -1.0f, -5.0f), vmath::Vector3(5.0f, 1.0f, 5.0f));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(terrain->UpdateDelayLoad());
    RunLoadingJobs();
  }
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateLoadHighModel);
  EXPECT_EQ(terrain->GetBuiltLevels(), TerrainActor::kBuiltLod);
  EXPECT_FALSE(terrain->GetModelInstance()->HasRenderData());
  EXPECT_EQ(terrain->GetModel()->GetGPUDataCount(), 0);
  ASSERT_EQ(std::rename((file + ".away").c_str(), file.c_str()), 0);
  Settle(terrain);
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateHighModel);
  EXPECT_EQ(terrain->GetBuiltLevels(), TerrainActor::kBuiltHigh);
  EXPECT_TRUE(terrain->GetModelInstance()->HasRenderData());
}

TEST_F(TerrainActorTest, HidingMidLoadLeavesNoJobAndShowingRebuildsEverything) {
  TerrainActor* terrain = Place("terrain");
  ASSERT_NE(terrain, nullptr);
  MoveCentre(1000.0f);
  Settle(terrain);
  terrain->Update(field_bench::kFrame);
  EXPECT_EQ(terrain->GetShadowMask(), 0x2u);  // the LOD level shows and casts

  SetBounds(terrain, vmath::Vector3(-5.0f, -1.0f, -5.0f), vmath::Vector3(5.0f, 1.0f, 5.0f));
  MoveCentre(0.0f);
  HoldLoading();
  terrain->UpdateDelayLoad();
  terrain->UpdateDelayLoad();
  ASSERT_TRUE(terrain->IsLoading());
  ReleaseLoading();
  terrain->SetHidden(1);
  EXPECT_FALSE(terrain->IsLoading());
  EXPECT_EQ(terrain->GetModel(), nullptr);
  EXPECT_EQ(terrain->GetModelInstance(), nullptr);
  EXPECT_EQ(terrain->acquiredData.load(), 0u);
  EXPECT_EQ(terrain->GetBuiltLevels(), 0u);
  EXPECT_EQ(terrain->GetShadowMask(), 0u);
  EXPECT_TRUE(terrain->UpdateDelayLoad());
  RunLoadingJobs();

  MoveCentre(1000.0f);
  terrain->SetHidden(0);
  ASSERT_NE(terrain->GetModel(), nullptr);
  EXPECT_FALSE(terrain->UpdateDelayLoad());
  Settle(terrain);
  EXPECT_EQ(terrain->GetDelayLoadState(), TerrainActor::kStateLowModel);
  EXPECT_EQ(terrain->GetBuiltLevels(), TerrainActor::kBuiltLod);
  terrain->Update(field_bench::kFrame);
  EXPECT_EQ(terrain->GetShadowMask(), 0x2u);
}

// While a frame is drawn beside the update, a swap takes the level it replaces out of what the
// next frame gathers at once, but frees it (and the data it points into) only after that frame
// has been prepared: the frame being drawn may still read it.
TEST_F(TerrainActorTest, ASwapFreesTheReplacedLevelOnlyAfterTheFrameDrawnBesideIt) {
  TerrainActor* terrain = Place("terrain");
  ASSERT_NE(terrain, nullptr);
  vrx::Model* model = terrain->GetModel();
  SetBounds(terrain, vmath::Vector3(-5.0f, -1.0f, -5.0f), vmath::Vector3(5.0f, 1.0f, 5.0f));
  MoveCentre(100.0f);
  Settle(terrain);
  ASSERT_EQ(terrain->GetBuiltLevels(), TerrainActor::kBuiltLod);
  cache_->SetRenderWindow(true);
  const auto step = [&](int times) {
    for (int i = 0; i < times; ++i) {
      terrain->UpdateDelayLoad();
      RunLoadingJobs();
    }
  };

  // Up: level 0 is built; the LOD level leaves the instance but lives, with its models' data.
  MoveCentre(4.0f + kLodDistance);
  for (int i = 0; i < 8 && terrain->GetBuiltLevels() != TerrainActor::kBuiltHigh; ++i) step(1);
  ASSERT_EQ(terrain->GetBuiltLevels(), TerrainActor::kBuiltHigh);
  EXPECT_TRUE(terrain->GetModelInstance()->HasRenderData());
  EXPECT_TRUE(terrain->GetModelInstance()->GetLODInstances().IsEmpty());
  step(3);
  EXPECT_TRUE(terrain->HasRetiredLevels());
  EXPECT_EQ(model->GetLODCount(), 1);
  Field().RenderField(nullptr, tenvo::ViewRecord());
  step(1);
  EXPECT_FALSE(terrain->HasRetiredLevels());
  step(1);
  EXPECT_EQ(terrain->acquiredData.load() & TerrainActor::kAcquiredLod, 0u);

  // Down: the LOD level is built again; level 0 no longer shows but keeps its render data until
  // the next preparation, and a closed render window frees at once.
  MoveCentre(100.0f);
  for (int i = 0; i < 8 && terrain->GetBuiltLevels() != TerrainActor::kBuiltLod; ++i) step(1);
  ASSERT_EQ(terrain->GetBuiltLevels(), TerrainActor::kBuiltLod);
  EXPECT_EQ(terrain->GetModelInstance()->GetLODBlend(), 0.0f);
  EXPECT_TRUE(terrain->GetModelInstance()->HasRenderData());
  EXPECT_TRUE(terrain->HasRetiredLevels());
  step(2);
  EXPECT_TRUE(terrain->IsHighDetailLoaded());
  cache_->SetRenderWindow(false);
  step(1);
  EXPECT_FALSE(terrain->HasRetiredLevels());
  EXPECT_FALSE(terrain->GetModelInstance()->HasRenderData());
}

}  // namespace
}  // namespace fieldmap_terrain_actor_test
