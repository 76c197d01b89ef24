// Shapes against triangles, and segments against planes and boxes.
#include <gtest/gtest.h>

#include "core/collision/collision_shape_tests.h"
#include "vrx/core/collision/collision_test_shapes.h"

namespace collision_test {
namespace {

using test::Near;
using vmath::Matrix4;
using vrx::collision::Capsule;
using vrx::collision::Cylinder;
using vrx::collision::Line;
using vrx::collision::Plane;
using vrx::collision::Sphere;
namespace col = vrx::collision;

// The corners are (-5, 0, -5), (-5, 0, 5) and (5, 0, 0), so one edge lies along x = -5 and the
// opposite corner points to +x. At a given x the face reaches (5 - x) / 2 to either side in z.
const Triangle kFloor = FloorTriangle();

TEST(CollisionTriangle, ContainsAcceptsTheBorderWithTolerance) {
  EXPECT_TRUE(kFloor.Contains(Vector3(0.0f)));
  EXPECT_TRUE(kFloor.Contains(Vector3(-5.0f, 0.0f, 0.0f)));       // on an edge
  EXPECT_TRUE(kFloor.Contains(Vector3(-5.0000005f, 0.0f, 0.0f)));  // just beyond it
  EXPECT_FALSE(kFloor.Contains(Vector3(-5.001f, 0.0f, 0.0f)));
  // At x = 4 the face is only 0.5 wide to either side, so z = 3 is outside although it lies within
  // the triangle's bounding rectangle.
  EXPECT_FALSE(kFloor.Contains(Vector3(4.0f, 0.0f, 3.0f)));
}

TEST(CollisionTriangle, ClosestPointByRegion) {
  // A right triangle in y = 0 with its right angle at the origin and its long edge on x + z = 1.
  // Two of the rows below also lift the point off the plane, which must not change the answer: the
  // closest point keeps y = 0.
  const Triangle t = MakeTriangle(Vector3(0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
  const struct {
    Vector3 point;
    Vector3 closest;
  } cases[] = {
      {Vector3(-1.0f, 2.0f, -1.0f), Vector3(0.0f)},                   // corner 0
      {Vector3(-1.0f, 0.0f, 3.0f), Vector3(0.0f, 0.0f, 1.0f)},        // corner 1
      {Vector3(3.0f, 0.0f, -1.0f), Vector3(1.0f, 0.0f, 0.0f)},        // corner 2
      {Vector3(-1.0f, 0.0f, 0.5f), Vector3(0.0f, 0.0f, 0.5f)},        // edge 0-1
      {Vector3(0.5f, 0.0f, -1.0f), Vector3(0.5f, 0.0f, 0.0f)},        // edge 0-2
      {Vector3(1.0f, 0.0f, 1.0f), Vector3(0.5f, 0.0f, 0.5f)},         // edge 1-2
      {Vector3(0.25f, 3.0f, 0.25f), Vector3(0.25f, 0.0f, 0.25f)},     // face
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(t.ClosestPoint(c.point), c.closest));
  // Coincident corners give a finite point.
  const Triangle flat = MakeTriangle(Vector3(1.0f), Vector3(1.0f), Vector3(1.0f));
  // With all corners equal the edges have no length, so dividing by an edge length or by the area
  // would give NaN. Only finiteness is asked here.
  EXPECT_TRUE(IsFinite(flat.ClosestPoint(Vector3(3.0f, 0.0f, 0.0f))));
}

TEST(CollisionSegmentPlane, OnlyAStrictCrossingHits) {
  const Plane floor{Vector3::YAxis(), 0.0f};
  HitResult hit;
  // The height falls from 3 to -1, so the plane is reached at 3/4 of the segment, at x = 0.75 * 2
  // = 1.5.
  ASSERT_TRUE(col::IntersectSegmentPlane(&hit, Line{Vector3(0, 3, 0), Vector3(2, -1, 0)}, floor));
  EXPECT_TRUE(Near(hit.position, Vector3(1.5f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  // Depth is how far the end lies beyond the plane, here 1, and not the distance travelled.
  EXPECT_FLOAT_EQ(hit.depth, 1.0f);
  // A segment ending, or starting, exactly on the plane does not hit.
  EXPECT_FALSE(col::IntersectSegmentPlane(nullptr, Line{Vector3(0, 3, 0), Vector3(0, 0, 0)}, floor));
  EXPECT_FALSE(col::IntersectSegmentPlane(nullptr, Line{Vector3(0, 0, 0), Vector3(0, -3, 0)}, floor));
  // The triangle test keeps the same strict rule, even where the end lies well inside the face.
  EXPECT_FALSE(col::IntersectSegmentTriangle(nullptr, Line{Vector3(0, 3, 0), Vector3(0, 0, 0)}, kFloor));
}

TEST(CollisionSegmentTriangle, CrossesInsideOrOnAnEdge) {
  HitResult hit;
  // Any non-null pointer serves, since it is only compared with null after the call and never
  // followed.
  hit.collider = reinterpret_cast<vrx::Collider*>(&hit);  // stale content is cleared
  hit.backFace = true;
  // Runs straight down through the edge at x = -5, so the border counts as part of the face. The
  // miss at the end of this test runs 0.1 outside that edge.
  ASSERT_TRUE(col::IntersectSegmentTriangle(&hit, Line{Vector3(-5, 1, 0), Vector3(-5, -1, 0)}, kFloor));
  EXPECT_TRUE(Near(hit.position, Vector3(-5.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  EXPECT_FLOAT_EQ(hit.depth, 1.0f);
  EXPECT_EQ(hit.collider, nullptr);
  EXPECT_FALSE(hit.backFace);
  EXPECT_FALSE(col::IntersectSegmentTriangle(nullptr, Line{Vector3(-5.1f, 1, 0), Vector3(-5.1f, -1, 0)},
                                             kFloor));
}

TEST(CollisionSphereTriangle, OneSidedPushesToTheFrontTwoSidedToTheBack) {
  // The centre is 0.3 behind the face and the radius is 0.5. One-sided, the sphere has to come all
  // the way through: 0.5 + 0.3 = 0.8 puts the centre at y = 0.5, just touching from the front.
  // Two-sided, it leaves by the side it is on, and 0.5 - 0.3 = 0.2 is enough.
  const Sphere below{Vector3(0.0f, -0.3f, 0.0f), 0.5f};
  HitResult hit;
  ASSERT_TRUE(col::IntersectSphereTriangle(&hit, below, kFloor, false));
  EXPECT_TRUE(Near(hit.position, Vector3(0.0f)));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  EXPECT_FLOAT_EQ(hit.depth, 0.8f);  // r + |s|
  EXPECT_TRUE(hit.backFace);

  // A fresh record, so that the backFace set by the one-sided call cannot reach the checks below.
  hit = HitResult();
  ASSERT_TRUE(col::IntersectSphereTriangle(&hit, below, kFloor, true));
  EXPECT_TRUE(Near(hit.normal, -Vector3::YAxis()));
  EXPECT_FLOAT_EQ(hit.depth, 0.2f);  // r - |s|
  // Two-sided, the side the centre is on counts as a front, so the flag stays clear even from
  // below.
  EXPECT_FALSE(hit.backFace);

  hit = HitResult();
  ASSERT_TRUE(col::IntersectSphereTriangle(&hit, Sphere{Vector3(0.0f, 0.3f, 0.0f), 0.5f}, kFloor, false));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  EXPECT_FLOAT_EQ(hit.depth, 0.2f);
  EXPECT_FALSE(hit.backFace);

  EXPECT_FALSE(col::IntersectSphereTriangle(nullptr, Sphere{Vector3(0.0f, 0.6f, 0.0f), 0.5f}, kFloor, true));
}

TEST(CollisionSphereTriangle, NearACornerBeyondTheEdges) {
  const Triangle t = MakeTriangle(Vector3(0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
  // Outside both edges that meet at the origin, so the corner itself is closest. The distance is
  // sqrt(0.04 + 0.01 + 0.04) = 0.3, which leaves a depth of 0.4 - 0.3 = 0.1.
  const Vector3 center(-0.2f, 0.1f, -0.2f);
  HitResult hit;
  ASSERT_TRUE(col::IntersectSphereTriangle(&hit, Sphere{center, 0.4f}, t, false));
  EXPECT_TRUE(Near(hit.position, Vector3(0.0f)));
  // Near a corner the push runs from the corner to the centre, not along the face normal; dividing
  // by the distance 0.3 makes it a unit vector.
  EXPECT_TRUE(Near(hit.normal, center / 0.3f));
  EXPECT_NEAR(hit.depth, 0.1f, 1e-5f);
}

TEST(CollisionCapsuleTriangle, CrossingTheFaceAddsTheRadius) {
  HitResult hit;
  ASSERT_TRUE(col::IntersectCapsuleTriangle(
      &hit, Capsule{Vector3(0.0f, -0.2f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), 0.3f}, kFloor));
  EXPECT_TRUE(Near(hit.position, Vector3(0.0f)));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  // The sunken end lies 0.2 below the face, and its rounded cap needs another 0.3 to clear it: 0.2
  // + 0.3 = 0.5.
  EXPECT_NEAR(hit.depth, 0.5f, 1e-5f);
  // Lying above the face within its radius: the sphere test at the axis point.
  ASSERT_TRUE(col::IntersectCapsuleTriangle(
      &hit, Capsule{Vector3(-1.0f, 0.2f, 0.0f), Vector3(1.0f, 0.2f, 0.0f), 0.3f}, kFloor));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  EXPECT_NEAR(hit.depth, 0.1f, 1e-5f);
  EXPECT_FALSE(col::IntersectCapsuleTriangle(
      nullptr, Capsule{Vector3(-1.0f, 0.4f, 0.0f), Vector3(1.0f, 0.4f, 0.0f), 0.3f}, kFloor));
}

TEST(CollisionCylinderTriangle, LyingOnTheFaceIsPushedAtTheRim) {
  HitResult hit;
  ASSERT_TRUE(col::IntersectCylinderTriangle(
      &hit, Cylinder{Vector3(-1.0f, 0.3f, 0.0f), Vector3(1.0f, 0.3f, 0.0f), 0.5f}, kFloor));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  // The side reaches down to 0.3 - 0.5 = -0.2. With the axis at 0.6, in the next check, it stays
  // 0.1 above the face.
  EXPECT_NEAR(hit.depth, 0.2f, 1e-5f);
  EXPECT_FALSE(col::IntersectCylinderTriangle(
      nullptr, Cylinder{Vector3(-1.0f, 0.6f, 0.0f), Vector3(1.0f, 0.6f, 0.0f), 0.5f}, kFloor));
}

TEST(CollisionCylinderTriangle, StandingThroughTheFaceIsPushedUpByItsSunkenEnd) {
  // A flat end needs no radius added, unlike a capsule's, so the depth is just how far the axis
  // end has sunk. That holds for the tilted row too, where the lower rim reaches deeper than 0.45.
  // An end sunk by more than the radius, 0.7 against 0.5, is not reported.
  const struct {
    Vector3 bottom;
    Vector3 top;
    bool hits;
    float depth;
  } cases[] = {
      {Vector3(0.0f, -0.2f, 0.0f), Vector3(0.0f, 1.8f, 0.0f), true, 0.2f},
      {Vector3(0.0f, -0.45f, 0.0f), Vector3(0.3f, 1.5f, 0.0f), true, 0.45f},  // tilted
      {Vector3(0.0f, 1.8f, 0.0f), Vector3(0.0f, -0.3f, 0.0f), true, 0.3f},     // either order
      {Vector3(0.0f, -0.7f, 0.0f), Vector3(0.0f, 1.3f, 0.0f), false, 0.0f},    // sunk past r
  };
  for (const auto& c : cases) {
    HitResult hit;
    ASSERT_EQ(col::IntersectCylinderTriangle(&hit, Cylinder{c.bottom, c.top, 0.5f}, kFloor), c.hits)
        << c.depth;
    if (!c.hits) continue;
    EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
    EXPECT_NEAR(hit.depth, c.depth, 1e-5f);
    // Only the height of the contact is checked, so where it falls within the face is left open.
    EXPECT_NEAR(hit.position.y, 0.0f, 1e-5f);
  }
}

TEST(CollisionOBBTriangle, BehindOrFlushNeverHits) {
  // This box spans y from -0.6 to 0.4 and does cross the face, but its centre is behind the plane,
  // which is enough for a miss.
  EXPECT_FALSE(col::IntersectOBBTriangle(nullptr, AxisBox(Vector3(0.0f, -0.1f, 0.0f), Vector3(0.5f)), kFloor));
  EXPECT_FALSE(col::IntersectOBBTriangle(nullptr, AxisBox(Vector3(0.0f, 0.5f, 0.0f), Vector3(0.5f)), kFloor));
  HitResult hit;
  ASSERT_TRUE(col::IntersectOBBTriangle(&hit, AxisBox(Vector3(0.0f, 0.4f, 0.0f), Vector3(0.5f)), kFloor));
  EXPECT_TRUE(Near(hit.normal, Vector3::YAxis()));
  EXPECT_NEAR(hit.depth, 0.1f, 1e-5f);
  // All four bottom corners are equally deep at y = -0.1. The one with the lowest x and z is
  // expected, raised onto the plane.
  EXPECT_TRUE(Near(hit.position, Vector3(-0.5f, 0.0f, -0.5f)));
}

TEST(CollisionSegmentBox, SlabsAndInsideStarts) {
  const Vector3 lo(-1.0f);
  const Vector3 hi(1.0f);
  HitResult hit;
  ASSERT_TRUE(col::IntersectSegmentAABB(&hit, Line{Vector3(-5, 0.5f, 0), Vector3(5, 0.5f, 0)}, lo, hi, nullptr));
  EXPECT_TRUE(Near(hit.position, Vector3(-1.0f, 0.5f, 0.0f)));
  EXPECT_TRUE(Near(hit.normal, -Vector3::XAxis()));
  // Wholly inside: its start and its own direction.
  ASSERT_TRUE(col::IntersectSegmentAABB(&hit, Line{Vector3(0.5f, 0, 0), Vector3(0.5f, 0, 0.5f)}, lo, hi, nullptr));
  // No face is crossed here, so there is no face normal to report and the unit direction, +z,
  // takes its place.
  EXPECT_TRUE(Near(hit.position, Vector3(0.5f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(hit.normal, Vector3::ZAxis()));
  // Starting inside: where it leaves, with that face's outward normal.
  ASSERT_TRUE(col::IntersectSegmentAABB(&hit, Line{Vector3(0.0f), Vector3(5, 0, 0)}, lo, hi, nullptr));
  EXPECT_TRUE(Near(hit.position, Vector3(1.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(hit.normal, Vector3::XAxis()));
  // Parallel to a slab: outside it misses; inside it the other axes decide.
  EXPECT_FALSE(col::IntersectSegmentAABB(nullptr, Line{Vector3(-5, 2, 0), Vector3(5, 2, 0)}, lo, hi, nullptr));
  // Constant y and z lie within their slabs, so x decides: the segment stops at -2, short of the
  // face at -1.
  EXPECT_FALSE(col::IntersectSegmentAABB(nullptr, Line{Vector3(-5, 0, 0), Vector3(-2, 0, 0)}, lo, hi, nullptr));
}

TEST(CollisionSegmentBox, OrientedBoxReportsTheEnteredFace) {
  OBB box = AxisBox(Vector3(0.0f), Vector3(2.0f, 1.0f, 1.0f));
  // The right-hand matrix applies first: the box turns about the origin and then moves to x = 3.
  // In the other order the centre would swing round to (0, 3, 0). The quarter turn lays the long
  // side along y, so the box spans x from 2 to 4 and is entered at 2; unturned it would be entered
  // at 1.
  box.Transform(Matrix4::Translation(Vector3(3.0f, 0.0f, 0.0f)) * Matrix4::RotationZ(1.5707964f));
  HitResult hit;
  ASSERT_TRUE(col::IntersectSegmentOBB(&hit, Line{Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f)}, box));
  EXPECT_TRUE(Near(hit.position, Vector3(2.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(hit.normal, -Vector3::XAxis()));
  // A box without volume is never hit.
  const OBB flat = AxisBox(Vector3(3.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 1.0f));
  // The segment passes right through the centre of this box, whose half size along x is zero.
  EXPECT_FALSE(col::IntersectSegmentOBB(nullptr, Line{Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f)}, flat));
}

}  // namespace
}  // namespace collision_test
