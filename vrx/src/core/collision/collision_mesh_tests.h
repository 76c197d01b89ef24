// Mesh hit tests: a segment, sphere, capsule, cylinder or oriented box (in world space) against
// a mesh's collision tree (in the mesh's space, placed by the mesh's world matrix). Each query
// walks the leaves its shape's box overlaps, runs the shape-triangle test on their triangles,
// merges the triangle hits into one contact and reports it in world space.
#pragma once

#include "core/collision/collision_bvh.h"
#include "core/collision/collision_primitives.h"
#include "core/collision/collision_ray.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
namespace math {

// Whether the first three columns have the same length, their squared lengths compared after
// rounding down to thousandths.
bool IsUniformScale(const vmath::Matrix4& matrix);

}  // namespace math

namespace collision {

// A leaf test that BVH::Traverse calls with every leaf overlapping `queryBox`; it collects the
// triangle hits of one query into `best`. Lives on the query's stack.
class HitTestBVHCallback {
 public:
  virtual void HitTestLeaf(const BVH::Node* leaf) = 0;

  // Merges a triangle hit into `best`: the first hit is taken; later back-face hits are dropped
  // and a back-face best gives way to the first front hit; two hits whose normals are not alike
  // merge (midpoint, depth-weighted normal sum) when the new one lies in front of the best;
  // otherwise the deeper hit stays.
  void AddHit(const HitResult& result);

  // In the tree's space; empty until a query sets it.
  AABB queryBox;
  bool hit = false;
  // The merged hit, in the space the triangles were tested in.
  HitResult best;

 protected:
  ~HitTestBVHCallback() = default;
};

// Every query takes world-space shapes and the mesh's world matrix (null: the mesh space is the
// world). A matrix of uniform scale moves the shape into mesh space; any other moves each
// triangle to the world. A matrix without inverse collapses the mesh: nothing hits it. On a hit
// `out` (may be null for a yes/no question) gets the world contact; on none it is untouched.

// The hit nearest to the segment's start (the first of equal ones), with its triangle.
bool HitTestLineBVH(HitResult* out, const Line& segment, const BVH& bvh, const vmath::Matrix4* matrix);
// `twoSided` pushes a sphere whose centre is behind a triangle out behind it.
bool HitTestSphereBVH(HitResult* out, const Sphere& sphere, const BVH& bvh, const vmath::Matrix4* matrix,
                      bool twoSided);
bool HitTestCapsuleBVH(HitResult* out, const Capsule& capsule, const BVH& bvh, const vmath::Matrix4* matrix);
bool HitTestCylinderBVH(HitResult* out, const Cylinder& cylinder, const BVH& bvh, const vmath::Matrix4* matrix);
// The depth is in world units, as for the other shapes.
bool HitTestOBBBVH(HitResult* out, const OBB& box, const BVH& bvh, const vmath::Matrix4* matrix);

}  // namespace collision
}  // namespace vrx
