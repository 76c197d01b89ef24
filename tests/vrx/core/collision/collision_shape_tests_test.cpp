// Sphere, capsule, cylinder and box tests: the contacts they report and the shapes kept inside.
#include "core/collision/collision_shape_tests.h"

#include <gtest/gtest.h>

#include "vrx/core/collision/collision_test_shapes.h"

namespace collision_test {
namespace {

using test::Near;
using vrx::collision::Capsule;
using vrx::collision::Cylinder;
using vrx::collision::Line;
using vrx::collision::Sphere;
namespace col = vrx::collision;

// A hit record's position, normal and depth.
struct Expected {
  Vector3 position;
  Vector3 normal;
  float depth;
};

testing::AssertionResult Matches(const HitResult& hit, const Expected& expected) {
  if (!Near(hit.position, expected.position)) {
    return testing::AssertionFailure() << "position: " << Near(hit.position, expected.position).message();
  }
  if (!Near(hit.normal, expected.normal)) {
    return testing::AssertionFailure() << "normal: " << Near(hit.normal, expected.normal).message();
  }
  if (std::fabs(hit.depth - expected.depth) > 1e-5f) {
    return testing::AssertionFailure() << "depth " << hit.depth << " instead of " << expected.depth;
  }
  return testing::AssertionSuccess();
}

const Capsule kUpright{Vector3(0.0f), Vector3(0.0f, 2.0f, 0.0f), 0.5f};
const Cylinder kPost{Vector3(0.0f), Vector3(0.0f, 2.0f, 0.0f), 1.0f};
const OBB kUnitBox = AxisBox(Vector3(0.0f), Vector3(1.0f));

TEST(CollisionSphereTests, SphereAgainstCapsule) {
  HitResult hit;
  ASSERT_TRUE(col::IntersectSphereCapsule(&hit, Sphere{Vector3(0.6f, 1.0f, 0.0f), 0.2f}, kUpright));
  EXPECT_TRUE(Matches(hit, {Vector3(0.5f, 1.0f, 0.0f), Vector3::XAxis(), 0.1f}));
  // Centred on the axis: out along the axis, through the far end plus the radius.
  ASSERT_TRUE(col::IntersectSphereCapsule(&hit, Sphere{Vector3(0.0f, 0.5f, 0.0f), 0.2f}, kUpright));
  EXPECT_TRUE(Matches(hit, {Vector3(0.0f, 0.5f, 0.0f), Vector3::YAxis(), 2.0f}));
  EXPECT_FALSE(col::IntersectSphereCapsule(nullptr, Sphere{Vector3(0.8f, 1.0f, 0.0f), 0.3f}, kUpright));
  // A capsule of zero length takes (0, 0, 1).
  const Capsule ball{Vector3(1.0f), Vector3(1.0f), 0.5f};
  ASSERT_TRUE(col::IntersectSphereCapsule(&hit, Sphere{Vector3(1.0f), 0.5f}, ball));
  EXPECT_TRUE(Near(hit.normal, Vector3::ZAxis()));
  EXPECT_FLOAT_EQ(hit.depth, 0.5f);
}

TEST(CollisionSphereTests, SphereAgainstCylinder) {
  HitResult hit;
  // Beyond the top cap within the radius: the flat cap pushes it up.
  ASSERT_TRUE(col::IntersectSphereCylinder(&hit, Sphere{Vector3(0.3f, 2.2f, 0.0f), 0.5f}, kPost));
  EXPECT_TRUE(Matches(hit, {Vector3(0.3f, 2.0f, 0.0f), Vector3::YAxis(), 0.3f}));
  // Beside the wall: as against the capsule of the same axis.
  ASSERT_TRUE(col::IntersectSphereCylinder(&hit, Sphere{Vector3(1.2f, 1.0f, 0.0f), 0.5f}, kPost));
  EXPECT_TRUE(Matches(hit, {Vector3(1.0f, 1.0f, 0.0f), Vector3::XAxis(), 0.3f}));
  // Past the rim: rounded corners of a capsule would touch, the flat cap does not.
  EXPECT_FALSE(col::IntersectSphereCylinder(nullptr, Sphere{Vector3(1.3f, 2.3f, 0.0f), 0.4f}, kPost));
}

TEST(CollisionSphereTests, SphereAgainstBox) {
  HitResult hit;
  ASSERT_TRUE(col::IntersectSphereOBB(&hit, Sphere{Vector3(1.2f, 0.0f, 0.0f), 0.5f}, kUnitBox));
  EXPECT_TRUE(Matches(hit, {Vector3(1.0f, 0.0f, 0.0f), Vector3::XAxis(), 0.3f}));
  // The centre inside: out through the nearest face, depth = distance to it + radius.
  ASSERT_TRUE(col::IntersectSphereOBB(&hit, Sphere{Vector3(0.2f, -0.7f, 0.0f), 0.1f}, kUnitBox));
  EXPECT_TRUE(Matches(hit, {Vector3(0.2f, -1.0f, 0.0f), -Vector3::YAxis(), 0.4f}));
  EXPECT_FALSE(col::IntersectSphereOBB(nullptr, Sphere{Vector3(1.5f, 0.0f, 0.0f), 0.5f}, kUnitBox));
}

TEST(CollisionSphereTests, SphereKeptInsideBoxAndCylinder) {
  const OBB room = AxisBox(Vector3(0.0f), Vector3(1.0f));
  const Cylinder tank{Vector3(0.0f), Vector3(0.0f, 4.0f, 0.0f), 2.0f};
  HitResult hit;
  // Room to spare: no hit.
  EXPECT_FALSE(col::IntersectSphereInsideOBB(&hit, Sphere{Vector3(0.0f), 0.5f}, room));
  EXPECT_FALSE(col::IntersectSphereInsideCylinder(&hit, Sphere{Vector3(0.0f, 2.0f, 0.0f), 0.5f}, tank));
  // Touching a wall from inside: pushed back inwards.
  ASSERT_TRUE(col::IntersectSphereInsideOBB(&hit, Sphere{Vector3(0.8f, 0.0f, 0.0f), 0.5f}, room));
  EXPECT_TRUE(Matches(hit, {Vector3(1.3f, 0.0f, 0.0f), -Vector3::XAxis(), 0.3f}));
  ASSERT_TRUE(col::IntersectSphereInsideCylinder(&hit, Sphere{Vector3(1.8f, 2.0f, 0.0f), 0.5f}, tank));
  EXPECT_TRUE(Matches(hit, {Vector3(2.3f, 2.0f, 0.0f), -Vector3::XAxis(), 0.3f}));
  // Through the top cap.
  ASSERT_TRUE(col::IntersectSphereInsideCylinder(&hit, Sphere{Vector3(0.0f, 3.8f, 0.0f), 0.5f}, tank));
  EXPECT_TRUE(Matches(hit, {Vector3(0.0f, 4.3f, 0.0f), -Vector3::YAxis(), 0.3f}));
}

TEST(CollisionSphereTests, CapsuleAgainstCapsule) {
  const Capsule crossing{Vector3(0.8f, 1.0f, -1.0f), Vector3(0.8f, 1.0f, 1.0f), 0.5f};
  HitResult hit;
  ASSERT_TRUE(col::IntersectCapsuleCapsule(&hit, Capsule{kUpright.start, kUpright.end, 0.4f}, crossing));
  // The position lies on the second capsule's surface.
  EXPECT_TRUE(Matches(hit, {Vector3(0.3f, 1.0f, 0.0f), -Vector3::XAxis(), 0.1f}));
  EXPECT_FALSE(col::IntersectCapsuleCapsule(nullptr, Capsule{kUpright.start, kUpright.end, 0.2f}, crossing));
}

TEST(CollisionSphereTests, CapsuleAgainstBox) {
  const OBB box = AxisBox(Vector3(0.0f), Vector3(2.0f));
  HitResult hit;
  // Lying wholly inside: tested at the end farther from the box centre.
  ASSERT_TRUE(col::IntersectCapsuleOBB(
      &hit, Capsule{Vector3(0.0f, -1.0f, 0.0f), Vector3(0.0f, 0.5f, 0.0f), 0.2f}, box));
  EXPECT_TRUE(Matches(hit, {Vector3(0.0f, -2.0f, 0.0f), -Vector3::YAxis(), 1.2f}));
  // Reaching in from outside through the +x face.
  ASSERT_TRUE(col::IntersectCapsuleOBB(
      &hit, Capsule{Vector3(2.3f, -1.0f, 0.0f), Vector3(2.3f, 1.0f, 0.0f), 0.5f}, box));
  EXPECT_TRUE(Near(hit.normal, Vector3::XAxis()));
  EXPECT_NEAR(hit.depth, 0.2f, 1e-5f);
  EXPECT_FALSE(col::IntersectCapsuleOBB(
      nullptr, Capsule{Vector3(3.0f, -1.0f, 0.0f), Vector3(3.0f, 1.0f, 0.0f), 0.5f}, box));
}

TEST(CollisionSphereTests, CapsuleKeptInside) {
  const OBB room = AxisBox(Vector3(0.0f), Vector3(1.0f));
  HitResult hit;
  EXPECT_FALSE(col::IntersectCapsuleInsideOBB(
      &hit, Capsule{Vector3(-0.5f, 0, 0), Vector3(0.5f, 0, 0), 0.3f}, room));
  // Only the end pokes out.
  ASSERT_TRUE(col::IntersectCapsuleInsideOBB(
      &hit, Capsule{Vector3(0.0f), Vector3(0.9f, 0, 0), 0.3f}, room));
  EXPECT_TRUE(Matches(hit, {Vector3(1.2f, 0, 0), -Vector3::XAxis(), 0.2f}));
  // Both ends poke out: the end sphere moves by the first push before it is tested, and the two
  // pushes combine.
  ASSERT_TRUE(col::IntersectCapsuleInsideOBB(
      &hit, Capsule{Vector3(-0.9f, 0, 0), Vector3(0.9f, 0, 0), 0.3f}, room));
  EXPECT_TRUE(Matches(hit, {Vector3(-1.2f, 0, 0), -Vector3::XAxis(), 0.2f}));
  const Cylinder tank{Vector3(0.0f), Vector3(0.0f, 4.0f, 0.0f), 1.0f};
  ASSERT_TRUE(col::IntersectCapsuleInsideCylinder(
      &hit, Capsule{Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 3.9f, 0.0f), 0.5f}, tank));
  EXPECT_TRUE(Near(hit.normal, -Vector3::YAxis()));
  EXPECT_NEAR(hit.depth, 0.4f, 1e-5f);
}

TEST(CollisionCylinderTests, PointInsideCylinderLeavesByTheNearerWall) {
  const Cylinder pipe{Vector3(0.0f), Vector3(0.0f, 10.0f, 0.0f), 1.0f};
  const struct {
    Vector3 point;
    Expected expected;
  } cases[] = {
      {Vector3(0.9f, 5.0f, 0.0f), {Vector3(0.9f, 5.0f, 0.0f), Vector3::XAxis(), 0.1f}},
      {Vector3(0.0f, 9.9f, 0.0f), {Vector3(0.0f, 9.9f, 0.0f), Vector3::YAxis(), 0.1f}},
      {Vector3(0.0f, 0.05f, 0.2f), {Vector3(0.0f, 0.05f, 0.2f), -Vector3::YAxis(), 0.05f}},
  };
  for (const auto& c : cases) {
    HitResult hit;
    ASSERT_TRUE(col::IntersectPointCylinder(&hit, c.point, pipe));
    EXPECT_TRUE(Matches(hit, c.expected));
  }
  EXPECT_FALSE(col::IntersectPointCylinder(nullptr, Vector3(1.1f, 5.0f, 0.0f), pipe));
  EXPECT_FALSE(col::IntersectPointCylinder(nullptr, Vector3(0.0f, 10.1f, 0.0f), pipe));
}

TEST(CollisionCylinderTests, SegmentAgainstCylinder) {
  HitResult hit;
  const Line across{Vector3(-3.0f, 1.0f, 0.0f), Vector3(3.0f, 1.0f, 0.0f)};
  ASSERT_TRUE(col::IntersectSegmentCylinder(&hit, across, kPost, false));
  EXPECT_TRUE(Near(hit.position, Vector3(-1.0f, 1.0f, 0.0f)));
  EXPECT_TRUE(Near(hit.normal, -Vector3::XAxis()));
  ASSERT_TRUE(col::IntersectSegmentCylinder(&hit, across, kPost, true));
  EXPECT_TRUE(Near(hit.position, Vector3(-1.0f, 1.0f, 0.0f)));
  EXPECT_TRUE(Near(hit.normal, Vector3::XAxis()));

  // Starting inside, parallel to the axis.
  const Line along{Vector3(0.2f, 0.5f, 0.0f), Vector3(0.2f, 1.5f, 0.0f)};
  ASSERT_TRUE(col::IntersectSegmentCylinder(&hit, along, kPost, false));
  EXPECT_TRUE(Near(hit.position, along.start));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  EXPECT_FALSE(col::IntersectSegmentCylinder(nullptr, along, kPost, true));

  // Parallel through cap a.
  ASSERT_TRUE(col::IntersectSegmentCylinder(
      &hit, Line{Vector3(0.5f, -1.0f, 0.0f), Vector3(0.5f, 1.0f, 0.0f)}, kPost, false));
  EXPECT_TRUE(Near(hit.position, Vector3(0.5f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(hit.normal, -Vector3::YAxis()));

  // Slanted through cap a: a hit exactly when the crossing of the cap plane is within the radius,
  // whether the segment starts within the side wall's reach or beyond it.
  const struct {
    Line segment;
    bool hits;
    float crossingX;
  } capEntries[] = {
      {{Vector3(0.85f, -1.0f, 0.0f), Vector3(1.05f, 1.0f, 0.0f)}, true, 0.95f},
      {{Vector3(0.95f, -1.0f, 0.0f), Vector3(1.15f, 1.0f, 0.0f)}, false, 1.05f},
      {{Vector3(1.5f, -1.0f, 0.0f), Vector3(0.3f, 1.0f, 0.0f)}, true, 0.9f},
      {{Vector3(1.9f, -1.0f, 0.0f), Vector3(1.1f, 0.5f, 0.0f)}, false, 1.3667f},
  };
  for (const auto& c : capEntries) {
    hit = HitResult();
    ASSERT_EQ(col::IntersectSegmentCylinder(&hit, c.segment, kPost, false), c.hits) << c.crossingX;
    if (!c.hits) continue;
    EXPECT_TRUE(Near(hit.position, Vector3(c.crossingX, 0.0f, 0.0f)));
    EXPECT_TRUE(Near(hit.normal, -Vector3::YAxis()));
  }

  // Both ends beyond one cap; a segment passing beside.
  EXPECT_FALSE(col::IntersectSegmentCylinder(
      nullptr, Line{Vector3(0.0f, 3.0f, 0.0f), Vector3(0.5f, 4.0f, 0.0f)}, kPost, false));
  EXPECT_FALSE(col::IntersectSegmentCylinder(
      nullptr, Line{Vector3(-3.0f, 1.0f, 2.0f), Vector3(3.0f, 1.0f, 2.0f)}, kPost, false));
}

TEST(CollisionCylinderTests, ZeroLengthSegmentTestsItsStart) {
  HitResult hit;
  const Vector3 inside(0.3f, 1.0f, 0.0f);
  ASSERT_TRUE(col::IntersectSegmentCylinder(&hit, Line{inside, inside}, kPost, false));
  EXPECT_TRUE(Near(hit.position, inside));
  EXPECT_TRUE(FiniteHit(hit));
  const Vector3 outside(3.0f, 1.0f, 0.0f);
  EXPECT_FALSE(col::IntersectSegmentCylinder(nullptr, Line{outside, outside}, kPost, false));
  const Vector3 above(0.0f, 3.0f, 0.0f);
  EXPECT_FALSE(col::IntersectSegmentCylinder(nullptr, Line{above, above}, kPost, false));
}

TEST(CollisionCylinderTests, ACylinderWithoutLengthIsNeverEntered) {
  const Cylinder disc{Vector3(0.0f), Vector3(0.0f), 1.0f};
  for (bool inside : {false, true}) {
    EXPECT_FALSE(col::IntersectSegmentCylinder(
        nullptr, Line{Vector3(0.0f, -1.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)}, disc, inside));
    EXPECT_FALSE(col::IntersectSegmentCylinder(
        nullptr, Line{Vector3(5.0f), Vector3(6.0f, 5.0f, 5.0f)}, disc, inside));
  }
}

TEST(CollisionCylinderTests, CylinderAgainstCylinder) {
  HitResult hit;
  // Crossing with both closest points within both axes: the capsule contact.
  const Cylinder crossing{Vector3(0.8f, 1.0f, -1.0f), Vector3(0.8f, 1.0f, 1.0f), 0.5f};
  ASSERT_TRUE(col::IntersectCylinderCylinder(&hit, Cylinder{kPost.start, kPost.end, 0.5f}, crossing));
  EXPECT_TRUE(Matches(hit, {Vector3(0.3f, 1.0f, 0.0f), -Vector3::XAxis(), 0.2f}));
  // Side by side, parallel: pushed apart sideways.
  const Cylinder beside{Vector3(1.2f, 1.9f, 0.0f), Vector3(1.2f, 3.0f, 0.0f), 0.5f};
  ASSERT_TRUE(col::IntersectCylinderCylinder(&hit, beside, kPost));
  EXPECT_TRUE(Near(hit.normal, Vector3::XAxis()));
  EXPECT_NEAR(hit.depth, 0.3f, 1e-5f);
  const Cylinder apart{Vector3(3.0f, 0.0f, 0.0f), Vector3(3.0f, 2.0f, 0.0f), 0.5f};
  EXPECT_FALSE(col::IntersectCylinderCylinder(nullptr, apart, kPost));
}

TEST(CollisionCylinderTests, CylinderAgainstBox) {
  const OBB box = AxisBox(Vector3(0.0f), Vector3(2.0f));
  HitResult hit;
  // Lying across the top face, its side 0.2 inside: pushed up at the rim.
  ASSERT_TRUE(col::IntersectCylinderOBB(
      &hit, Cylinder{Vector3(-1.0f, 2.3f, 0.0f), Vector3(1.0f, 2.3f, 0.0f), 0.5f}, box));
  EXPECT_TRUE(Matches(hit, {Vector3(-1.0f, 2.0f, 0.0f), Vector3::YAxis(), 0.2f}));
  EXPECT_FALSE(col::IntersectCylinderOBB(
      nullptr, Cylinder{Vector3(-1.0f, 2.6f, 0.0f), Vector3(1.0f, 2.6f, 0.0f), 0.5f}, box));
}

TEST(CollisionCylinderTests, CylinderWhollyInsideABoxIsPushedOut) {
  const OBB box = AxisBox(Vector3(0.0f), Vector3(2.0f));
  HitResult hit;
  // Both ends are as far from the centre: the end is taken, as for a capsule.
  ASSERT_TRUE(col::IntersectCylinderOBB(
      &hit, Cylinder{Vector3(0.0f, -0.5f, 0.0f), Vector3(0.0f, 0.5f, 0.0f), 0.3f}, box));
  EXPECT_TRUE(Matches(hit, {Vector3(0.0f, 2.0f, 0.0f), Vector3::YAxis(), 1.8f}));
}

TEST(CollisionBoxTests, BoxAgainstBox) {
  const OBB a = kUnitBox;
  // Face to face: touching separates.
  EXPECT_FALSE(col::IntersectOBBOBB(nullptr, a, AxisBox(Vector3(2.0f, 0.0f, 0.0f), Vector3(1.0f))));
  EXPECT_FALSE(col::IntersectOBBOBB(nullptr, a, AxisBox(Vector3(0.0f, 2.0f, 0.5f), Vector3(1.0f))));
  // Overlapping by 0.1 along x: that axis and that amount, A moving away from B.
  HitResult hit;
  ASSERT_TRUE(col::IntersectOBBOBB(&hit, a, AxisBox(Vector3(1.9f, 0.0f, 0.0f), Vector3(1.0f))));
  EXPECT_TRUE(Matches(hit, {Vector3(1.0f, -1.0f, -1.0f), -Vector3::XAxis(), 0.1f}));
  // A turned box overlapping by its corner.
  OBB turned = AxisBox(Vector3(0.0f, 2.3f, 0.0f), Vector3(1.0f));
  turned.Transform(vmath::Matrix4::Translation(Vector3(0.0f, 2.3f, 0.0f)) *
                   vmath::Matrix4::RotationZ(0.7853982f) *
                   vmath::Matrix4::Translation(Vector3(0.0f, -2.3f, 0.0f)));
  ASSERT_TRUE(col::IntersectOBBOBB(&hit, a, turned));
  EXPECT_TRUE(Near(hit.normal, -Vector3::YAxis()));
  EXPECT_NEAR(hit.depth, 1.0f - (2.3f - std::sqrt(2.0f)), 1e-4f);
}

}  // namespace
}  // namespace collision_test
