// The node regions of a minimap model: every node whose name begins with "map" is one region,
// numbered by the digits after the prefix, which fades in once the player has stood in it. The
// save data keeps the visited regions per place id.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class DAGNode;
}

namespace tenvo::minimap {

struct NodeRegion {
  // Region numbers the save data can hold: 0 to 203.
  static constexpr int32_t kNodeLimit = 204;

  // In the minimap scene's space (world times the map's scale), recomputed every frame.
  vmath::Vector3 boundsMin{0.0f, 0.0f, 0.0f};
  vmath::Vector3 boundsMax{0.0f, 0.0f, 0.0f};
  int32_t number = 0;
  vrx::DAGNode* node = nullptr;  // in the map's model instance
  // 1 drawn, 0 hidden.
  vrx::Tween<float> fade;
  // A script command can set 0 to leave the region out.
  int32_t shown = 1;
  // A number the save data cannot hold was logged once for this region.
  bool badNumberLogged = false;

  bool Contains(const vmath::Vector3& point) const {
    return point.x >= boundsMin.x && point.x <= boundsMax.x && point.y >= boundsMin.y && point.y <= boundsMax.y &&
           point.z >= boundsMin.z && point.z <= boundsMax.z;
  }
  // Whether the save data can hold the region's number: 0 to 203. Logged once per region otherwise.
  bool HasSavableNumber();
};

// The number after "map" in a node name: the decimal digits that follow (0 without any); -1 when
// the name does not begin with "map". A value past the int32 range reads as INT32_MAX, which no
// region of the save data can be.
int32_t ParseRegionNumber(const char* name);
// Adds a region for `node` and then for each node of its subtree (children in order, depth first)
// whose name begins with "map": empty bounds (+FLT_MAX / -FLT_MAX), fade 0, shown 1.
void CollectNodeRegions(vrx::DAGNode* node, vrx::Array<NodeRegion>& out);

}  // namespace tenvo::minimap
