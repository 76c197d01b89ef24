#include "tools/table_writer/table_writer_shop.h"

namespace tools::table::shop {

Row& InfoCamera(Row& row, const Camera& camera) {
  for (uint32_t i = 0; i < 3; ++i) {
    row.F32(kCameraPosition + 4 * i, camera.position[i]);
    row.F32(kCameraRotation + 4 * i, camera.rotation[i]);
  }
  return row.F32(kCameraDistance, camera.distance).F32(kCameraFov, camera.fov);
}

}  // namespace tools::table::shop
