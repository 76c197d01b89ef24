// The plain geometry records of the collision code (boxes, segments, spheres, capsules, cylinders,
// planes and oriented boxes) with their elementary queries: closest points, segment distances,
// segment against sphere, box conversions, and the two plane operations. Colliders cache their
// world shapes in these records; the shape tests are built from these queries.
#pragma once

#include <cfloat>

#include "platform/vectormath/vectormath.h"

namespace vrx::collision {

// Near-zero lengths and parameters (2^-23).
inline constexpr float kEpsilon = 1.1920929e-7f;
// Squared cross products below this count as parallel directions.
inline constexpr float kParallelCrossSqr = 9.9999994e-11f;

struct Plane;

// Empty when min > max; a default box is empty (min the largest float, max its negative).
struct AABB {
  vmath::Vector3 min = vmath::Vector3(FLT_MAX);
  vmath::Vector3 max = vmath::Vector3(-FLT_MAX);

  // Scales the box about its centre; 0 collapses it to the centre.
  void Scale(float factor);
  // Grows the box to hold `other` as well.
  void Merge(const AABB& other);
  // True when min exceeds max on some axis.
  bool IsEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  // Euclidean distance from the point to the box; 0 inside or on it.
  float Distance(const vmath::Vector3& point) const;
};

// A finite segment; its parameter t runs from 0 at start to 1 at end.
struct Line {
  vmath::Vector3 start;
  vmath::Vector3 end;

  // The point of the segment nearest to `point` (always on the segment). `outT` gets its
  // parameter, clamped to [0, 1] when `clampT`, otherwise telling on which side the point lies;
  // a zero-length segment gives its start and t = 0.
  vmath::Vector3 ClosestPoint(const vmath::Vector3& point, float* outT, bool clampT) const;
  // The point where the segment meets the plane, clamped to the segment. `outT` gets the clamped
  // parameter when `clampT`, else the raw one. A segment parallel to the plane gives its start
  // when it lies in the plane, else the end nearer the plane (raw t of +-FLT_MAX).
  vmath::Vector3 IntersectPlane(const Plane& plane, float* outT, bool clampT) const;
  // Distance between the closest points of two segments; `outS` is the parameter on this
  // segment, `outT` the one on `other`.
  float Distance(const Line& other, float* outS, float* outT) const;
};

struct Sphere {
  vmath::Vector3 center;
  float radius = 0.0f;

  // The centre moved as a point; the radius scaled by the length of the matrix's first column.
  void Transform(const vmath::Matrix4& matrix);
};

// The segment is the capsule's core.
struct Capsule {
  vmath::Vector3 start;
  vmath::Vector3 end;
  float radius = 0.0f;

  // Both end points grown by the radius.
  AABB GetAABB() const;
  // Ends moved as points; the radius scaled by the length of the matrix's first column.
  void Transform(const vmath::Matrix4& matrix);
  // The capsule's point nearest to `point`; the point itself when it is inside.
  vmath::Vector3 ClosestPoint(const vmath::Vector3& point) const;
};

// A flat-capped cylinder: start and end are the centres of the two caps.
struct Cylinder {
  vmath::Vector3 start;
  vmath::Vector3 end;
  float radius = 0.0f;

  // The box of the cylinder's enclosing oriented box.
  AABB GetAABB() const;
  // The cylinder's point nearest to `point`; the point itself when it is inside.
  vmath::Vector3 ClosestPoint(const vmath::Vector3& point) const;
};

// The points X with Dot(normal, X) = distance; the normal has unit length.
struct Plane {
  vmath::Vector3 normal;
  float distance = 0.0f;
};

struct OBB {
  vmath::Vector3 center;
  vmath::Vector3 axis[3] = {vmath::Vector3::XAxis(), vmath::Vector3::YAxis(),
                            vmath::Vector3::ZAxis()};
  vmath::Vector3 half;

  // The box `box` placed by `matrix`. Axes of zero length are rebuilt: with one missing, from the
  // cross product of the other two columns as they are (not normalised); with two or three
  // missing, the world axes are taken.
  static void FromAABB(OBB& out, const AABB& box, const vmath::Matrix4& matrix);
  // Columns axis[i] * half[i] and the centre as translation.
  vmath::Matrix4 ToMatrix() const;
  // Moves the box by `matrix`; an axis the matrix collapses keeps its direction (mapped where the
  // matrix allows) with half extent 0.
  void Transform(const vmath::Matrix4& matrix);
  // Corners in the order (-,-,-), (+,-,-), (+,+,-), (-,+,-), (-,-,+), (+,-,+), (+,+,+), (-,+,+).
  void GetCorners(vmath::Vector3 out[8]) const;
  AABB GetAABB() const;
  // Outward planes in the order +axis0, -axis0, +axis1, -axis1, +axis2, -axis2.
  void GetFacePlanes(Plane out[6]) const;
  // The half width of the box's shadow on a unit axis.
  float ProjectedRadius(const vmath::Vector3& unitAxis) const;
  // Whether the point lies in the box (faces included); `outLocal` gets its box coordinates.
  bool ToLocal(const vmath::Vector3& point, vmath::Vector3* outLocal) const;
  // The point itself when inside, else the nearest point of the box. `outLocal` gets the point's
  // unclamped box coordinates.
  vmath::Vector3 ClosestPoint(const vmath::Vector3& point, vmath::Vector3* outLocal,
                              bool* outInside) const;
};

// The segment's entry point into the sphere. A segment that starts inside the sphere, has zero
// length, or ends before reaching it does not hit.
bool IntersectSegmentSphere(const Sphere& sphere, const Line& segment, vmath::Vector3& outPosition,
                            vmath::Vector3* outNormal);

// The plane through three points, its normal following the right-hand rule over p0, p1, p2.
// Collinear or coincident points have no plane: the result is (0, 0, 0, 0).
void TriangleNormal(Plane& out, const vmath::Vector3& p0, const vmath::Vector3& p1,
                    const vmath::Vector3& p2);
// The point of the plane closest to `point`.
vmath::Vector3 ProjectOntoPlane(const Plane& plane, const vmath::Vector3& point);

}  // namespace vrx::collision
