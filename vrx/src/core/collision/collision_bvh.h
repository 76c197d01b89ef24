// The collision system's bounding-volume hierarchy: a binary tree of boxes over a flat list of
// entries (triangles, colliders or other hierarchies). Meshes carry one over their collision
// triangles, loaded whole from the model file; scenes build theirs over colliders and over other
// hierarchies. Walks use a small fixed stack and leave the work at the leaves to the caller.
#pragma once

#include <cstdint>
#include <functional>

#include "core/collision/collision_ray.h"
#include "core/collision/collision_triangle.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Collider;
class IOStream;

namespace collision {

class HitTestBVHCallback;

class BVH {
 public:
  // Triangles are stored in the space of their owner (a mesh's local space).
  using Triangle = ::vrx::collision::Triangle;

  // Entry kinds.
  static constexpr int32_t kEntryTriangle = 1;
  static constexpr int32_t kEntryCollider = 2;
  static constexpr int32_t kEntryBVH = 3;

  struct Entry {
    void* object = nullptr;  // of the type the kind names; not owned
    int32_t kind = 0;

    // A triangle's corners, a collider's world bounds, a hierarchy's root box; empty otherwise.
    AABB GetBounds() const;
    // A triangle's bounding-sphere centre, the middle of the box of a collider or hierarchy;
    // (0, 0, 0) otherwise.
    vmath::Vector3 GetCenter() const;
  };

  struct Node {
    vmath::Vector3 minimum = vmath::Vector3(FLT_MAX);
    vmath::Vector3 maximum = vmath::Vector3(-FLT_MAX);
    int32_t left = -1;  // -1: a leaf (the only index walks look at)
    int32_t right = -1;
    Array<Entry*> items;  // the entries of a leaf
  };

  using HitFunction = std::function<void(Collider*, const HitResult&, int)>;
  using RayHitFunction = std::function<void(const HitResult&)>;
  using NodeFilter = std::function<bool(const Node*)>;

  BVH() = default;
  BVH(const BVH&) = delete;
  BVH& operator=(const BVH&) = delete;

  // Reads a hierarchy block of a model file: the triangles, one triangle entry per triangle and
  // the nodes as stored; the block takes at most `size` bytes of the stream. 0 when taken. 1 when
  // refused: an item outside the triangles, a child outside the nodes or not after its parent, or
  // a node that is the child of two parents (or twice of one);
  // the block was read whole, so the stream stands after it, and the hierarchy is left empty. -1
  // when a count runs past the block or the stream's end (the stream's position is then inside
  // the block) and the hierarchy is left empty. Both log.
  int32_t Load(IOStream& stream, uint64_t size = UINT64_MAX);
  // Empties the hierarchy and keeps the storage.
  void Clear();
  // Adds an entry for Build; the object is not owned and must outlive the tree. Entries added
  // after Build leave the tree's item pointers dangling until the next Clear and Build.
  bool AddEntry(void* object, int32_t kind);
  // Builds the tree over every entry: leaves of one or two entries, inner nodes split at the
  // middle of their entries sorted along the axis of the largest spread of their centres (ties go
  // to the later axis). Nothing without entries. False (logged) when memory runs out; the tree is
  // then left empty.
  bool Build();

  // Calls the callback's leaf test with every leaf from `node` down whose box overlaps the
  // callback's query box (touching counts).
  void Traverse(int32_t node, HitTestBVHCallback& callback) const;
  // Tests `collider` against every category-0 collider of the tree and of nested trees whose leaf
  // its world bounds overlap, and reports each hit with `collider` and `value`. An empty function
  // reports nothing.
  void HitTest(int32_t node, const HitFunction& report, Collider* collider, int value) const;
  // Casts the ray's segment against the category-0 colliders its filter admits, in this tree and
  // nested ones, and reports each hit naming the collider hit. An empty function reports nothing.
  void RayCast(const Ray& ray, const RayHitFunction& report) const;
  // Offers every leaf whose box overlaps `box` (every leaf when null) to the filter, after the
  // leaves of the trees nested in it. False as soon as the filter returns false (in a nested tree
  // too), and for a tree without nodes or an empty filter; else true.
  bool Walk(const NodeFilter& filter, const AABB* box) const;

  bool IsEmpty() const { return nodes_.IsEmpty(); }
  const Array<Triangle>& GetTriangles() const { return triangles_; }
  const Array<Entry>& GetEntries() const { return entries_; }
  const Array<Node>& GetNodes() const { return nodes_; }
  // The root's box; empty without nodes.
  AABB GetRootBounds() const;

 private:
  bool BuildNode(int32_t index, Entry** list, uint32_t count, uint32_t* nextFree);
  bool WalkLeaves(const NodeFilter& filter, const AABB* box) const;

  Array<Triangle> triangles_;
  Array<Entry> entries_;
  Array<Node> nodes_;
};

}  // namespace collision
}  // namespace vrx
