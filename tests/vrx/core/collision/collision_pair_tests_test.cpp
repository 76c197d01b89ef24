// The collider pair test: filtering, the push order, the normal's direction and flattening, and
// the pair table over every kind.
#include "core/collision/collision_pair_tests.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/math/vrx_transform.h"
#include "support/output_capture.h"
#include "vrx/core/collision/collision_test_mesh.h"
#include "vrx/core/collision/collision_test_shapes.h"

namespace collision_test {
namespace {

using test::Near;
using vrx::BoxCollider;
using vrx::CapsuleCollider;
using vrx::Collider;
using vrx::CylinderCollider;
using vrx::MeshCollider;
using vrx::PlaneCollider;
using vrx::SphereCollider;
using vrx::Transform;
using vrx::collision::HitTestColliders;

// Makes colliders that collide with everything, each following a transform of its own.
class PairTest : public testing::Test {
 protected:
  // The fixture owns both objects through unique_ptr, so the returned reference and the collider's
  // transform pointer stay valid while the vectors grow, until the lists are cleared or the
  // fixture ends.
  template <typename T>
  T& Make(const Vector3& position, uint32_t category = Collider::kCategoryActor) {
    auto transform = std::make_unique<Transform>();
    transform->position = position;
    transform->previousPosition = position;
    // The world matrix has to be current before the collider's Update below, since the collider
    // follows this transform.
    transform->UpdateWorldMatrix(nullptr, true);
    auto collider = std::make_unique<T>();
    collider->transform = transform.get();
    collider->category = category;
    // Group 1 against mask 1 lets any two colliders made here pass the group filter until a test
    // changes them.
    collider->group = 1;
    collider->mask = 1;
    collider->Update();
    T& result = *collider;
    transforms_.push_back(std::move(transform));
    colliders_.push_back(std::move(collider));
    return result;
  }

  // A collider of the kind, sized about 1 around the origin.
  Collider& MakeKind(uint32_t kind, const Vector3& position) {
    // Apart from the mesh, which gets the no-push category, the kinds keep the default actor
    // category. The default label serves the cylinder.
    switch (kind) {
      case Collider::kKindSphere:
        return Make<SphereCollider>(position);
      case Collider::kKindBox:
        return Make<BoxCollider>(position);
      case Collider::kKindCapsule:
        return Make<CapsuleCollider>(position);
      case Collider::kKindMesh:
        return MakeMesh(position);
      case Collider::kKindPlane:
        return Make<PlaneCollider>(position);
      default:
        return Make<CylinderCollider>(position);
    }
  }

  // A mesh collider over the floor square [-2, 2]^2 at height z of `position`, facing +z, placed
  // by its transform's world matrix; category 2, as model meshes are.
  MeshCollider& MakeMesh(const Vector3& position) {
    // The tree is loaded on first use and then shared by all mesh colliders of the test. A failure
    // is reported with EXPECT because gtest's fatal assertions need a function returning void.
    if (floor_.IsEmpty()) {
      EXPECT_TRUE(LoadMeshTree(FloorSquare(), &floor_));
    }
    MeshCollider& mesh = Make<MeshCollider>(position, Collider::kCategoryNoPush);
    // The matrix is handed over by address, so the transform must outlive the collider's use of
    // it. Make already ran Update, but before the mesh was set, so Update runs again.
    mesh.SetMesh(nullptr, &floor_, &mesh.transform->worldMatrix);
    mesh.Update();
    return mesh;
  }

  // Members are destroyed in reverse order: the colliders go first, then the transforms and the
  // tree they point to.
  vrx::collision::BVH floor_;
  std::vector<std::unique_ptr<Transform>> transforms_;
  std::vector<std::unique_ptr<Collider>> colliders_;
};

TEST_F(PairTest, FiltersComeFirst) {
  SphereCollider& a = Make<SphereCollider>(Vector3(0.0f));
  SphereCollider& b = Make<SphereCollider>(Vector3(0.5f, 0.0f, 0.0f));
  HitResult hit;
  // The unfiltered pair hits, centres 0.5 apart with radii adding up to 1, so each refusal below
  // comes from the one setting changed.
  ASSERT_TRUE(HitTestColliders(&hit, &a, &b, true));

  b.flags = Collider::kFlagDisabled;
  EXPECT_FALSE(HitTestColliders(&hit, &a, &b, true));
  EXPECT_FALSE(HitTestColliders(&hit, &b, &a, true));
  b.flags = 0;

  // Neither of two static colliders could be moved, so the pair is refused although the spheres
  // overlap.
  a.category = b.category = Collider::kCategoryStatic;
  EXPECT_FALSE(HitTestColliders(&hit, &a, &b, true));
  a.category = b.category = Collider::kCategoryActor;

  a.flags = b.flags = Collider::kFlagKeepInside;
  EXPECT_FALSE(HitTestColliders(&hit, &a, &b, true));
  a.flags = b.flags = 0;

  // One direction of group and mask is enough.
  a.group = 1;
  // Now a's group 1 meets b's mask 1, while b's group 0 meets a's mask 0. The one match carries
  // the pair in both argument orders.
  a.mask = 0;
  b.group = 0;
  b.mask = 1;
  EXPECT_TRUE(HitTestColliders(&hit, &a, &b, true));
  EXPECT_TRUE(HitTestColliders(&hit, &b, &a, true));
  // Group 1 and mask 2 share no bit and the other direction is still zero, so nothing matches.
  b.mask = 2;
  EXPECT_FALSE(HitTestColliders(&hit, &a, &b, true));
}

TEST_F(PairTest, BoundsAreComparedOnlyWhenAsked) {
  SphereCollider& a = Make<SphereCollider>(Vector3(0.0f));
  SphereCollider& b = Make<SphereCollider>(Vector3(0.5f, 0.0f, 0.0f));
  // Written directly, without Update, so the box disagrees with the sphere, which still overlaps
  // a. Only the bounds check can then turn the pair down.
  b.bounds = {Vector3(5.0f), Vector3(6.0f)};  // stale bounds apart from a's
  HitResult hit;
  EXPECT_FALSE(HitTestColliders(&hit, &a, &b, true));
  EXPECT_TRUE(HitTestColliders(&hit, &a, &b, false));
  // A flat box skips the check.
  b.bounds = {Vector3(5.0f), Vector3(6.0f, 6.0f, 5.0f)};
  EXPECT_TRUE(HitTestColliders(&hit, &a, &b, true));
  // A sphere against a plane collider, whose bounds stay empty, is still tested.
  PlaneCollider& floor = Make<PlaneCollider>(Vector3(0.0f, 0.3f, 0.0f), Collider::kCategoryStatic);
  // The plane lies at y = 0.3 and the sphere reaches down to y = -0.5, so the shapes meet.
  // Comparing the plane's empty bounds would lose this contact.
  EXPECT_TRUE(HitTestColliders(&hit, &a, &floor, true));
}

TEST_F(PairTest, TheLowerPriorityIsPushedWhicheverOrder) {
  SphereCollider& low = Make<SphereCollider>(Vector3(0.0f));
  SphereCollider& high = Make<SphereCollider>(Vector3(0.6f, 0.0f, 0.0f));
  // Priority starts at 0, so 300 makes this one the obstacle in either argument order.
  high.priority = 300;
  HitResult hit;
  ASSERT_TRUE(HitTestColliders(&hit, &low, &high, true));
  // In the record otherCollider is the one to push and collider is the obstacle; swapped says
  // whether these roles are reversed against the argument order.
  EXPECT_EQ(hit.otherCollider, &low);
  EXPECT_EQ(hit.collider, &high);
  EXPECT_FALSE(hit.swapped);
  EXPECT_TRUE(Near(hit.normal, -Vector3::XAxis()));  // low moves away from high
  // Radii 0.5 + 0.5 less the distance 0.6 leave 0.4.
  EXPECT_NEAR(hit.depth, 0.4f, 1e-5f);

  hit = HitResult();
  ASSERT_TRUE(HitTestColliders(&hit, &high, &low, true));
  EXPECT_EQ(hit.otherCollider, &low);
  EXPECT_TRUE(hit.swapped);
  // The normal follows the pushed collider, not the first argument, so it is the same as in the
  // call above.
  EXPECT_TRUE(Near(hit.normal, -Vector3::XAxis()));
  EXPECT_TRUE(Near(hit.contactNormal, -Vector3::XAxis()));

  // Equal priorities: the first given is pushed.
  high.priority = 0;
  hit = HitResult();
  ASSERT_TRUE(HitTestColliders(&hit, &high, &low, true));
  EXPECT_EQ(hit.otherCollider, &high);
  EXPECT_FALSE(hit.swapped);
}

TEST_F(PairTest, AnActorIsPushedOutOfStaticCollision) {
  // The sphere's lowest point is at y = 0.4 and the top of the unit box at 0.5, so the way out is
  // up.
  SphereCollider& actor = Make<SphereCollider>(Vector3(0.0f, 0.9f, 0.0f));
  BoxCollider& wall = Make<BoxCollider>(Vector3(0.0f), Collider::kCategoryStatic);
  HitResult hit;
  ASSERT_TRUE(HitTestColliders(&hit, &actor, &wall, true));
  EXPECT_EQ(hit.otherCollider, &actor);
  EXPECT_FALSE(hit.swapped);
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));

  hit = HitResult();
  // Priorities are equal, which alone would push the first argument. The static category overrules
  // that, and the roles are swapped.
  ASSERT_TRUE(HitTestColliders(&hit, &wall, &actor, true));
  EXPECT_EQ(hit.otherCollider, &actor);
  EXPECT_EQ(hit.collider, &wall);
  EXPECT_TRUE(hit.swapped);
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));

  // A model-mesh category collider (never pushed) against a static one: the static one is
  // the obstacle, so the category-2 collider is reported as the one to push.
  actor.category = Collider::kCategoryNoPush;
  hit = HitResult();
  ASSERT_TRUE(HitTestColliders(&hit, &wall, &actor, true));
  EXPECT_EQ(hit.otherCollider, &actor);
  EXPECT_TRUE(hit.swapped);
}

TEST_F(PairTest, AReusedRecordLosesAStaleSwap) {
  SphereCollider& a = Make<SphereCollider>(Vector3(0.0f));
  SphereCollider& b = Make<SphereCollider>(Vector3(0.5f, 0.0f, 0.0f));
  HitResult hit;
  // The pair test has to write false as well as true here; a leftover true would make a reader of
  // the record take the roles the wrong way round.
  hit.swapped = true;
  ASSERT_TRUE(HitTestColliders(&hit, &a, &b, true));
  EXPECT_FALSE(hit.swapped);
  EXPECT_EQ(hit.otherCollider, &a);
}

TEST_F(PairTest, CoincidentSpheresLeaveUpwardByTheSecondRadius) {
  SphereCollider& a = Make<SphereCollider>(Vector3(1.0f));
  SphereCollider& b = Make<SphereCollider>(Vector3(1.0f));
  // The radii differ so that the expected depth can only be the second one: 0.75, not a's 0.5 or
  // the sum 1.25.
  b.radius = 0.75f;
  b.Update();
  HitResult hit;
  ASSERT_TRUE(HitTestColliders(&hit, &a, &b, true));
  // Equal centres give no direction between them, so a fixed one, +z, stands in and the normal
  // stays unit length.
  EXPECT_TRUE(Near(hit.normal, Vector3::ZAxis()));
  EXPECT_FLOAT_EQ(hit.depth, 0.75f);
  EXPECT_TRUE(Near(hit.position, Vector3(1.0f)));
}

TEST_F(PairTest, SpherePlaneBoundsAHalfSpace) {
  PlaneCollider& floor = Make<PlaneCollider>(Vector3(0.0f), Collider::kCategoryStatic);
  SphereCollider& deep = Make<SphereCollider>(Vector3(0.0f, -3.0f, 0.0f));
  HitResult hit;
  ASSERT_TRUE(HitTestColliders(&hit, &deep, &floor, true));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  // The centre is 3 below the plane, and the radius 0.5 comes on top. The sphere is pushed up
  // through the plane however deep it lies.
  EXPECT_FLOAT_EQ(hit.depth, 3.5f);
  // The contact is the sphere's centre projected onto the plane.
  EXPECT_TRUE(Near(hit.position, Vector3(0.0f)));
  SphereCollider& above = Make<SphereCollider>(Vector3(0.0f, 0.5f, 0.0f));
  EXPECT_FALSE(HitTestColliders(&hit, &above, &floor, true));  // touching is no contact
}

TEST_F(PairTest, HorizontalPushFlattensTheNormalButKeepsTheDepth) {
  PlaneCollider& floor = Make<PlaneCollider>(Vector3(0.0f), Collider::kCategoryStatic);
  SphereCollider& resting = Make<SphereCollider>(Vector3(0.0f, 0.4f, 0.0f));
  resting.flags = Collider::kFlagHorizontalPush;
  HitResult hit;
  // The static floor comes first, so resting is the one pushed and its flag decides about
  // flattening.
  ASSERT_TRUE(HitTestColliders(&hit, &floor, &resting, true));
  // A straight upward normal has no horizontal part left and becomes the zero vector, not a NaN
  // from normalising it. Code that moves by normal times depth then moves nothing, while
  // contactNormal keeps the real direction.
  EXPECT_TRUE(Near(hit.normal, Vector3(0.0f)));
  EXPECT_NEAR(hit.depth, 0.1f, 1e-5f);
  EXPECT_TRUE(Near(hit.contactNormal, Vector3::YAxis()));

  // A slanted normal keeps its horizontal direction at unit length.
  SphereCollider& ball = Make<SphereCollider>(Vector3(0.0f));
  SphereCollider& pushed = Make<SphereCollider>(Vector3(0.3f, 0.3f, 0.0f));
  pushed.flags = Collider::kFlagHorizontalPush;
  ball.priority = 1;
  hit = HitResult();
  ASSERT_TRUE(HitTestColliders(&hit, &pushed, &ball, true));
  // The direction between the centres is (0.707, 0.707, 0). Dropping y leaves length 0.707, and
  // normalising again brings it back to 1.
  EXPECT_TRUE(Near(hit.normal, Vector3::XAxis()));
}

TEST_F(PairTest, MirroredEntriesTurnTheNormal) {
  SphereCollider& sphere = Make<SphereCollider>(Vector3(0.0f, 0.9f, 0.0f));
  BoxCollider& box = Make<BoxCollider>(Vector3(0.0f));
  HitResult forward;
  HitResult backward;
  // The table is indexed by first kind times 6 plus second kind, with sphere 0 and box 1. Calling
  // an entry directly bypasses the filters and the push order, so the normal is the way the first
  // argument moves.
  ASSERT_TRUE(vrx::collision::PairTestTable[0 * 6 + 1](&forward, &sphere, &box));
  ASSERT_TRUE(vrx::collision::PairTestTable[1 * 6 + 0](&backward, &box, &sphere));
  EXPECT_TRUE(Near(forward.normal, -backward.normal));
  EXPECT_TRUE(Near(forward.position, backward.position));
  EXPECT_FLOAT_EQ(forward.depth, backward.depth);

  // The keep-inside choice follows the box, in either order.
  box.flags = Collider::kFlagKeepInside;
  SphereCollider& inside = Make<SphereCollider>(Vector3(0.0f));
  // A radius of 0.1 at the centre fits well within the unit box, so a keep-inside box has nothing
  // to report.
  inside.radius = 0.1f;
  inside.Update();
  EXPECT_FALSE(vrx::collision::PairTestTable[0 * 6 + 1](&forward, &inside, &box));
  EXPECT_FALSE(vrx::collision::PairTestTable[1 * 6 + 0](&backward, &box, &inside));
  // The sphere at y = 0.9 sticks out of the box. With the box first, the normal gives the box's
  // move, upwards until it holds the sphere.
  ASSERT_TRUE(vrx::collision::PairTestTable[1 * 6 + 0](&backward, &box, &sphere));
  EXPECT_TRUE(Near(backward.normal, Vector3::YAxis()));  // the box moves towards the sphere
}

TEST_F(PairTest, KeepInsideCylindersHoldCapsulesAndCylinders) {
  CylinderCollider& area = Make<CylinderCollider>(Vector3(0.0f), Collider::kCategoryNoPush);
  // Radius 2 and height 4 leave the body ample room at the caps, so only the side wall can be
  // crossed.
  area.radius = 2.0f;
  area.height = 4.0f;
  area.flags = Collider::kFlagKeepInside;
  area.Update();
  CylinderCollider& body = Make<CylinderCollider>(Vector3(1.8f, 0.0f, 0.0f));
  HitResult hit;
  ASSERT_TRUE(HitTestColliders(&hit, &body, &area, true));
  EXPECT_EQ(hit.otherCollider, &body);
  EXPECT_TRUE(Near(hit.normal, -Vector3::XAxis()));
  // The body reaches from its centre at 1.8 out to 2.3, which is 0.3 past the wall at 2.
  EXPECT_NEAR(hit.depth, 0.3f, 1e-5f);
  hit = HitResult();
  ASSERT_TRUE(HitTestColliders(&hit, &area, &body, true));
  // The area has the no-push category, so the body is pushed inwards although it is the second
  // argument.
  EXPECT_EQ(hit.otherCollider, &body);
  EXPECT_TRUE(Near(hit.normal, -Vector3::XAxis()));

  CapsuleCollider& capsule = Make<CapsuleCollider>(Vector3(0.0f, 0.0f, 1.8f));
  hit = HitResult();
  ASSERT_TRUE(HitTestColliders(&hit, &capsule, &area, true));
  EXPECT_TRUE(Near(hit.normal, -Vector3::ZAxis()));
}

TEST_F(PairTest, PlanesMeetOnlySpheresAndMeshesNeverMeetMeshes) {
  test::OutputCapture capture;
  for (uint32_t other = 0; other < Collider::kKindCount; ++other) {
    Collider& plane = MakeKind(Collider::kKindPlane, Vector3(0.0f));
    Collider& shape = MakeKind(other, Vector3(0.0f));
    HitResult hit;
    const bool expected = other == Collider::kKindSphere;
    // Bounds are left out so that a refusal comes from the pair of kinds and not from the plane's
    // empty box.
    EXPECT_EQ(HitTestColliders(&hit, &plane, &shape, false), expected) << other;
    EXPECT_EQ(HitTestColliders(&hit, &shape, &plane, false), expected) << other;
  }
  Collider& a = MakeKind(Collider::kKindMesh, Vector3(0.0f));
  Collider& b = MakeKind(Collider::kKindMesh, Vector3(0.0f));
  HitResult hit;
  // Both meshes share one tree and one place, so even fully coincident triangles give no hit.
  EXPECT_FALSE(HitTestColliders(&hit, &a, &b, false));
}

TEST_F(PairTest, ShapesOnAMeshArePushedOffIt) {
  MeshCollider& mesh = MakeMesh(Vector3(0.0f, 0.0f, 1.0f));
  // The pointer is a marker only: this test compares its address with the one in the record and
  // does not read through it.
  auto* instance = reinterpret_cast<vrx::MeshInstance*>(&mesh);  // only named in reports
  mesh.meshInstance = instance;
  struct Case {
    Collider* shape;
    float depth;
  };
  // At (1, -1) each shape stands over a single floor triangle, since the seam along x = y is about
  // 1.41 away. The sphere's lowest point is 1.3 - 0.5 = 0.8, hence 0.2 below the floor at z = 1.
  SphereCollider& sphere = Make<SphereCollider>(Vector3(1.0f, -1.0f, 1.3f));
  BoxCollider& box = Make<BoxCollider>(Vector3(1.0f, -1.0f, 1.3f));
  CapsuleCollider& capsule = Make<CapsuleCollider>(Vector3(1.0f, -1.0f, 1.8f));
  capsule.axis = vrx::kAxisZ;
  // Height counts the round ends: half of 2 less the radius 0.5 puts the end sphere's centre 0.5
  // below 1.8.
  capsule.height = 2.0f;
  capsule.Update();  // lower end sphere at 1.3
  CylinderCollider& cylinder = Make<CylinderCollider>(Vector3(1.0f, -1.0f, 1.45f));
  cylinder.axis = vrx::kAxisZ;
  cylinder.Update();  // bottom cap at 0.95
  const Case cases[] = {{&sphere, 0.2f}, {&box, 0.2f}, {&capsule, 0.2f}, {&cylinder, 0.05f}};
  for (const Case& c : cases) {
    for (bool meshFirst : {false, true}) {
      HitResult hit;
      ASSERT_TRUE(meshFirst ? HitTestColliders(&hit, &mesh, c.shape, true)
                            : HitTestColliders(&hit, c.shape, &mesh, true))
          << c.shape->kind << meshFirst;
      EXPECT_EQ(hit.otherCollider, c.shape);
      EXPECT_EQ(hit.collider, &mesh);
      // The mesh is the obstacle in both orders, so the roles are reversed exactly when it is
      // passed first.
      EXPECT_EQ(hit.swapped, meshFirst);
      EXPECT_TRUE(Near(hit.normal, Vector3::ZAxis())) << c.shape->kind << meshFirst;
      EXPECT_NEAR(hit.depth, c.depth, 1e-5f) << c.shape->kind;
      EXPECT_EQ(hit.meshInstance, instance);
    }
  }
  // Below a one-sided floor a sphere is pushed up through it; a two-sided sphere back down.
  SphereCollider& under = Make<SphereCollider>(Vector3(1.0f, -1.0f, 0.8f));
  HitResult hit;
  ASSERT_TRUE(HitTestColliders(&hit, &under, &mesh, true));
  EXPECT_TRUE(Near(hit.normal, Vector3::ZAxis()));
  // The centre is 0.2 under the floor, so the way up through it is 0.5 + 0.2.
  EXPECT_NEAR(hit.depth, 0.7f, 1e-5f);
  under.flags |= Collider::kFlagTwoSided;
  hit = HitResult();
  ASSERT_TRUE(HitTestColliders(&hit, &under, &mesh, true));
  EXPECT_TRUE(Near(hit.normal, -Vector3::ZAxis()));
  // The two-sided sphere leaves on the side its centre is on, which takes only 0.5 - 0.2.
  EXPECT_NEAR(hit.depth, 0.3f, 1e-5f);
  // A mesh without a tree, and a sphere beside the floor.
  MeshCollider& bare = Make<MeshCollider>(Vector3(0.0f), Collider::kCategoryNoPush);
  // This collider was not given a tree through SetMesh; the pair must be refused without one.
  EXPECT_FALSE(HitTestColliders(&hit, &sphere, &bare, false));
  SphereCollider& beside = Make<SphereCollider>(Vector3(3.0f, 0.0f, 1.0f));
  // The sphere reaches in to x = 2.5 while the floor ends at 2. Bounds are off, so the triangles
  // themselves have to refuse it.
  EXPECT_FALSE(HitTestColliders(&hit, &beside, &mesh, false));
}

// Every pair of kinds, in both orders, over shapes of normal and degenerate size placed apart,
// touching, overlapping and coincident: no result may hold a NaN or an infinity, and a reported
// normal has unit length (or is the flattened zero vector).
TEST_F(PairTest, EveryPairOfKindsGivesFiniteResults) {
  test::OutputCapture capture;
  // One set of numbers serves all kinds; each collider takes the fields it has.
  struct Size {
    float radius;
    float height;
    Vector3 boxSize;
  };
  // In order: ordinary, shrunk to a point, flat, and thin as a line. The third also gives a
  // capsule whose height 0 is less than its two radii, so its round ends do not fit in it.
  const Size sizes[] = {{0.5f, 1.0f, Vector3(1.0f)},
                        {0.0f, 0.0f, Vector3(0.0f)},
                        {0.5f, 0.0f, Vector3(1.0f, 0.0f, 1.0f)},
                        {0.0f, 2.0f, Vector3(2.0f, 0.0f, 0.0f)}};
  // At 0.999 two spheres of radius 0.5 overlap by just 0.001; at 3 they are clear of each other.
  const Vector3 offsets[] = {Vector3(0.0f), Vector3(0.3f, 0.0f, 0.0f), Vector3(0.0f, 0.999f, 0.0f),
                             Vector3(0.5f, 0.5f, 0.5f), Vector3(3.0f, 0.0f, 0.0f)};
  const uint32_t flagSets[] = {0, Collider::kFlagKeepInside, Collider::kFlagHorizontalPush};
  const auto shape = [&](Collider& collider, const Size& size, uint32_t flags) {
    collider.flags = flags;
    // Planes and meshes match none of these casts and take only the flags. Update comes last so
    // that it sees the new sizes.
    if (auto* s = dynamic_cast<SphereCollider*>(&collider)) s->radius = size.radius;
    if (auto* b = dynamic_cast<BoxCollider*>(&collider)) b->size = size.boxSize;
    if (auto* c = dynamic_cast<CapsuleCollider*>(&collider)) {
      c->radius = size.radius;
      c->height = size.height;
    }
    if (auto* c = dynamic_cast<CylinderCollider*>(&collider)) {
      c->radius = size.radius;
      c->height = size.height;
    }
    collider.Update();
  };
  int hits = 0;
  for (uint32_t kindA = 0; kindA < Collider::kKindCount; ++kindA) {
    for (uint32_t kindB = 0; kindB < Collider::kKindCount; ++kindB) {
      // With six kinds, four sizes on each side, five offsets and three flag sets, the loops try
      // 8640 pairs.
      for (const Size& sizeA : sizes) {
        for (const Size& sizeB : sizes) {
          for (const Vector3& offset : offsets) {
            for (uint32_t flags : flagSets) {
              Collider& a = MakeKind(kindA, Vector3(0.0f));
              Collider& b = MakeKind(kindB, offset);
              shape(a, sizeA, flags);
              // Flags go on the first collider only; as the kinds run in both orders, each kind
              // still gets every flag set.
              shape(b, sizeB, 0);
              HitResult hit;
              if (!HitTestColliders(&hit, &a, &b, false)) continue;
              ++hits;
              // The trace lasts to the end of this pass and names the pair in any failure below.
              SCOPED_TRACE(testing::Message() << "kinds " << kindA << "-" << kindB << " radius "
                                              << sizeA.radius << "/" << sizeB.radius << " offset "
                                              << offset.x << "," << offset.y << "," << offset.z
                                              << " flags " << flags);
              EXPECT_TRUE(FiniteHit(hit));
              EXPECT_GE(hit.depth, -1e-6f);  // rounding of a contact on a face
              const float length = vmath::Length(hit.normal);
              // Zero is allowed because a horizontal push flattens a vertical normal away; other
              // lengths must be 1 within 1e-4.
              EXPECT_TRUE(std::fabs(length - 1.0f) < 1e-4f || length == 0.0f) << length;
            }
          }
          // Emptying the lists after each pair of sizes keeps at most 30 colliders alive. The
          // floor tree is a separate member and stays loaded.
          transforms_.clear();
          colliders_.clear();
        }
      }
    }
  }
  // Requires a fair share of real hits, since the checks above run only for pairs that report one.
  EXPECT_GT(hits, 1000);
}

}  // namespace
}  // namespace collision_test
