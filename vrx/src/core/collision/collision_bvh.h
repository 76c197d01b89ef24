// The collision system's bounding-volume hierarchy: a binary tree of boxes over a flat list of
// entries (triangles, colliders or other hierarchies). Meshes carry one over their collision
// triangles, loaded whole from the model file.
#pragma once

#include <cstdint>

#include "core/collision/collision_triangle.h"
#include "core/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class IOStream;

namespace collision {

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
  };

  struct Node {
    vmath::Vector3 minimum;
    vmath::Vector3 maximum;
    int32_t left = -1;  // -1: a leaf
    int32_t right = -1;
    Array<Entry*> items;  // the entries of a leaf
  };

  BVH() = default;
  BVH(const BVH&) = delete;
  BVH& operator=(const BVH&) = delete;

  // Reads a hierarchy block of a model file: the triangles, one triangle entry per triangle and
  // the nodes as stored; the block takes at most `size` bytes of the stream. 0 when taken. 1 when
  // refused: an item outside the triangles, or a child outside the nodes or not after its parent;
  // the block was read whole, so the stream stands after it, and the hierarchy is left empty. -1
  // when a count runs past the block or the stream's end (the stream's position is then inside
  // the block) and the hierarchy is left empty. Both log.
  int32_t Load(IOStream& stream, uint64_t size = UINT64_MAX);
  // Empties the hierarchy and keeps the storage.
  void Clear();

  bool IsEmpty() const { return nodes_.IsEmpty(); }
  const Array<Triangle>& GetTriangles() const { return triangles_; }
  const Array<Entry>& GetEntries() const { return entries_; }
  const Array<Node>& GetNodes() const { return nodes_; }

 private:
  Array<Triangle> triangles_;
  Array<Entry> entries_;
  Array<Node> nodes_;
};

}  // namespace collision
}  // namespace vrx
