#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/collision/collision_vector_ops.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_grid.h"
#include "platform/vectormath/vectormath.h"
#include "scene_collision_fixture.h"
#include "vrx/core/collision/collision_test_mesh.h"

namespace scene_query_test {

namespace {

using scene_test::TestActor;
using vmath::Vector3;
using vrx::Collider;
using vrx::collision::HitResult;

class RecordingRayCallback : public vrx::SceneRayCastCallback {
 public:
  void OnHit(vrx::Actor* actor, Collider* collider, const HitResult&) override {
    ++hits[collider];
    owners[collider] = actor;
  }
  std::map<Collider*, int> hits;
  std::map<Collider*, vrx::Actor*> owners;
};

class SceneQueryTest : public scene_test::CollisionSceneFixture {
 protected:
  // Builds the static hierarchy and the collision actor list, as a frame does.
  void Ready() {
    scene_.BuildBVH();
    scene_.Update(0.0f);
  }

  Vector3 Sweep(const Vector3& from, const Vector3& to, bool* hit,
                const vrx::Scene::SweepFilter& filter = nullptr, int32_t maxSteps = 0, float radius = 0.5f) {
    return scene_.SweepSphere(from, to, radius, scene_test::kGroup, hit, 2, filter, nullptr, maxSteps);
  }
};

// A static wall, a pushable actor, a tested-only actor, and an actor with a static main collider
// and a pushable extra collider, all on one line.
TEST_F(SceneQueryTest, RayFlagsSelectStaticAndActorCollidersEachOnce) {
  TestActor* wall = AddWall(Vector3(2.0f, 0.0f, 0.0f), Vector3(0.5f, 2.0f, 2.0f));
  TestActor* pushable = AddSphereActor(Vector3(4.0f, 0.0f, 0.0f));
  TestActor* tested = AddSphereActor(Vector3(6.0f, 0.0f, 0.0f), Collider::kCategoryNoPush);
  TestActor* mixed = AddSphereActor(Vector3(8.0f, 0.0f, 0.0f), Collider::kCategoryStatic);
  auto* extra = scene_test::OwnedCollider<vrx::SphereCollider>(mixed, Collider::kCategoryActor);
  extra->localMatrix = vmath::Matrix4::Translation(Vector3(2.0f, 0.0f, 0.0f));
  mixed->AddExtraCollider(extra);
  Ready();

  struct Case {
    uint32_t flags;
    std::vector<Collider*> expected;
  };
  const Case cases[] = {
      {1, {wall->GetMainCollider(), mixed->GetMainCollider()}},
      {2, {pushable->GetMainCollider(), extra}},
      {4, {tested->GetMainCollider()}},
      {7, {wall->GetMainCollider(), mixed->GetMainCollider(), pushable->GetMainCollider(), extra,
           tested->GetMainCollider()}},
  };
  for (const Case& c : cases) {
    const vrx::collision::Ray ray(Vector3(0.0f), Vector3(20.0f, 0.0f, 0.0f), scene_test::kGroup, c.flags);
    RecordingRayCallback callback;
    scene_.RayCast(ray, callback);
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    EXPECT_EQ(callback.hits.size(), c.expected.size());
    for (Collider* collider : c.expected) {
      EXPECT_EQ(callback.hits[collider], 1);
      EXPECT_EQ(callback.owners[collider], collider->owner);
    }
  }
}

TEST_F(SceneQueryTest, ASweepThroughEmptySpaceReachesItsTarget) {
  AddWall(Vector3(0.0f, 10.0f, 0.0f), Vector3(1.0f));  // away from the path
  Ready();
  bool hit = true;
  const Vector3 end = Sweep(Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f), &hit);
  EXPECT_FALSE(hit);
  EXPECT_FLOAT_EQ(end.x, 10.0f);

  vrx::Scene empty;
  hit = true;
  EXPECT_FLOAT_EQ(empty.SweepSphere(Vector3(0.0f), Vector3(3.0f, 0.0f, 0.0f), 0.5f, 1, &hit, 2, nullptr, nullptr, 0).x,
                  3.0f);
  EXPECT_FALSE(hit);
}

// The wall's face is at x = 5: a sphere of radius 0.5 stops touching it, never behind its start.
TEST_F(SceneQueryTest, ASweepStopsAtAWallAndNeverGoesBehindItsStart) {
  AddWall(Vector3(5.5f, 0.0f, 0.0f), Vector3(1.0f, 4.0f, 4.0f));
  Ready();
  for (float fromX : {0.0f, 3.0f, 4.4f, 4.8f}) {
    bool hit = false;
    const Vector3 end = Sweep(Vector3(fromX, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f), &hit);
    SCOPED_TRACE(testing::Message() << "from " << fromX);
    EXPECT_TRUE(hit);
    EXPECT_LE(end.x, std::max(4.5f, fromX) + 1e-4f);
    EXPECT_GE(end.x, fromX - 1e-5f);
    if (fromX < 4.0f) {
      EXPECT_GT(end.x, 4.5f - 0.26f);  // within one step of the face
    }
    EXPECT_NEAR(end.y, 0.0f, 1e-5f);
  }
}

// The twelve triangles of the box [lo, hi], each facing out of it.
std::vector<collision_test::TriangleCorners> QueryBoxTriangles(const Vector3& lo, const Vector3& hi) {
  const float bounds[2][3] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
  std::vector<collision_test::TriangleCorners> out;
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      // The face's corners in turn round it; the order is flipped on the low side to face out.
      float corners[4][3];
      for (int i = 0; i < 4; ++i) {
        float* c = corners[side == 0 ? 3 - i : i];
        c[axis] = bounds[side][axis];
        c[(axis + 1) % 3] = bounds[(i == 1 || i == 2) ? 1 : 0][(axis + 1) % 3];
        c[(axis + 2) % 3] = bounds[i >= 2 ? 1 : 0][(axis + 2) % 3];
      }
      const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const auto& t : order) {
        const float* p = corners[t[0]];
        const float* q = corners[t[1]];
        const float* r = corners[t[2]];
        out.push_back(collision_test::TriangleCorners{p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2]});
      }
    }
  }
  return out;
}

// A wall two thick (x from 4 to 6, y from 0 to 2, z from -4 to 4) standing on a wide ground box,
// as a flat field map lays them out, swept at several heights and from both sides by a sphere of
// radius 0.5: one that meets the wall stops with its centre outside the face it comes at; one
// that passes over it reaches its target.
TEST_F(SceneQueryTest, ASweepAgainstAWallStopsBeforeItsFaceAtEveryHeight) {
  struct Case {
    Vector3 from;
    Vector3 to;
    bool hits;
  };
  const Case cases[] = {
      {Vector3(0.0f, 0.4f, 0.0f), Vector3(10.0f, 0.4f, 0.0f), true},  // grazing the ground
      {Vector3(0.0f, 1.0f, 0.0f), Vector3(10.0f, 1.0f, 0.0f), true},
      {Vector3(0.0f, 1.8f, 0.0f), Vector3(10.0f, 1.8f, 0.0f), true},
      {Vector3(0.0f, 2.3f, 0.0f), Vector3(10.0f, 2.3f, 0.0f), true},  // over the top edge
      {Vector3(10.0f, 1.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), true},
      {Vector3(10.0f, 1.9f, 1.0f), Vector3(0.0f, 1.9f, -1.0f), true},
      {Vector3(0.0f, 1.0f, -3.0f), Vector3(10.0f, 1.0f, 3.0f), true},
      {Vector3(0.0f, 2.6f, 0.0f), Vector3(10.0f, 2.6f, 0.0f), false},  // above it
      {Vector3(0.0f, 1.0f, 5.0f), Vector3(10.0f, 1.0f, 5.0f), false},  // beside it
  };
  const Vector3 lo(4.0f, 0.0f, -4.0f);
  const Vector3 hi(6.0f, 2.0f, 4.0f);
  vrx::collision::BVH tree;
  ASSERT_TRUE(collision_test::LoadMeshTree(QueryBoxTriangles(lo, hi), &tree));
  AddWall(Vector3(0.0f, -0.5f, 0.0f), Vector3(100.0f, 1.0f, 100.0f));  // the ground
  TestActor* box = AddWall((lo + hi) * 0.5f, hi - lo);
  for (bool mesh : {false, true}) {
    if (mesh) {
      // The same wall as a static mesh in place of the box.
      box->GetMainCollider()->flags |= Collider::kFlagDisabled;
      auto* actor = new TestActor();
      auto* collider = scene_test::OwnedCollider<vrx::MeshCollider>(actor, Collider::kCategoryStatic);
      collider->SetMesh(nullptr, &tree, nullptr);
      actor->SetMainCollider(collider);
      scene_test::Place(actor, Vector3(0.0f));
      scene_.AddActor(actor, vrx::kSceneAddNoNode);
    }
    Ready();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (mesh ? "mesh" : "box") << " from " << c.from.x << "," << c.from.y << ","
                                      << c.from.z << " to " << c.to.x << "," << c.to.y << "," << c.to.z);
      bool hit = !c.hits;
      const Vector3 end = Sweep(c.from, c.to, &hit);
      EXPECT_EQ(hit, c.hits);
      if (!c.hits) {
        EXPECT_NEAR(vmath::Length(end - c.to), 0.0f, 1e-5f);
        continue;
      }
      // The distance from the wall's box: at least the radius, and within a step of it.
      const Vector3 nearest = vrx::collision::MaxPerElem(lo, vrx::collision::MinPerElem(hi, end));
      const float gap = vmath::Length(end - nearest);
      EXPECT_GE(gap, 0.5f - 1e-3f);
      EXPECT_LE(gap, 0.5f + 0.26f);
    }
  }
}

// Actor rays pass over solids whose bounds they miss, but a mesh is tested where its matrix puts
// it now, though its bounds were taken where it stood at its last update.
TEST_F(SceneQueryTest, ActorRaysFindSolidsByTheirBoundsAndMeshesWhereTheirMatrixIs) {
  TestActor* sphere = AddSphereActor(Vector3(4.0f, 0.0f, 0.0f));
  vrx::collision::BVH tree;
  ASSERT_TRUE(collision_test::LoadMeshTree(QueryBoxTriangles(Vector3(-1.0f), Vector3(1.0f)), &tree));
  vmath::Matrix4 meshMatrix = vmath::Matrix4::Translation(Vector3(0.0f, 0.0f, 10.0f));
  auto* actor = new TestActor();
  auto* mesh = scene_test::OwnedCollider<vrx::MeshCollider>(actor, Collider::kCategoryActor);
  mesh->SetMesh(nullptr, &tree, &meshMatrix);
  actor->SetMainCollider(mesh);
  scene_test::Place(actor, Vector3(0.0f));
  scene_.AddActor(actor, vrx::kSceneAddNoNode);
  Ready();
  // The mesh moves away from where its bounds were taken.
  meshMatrix = vmath::Matrix4::Translation(Vector3(0.0f, 0.0f, -10.0f));

  struct Case {
    Vector3 from, to;
    std::vector<Collider*> expected;
  };
  const Case cases[] = {
      {Vector3(0.0f, 0.0f, 0.0f), Vector3(8.0f, 0.0f, 0.0f), {sphere->GetMainCollider()}},
      {Vector3(0.0f, 3.0f, 0.0f), Vector3(8.0f, 3.0f, 0.0f), {}},
      {Vector3(0.0f, 0.0f, -15.0f), Vector3(0.0f, 0.0f, -5.0f), {mesh}},
      {Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, 15.0f), {}},
  };
  for (const Case& c : cases) {
    const vrx::collision::Ray ray(c.from, c.to, scene_test::kGroup, 2);
    RecordingRayCallback callback;
    scene_.RayCast(ray, callback);
    SCOPED_TRACE(testing::Message() << "from " << c.from.x << "," << c.from.y << "," << c.from.z);
    EXPECT_EQ(callback.hits.size(), c.expected.size());
    for (Collider* collider : c.expected) EXPECT_EQ(callback.hits[collider], 1);
  }
}

TEST_F(SceneQueryTest, FiltersAndNoPushObstaclesDoNotStopASweep) {
  TestActor* wall = AddWall(Vector3(5.5f, 0.0f, 0.0f), Vector3(1.0f, 4.0f, 4.0f));
  Ready();
  bool hit = true;
  int offered = 0;
  const auto refuse = [&offered](Collider*, const HitResult&) { return ++offered < 0; };
  EXPECT_FLOAT_EQ(Sweep(Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f), &hit, refuse).x, 10.0f);
  EXPECT_FALSE(hit);
  EXPECT_GT(offered, 0);

  wall->GetMainCollider()->flags |= Collider::kFlagNoPush;
  hit = true;
  EXPECT_FLOAT_EQ(Sweep(Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f), &hit).x, 10.0f);
  EXPECT_FALSE(hit);
}

// Inside a long box every step meets it: the refusing filter is asked once per step.
TEST_F(SceneQueryTest, MaxStepsBoundsTheSteps) {
  AddWall(Vector3(5.0f, 0.0f, 0.0f), Vector3(20.0f, 4.0f, 4.0f));
  Ready();
  int offered = 0;
  const auto refuse = [&offered](Collider*, const HitResult&) { return ++offered < 0; };
  bool hit = true;
  Sweep(Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f), &hit, refuse, 5);
  EXPECT_EQ(offered, 5);
  offered = 0;
  Sweep(Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f), &hit, refuse, 0);
  EXPECT_GT(offered, 5);
}

TEST_F(SceneQueryTest, DegenerateSweepsAreAnsweredWithoutStepping) {
  AddWall(Vector3(5.5f, 0.0f, 0.0f), Vector3(1.0f, 4.0f, 4.0f));
  Ready();
  bool hit = true;
  EXPECT_FLOAT_EQ(Sweep(Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f), &hit, nullptr, 0, 0.0f).x, 10.0f);
  EXPECT_FALSE(hit);
  hit = true;
  EXPECT_FLOAT_EQ(Sweep(Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f), &hit, nullptr, 0, -1.0f).x, 10.0f);
  EXPECT_FALSE(hit);

  // Standing still: the start comes back, hit when the sphere stands in the wall.
  const auto accept = [](Collider*, const HitResult&) { return true; };
  hit = false;
  EXPECT_FLOAT_EQ(Sweep(Vector3(4.8f, 0.0f, 0.0f), Vector3(4.8f, 0.0f, 0.0f), &hit, accept).x, 4.8f);
  EXPECT_TRUE(hit);
  hit = true;
  EXPECT_FLOAT_EQ(Sweep(Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), &hit, accept).x, 1.0f);
  EXPECT_FALSE(hit);
}

TEST_F(SceneQueryTest, AnImmediateTestReportsTheWallAndTheActorWithTheirOwners) {
  TestActor* wall = AddWall(Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 4.0f, 4.0f));  // x from 0.5
  TestActor* actor = AddSphereActor(Vector3(-1.0f, 0.0f, 0.0f));
  AddSphereActor(Vector3(-10.0f, 0.0f, 0.0f));  // far away
  Ready();

  vrx::Transform probeTransform;
  vrx::SphereCollider probe;
  probe.radius = 0.6f;
  probe.mask = scene_test::kGroup;
  probe.transform = &probeTransform;
  probe.SetPosition(Vector3(0.0f));
  std::map<vrx::Actor*, int> reported;
  scene_.HitTestImmediately(&probe, &probe.bounds,
                            [&reported](vrx::Actor* owner, const HitResult&) { ++reported[owner]; });
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[wall], 1);
  EXPECT_EQ(reported[actor], 1);
}

// A cell whose actors are a wall: once the cell loads, its static collider answers the scene's
// queries; once it unloads, nothing does.
class WallGrid : public vrx::SceneGrid {
 public:
  using SceneGrid::SceneGrid;
  void RequestLoadImpl() override {
    auto* wall = new TestActor();
    auto* box = scene_test::OwnedCollider<vrx::BoxCollider>(wall, Collider::kCategoryStatic);
    box->size = Vector3(1.0f, 4.0f, 4.0f);
    wall->SetMainCollider(box);
    wall->SetScene(GetScene());
    wall->SetGridIndex(GetCellIndex());
    scene_test::Place(wall, Vector3(5.5f, 0.0f, 0.0f));
    AddActor(wall);
    LoadActors();
    Apply();
  }
};

class WallGridScene : public vrx::Scene {
 public:
  vrx::SceneGrid* CreateGrid(int32_t cell) override { return new WallGrid(this, cell); }
};

TEST(SceneGridQueryTest, ALoadedCellsStaticCollidersJoinTheSceneHierarchy) {
  WallGridScene scene;
  scene.GetGridCellRecords().Resize(1);
  scene.GetGridCellRecords()[0].workingBox = {Vector3(5.0f, -2.0f, -2.0f), Vector3(6.0f, 2.0f, 2.0f)};
  const vrx::collision::Ray ray(Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f), scene_test::kGroup, 1);
  RecordingRayCallback before;
  scene.RayCast(ray, before);
  EXPECT_TRUE(before.hits.empty());

  scene.UpdateGrids(vmath::Vector4(0.0f, 0.0f, 0.0f, 10.0f), 0);
  RecordingRayCallback loaded;
  scene.RayCast(ray, loaded);
  EXPECT_EQ(loaded.hits.size(), 1u);

  scene.UpdateGrids(vmath::Vector4(-50.0f, 0.0f, 0.0f, 10.0f), 0);
  RecordingRayCallback unloaded;
  scene.RayCast(ray, unloaded);
  EXPECT_TRUE(unloaded.hits.empty());
}

}  // namespace

}  // namespace scene_query_test
