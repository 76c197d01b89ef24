/*
 * Turns a list of points into a centre, a horizontal radius and a wider reach in two passes, the
 * second measuring from the centre the first one finds.
 */
#include "core/audio/audio_3d_module.h"

#include <algorithm>
#include <cmath>

namespace vrx::audio {

bool Audio3dModule::GetLineBounds(const vmath::Vector3* points, uint32_t count, vmath::Vector3* centre,
                                  float* radius, float* reach) {
  *centre = vmath::Vector3();
  *radius = 0.0f;
  *reach = 0.0f;
  if (points == nullptr || count == 0) return false;
  vmath::Vector3 low = points[0], high = points[0];
  for (uint32_t i = 1; i < count; ++i) {
    low = vmath::Vector3(std::min(low.x, points[i].x), std::min(low.y, points[i].y), std::min(low.z, points[i].z));
    high = vmath::Vector3(std::max(high.x, points[i].x), std::max(high.y, points[i].y), std::max(high.z, points[i].z));
  }
  *centre = (low + high) * 0.5f;
  // Height moves the centre but not the radius: (0, 0, 0) and (4, 2, 0) give centre (2, 1, 0),
  // radius 2 and reach about 3.27.
  float largest = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const float dx = points[i].x - centre->x, dz = points[i].z - centre->z;
    largest = std::max(largest, dx * dx + dz * dz);
  }
  *radius = std::sqrt(largest);
  *reach = *radius + 2.0f * *radius / 3.14159265f;
  return true;
}

}  // namespace vrx::audio
