/*
 * Drives a Scene by hand, one call at a time, and checks what each call leaves behind. Update runs
 * the actors and fills the collision list, Accumulate draws and hands on the camera, and
 * UpdateGrids moves cells through their states around a sphere. Actors and grids that count the
 * calls made on them show what the scene asked for. The grid tests carry state from one call to
 * the next, so the order of their calls is part of what they check.
 */
#include "core/scene/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/scene/scene_actor.h"
#include "core/graphics/camera.h"
#include "core/scene/scene_grid.h"
#include "scene_fixture.h"

namespace scene_test {

namespace {

using scene_test::TestActor;
using vrx::Actor;
using vrx::Scene;
using vrx::SceneGrid;

// Counts its updates and draws, and runs a hook in its update.
class CountingActor : public TestActor {
 public:
  // The hook runs last, after the base update, so it may change the scene while the scene is still
  // walking its actors.
  void Update(float dt) override {
    ++updates;
    TestActor::Update(dt);
    if (onUpdate) onUpdate();
  }
  void Accumulate(vrx::SceneElementsAccumulator*) override { ++draws; }

  int updates = 0;
  int draws = 0;
  std::function<void()> onUpdate;
};

// Makes a collider that shares its owner's transform, so it follows the actor without a copy. The
// caller still has to hand it to the actor as main or extra collider; the category decides whether
// and where the actor is listed for collision.
vrx::Collider* MakeSphere(Actor* owner, uint32_t category) {
  auto* sphere = new vrx::SphereCollider();
  sphere->category = category;
  sphere->ownerKind = vrx::Collider::kOwnerActor;
  sphere->owner = owner;
  sphere->transform = owner->GetTransform();
  return sphere;
}

// The type fills the top 8 bits of an id and a counter per type the rest: type 5 gives 0x05000000,
// then 0x05000001. Types outside 0 to 255 give 0, which is also the first id of type 0, so 0 alone
// does not signal a refusal.
TEST(SceneTest, ActorIdsCountPerTypeFromZero) {
  Scene scene;
  EXPECT_EQ(scene.IssueActorId(5), 0x05000000u);
  EXPECT_EQ(scene.IssueActorId(5), 0x05000001u);
  EXPECT_EQ(scene.IssueActorId(0), 0x00000000u);
  scene.SetActorIdCounter(255, 7);
  EXPECT_EQ(scene.IssueActorId(255), 0xFF000007u);
  EXPECT_EQ(scene.IssueActorId(256), 0u);
  EXPECT_EQ(scene.IssueActorId(-1), 0u);
}

TEST(SceneTest, AnActorAddedDuringUpdateIsUpdatedThatFrame) {
  Scene scene;
  auto* first = new CountingActor();
  auto* added = new CountingActor();
  // The index check keeps the hook from adding the same actor again if it runs more than once.
  first->onUpdate = [&] {
    if (scene.FindActorIndex(added) < 0) scene.AddActor(added, vrx::kSceneAddNoNode);
  };
  scene.AddActor(first, vrx::kSceneAddNoNode);
  scene.Update(0.5f);
  EXPECT_EQ(first->updates, 1);
  EXPECT_EQ(added->updates, 1);
  EXPECT_FLOAT_EQ(scene.GetTime(), 0.5f);
}

// Whatever the flags, a hidden actor is neither updated, drawn nor listed for collision; a shown
// one follows its flag pairs.
TEST(SceneTest, HiddenAndFlagsDecideUpdateDrawAndCollision) {
  struct Case {
    uint32_t hidden;
    uint32_t clear;  // flag bits cleared
    uint32_t set;    // flag bits set
    int updates;
    int draws;
    bool listed;
  };
  // The first row is the baseline: an unchanged actor is updated, drawn and listed. In the last
  // six rows, clearing a flag or setting its "No" partner turns off just that one column.
  const Case cases[] = {
      {0, 0, 0, 1, 1, true},
      {1, 0, 0, 0, 0, false},
      {1, 0, 0x38, 0, 0, false},
      {0, vrx::kActorUpdate, 0, 0, 1, true},
      {0, 0, vrx::kActorNoUpdate, 0, 1, true},
      {0, vrx::kActorDraw, 0, 1, 0, true},
      {0, 0, vrx::kActorNoDraw, 1, 0, true},
      {0, vrx::kActorCollide, 0, 1, 1, false},
      {0, 0, vrx::kActorNoCollide, 1, 1, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    auto* actor = new CountingActor();
    actor->SetMainCollider(MakeSphere(actor, vrx::Collider::kCategoryActor));
    actor->SetHidden(c.hidden);
    actor->ChangeFlags(c.set, c.clear);
    scene.AddActor(actor, vrx::kSceneAddNoNode);
    // Comes before the checks because the collision list is filled here; a step of zero is enough
    // for that.
    scene.Update(0.0f);
    vrx::SceneElementsAccumulator accumulator;
    scene.Accumulate(&accumulator);
    SCOPED_TRACE(testing::Message() << "hidden " << c.hidden << " set " << c.set << " clear " << c.clear);
    EXPECT_EQ(actor->updates, c.updates);
    EXPECT_EQ(actor->draws, c.draws);
    EXPECT_EQ(scene.GetCollisionActors().GetCount(), c.listed ? 1u : 0u);
  }
}

// Actors with a non-static collider only, from the nested scenes too, sorted by the kind of the
// main collider: pushable (or none), tested only, static.
TEST(SceneTest, CollisionActorListTakesNestedActorsSortedByMainCollider) {
  Scene scene;
  auto* node = new vrx::SceneTreeChildSceneNode();
  scene.GetTree().GetRoot()->AddChild(node);
  Scene* child = scene.AddChildScene(node);
  ASSERT_NE(child, nullptr);

  auto* onlyStatic = new TestActor();
  onlyStatic->SetMainCollider(MakeSphere(onlyStatic, vrx::Collider::kCategoryStatic));
  auto* staticMain = new TestActor();  // static main collider, pushable extra
  staticMain->SetMainCollider(MakeSphere(staticMain, vrx::Collider::kCategoryStatic));
  staticMain->AddExtraCollider(MakeSphere(staticMain, vrx::Collider::kCategoryActor));
  auto* tested = new TestActor();
  tested->SetMainCollider(MakeSphere(tested, vrx::Collider::kCategoryNoPush));
  auto* pushable = new TestActor();
  pushable->SetMainCollider(MakeSphere(pushable, vrx::Collider::kCategoryActor));
  auto* bare = new TestActor();
  // Added in an order that differs from the expected one, so the list can't come out right by
  // insertion order alone.
  scene.AddActor(onlyStatic, vrx::kSceneAddNoNode);
  scene.AddActor(staticMain, vrx::kSceneAddNoNode);
  scene.AddActor(bare, vrx::kSceneAddNoNode);
  child->AddActor(tested, vrx::kSceneAddNoNode);
  child->AddActor(pushable, vrx::kSceneAddNoNode);

  scene.Update(0.0f);
  const auto& list = scene.GetCollisionActors();
  // Three of the five: onlyStatic has no collider but a static one, and bare has none at all.
  // staticMain gets in through its extra collider but is sorted by its main one, so it comes last.
  ASSERT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(list[0], pushable);
  EXPECT_EQ(list[1], tested);
  EXPECT_EQ(list[2], staticMain);
  EXPECT_TRUE(child->GetCollisionActors().IsEmpty());

  // Removing from the child takes the actor out of the outer scene's list at once, with no Update
  // between. The false leaves the actor to the caller, hence the delete below.
  child->RemoveActor(tested, false);
  EXPECT_EQ(scene.GetCollisionActors().GetCount(), 2u);
  delete tested;
}

TEST(SceneTest, ForEachActorEntersChildScenesUnlessAsked) {
  Scene scene;
  auto* node = new vrx::SceneTreeChildSceneNode();
  node->SetHash(0x1234);
  scene.GetTree().GetRoot()->AddChild(node);
  Scene* child = scene.AddChildScene(node);
  scene.AddActor(new TestActor(), vrx::kSceneAddNoNode);
  child->AddActor(new TestActor(), vrx::kSceneAddNoNode);
  int visited = 0;
  // The result is true on each call, so the walk is never cut short and visited counts all actors
  // reached.
  const auto count = [&](Actor*) { return ++visited > 0; };
  EXPECT_TRUE(scene.ForEachActor(count, 0));
  EXPECT_EQ(visited, 2);
  visited = 0;
  EXPECT_TRUE(scene.ForEachActor(count, vrx::kSceneForEachNoChildren));
  EXPECT_EQ(visited, 1);
  // A false from the callback ends the walk and comes back as the result.
  EXPECT_FALSE(scene.ForEachActor([](Actor*) { return false; }, 0));

  // Hash 0 names the scene asked, not a node in it.
  EXPECT_EQ(scene.FindSceneByNodeHash(0), &scene);
  EXPECT_EQ(scene.FindSceneByNodeHash(0x1234), child);
  EXPECT_EQ(scene.FindSceneByNodeHash(0x9999), nullptr);
  EXPECT_EQ(child->GetRootScene(), &scene);
}

TEST(SceneTest, TheCameraReachesChildScenesAndTheAccumulator) {
  Scene scene;
  vrx::Camera camera;
  // Set before the child scene exists, so the child has to get the camera without a second
  // SetCamera.
  scene.SetCamera(&camera);
  auto* node = new vrx::SceneTreeChildSceneNode();
  scene.GetTree().GetRoot()->AddChild(node);
  Scene* child = scene.AddChildScene(node);
  EXPECT_EQ(child->GetCamera(), &camera);
  vrx::SceneElementsAccumulator accumulator;
  scene.Accumulate(&accumulator);
  EXPECT_EQ(accumulator.camera, &camera);
}

// A scene dropped with actors, child scenes and grids still in it leaks nothing (the sanitizer
// checks); Cleanup leaves the tree's root alone and the scene usable.
TEST(SceneTest, CleanupAndTheDestructorEmptyTheScene) {
  Scene scene;
  auto* node = new vrx::SceneTreeChildSceneNode();
  scene.GetTree().GetRoot()->AddChild(node);
  Scene* child = scene.AddChildScene(node);
  child->AddActor(new TestActor(), vrx::kSceneAddNodeLast);
  scene.AddActor(new TestActor(), vrx::kSceneAddNodeLast);
  scene.GetGridCellRecords().Resize(1);
  scene.GetGridCellRecords()[0].workingBox = {vmath::Vector3(-1.0f), vmath::Vector3(1.0f)};
  // Even with loading off, a grid object is made for the cell in reach, which gives Cleanup a grid
  // to remove.
  scene.UpdateGrids(vmath::Vector4(0.0f, 0.0f, 0.0f, 5.0f), vrx::kSceneGridsNoLoad);
  EXPECT_EQ(scene.GetGrids().GetCount(), 1u);

  scene.Cleanup();
  EXPECT_TRUE(scene.GetActors().IsEmpty());
  EXPECT_TRUE(scene.GetChildScenes().IsEmpty());
  EXPECT_TRUE(scene.GetGrids().IsEmpty());
  EXPECT_TRUE(scene.GetGridCellRecords().IsEmpty());
  ASSERT_NE(scene.GetTree().GetRoot(), nullptr);
  EXPECT_EQ(scene.GetTree().GetRoot()->GetFirstChild(), nullptr);
  scene.Update(0.1f);

  // The second scene is deleted with no Cleanup call, so the destructor has to do the emptying
  // itself.
  auto* dropped = new Scene();
  auto* dropNode = new vrx::SceneTreeChildSceneNode();
  dropped->GetTree().GetRoot()->AddChild(dropNode);
  dropped->AddChildScene(dropNode)->AddActor(new TestActor(), vrx::kSceneAddNoNode);
  dropped->AddActor(new TestActor(), vrx::kSceneAddNodeFirst);
  delete dropped;
}

// A cell that loads at once unless told to stay loading, and counts what the scene asks of it.
class TestGrid : public SceneGrid {
 public:
  TestGrid(Scene* scene, int32_t cell, bool stayLoading) : SceneGrid(scene, cell), stayLoading_(stayLoading) {}
  // Apply takes the cell to the loaded state inside the request. Without it the cell stays loading
  // until a test changes its state.
  void RequestLoadImpl() override {
    ++loads;
    if (!stayLoading_) Apply();
  }
  // Leaves the state alone: the scene marks the cell cancelled, and the test itself must set it
  // idle.
  bool CancelLoad() override {
    ++cancels;
    return true;
  }
  void Unload() override {
    ++unloads;
    SceneGrid::Unload();
  }

  int loads = 0;
  int cancels = 0;
  int unloads = 0;

 private:
  bool stayLoading_;
};

class GridScene : public Scene {
 public:
  // stayLoading is read when a grid is made, so set it before the UpdateGrids call that creates
  // the cell; later changes don't reach existing grids.
  SceneGrid* CreateGrid(int32_t cell) override {
    ++created;
    return new TestGrid(this, cell, stayLoading);
  }
  // The index is a place in the list of live grids, not a cell number: with only the second cell
  // alive, Grid(0) is cell 1.
  TestGrid* Grid(uint64_t index) const { return static_cast<TestGrid*>(GetGrids()[index]); }

  bool stayLoading = false;
  int created = 0;
};

class SceneGridsTest : public ::testing::Test {
 protected:
  // Cells [0, 1] and [10, 11] on x.
  void SetUp() override {
    scene_.GetGridCellRecords().Resize(2);
    for (int i = 0; i < 2; ++i) {
      const float x = 10.0f * static_cast<float>(i);
      scene_.GetGridCellRecords()[i].workingBox = {vmath::Vector3(x, 0.0f, 0.0f), vmath::Vector3(x + 1.0f, 1.0f, 1.0f)};
    }
  }
  // The centre lies within the cells on y and z, so x alone decides. With radius 2, x = -0.5 is
  // 0.5 from the first cell and reaches it, while x = -5 is 5 away and reaches neither.
  bool At(float x, uint32_t flags) { return scene_.UpdateGrids(vmath::Vector4(x, 0.5f, 0.5f, 2.0f), flags); }

  GridScene scene_;
};

TEST_F(SceneGridsTest, AnEmptySceneReportsDone) {
  Scene empty;
  EXPECT_TRUE(empty.UpdateGrids(vmath::Vector4(0.0f, 0.0f, 0.0f, 100.0f), 0));
}

TEST_F(SceneGridsTest, CellsLoadWithinTheRadiusAndUnloadOutsideIt) {
  // False although the load ends within this call: the result tells that work was started, and
  // only the next call reports done.
  EXPECT_FALSE(At(-0.5f, 0));  // a load was requested
  ASSERT_EQ(scene_.GetGrids().GetCount(), 1u);
  EXPECT_EQ(scene_.GetGridCellRecords()[0].grid, scene_.Grid(0));
  EXPECT_EQ(scene_.Grid(0)->GetState(), vrx::kSceneGridLoaded);
  EXPECT_TRUE(At(-0.5f, 0));  // loaded and nothing more to do
  EXPECT_EQ(scene_.Grid(0)->loads, 1);

  EXPECT_TRUE(At(-5.0f, vrx::kSceneGridsNoUnload));  // kept loaded outside
  EXPECT_EQ(scene_.Grid(0)->GetState(), vrx::kSceneGridLoaded);
  // Leaving takes two calls: this one unloads the cell to idle and returns false, the next deletes
  // the idle grid and returns true.
  EXPECT_FALSE(At(-5.0f, 0));
  EXPECT_EQ(scene_.Grid(0)->unloads, 1);
  EXPECT_EQ(scene_.Grid(0)->GetState(), vrx::kSceneGridIdle);
  EXPECT_TRUE(At(-5.0f, 0));  // idle outside: deleted and forgotten
  EXPECT_TRUE(scene_.GetGrids().IsEmpty());
  EXPECT_EQ(scene_.GetGridCellRecords()[0].grid, nullptr);

  EXPECT_FALSE(At(11.5f, 0));  // the other cell; the record of the first can make a new grid later
  EXPECT_EQ(scene_.Grid(0)->GetCellIndex(), 1);
  At(0.5f, 0);
  // One grid for the first cell, one for the second, and a new one for the first after its old
  // grid was deleted.
  EXPECT_EQ(scene_.created, 3);
}

TEST_F(SceneGridsTest, NoLoadFlagNeverStartsALoad) {
  // True because an idle cell that may not load leaves nothing to wait for.
  EXPECT_TRUE(At(0.5f, vrx::kSceneGridsNoLoad));
  ASSERT_EQ(scene_.GetGrids().GetCount(), 1u);
  EXPECT_EQ(scene_.Grid(0)->loads, 0);
  EXPECT_EQ(scene_.Grid(0)->GetState(), vrx::kSceneGridIdle);
}

TEST_F(SceneGridsTest, ALoadingCellLeftBehindIsCancelled) {
  scene_.stayLoading = true;
  EXPECT_FALSE(At(0.5f, 0));
  EXPECT_EQ(scene_.Grid(0)->GetState(), vrx::kSceneGridLoading);
  EXPECT_FALSE(At(0.5f, 0));  // still loading
  EXPECT_EQ(scene_.Grid(0)->cancels, 0);
  EXPECT_FALSE(At(-5.0f, 0));
  EXPECT_EQ(scene_.Grid(0)->cancels, 1);
  EXPECT_EQ(scene_.Grid(0)->GetState(), vrx::kSceneGridCancelled);
  EXPECT_FALSE(At(-5.0f, 0));  // cancelled counts as busy until the cell goes idle
  // Stands in for the end of the cancelled load; only then can the next call outside the radius
  // delete the grid.
  scene_.Grid(0)->SetState(vrx::kSceneGridIdle);
  EXPECT_TRUE(At(-5.0f, 0));
  EXPECT_TRUE(scene_.GetGrids().IsEmpty());
}

}  // namespace

}  // namespace scene_test
