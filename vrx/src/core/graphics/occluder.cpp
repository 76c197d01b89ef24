/*
 * Decides whether spheres are hidden behind a flat quad or a box. For each camera, Setup cuts the
 * shape at the near plane, projects what lies in front and stores a screen outline; the box also
 * picks out the faces turned to the eye. Contains then tests a screen point against that outline,
 * while IsOccluding tests a sphere against the planes in world space. The outline and the box's
 * front planes stay valid only for the camera last given to Setup.
 */
#include "core/graphics/occluder.h"

#include <algorithm>
#include <cmath>

#include "core/collision/collision_ray.h"
#include "core/collision/collision_shape_tests.h"

namespace vrx {

using collision::Plane;
using vmath::Vector3;
using vmath::Vector4;

namespace {

// Horizontal distances this small count as this much, so vertical neighbours get a steep slope.
constexpr float kMinSlopeRun = 0.00001f;

// The run is taken without its sign, so the lower chain, which walks leftwards, still sees a fall
// as negative. Two points at the same x with a rise of 0.5 get a slope of about 50000.
float Slope(const Vector4& from, const Vector4& to) {
  float run = std::fabs(to.x - from.x);
  if (run <= collision::kEpsilon) run = kMinSlopeRun;
  return (to.y - from.y) / run;
}

// Positive on the side the normal points to; it is a true distance only for a unit normal.
float SignedDistance(const Plane& plane, const Vector3& point) {
  return vmath::Dot(plane.normal, point) - plane.distance;
}

// Where the edge a-b, with exactly one end in front of the near plane, crosses it. An end lying
// exactly on the plane is its own crossing.
Vector3 CutAtNearPlane(const Plane& nearPlane, const Vector4& a, const Vector4& b, bool aInFront) {
  collision::HitResult hit;
  if (collision::IntersectSegmentPlane(&hit, collision::Line{a.GetXYZ(), b.GetXYZ()}, nearPlane)) {
    return hit.position;
  }
  // The end that is not in front is returned, because Setup's strict comparison counts a point on
  // the plane as not in front.
  return aInFront ? b.GetXYZ() : a.GetXYZ();
}

// Reorders scratch, since BuildOutline sorts it, and appends to outline, so callers clear that
// first. It returns false, adding nothing, when the hull needs more than N points.
template <uint32_t N>
bool CopyHull(Vector4* scratch, uint32_t count, FixedArray<Vector4, N>& outline) {
  Vector4 hull[N];
  const int hullCount = Occluder::BuildOutline(scratch, count, hull, N);
  if (hullCount < 0) return false;
  for (int i = 0; i < hullCount; ++i) outline.Add(hull[i]);
  return true;
}

// The unit cube's corners and edges in the order the box uses.
constexpr float kUnitCorners[8][3] = {
    {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},
    {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f},
};
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// The first eight edges start at each corner once.
constexpr int kCornerEdgeCount = 8;
// Opposite faces of a box cannot both face the eye, so three is the most that can.
constexpr uint32_t kMaxFrontPlanes = 3;

}  // namespace

// Occluder --------------------------------------------------------------------------------------

int Occluder::BuildOutline(Vector4* points, uint32_t count, Vector4* out, uint32_t capacity) {
  if (count == 0 || capacity == 0) return count == 0 ? 0 : -1;
  std::sort(points, points + count, [](const Vector4& a, const Vector4& b) { return a.x < b.x; });
  // Points (0, 0), (1, 1), (2, -1), (3, 0) give the upper chain (0, 0), (1, 1), (3, 0); the lower
  // chain then adds (2, -1) and stops on reaching (0, 0), for a count of 4.
  uint32_t outCount = 0;
  out[outCount++] = points[0];
  const uint32_t last = count - 1;
  // Upper chain: from each point, the one after it with the steepest rise.
  for (uint32_t a = 0; a != last;) {
    uint32_t pick = a + 1;
    float best = Slope(points[a], points[pick]);
    for (uint32_t i = pick + 1; i < count; ++i) {
      const float slope = Slope(points[a], points[i]);
      // The strict comparison keeps the earlier of two equal slopes, so points along a straight
      // edge stay in the outline.
      if (slope > best) {
        best = slope;
        pick = i;
      }
    }
    if (outCount >= capacity) return -1;
    out[outCount++] = points[pick];
    a = pick;
  }
  // A single point has no lower chain, and b - 1 would wrap round below zero.
  if (count == 1) return static_cast<int>(outCount);
  // Lower chain: back from the last point, the one before it with the steepest fall, until the
  // first point closes the outline.
  for (uint32_t b = last;;) {
    uint32_t pick = b - 1;
    float best = Slope(points[b], points[pick]);
    for (uint32_t i = pick; i-- > 0;) {
      const float slope = Slope(points[b], points[i]);
      if (slope < best) {
        best = slope;
        pick = i;
      }
    }
    // The first point is already in the output, so reaching it ends the outline without adding it
    // twice.
    if (pick == 0) return static_cast<int>(outCount);
    if (outCount >= capacity) return -1;
    out[outCount++] = points[pick];
    b = pick;
  }
}

bool Occluder::OutlineContains(const Vector4* outline, uint32_t count, float x, float y) {
  bool inside = false;
  for (uint32_t i = 0; i < count; ++i) {
    const Vector4& p = outline[i];
    const Vector4& next = outline[i + 1 == count ? 0 : i + 1];
    const float ax = p.x - x, ay = p.y - y;
    const float bx = next.x - x, by = next.y - y;
    const float c = ax * by - bx * ay;
    // Counts the edges that cross the point's horizontal line to its left; an odd count means
    // inside, whichever way the outline winds. For the unit square and the point (0.5, 0.5), only
    // the edge at x = 0 counts. Treating zero as above on both ends keeps a vertex level with the
    // point from being counted twice.
    if ((ay >= 0.0f && by < 0.0f && c > 0.0f) || (ay < 0.0f && by >= 0.0f && c < 0.0f)) {
      inside = !inside;
    }
  }
  return inside;
}

Vector4 Occluder::ProjectToScreen(const Camera& camera, const Vector4& point) {
  const Vector4 clip = camera.viewProjection * Vector4(point.GetXYZ(), 1.0f);
  // The divide gives a usable position only for points in front of the eye, which is why Setup
  // cuts edges at the near plane before projecting.
  return clip / clip.w;
}

Plane Occluder::NearPlane(const Camera& camera) {
  const Vector3 v = camera.GetDirection();
  // The normal is the view direction, so positive distances lie beyond the near plane.
  return Plane{v, vmath::Dot(v, camera.eye + v * camera.nearClip)};
}

// OccluderPlane ---------------------------------------------------------------------------------

bool OccluderPlane::IsOccluding(const Vector4& sphere, const Camera& camera) const {
  const float ds = SignedDistance(plane, sphere.GetXYZ());
  const float de = SignedDistance(plane, camera.eye);
  // The eye and the sphere's centre must be on opposite sides, with the whole sphere clear of the
  // plane. With the eye at -5 and the centre at 3, a radius of 2 passes and a radius of 4 does
  // not.
  return ds * de < 0.0f && std::fabs(ds) > sphere.w;
}

bool OccluderPlane::Contains(float x, float y) const {
  return OutlineContains(outline.GetData(), outline.GetCount(), x, y);
}

bool OccluderPlane::Setup(const Camera& camera) {
  const Plane nearPlane = NearPlane(camera);
  bool inFront[4];
  uint32_t frontCount = 0;
  for (int i = 0; i < 4; ++i) {
    inFront[i] = SignedDistance(nearPlane, corners[i].GetXYZ()) > 0.0f;
    frontCount += inFront[i] ? 1 : 0;
  }
  // Cleared before any return, so after a failed Setup Contains is false and GetPoint gives null.
  outline.Clear();
  if (frontCount == 0) return false;
  if (frontCount == 4) {
    // The corners are used in their stored order without building a hull, so they must run round
    // the quad.
    for (const Vector4& corner : corners) outline.Add(ProjectToScreen(camera, corner));
    return true;
  }
  // One corner behind the near plane leaves three corners and two cuts, five points in all.
  FixedArray<Vector4, 8> scratch;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    if (inFront[i]) scratch.Add(ProjectToScreen(camera, corners[i]));
    if (inFront[i] != inFront[j]) {
      const Vector3 cut = CutAtNearPlane(nearPlane, corners[i], corners[j], inFront[i]);
      scratch.Add(ProjectToScreen(camera, Vector4(cut, 1.0f)));
    }
  }
  // Fewer than three points enclose no area.
  if (scratch.GetCount() <= 2) return false;
  return CopyHull(scratch.GetData(), scratch.GetCount(), outline);
}

const Vector4* OccluderPlane::GetPoint(uint32_t index) const {
  return index < outline.GetCount() ? &outline[index] : nullptr;
}

uint32_t OccluderPlane::GetPlanes(Plane* out) const {
  out[0] = plane;
  return 1;
}

// OccluderBox -----------------------------------------------------------------------------------

void OccluderBox::SetMatrix(const vmath::Matrix4& m) {
  matrix = m;
  for (int k = 0; k < 8; ++k) {
    const float* u = kUnitCorners[k];
    corners[k] = m * Vector4(u[0], u[1], u[2], 1.0f);
  }
  // Normalising removes the box's scale so that plane distances can be compared with sphere radii.
  // No column may be zero, and the columns must be perpendicular for these to be the face normals.
  const Vector3 x = vmath::Normalize(m.col[0].GetXYZ());
  const Vector3 y = vmath::Normalize(m.col[1].GetXYZ());
  const Vector3 z = vmath::Normalize(m.col[2].GetXYZ());
  const Vector3 normals[6] = {x, -x, -y, y, -z, z};
  // Each normal is paired with a corner on the face it points away from, so all six point into the
  // box. For an unscaled box at the origin, the first plane has normal +x and distance -0.5.
  constexpr int kThrough[6] = {0, 1, 1, 2, 0, 5};
  for (int i = 0; i < 6; ++i) {
    facePlanes[i] = Plane{normals[i], vmath::Dot(normals[i], corners[kThrough[i]].GetXYZ())};
  }
}

bool OccluderBox::IsOccluding(const Vector4& sphere, const Camera& camera) const {
  // No front planes means that Setup failed or found the eye outside none of the faces, so nothing
  // counts as hidden.
  if (frontPlaneCount == 0) return false;
  for (uint32_t i = 0; i < frontPlaneCount; ++i) {
    const float ds = SignedDistance(frontPlanes[i], sphere.GetXYZ());
    const float de = SignedDistance(frontPlanes[i], camera.eye);
    // The sphere must lie wholly behind every front face; touching a single one is enough to
    // reject it.
    if (ds * de > 0.0f || sphere.w > std::fabs(ds)) return false;
  }
  return true;
}

bool OccluderBox::Contains(float x, float y) const {
  return OutlineContains(outline.GetData(), outline.GetCount(), x, y);
}

bool OccluderBox::Setup(const Camera& camera) {
  const Plane nearPlane = NearPlane(camera);
  bool inFront[8];
  bool anyInFront = false;
  for (int i = 0; i < 8; ++i) {
    inFront[i] = SignedDistance(nearPlane, corners[i].GetXYZ()) > 0.0f;
    anyInFront = anyInFront || inFront[i];
  }
  outline.Clear();
  frontPlaneCount = 0;
  if (!anyInFront) return false;
  // A diagonal cut with four corners in front crosses six edges, giving ten points, which fits.
  FixedArray<Vector4, 12> scratch;
  for (int e = 0; e < 12; ++e) {
    const int a = kBoxEdges[e][0], b = kBoxEdges[e][1];
    if (e < kCornerEdgeCount && inFront[a]) scratch.Add(ProjectToScreen(camera, corners[a]));
    if (inFront[a] != inFront[b]) {
      const Vector3 cut = CutAtNearPlane(nearPlane, corners[a], corners[b], inFront[a]);
      scratch.Add(ProjectToScreen(camera, Vector4(cut, 1.0f)));
    }
  }
  if (scratch.GetCount() <= 2) return false;
  if (!CopyHull(scratch.GetData(), scratch.GetCount(), outline)) return false;
  for (const Plane& face : facePlanes) {
    if (frontPlaneCount >= kMaxFrontPlanes) break;
    // The normals point inwards, so a negative distance means the eye is outside this face. With
    // the first plane above, an eye at x = -3 gives -2.5 and the face is kept.
    if (SignedDistance(face, camera.eye) < 0.0f) frontPlanes[frontPlaneCount++] = face;
  }
  return true;
}

const Vector4* OccluderBox::GetPoint(uint32_t index) const {
  return index < outline.GetCount() ? &outline[index] : nullptr;
}

uint32_t OccluderBox::GetPlanes(Plane* out) const {
  // The caller's array needs room for three planes; nothing is written after a failed Setup.
  for (uint32_t i = 0; i < frontPlaneCount; ++i) out[i] = frontPlanes[i];
  return frontPlaneCount;
}

}  // namespace vrx
