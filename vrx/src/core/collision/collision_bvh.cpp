#include "core/collision/collision_bvh.h"

#include "core/debug/debug_print.h"
#include "core/file/file_io_stream.h"

namespace vrx::collision {
namespace {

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
    if (node.left != -1 && (!isChild(node.left) || !isChild(node.right))) sound = false;
  }
  if (!sound) {
    VRX_LOG(3, "invalid bvh: an item or a child lies outside the block; the mesh has no collision");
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

}  // namespace vrx::collision
