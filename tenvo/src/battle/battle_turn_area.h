// The description of a turn-battle area: its shape over the navigation mesh and the range of
// navigation cells it covers, written by the monster area's fitting; the battle-area mask the
// field draws over the area is built from it.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {
class SceneNavigationPath;
}

namespace tenvo::battle {

struct TurnAreaInfo {
  const vrx::SceneNavigationPath* path = nullptr;
  // Columns are the area's axes, the translation its centre; a box's x and z columns carry its
  // full width and depth, so that the unit square -0.5..0.5 maps onto it.
  vmath::Matrix4 matrix = vmath::Matrix4::Identity();
  // Of a circle area.
  float radius = 0.0f;
  // Inclusive cell range clamped to the grid, and the same before clamping.
  int32_t minX = 0;
  int32_t minZ = 0;
  int32_t maxX = 0;
  int32_t maxZ = 0;
  int32_t areaMinX = 0;
  int32_t areaMinZ = 0;
  int32_t areaMaxX = 0;
  int32_t areaMaxZ = 0;
  // 0 circle, 2 box.
  int32_t kind = 0;
  // The area's ground height, from which the mask takes the cells' nodes.
  float height = 0.0f;
};

}  // namespace tenvo::battle
