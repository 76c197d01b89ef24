// Sphere, capsule, cylinder and box tests.
#include <algorithm>
#include <cmath>

#include "core/collision/collision_shape_tests.h"
#include "core/collision/collision_vector_ops.h"

namespace vrx::collision {
namespace {

using vmath::Vector3;

// Returns true so that a test can end with its report; the record's other fields stay as they
// were.
bool Report(HitResult* out, const Vector3& position, const Vector3& normal, float depth) {
  if (out != nullptr) {
    out->position = position;
    out->normal = normal;
    out->depth = depth;
  }
  return true;
}

// The unit direction from start to end, (0, 0, 1) for a zero-length axis.
Vector3 UnitAxis(const Vector3& start, const Vector3& end) {
  return NormalizeOr(end - start, kFallbackNormal);
}

// The point of `direction` at right angles to the unit `axis`, normalised.
Vector3 PerpendicularPart(const Vector3& direction, const Vector3& axis) {
  return NormalizeOr(direction - axis * vmath::Dot(direction, axis), kFallbackNormal);
}

// A capsule kept inside a shape: its start sphere, then its end sphere moved by the first push.
// `SphereTest` is the matching sphere-inside test.
template <typename Shape, typename SphereTest>
bool CapsuleInside(HitResult* out, const Capsule& capsule, const Shape& shape, SphereTest test) {
  HitResult first;
  HitResult second;
  const bool firstHit = test(&first, Sphere{capsule.start, capsule.radius}, shape);
  Vector3 end = capsule.end;
  // The end sphere is tested where the first push would put it, so a push shared by both ends
  // counts once: for a capsule lying 1 deep along a flat wall, the start sphere's push frees the
  // end as well.
  if (firstHit) end += first.normal * first.depth;
  const bool secondHit = test(&second, Sphere{end, capsule.radius}, shape);
  if (!firstHit && !secondHit) return false;
  if (out == nullptr) return true;
  if (!secondHit) {
    *out = first;
  } else if (!firstHit) {
    *out = second;
  } else {
    // The pushes follow one another, so they add up as vectors: 3 along x and 4 along y report
    // depth 5 and normal (0.6, 0.8, 0), at the first sphere's position.
    const Vector3 push = second.normal * second.depth + first.normal * first.depth;
    *out = first;
    out->normal = NormalizeOr(push, kFallbackNormal);
    out->depth = vmath::Length(push);
  }
  return true;
}

// kNone remains when no pair compares closer than FLT_MAX, as NaN coordinates can cause; the
// callers treat it as a miss.
enum class AxisAgainstBox { kNone, kInside, kNearest };

// Over the box's face planes that do not have both axis ends behind them: the axis point nearest
// to the plane, dropped onto the plane, its closest box point `boxPoint`, and the axis point
// `axisPoint` nearest to that; the pair closest together wins. kInside when every plane has both
// ends behind it.
AxisAgainstBox NearestAxisPointToBox(const Vector3& a, const Vector3& b, const OBB& box,
                                     Vector3& axisPoint, Vector3& boxPoint) {
  Plane planes[6];
  box.GetFacePlanes(planes);
  const Line axis{a, b};
  int behind = 0;
  float best = FLT_MAX;
  AxisAgainstBox result = AxisAgainstBox::kNone;
  for (const Plane& plane : planes) {
    const float sa = vmath::Dot(plane.normal, a) - plane.distance;
    const float sb = vmath::Dot(plane.normal, b) - plane.distance;
    if (sa < 0.0f && sb < 0.0f) {
      ++behind;
      continue;
    }
    // A segment that does not reach the plane gives a point in front of it, so stepping back by w
    // lands on the plane; a crossing gives w near 0. For a box of half extents 1 at the origin and
    // an axis from x = 3 to x = 5, the +X plane gives nearPlane at 3, w = 2, q at 1 and distance
    // 2.
    const Vector3 nearPlane = axis.IntersectPlane(plane, nullptr, true);
    const float w = std::fabs(vmath::Dot(plane.normal, nearPlane) - plane.distance);
    const Vector3 q = box.ClosestPoint(nearPlane - plane.normal * w, nullptr, nullptr);
    const Vector3 c = axis.ClosestPoint(q, nullptr, true);
    const float distance = vmath::Length(c - q);
    if (distance < best) {
      best = distance;
      axisPoint = c;
      boxPoint = q;
      result = AxisAgainstBox::kNearest;
    }
  }
  return behind == 6 ? AxisAgainstBox::kInside : result;
}

// The axis end farther from the box centre; `end` when both are as far.
Vector3 FartherEnd(const Vector3& start, const Vector3& end, const OBB& box) {
  return vmath::LengthSqr(start - box.center) > vmath::LengthSqr(end - box.center) ? start : end;
}

}  // namespace

// Sphere and capsule ---------------------------------------------------------------------------

bool IntersectSphereCapsule(HitResult* out, const Sphere& sphere, const Capsule& capsule) {
  float t = 0.0f;
  const Vector3 onAxis = Line{capsule.start, capsule.end}.ClosestPoint(sphere.center, &t, true);
  const Vector3 offset = sphere.center - onAxis;
  const float e = vmath::Length(offset);
  if (!(e < capsule.radius + sphere.radius)) return false;
  // Below kEpsilon the offset is too short to give a direction. Otherwise capsule radius 1, sphere
  // radius 0.5 and e = 1.2 give depth 0.3 and a contact point 1 from the axis.
  if (e > kEpsilon) {
    const Vector3 normal = offset / e;
    return Report(out, onAxis + normal * capsule.radius, normal,
                  capsule.radius + sphere.radius - e);
  }
  // The centre lies on the axis: leave along it, past its far end.
  return Report(out, onAxis, UnitAxis(capsule.start, capsule.end),
                vmath::Length(capsule.end - capsule.start) * (1.0f - t) + capsule.radius);
}

bool IntersectSphereCylinder(HitResult* out, const Sphere& sphere, const Cylinder& cylinder) {
  const Vector3 axis = UnitAxis(cylinder.start, cylinder.end);
  const float e = vmath::Dot(sphere.center - cylinder.start, axis);
  // The axis has unit length, so e is a distance along it. Past a cap the nearest point lies on
  // the flat disc; between the caps the cylinder and the capsule have the same surface.
  if (e < 0.0f || e > vmath::Length(cylinder.end - cylinder.start)) {
    const Vector3 q = cylinder.ClosestPoint(sphere.center);
    const float distanceSqr = vmath::LengthSqr(sphere.center - q);
    if (!(sphere.radius * sphere.radius > distanceSqr)) return false;
    return Report(out, q, NormalizeOr(sphere.center - q, kFallbackNormal),
                  sphere.radius - std::sqrt(distanceSqr));
  }
  return IntersectSphereCapsule(out, sphere, Capsule{cylinder.start, cylinder.end, cylinder.radius});
}

bool IntersectSphereInsideCylinder(HitResult* out, const Sphere& sphere, const Cylinder& cylinder) {
  const Vector3 axis = UnitAxis(cylinder.start, cylinder.end);
  const Vector3 middle = (cylinder.start + cylinder.end) * 0.5f;
  // The sphere fits while its centre stays in a smaller cylinder, shortened at both ends and
  // narrowed by the sphere radius. Length 10, radius 3 and sphere radius 1 give half 4 and room 2;
  // a centre 4.5 above the middle and 2.5 off the axis is pushed 0.5 back along it and 0.5
  // inwards, a depth of about 0.71. The lower bound 0 stops a large sphere from turning the core
  // round.
  const float half =
      std::max(vmath::Length(cylinder.end - cylinder.start) * 0.5f - sphere.radius, 0.0f);
  const Line core{middle - axis * half, middle + axis * half};
  float t = 0.0f;
  // Unless the core has shrunk to a point, the raw t puts onLine at the centre's foot on the
  // endless line, so `offset` is purely radial even past the ends.
  core.ClosestPoint(sphere.center, &t, false);
  const Vector3 onLine = PointAt(core.start, core.end, t);
  Vector3 push;
  bool pushed = false;
  if (t < 0.0f || t > 1.0f) {
    push = PointAt(core.start, core.end, Clamp01(t)) - onLine;
    pushed = true;
  }
  const Vector3 offset = sphere.center - onLine;
  const float distance = vmath::Length(offset);
  const float room = std::max(cylinder.radius - sphere.radius, 0.0f);
  if (distance > room) {
    push -= offset * ((distance - room) / distance);
    pushed = true;
  }
  if (!pushed) return false;
  const Vector3 normal = NormalizeOr(push, kFallbackNormal);
  return Report(out, sphere.center - normal * sphere.radius, normal, vmath::Length(push));
}

bool IntersectSphereOBB(HitResult* out, const Sphere& sphere, const OBB& box) {
  Vector3 local;
  bool inside = false;
  const Vector3 q = box.ClosestPoint(sphere.center, &local, &inside);
  const Vector3 offset = sphere.center - q;
  const float e = vmath::Length(offset);
  // A centre that rounding puts just off a face has too short an offset to normalise, so it joins
  // the inside case.
  if (e > kEpsilon && !inside) {
    if (!(e < sphere.radius)) return false;
    return Report(out, q, offset / e, sphere.radius - e);
  }
  // The centre is inside (or on the surface): leave by the face with the least room.
  const float room[3] = {box.half.x - std::fabs(local.x), box.half.y - std::fabs(local.y),
                         box.half.z - std::fabs(local.z)};
  // Ties go to the lower axis. With half (2, 1, 3) and local (1.5, -0.2, 0) the rooms are 0.5, 0.8
  // and 3, so the sphere leaves through the +axis[0] face with depth 0.5 plus its radius.
  const int exit = room[2] < std::min(room[0], room[1]) ? 2 : (room[1] < room[0] ? 1 : 0);
  const Vector3 normal = Component(local, exit) < 0.0f ? -box.axis[exit] : box.axis[exit];
  const float least = std::min({room[0], room[1], room[2]});
  return Report(out, sphere.center + normal * least, normal, least + sphere.radius);
}

bool IntersectSphereInsideOBB(HitResult* out, const Sphere& sphere, const OBB& box) {
  const Vector3 offset = sphere.center - box.center;
  Vector3 push;
  bool pushed = false;
  for (int i = 0; i < 3; ++i) {
    const float x = vmath::Dot(box.axis[i], offset);
    const float room = Component(box.half, i) - std::fabs(x);
    if (sphere.radius > room) {
      // room - radius is negative, so the push points back inwards: half 5, x = -4.5 and radius 1
      // leave room 0.5 and push by +0.5. The axes add up, so a corner takes one pass.
      push += box.axis[i] * ((x < 0.0f ? -1.0f : 1.0f) * (room - sphere.radius));
      pushed = true;
    }
  }
  if (!pushed) return false;
  const Vector3 normal = NormalizeOr(push, kFallbackNormal);
  return Report(out, sphere.center - normal * sphere.radius, normal, vmath::Length(push));
}

bool IntersectCapsuleCapsule(HitResult* out, const Capsule& a, const Capsule& b) {
  float s = 0.0f;
  float t = 0.0f;
  const float distance = Line{a.start, a.end}.Distance(Line{b.start, b.end}, &s, &t);
  if (!(distance < a.radius + b.radius)) return false;
  const Vector3 q = PointAt(b.start, b.end, t);
  if (distance > kEpsilon) {
    const Vector3 normal = NormalizeOr(PointAt(a.start, a.end, s) - q, kFallbackNormal);
    return Report(out, q + normal * b.radius, normal, a.radius + b.radius - distance);
  }
  return Report(out, q, UnitAxis(b.start, b.end),
                vmath::Length(b.end - b.start) * (1.0f - t) + b.radius);
}

bool IntersectCapsuleInsideCylinder(HitResult* out, const Capsule& capsule,
                                    const Cylinder& cylinder) {
  return CapsuleInside(out, capsule, cylinder, IntersectSphereInsideCylinder);
}

bool IntersectCapsuleOBB(HitResult* out, const Capsule& capsule, const OBB& box) {
  Vector3 axisPoint;
  Vector3 boxPoint;
  switch (NearestAxisPointToBox(capsule.start, capsule.end, box, axisPoint, boxPoint)) {
    case AxisAgainstBox::kNone:
      return false;
    case AxisAgainstBox::kInside:
      // NearestAxisPointToBox leaves axisPoint unwritten in this case, so it has to be set here.
      axisPoint = FartherEnd(capsule.start, capsule.end, box);
      break;
    case AxisAgainstBox::kNearest:
      break;
  }
  // One sphere stands for the whole capsule, centred on the chosen axis point.
  return IntersectSphereOBB(out, Sphere{axisPoint, capsule.radius}, box);
}

bool IntersectCapsuleInsideOBB(HitResult* out, const Capsule& capsule, const OBB& box) {
  return CapsuleInside(out, capsule, box, IntersectSphereInsideOBB);
}

// Cylinder and box -----------------------------------------------------------------------------

bool IntersectPointCylinder(HitResult* out, const Vector3& point, const Cylinder& cylinder) {
  float t = 0.0f;
  Line{cylinder.start, cylinder.end}.ClosestPoint(point, &t, false);
  if (t < 0.0f || t > 1.0f) return false;
  const Vector3 onAxis = PointAt(cylinder.start, cylinder.end, t);
  const Vector3 offset = point - onAxis;
  const float u = vmath::Length(offset);
  if (u > cylinder.radius) return false;
  // Compares the way out through the side with the way out through the nearer cap. For radius 2,
  // length 10 and a point 1.5 off the axis, t = 0.3 gives 0.5 against 3 and leaves by the side; t
  // = 0.02 gives 0.5 against 0.2 and leaves by the start cap.
  const float radialRoom = cylinder.radius - u;
  const bool nearStart = t < 0.5f;
  const float axialRoom = vmath::Length(onAxis - (nearStart ? cylinder.start : cylinder.end));
  if (radialRoom < axialRoom) {
    return Report(out, point, NormalizeOr(offset, kFallbackNormal), radialRoom);
  }
  const Vector3 axis = UnitAxis(cylinder.start, cylinder.end);
  return Report(out, point, nearStart ? -axis : axis, axialRoom);
}

bool IntersectSegmentCylinder(HitResult* out, const Line& segment, const Cylinder& cylinder,
                              bool inside) {
  const Vector3 d = cylinder.end - cylinder.start;
  const Vector3 m = segment.start - cylinder.start;
  const Vector3 n = segment.end - segment.start;
  const float md = vmath::Dot(m, d);
  const float nd = vmath::Dot(n, d);
  const float dd = vmath::Dot(d, d);
  const float nn = vmath::Dot(n, n);
  const float mn = vmath::Dot(m, n);
  const float k = vmath::Dot(m, m) - cylinder.radius * cylinder.radius;
  // A cylinder without length encloses nothing.
  if (!(dd > 0.0f)) return false;
  const Vector3 axis = d / std::sqrt(dd);
  // Both ends beyond the same cap cannot hit. The cap branches below also rely on this test to
  // keep their t at or below 1.
  if ((md < 0.0f && md + nd < 0.0f) || (md > dd && md + nd > dd)) return false;
  // The side equation for the points m + t n is multiplied by dd to avoid a division. qa is the
  // squared cross product of d and n; c is dd times the start's squared axis distance less r^2, so
  // c < 0 means within the endless side wall.
  const float qa = dd * nn - nd * nd;
  const float c = dd * k - md * md;
  float t = 0.0f;
  Vector3 normal;
  if (std::fabs(qa) < kEpsilon) {
    // Parallel to the axis (or a point): through a cap, or from inside.
    if (c > 0.0f) return false;
    if (md < 0.0f) {
      t = Ratio(-mn, nn);
      normal = -axis;
    } else if (md > dd) {
      t = Ratio(nd - mn, nn);
      normal = axis;
    } else {
      if (inside) return false;
      normal = axis;
    }
  } else {
    const float qb = dd * mn - nd * md;
    const float discriminant = qb * qb - qa * c;
    if (discriminant < 0.0f) return false;
    // The smaller root is the entry. A cylinder from the origin to (0, 1, 0) with radius 1,
    // crossed from (-3, 0.5, 0) to (3, 0.5, 0), has qa = 36, qb = -18 and c = 8, so t = (18 - 6) /
    // 36 = 1/3, at x = -1.
    t = (-qb - std::sqrt(discriminant)) / qa;
    // Where the side would be met; a start within the side wall's reach (c < 0) can only enter
    // through the cap it lies beyond.
    float sideReach = md + t * nd;
    if (c < 0.0f) {
      if (md >= 0.0f && md <= dd) return false;
      sideReach = md;
    } else if (t < 0.0f || t > 1.0f) {
      return false;
    }
    // On this scale 0 is the start cap and dd the end cap.
    if (sideReach < 0.0f) {
      // Beyond cap a: try the cap itself.
      if (nd <= 0.0f) return false;
      // Lies within 0 to 1: md is negative here, and the early test let through md + nd >= 0.
      t = -md / nd;
      // |m + t n|^2 - r^2: whether the cap-plane point lies within the radius.
      if (!(k + t * (2.0f * mn + t * nn) <= 0.0f)) return false;
      normal = -axis;
    } else if (sideReach > dd) {
      if (nd >= 0.0f) return false;
      t = (dd - md) / nd;
      // The same test from the end cap's centre: the polynomial is |m - d + t n|^2 - r^2.
      if (!(k + dd - 2.0f * md + t * (2.0f * (mn - nd) + t * nn) <= 0.0f)) return false;
      normal = axis;
    } else {
      const Vector3 hit = segment.start + n * t;
      const Vector3 onAxis = Line{cylinder.start, cylinder.end}.ClosestPoint(hit, nullptr, true);
      normal = NormalizeOr(hit - onAxis, kFallbackNormal);
    }
  }
  if (out != nullptr) {
    out->position = segment.start + n * t;
    // `inside` reverses the normal to face into the cylinder; depth is not written.
    out->normal = inside ? -normal : normal;
  }
  return true;
}

bool IntersectCylinderCylinder(HitResult* out, const Cylinder& a, const Cylinder& b) {
  const Line axisA{a.start, a.end};
  const Line axisB{b.start, b.end};
  float s = 0.0f;
  float t = 0.0f;
  axisA.Distance(axisB, &s, &t);
  const Vector3 p = PointAt(a.start, a.end, s);
  const Vector3 q = PointAt(b.start, b.end, t);
  const Vector3 x = a.ClosestPoint(q);
  const Vector3 y = b.ClosestPoint(p);
  float e = 0.0f;
  float f = 0.0f;
  // e tells where A's point nearest to q falls along B's axis, and f where B's point nearest to p
  // falls along A's. Both in range means side against side, where the caps play no part and
  // capsules give the answer.
  axisB.ClosestPoint(x, &e, false);
  axisA.ClosestPoint(y, &f, false);
  if (InUnitRange(e) && InUnitRange(f)) {
    return IntersectCapsuleCapsule(out, Capsule{a.start, a.end, a.radius},
                                   Capsule{b.start, b.end, b.radius});
  }
  if (InUnitRange(f)) {
    return IntersectSphereCylinder(out, Sphere{PointAt(a.start, a.end, f), a.radius}, b);
  }
  // Test the rim point of A that faces B.
  const Vector3 w = InUnitRange(e) ? q - p : y - p;
  const Vector3 axis = UnitAxis(a.start, a.end);
  Vector3 point = p;
  // When w runs along A's axis it has no sideways part to point at the rim, so the axis point
  // itself is tested.
  if (!(vmath::LengthSqr(vmath::Cross(axis, w)) < kParallelCrossSqr)) {
    point += PerpendicularPart(w, axis) * a.radius;
  }
  return IntersectPointCylinder(out, point, b);
}

bool IntersectCylinderOBB(HitResult* out, const Cylinder& cylinder, const OBB& box) {
  Vector3 axisPoint;
  Vector3 boxPoint;
  switch (NearestAxisPointToBox(cylinder.start, cylinder.end, box, axisPoint, boxPoint)) {
    case AxisAgainstBox::kNone:
      return false;
    case AxisAgainstBox::kInside:
      return IntersectSphereOBB(
          out, Sphere{FartherEnd(cylinder.start, cylinder.end, box), cylinder.radius}, box);
    case AxisAgainstBox::kNearest:
      break;
  }
  Vector3 toBox = boxPoint - axisPoint;
  if (!(vmath::LengthSqr(toBox) > 0.0f)) {
    // The axis touches the box, so the box centre supplies a direction. At length 1e-5 its squared
    // cross product with the axis is at most about 1e-10, which leaves out the rim step unless the
    // two are almost perpendicular.
    toBox = NormalizeOr(box.center - axisPoint, kFallbackNormal) * 1e-5f;
  }
  const Vector3 axis = UnitAxis(cylinder.start, cylinder.end);
  if (!(vmath::LengthSqr(vmath::Cross(axis, toBox)) < kParallelCrossSqr)) {
    axisPoint += PerpendicularPart(toBox, axis) * cylinder.radius;  // the rim towards the box
  }
  // Places the sphere so that its surface passes through the chosen point on the side facing the
  // box. With toBox perpendicular to the axis, going out and back by the radius returns to the
  // axis, as for a capsule; with toBox along the axis, the sphere sits behind the cap and touches
  // its centre.
  const Vector3 center = axisPoint - NormalizeOr(toBox, kFallbackNormal) * cylinder.radius;
  return IntersectSphereOBB(out, Sphere{center, cylinder.radius}, box);
}

bool IntersectOBBOBB(HitResult* out, const OBB& a, const OBB& b) {
  // Three face directions of each box and up to nine edge cross products: by the separating-axis
  // theorem, two boxes are apart exactly when their shadows are apart on one of these.
  Vector3 axes[15];
  int count = 0;
  for (const Vector3& axis : a.axis) axes[count++] = axis;
  for (const Vector3& axis : b.axis) axes[count++] = axis;
  for (const Vector3& axisA : a.axis) {
    for (const Vector3& axisB : b.axis) {
      const Vector3 cross = vmath::Cross(axisA, axisB);
      // Parallel edges give a zero vector and no new direction, so count may end below 15.
      if (vmath::LengthSqr(cross) > 0.0f) axes[count++] = NormalizeOr(cross, kFallbackNormal);
    }
  }
  LeastOverlap least;
  for (int i = 0; i < count; ++i) {
    const Vector3& axis = axes[i];
    const float centerA = vmath::Dot(a.center, axis);
    const float centerB = vmath::Dot(b.center, axis);
    const float radiusA = a.ProjectedRadius(axis);
    const float radiusB = b.ProjectedRadius(axis);
    // Each shadow is the centre plus or minus the projected radius: centre 5 and radius 1.5 cover
    // 3.5 to 6.5. One failed axis ends the test.
    if (!least.Add(axis, centerA - radiusA, centerA + radiusA, centerB - radiusB,
                   centerB + radiusB)) {
      return false;
    }
  }
  if (!least.found) return false;
  if (out == nullptr) return true;
  Vector3 corners[8];
  a.GetCorners(corners);
  int nearest = 0;
  float nearestDistance = FLT_MAX;
  for (int k = 0; k < 8; ++k) {
    const float distance =
        vmath::LengthSqr(corners[k] - b.ClosestPoint(corners[k], nullptr, nullptr));
    // A corner of `a` inside `b` is its own closest point, at distance 0; the strict comparison
    // then keeps the first such corner in GetCorners order.
    if (distance < nearestDistance) {
      nearestDistance = distance;
      nearest = k;
    }
  }
  return Report(out, corners[nearest], least.Normal(), std::fabs(least.overlap));
}

}  // namespace vrx::collision
