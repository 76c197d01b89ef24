// The description of a turn-battle area: its shape over the navigation mesh and the range of
// navigation cells it covers, written by the monster area's fitting; the battle-area mask the
// field draws over the area is built from it. A skill's area on the ground is described the same
// way, and targets are tested against it.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {
class SceneNavigationPath;
}

namespace tenvo::battle {

struct TurnAreaInfo {
  // Values of `kind`.
  static constexpr int32_t kKindCircle = 0;
  static constexpr int32_t kKindFan = 1;
  static constexpr int32_t kKindBox = 2;
  // A box with a disc of `radius` on the centre of its far edge (along its z axis).
  static constexpr int32_t kKindRoundedBox = 3;

  // Whether the point lies inside the shape grown by `margin`, on the ground plane of the
  // placement: a circle or fan by its radius (a fan also by its half-angle about the z axis, the
  // margin as arc length), a box by its x and z axes, a box with its end disc by either.
  bool IsInside(const vmath::Vector3& point, float margin) const;

  const vrx::SceneNavigationPath* path = nullptr;
  // Columns are the area's axes, the translation its centre; a box's x and z columns carry its
  // full width and depth, so that the unit square -0.5..0.5 maps onto it.
  vmath::Matrix4 matrix = vmath::Matrix4::Identity();
  // Of a circle, fan or rounded-box area.
  float radius = 0.0f;
  // Of a fan: half its opening, radians.
  float halfAngle = 0.0f;
  // Inclusive cell range clamped to the grid, and the same before clamping.
  int32_t minX = 0;
  int32_t minZ = 0;
  int32_t maxX = 0;
  int32_t maxZ = 0;
  int32_t areaMinX = 0;
  int32_t areaMinZ = 0;
  int32_t areaMaxX = 0;
  int32_t areaMaxZ = 0;
  // kKind*.
  int32_t kind = kKindCircle;
  // The area's ground height, from which the mask takes the cells' nodes.
  float height = 0.0f;
  // How far in height a navigation node may lie from a point to be the point's node; negative:
  // the navigation path's own.
  float heightTolerance = -1.0f;
};

}  // namespace tenvo::battle
