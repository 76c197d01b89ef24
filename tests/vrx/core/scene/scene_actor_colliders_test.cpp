// The colliders of an actor's model instance in the scene's collision pass and queries, colliders
// switched by visibility, and the actor's collider helpers (bounds, standing capsule and cylinder).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/collision/collision_primitives.h"
#include "core/collision/collision_ray.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene.h"
#include "core/scene/scene_model_actor.h"
#include "platform/vectormath/vectormath.h"
#include "scene_collision_fixture.h"
#include "scene_file_fixture.h"
#include "tools/model_writer/model_writer_collision.h"
#include "tools/model_writer/model_writer_file.h"

namespace scene_actor_colliders_test {
namespace {

namespace mdl = tools::model;
using scene_test::kGroup;
using scene_test::OwnedCollider;
using scene_test::Place;
using vmath::Vector3;
using vrx::Collider;
using vrx::collision::HitResult;

// An actor with the base's visibility handling.
class PlainActor : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "PlainActor"; }
  uint32_t GetTypeHash() const override { return 1u; }
  uint32_t GetTypeId() const override { return scene_test::kTestTypeId; }
};

// Keeps each reported hit in the order of the calls, so a test can check both how many there were
// and which came first. The actor and collider pointers are borrowed and hold only while the scene
// keeps those objects.
class RecordingRay : public vrx::SceneRayCastCallback {
 public:
  void OnHit(vrx::Actor* actor, Collider* collider, const HitResult& hit) override {
    hits.push_back({actor, collider, hit.position});
  }
  struct Hit {
    vrx::Actor* actor;
    Collider* collider;
    Vector3 position;
  };
  std::vector<Hit> hits;
};

// Two square walls of collision triangles across the x axis, facing -x: the mesh "far" at x = 3
// first, then "near" at x = 2, each placed by a node of its own.
std::vector<uint8_t> WallModel() {
  mdl::ModelFile file;
  auto wall = [](const char* name, float x) {
    mdl::MeshRecord mesh;
    mesh.name = name;
    // The bounds are flat in x, with minimum equal to maximum, and span -2 to 2 in y and z,
    // exactly as the triangles do.
    mesh.boundsMin[0] = mesh.boundsMax[0] = x;
    mesh.boundsMin[1] = mesh.boundsMin[2] = -2.0f;
    mesh.boundsMax[1] = mesh.boundsMax[2] = 2.0f;
    // The two triangles share the diagonal from (-2, -2) to (2, 2) in y and z and fill the 4 by 4
    // square. Their corner order gives both a normal along -x, towards the origin where the rays
    // and movers start.
    mdl::BuildCollision({{x, -2, -2, x, -2, 2, x, 2, 2}, {x, -2, -2, x, 2, 2, x, 2, -2}}, &mesh);
    mesh.collisionFlags = kGroup;
    return mesh;
  };
  // The far wall comes first on purpose: a query that merely took the first collider would answer
  // x = 3 instead of 2. The meshIndex values below and NearWall() depend on this order.
  file.meshes = {wall("far", 3.0f), wall("near", 2.0f)};
  mdl::NodeRecord root;
  root.name = "root";
  // Children are positions in file.nodes, where root is 0, so this list must change along with the
  // order in which the nodes are stored below.
  root.children = {1, 2};
  mdl::NodeRecord far;
  far.name = "far";
  far.kind = vrx::DAGNode::kKindMesh;
  far.meshIndex = 0;
  // Copying the far node carries over its mesh kind; the name and mesh index have to be replaced,
  // or both nodes would show the far wall.
  mdl::NodeRecord near = far;
  near.name = "near";
  near.meshIndex = 1;
  file.nodes = {root, far, near};
  return mdl::WriteModelFile(file, mdl::FileDamage::None);
}

// Loads a scene from written files whose single actor gets its colliders from the wall model
// alone, then lets each test add movers or run queries against it.
class ModelCollidersTest : public scene_test::SceneFileFixture {
 protected:
  void SetUp() override {
    SceneFileFixture::SetUp();
    WriteFile("asset/common/model/wall.mdl", WallModel());
    WriteScene("walls", R"({"Actor": [{"id": 1, "type": "Basic", "model_path": "wall"}]})");
    ASSERT_TRUE(scene_.Load("scene/walls.json"));
    // The cast relies on the "Basic" type in the JSON above, and index 0 on that file listing one
    // actor.
    basic_ = static_cast<vrx::BasicActor*>(scene_.GetActors()[0]);
    // One collider per wall is a precondition of NearWall(), which reads index 1; a failed
    // assertion here keeps the test body from running.
    ASSERT_EQ(basic_->GetModelColliders().GetCount(), 2u);
    ASSERT_EQ(basic_->GetMainCollider(), nullptr);
  }
  void TearDown() override {
    scene_.Cleanup();
    SceneFileFixture::TearDown();
  }

  // Places the sphere before adding it, so its first collision pass starts from the given
  // position. The radius is left at the collider's default.
  PlainActor* AddSphere(const Vector3& position) {
    auto* actor = new PlainActor();
    actor->SetMainCollider(OwnedCollider<vrx::SphereCollider>(actor, Collider::kCategoryActor));
    Place(actor, position);
    scene_.AddActor(actor, vrx::kSceneAddNoNode);
    return actor;
  }

  Collider* NearWall() const { return basic_->GetModelColliders()[1]; }

  vrx::Scene scene_;
  vrx::BasicActor* basic_ = nullptr;
};

TEST_F(ModelCollidersTest, AMeshColliderStopsAMoverAndSortsAfterTheOtherActors) {
  PlainActor* mover = AddSphere(Vector3(0.0f, 0.0f, 0.0f));
  mover->GetTransform()->position = Vector3(2.2f, 0.0f, 0.0f);  // through the near wall this frame
  scene_.Update(0.0f);
  const float x = mover->GetTransform()->position.x;
  // Contact puts the centre at 2 - 0.5 = 1.5. The window tolerates a small gap or overlap, yet
  // rules out both the unblocked 2.2 and a sphere that never moved.
  EXPECT_GT(x, 1.3f);
  EXPECT_LT(x, 1.55f);  // the sphere of radius 0.5 stops at the wall at x = 2

  // An actor that shows a model and has no main collider comes after every other actor.
  const vrx::Array<vrx::Actor*>& listed = scene_.GetCollisionActors();
  ASSERT_EQ(listed.GetCount(), 2u);
  EXPECT_EQ(listed[0], mover);
  // The model actor was loaded before the mover was added, so its last place cannot come from the
  // order of insertion.
  EXPECT_EQ(listed[1], basic_);
}

TEST_F(ModelCollidersTest, RaysMeetOnlyTheNearestModelColliderAndSweepsStopAtTheMesh) {
  scene_.Update(0.0f);
  RecordingRay ray;
  scene_.RayCast(vrx::collision::Ray(Vector3(0.0f, 0.0f, 0.0f), Vector3(5.0f, 0.0f, 0.0f), kGroup, 4), ray);
  ASSERT_EQ(ray.hits.size(), 1u);  // both walls are crossed; the nearer one is reported
  EXPECT_EQ(ray.hits[0].actor, basic_);
  EXPECT_EQ(ray.hits[0].collider, NearWall());
  EXPECT_NEAR(ray.hits[0].position.x, 2.0f, 1e-4f);

  bool hit = false;
  // The swept sphere has the mover's radius, so it must stop in the same window around x = 1.5,
  // although its path runs on to 5.
  const Vector3 reached = scene_.SweepSphere(Vector3(0.0f, 0.0f, 0.0f), Vector3(5.0f, 0.0f, 0.0f), 0.5f, kGroup, &hit,
                                             2, nullptr, nullptr, 0);
  EXPECT_TRUE(hit);
  EXPECT_GT(reached.x, 1.3f);
  EXPECT_LT(reached.x, 1.55f);

  // The box straddles the flat near wall by 0.1 on each side and ends 0.9 short of the far one, so
  // exactly one collider can overlap it.
  const vrx::collision::AABB box{Vector3(1.9f, -0.1f, -0.1f), Vector3(2.1f, 0.1f, 0.1f)};
  vrx::Array<Collider*> found;
  scene_.GatherDynamicActorColliders(found, &box);
  ASSERT_EQ(found.GetCount(), 1u);
  EXPECT_EQ(found[0], NearWall());
}

TEST_F(ModelCollidersTest, StaticModelCollidersJoinTheStaticHierarchy) {
  // The category changes before the pass and BuildBVH, so the hierarchy is built with both walls
  // already static.
  for (Collider* collider : basic_->GetModelColliders()) collider->category = Collider::kCategoryStatic;
  scene_.Update(0.0f);
  scene_.BuildBVH();
  RecordingRay ray;
  // The ray ends at 2.5, between the walls, so the single hit does not depend on choosing the
  // nearer of two.
  scene_.RayCast(vrx::collision::Ray(Vector3(0.0f, 0.0f, 0.0f), Vector3(2.5f, 0.0f, 0.0f), kGroup, 1), ray);
  ASSERT_EQ(ray.hits.size(), 1u);
  EXPECT_EQ(ray.hits[0].collider, NearWall());
  EXPECT_EQ(ray.hits[0].actor, basic_);
}

TEST_F(ModelCollidersTest, BoundsTakeInTheModelsColliderBoxAndReleaseForgetsTheInstance) {
  scene_.Update(0.0f);
  vrx::collision::AABB box;
  // The box starts empty, so the result is the model's extent alone: the minimum x comes from the
  // near wall and the maximum from the far one.
  ASSERT_TRUE(basic_->ExpandBounds(box));
  EXPECT_FLOAT_EQ(box.min.x, 2.0f);
  EXPECT_FLOAT_EQ(box.max.x, 3.0f);
  EXPECT_FLOAT_EQ(box.min.y, -2.0f);

  // The actor itself stays in the scene, and asking for its model colliders must still work,
  // giving an empty list once the instance is gone.
  basic_->ReleaseColliders();
  EXPECT_EQ(basic_->GetModelInstance(), nullptr);
  EXPECT_TRUE(basic_->GetModelColliders().IsEmpty());
}

// Hiding an actor in any of the three ways takes its colliders out of the pass and the rays, and
// showing it again puts them back.
TEST(ActorVisibilityCollidersTest, AHiddenWallNeitherBlocksNorAnswersRays) {
  struct Case {
    const char* name;
    void (*hide)(vrx::Actor*);
    void (*show)(vrx::Actor*);
  };
  // ChangeFlags takes the bits to set first and the bits to clear second, so each show entry swaps
  // the arguments of its hide entry.
  const Case cases[] = {
      {"hidden", [](vrx::Actor* a) { a->SetHidden(1); }, [](vrx::Actor* a) { a->SetHidden(0); }},
      {"no collision", [](vrx::Actor* a) { a->ChangeFlags(vrx::kActorNoCollide, 0); },
       [](vrx::Actor* a) { a->ChangeFlags(0, vrx::kActorNoCollide); }},
      {"collide bit clear", [](vrx::Actor* a) { a->ChangeFlags(0, vrx::kActorCollide); },
       [](vrx::Actor* a) { a->ChangeFlags(vrx::kActorCollide, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrx::Scene scene;
    auto* wall = new PlainActor();
    auto* box = OwnedCollider<vrx::BoxCollider>(wall, Collider::kCategoryStatic);
    box->size = Vector3(1.0f, 4.0f, 4.0f);  // x from 0.5 to 1.5
    wall->SetMainCollider(box);
    auto* extra = OwnedCollider<vrx::SphereCollider>(wall, Collider::kCategoryStatic);
    // The extra sphere sits at the wall's own position, so a ray along the x axis crosses it as
    // well as the box.
    wall->AddExtraCollider(extra);
    Place(wall, Vector3(1.0f, 0.0f, 0.0f));
    scene.AddActor(wall, vrx::kSceneAddNoNode);
    // The hierarchy is built once, while the wall is visible, and not again after hiding or
    // showing. The disabled flag therefore has to take effect on colliders already in it.
    scene.BuildBVH();
    auto* mover = new PlainActor();
    mover->SetMainCollider(OwnedCollider<vrx::SphereCollider>(mover, Collider::kCategoryActor));
    Place(mover, Vector3(-1.0f, 0.0f, 0.0f));
    scene.AddActor(mover, vrx::kSceneAddNoNode);

    // The old flags are read before the change because OnVisibilityChanged, called by hand here,
    // takes both the old and the new value.
    const uint32_t before = wall->GetFlags();
    c.hide(wall);
    wall->OnVisibilityChanged(before, wall->GetFlags());
    EXPECT_NE(box->flags & Collider::kFlagDisabled, 0u);
    EXPECT_NE(extra->flags & Collider::kFlagDisabled, 0u);
    mover->GetTransform()->position = Vector3(3.0f, 0.0f, 0.0f);
    scene.Update(0.0f);
    EXPECT_NEAR(mover->GetTransform()->position.x, 3.0f, 1e-5f);
    RecordingRay ray;
    scene.RayCast(vrx::collision::Ray(Vector3(-1.0f, 0.0f, 0.0f), Vector3(3.0f, 0.0f, 0.0f), kGroup, 1), ray);
    EXPECT_TRUE(ray.hits.empty());

    const uint32_t hiddenFlags = wall->GetFlags();
    c.show(wall);
    wall->OnVisibilityChanged(hiddenFlags, wall->GetFlags());
    EXPECT_EQ(box->flags & Collider::kFlagDisabled, 0u);
    scene.RayCast(vrx::collision::Ray(Vector3(-1.0f, 0.0f, 0.0f), Vector3(3.0f, 0.0f, 0.0f), kGroup, 1), ray);
    // A main and an extra collider are each reported, unlike a model's colliders, of which a ray
    // reports only the nearest.
    EXPECT_EQ(ray.hits.size(), 2u);  // the box and the extra sphere
    // The mover ended the hidden half at x = 3. Without placing it back at -1, the next move would
    // start beyond the wall and never cross it.
    Place(mover, Vector3(-1.0f, 0.0f, 0.0f));
    mover->GetTransform()->position = Vector3(3.0f, 0.0f, 0.0f);
    scene.Update(0.0f);
    // The box face is at x = 0.5, so a sphere of radius 0.5 stops with its centre near 0.
    EXPECT_LT(mover->GetTransform()->position.x, 0.1f);
    scene.Cleanup();
  }
}

// A mover moved while hidden is shown where it stands, not swept from where it was hidden.
TEST(ActorVisibilityCollidersTest, AReShownMoverDoesNotSweepFromAStalePosition) {
  vrx::Scene scene;
  auto* wall = new PlainActor();
  auto* box = OwnedCollider<vrx::BoxCollider>(wall, Collider::kCategoryStatic);
  box->size = Vector3(1.0f, 4.0f, 4.0f);
  wall->SetMainCollider(box);
  Place(wall, Vector3(1.0f, 0.0f, 0.0f));
  scene.AddActor(wall, vrx::kSceneAddNoNode);
  scene.BuildBVH();
  auto* mover = new PlainActor();
  Collider* sphere = OwnedCollider<vrx::SphereCollider>(mover, Collider::kCategoryActor);
  mover->SetMainCollider(sphere);
  Place(mover, Vector3(-1.0f, 0.0f, 0.0f));
  scene.AddActor(mover, vrx::kSceneAddNoNode);

  mover->SetHidden(1);
  // Old and new flags are passed as the same value, yet the collider must still be disabled: the
  // outcome may not hinge on a difference between the two arguments.
  mover->OnVisibilityChanged(mover->GetFlags(), mover->GetFlags());
  EXPECT_NE(sphere->flags & Collider::kFlagDisabled, 0u);
  mover->GetTransform()->position = Vector3(3.0f, 0.0f, 0.0f);  // carried past the wall while hidden
  mover->SetHidden(0);
  mover->OnVisibilityChanged(mover->GetFlags(), mover->GetFlags());
  EXPECT_EQ(sphere->flags & Collider::kFlagDisabled, 0u);
  // Showing the actor must bring the previous position up to the current one. Had it stayed at -1,
  // the next pass would sweep from there to 3 and stop the sphere at the wall near x = 0.
  EXPECT_FLOAT_EQ(mover->GetTransform()->previousPosition.x, 3.0f);
  scene.Update(0.0f);
  EXPECT_NEAR(mover->GetTransform()->position.x, 3.0f, 1e-5f);
  scene.Cleanup();
}

TEST(ActorStandingCollidersTest, CapsulesAndCylindersStandOnTheirOffset) {
  struct Case {
    bool capsule;
    float radius;
    float height;
    float lift;
  };
  // The lift is half the height, but for a capsule no less than its radius: radius 1 and height 1
  // give 1, while the cylinder of the same size gives 0.5.
  const Case cases[] = {{true, 0.5f, 2.0f, 1.0f}, {true, 1.0f, 1.0f, 1.0f}, {false, 1.0f, 1.0f, 0.5f},
                        {false, 0.25f, 3.0f, 1.5f}};
  PlainActor actor;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.capsule ? "capsule " : "cylinder ") << c.radius << " " << c.height);
    const Vector3 offset(1.0f, 2.0f, 3.0f);
    // The cast gives both branches the common type Collider*, since the two helpers return
    // different pointer types.
    Collider* made = c.capsule ? static_cast<Collider*>(actor.CreateCapsuleCollider(c.radius, c.height, offset, 4, 8))
                               : actor.CreateCylinderCollider(c.radius, c.height, offset, 4, 8);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, c.capsule ? Collider::kKindCapsule : Collider::kKindCylinder);
    EXPECT_EQ(made->group, 4u);
    EXPECT_EQ(made->mask, 8u);
    EXPECT_EQ(made->owner, &actor);
    EXPECT_EQ(made->ownerKind, Collider::kOwnerActor);
    EXPECT_EQ(made->transform, actor.GetTransform());
    EXPECT_FLOAT_EQ(made->localMatrix.col[3].x, 1.0f);
    // The offset marks the foot, and only y is raised: the first case expects 2 + 1 = 3.
    EXPECT_FLOAT_EQ(made->localMatrix.col[3].y, 2.0f + c.lift);
    EXPECT_FLOAT_EQ(made->localMatrix.col[3].z, 3.0f);
    // The helpers do not attach what they make, so the caller deletes it. The actor thus ends the
    // loop without colliders, which the bounds check below relies on.
    delete made;
  }
  vrx::collision::AABB box;
  // With nothing to add, ExpandBounds returns false and leaves the box empty.
  EXPECT_FALSE(actor.ExpandBounds(box));
  EXPECT_TRUE(box.IsEmpty());
}

}  // namespace
}  // namespace scene_actor_colliders_test
