// Obstacle and clearance marks of a route search: per-node bytes in the search context that keep
// the searches off nodes covered by obstacles (bit 0) and, unless the context's checker allows
// them, off nodes too close to a hole, an obstacle or a blocked node (bit 1).
#include <algorithm>
#include <cmath>

#include "core/debug/debug_print.h"
#include "core/scene/scene_navigation_path.h"

namespace vrx {

bool SceneNavigationPath::SizeMarks(Context& context) const {
  if (context.marks.GetCount() == nodes_.GetCount()) return true;
  if (context.marks.Resize(nodes_.GetCount())) {
    context.marks.ZeroTouchedPages();
    return true;
  }
  VRX_LOG(3, "SceneNavigationPath: no memory for the marks");
  return false;
}

uint64_t SceneNavigationPath::ClearMarks(Context& context) const {
  if (!context.marks.Resize(nodes_.GetCount())) {
    VRX_LOG(3, "SceneNavigationPath: no memory for the marks");
    return 0;
  }
  return context.marks.ZeroTouchedPages();
}

void SceneNavigationPath::MarkNodesInRadius(Context& context, const vmath::Vector3& centre, float radius) const {
  if (width_ == 0 || depth_ == 0 || !SizeMarks(context)) return;
  const int32_t cx = std::clamp(GetCellX(centre.x), 0, width_ - 1);
  const int32_t cz = std::clamp(GetCellZ(centre.z), 0, depth_ - 1);
  const CellRange range = RangeAround(cx, cz, radius);
  for (const Layer& layer : layers_) {
    for (int32_t x = range.minX; x <= range.maxX; ++x) {
      for (int32_t z = range.minZ; z <= range.maxZ; ++z) {
        const Node* node = NodeOfLayer(layer, x, z);
        if (node == nullptr || std::fabs(centre.y - node->height) > radius) continue;
        if (CircleOverlapsRect(GetCellRect(x, z), centre.x, centre.z, radius)) context.marks[node->id] |= kMarkObstacle;
      }
    }
  }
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
      if (near == nullptr) near = FindNode(x, node.height, z, radius);
      if (near == nullptr) return true;  // a hole within the radius
      if ((GetMark(context, *near) & ~kMarkNarrow) != 0 || near->IsBlocked()) return true;
    }
  }
  return false;
}

void SceneNavigationPath::MarkNodesInRange(Context& context, float radius) const {
  if (!SizeMarks(context)) return;
  for (uint64_t id = 0; id < nodes_.GetCount(); ++id) {
    const Node& node = nodes_[id];
    const int32_t x = node.GetCellX();
    const int32_t z = node.GetCellZ();
    if (x < context.minCellX || x > context.maxCellX || z < context.minCellZ || z > context.maxCellZ) continue;
    if (IsNearBlocked(context, node, radius)) context.marks[id] |= kMarkNarrow;
  }
}

}  // namespace vrx
