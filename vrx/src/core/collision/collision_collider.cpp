/*
 * Places collision shapes in the world and answers ray and nearest-point queries against them.
 * Update combines the local shape with its placement and caches the result; queries read that
 * cache, so a new size or placement shows only after the next Update. Meshes differ: their rays go
 * through the tree and the matrix as it stands at the cast. The ray tests share one order: filter,
 * a scratch result if the caller passes none, the shape test, then the collider written into the
 * hit. Sphere, box, capsule and cylinder updates also raise the shared bounds count when an
 * actor's collider changed its bounds.
 */
#include "core/collision/collision_collider.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/collision/collision_bounds_generation.h"
#include "core/collision/collision_bvh.h"
#include "core/collision/collision_mesh_tests.h"
#include "core/collision/collision_shape_tests.h"
#include "core/collision/collision_vector_ops.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"

namespace vrx {
namespace {

using collision::HitResult;
using collision::Line;
using vmath::Matrix4;
using vmath::Vector3;
using vmath::Vector4;

// The world images of the three local axes of a collider's world matrix and their lengths (the
// scales); an axis as a unit vector only when asked, as most shapes need one or none.
struct WorldAxes {
  Vector3 column[3];
  float scale[3];

  // Column 3, the translation, is left out. A scale is a length and so never negative: a mirrored
  // matrix shows in the direction of a column, not in its scale.
  explicit WorldAxes(const Matrix4& matrix) {
    for (int i = 0; i < 3; ++i) {
      column[i] = matrix.col[i].GetXYZ();
      scale[i] = vmath::Length(column[i]);
    }
  }
  // A collapsed axis has a zero unit vector.
  Vector3 Unit(int i) const { return scale[i] > 0.0f ? column[i] / scale[i] : Vector3(); }
  float LargestScale() const { return std::max({scale[0], scale[1], scale[2]}); }
};

// The world direction of a capsule or cylinder axis, and the factors its length and radius scale
// by.
struct ScaledAxis {
  Vector3 direction;
  float lengthScale = 1.0f;
  float radiusScale = 1.0f;
};

// A custom axis is turned by the matrix but keeps both factors at 1. It is used at its own length,
// so only a unit customAxis makes height a world length.
ScaledAxis MakeScaledAxis(uint32_t axis, const Vector3& customAxis, const WorldAxes& world) {
  ScaledAxis result;
  if (axis == kAxisCustom) {
    result.direction =
        world.Unit(0) * customAxis.x + world.Unit(1) * customAxis.y + world.Unit(2) * customAxis.z;
    return result;
  }
  const int along = axis == kAxisX ? 0 : (axis == kAxisZ ? 2 : 1);
  result.direction = world.Unit(along);
  result.lengthScale = world.scale[along];
  // The radius takes the larger scale of the two axes across, so the round shape covers the
  // stretched one. With scales (2, 3, 4) along Y, the length scales by 3 and the radius by max(4,
  // 2) = 4.
  result.radiusScale = std::max(world.scale[(along + 1) % 3], world.scale[(along + 2) % 3]);
  return result;
}

// The margin counts once per side: bounds 2 wide with a margin of 0.5 become 3 wide.
void GrowBounds(collision::AABB& bounds, const Vector3& margin) {
  bounds.min -= margin;
  bounds.max += margin;
}

// T must be the concrete class, since its copy constructor decides what is carried over. The
// caller owns the result.
template <typename T>
Collider* CloneOf(const T& collider) {
  return new (std::nothrow) T(collider);
}

}  // namespace

// Collider -------------------------------------------------------------------------------------

Collider::Collider(uint32_t kind_) : kind(kind_) {}

// The copies made by Clone run through here, and the derived class then copies its own shape,
// cached world shape included. Until a transform is set, a cloned sphere, box, capsule, plane or
// cylinder therefore answers from where the source was last placed.
Collider::Collider(const Collider& other)
    : name(other.name),
      nameHash(other.nameHash),
      flags(other.flags),
      kind(other.kind),
      category(other.category),
      group(other.group),
      mask(other.mask),
      priority(other.priority),
      localMatrix(other.localMatrix),
      boundsMargin(other.boundsMargin),
      bounds(other.bounds),
      attribute(other.attribute),
      userFlags(other.userFlags),
      userData(other.userData) {}

Collider::~Collider() { name = ""; }

void Collider::SetName(const char* text) {
  if (text == nullptr) text = "";
  name = text;
  // Hashed from the text and not from the stored name, so two long names that are cut to the same
  // 31 bytes can still be told apart.
  nameHash = ComputeNameHash(text);
}

void Collider::SetPosition(const Vector3& point) {
  if (transform == nullptr) return;
  transform->position = point;
  // With both positions equal, a motion capsule sees no move and does not sweep across the jump.
  transform->previousPosition = point;
  transform->UpdateLocalMatrix();
  // The local matrix must be rebuilt first, and the world matrix set before Update reads it. The
  // local matrix is taken over as it is, so the point counts as a world position.
  transform->worldMatrix = transform->localMatrix;
  Update();
}

// The local placement applies first, then the transform. There is no null check here: callers
// return early when there is no transform.
Matrix4 Collider::GetWorldMatrix() const { return transform->worldMatrix * localMatrix; }

bool Collider::PassesFilter(const collision::Ray& ray, bool skipFilter) const {
  // With skipFilter set the filter is not called at all. BVH::RayCast uses this, as it has already
  // asked the filter for the collider.
  return skipFilter || ray.Filter(this);
}

namespace {

// An actor collider whose bounds moved: indexes over actor colliders no longer hold. Particle
// and free probe colliders are in no such index.
void NoteMoved(const Collider& collider, const collision::AABB& before) {
  const collision::AABB& after = collider.bounds;
  if (collider.ownerKind != Collider::kOwnerActor) return;
  // Compared exactly, so an update that leaves the collider in place does not make the indexes
  // stale, while the smallest change in a coordinate does.
  if (before.min.x == after.min.x && before.min.y == after.min.y && before.min.z == after.min.z &&
      before.max.x == after.max.x && before.max.y == after.max.y && before.max.z == after.max.z) {
    return;
  }
  collision::NoteBoundsChange();
}

}  // namespace

// Sphere ---------------------------------------------------------------------------------------

Collider* SphereCollider::Clone() const { return CloneOf(*this); }

void SphereCollider::Update() {
  if (transform == nullptr) return;
  // Taken before bounds is overwritten, as NoteMoved needs the old box to see a change.
  const collision::AABB before = bounds;
  const Matrix4 world = GetWorldMatrix();
  worldSphere.center = world.col[3].GetXYZ();
  // A sphere stays a sphere under uneven scale, so the largest scale is used: radius 0.5 with
  // scales (1, 2, 3) gives 1.5.
  worldSphere.radius = radius * WorldAxes(world).LargestScale();
  const Vector3 reach(worldSphere.radius);
  bounds = collision::AABB{worldSphere.center - reach, worldSphere.center + reach};
  NoteMoved(*this, before);
}

bool SphereCollider::RayCast(const collision::Ray& ray, HitResult* out, bool skipFilter) {
  if (!PassesFilter(ray, skipFilter)) return false;
  HitResult scratch;
  if (out == nullptr) out = &scratch;
  if (!collision::IntersectSegmentSphere(worldSphere, Line{ray.start, ray.end}, out->position,
                                         &out->normal)) {
    return false;
  }
  return ReportRayHit(out);
}

Vector3 SphereCollider::GetClosestPoint(const Vector3& point) const {
  const Vector3 offset = point - worldSphere.center;
  const float distanceSqr = vmath::LengthSqr(offset);
  if (distanceSqr < worldSphere.radius * worldSphere.radius) return point;
  // Reached with distance 0 only when the radius is 0 too; it keeps the division below from
  // dividing by zero.
  if (!(distanceSqr > 0.0f)) return worldSphere.center;
  // Pulls the point back along its offset to the surface: radius 2 and a point 4 away give a
  // factor of 2 / 4, which is a point 2 from the centre.
  return worldSphere.center + offset * (worldSphere.radius / std::sqrt(distanceSqr));
}

// Box ------------------------------------------------------------------------------------------

Collider* BoxCollider::Clone() const { return CloneOf(*this); }

void BoxCollider::Update() {
  if (transform == nullptr) return;
  const collision::AABB before = bounds;
  const Vector3 half = size * 0.5f;
  collision::OBB::FromAABB(worldBox, collision::AABB{-half, half}, GetWorldMatrix());
  bounds = worldBox.GetAABB();
  // Only the bounds grow. The world box keeps its true size, so ray and nearest-point queries are
  // not affected by the margin.
  if ((flags & kFlagKeepInside) != 0) GrowBounds(bounds, boundsMargin);
  NoteMoved(*this, before);
}

bool BoxCollider::RayCast(const collision::Ray& ray, HitResult* out, bool skipFilter) {
  if (!PassesFilter(ray, skipFilter)) return false;
  HitResult scratch;
  if (out == nullptr) out = &scratch;
  if (!collision::IntersectSegmentOBB(out, Line{ray.start, ray.end}, worldBox)) return false;
  return ReportRayHit(out);
}

Vector3 BoxCollider::GetClosestPoint(const Vector3& point) const {
  return worldBox.ClosestPoint(point, nullptr, nullptr);
}

// Capsule --------------------------------------------------------------------------------------

Collider* CapsuleCollider::Clone() const { return CloneOf(*this); }

void CapsuleCollider::Update() {
  if (transform == nullptr) return;
  const collision::AABB before = bounds;
  const Matrix4 world = GetWorldMatrix();
  const WorldAxes axes(world);
  const Vector3 center = world.col[3].GetXYZ();
  if (motion) {
    const Vector3 moved = transform->position - transform->previousPosition;
    // The segment runs back by the change in the transform's position alone; a turn during the
    // frame does not bend or shift it.
    Vector3 previous = center - moved;
    // Without a move both ends would coincide, so the end is nudged to leave a segment with a
    // direction.
    if (moved.x == 0.0f && moved.y == 0.0f && moved.z == 0.0f) previous.z -= 0.00001f;
    worldCapsule = collision::Capsule{center, previous, radius * axes.LargestScale()};
  } else {
    const ScaledAxis scaled = MakeScaledAxis(axis, customAxis, axes);
    const float worldRadius = radius * scaled.radiusScale;
    // The minimum keeps a capsule shorter than its diameter a segment, not a point.
    const float half = std::max(height * 0.5f * scaled.lengthScale - worldRadius, 0.00001f);
    // The height includes the caps, so the radius comes off each half: height 2 and radius 0.5 at
    // scale 1 put the ends 0.5 from the centre, and the caps reach 1.
    worldCapsule = collision::Capsule{center - scaled.direction * half,
                                      center + scaled.direction * half, worldRadius};
  }
  bounds = worldCapsule.GetAABB();
  NoteMoved(*this, before);
}

bool CapsuleCollider::RayCast(const collision::Ray& ray, HitResult* out, bool skipFilter) {
  if (!PassesFilter(ray, skipFilter)) return false;
  HitResult scratch;
  if (out == nullptr) out = &scratch;
  const Line segment{ray.start, ray.end};
  float t = 0.0f;
  // Reduces the capsule to one sphere: t is the place on the capsule's segment nearest to the ray,
  // and the sphere centred there supplies the hit position and normal. A ray that only touches, at
  // a distance equal to the radius, is no hit.
  const float distance =
      segment.Distance(Line{worldCapsule.start, worldCapsule.end}, nullptr, &t);
  if (distance >= worldCapsule.radius) return false;
  const collision::Sphere sphere{collision::PointAt(worldCapsule.start, worldCapsule.end, t),
                                 worldCapsule.radius};
  if (!collision::IntersectSegmentSphere(sphere, segment, out->position, &out->normal)) {
    return false;
  }
  return ReportRayHit(out);
}

Vector3 CapsuleCollider::GetClosestPoint(const Vector3& point) const {
  return worldCapsule.ClosestPoint(point);
}

// Mesh -----------------------------------------------------------------------------------------

Collider* MeshCollider::Clone() const { return CloneOf(*this); }

void MeshCollider::Update() {
  // The tree may be missing or hold no nodes, as after a refused load; the bounds then go back to
  // empty instead of keeping an old box.
  if (bvh == nullptr || bvh->IsEmpty()) {
    bounds = collision::AABB();
    return;
  }
  // This box is still in mesh space. It is final only when there is no matrix; otherwise the code
  // below places it and encloses the turned box in a new axis-aligned one.
  bounds = bvh->GetRootBounds();
  if (meshMatrix == nullptr) return;
  collision::OBB placed;
  collision::OBB::FromAABB(placed, bounds, *meshMatrix);
  bounds = placed.GetAABB();
}

bool MeshCollider::RayCast(const collision::Ray& ray, HitResult* out, bool skipFilter) {
  if (!PassesFilter(ray, skipFilter) || bvh == nullptr) return false;
  HitResult scratch;
  if (out == nullptr) out = &scratch;
  if (!collision::HitTestLineBVH(out, Line{ray.start, ray.end}, *bvh, meshMatrix)) return false;
  // The tree knows only triangles, so the instance is added here for whoever reads the hit.
  out->meshInstance = meshInstance;
  return ReportRayHit(out);
}

Vector3 MeshCollider::GetClosestPoint(const Vector3& /*point*/) const { return Vector3(); }

// Plane ----------------------------------------------------------------------------------------

Collider* PlaneCollider::Clone() const { return CloneOf(*this); }

void PlaneCollider::Update() {
  if (transform == nullptr) return;
  const Matrix4 world = GetWorldMatrix();
  // The w of 0 keeps the translation out of the normal. If the matrix collapses the normal to zero
  // length, the fallback normal stands in.
  worldPlane.normal = collision::NormalizeOr(
      math::TransformVector4(world, Vector4(localPlane.normal, 0.0f)).GetXYZ(),
      collision::kFallbackNormal);
  // The w of 1 moves a point of the plane along with the matrix, and the distance is measured anew
  // from it. Normal Y at distance 2, raised by 3, gives the point (0, 5, 0) and distance 5. This
  // needs a unit local normal.
  const Vector3 onPlane =
      math::TransformVector4(world, Vector4(localPlane.normal * localPlane.distance, 1.0f))
          .GetXYZ();
  worldPlane.distance = vmath::Dot(onPlane, worldPlane.normal);
}

bool PlaneCollider::RayCast(const collision::Ray& ray, HitResult* out, bool skipFilter) {
  if (!PassesFilter(ray, skipFilter)) return false;
  HitResult scratch;
  if (out == nullptr) out = &scratch;
  if (!collision::IntersectSegmentPlane(out, Line{ray.start, ray.end}, worldPlane)) return false;
  return ReportRayHit(out);
}

Vector3 PlaneCollider::GetClosestPoint(const Vector3& point) const {
  return collision::ProjectOntoPlane(worldPlane, point);
}

// Cylinder -------------------------------------------------------------------------------------

Collider* CylinderCollider::Clone() const { return CloneOf(*this); }

void CylinderCollider::Update() {
  if (transform == nullptr) return;
  const collision::AABB before = bounds;
  const Matrix4 world = GetWorldMatrix();
  const ScaledAxis scaled = MakeScaledAxis(axis, customAxis, WorldAxes(world));
  const Vector3 center = world.col[3].GetXYZ();
  // Unlike a capsule, a cylinder has flat ends, so the radius is not taken off and a height of 0
  // leaves both ends at the centre.
  const float half = height * 0.5f * scaled.lengthScale;
  worldCylinder = collision::Cylinder{center - scaled.direction * half,
                                      center + scaled.direction * half,
                                      radius * scaled.radiusScale};
  bounds = worldCylinder.GetAABB();
  // As with boxes, the margin widens the bounds and leaves the world cylinder alone.
  if ((flags & kFlagKeepInside) != 0) GrowBounds(bounds, boundsMargin);
  NoteMoved(*this, before);
}

bool CylinderCollider::RayCast(const collision::Ray& ray, HitResult* out, bool skipFilter) {
  if (!PassesFilter(ray, skipFilter)) return false;
  HitResult scratch;
  if (out == nullptr) out = &scratch;
  if (!collision::IntersectSegmentCylinder(out, Line{ray.start, ray.end}, worldCylinder,
                                           (flags & kFlagKeepInside) != 0)) {
    return false;
  }
  return ReportRayHit(out);
}

Vector3 CylinderCollider::GetClosestPoint(const Vector3& point) const {
  return worldCylinder.ClosestPoint(point);
}

}  // namespace vrx
