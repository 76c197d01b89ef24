/*
 * Answers distance, nearest-point and placement questions for simple shapes. Line::ClosestPoint is
 * the common base: segment distances, capsules and cylinders call it, and its unclamped parameter
 * tells them whether a point lies beside the axis or beyond an end. OBB::GetAABB leads from
 * oriented to world-aligned boxes, which is also how a cylinder gets its bounds. Nothing is shared
 * between calls; state lives in the records themselves, and optional results go through pointers
 * that may be null.
 */
#include "core/collision/collision_primitives.h"

#include <algorithm>
#include <cmath>

#include "core/collision/collision_vector_ops.h"
#include "core/math/vrx_math.h"

namespace vrx::collision {
namespace {

using vmath::Matrix4;
using vmath::Vector3;
using vmath::Vector4;

// Clamp that stays defined when the bounds cross (a negative half extent).
float ClampToHalf(float value, float half) { return std::max(-half, std::min(half, value)); }

}  // namespace

// AABB -----------------------------------------------------------------------------------------

void AABB::Scale(float factor) {
  // Taken before either corner moves, since both new corners are measured from it: min 2, max 6
  // and factor 0.5 give centre 4 and the range 3 to 5.
  const Vector3 center = min + (max - min) * 0.5f;
  min = center + (min - center) * factor;
  max = center + (max - center) * factor;
}

void AABB::Merge(const AABB& other) {
  min = Vector3(std::min(min.x, other.min.x), std::min(min.y, other.min.y), std::min(min.z, other.min.z));
  max = Vector3(std::max(max.x, other.max.x), std::max(max.y, other.max.y), std::max(max.z, other.max.z));
}

// Sums the squared overshoot per axis. For the box 0 to 1 and the point (4, 5, 0.5) the overshoots
// are 3, 4 and 0, so the distance is 5.
float AABB::Distance(const Vector3& point) const {
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float p = Component(point, i);
    float excess = 0.0f;
    if (p < Component(min, i)) excess = Component(min, i) - p;
    if (p > Component(max, i)) excess = p - Component(max, i);
    sum += excess * excess;
  }
  return std::sqrt(sum);
}

// Line -----------------------------------------------------------------------------------------

Vector3 Line::ClosestPoint(const Vector3& point, float* outT, bool clampT) const {
  const Vector3 d = end - start;
  const float lengthSqr = vmath::Dot(d, d);
  const float along = vmath::Dot(point - start, d);
  // A zero-length segment keeps t at 0, and both end tests below then compare 0, so its start
  // comes back without a division by zero.
  float t = lengthSqr > 0.0f ? along / lengthSqr : 0.0f;
  Vector3 result;
  // The ends are chosen by the sign of a dot product, so a point past an end returns that end's
  // exact coordinates: 5 along a segment of length 2, t is 10 / 4 = 2.5 but the result is `end`.
  if (along < 0.0f) {
    result = start;
  } else if (vmath::Dot(start - end, point - end) < 0.0f) {
    result = end;
  } else {
    result = start + d * t;
  }
  if (outT != nullptr) {
    if (clampT) t = Clamp01(t);
    // Turns a tiny negative t into 0, so that Cylinder::ClosestPoint, which compares it with 0,
    // does not take rounding at the start for a point beyond it.
    if (std::fabs(t) <= kEpsilon) t = 0.0f;
    *outT = t;
  }
  return result;
}

Vector3 Line::IntersectPlane(const Plane& plane, float* outT, bool clampT) const {
  const Vector3 d = end - start;
  // Solves Dot(normal, start + d * t) = distance. For the plane y = 3 and a segment from y = 1 to
  // y = 2, t is 2; the returned point uses the clamped 1 even when `outT` receives the raw 2.
  const float numerator = plane.distance - vmath::Dot(plane.normal, start);
  const float denominator = vmath::Dot(plane.normal, d);
  float t;
  if (denominator != 0.0f) {
    t = numerator / denominator;
  } else if (numerator == 0.0f) {
    t = 0.0f;  // the whole segment lies in the plane
  } else {
    // Follows the sign the quotient would have had, counting -0 as negative, so the clamp below
    // picks an end and no infinity gets out.
    t = std::signbit(numerator) != std::signbit(denominator) ? -FLT_MAX : FLT_MAX;
  }
  const float clamped = Clamp01(t);
  if (outT != nullptr) {
    float written = clampT ? clamped : t;
    if (std::fabs(written) <= kEpsilon) written = 0.0f;
    *outT = written;
  }
  return start + d * clamped;
}

float Line::Distance(const Line& other, float* outS, float* outT) const {
  const Vector3 u = end - start;
  const Vector3 v = other.end - other.start;
  float s = 0.0f;
  float t = 0.0f;
  Vector3 p;
  Vector3 q;
  float result = 0.0f;
  bool done = false;

  if (vmath::LengthSqr(vmath::Cross(v, u)) < 1e-10f) {
    // Parallel or degenerate: start from this segment's start.
    q = other.ClosestPoint(start, &t, false);
    if (InUnitRange(t)) {
      result = vmath::Length(q - start);
      done = true;
    }
  } else {
    const Vector3 w = start - other.start;
    const float a = vmath::Dot(u, u);
    const float b = vmath::Dot(u, v);
    const float c = vmath::Dot(v, v);
    // Equals the squared cross product tested above (Lagrange's identity), so values between 1e-10
    // and kEpsilon still get here and take s = 0 instead of dividing by a tiny number.
    const float denominator = a * c - b * b;
    s = std::fabs(denominator) <= kEpsilon
            ? 0.0f
            : (vmath::Dot(w, v) * b - vmath::Dot(w, u) * c) / denominator;
    p = start + u * s;
    t = vmath::Dot(p - other.start, v) / c;
    if (InUnitRange(s) && InUnitRange(t)) {
      result = vmath::Length(other.start + v * t - p);
      done = true;
    }
  }
  // The first solution lies off a segment, so the parameters are clamped in turn and each clamped
  // point is projected onto the other segment. For (0,0,0)-(1,0,0) against (3,1,0)-(3,2,0), s = 3
  // and t = -1: s becomes 1, t is again -1 and becomes 0, projecting back gives s = 3, and
  // clamping that to 1 leaves the distance sqrt(5).
  if (!done) {
    s = Clamp01(s);
    p = start + u * s;
    q = other.ClosestPoint(p, &t, false);
    if (InUnitRange(t)) {
      result = vmath::Length(q - p);
      done = true;
    }
  }
  if (!done) {
    t = Clamp01(t);
    q = other.start + v * t;
    p = ClosestPoint(q, &s, false);
    if (InUnitRange(s)) {
      result = vmath::Length(p - q);
      done = true;
    }
  }
  if (!done) {
    s = Clamp01(s);
    p = start + u * s;
    result = vmath::Length(q - p);
  }
  if (outS != nullptr) *outS = s;
  if (outT != nullptr) *outT = t;
  return result;
}

// Sphere and capsule -----------------------------------------------------------------------------

void Sphere::Transform(const Matrix4& matrix) {
  center = TransformPoint(matrix, center);
  radius *= vmath::Length(matrix.col[0].GetXYZ());
}

AABB Capsule::GetAABB() const {
  const Vector3 r(radius);
  return AABB{MinPerElem(start - r, end - r), MaxPerElem(start + r, end + r)};
}

void Capsule::Transform(const Matrix4& matrix) {
  start = TransformPoint(matrix, start);
  end = TransformPoint(matrix, end);
  radius *= vmath::Length(matrix.col[0].GetXYZ());
}

Vector3 Capsule::ClosestPoint(const Vector3& point) const {
  const Vector3 onAxis = Line{start, end}.ClosestPoint(point, nullptr, true);
  const Vector3 offset = point - onAxis;
  const float distanceSqr = vmath::LengthSqr(offset);
  if (radius * radius > distanceSqr) return point;
  // With radius 0 and the point on the axis, the division below would be 0 / 0.
  if (distanceSqr <= 0.0f) return onAxis;
  return onAxis + offset * (radius / std::sqrt(distanceSqr));
}

// Cylinder -------------------------------------------------------------------------------------

AABB Cylinder::GetAABB() const {
  const Vector3 d = end - start;
  const float length = vmath::Length(d);
  const AABB local{Vector3(-radius, -length * 0.5f, -radius), Vector3(radius, length * 0.5f, radius)};
  vmath::Quat rotation = vmath::Quat::Identity();
  // Without a direction, or with the axis pointing straight down, the identity stays: the local
  // box is symmetric in y, so turning it over changes nothing, and at u.y = -1 the divisor s would
  // be 0.
  if (length > 0.0f) {
    const Vector3 u = d / length;
    if (u.y > -1.0f) {
      // Builds the shortest rotation from +Y to u, with vector part Cross(Y, u) / s and scalar
      // part s / 2. For u = +Y, s is 2 and the result is the identity.
      const float s = std::sqrt((u.y + 1.0f) * 2.0f);
      rotation = vmath::Quat(u.z / s, 0.0f, -u.x / s, s * 0.5f);
    }
  }
  OBB box;
  OBB::FromAABB(box, local, Matrix4(rotation, (start + end) * 0.5f));
  return box.GetAABB();
}

Vector3 Cylinder::ClosestPoint(const Vector3& point) const {
  float t = 0.0f;
  Line{start, end}.ClosestPoint(point, &t, false);
  // Between its cap planes a cylinder has the same surface as a capsule with this axis and radius;
  // beyond them the cap is treated as a flat disc.
  if (InUnitRange(t)) return Capsule{start, end, radius}.ClosestPoint(point);
  const Vector3 axis = NormalizeOr(end - start, Vector3::YAxis());
  const Vector3 cap = t < 0.0f ? start : end;
  const Vector3 toPoint = point - cap;
  const Vector3 radial = toPoint - axis * vmath::Dot(toPoint, axis);
  const float rho = vmath::Length(radial);
  if (rho <= 0.0f) return cap;
  return cap + radial * (std::min(rho, radius) / rho);
}

// OBB ------------------------------------------------------------------------------------------

void OBB::FromAABB(OBB& out, const AABB& box, const Matrix4& matrix) {
  out.center = TransformPoint(matrix, box.min + (box.max - box.min) * 0.5f);
  Vector3 columns[3];
  float lengths[3];
  int present = 0;
  for (int i = 0; i < 3; ++i) {
    columns[i] = matrix.col[i].GetXYZ();
    lengths[i] = vmath::Length(columns[i]);
    if (lengths[i] != 0.0f) ++present;
  }
  for (int i = 0; i < 3; ++i) {
    if (present == 3 || (present == 2 && lengths[i] != 0.0f)) {
      out.axis[i] = columns[i] / lengths[i];
    } else if (present == 2) {
      // The cyclic order gives a right-handed basis: i = 1 crosses columns 2 and 0, and Z x X = Y.
      // The length of this axis does not affect the corners, as its half extent is 0.
      out.axis[i] = vmath::Cross(columns[(i + 1) % 3], columns[(i + 2) % 3]);
    } else {
      out.axis[i] = i == 0 ? Vector3::XAxis() : (i == 1 ? Vector3::YAxis() : Vector3::ZAxis());
    }
  }
  out.half = vmath::MulPerElem((box.max - box.min) * 0.5f,
                               Vector3(lengths[0], lengths[1], lengths[2]));
}

// Maps the cube from -1 to 1 onto the box, which lets Transform put a matrix in front and read the
// new half extents off the column lengths.
Matrix4 OBB::ToMatrix() const {
  return Matrix4(Vector4(axis[0] * half.x, 0.0f), Vector4(axis[1] * half.y, 0.0f),
                 Vector4(axis[2] * half.z, 0.0f), Vector4(center, 1.0f));
}

void OBB::Transform(const Matrix4& matrix) {
  const Matrix4 placed = matrix * ToMatrix();
  center = placed.col[3].GetXYZ();
  for (int i = 0; i < 3; ++i) {
    const Vector3 column = placed.col[i].GetXYZ();
    const float length = vmath::Length(column);
    SetComponent(half, i, length);
    // A box already flat along this axis also has a zero column, so the old direction is carried
    // over by the matrix instead of being lost.
    axis[i] = length > 0.0f
                  ? column / length
                  : NormalizeOr(TransformDirection(matrix, axis[i]),
                                axis[i]);
  }
}

void OBB::GetCorners(Vector3 out[8]) const {
  static constexpr float kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  for (int k = 0; k < 8; ++k) {
    out[k] = center + axis[0] * (kSigns[k][0] * half.x) + axis[1] * (kSigns[k][1] * half.y) +
             axis[2] * (kSigns[k][2] * half.z);
  }
}

AABB OBB::GetAABB() const {
  // The corners of GetCorners, bit for bit, in its order: a signed term is the negation of the
  // positive one, and adding a negation is subtracting, so each half-axis is scaled once and the
  // sums share their first steps.
  const Vector3 x = axis[0] * half.x;
  const Vector3 y = axis[1] * half.y;
  const Vector3 z = axis[2] * half.z;
  const Vector3 lowX = center - x;
  const Vector3 highX = center + x;
  const Vector3 face[4] = {lowX - y, highX - y, highX + y, lowX + y};
  AABB result;
  for (const Vector3& corner : face) {
    const Vector3 low = corner - z;
    result.min = MinPerElem(result.min, low);
    result.max = MaxPerElem(result.max, low);
  }
  for (const Vector3& corner : face) {
    const Vector3 high = corner + z;
    result.min = MinPerElem(result.min, high);
    result.max = MaxPerElem(result.max, high);
  }
  return result;
}

void OBB::GetFacePlanes(Plane out[6]) const {
  for (int i = 0; i < 3; ++i) {
    const float h = Component(half, i);
    // Points behind a face give a negative Dot(normal, p) - distance. With centre x = 5 and half
    // 2, the pair is normal +X with distance 7 and normal -X with distance -3.
    out[2 * i] = Plane{axis[i], vmath::Dot(center + axis[i] * h, axis[i])};
    out[2 * i + 1] = Plane{-axis[i], vmath::Dot(center - axis[i] * h, -axis[i])};
  }
}

float OBB::ProjectedRadius(const Vector3& unitAxis) const {
  return std::fabs(vmath::Dot(axis[0], unitAxis)) * half.x +
         std::fabs(vmath::Dot(axis[1], unitAxis)) * half.y +
         std::fabs(vmath::Dot(axis[2], unitAxis)) * half.z;
}

bool OBB::ToLocal(const Vector3& point, Vector3* outLocal) const {
  const Vector3 offset = point - center;
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    // The dot products are box coordinates because the axes are unit length and perpendicular. The
    // loop runs on after a miss, since ClosestPoint needs the three coordinates.
    const float local = vmath::Dot(offset, axis[i]);
    const float h = Component(half, i);
    if (local < -h || local > h) inside = false;
    if (outLocal != nullptr) SetComponent(*outLocal, i, local);
  }
  return inside;
}

Vector3 OBB::ClosestPoint(const Vector3& point, Vector3* outLocal, bool* outInside) const {
  Vector3 local;
  const bool inside = ToLocal(point, &local);
  if (outLocal != nullptr) *outLocal = local;
  if (outInside != nullptr) *outInside = inside;
  if (inside) return point;
  Vector3 result = center;
  for (int i = 0; i < 3; ++i) {
    result += axis[i] * ClampToHalf(Component(local, i), Component(half, i));
  }
  return result;
}

// Segment against sphere -------------------------------------------------------------------------

bool IntersectSegmentSphere(const Sphere& sphere, const Line& segment, Vector3& outPosition,
                            Vector3* outNormal) {
  const Vector3 delta = segment.end - segment.start;
  const float lengthSqr = vmath::Dot(delta, delta);
  if (!(lengthSqr > 0.0f)) return false;  // a zero-length segment never hits
  const Vector3 d = delta / std::sqrt(lengthSqr);
  const float a = vmath::Dot(d, d);
  const Vector3 m = sphere.center - segment.start;
  const float b = vmath::Dot(m, d);
  // Negative when the segment starts inside the sphere; the root then exceeds b and t0 comes out
  // negative, a miss.
  const float k = vmath::Dot(m, m) - sphere.radius * sphere.radius;
  const float discriminant = b * b - a * k;
  if (discriminant < 0.0f) return false;
  const float root = std::sqrt(discriminant);
  // A length along the unit direction, hence the comparison with the squared segment length. From
  // x = 0 to 10 against centre 5 and radius 2, b = 5, k = 21, the root is 2 and t0 = 3.
  const float t0 = (b - root) / a;
  if (t0 < 0.0f || (b + root) / a < 0.0f || t0 * t0 > lengthSqr) return false;
  outPosition = segment.start + d * t0;
  if (outNormal != nullptr) *outNormal = NormalizeOr(outPosition - sphere.center, kFallbackNormal);
  return true;
}

// Plane operations -----------------------------------------------------------------------------

void TriangleNormal(Plane& out, const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  const Vector3 c = vmath::Cross(p1 - p0, p2 - p0);
  const float length = vmath::Length(c);
  if (!(length > 0.0f)) {
    out = Plane{Vector3(), 0.0f};
    return;
  }
  out.normal = c / length;
  out.distance = vmath::Dot(out.normal, p0);
}

Vector3 ProjectOntoPlane(const Plane& plane, const Vector3& point) {
  // The signed distance from the plane. The zero plane that TriangleNormal writes for collinear
  // points gives s = 0 and so returns the point unchanged.
  const float s = vmath::Dot(plane.normal, point) - plane.distance;
  return point - plane.normal * s;
}

}  // namespace vrx::collision
