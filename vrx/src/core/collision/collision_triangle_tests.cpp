// Shape-triangle tests, and segments against planes and boxes.
#include <algorithm>
#include <cmath>

#include "core/collision/collision_shape_tests.h"
#include "core/collision/collision_vector_ops.h"
#include "core/math/vrx_math.h"

namespace vrx::collision {
namespace {

using vmath::Matrix4;
using vmath::Vector3;
using vmath::Vector4;

// Positive on the side the normal points to. The plane's distance is the dot product of its normal
// with a point on it, as GetPlane computes it.
float SignedDistance(const Plane& plane, const Vector3& point) {
  return vmath::Dot(plane.normal, point) - plane.distance;
}

// The sphere test's edge and corner stage: the nearest of the edge projections and corners that
// lie within the radius.
bool SphereAgainstTriangleBorder(HitResult* out, const Sphere& sphere, const Triangle& triangle,
                                 bool behind) {
  const float radiusSqr = sphere.radius * sphere.radius;
  // FLT_MAX doubles as the "nothing within the radius" mark tested after both loops.
  float best = FLT_MAX;
  Vector3 nearest;
  const auto consider = [&](const Vector3& candidate) {
    const float distanceSqr = vmath::LengthSqr(sphere.center - candidate);
    // Both comparisons are strict: a candidate exactly one radius away is no contact, and of
    // equally near candidates the first one stays.
    if (distanceSqr < radiusSqr && distanceSqr < best) {
      best = distanceSqr;
      nearest = candidate;
    }
  };
  for (int i = 0; i < 3; ++i) {
    const Vector3& from = triangle.Vertex(i);
    const Vector3 edge = triangle.Vertex((i + 1) % 3) - from;
    const float lengthSqr = vmath::Dot(edge, edge);
    // An edge without length would divide by zero. Its corners are still considered below.
    if (!(lengthSqr > 0.0f)) continue;
    const float t = vmath::Dot(sphere.center - from, edge) / lengthSqr;
    // Projections beyond an edge's ends are dropped, not clamped, because the corner loop covers
    // those regions.
    if (t >= 0.0f && t <= 1.0f) consider(from + edge * t);
  }
  for (int i = 0; i < 3; ++i) consider(triangle.Vertex(i));
  if (best == FLT_MAX) return false;
  if (out != nullptr) {
    const float distance = std::sqrt(best);
    out->position = nearest;
    // The push leads from the border point towards the centre, whichever side of the plane that is
    // on. A centre lying exactly on the border gives no direction, so the face normal stands in.
    out->normal = NormalizeOr(sphere.center - nearest, triangle.normal);
    out->depth = sphere.radius - distance;
    out->backFace = behind;
  }
  return true;
}

}  // namespace

bool IntersectSegmentPlane(HitResult* out, const Line& segment, const Plane& plane) {
  const float sa = SignedDistance(plane, segment.start);
  const float sb = SignedDistance(plane, segment.end);
  // An end lying exactly on the plane gives no crossing.
  if (!((sa < 0.0f && sb > 0.0f) || (sa > 0.0f && sb < 0.0f))) return false;
  if (out != nullptr) {
    // The signs differ strictly here, so the sum cannot be zero. With sa = -1 and sb = 3, u is
    // 0.25 and the depth below is 1, the distance of the end behind.
    const float u = std::fabs(sa) / (std::fabs(sa) + std::fabs(sb));
    out->position = PointAt(segment.start, segment.end, u);
    out->normal = plane.normal;
    out->depth = -std::min(sa, sb);
  }
  return true;
}

bool IntersectSegmentTriangle(HitResult* out, const Line& segment, const Triangle& triangle) {
  // The plane may be crossed outside the triangle, so the crossing goes into a local record and
  // the caller's stays untouched on a miss.
  HitResult crossing;
  if (!IntersectSegmentPlane(&crossing, segment, triangle.GetPlane())) return false;
  if (!triangle.Contains(crossing.position)) return false;
  if (out != nullptr) {
    *out = HitResult();
    out->position = crossing.position;
    out->normal = triangle.normal;
    out->depth = crossing.depth;
  }
  return true;
}

bool IntersectSphereTriangle(HitResult* out, const Sphere& sphere, const Triangle& triangle,
                             bool twoSided) {
  const float reach = sphere.radius + triangle.SphereRadius();
  // Cheap rejection by bounding spheres, compared squared to avoid a root. It needs the triangle's
  // sphere to enclose all its corners, or real contacts would be lost.
  if (vmath::LengthSqr(sphere.center - triangle.SphereCenter()) >= reach * reach) return false;
  const Vector3& n = triangle.normal;
  const float s = vmath::Dot(n, sphere.center - triangle.vertex0);
  if (!(sphere.radius > std::fabs(s))) return false;
  const bool behind = s < 0.0f;
  const Vector3 onPlane = sphere.center - n * s;
  // When the centre projects outside the face, only an edge or corner can touch. The border stage
  // pushes away from that point, so `twoSided` plays no part there.
  if (!triangle.Contains(onPlane)) {
    return SphereAgainstTriangleBorder(out, sphere, triangle, behind);
  }
  if (out != nullptr) {
    out->position = onPlane;
    if (behind && twoSided) {
      out->normal = -n;
      out->depth = sphere.radius - std::fabs(s);
    } else {
      // A one-sided face pushes a centre behind it all the way to the front.
      out->normal = n;
      // s is negative behind the face, so the depth exceeds the radius: radius 1 and s = -0.25
      // give 1.25, which takes the centre from 0.25 behind to 1 in front. The two-sided branch
      // gives 0.75 the other way.
      out->depth = sphere.radius - s;
      out->backFace = behind;
    }
  }
  return true;
}

// Reduces the capsule to one sphere on its axis and hands that to the sphere test, except when the
// axis itself pierces the face, which is resolved here from the end behind the plane.
bool IntersectCapsuleTriangle(HitResult* out, const Capsule& capsule, const Triangle& triangle) {
  const Plane plane = triangle.GetPlane();
  const Vector3& a = capsule.start;
  const Vector3& b = capsule.end;
  const float sa = SignedDistance(plane, a);
  const float sb = SignedDistance(plane, b);
  const float along = vmath::Dot(plane.normal, b - a);
  // The axis point where the plane is crossed, or else the end nearer to it: sa = 3 and sb = 1
  // give 1.5, clamped to 1, the end. An axis parallel to the plane has no such point, so one of
  // its ends is taken.
  const float t = along != 0.0f ? Clamp01(-sa / along) : (sa > 0.0f ? 0.0f : 1.0f);
  Vector3 point = PointAt(a, b, t);
  if (triangle.Contains(point)) {
    if ((sa < 0.0f && sb > 0.0f) || (sa > 0.0f && sb < 0.0f)) {
      const Line frontToBack = sa > 0.0f ? Line{a, b} : Line{b, a};
      if (IntersectSegmentPlane(out, frontToBack, plane)) {
        // The plane test gives the depth of the axis end behind the plane; the radius is added so
        // that the round cap clears it too. An end 0.5 behind with radius 0.25 gives 0.75.
        if (out != nullptr) out->depth += capsule.radius;
        return true;
      }
    }
  } else {
    const Vector3 axis = NormalizeOr(b - a, kFallbackNormal);
    const float diameter = 2.0f * triangle.SphereRadius();
    // On an axis longer than the triangle's bounding diameter, or nearly parallel to the plane,
    // the point chosen above can lie far from the triangle although another part of the axis is
    // near it. The axis point nearest the bounding centre is used instead.
    if (vmath::LengthSqr(b - a) > diameter * diameter ||
        std::fabs(vmath::Dot(axis, plane.normal)) <= kEpsilon) {
      point = Line{a, b}.ClosestPoint(triangle.SphereCenter(), nullptr, true);
    }
  }
  return IntersectSphereTriangle(out, Sphere{point, capsule.radius}, triangle, false);
}

bool IntersectCylinderTriangle(HitResult* out, const Cylinder& cylinder, const Triangle& triangle) {
  const Plane plane = triangle.GetPlane();
  const Vector3& a = cylinder.start;
  const Vector3& b = cylinder.end;
  const Vector3 axis = NormalizeOr(b - a, kFallbackNormal);
  float t = 0.0f;
  const Vector3 meet = Line{a, b}.IntersectPlane(plane, &t, false);
  const float h = std::fabs(SignedDistance(plane, meet));
  const bool crosses = t >= 0.0f && t <= 1.0f;
  Vector3 onAxis = PointAt(a, b, Clamp01(t));
  Vector3 onTriangle = onAxis - plane.normal * h;
  // Contains ignores any offset along the normal, so this asks whether the axis point lies over
  // the face even when it is off the plane.
  if (!triangle.Contains(onTriangle)) {
    // The axis pierces the plane beside the triangle, so only the border can touch; a sphere of
    // the cylinder's radius at the crossing stands in. This returns before the midpoint check
    // below, which therefore does not apply to it.
    if (crosses) return IntersectSphereTriangle(out, Sphere{onAxis, cylinder.radius}, triangle, false);
    // The axis misses the plane and its nearer end is not over the face: take the triangle point
    // nearest that end, then the axis point nearest to that, so the pair spans the gap between the
    // two shapes.
    onTriangle = triangle.ClosestPoint(onTriangle);
    onAxis = Line{a, b}.ClosestPoint(onTriangle, nullptr, true);
  } else if (crosses) {
    // A test segment from the crossing point would start on the plane and never cross it: start
    // from the axis end behind the plane instead.
    onAxis = SignedDistance(plane, a) < SignedDistance(plane, b) ? a : b;
    onTriangle = onAxis;
  }
  // A cylinder whose middle is behind the plane counts as being on the back side and is not pushed
  // through to the front.
  if (SignedDistance(plane, (a + b) * 0.5f) < 0.0f) return false;
  // The rim point of the cylinder towards the triangle point.
  const Vector3 toTriangle = onTriangle - onAxis;
  Vector3 rim = onAxis;
  // A direction along the axis, or the zero vector left by the crossing case, has no sideways part
  // to follow to the rim, so the start stays on the axis.
  if (!(vmath::LengthSqr(vmath::Cross(axis, toTriangle)) < kParallelCrossSqr)) {
    // Removing the part along the axis leaves the radial direction, which is scaled to reach the
    // cylinder's side.
    rim += NormalizeOr(toTriangle - axis * vmath::Dot(toTriangle, axis), kFallbackNormal) *
           cylinder.radius;
  }
  // The segment runs towards the front, so it crosses only if its start is behind the plane by
  // less than the radius. The reported depth is that distance: 0.2 for a start 0.2 behind with
  // radius 0.5.
  return IntersectSegmentTriangle(out, Line{rim, rim + plane.normal * cylinder.radius}, triangle);
}

bool IntersectOBBTriangle(HitResult* out, const OBB& box, const Triangle& triangle) {
  const Vector3& n = triangle.normal;
  const float centerDistance = vmath::Dot(n, box.center - triangle.vertex0);
  if (centerDistance < 0.0f) return false;
  // With perpendicular unit axes this is the half diagonal, the radius of the sphere around the
  // box: half sizes 1, 2, 2 give 3. A centre at least that far in front cannot touch, which spares
  // the axis tests.
  const float reach =
      vmath::Length(box.axis[0] * box.half.x + box.axis[1] * box.half.y + box.axis[2] * box.half.z);
  if (centerDistance >= reach) return false;

  // Room for three box axes, the face normal and nine products of a box axis with an edge.
  Vector3 axes[13];
  int count = 0;
  for (const Vector3& axis : box.axis) axes[count++] = axis;
  axes[count++] = n;
  for (const Vector3& boxAxis : box.axis) {
    for (int i = 0; i < 3; ++i) {
      const Vector3 edge = triangle.Vertex((i + 1) % 3) - triangle.Vertex(i);
      const float edgeLength = vmath::Length(edge);
      if (!(edgeLength > 0.0f)) continue;
      const Vector3 cross = vmath::Cross(boxAxis, edge / edgeLength);
      // A box axis parallel to an edge gives a zero product, which separates nothing. The rest are
      // made unit length because overlaps are compared between axes and must be in the same units.
      if (vmath::LengthSqr(cross) > 0.0f) axes[count++] = NormalizeOr(cross, kFallbackNormal);
    }
  }

  LeastOverlap least;
  for (int i = 0; i < count; ++i) {
    const Vector3& axis = axes[i];
    const float center = vmath::Dot(box.center, axis);
    const float radius = box.ProjectedRadius(axis);
    float triangleMin = FLT_MAX;
    float triangleMax = -FLT_MAX;
    for (int v = 0; v < 3; ++v) {
      const float projected = vmath::Dot(triangle.Vertex(v), axis);
      triangleMin = std::min(triangleMin, projected);
      triangleMax = std::max(triangleMax, projected);
    }
    // The box goes first, so the signed overlap moves the box. Box [0, 2] against triangle [1.5,
    // 3] offers 3 up or -0.5 down, and -0.5 is kept. A single axis without overlap proves the
    // shapes apart.
    if (!least.Add(axis, center - radius, center + radius, triangleMin, triangleMax)) return false;
  }
  if (!least.found) return false;
  if (out == nullptr) return true;

  const Vector3 normal = least.Normal();
  Vector3 corners[8];
  box.GetCorners(corners);
  const Plane plane = triangle.GetPlane();
  int deepest = 0;
  float deepestDistance = FLT_MAX;
  for (int k = 0; k < 8; ++k) {
    // Only corners on the side facing away from the push can be the ones in contact; the lowest of
    // them against the face's plane is taken. If none qualifies, corner 0 stands.
    if (!(vmath::Dot(corners[k] - box.center, normal) < 0.0f)) continue;
    const float distance = SignedDistance(plane, corners[k]);
    if (distance < deepestDistance) {
      deepestDistance = distance;
      deepest = k;
    }
  }
  const Vector3 onTriangle = triangle.ClosestPoint(corners[deepest]);
  // Going from that corner to the triangle and back to the box keeps the reported position on or
  // in the box, even when the corner itself lies beyond the triangle's border.
  out->position = box.ClosestPoint(onTriangle, nullptr, nullptr);
  out->normal = normal;
  out->depth = std::fabs(least.overlap);
  return true;
}

bool IntersectSegmentAABB(HitResult* out, const Line& segment, const Vector3& boxMin,
                          const Vector3& boxMax, const Matrix4* matrix) {
  const float length = vmath::Length(segment.end - segment.start);
  const Vector3 worldDirection =
      length > 0.0f ? (segment.end - segment.start) / length : kFallbackNormal;
  Vector3 start = segment.start;
  Vector3 end = segment.end;
  Vector3 direction = worldDirection;
  if (matrix != nullptr) {
    if (vmath::Determinant(*matrix) == 0.0f) return false;
    const Matrix4 inverse = vmath::Inverse(*matrix);
    start = TransformPoint(inverse, start);
    end = TransformPoint(inverse, end);
    // The direction is deliberately not made unit length again, so parameters along it stay world
    // distances. With a matrix scaling by 2, a world direction (1,0,0) becomes (0.5,0,0), and t =
    // 4 covers 2 local units, which are 4 in the world.
    direction = TransformDirection(inverse, direction);
  }
  const auto inside = [&](const Vector3& p) {
    for (int i = 0; i < 3; ++i) {
      const float v = Component(p, i);
      // Points on a face count as inside.
      if (v < Component(boxMin, i) || v > Component(boxMax, i)) return false;
    }
    return true;
  };
  const bool startInside = inside(start);
  if (startInside && inside(end)) {
    if (out != nullptr) {
      out->position = segment.start;
      out->normal = worldDirection;
    }
    return true;
  }
  // From inside, look for the face where the segment leaves: run it backwards.
  const bool reversed = startInside;
  if (reversed) {
    std::swap(start, end);
    direction = -direction;
  }
  // The segment is clipped against the three pairs of faces in turn: tMin is the latest entry so
  // far, tMax the earliest exit, and entryAxis the axis that set tMin.
  float tMin = 0.0f;
  float tMax = length;
  int entryAxis = -1;
  for (int i = 0; i < 3; ++i) {
    const float s = Component(start, i);
    const float u = Component(direction, i);
    const float lo = Component(boxMin, i);
    const float hi = Component(boxMax, i);
    // Dividing by a component this small would be unstable. Such a segment stays at about the same
    // coordinate, so it either misses the pair of faces or is not limited by it.
    if (std::fabs(u) < kEpsilon) {
      if (s < lo || s > hi) return false;
      continue;
    }
    float t1 = (lo - s) / u;
    float t2 = (hi - s) / u;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tMin) {
      tMin = t1;
      entryAxis = i;
    }
    tMax = std::min(tMax, t2);
  }
  if (tMax < tMin) return false;
  if (out != nullptr) {
    Vector3 normal = kFallbackNormal;
    if (entryAxis >= 0) {
      const float coordinate = Component(start + direction * tMin, entryAxis);
      normal = Vector3();
      SetComponent(normal, entryAxis, coordinate < 0.0f ? -1.0f : 1.0f);
      if (matrix != nullptr) {
        // The matrix's scale changes the length of the direction, so it is normalised again.
        normal = NormalizeOr(TransformDirection(*matrix, normal),
                             kFallbackNormal);
      }
    }
    // A reversed run measures tMin back from the original end. From (0,0,0) to (4,0,0) in a box of
    // -1 to 1, tMin is 3 and the position is x = 4 - 3 = 1, the face where the segment leaves.
    out->position = reversed ? segment.end - worldDirection * tMin
                             : segment.start + worldDirection * tMin;
    out->normal = normal;
  }
  return true;
}

bool IntersectSegmentOBB(HitResult* out, const Line& segment, const OBB& box) {
  const Matrix4 placement = box.ToMatrix();
  // The box is tested as the cube from -1 to 1 in its own space, so the placement matrix has to
  // carry the half sizes as well as the rotation and centre. With a zero half size that matrix is
  // singular and nothing hits.
  return IntersectSegmentAABB(out, segment, Vector3(-1.0f), Vector3(1.0f), &placement);
}

}  // namespace vrx::collision
