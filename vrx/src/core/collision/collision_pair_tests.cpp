/*
 * Decides whether two colliders touch and settles which of them moves, calling the shape and mesh
 * intersection routines for the geometry. HitTestColliders is the way in: it rejects pairs by
 * flags, category, masks and bounds, then uses both kinds to pick a function from PairTestTable.
 * Each table function casts its colliders to the kinds its cell stands for and leaves a normal
 * that moves the first out of the second. Swapped pairs reuse one test through Mirrored, and mesh
 * pairs go through TestAgainstMesh. Roles, the sign of the normal and horizontal flattening are
 * settled last, in that order.
 */
#include "core/collision/collision_pair_tests.h"

#include <algorithm>
#include <cmath>

#include "core/collision/collision_bvh.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_mesh_tests.h"
#include "core/collision/collision_shape_tests.h"
#include "core/collision/collision_vector_ops.h"

namespace vrx::collision {
namespace {

using vmath::Vector3;

// Turns a box or cylinder into a container: the tests below then pick the "inside" variant, which
// holds the other shape in instead of keeping it out.
bool KeepsInside(const Collider* collider) {
  return (collider->flags & Collider::kFlagKeepInside) != 0;
}

// These accessors cast without a check, so the collider must already be of the matching kind; the
// table index ensures that. They return references into the collider, not copies.
const Sphere& SphereOf(const Collider* c) { return static_cast<const SphereCollider*>(c)->worldSphere; }
const OBB& BoxOf(const Collider* c) { return static_cast<const BoxCollider*>(c)->worldBox; }
const Capsule& CapsuleOf(const Collider* c) {
  return static_cast<const CapsuleCollider*>(c)->worldCapsule;
}
const Plane& PlaneOf(const Collider* c) { return static_cast<const PlaneCollider*>(c)->worldPlane; }
const Cylinder& CylinderOf(const Collider* c) {
  return static_cast<const CylinderCollider*>(c)->worldCylinder;
}

// The capsule inside a cylinder: its core shortened by the radius at both caps.
Capsule EquivalentCapsule(const Cylinder& cylinder) {
  const float length = vmath::Length(cylinder.end - cylinder.start);
  // Length 10 and radius 2 give half = 3: a core 6 long whose round ends reach the caps at 5 from
  // the middle. A cylinder no longer than its diameter gives 0 and becomes a sphere at its middle.
  const float half = std::max(length * 0.5f - cylinder.radius, 0.0f);
  // A zero-length axis would divide by zero. Any direction serves there, because half is 0 and
  // both ends fall on the middle.
  const Vector3 direction =
      length > 0.0f ? (cylinder.end - cylinder.start) / length : kFallbackNormal;
  const Vector3 middle = (cylinder.start + cylinder.end) * 0.5f;
  return Capsule{middle - direction * half, middle + direction * half, cylinder.radius};
}

// Fills the cells of pairs that never collide, so the dispatcher can call any cell without a null
// check.
bool TestNone(HitResult*, Collider*, Collider*) { return false; }

const MeshCollider& MeshOf(const Collider* c) { return *static_cast<const MeshCollider*>(c); }

// A shape against a mesh collider's tree, run into a scratch record that is copied out on a hit.
template <typename Query>
bool TestAgainstMesh(HitResult* out, const Collider* meshCollider, const Query& query) {
  const MeshCollider& mesh = MeshOf(meshCollider);
  if (mesh.bvh == nullptr) return false;
  HitResult scratch;
  if (!query(&scratch, *mesh.bvh, mesh.meshMatrix)) return false;
  *out = scratch;
  // Must follow the copy, which replaces the whole record and would overwrite the instance.
  out->meshInstance = mesh.meshInstance;
  return true;
}

bool TestSphereMesh(HitResult* out, Collider* a, Collider* b) {
  // The flag is read from the sphere, not the mesh; under Mirrored the sphere still arrives as
  // `a`.
  const bool twoSided = (a->flags & Collider::kFlagTwoSided) != 0;
  return TestAgainstMesh(out, b, [a, twoSided](HitResult* hit, const BVH& bvh, const vmath::Matrix4* matrix) {
    return HitTestSphereBVH(hit, SphereOf(a), bvh, matrix, twoSided);
  });
}

bool TestBoxMesh(HitResult* out, Collider* a, Collider* b) {
  return TestAgainstMesh(out, b, [a](HitResult* hit, const BVH& bvh, const vmath::Matrix4* matrix) {
    return HitTestOBBBVH(hit, BoxOf(a), bvh, matrix);
  });
}

bool TestCapsuleMesh(HitResult* out, Collider* a, Collider* b) {
  return TestAgainstMesh(out, b, [a](HitResult* hit, const BVH& bvh, const vmath::Matrix4* matrix) {
    return HitTestCapsuleBVH(hit, CapsuleOf(a), bvh, matrix);
  });
}

bool TestCylinderMesh(HitResult* out, Collider* a, Collider* b) {
  return TestAgainstMesh(out, b, [a](HitResult* hit, const BVH& bvh, const vmath::Matrix4* matrix) {
    return HitTestCylinderBVH(hit, CylinderOf(a), bvh, matrix);
  });
}

bool TestSphereSphere(HitResult* out, Collider* a, Collider* b) {
  const Sphere& sa = SphereOf(a);
  const Sphere& sb = SphereOf(b);
  const Vector3 offset = sa.center - sb.center;
  const float distanceSqr = vmath::LengthSqr(offset);
  const float reach = sa.radius + sb.radius;
  // Spheres that just touch do not count as a hit. Comparing squares puts the square root off
  // until a contact is certain.
  if (distanceSqr >= reach * reach) return false;
  // With the centres practically together the offset gives no usable direction, so a fixed normal
  // stands in for the division below.
  if (std::fabs(distanceSqr) <= kEpsilon) {
    out->position = sb.center;
    out->normal = kFallbackNormal;
    out->depth = sb.radius;
    return true;
  }
  const float distance = std::sqrt(distanceSqr);
  // Radii 2 and 1 with centres 2 apart: reach is 3, depth is 1, and the position lies on b's
  // surface, 1 from its centre towards a.
  out->normal = offset / distance;
  out->position = sb.center + out->normal * sb.radius;
  out->depth = reach - distance;
  return true;
}

bool TestSphereBox(HitResult* out, Collider* a, Collider* b) {
  return KeepsInside(b) ? IntersectSphereInsideOBB(out, SphereOf(a), BoxOf(b))
                        : IntersectSphereOBB(out, SphereOf(a), BoxOf(b));
}

bool TestSphereCapsule(HitResult* out, Collider* a, Collider* b) {
  return IntersectSphereCapsule(out, SphereOf(a), CapsuleOf(b));
}

// The plane bounds a half-space: a sphere wholly behind it is deep in contact.
bool TestSpherePlane(HitResult* out, Collider* a, Collider* b) {
  const Sphere& sphere = SphereOf(a);
  const Plane& plane = PlaneOf(b);
  // Signed distance of the centre from the plane, which relies on a unit normal. With radius 1, s
  // = 0.25 gives depth 0.75, and s = -3, behind the plane, gives depth 4.
  const float s = vmath::Dot(sphere.center - plane.normal * plane.distance, plane.normal);
  if (s - sphere.radius >= 0.0f) return false;
  out->position = sphere.center - plane.normal * s;
  out->normal = plane.normal;
  out->depth = sphere.radius - s;
  return true;
}

bool TestSphereCylinder(HitResult* out, Collider* a, Collider* b) {
  return KeepsInside(b) ? IntersectSphereInsideCylinder(out, SphereOf(a), CylinderOf(b))
                        : IntersectSphereCylinder(out, SphereOf(a), CylinderOf(b));
}

bool TestBoxBox(HitResult* out, Collider* a, Collider* b) {
  return IntersectOBBOBB(out, BoxOf(a), BoxOf(b));
}

bool TestCapsuleBox(HitResult* out, Collider* a, Collider* b) {
  return KeepsInside(b) ? IntersectCapsuleInsideOBB(out, CapsuleOf(a), BoxOf(b))
                        : IntersectCapsuleOBB(out, CapsuleOf(a), BoxOf(b));
}

bool TestCapsuleCapsule(HitResult* out, Collider* a, Collider* b) {
  return IntersectCapsuleCapsule(out, CapsuleOf(a), CapsuleOf(b));
}

bool TestCapsuleCylinder(HitResult* out, Collider* a, Collider* b) {
  const Capsule& capsule = CapsuleOf(a);
  const Cylinder& cylinder = CylinderOf(b);
  if (KeepsInside(b)) return IntersectCapsuleInsideCylinder(out, capsule, cylinder);
  // The capsule sphere nearest to the cylinder.
  const Line core{capsule.start, capsule.end};
  // Reduces the capsule to one sphere in three steps: the core point nearest to the cylinder's
  // axis, the cylinder point closest to that, then the core point closest to that one. The last
  // steps matter because the point nearest to the axis need not be the one nearest to the solid,
  // for instance beyond a cap.
  float s = 0.0f;
  core.Distance(Line{cylinder.start, cylinder.end}, &s, nullptr);
  const Vector3 nearCylinder = cylinder.ClosestPoint(PointAt(capsule.start, capsule.end, s));
  const Vector3 center = core.ClosestPoint(nearCylinder, nullptr, true);
  return IntersectSphereCylinder(out, Sphere{center, capsule.radius}, cylinder);
}

bool TestCylinderBox(HitResult* out, Collider* a, Collider* b) {
  return KeepsInside(b)
             ? IntersectCapsuleInsideOBB(out, EquivalentCapsule(CylinderOf(a)), BoxOf(b))
             : IntersectCylinderOBB(out, CylinderOf(a), BoxOf(b));
}

bool TestCylinderCylinder(HitResult* out, Collider* a, Collider* b) {
  // Here `a` is the container, so b is tested as the inner shape and the normal comes back pushing
  // b. It is negated to keep the table's rule that the normal moves `a`.
  if (KeepsInside(a)) {
    if (!IntersectCapsuleInsideCylinder(out, EquivalentCapsule(CylinderOf(b)), CylinderOf(a))) {
      return false;
    }
    out->normal = -out->normal;
    return true;
  }
  if (KeepsInside(b)) {
    return IntersectCapsuleInsideCylinder(out, EquivalentCapsule(CylinderOf(a)), CylinderOf(b));
  }
  return IntersectCylinderCylinder(out, CylinderOf(a), CylinderOf(b));
}

// The test of the exchanged pair, its normals turned round.
template <PairTest Test>
bool Mirrored(HitResult* out, Collider* a, Collider* b) {
  // Position and depth do not depend on the order of the pair, so only the directions need
  // turning.
  if (!Test(out, b, a)) return false;
  out->normal = -out->normal;
  out->contactNormal = -out->contactNormal;
  return true;
}

// Proper boxes only: an empty or flat box (every plane collider's) skips the bounds check.
bool IsProper(const AABB& box) {
  return box.max.x > box.min.x && box.max.y > box.min.y && box.max.z > box.min.z;
}

// One separated axis is enough. Boxes that merely touch are not apart and go on to the shape test.
bool Apart(const AABB& a, const AABB& b) {
  return b.max.x < a.min.x || a.max.x < b.min.x || b.max.y < a.min.y || a.max.y < b.min.y ||
         b.max.z < a.min.z || a.max.z < b.min.z;
}

// True when the category has at least one bit outside the no-push set; a category of 0 is
// therefore not pushable.
bool Pushable(const Collider* collider) {
  return (collider->category & ~Collider::kCategoryNoPush) != 0;
}

}  // namespace

// Rows are a's kind and columns b's, so the order must match the collider kind values. Capsule (2)
// against mesh (3) is cell 2 * 6 + 3 = 15, TestCapsuleMesh. A new or reordered kind means laying
// out the whole table again.
const PairTest PairTestTable[36] = {
    // sphere against sphere, box, capsule, mesh, plane, cylinder
    TestSphereSphere, TestSphereBox, TestSphereCapsule, TestSphereMesh, TestSpherePlane,
    TestSphereCylinder,
    // box
    Mirrored<TestSphereBox>, TestBoxBox, Mirrored<TestCapsuleBox>, TestBoxMesh, TestNone,
    Mirrored<TestCylinderBox>,
    // capsule
    Mirrored<TestSphereCapsule>, TestCapsuleBox, TestCapsuleCapsule, TestCapsuleMesh, TestNone,
    TestCapsuleCylinder,
    // mesh
    Mirrored<TestSphereMesh>, Mirrored<TestBoxMesh>, Mirrored<TestCapsuleMesh>, TestNone, TestNone,
    Mirrored<TestCylinderMesh>,
    // plane
    Mirrored<TestSpherePlane>, TestNone, TestNone, TestNone, TestNone, TestNone,
    // cylinder
    Mirrored<TestSphereCylinder>, TestCylinderBox, Mirrored<TestCapsuleCylinder>, TestCylinderMesh,
    TestNone, TestCylinderCylinder,
};

bool HitTestColliders(HitResult* out, Collider* a, Collider* b, bool checkBounds) {
  if (((a->flags | b->flags) & Collider::kFlagDisabled) != 0) return false;
  if (a->category == Collider::kCategoryStatic && b->category == Collider::kCategoryStatic) {
    return false;
  }
  // One side accepting the other is enough; the pair is dropped only when neither mask holds the
  // other's group.
  if ((a->group & b->mask) == 0 && (a->mask & b->group) == 0) return false;
  if (KeepsInside(a) && KeepsInside(b)) return false;
  if (checkBounds && IsProper(a->bounds) && IsProper(b->bounds) && Apart(a->bounds, b->bounds)) {
    return false;
  }
  // Keeps the table index in range, so it has to come before the lookup.
  if (a->kind >= Collider::kKindCount || b->kind >= Collider::kKindCount) return false;
  HitResult scratch;
  // The tests write through `out` unconditionally, so a yes/no caller passing null gets a local
  // record.
  if (out == nullptr) out = &scratch;
  if (!PairTestTable[a->kind * Collider::kKindCount + b->kind](out, a, b)) return false;

  out->otherCollider = a;
  out->collider = b;
  out->swapped = false;  // a reused record may hold a stale true
  const bool pushableA = Pushable(a);
  const bool pushableB = Pushable(b);
  // By default `a` is pushed. The roles swap when both can be pushed and a has the higher priority
  // (5 against 3 moves b; equal values move a), when only b can be pushed, or when neither can and
  // a is static.
  if ((pushableA && pushableB && a->priority > b->priority) || (!pushableA && pushableB) ||
      (!pushableA && !pushableB && a->category == Collider::kCategoryStatic)) {
    out->swapped = true;
    out->normal = -out->normal;
    out->collider = a;
    out->otherCollider = b;
  }
  // Taken after the swap, so it has the final sign, and before the flattening, so it keeps the
  // true direction.
  out->contactNormal = out->normal;
  if ((out->otherCollider->flags & Collider::kFlagHorizontalPush) != 0) {
    out->normal.y = 0.0f;
    // A normal of (0.6, 0.8, 0) becomes (1, 0, 0) while the depth stays as it was. A purely
    // vertical normal becomes zero and skips the normalizing, which would divide by zero; the pair
    // still reports a hit, but normal * depth then moves nothing.
    if (vmath::LengthSqr(out->normal) > 0.0f) out->normal = vmath::Normalize(out->normal);
  }
  return true;
}

}  // namespace vrx::collision
