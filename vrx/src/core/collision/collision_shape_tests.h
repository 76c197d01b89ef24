// Narrow-phase tests between two shapes. Each returns whether they touch and, given a hit record,
// fills its position, normal and depth: the normal is the direction in which the first shape
// named must move to resolve the contact (for the keep-inside tests, back into the containing
// shape), the depth how far. A null record makes a test a yes/no question. Degenerate shapes
// (zero radius, zero-length axis, flat box) give finite results: where a direction is undefined
// the tests take (0, 0, 1).
#pragma once

#include "core/collision/collision_primitives.h"
#include "core/collision/collision_ray.h"
#include "core/collision/collision_triangle.h"

namespace vrx::collision {

// Sphere and capsule ---------------------------------------------------------------------------

bool IntersectSphereCapsule(HitResult* out, const Sphere& sphere, const Capsule& capsule);
// Keeps the sphere out of a flat-capped cylinder.
bool IntersectSphereCylinder(HitResult* out, const Sphere& sphere, const Cylinder& cylinder);
// True when the sphere reaches out of the cylinder; the normal points back inside.
bool IntersectSphereInsideCylinder(HitResult* out, const Sphere& sphere, const Cylinder& cylinder);
bool IntersectSphereOBB(HitResult* out, const Sphere& sphere, const OBB& box);
// True when the sphere reaches out of the box; the normal points back inside.
bool IntersectSphereInsideOBB(HitResult* out, const Sphere& sphere, const OBB& box);
bool IntersectCapsuleCapsule(HitResult* out, const Capsule& a, const Capsule& b);
bool IntersectCapsuleInsideCylinder(HitResult* out, const Capsule& capsule,
                                    const Cylinder& cylinder);
bool IntersectCapsuleOBB(HitResult* out, const Capsule& capsule, const OBB& box);
bool IntersectCapsuleInsideOBB(HitResult* out, const Capsule& capsule, const OBB& box);

// Cylinder and box -----------------------------------------------------------------------------

// True when the point lies inside the cylinder; the normal leads out by the nearer wall or cap.
bool IntersectPointCylinder(HitResult* out, const vmath::Vector3& point, const Cylinder& cylinder);
// True when the segment enters the cylinder: position and outward normal at the entry (inward
// when `inside`, which also refuses a segment starting inside). The depth is left as it was.
bool IntersectSegmentCylinder(HitResult* out, const Line& segment, const Cylinder& cylinder,
                              bool inside);
bool IntersectCylinderCylinder(HitResult* out, const Cylinder& a, const Cylinder& b);
// A cylinder whose axis lies wholly inside the box is pushed out at its end farther from the
// box centre, as a capsule is.
bool IntersectCylinderOBB(HitResult* out, const Cylinder& cylinder, const OBB& box);
// Separating-axis test over 15 axes; boxes that only touch do not hit.
bool IntersectOBBOBB(HitResult* out, const OBB& a, const OBB& b);

// Shapes against a triangle, planes and boxes ---------------------------------------------------

// True when the ends lie strictly on opposite sides: the crossing point, the plane's normal and
// the depth of the end behind the plane.
bool IntersectSegmentPlane(HitResult* out, const Line& segment, const Plane& plane);
bool IntersectSegmentTriangle(HitResult* out, const Line& segment, const Triangle& triangle);
// A centre behind a one-sided triangle is pushed to the front (normal +n, backFace set); a
// two-sided one pushes it out behind (normal -n).
bool IntersectSphereTriangle(HitResult* out, const Sphere& sphere, const Triangle& triangle,
                             bool twoSided);
bool IntersectCapsuleTriangle(HitResult* out, const Capsule& capsule, const Triangle& triangle);
// The segment from the cylinder's rim point nearest the triangle, one radius long along the
// normal, against the triangle. An axis crossing the triangle is tested from its end behind the
// plane, so the contact is reported while that end lies less than the radius behind.
bool IntersectCylinderTriangle(HitResult* out, const Cylinder& cylinder, const Triangle& triangle);
// Separating-axis test over up to 13 axes; a box whose centre is behind the plane never hits.
bool IntersectOBBTriangle(HitResult* out, const OBB& box, const Triangle& triangle);
// The segment against the box [boxMin, boxMax] of a space that `matrix` places in the world
// (null: the world itself). A segment starting inside reports where it leaves; one lying wholly
// inside reports its start and its own direction. A singular matrix places a box without volume,
// which nothing hits. The depth is left as it was.
bool IntersectSegmentAABB(HitResult* out, const Line& segment, const vmath::Vector3& boxMin,
                          const vmath::Vector3& boxMax, const vmath::Matrix4* matrix);
// The segment against an oriented box, reporting the face entered.
bool IntersectSegmentOBB(HitResult* out, const Line& segment, const OBB& box);

}  // namespace vrx::collision
