// Colliders: world shapes and bounds from the followed transform, ray tests per kind, closest
// points, names, clones and positioning.
#include "core/collision/collision_collider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/text/vrx_hash.h"
#include "core/math/vrx_transform.h"
#include "support/output_capture.h"
#include "vrx/core/collision/collision_test_mesh.h"
#include "vrx/core/collision/collision_test_shapes.h"

namespace collision_test {
namespace {

using test::Near;
using vmath::Matrix4;
using vrx::BoxCollider;
using vrx::CapsuleCollider;
using vrx::Collider;
using vrx::CylinderCollider;
using vrx::MeshCollider;
using vrx::PlaneCollider;
using vrx::SphereCollider;
using vrx::Transform;
using vrx::collision::Ray;

// A transform placed by position and scale, its world matrix built.
Transform Placed(const Vector3& position, const Vector3& scale = Vector3(1.0f)) {
  Transform transform;
  transform.position = position;
  // Equal previous and current positions describe a transform that has not moved this frame; a
  // motion capsule on it would have no length to sweep. Tests that need movement overwrite this
  // field afterwards.
  transform.previousPosition = position;
  transform.scale = scale;
  transform.UpdateWorldMatrix(nullptr, true);
  return transform;
}

// A ray every enabled collider of category 0 to 2 passes.
Ray OpenRay(const Vector3& start, const Vector3& end) { return Ray(start, end, ~0u, 0x7u); }

// Fixes the state a collider has before its first Update(). The bounds start inverted, with min at
// FLT_MAX and max at -FLT_MAX, so they contain no point until a shape has been placed.
TEST(CollisionCollider, ConstructionDefaults) {
  SphereCollider sphere;
  EXPECT_EQ(sphere.kind, Collider::kKindSphere);
  EXPECT_EQ(sphere.category, Collider::kCategoryActor);
  EXPECT_EQ(sphere.flags, 0u);
  EXPECT_EQ(sphere.transform, nullptr);
  EXPECT_TRUE(Near(sphere.localMatrix, Matrix4::Identity()));
  EXPECT_EQ(sphere.bounds.min.x, FLT_MAX);
  EXPECT_EQ(sphere.sweptBounds.max.y, -FLT_MAX);
  BoxCollider box;
  // This is not what Update() derives from the default size: a default box updated at unit scale
  // reaches only 0.5 from its centre, as the ray entry at -0.5 in RayCastPerKind shows. World
  // shapes are placeholders until then.
  EXPECT_TRUE(Near(box.worldBox.half, Vector3(1.0f)));
  CapsuleCollider capsule;
  EXPECT_EQ(capsule.axis, vrx::kAxisY);
  // The placeholder core starts at its upper end, whereas Update() puts the start at the lower end
  // along the axis, as CapsuleAxisAndScale expects.
  EXPECT_TRUE(Near(capsule.worldCapsule.start, Vector3(0.0f, 0.5f, 0.0f)));
  EXPECT_FALSE(capsule.motion);
  EXPECT_TRUE(CapsuleCollider(true).motion);
  EXPECT_EQ(CylinderCollider().kind, Collider::kKindCylinder);
  EXPECT_EQ(PlaneCollider().kind, Collider::kKindPlane);
  EXPECT_EQ(MeshCollider().kind, Collider::kKindMesh);
}

// A sphere cannot be stretched, so one factor has to serve all axes. Under scale (2, 1, 1) the
// factor is 2 and radius 0.5 becomes 1; the bounds are then the centre plus and minus 1 on each
// axis, even on y and z, which were not scaled.
TEST(CollisionCollider, SphereRadiusFollowsTheLargestScale) {
  Transform transform = Placed(Vector3(1.0f, 2.0f, 3.0f), Vector3(2.0f, 1.0f, 1.0f));
  SphereCollider sphere;
  sphere.radius = 0.5f;
  sphere.transform = &transform;
  sphere.Update();
  EXPECT_TRUE(Near(sphere.worldSphere.center, Vector3(1.0f, 2.0f, 3.0f)));
  EXPECT_FLOAT_EQ(sphere.worldSphere.radius, 1.0f);
  EXPECT_TRUE(Near(sphere.bounds.min, Vector3(0.0f, 1.0f, 2.0f)));
  EXPECT_TRUE(Near(sphere.bounds.max, Vector3(2.0f, 3.0f, 4.0f)));
}

TEST(CollisionCollider, WithoutATransformNothingIsUpdated) {
  SphereCollider sphere;
  // Written by hand so that any recomputation in Update() would show as a changed centre.
  sphere.worldSphere = {Vector3(5.0f), 2.0f};
  sphere.Update();
  EXPECT_TRUE(Near(sphere.worldSphere.center, Vector3(5.0f)));
  CylinderCollider cylinder;
  cylinder.Update();
  EXPECT_TRUE(Near(cylinder.worldCylinder.start, Vector3(0.0f, 0.5f, 0.0f)));
  PlaneCollider plane;
  plane.SetPosition(Vector3(1.0f));  // no transform: nothing happens
  EXPECT_TRUE(Near(plane.worldPlane.normal, Vector3(0.0f)));
}

// Height is scaled by the factor along the capsule's axis, and the radius by the larger of the
// other two factors. The height includes both round caps, so each core end lies at half the scaled
// height minus the scaled radius from the centre.
TEST(CollisionCollider, CapsuleAxisAndScale) {
  Transform transform = Placed(Vector3(0.0f), Vector3(1.0f, 3.0f, 1.0f));
  CapsuleCollider capsule;
  capsule.radius = 0.5f;
  capsule.height = 2.0f;
  capsule.transform = &transform;
  capsule.Update();
  // Axis 1 under (1, 3, 1): the radius stays, the height triples (6, so the core is 5 long).
  EXPECT_FLOAT_EQ(capsule.worldCapsule.radius, 0.5f);
  EXPECT_TRUE(Near(capsule.worldCapsule.start, Vector3(0.0f, -2.5f, 0.0f)));
  EXPECT_TRUE(Near(capsule.worldCapsule.end, Vector3(0.0f, 2.5f, 0.0f)));
  // The bounds add the radius to the core on every axis: 2.5 + 0.5 gives 3 along y, which is half
  // the scaled height of 6.
  EXPECT_TRUE(Near(capsule.bounds.max, Vector3(0.5f, 3.0f, 0.5f)));

  // Shorter than its diameter: a segment 0.00002 long along its axis.
  transform = Placed(Vector3(0.0f));
  // With radius 0.5 the caps alone need a height of 1, so 0.6 would give a negative core length.
  // The tiny segment used instead keeps start and end distinct and in order, so the capsule still
  // has a direction.
  capsule.height = 0.6f;
  capsule.Update();
  EXPECT_NEAR(capsule.worldCapsule.end.y - capsule.worldCapsule.start.y, 0.00002f, 1e-7f);
  EXPECT_GT(capsule.worldCapsule.end.y, capsule.worldCapsule.start.y);

  // Axis 0 under (1, 2, 3): radius scales by 3; axes outside 0-3 are taken as 1.
  transform = Placed(Vector3(0.0f), Vector3(1.0f, 2.0f, 3.0f));
  capsule.height = 4.0f;
  capsule.radius = 0.25f;
  capsule.axis = vrx::kAxisX;
  capsule.Update();
  EXPECT_FLOAT_EQ(capsule.worldCapsule.radius, 0.75f);
  // The height is scaled by 1 along x and stays 4, so the core ends at 2 - 0.75 = 1.25.
  EXPECT_TRUE(Near(capsule.worldCapsule.end, Vector3(1.25f, 0.0f, 0.0f)));
  capsule.axis = 7;
  capsule.Update();
  EXPECT_FLOAT_EQ(capsule.worldCapsule.radius, 0.75f);
  // Taken as axis 1, the height becomes 4 * 2 = 8 and the radius takes the larger of 1 and 3,
  // giving a core end at 4 - 0.75 = 3.25.
  EXPECT_TRUE(Near(capsule.worldCapsule.end, Vector3(0.0f, 3.25f, 0.0f)));

  // The custom axis is taken unscaled.
  capsule.axis = vrx::kAxisCustom;
  capsule.customAxis = Vector3::ZAxis();
  capsule.Update();
  EXPECT_FLOAT_EQ(capsule.worldCapsule.radius, 0.25f);
  // Neither radius nor height is scaled here although the transform still has scale (1, 2, 3): 4 /
  // 2 - 0.25 = 1.75.
  EXPECT_TRUE(Near(capsule.worldCapsule.end, Vector3(0.0f, 0.0f, 1.75f)));
}

// A zero scale turns every transformed direction into a zero vector, and normalising one by plain
// division would yield NaN. Each kind therefore needs a fallback direction, or the NaN would
// spread into bounds and hit results.
TEST(CollisionCollider, CollapsedScaleGivesFiniteShapes) {
  Transform transform = Placed(Vector3(1.0f), Vector3(0.0f));
  CapsuleCollider capsule;
  CylinderCollider cylinder;
  BoxCollider box;
  PlaneCollider plane;
  SphereCollider sphere;
  Collider* colliders[] = {&capsule, &cylinder, &box, &plane, &sphere};
  for (Collider* collider : colliders) {
    collider->transform = &transform;
    collider->Update();
  }
  EXPECT_TRUE(IsFinite(capsule.worldCapsule.start) && IsFinite(capsule.worldCapsule.end));
  EXPECT_TRUE(IsFinite(cylinder.worldCylinder.end));
  EXPECT_TRUE(IsFinite(box.worldBox.axis[1]));
  // The plane falls back to +z, not to its own local normal: the same default plane under an
  // unscaled transform faces +y, as RayCastPerKind shows.
  EXPECT_TRUE(Near(plane.worldPlane.normal, Vector3::ZAxis()));
  EXPECT_FLOAT_EQ(sphere.worldSphere.radius, 0.0f);
}

// In motion mode the core comes from the transform's current and previous positions instead of the
// axis and height. The radius is still scaled, here 0.5 * 2 = 1.
TEST(CollisionCollider, MotionCapsuleSpansTheFramesMove) {
  Transform transform = Placed(Vector3(0.0f, 1.0f, 0.0f), Vector3(2.0f));
  transform.previousPosition = Vector3(-3.0f, 1.0f, 0.0f);
  CapsuleCollider capsule(true);
  capsule.radius = 0.5f;
  capsule.transform = &transform;
  capsule.Update();
  EXPECT_TRUE(Near(capsule.worldCapsule.start, Vector3(0.0f, 1.0f, 0.0f)));
  EXPECT_TRUE(Near(capsule.worldCapsule.end, Vector3(-3.0f, 1.0f, 0.0f)));
  EXPECT_FLOAT_EQ(capsule.worldCapsule.radius, 1.0f);
  // Not moved: a segment 0.00001 long along -z.
  transform.previousPosition = transform.position;
  capsule.Update();
  // The tolerance is far below the expected length of 0.00001, so a segment collapsed to a point
  // would fail this check.
  EXPECT_TRUE(Near(capsule.worldCapsule.end, Vector3(0.0f, 1.0f, -0.00001f), 1e-8f));
}

// The margin counts only while the keep-inside flag is set. It widens the bounds and leaves the
// shape alone, so a wider region is considered around the unchanged surface.
TEST(CollisionCollider, KeepInsideBoxesAndCylindersGrowTheirBounds) {
  Transform transform = Placed(Vector3(0.0f));
  BoxCollider box;
  box.size = Vector3(2.0f, 4.0f, 6.0f);
  box.boundsMargin = Vector3(0.5f);
  box.transform = &transform;
  box.Update();
  // Half the size, with the margin of 0.5 ignored because the flag is still clear.
  EXPECT_TRUE(Near(box.bounds.max, Vector3(1.0f, 2.0f, 3.0f)));
  box.flags |= Collider::kFlagKeepInside;
  box.Update();
  EXPECT_TRUE(Near(box.bounds.min, Vector3(-1.5f, -2.5f, -3.5f)));
  EXPECT_TRUE(Near(box.bounds.max, Vector3(1.5f, 2.5f, 3.5f)));

  CylinderCollider cylinder;
  cylinder.height = 2.0f;
  cylinder.boundsMargin = Vector3(1.0f);
  cylinder.flags |= Collider::kFlagKeepInside;
  cylinder.transform = &transform;
  cylinder.Update();
  // Unlike a capsule's, a cylinder's core spans the full height, since it has no round caps:
  // height 2 ends at y = 1. The margin has not moved it.
  EXPECT_TRUE(Near(cylinder.worldCylinder.end, Vector3(0.0f, 1.0f, 0.0f)));
  // Sideways the bounds reach radius 0.5 plus margin 1; along y they reach half height 1 plus
  // margin 1.
  EXPECT_TRUE(Near(cylinder.bounds.max, Vector3(1.5f, 2.0f, 1.5f)));
}

TEST(CollisionCollider, PlaneFollowsTheWorldMatrix) {
  Transform transform = Placed(Vector3(0.0f, 2.0f, 0.0f));
  transform.rotation = vmath::Quat::RotationZ(1.5707964f);
  // Placed() built the matrix before the rotation was set, and the plane reads the matrix, so it
  // has to be rebuilt before Update().
  transform.UpdateWorldMatrix(nullptr, true);
  PlaneCollider plane;
  plane.localPlane = {Vector3::YAxis(), 1.0f};
  plane.transform = &transform;
  plane.Update();
  EXPECT_TRUE(Near(plane.worldPlane.normal, -Vector3::XAxis()));
  // The local plane passes through (0, 1, 0). A quarter turn about z takes that point to (-1, 0,
  // 0) and the normal to -x, and the move by 2 along y slides the plane within itself. The
  // distance, the dot product of normal and point, is therefore still 1.
  EXPECT_NEAR(plane.worldPlane.distance, 1.0f, 1e-5f);
  EXPECT_EQ(plane.bounds.min.x, FLT_MAX);  // bounds untouched
  EXPECT_TRUE(Near(plane.GetClosestPoint(Vector3(3.0f, 5.0f, 1.0f)), Vector3(-1.0f, 5.0f, 1.0f)));
}

// Sends the same ray through each solid kind. All are hit on their near side, with a unit normal
// facing back along the ray.
TEST(CollisionCollider, RayCastPerKind) {
  Transform transform = Placed(Vector3(0.0f));
  SphereCollider sphere;
  BoxCollider box;
  CapsuleCollider capsule;
  CylinderCollider cylinder;
  PlaneCollider plane;
  capsule.height = 3.0f;  // a core from y = -1 to 1
  Collider* colliders[] = {&sphere, &box, &capsule, &cylinder, &plane};
  for (Collider* collider : colliders) {
    collider->transform = &transform;
    collider->group = 1;
    collider->Update();
  }
  // The ray runs at y = 0.2, off the centre, to tell a sphere from the others: at radius 0.5 it
  // enters at x = -sqrt(0.25 - 0.04), about -0.458, while the sides of the box, capsule and
  // cylinder are all still at -0.5.
  const Ray ray = OpenRay(Vector3(-5.0f, 0.2f, 0.0f), Vector3(5.0f, 0.2f, 0.0f));
  const struct {
    Collider* collider;
    float entryX;
  } cases[] = {
      {&sphere, -std::sqrt(0.25f - 0.04f)},
      {&box, -0.5f},
      {&capsule, -0.5f},
      {&cylinder, -0.5f},
  };
  for (const auto& c : cases) {
    HitResult hit;
    ASSERT_TRUE(c.collider->RayCast(ray, &hit, false)) << c.collider->kind;
    EXPECT_NEAR(hit.position.x, c.entryX, 1e-5f) << c.collider->kind;
    EXPECT_LT(hit.normal.x, 0.0f) << c.collider->kind;
    EXPECT_NEAR(vmath::Length(hit.normal), 1.0f, 1e-5f) << c.collider->kind;
    EXPECT_EQ(hit.collider, c.collider);
  }
  // A horizontal ray lies along the plane y = 0 without crossing it; a vertical one crosses.
  HitResult hit;
  EXPECT_FALSE(plane.RayCast(OpenRay(Vector3(-5, 0, 0), Vector3(5, 0, 0)), &hit, false));
  // Ending exactly on the plane does not count as crossing; the end has to lie beyond it, as in
  // the next cast.
  EXPECT_FALSE(plane.RayCast(OpenRay(Vector3(0, 5, 0), Vector3(0, 0, 0)), &hit, false));
  ASSERT_TRUE(plane.RayCast(OpenRay(Vector3(0, 5, 0), Vector3(0, -5, 0)), &hit, false));
  EXPECT_TRUE(Near(hit.position, Vector3(0.0f)));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  EXPECT_EQ(hit.collider, &plane);
}

TEST(CollisionCollider, RaysStartingInsideSpheresAndCapsulesDoNotHit) {
  Transform transform = Placed(Vector3(0.0f));
  SphereCollider sphere;
  CapsuleCollider capsule;
  capsule.height = 3.0f;
  // The casts give the braced list a single element type, without which the loop over two
  // different pointer types would not compile.
  for (Collider* collider : {static_cast<Collider*>(&sphere), static_cast<Collider*>(&capsule)}) {
    collider->transform = &transform;
    collider->group = 1;
    collider->Update();
    HitResult hit;
    EXPECT_FALSE(collider->RayCast(OpenRay(Vector3(0.1f, 0.0f, 0.0f), Vector3(5, 0, 0)), &hit, false));
  }
  // A capsule's side: the entry point on the surface beside its core.
  HitResult hit;
  // At y = 1 the ray passes through the upper end of the core, where the side meets the cap, so
  // the surface is one radius in front of it at z = -0.5.
  ASSERT_TRUE(capsule.RayCast(OpenRay(Vector3(0.0f, 1.0f, -5.0f), Vector3(0.0f, 1.0f, 5.0f)), &hit, false));
  EXPECT_TRUE(Near(hit.position, Vector3(0.0f, 1.0f, -0.5f)));
}

// A ray's mask must share a bit with the collider's group; here 1 and 2 share none. Passing true
// as the last argument skips that test and leaves only the geometry to decide.
TEST(CollisionCollider, RayCastAsksTheFilterUnlessSkipped) {
  Transform transform = Placed(Vector3(0.0f));
  SphereCollider sphere;
  sphere.transform = &transform;
  sphere.group = 2;
  sphere.Update();
  const Ray ray(Vector3(-5, 0, 0), Vector3(5, 0, 0), 1u, 0x7u);  // mask misses group 2
  HitResult hit;
  EXPECT_FALSE(sphere.RayCast(ray, &hit, false));
  EXPECT_TRUE(sphere.RayCast(ray, &hit, true));
  // Disabled: never reported, whatever the ray's bits.
  sphere.flags = Collider::kFlagDisabled;
  // With every bit set in both ray values and the same path that hit above, the flag is the only
  // thing left to refuse the hit.
  EXPECT_FALSE(sphere.RayCast(Ray(Vector3(-5, 0, 0), Vector3(5, 0, 0), ~0u, ~0u), &hit, false));
}

TEST(CollisionCollider, CylinderRayCastKeepInsideTurnsTheNormal) {
  Transform transform = Placed(Vector3(0.0f));
  CylinderCollider cylinder;
  cylinder.height = 2.0f;
  cylinder.transform = &transform;
  cylinder.group = 1;
  cylinder.flags = Collider::kFlagKeepInside;
  cylinder.Update();
  HitResult hit;
  ASSERT_TRUE(cylinder.RayCast(OpenRay(Vector3(-5, 0, 0), Vector3(5, 0, 0)), &hit, false));
  // The ray still enters at the near side, whose outward normal is -x. Keep-inside reports it
  // reversed, pointing into the cylinder, the way a contained object would be pushed.
  EXPECT_TRUE(Near(hit.normal, Vector3::XAxis()));
  // From inside along the axis: not hit.
  EXPECT_FALSE(cylinder.RayCast(OpenRay(Vector3(0.0f), Vector3(0.0f, 0.5f, 0.0f)), &hit, false));
}

// Solid kinds treat their interior as part of themselves, so an inside point is not pushed out to
// the surface. The probe is about 0.245 from the origin, well within the 0.5 reach of each default
// shape.
TEST(CollisionCollider, ClosestPointOfInsidePointsIsThePointItself) {
  Transform transform = Placed(Vector3(0.0f));
  SphereCollider sphere;
  BoxCollider box;
  CapsuleCollider capsule;
  CylinderCollider cylinder;
  Collider* solids[] = {&sphere, &box, &capsule, &cylinder};
  const Vector3 inside(0.1f, 0.2f, -0.1f);
  for (Collider* collider : solids) {
    collider->transform = &transform;
    collider->Update();
    EXPECT_TRUE(Near(collider->GetClosestPoint(inside), inside)) << collider->kind;
  }
  EXPECT_TRUE(Near(sphere.GetClosestPoint(Vector3(0.0f, 3.0f, 0.0f)), Vector3(0.0f, 0.5f, 0.0f)));
  EXPECT_TRUE(Near(box.GetClosestPoint(Vector3(3.0f, 0.0f, 0.0f)), Vector3(0.5f, 0.0f, 0.0f)));
  // Radius zero with the query at the centre leaves no direction to normalise; the result must be
  // the centre and not NaN.
  sphere.worldSphere = {Vector3(1.0f), 0.0f};
  EXPECT_TRUE(Near(sphere.GetClosestPoint(Vector3(1.0f)), Vector3(1.0f)));
}

// A mesh collider takes its placement from the matrix given to SetMesh() and not from a transform,
// and its triangles from the given tree. Before SetMesh() both Update() and RayCast() have to cope
// with having no tree.
TEST(CollisionCollider, MeshColliderFollowsItsTreeAndMatrix) {
  vrx::collision::BVH floor;
  ASSERT_TRUE(collision_test::LoadMeshTree(collision_test::FloorSquare(), &floor));
  // Scaling applies first, then the move. The floor square reaches 2 from its centre on x and y at
  // z = 0, so in the world it spans -4 to 4 on x, keeps -2 to 2 on y and lies at z = 3.
  Matrix4 world = Matrix4::Translation(Vector3(0.0f, 0.0f, 3.0f)) * Matrix4::Scale(Vector3(2.0f, 1.0f, 1.0f));
  auto* instance = reinterpret_cast<vrx::MeshInstance*>(&world);  // only named in reports
  MeshCollider mesh;
  mesh.group = 1;
  EXPECT_TRUE(Near(mesh.GetClosestPoint(Vector3(4.0f)), Vector3(0.0f)));  // not supported
  HitResult hit;
  EXPECT_FALSE(mesh.RayCast(OpenRay(Vector3(0, 0, 5), Vector3(0, 0, -5)), &hit, false));  // no tree
  mesh.Update();
  EXPECT_EQ(mesh.bounds.min.x, FLT_MAX);

  mesh.SetMesh(instance, &floor, &world);
  mesh.Update();  // no transform needed
  EXPECT_TRUE(Near(mesh.bounds.min, Vector3(-4.0f, -2.0f, 3.0f)));
  EXPECT_TRUE(Near(mesh.bounds.max, Vector3(4.0f, 2.0f, 3.0f)));
  // x = 3.5 is outside the unscaled square and hits only if the ray is taken into the tree's
  // space, where it becomes 1.75.
  ASSERT_TRUE(mesh.RayCast(OpenRay(Vector3(3.5f, 0, 5), Vector3(3.5f, 0, -5)), &hit, false));
  EXPECT_TRUE(Near(hit.position, Vector3(3.5f, 0.0f, 3.0f)));
  EXPECT_TRUE(Near(hit.normal, Vector3::ZAxis()));
  EXPECT_EQ(hit.collider, &mesh);
  EXPECT_EQ(hit.meshInstance, instance);
  // The hit points into the tree's own triangle array, so the tree has to outlive both the
  // collider's use and any hit kept from it.
  EXPECT_EQ(hit.triangle, &floor.GetTriangles()[0]);
  // The ray's last value holds one bit per category. 0x1 admits category 0 alone, which the mesh,
  // left at its default category, is not in; the next cast gets through by skipping the filter.
  EXPECT_FALSE(mesh.RayCast(Ray(Vector3(3.5f, 0, 5), Vector3(3.5f, 0, -5), ~0u, 0x1u), &hit, false));
  EXPECT_TRUE(mesh.RayCast(Ray(Vector3(3.5f, 0, 5), Vector3(3.5f, 0, -5), ~0u, 0x1u), &hit, true));
}

// The hash is taken from the full string passed in, not from the shortened copy. Hashing the
// stored name again therefore gives a different value for names over 31 bytes.
TEST(CollisionCollider, SetNameStoresThirtyOneBytesAndHashesAll) {
  SphereCollider sphere;
  const char* longName = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40 characters
  sphere.SetName(longName);
  EXPECT_EQ(std::strlen(sphere.name.CStr()), 31u);
  EXPECT_EQ(std::string(sphere.name.CStr()), std::string(longName, 31));
  EXPECT_EQ(sphere.nameHash, vrx::NameHash(longName));
  sphere.SetName("");
  EXPECT_EQ(sphere.nameHash, 0xFFFFFFFFu);
  sphere.SetName(nullptr);
  EXPECT_TRUE(sphere.name.IsEmpty());
}

// A clone takes over the settings and the last computed world shape, but is attached to nothing:
// transform, owner and step count start afresh. The caller owns the result and has to give it a
// transform before Update() can move it.
TEST(CollisionCollider, CloneCopiesTheShapeButNotThePlacement) {
  Transform transform = Placed(Vector3(1.0f, 2.0f, 3.0f));
  int owner = 0;
  int user = 0;
  CapsuleCollider capsule;
  capsule.SetName("body");
  capsule.flags = Collider::kFlagHorizontalPush;
  capsule.category = 2;
  capsule.group = 4;
  capsule.mask = 8;
  capsule.priority = 300;
  capsule.radius = 0.7f;
  capsule.transform = &transform;
  capsule.owner = &owner;
  capsule.ownerKind = Collider::kOwnerActor;
  capsule.userData = &user;
  // Set to a nonzero value so that the reset to 0 in the clone can be seen.
  capsule.stepCount = 5;
  capsule.Update();

  std::unique_ptr<Collider> clone(capsule.Clone());
  ASSERT_NE(clone, nullptr);
  auto* copy = dynamic_cast<CapsuleCollider*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->name.CStr(), "body");
  EXPECT_EQ(copy->nameHash, capsule.nameHash);
  EXPECT_EQ(copy->flags, capsule.flags);
  EXPECT_EQ(copy->category, 2u);
  EXPECT_EQ(copy->group, 4u);
  EXPECT_EQ(copy->mask, 8u);
  EXPECT_EQ(copy->priority, 300);
  EXPECT_FLOAT_EQ(copy->radius, 0.7f);
  EXPECT_TRUE(Near(copy->worldCapsule.start, capsule.worldCapsule.start));
  EXPECT_TRUE(Near(copy->bounds.max, capsule.bounds.max));
  // The user pointer is copied as it is, unlike the owner, so original and clone refer to the same
  // object.
  EXPECT_EQ(copy->userData, &user);
  EXPECT_EQ(copy->transform, nullptr);
  EXPECT_EQ(copy->owner, nullptr);
  EXPECT_EQ(copy->ownerKind, Collider::kOwnerNone);
  EXPECT_EQ(copy->stepCount, 0u);

  // The originals are temporaries that are gone once the array is initialised, so the clones must
  // not depend on them.
  const Collider* const others[] = {SphereCollider().Clone(), BoxCollider().Clone(),
                                    MeshCollider().Clone(), PlaneCollider().Clone(),
                                    CylinderCollider().Clone()};
  const uint32_t kinds[] = {0, 1, 3, 4, 5};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(others[i], nullptr);
    EXPECT_EQ(others[i]->kind, kinds[i]);
    delete others[i];
  }
}

// The previous position moves too, making this a teleport: otherwise a motion capsule on the same
// transform would sweep from the old place to the new one. The world matrix is rebuilt before the
// shape is updated, so the caller needs no further call.
TEST(CollisionCollider, SetPositionMovesTheTransformAndUpdates) {
  Transform transform = Placed(Vector3(0.0f));
  transform.previousPosition = Vector3(-1.0f);
  SphereCollider sphere;
  sphere.transform = &transform;
  sphere.SetPosition(Vector3(4.0f, 5.0f, 6.0f));
  EXPECT_TRUE(Near(transform.position, Vector3(4.0f, 5.0f, 6.0f)));
  EXPECT_TRUE(Near(transform.previousPosition, Vector3(4.0f, 5.0f, 6.0f)));
  EXPECT_TRUE(Near(transform.worldMatrix.col[3].GetXYZ(), Vector3(4.0f, 5.0f, 6.0f)));
  EXPECT_TRUE(Near(sphere.worldSphere.center, Vector3(4.0f, 5.0f, 6.0f)));
}

TEST(CollisionCollider, LocalMatrixPlacesTheShape) {
  Transform transform = Placed(Vector3(10.0f, 0.0f, 0.0f));
  BoxCollider box;
  // The box is turned about its own centre first and then lifted by 1; the transform's move by 10
  // along x comes last.
  box.localMatrix = Matrix4::Translation(Vector3(0.0f, 1.0f, 0.0f)) * Matrix4::RotationY(1.5707964f);
  box.size = Vector3(2.0f, 1.0f, 4.0f);
  box.transform = &transform;
  box.Update();
  EXPECT_TRUE(Near(box.worldBox.center, Vector3(10.0f, 1.0f, 0.0f)));
  // Half extents (1, 0.5, 2) swap x and z under the quarter turn and become (2, 0.5, 1), so around
  // the centre (10, 1, 0) the box starts at (8, 0.5, -1).
  EXPECT_TRUE(Near(box.bounds.min, Vector3(8.0f, 0.5f, -1.0f)));
  EXPECT_TRUE(Near(box.bounds.max, Vector3(12.0f, 1.5f, 1.0f)));
}

}  // namespace
}  // namespace collision_test
