#include "battle/field/battle_turn_area.h"

#include <algorithm>
#include <cmath>

namespace tenvo::battle {
namespace {

float PlanarLength(const vmath::Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

bool TurnAreaInfo::IsInside(const vmath::Vector3& point, float margin) const {
  const vmath::Vector3 centre = matrix.GetTranslation();
  const vmath::Vector3 d(point.x - centre.x, 0.0f, point.z - centre.z);
  const vmath::Vector3 xAxis = matrix.col[0].GetXYZ();
  const vmath::Vector3 zAxis = matrix.col[2].GetXYZ();
  const float xLength = PlanarLength(xAxis);
  const float zLength = PlanarLength(zAxis);
  // Coordinates along the placement's ground axes; a flat axis measures nothing.
  const float u = xLength > 0.0f ? (d.x * xAxis.x + d.z * xAxis.z) / xLength : 0.0f;
  const float w = zLength > 0.0f ? (d.x * zAxis.x + d.z * zAxis.z) / zLength : 0.0f;
  switch (kind) {
    case kKindBox:
      return std::fabs(u) <= xLength * 0.5f + margin && std::fabs(w) <= zLength * 0.5f + margin;
    case kKindRoundedBox: {
      // The disc stands on the centre of the far edge.
      const vmath::Vector3 end = centre + zAxis * 0.5f;
      const float ex = point.x - end.x;
      const float ez = point.z - end.z;
      if (std::sqrt(ex * ex + ez * ez) <= radius + margin) return true;
      return std::fabs(u) <= xLength * 0.5f + margin && std::fabs(w) <= zLength * 0.5f + margin;
    }
    case kKindFan: {
      const float distance = PlanarLength(d);
      if (distance > radius + margin) return false;
      if (distance <= 0.0f || zLength <= 0.0f) return true;
      const float angle = std::acos(std::clamp(w / distance, -1.0f, 1.0f));
      // The margin widens the fan by a constant arc length at every distance.
      return angle * distance <= halfAngle * distance + margin;
    }
    case kKindCircle:
      return PlanarLength(d) <= radius + margin;
    default:
      // A shape this code does not know bounds nothing.
      return true;
  }
}

}  // namespace tenvo::battle
