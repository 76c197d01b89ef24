// The geometry records and their elementary queries, and the two plane operations.
#include "core/collision/collision_primitives.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/collision/collision_vector_ops.h"
#include "vrx/core/collision/collision_test_shapes.h"

namespace collision_test {
namespace {

using test::Near;
using vmath::Matrix4;
using vrx::collision::AABB;
using vrx::collision::Capsule;
using vrx::collision::Cylinder;
using vrx::collision::IntersectSegmentSphere;
using vrx::collision::Line;
using vrx::collision::Plane;
using vrx::collision::Sphere;

TEST(CollisionAABB, DistanceIsZeroInsideAndEuclideanOutside) {
  const AABB box{Vector3(0.0f), Vector3(2.0f)};
  EXPECT_FLOAT_EQ(box.Distance(Vector3(1.0f)), 0.0f);
  EXPECT_FLOAT_EQ(box.Distance(Vector3(2.0f, 0.0f, 1.0f)), 0.0f);  // on a face
  // 3 below min.y and 4 beyond max.x.
  EXPECT_FLOAT_EQ(box.Distance(Vector3(6.0f, -3.0f, 1.0f)), 5.0f);
}

// The calls act on one box in turn. Its centre is (2, 4, 4) and its half size (1, 2, 1), so a
// factor of 2 gives half size (2, 4, 2) and the corners (0, 0, 2) and (4, 8, 6). A factor of 1 has
// to leave the box as it was, and 0 collapses both corners onto the centre.
TEST(CollisionAABB, ScaleWorksAboutTheCentre) {
  AABB box{Vector3(1.0f, 2.0f, 3.0f), Vector3(3.0f, 6.0f, 5.0f)};
  box.Scale(1.0f);
  EXPECT_TRUE(Near(box.min, Vector3(1.0f, 2.0f, 3.0f)));
  EXPECT_TRUE(Near(box.max, Vector3(3.0f, 6.0f, 5.0f)));
  box.Scale(2.0f);
  EXPECT_TRUE(Near(box.min, Vector3(0.0f, 0.0f, 2.0f)));
  EXPECT_TRUE(Near(box.max, Vector3(4.0f, 8.0f, 6.0f)));
  box.Scale(0.0f);
  EXPECT_TRUE(Near(box.min, Vector3(2.0f, 4.0f, 4.0f)));
  EXPECT_TRUE(Near(box.max, Vector3(2.0f, 4.0f, 4.0f)));
}

// The inverted limits make the empty box a neutral start for growing: the first finite point
// folded in with min and max replaces both corners. The fromCorners helper further down relies on
// this.
TEST(CollisionAABB, DefaultBoxIsEmpty) {
  const AABB box;
  EXPECT_EQ(box.min.x, FLT_MAX);
  EXPECT_EQ(box.max.z, -FLT_MAX);
}

TEST(CollisionLine, ClosestPointStaysOnTheSegmentAndReportsTheParameter) {
  // The parameter is a fraction of the segment's length, not a distance: x = 1.5 on a segment of
  // length 2 gives 0.75.
  const Line line{Vector3(0.0f), Vector3(2.0f, 0.0f, 0.0f)};
  float t = -1.0f;
  EXPECT_TRUE(Near(line.ClosestPoint(Vector3(1.5f, 3.0f, 0.0f), &t, true), Vector3(1.5f, 0, 0)));
  EXPECT_FLOAT_EQ(t, 0.75f);
  // Beyond the end: the end, and t tells the side unless clamped.
  EXPECT_TRUE(Near(line.ClosestPoint(Vector3(4.0f, 1.0f, 0.0f), &t, false), Vector3(2, 0, 0)));
  EXPECT_FLOAT_EQ(t, 2.0f);
  // The last argument clamps just the reported parameter. The same query point gave t = 4 / 2 = 2
  // without it and gives 1 with it, while the returned point is held to the segment either way.
  line.ClosestPoint(Vector3(4.0f, 1.0f, 0.0f), &t, true);
  EXPECT_FLOAT_EQ(t, 1.0f);
  line.ClosestPoint(Vector3(-1.0f, 0.0f, 0.0f), &t, false);
  EXPECT_FLOAT_EQ(t, -0.5f);
  // A parameter within 2^-23 of 0 snaps to 0.
  line.ClosestPoint(Vector3(1e-8f, 0.0f, 0.0f), &t, false);
  // The raw parameter would be 1e-8 / 2 = 5e-9, well below 2^-23 (about 1.2e-7). The comparison is
  // exact because the snap has to yield a true zero, not a small remainder.
  EXPECT_EQ(t, 0.0f);
}

// With equal ends the squared length is zero, so projecting onto the direction would divide by
// zero. The start point and t = 0 are the defined answer, even with clamping off.
TEST(CollisionLine, ZeroLengthSegmentGivesItsStart) {
  const Line point{Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 2.0f, 3.0f)};
  float t = -1.0f;
  EXPECT_TRUE(Near(point.ClosestPoint(Vector3(5.0f), &t, false), Vector3(1.0f, 2.0f, 3.0f)));
  EXPECT_EQ(t, 0.0f);
}

TEST(CollisionLine, IntersectPlaneClampsToTheSegment) {
  const Line line{Vector3(0.0f, -1.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)};
  // A plane holds the points whose dot product with the normal equals distance, so this one is y =
  // 0.5. From y = -1 to y = 1 the crossing lies at (0.5 + 1) / 2 = 0.75.
  const Plane plane{Vector3::YAxis(), 0.5f};
  float t = 0.0f;
  EXPECT_TRUE(Near(line.IntersectPlane(plane, &t, true), Vector3(0.0f, 0.5f, 0.0f)));
  EXPECT_FLOAT_EQ(t, 0.75f);
  const Plane beyond{Vector3::YAxis(), 3.0f};
  // The plane y = 3 is crossed at (3 + 1) / 2 = 2 on the extended line. As with ClosestPoint, the
  // unclamped t reports that overshoot while the returned point stops at the segment's end.
  EXPECT_TRUE(Near(line.IntersectPlane(beyond, &t, false), Vector3(0.0f, 1.0f, 0.0f)));
  EXPECT_FLOAT_EQ(t, 2.0f);
}

// A direction perpendicular to the normal makes the divisor zero. A segment lying in the plane
// also has a zero numerator, and there the start with t = 0 is expected.
TEST(CollisionLine, IntersectPlaneOfAParallelSegmentIsFinite) {
  const Line inPlane{Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f)};
  const Plane floor{Vector3::YAxis(), 0.0f};
  float t = 1.0f;
  EXPECT_TRUE(Near(inPlane.IntersectPlane(floor, &t, false), Vector3(0.0f)));
  EXPECT_EQ(t, 0.0f);
  const Line above{Vector3(0.0f, 2.0f, 0.0f), Vector3(1.0f, 2.0f, 0.0f)};
  const Vector3 point = above.IntersectPlane(floor, &t, false);
  // For a parallel segment off the plane there is no true crossing, so t is required to be finite
  // but its value is left open. Both ends have y = 2, hence a point taken from the segment must
  // have it too.
  EXPECT_TRUE(IsFinite(point));
  EXPECT_TRUE(std::isfinite(t));
  EXPECT_FLOAT_EQ(point.y, 2.0f);
}

// In each case s is the parameter on the segment the method is called on and t the one on its
// argument. The table covers the branches where the usual two-line solution breaks down: parallel
// directions, and one or both segments of zero length.
TEST(CollisionLine, DistanceBetweenSegments) {
  struct Case {
    const char* name;
    Line a;
    Line b;
    float distance;
    float s;
    float t;
  };
  // In the parallel overlap a whole range of point pairs is equally close, so the case fixes which
  // is reported: s = 0 at (0, 0, 0), facing x = 0 on a segment running from -1 to 3, which is t =
  // 1 / 4. The parallel pair without overlap has a single closest pair, (1, 0, 0) and (3, 1, 0),
  // giving sqrt(4 + 1).
  const Case cases[] = {
      {"crossing", {Vector3(-1, 0, 0), Vector3(1, 0, 0)}, {Vector3(0, -1, 1), Vector3(0, 1, 1)},
       1.0f, 0.5f, 0.5f},
      {"end to end", {Vector3(0, 0, 0), Vector3(1, 0, 0)}, {Vector3(2, 1, 0), Vector3(2, 3, 0)},
       std::sqrt(2.0f), 1.0f, 0.0f},
      // Parallel and overlapping: the separation, measured from this segment's start.
      {"parallel overlap", {Vector3(0, 0, 0), Vector3(4, 0, 0)},
       {Vector3(-1, 2, 0), Vector3(3, 2, 0)}, 2.0f, 0.0f, 0.25f},
      {"parallel apart", {Vector3(0, 0, 0), Vector3(1, 0, 0)}, {Vector3(3, 1, 0), Vector3(5, 1, 0)},
       std::sqrt(5.0f), 1.0f, 0.0f},
      {"both points", {Vector3(0, 0, 0), Vector3(0, 0, 0)}, {Vector3(0, 3, 4), Vector3(0, 3, 4)},
       5.0f, 0.0f, 0.0f},
      {"point and segment", {Vector3(1, 1, 0), Vector3(1, 1, 0)},
       {Vector3(0, 0, 0), Vector3(2, 0, 0)}, 1.0f, 0.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at -1, outside the range 0 to 1, makes an output that was left unwritten show up as
    // a failure.
    float s = -1.0f;
    float t = -1.0f;
    EXPECT_NEAR(c.a.Distance(c.b, &s, &t), c.distance, 1e-5f);
    EXPECT_NEAR(s, c.s, 1e-5f);
    EXPECT_NEAR(t, c.t, 1e-5f);
  }
}

TEST(CollisionSegmentSphere, ReportsTheEntryPointOnly) {
  const Sphere sphere{Vector3(0.0f), 1.0f};
  Vector3 position;
  Vector3 normal;
  // A miss ends the test here, since the checks below read position and normal, which hold a
  // result after a hit.
  ASSERT_TRUE(IntersectSegmentSphere(
      sphere, Line{Vector3(-5.0f, 0.0f, 0.0f), Vector3(5.0f, 0.0f, 0.0f)}, position, &normal));
  EXPECT_TRUE(Near(position, Vector3(-1.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(normal, Vector3(-1.0f, 0.0f, 0.0f)));

  // Each segment fails for its own reason. One that starts inside counts as a miss although it
  // leaves the sphere at x = 1, because an exit is not an entry. The zero-length one has no
  // direction to solve along.
  const Line misses[] = {
      {Vector3(0.0f), Vector3(5.0f, 0.0f, 0.0f)},                           // starts inside
      {Vector3(0.5f, 0.0f, 0.0f), Vector3(0.5f, 0.0f, 0.0f)},               // zero length
      {Vector3(-5.0f, 0.0f, 0.0f), Vector3(-2.0f, 0.0f, 0.0f)},             // ends before
      {Vector3(2.0f, 0.0f, 0.0f), Vector3(5.0f, 0.0f, 0.0f)},               // behind the start
      {Vector3(-5.0f, 2.0f, 0.0f), Vector3(5.0f, 2.0f, 0.0f)},              // passes by
  };
  for (const Line& line : misses) {
    // The normal is optional, so null is passed for it here.
    EXPECT_FALSE(IntersectSegmentSphere(sphere, line, position, nullptr));
  }
}

TEST(CollisionSphereAndCapsule, TransformScalesTheRadiusByTheFirstColumn) {
  // The product applies the scale first and the translation second: (0, 1, 0) becomes (0, 5, 0)
  // and then (1, 5, 0). The uneven scale shows which factor the radius takes: 1.5 * 2 = 3, whereas
  // the y or z column would give 7.5.
  const Matrix4 m = Matrix4::Translation(Vector3(1.0f, 0.0f, 0.0f)) *
                    Matrix4::Scale(Vector3(2.0f, 5.0f, 5.0f));
  Sphere sphere{Vector3(0.0f, 1.0f, 0.0f), 1.5f};
  sphere.Transform(m);
  EXPECT_TRUE(Near(sphere.center, Vector3(1.0f, 5.0f, 0.0f)));
  EXPECT_FLOAT_EQ(sphere.radius, 3.0f);
  Capsule capsule{Vector3(0.0f), Vector3(0.0f, 1.0f, 0.0f), 0.5f};
  capsule.Transform(m);
  EXPECT_TRUE(Near(capsule.start, Vector3(1.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(capsule.end, Vector3(1.0f, 5.0f, 0.0f)));
  EXPECT_FLOAT_EQ(capsule.radius, 1.0f);
}

TEST(CollisionCapsule, BoundsAndClosestPoint) {
  const Capsule capsule{Vector3(0.0f), Vector3(0.0f, 2.0f, 0.0f), 0.5f};
  const AABB box = capsule.GetAABB();
  EXPECT_TRUE(Near(box.min, Vector3(-0.5f, -0.5f, -0.5f)));
  EXPECT_TRUE(Near(box.max, Vector3(0.5f, 2.5f, 0.5f)));
  // A point within the capsule is returned unchanged instead of being pushed to the surface.
  // Outside points land one radius from the nearest axis point, so above the end the rounded cap
  // reaches y = 2 + 0.5.
  EXPECT_TRUE(Near(capsule.ClosestPoint(Vector3(0.2f, 1.0f, 0.0f)), Vector3(0.2f, 1.0f, 0.0f)));
  EXPECT_TRUE(Near(capsule.ClosestPoint(Vector3(3.0f, 1.0f, 0.0f)), Vector3(0.5f, 1.0f, 0.0f)));
  EXPECT_TRUE(Near(capsule.ClosestPoint(Vector3(0.0f, 4.0f, 0.0f)), Vector3(0.0f, 2.5f, 0.0f)));
  // With zero radius and a point on the axis, the offset from the axis has no length and cannot be
  // normalised. The point itself must come back.
  const Capsule thin{Vector3(0.0f), Vector3(0.0f, 2.0f, 0.0f), 0.0f};
  EXPECT_TRUE(Near(thin.ClosestPoint(Vector3(0.0f, 1.0f, 0.0f)), Vector3(0.0f, 1.0f, 0.0f)));
}

TEST(CollisionCylinder, ClosestPointInsideBesideAndBeyondTheCaps) {
  const Cylinder cylinder{Vector3(0.0f), Vector3(0.0f, 2.0f, 0.0f), 1.0f};
  EXPECT_TRUE(Near(cylinder.ClosestPoint(Vector3(0.5f, 1.0f, 0.0f)), Vector3(0.5f, 1.0f, 0.0f)));
  EXPECT_TRUE(Near(cylinder.ClosestPoint(Vector3(3.0f, 1.0f, 0.0f)), Vector3(1.0f, 1.0f, 0.0f)));
  // Above the top cap and outside the radius: the rim of the top cap.
  EXPECT_TRUE(Near(cylinder.ClosestPoint(Vector3(3.0f, 3.0f, 0.0f)), Vector3(1.0f, 2.0f, 0.0f)));
  // Above the top cap within the radius: straight down onto the cap.
  EXPECT_TRUE(Near(cylinder.ClosestPoint(Vector3(0.3f, 3.0f, 0.0f)), Vector3(0.3f, 2.0f, 0.0f)));
  // On the axis the sideways offset is zero, so no rim direction exists. The point clamps to the
  // bottom cap's centre.
  EXPECT_TRUE(Near(cylinder.ClosestPoint(Vector3(0.0f, -2.0f, 0.0f)), Vector3(0.0f)));
}

// Flat caps add the radius across the axis but not along it: the cylinder along x keeps x from 0
// to 4 and gains 1 in y and z. Swapping start and end must not change the bounds. A zero-length
// cylinder is bounded as a flat disc across y, so its y extent stays at 1.
TEST(CollisionCylinder, BoundsFollowTheAxis) {
  const struct {
    Cylinder cylinder;
    Vector3 min;
    Vector3 max;
  } cases[] = {
      {{Vector3(0.0f), Vector3(4.0f, 0.0f, 0.0f), 1.0f}, Vector3(0, -1, -1), Vector3(4, 1, 1)},
      {{Vector3(0.0f), Vector3(0.0f, 2.0f, 0.0f), 0.5f}, Vector3(-0.5f, 0, -0.5f),
       Vector3(0.5f, 2, 0.5f)},
      {{Vector3(0.0f, 2.0f, 0.0f), Vector3(0.0f), 0.5f}, Vector3(-0.5f, 0, -0.5f),
       Vector3(0.5f, 2, 0.5f)},
      {{Vector3(1.0f), Vector3(1.0f), 0.5f}, Vector3(0.5f, 1, 0.5f), Vector3(1.5f, 1, 1.5f)},
  };
  for (const auto& c : cases) {
    const AABB box = c.cylinder.GetAABB();
    EXPECT_TRUE(Near(box.min, c.min));
    EXPECT_TRUE(Near(box.max, c.max));
  }
}

TEST(CollisionOBB, FromAABBPlacesTheBoxAndRebuildsMissingAxes) {
  const AABB unit{Vector3(-1.0f), Vector3(1.0f)};
  // FromAABB fills this box in place, and it is reused below, so each call has to overwrite what
  // the one before left behind.
  OBB box;
  OBB::FromAABB(box, unit,
                Matrix4::Translation(Vector3(1.0f, 2.0f, 3.0f)) * Matrix4::RotationZ(1.5707964f) *
                    Matrix4::Scale(Vector3(2.0f, 3.0f, 4.0f)));
  EXPECT_TRUE(Near(box.center, Vector3(1.0f, 2.0f, 3.0f)));
  EXPECT_TRUE(Near(box.axis[0], Vector3(0.0f, 1.0f, 0.0f)));
  EXPECT_TRUE(Near(box.axis[1], Vector3(-1.0f, 0.0f, 0.0f)));
  // The half sizes are the column lengths times the half size of the source box, here 1. The
  // quarter turn about z goes into the axes instead: x becomes y, and y becomes -x.
  EXPECT_TRUE(Near(box.half, Vector3(2.0f, 3.0f, 4.0f)));

  // A zero y column: a flat box whose y axis is c2 x c0, not normalised.
  OBB::FromAABB(box, unit, Matrix4::Scale(Vector3(2.0f, 0.0f, 3.0f)));
  EXPECT_FLOAT_EQ(box.half.y, 0.0f);
  // The columns are c2 = (0, 0, 3) and c0 = (2, 0, 0), whose cross product is (0, 6, 0). Its
  // length of 6 does no harm to the box's extent, as half.y is 0, but code reading this axis
  // cannot assume unit length.
  EXPECT_TRUE(Near(box.axis[1], Vector3(0.0f, 6.0f, 0.0f)));
  EXPECT_TRUE(Near(box.axis[0], Vector3::XAxis()));

  // Two zero columns: the world axes.
  OBB::FromAABB(box, unit, Matrix4::Scale(Vector3(0.0f, 0.0f, 3.0f)));
  EXPECT_TRUE(Near(box.axis[2], Vector3::ZAxis()));
  EXPECT_TRUE(Near(box.half, Vector3(0.0f, 0.0f, 3.0f)));
}

TEST(CollisionOBB, TransformAndMatrixRoundTrip) {
  OBB box = AxisBox(Vector3(0.0f), Vector3(1.0f, 2.0f, 3.0f));
  box.Transform(Matrix4::Translation(Vector3(1.0f, 0.0f, 0.0f)) * Matrix4::RotationZ(1.5707964f) *
                Matrix4::Scale(Vector3(2.0f)));
  EXPECT_TRUE(Near(box.center, Vector3(1.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(box.half, Vector3(2.0f, 4.0f, 6.0f)));
  EXPECT_TRUE(Near(box.axis[0], Vector3(0.0f, 1.0f, 0.0f)));
  const Matrix4 m = box.ToMatrix();
  // Each of the first three columns is an axis times its half size, here (-1, 0, 0) * 4, and the
  // fourth is the centre. The matrix thus maps the cube from -1 to 1 onto the box.
  EXPECT_TRUE(Near(m.col[1].GetXYZ(), Vector3(-4.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(Near(m.col[3].GetXYZ(), Vector3(1.0f, 0.0f, 0.0f)));

  // A collapsing matrix leaves a flat box with finite axes.
  box.Transform(Matrix4::Scale(Vector3(1.0f, 0.0f, 1.0f)));
  // After the quarter turn axis[0] points along y, so the zero y scale reduces it to nothing.
  // Plain normalisation would divide by zero and spread NaN into later queries.
  for (const Vector3& axis : box.axis) EXPECT_TRUE(IsFinite(axis));
}

// The corner indices do not follow one bit per axis: corner 2 is at (+x, +y, -z) and corner 7 at
// (-x, +y, +z). Code that joins corners by index depends on this order.
TEST(CollisionOBB, CornersFacesAndBounds) {
  const OBB box = AxisBox(Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f));
  Vector3 corners[8];
  box.GetCorners(corners);
  EXPECT_TRUE(Near(corners[0], Vector3(0.0f, -2.0f, -3.0f)));
  EXPECT_TRUE(Near(corners[2], Vector3(2.0f, 2.0f, -3.0f)));
  EXPECT_TRUE(Near(corners[7], Vector3(0.0f, 2.0f, 3.0f)));
  vrx::collision::Plane planes[6];
  box.GetFacePlanes(planes);
  EXPECT_TRUE(Near(planes[0].normal, Vector3::XAxis()));
  // A face distance is the centre's dot product with the outward normal plus the half size: 1 + 1
  // = 2 for +x and -1 + 1 = 0 for -x.
  EXPECT_FLOAT_EQ(planes[0].distance, 2.0f);
  EXPECT_TRUE(Near(planes[1].normal, -Vector3::XAxis()));
  EXPECT_NEAR(planes[1].distance, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(planes[5].distance, 3.0f);
  const AABB bounds = box.GetAABB();
  EXPECT_TRUE(Near(bounds.min, Vector3(0.0f, -2.0f, -3.0f)));
  EXPECT_TRUE(Near(bounds.max, Vector3(2.0f, 2.0f, 3.0f)));
}

// The bounds are exactly the smallest and largest of the eight corners taken in their order, as
// much for turned, flat, signed-zero and overflowing boxes as for plain ones.
TEST(CollisionOBB, BoundsAreTheCornersBitForBit) {
  // This is the plain reference for GetAABB: it starts from the empty box and folds in the corners
  // by index. The order matters because -0 and +0 compare equal, so which one survives depends on
  // which came first.
  const auto fromCorners = [](const OBB& box) {
    Vector3 corners[8];
    box.GetCorners(corners);
    AABB result;
    for (const Vector3& corner : corners) {
      result.min = vrx::collision::MinPerElem(result.min, corner);
      result.max = vrx::collision::MaxPerElem(result.max, corner);
    }
    return result;
  };
  // Comparing bytes tells -0 from +0 and lets identical NaNs match, neither of which == does.
  // Going member by member keeps bytes outside x, y and z out of the result.
  const auto same = [](const Vector3& a, const Vector3& b) {
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
  };
  std::vector<OBB> boxes = {
      AxisBox(Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f)),
      AxisBox(Vector3(-0.0f, 0.0f, -0.0f), Vector3(0.0f, -0.0f, 0.0f)),
      AxisBox(Vector3(0.0f), Vector3(FLT_MAX, 1.0f, FLT_MAX)),
  };
  // The fixed seed makes the generator repeat its sequence, so a failing box comes up again on the
  // next run with the same library.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  for (int i = 0; i < 200; ++i) {
    const vmath::Quat turn = vmath::Normalize(vmath::Quat(value(random), value(random), value(random), value(random)));
    const Matrix4 place(turn, Vector3(value(random), value(random), value(random)) * 0.01f);
    OBB box;
    // Every fifth box gets a zero y extent and is therefore flat. Extents up to 1000 in x against
    // 1 in z mix magnitudes, so a different order of additions can show up in the last bits.
    const Vector3 extent(std::fabs(value(random)), std::fabs(value(random)) * (i % 5 == 0 ? 0.0f : 1.0f),
                         std::fabs(value(random)) * 1e-3f);
    // The source box is lopsided, so its centre is off the origin and has to pass through the
    // rotation as well. An extent of 4 spans -4 to 2, which gives centre -1 and half size 3.
    OBB::FromAABB(box, AABB{-extent, extent * 0.5f}, place);
    boxes.push_back(box);
  }
  for (const OBB& box : boxes) {
    const AABB expected = fromCorners(box);
    const AABB bounds = box.GetAABB();
    EXPECT_TRUE(same(bounds.min, expected.min) && same(bounds.max, expected.max));
  }
}

TEST(CollisionOBB, ToLocalCountsFacesAsInsideAndClosestPointClamps) {
  const OBB box = AxisBox(Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f));
  Vector3 local;
  // The box spans x from 0 to 2, so this point has local x = 1, equal to the half size, and still
  // counts as inside.
  EXPECT_TRUE(box.ToLocal(Vector3(2.0f, 0.0f, 0.0f), &local));
  EXPECT_TRUE(Near(local, Vector3(1.0f, 0.0f, 0.0f)));
  EXPECT_FALSE(box.ToLocal(Vector3(2.001f, 0.0f, 0.0f), nullptr));

  // This starts as the opposite of the expected answer, so the call must write it.
  bool inside = true;
  // The local point is (3, 0.5, -3). Clamping each component to the half size of 1 gives (1, 0.5,
  // -1), and adding the centre gives (2, 0.5, -1).
  EXPECT_TRUE(Near(box.ClosestPoint(Vector3(4.0f, 0.5f, -3.0f), &local, &inside),
                   Vector3(2.0f, 0.5f, -1.0f)));
  EXPECT_FALSE(inside);
  EXPECT_TRUE(Near(local, Vector3(3.0f, 0.5f, -3.0f)));  // unclamped
  EXPECT_TRUE(Near(box.ClosestPoint(Vector3(1.5f, 0.5f, 0.5f), nullptr, &inside),
                   Vector3(1.5f, 0.5f, 0.5f)));
  EXPECT_TRUE(inside);
}

// The normal is the unit vector along (b - a) x (c - a), so swapping the last two points flips it.
// For the second triangle the distance is the normal's dot product with a point: -1 * 2 = -2.
TEST(CollisionPlaneOperations, TriangleNormalFollowsTheWinding) {
  Plane plane;
  vrx::collision::TriangleNormal(plane, Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f),
                                 Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_TRUE(Near(plane.normal, Vector3(0.0f, 0.0f, 1.0f)));
  EXPECT_FLOAT_EQ(plane.distance, 0.0f);
  vrx::collision::TriangleNormal(plane, Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 1.0f, 2.0f),
                                 Vector3(1.0f, 0.0f, 2.0f));
  EXPECT_TRUE(Near(plane.normal, Vector3(0.0f, 0.0f, -1.0f)));
  EXPECT_FLOAT_EQ(plane.distance, -2.0f);
}

TEST(CollisionPlaneOperations, CollinearPointsGiveTheZeroPlane) {
  // The plane starts with non-zero values, so the test shows that a degenerate triangle overwrites
  // it and does not leave the old plane in place.
  Plane plane{Vector3(1.0f), 5.0f};
  vrx::collision::TriangleNormal(plane, Vector3(0.0f), Vector3(1.0f), Vector3(2.0f));
  EXPECT_TRUE(Near(plane.normal, Vector3(0.0f)));
  EXPECT_EQ(plane.distance, 0.0f);
  vrx::collision::TriangleNormal(plane, Vector3(3.0f), Vector3(3.0f), Vector3(3.0f));
  EXPECT_TRUE(Near(plane.normal, Vector3(0.0f)));
}

TEST(CollisionPlaneOperations, ProjectOntoPlane) {
  // The point lies 5 - 1 = 4 above the plane z = 1, and that much is taken off along the normal.
  EXPECT_TRUE(Near(vrx::collision::ProjectOntoPlane(Plane{Vector3::ZAxis(), 1.0f},
                                                    Vector3(2.0f, 3.0f, 5.0f)),
                   Vector3(2.0f, 3.0f, 1.0f)));
}

}  // namespace
}  // namespace collision_test
