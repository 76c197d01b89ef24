#include "core/collision/collision_bvh.h"

#include <algorithm>

#include "core/collision/collision_collider.h"
#include "core/collision/collision_mesh_tests.h"
#include "core/collision/collision_pair_tests.h"
#include "core/collision/collision_vector_ops.h"
#include "core/debug/debug_print.h"
#include "core/file/stream/file_io_stream.h"

namespace vrx::collision {
namespace {

using vmath::Vector3;

// Slots of a walk's stack; slot 0 of the scheme is the sentinel, so 29 inner nodes wait at once.
// A deeper subtree is walked by a nested call with a fresh stack.
constexpr int kStackSlots = 30;
// The node array grows by this many nodes while a build runs out of room.
constexpr uint32_t kNodeGrowth = 1000;

bool Overlaps(const BVH::Node& node, const AABB& box) {
  return node.maximum.x >= box.min.x && box.max.x >= node.minimum.x &&
         node.maximum.y >= box.min.y && box.max.y >= node.minimum.y &&
         node.maximum.z >= box.min.z && box.max.z >= node.minimum.z;
}

// Pre-order, left before right, over the nodes from `start` that overlap `box` (every node when
// null), handing each leaf to `leaf`; false as soon as `leaf` returns false.
template <typename LeafFn>
bool WalkTree(const Array<BVH::Node>& nodes, int32_t start, const AABB* box, const LeafFn& leaf) {
  if (start < 0 || static_cast<uint64_t>(start) >= nodes.GetCount()) return true;
  int32_t pending[kStackSlots - 1];  // inner nodes whose right child is still to be visited
  int depth = 0;
  int32_t current = start;
  for (;;) {
    const BVH::Node& node = nodes[static_cast<uint64_t>(current)];
    if (box == nullptr || Overlaps(node, *box)) {
      if (node.left == -1) {
        if (!leaf(node)) return false;
      } else if (depth < kStackSlots - 1) {
        pending[depth++] = current;
        current = node.left;
        continue;
      } else if (!WalkTree(nodes, current, box, leaf)) {
        return false;
      }
    }
    if (depth == 0) return true;
    current = nodes[static_cast<uint64_t>(pending[--depth])].right;
  }
}

AABB BoxOfPoints(const Vector3& a, const Vector3& b) { return AABB{MinPerElem(a, b), MaxPerElem(a, b)}; }

AABB Union(const AABB& a, const AABB& b) { return AABB{MinPerElem(a.min, b.min), MaxPerElem(a.max, b.max)}; }

constexpr uint64_t kTriangleBytes = 64;
constexpr uint64_t kNodeBytes = 36;  // box, two children and the item count

// The bytes a block may still take: up to its end or the stream's, whichever comes first.
uint64_t BytesLeft(const IOStream& stream, uint64_t end) {
  const uint64_t size = stream.GetSize() < end ? stream.GetSize() : end;
  const uint64_t position = stream.Tell();
  return size > position ? size - position : 0;
}

bool ReadVector(IOStream& stream, vmath::Vector3* vector) {
  float xyz[3];
  if (stream.Read(xyz, sizeof xyz) != sizeof xyz) return false;
  *vector = vmath::Vector3(xyz[0], xyz[1], xyz[2]);
  return true;
}

bool ReadTriangle(IOStream& stream, BVH::Triangle* triangle) {
  return ReadVector(stream, &triangle->vertex0) && ReadVector(stream, &triangle->vertex1) &&
         ReadVector(stream, &triangle->vertex2) && ReadVector(stream, &triangle->normal) &&
         stream.Read(triangle->sphere, sizeof triangle->sphere) == sizeof triangle->sphere;
}

// A count of records that must all lie in the stream; false (logged) when they cannot.
bool ReadCount(IOStream& stream, uint64_t end, uint64_t recordBytes, const char* what, uint32_t* count) {
  if (BytesLeft(stream, end) < 4 || stream.Read(count, 4) != 4) {
    VRX_LOG(3, "invalid bvh: %s missing", what);
    return false;
  }
  if (*count > BytesLeft(stream, end) / recordBytes) {
    VRX_LOG(3, "invalid bvh: %s=%u", what, *count);
    return false;
  }
  return true;
}

}  // namespace

int32_t BVH::Load(IOStream& stream, uint64_t size) {
  Clear();
  const uint64_t start = stream.Tell();
  const uint64_t end = size < UINT64_MAX - start ? start + size : UINT64_MAX;
  uint32_t triangleCount = 0;
  if (!ReadCount(stream, end, kTriangleBytes, "triangle_count", &triangleCount) || !triangles_.Resize(triangleCount) ||
      !entries_.Resize(triangleCount)) {
    Clear();
    return -1;
  }
  for (uint32_t i = 0; i < triangleCount; ++i) {
    if (!ReadTriangle(stream, &triangles_[i])) {
      Clear();
      return -1;
    }
    entries_[i].object = &triangles_[i];
    entries_[i].kind = kEntryTriangle;
  }

  uint32_t nodeCount = 0;
  if (!ReadCount(stream, end, kNodeBytes, "node_count", &nodeCount) || !nodes_.Resize(nodeCount)) {
    Clear();
    return -1;
  }
  // The whole block is read before it is judged, so that a refused block leaves the stream
  // after it.
  bool sound = true;
  // A node reached from two parents would be walked once per path, and paths double with every
  // shared level: each node may be the child of one parent only.
  Array<uint8_t> hasParent;
  if (!hasParent.Resize(nodeCount)) {
    Clear();
    return -1;
  }
  for (uint32_t i = 0; i < nodeCount; ++i) {
    Node& node = nodes_[i];
    uint32_t itemCount = 0;
    // Earlier nodes' items may have taken the room the node count was checked against.
    if (BytesLeft(stream, end) < kNodeBytes) {
      VRX_LOG(3, "invalid bvh: node %u past the block", i);
      Clear();
      return -1;
    }
    if (!ReadVector(stream, &node.minimum) || !ReadVector(stream, &node.maximum) ||
        stream.Read(&node.left, 4) != 4 || stream.Read(&node.right, 4) != 4 ||
        !ReadCount(stream, end, 4, "item_count", &itemCount) || !node.items.Reserve(itemCount)) {
      Clear();
      return -1;
    }
    for (uint32_t k = 0; k < itemCount; ++k) {
      uint32_t index = 0;
      if (stream.Read(&index, 4) != 4) {
        Clear();
        return -1;
      }
      if (index < triangleCount) {
        node.items.PushBack(&entries_[index]);
      } else {
        sound = false;
      }
    }
    // Walks go down from a parent to both children, so children must exist and come later:
    // no walk can then leave the nodes or loop.
    const auto isChild = [i, nodeCount](int32_t child) {
      return child > static_cast<int64_t>(i) && child < static_cast<int64_t>(nodeCount);
    };
    if (node.left != -1) {
      if (!isChild(node.left) || !isChild(node.right) || node.left == node.right) {
        sound = false;
      } else if (hasParent[static_cast<uint64_t>(node.left)]++ != 0 ||
                 hasParent[static_cast<uint64_t>(node.right)]++ != 0) {
        sound = false;
      }
    }
  }
  if (!sound) {
    VRX_LOG(3, "invalid bvh: an item or a child lies outside the block, or a node has two parents; the mesh has no collision");
    Clear();
    return 1;
  }
  return 0;
}

void BVH::Clear() {
  triangles_.RemoveAll();
  entries_.RemoveAll();
  nodes_.RemoveAll();
}

bool BVH::AddEntry(void* object, int32_t kind) {
  const uint64_t count = entries_.GetCount();
  return entries_.PushBack(Entry{object, kind}) != count;
}

AABB BVH::Entry::GetBounds() const {
  if (object == nullptr) return AABB();
  switch (kind) {
    case kEntryTriangle: {
      const Triangle& triangle = *static_cast<const Triangle*>(object);
      return Union(BoxOfPoints(triangle.vertex0, triangle.vertex1),
                   BoxOfPoints(triangle.vertex2, triangle.vertex2));
    }
    case kEntryCollider: return static_cast<const Collider*>(object)->bounds;
    case kEntryBVH: return static_cast<const BVH*>(object)->GetRootBounds();
    default: return AABB();
  }
}

Vector3 BVH::Entry::GetCenter() const {
  if (object == nullptr) return Vector3();
  switch (kind) {
    case kEntryTriangle: return static_cast<const Triangle*>(object)->SphereCenter();
    case kEntryCollider:
    case kEntryBVH: {
      const AABB box = GetBounds();
      return (box.min + box.max) * 0.5f;
    }
    default: return Vector3();
  }
}

AABB BVH::GetRootBounds() const {
  if (nodes_.IsEmpty()) return AABB();
  return AABB{nodes_[0].minimum, nodes_[0].maximum};
}

bool BVH::Build() {
  const uint64_t count = entries_.GetCount();
  if (count == 0) return true;
  // A work list of entry pointers, which the nodes' splits reorder.
  Array<Entry*> list;
  bool sound = count <= UINT32_MAX / 2 && list.Resize(count) && nodes_.Resize(count);
  if (sound) {
    for (uint64_t i = 0; i < count; ++i) list[i] = &entries_[i];
    uint32_t nextFree = 1;
    sound = BuildNode(0, list.GetData(), static_cast<uint32_t>(count), &nextFree) && nodes_.Resize(nextFree);
  }
  if (!sound) {
    VRX_LOG(3, "BVH::Build: out of memory\n");
    nodes_.RemoveAll();
  }
  return sound;
}

bool BVH::BuildNode(int32_t index, Entry** list, uint32_t count, uint32_t* nextFree) {
  AABB box;
  AABB centers;
  for (uint32_t i = 0; i < count; ++i) {
    box = Union(box, list[i]->GetBounds());
    const Vector3 center = list[i]->GetCenter();
    centers = Union(centers, AABB{center, center});
  }
  {
    Node& node = nodes_[static_cast<uint64_t>(index)];
    node.minimum = box.min;
    node.maximum = box.max;
    node.items.RemoveAll();
    // The leaf size is 1, and lists of two are not split either.
    if (count < 3) {
      node.left = -1;
      node.right = -1;
      if (!node.items.Reserve(count)) return false;
      for (uint32_t i = 0; i < count; ++i) node.items.PushBack(list[i]);
      return true;
    }
  }
  const Vector3 extent = centers.max - centers.min;
  const int axis = extent.x > std::max(extent.y, extent.z) ? 0 : (extent.y > extent.z ? 1 : 2);
  std::stable_sort(list, list + count, [axis](const Entry* a, const Entry* b) {
    return Component(a->GetCenter(), axis) < Component(b->GetCenter(), axis);
  });
  const int32_t left = static_cast<int32_t>(*nextFree);
  *nextFree += 2;
  while (*nextFree > nodes_.GetCount()) {
    if (!nodes_.Resize(nodes_.GetCount() + kNodeGrowth)) return false;
  }
  nodes_[static_cast<uint64_t>(index)].left = left;
  nodes_[static_cast<uint64_t>(index)].right = left + 1;
  const uint32_t half = count / 2;
  return BuildNode(left, list, half, nextFree) && BuildNode(left + 1, list + half, count - half, nextFree);
}

void BVH::Traverse(int32_t node, HitTestBVHCallback& callback) const {
  WalkTree(nodes_, node, &callback.queryBox, [&callback](const Node& leaf) {
    callback.HitTestLeaf(&leaf);
    return true;
  });
}

void BVH::HitTest(int32_t node, const HitFunction& report, Collider* collider, int value) const {
  if (!report || collider == nullptr) return;
  const AABB box = collider->bounds;
  WalkTree(nodes_, node, &box, [&](const Node& leaf) {
    for (const Entry* item : leaf.items) {
      if (item->object == nullptr) continue;
      if (item->kind == kEntryBVH) {
        static_cast<const BVH*>(item->object)->HitTest(0, report, collider, value);
      } else if (item->kind == kEntryCollider) {
        Collider* other = static_cast<Collider*>(item->object);
        if (other->category != Collider::kCategoryStatic) continue;
        HitResult hit;
        if (HitTestColliders(&hit, collider, other, true)) report(collider, hit, value);
      }
    }
    return true;
  });
}

void BVH::RayCast(const Ray& ray, const RayHitFunction& report) const {
  if (!report || nodes_.IsEmpty()) return;
  const AABB box = BoxOfPoints(ray.start, ray.end);
  WalkTree(nodes_, 0, &box, [&](const Node& leaf) {
    for (const Entry* item : leaf.items) {
      if (item->object == nullptr) continue;
      if (item->kind == kEntryCollider) {
        Collider* collider = static_cast<Collider*>(item->object);
        if (collider->category != Collider::kCategoryStatic || !ray.Filter(collider)) continue;
        HitResult hit;
        if (!collider->RayCast(ray, &hit, true)) continue;
        if (hit.collider == nullptr) hit.collider = collider;
        report(hit);
      } else if (item->kind == kEntryBVH) {
        static_cast<const BVH*>(item->object)->RayCast(ray, report);
      }
    }
    return true;
  });
}

bool BVH::Walk(const NodeFilter& filter, const AABB* box) const {
  if (!filter || nodes_.IsEmpty()) return false;
  return WalkLeaves(filter, box);
}

// The walk of Walk; a nested tree without nodes offers nothing and does not end the walk.
bool BVH::WalkLeaves(const NodeFilter& filter, const AABB* box) const {
  return WalkTree(nodes_, 0, box, [&](const Node& leaf) {
    for (const Entry* item : leaf.items) {
      if (item->kind == kEntryBVH && item->object != nullptr &&
          !static_cast<const BVH*>(item->object)->WalkLeaves(filter, box)) {
        return false;
      }
    }
    return filter(&leaf);
  });
}

}  // namespace vrx::collision
