// Obstacle and clearance marks of a route search: per-node bytes in the search context that keep
// the searches off nodes covered by obstacles (bit 0) and, unless the context's checker allows
// them, off nodes too close to a hole, an obstacle or a blocked node (bit 1). Obstacles are
// vertical cylinders, oriented boxes, capsules and flat-capped cylinders.
#include <algorithm>
#include <cmath>

#include "core/collision/collision_shape_tests.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene_navigation_path.h"

namespace vrx {

// The node count is the test for whether the marks already fit, so marks from earlier calls
// survive and those of several obstacles add up. After a Reset the count is 0, and the next
// marking call sizes and zeroes them here.
bool SceneNavigationPath::SizeMarks(Context& context) const {
  if (context.marks.GetCount() == nodes_.GetCount()) return true;
  if (context.marks.Resize(nodes_.GetCount())) {
    context.marks.ZeroTouchedPages();
    return true;
  }
  VRX_LOG(3, "SceneNavigationPath: no memory for the marks");
  return false;
}

// Unlike SizeMarks, this zeroes the bytes even when the count already fits. The marking methods
// only set bits, so obstacles that have moved keep their old marks until this is called.
uint64_t SceneNavigationPath::ClearMarks(Context& context) const {
  if (!context.marks.Resize(nodes_.GetCount())) {
    VRX_LOG(3, "SceneNavigationPath: no memory for the marks");
    return 0;
  }
  return context.marks.ZeroTouchedPages();
}

void SceneNavigationPath::MarkObstacles(Context& context, const vmath::Vector3& centre, float radius,
                                        ObstacleTest covers, const void* shape) const {
  // An empty grid must leave here: std::clamp with a lower bound of 0 and an upper bound of -1 is
  // undefined.
  if (width_ == 0 || depth_ == 0 || !SizeMarks(context)) return;
  // The clamp moves only the middle of the scan onto the grid. `covers` still judges by the real
  // shape, so an obstacle centred just outside can mark cells at the edge.
  const int32_t cx = std::clamp(GetCellX(centre.x), 0, width_ - 1);
  const int32_t cz = std::clamp(GetCellZ(centre.z), 0, depth_ - 1);
  const CellRange range = RangeAround(cx, cz, radius);
  for (const Layer& layer : layers_) {
    for (int32_t x = range.minX; x <= range.maxX; ++x) {
      for (int32_t z = range.minZ; z <= range.maxZ; ++z) {
        const Node* node = NodeOfLayer(layer, x, z);
        // The bit is ORed in so that a narrow mark already there stays.
        if (node != nullptr && covers(*this, *node, x, z, shape)) context.marks[node->id] |= kMarkObstacle;
      }
    }
  }
}

void SceneNavigationPath::MarkObstaclesInBounds(Context& context, const collision::AABB& bounds, ObstacleTest covers,
                                                const void* shape) const {
  const vmath::Vector3 centre = (bounds.min + bounds.max) * 0.5f;
  // Half the diagonal reaches every corner of the box: one of 2 x 4 x 4 has a diagonal of 6, so
  // the scan radius is 3.
  MarkObstacles(context, centre, vmath::Length(bounds.max - bounds.min) * 0.5f, covers, shape);
}

namespace {

struct VerticalCylinder {
  vmath::Vector3 centre;
  float radius;
};

// Whether the shape touches the sphere of half a cell at the node's grid point.
template <typename Shape, bool (*kIntersect)(collision::HitResult*, const collision::Sphere&, const Shape&)>
bool SphereTouches(const SceneNavigationPath& path, const SceneNavigationPath::Node& node, int32_t, int32_t,
                   const void* shape) {
  const collision::Sphere sphere{path.GetNodePosition(node), path.GetCellSize() * 0.5f};
  // The cast relies on the caller passing a pointer to the very Shape the template was
  // instantiated with; the pointer itself carries no type.
  return kIntersect(nullptr, sphere, *static_cast<const Shape*>(shape));
}

}  // namespace

void SceneNavigationPath::MarkNodesInRadius(Context& context, const vmath::Vector3& centre, float radius) const {
  const VerticalCylinder cylinder{centre, radius};
  MarkObstacles(
      context, centre, radius,
      [](const SceneNavigationPath& path, const Node& node, int32_t x, int32_t z, const void* shape) {
        const auto& c = *static_cast<const VerticalCylinder*>(shape);
        // The height reach equals the radius: with centre y 2 and radius 1, nodes at heights 1 to
        // 3 pass. The circle is then tested against the cell's whole square, so partly covered
        // cells count too.
        return std::fabs(c.centre.y - node.height) <= c.radius &&
               CircleOverlapsRect(path.GetCellRect(x, z), c.centre.x, c.centre.z, c.radius);
      },
      &cylinder);
}

void SceneNavigationPath::MarkNodesInOBB(Context& context, const collision::OBB& box,
                                         const collision::AABB* bounds) const {
  MarkObstaclesInBounds(context, bounds != nullptr ? *bounds : box.GetAABB(),
                        SphereTouches<collision::OBB, collision::IntersectSphereOBB>, &box);
}

void SceneNavigationPath::MarkNodesInCapsule(Context& context, const collision::Capsule& capsule,
                                             const collision::AABB* bounds) const {
  MarkObstaclesInBounds(context, bounds != nullptr ? *bounds : capsule.GetAABB(),
                        SphereTouches<collision::Capsule, collision::IntersectSphereCapsule>, &capsule);
}

void SceneNavigationPath::MarkNodesInCylinder(Context& context, const collision::Cylinder& cylinder,
                                              const collision::AABB* bounds) const {
  MarkObstaclesInBounds(context, bounds != nullptr ? *bounds : cylinder.GetAABB(),
                        SphereTouches<collision::Cylinder, collision::IntersectSphereCylinder>, &cylinder);
}

bool SceneNavigationPath::IsNearBlocked(const Context& context, const Node& node, float radius) const {
  if (node.layer >= layers_.GetCount()) return false;
  const CellRange range = RangeAround(node.GetCellX(), node.GetCellZ(), radius);
  const vmath::Vector3 position = GetNodePosition(node);
  const Layer& layer = layers_[node.layer];
  for (int32_t x = range.minX; x <= range.maxX; ++x) {
    for (int32_t z = range.minZ; z <= range.maxZ; ++z) {
      if (!CircleOverlapsRect(GetCellRect(x, z), position.x, position.z, radius)) continue;
      const Node* near = NodeOfLayer(layer, x, z);
      // The floor may go on in another layer, so FindNode is asked at this node's height, with the
      // radius as tolerance, before the cell counts as a hole.
      if (near == nullptr) near = FindNode(x, node.height, z, radius);
      if (near == nullptr) return true;  // a hole within the radius
      // Narrow marks are masked out because MarkNodesInRange sets them while it is still scanning;
      // counting them would let the margin spread from node to node. A mark of 2 gives 0 here, a
      // mark of 3 still gives the obstacle bit.
      if ((GetMark(context, *near) & ~kMarkNarrow) != 0 || near->IsBlocked()) return true;
    }
  }
  return false;
}

// Run this after the obstacles are marked: it reads their bits and the blocked bits as they stand
// now, and a later obstacle gets no margin until it runs again.
void SceneNavigationPath::MarkNodesInRange(Context& context, float radius) const {
  if (!SizeMarks(context)) return;
  for (uint64_t id = 0; id < nodes_.GetCount(); ++id) {
    const Node& node = nodes_[id];
    const int32_t x = node.GetCellX();
    const int32_t z = node.GetCellZ();
    // FindPath cannot step outside the window, so those nodes are spared the costly scan. If the
    // window is widened later, the new cells have no narrow marks yet.
    if (x < context.minCellX || x > context.maxCellX || z < context.minCellZ || z > context.maxCellZ) continue;
    if (IsNearBlocked(context, node, radius)) context.marks[id] |= kMarkNarrow;
  }
}

}  // namespace vrx
