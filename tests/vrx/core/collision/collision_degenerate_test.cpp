// Every shape test over shapes of ordinary and degenerate size (zero radius, zero-length axis,
// flat and empty boxes, zero-length segments, collinear triangles), placed apart, touching,
// overlapping and coincident: no result may hold a NaN or an infinity.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/collision/collision_shape_tests.h"
#include "vrx/core/collision/collision_test_shapes.h"

namespace collision_test {
namespace {

using vrx::collision::Capsule;
using vrx::collision::Cylinder;
using vrx::collision::Line;
using vrx::collision::Plane;
using vrx::collision::Sphere;
namespace col = vrx::collision;

// Both lists of a pair are built from these places, so each shape also meets one centred on the
// same point. For two spheres of radius 0.5, the origin against (0, 0, 1) just touches, against
// (0.25, 0, 0) overlaps, and against (4, 0, 0) stays apart.
const Vector3 kPlaces[] = {Vector3(0.0f), Vector3(0.25f, 0.0f, 0.0f), Vector3(0.0f, 0.5f, 0.0f),
                           Vector3(0.3f, 0.3f, 0.3f), Vector3(0.0f, 0.0f, 1.0f),
                           Vector3(4.0f, 0.0f, 0.0f)};

std::vector<Sphere> Spheres() {
  std::vector<Sphere> result;
  for (const Vector3& p : kPlaces) {
    result.push_back({p, 0.5f});
    result.push_back({p, 0.0f});
  }
  return result;
}

// Segments as the core of capsules and cylinders and as rays: along each axis, slanted and of
// zero length.
std::vector<Line> Segments() {
  // Each direction spans the whole segment, not half of it. The zero vector gives start equal to
  // end, which leaves a capsule or cylinder without an axis direction.
  const Vector3 directions[] = {Vector3::XAxis(), Vector3::YAxis(), Vector3::ZAxis(),
                                Vector3(1.0f, 1.0f, 0.0f), Vector3(0.0f)};
  std::vector<Line> result;
  for (const Vector3& p : kPlaces) {
    // The place is the midpoint: (0.25, 0, 0) with the x axis runs from x = -0.25 to 0.75. Six
    // places times five directions give 30 segments.
    for (const Vector3& d : directions) result.push_back({p - d * 0.5f, p + d * 0.5f});
  }
  return result;
}

// Shape must be brace-constructible from start, end and radius in that order, as Capsule and
// Cylinder are. Each segment yields one shape of the given radius and one of radius zero, 60 in
// all.
template <typename Shape>
std::vector<Shape> Swept(float radius) {
  std::vector<Shape> result;
  for (const Line& line : Segments()) {
    result.push_back({line.start, line.end, radius});
    result.push_back({line.start, line.end, 0.0f});
  }
  return result;
}

std::vector<OBB> Boxes() {
  std::vector<OBB> result;
  // Half extents: a unit cube, a plate with no thickness in y, and a box shrunk to a point.
  const Vector3 halves[] = {Vector3(0.5f), Vector3(0.5f, 0.0f, 0.5f), Vector3(0.0f)};
  for (const Vector3& p : kPlaces) {
    for (const Vector3& h : halves) result.push_back(AxisBox(p, h));
    OBB turned = AxisBox(Vector3(0.0f), Vector3(0.5f, 0.25f, 0.5f));
    // Matrices apply from right to left, so the box turns about its own centre at the origin
    // before it moves to p. The 0.7 radian turn keeps its x and y axes from lining up with those
    // of the other boxes.
    turned.Transform(vmath::Matrix4::Translation(p) * vmath::Matrix4::RotationZ(0.7f));
    result.push_back(turned);
  }
  return result;
}

std::vector<Triangle> Triangles() {
  std::vector<Triangle> result;
  for (const Vector3& p : kPlaces) {
    result.push_back(MakeTriangle(p + Vector3(-1, 0, -1), p + Vector3(-1, 0, 1), p + Vector3(1, 0, 0)));
    result.push_back(MakeTriangle(p, p + Vector3(1, 1, 1), p + Vector3(2, 2, 2)));  // collinear
    // With all three corners equal both edges are zero, so their cross product gives no direction
    // for a normal, just as for the collinear triangle.
    result.push_back(MakeTriangle(p, p, p));
  }
  return result;
}

// Runs `test` over every pair and checks every reported record.
template <typename A, typename B, typename Test>
void CheckAll(const char* name, const std::vector<A>& as, const std::vector<B>& bs, Test test) {
  int hits = 0;
  for (size_t i = 0; i < as.size(); ++i) {
    for (size_t j = 0; j < bs.size(); ++j) {
      // A fresh record for each pair keeps values of an earlier hit out of this check.
      HitResult hit;
      // Only hits are checked: after a miss neither the record nor the null form is looked at.
      if (!test(&hit, as[i], bs[j])) continue;
      ++hits;
      EXPECT_TRUE(FiniteHit(hit)) << name << " pair " << i << ", " << j;
      // The yes/no form answers the same.
      EXPECT_TRUE(test(nullptr, as[i], bs[j])) << name << " pair " << i << ", " << j;
    }
  }
  // Without this a test that refused all pairs would pass with nothing checked.
  EXPECT_GT(hits, 0) << name;
}

TEST(CollisionDegenerateShapes, NoTestReportsANaN) {
  const std::vector<Sphere> spheres = Spheres();
  const std::vector<Capsule> capsules = Swept<Capsule>(0.5f);
  const std::vector<Cylinder> cylinders = Swept<Cylinder>(0.5f);
  const std::vector<OBB> boxes = Boxes();
  const std::vector<Line> segments = Segments();
  const std::vector<Triangle> triangles = Triangles();
  std::vector<Vector3> points(std::begin(kPlaces), std::end(kPlaces));
  std::vector<Plane> planes;
  // Planes come from the degenerate triangles too, so segments also meet planes whose triangle has
  // no area.
  for (const Triangle& t : triangles) planes.push_back(t.GetPlane());

  CheckAll("sphere-capsule", spheres, capsules, col::IntersectSphereCapsule);
  CheckAll("sphere-cylinder", spheres, cylinders, col::IntersectSphereCylinder);
  CheckAll("sphere-inside-cylinder", spheres, cylinders, col::IntersectSphereInsideCylinder);
  CheckAll("sphere-box", spheres, boxes, col::IntersectSphereOBB);
  CheckAll("sphere-inside-box", spheres, boxes, col::IntersectSphereInsideOBB);
  CheckAll("capsule-capsule", capsules, capsules, col::IntersectCapsuleCapsule);
  CheckAll("capsule-inside-cylinder", capsules, cylinders, col::IntersectCapsuleInsideCylinder);
  CheckAll("capsule-box", capsules, boxes, col::IntersectCapsuleOBB);
  CheckAll("capsule-inside-box", capsules, boxes, col::IntersectCapsuleInsideOBB);
  CheckAll("point-cylinder", points, cylinders, col::IntersectPointCylinder);
  CheckAll("cylinder-cylinder", cylinders, cylinders, col::IntersectCylinderCylinder);
  CheckAll("cylinder-box", cylinders, boxes, col::IntersectCylinderOBB);
  CheckAll("box-box", boxes, boxes, col::IntersectOBBOBB);
  CheckAll("segment-plane", segments, planes, col::IntersectSegmentPlane);
  CheckAll("segment-triangle", segments, triangles, col::IntersectSegmentTriangle);
  CheckAll("capsule-triangle", capsules, triangles, col::IntersectCapsuleTriangle);
  CheckAll("cylinder-triangle", cylinders, triangles, col::IntersectCylinderTriangle);
  CheckAll("box-triangle", boxes, triangles, col::IntersectOBBTriangle);
  CheckAll("segment-box", segments, boxes, col::IntersectSegmentOBB);
  // CheckAll calls its test with three arguments, so the lambdas bind the trailing bool and both
  // of its values are run.
  for (bool flag : {false, true}) {
    CheckAll("segment-cylinder", segments, cylinders,
             [flag](HitResult* out, const Line& s, const Cylinder& c) {
               return col::IntersectSegmentCylinder(out, s, c, flag);
             });
    CheckAll("sphere-triangle", spheres, triangles,
             [flag](HitResult* out, const Sphere& s, const Triangle& t) {
               return col::IntersectSphereTriangle(out, s, t, flag);
             });
  }
  // This function takes the sphere first and writes the position through a reference, so the null
  // form needs a scratch vector. Only position and normal are filled; the other fields keep their
  // initial values.
  CheckAll("segment-sphere", segments, spheres, [](HitResult* out, const Line& s, const Sphere& sp) {
    Vector3 scratch;
    const bool hit = col::IntersectSegmentSphere(sp, s, out != nullptr ? out->position : scratch,
                                                 out != nullptr ? &out->normal : nullptr);
    return hit;
  });
}

TEST(CollisionDegenerateShapes, QueriesOfDegenerateRecordsAreFinite) {
  for (const Line& a : Segments()) {
    // The full cross product pairs segments with themselves, with parallel ones and with
    // zero-length ones, where the equations for the closest points have no unique solution.
    for (const Line& b : Segments()) {
      float s = 0.0f;
      float t = 0.0f;
      EXPECT_TRUE(std::isfinite(a.Distance(b, &s, &t)));
      EXPECT_TRUE(std::isfinite(s) && std::isfinite(t));
    }
  }
  for (const Cylinder& c : Swept<Cylinder>(0.5f)) {
    const vrx::collision::AABB box = c.GetAABB();
    EXPECT_TRUE(IsFinite(box.min) && IsFinite(box.max));
    // Each cylinder is centred on one of these places, so some query points lie exactly on the
    // axis, where no radial direction exists.
    for (const Vector3& p : kPlaces) EXPECT_TRUE(IsFinite(c.ClosestPoint(p)));
  }
  // Passing 0.0f makes both shapes of each segment zero-radius, so the capsules shrink to segments
  // and, for zero-length ones, to points.
  for (const Capsule& c : Swept<Capsule>(0.0f)) {
    for (const Vector3& p : kPlaces) EXPECT_TRUE(IsFinite(c.ClosestPoint(p)));
  }
  for (const Triangle& t : Triangles()) {
    for (const Vector3& p : kPlaces) EXPECT_TRUE(IsFinite(t.ClosestPoint(p)));
  }
}

}  // namespace
}  // namespace collision_test
