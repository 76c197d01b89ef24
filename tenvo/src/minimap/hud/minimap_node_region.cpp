/*
 * Turns a model's node tree into the list of minimap regions. CollectNodeRegions walks the tree,
 * ParseRegionNumber decides by name which nodes count, and HasSavableNumber tells whether a
 * region's number fits the save data.
 */
#include "minimap/hud/minimap_node_region.h"

#include <cfloat>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "savedata/savedata_minimap_log.h"

namespace tenvo::minimap {

int32_t ParseRegionNumber(const char* name) {
  if (name == nullptr || std::strncmp(name, "map", 3) != 0) return -1;
  int64_t value = 0;
  for (const char* at = name + 3; *at >= '0' && *at <= '9'; ++at) {
    value = value * 10 + (*at - '0');
    // Checked after each digit, so a long run of digits ends here before the 64-bit value can
    // overflow.
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

bool NodeRegion::HasSavableNumber() {
  if (number >= 0 && number < kNodeLimit) return true;
  if (!badNumberLogged) VRX_LOG(3, savedata::kMessageMiniMapBadNode, number);
  badNumberLogged = true;
  return false;
}

void CollectNodeRegions(vrx::DAGNode* node, vrx::Array<NodeRegion>& out) {
  if (node == nullptr) return;
  const int32_t number = ParseRegionNumber(node->GetName());
  if (number >= 0) {
    NodeRegion region;
    // Inverted bounds hold no point, so Contains stays false until real bounds are set.
    region.boundsMin = vmath::Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    region.boundsMax = vmath::Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    region.number = number;
    region.node = node;
    region.fade.Set(0.0f);
    out.PushBack(region);
  }
  for (vrx::DAGNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    CollectNodeRegions(child, out);
  }
}

}  // namespace tenvo::minimap
