// Rows of the shop table ("table/t_shop.tbl") with the places the game reads them at: a ShopInfo
// row is 72 bytes, with the shop id (u16) at 0, the name (string) at 8, the letters at 24 and the
// camera the shop command sets at 36 to 67.
#pragma once

#include <cstdint>

#include "tools/table_writer/table_writer.h"

namespace tools::table::shop {

inline constexpr uint32_t kInfoRowSize = 72;
inline constexpr uint32_t kCameraPosition = 36;  // x, y, z (f32)
inline constexpr uint32_t kCameraRotation = 48;  // about x, y, z, in degrees (f32)
inline constexpr uint32_t kCameraDistance = 60;  // f32
inline constexpr uint32_t kCameraFov = 64;       // in degrees (f32)

struct Camera {
  float position[3] = {};
  float rotation[3] = {};
  float distance = 0.0f;
  float fov = 0.0f;
};

// Writes the camera into a ShopInfo row.
Row& InfoCamera(Row& row, const Camera& camera);

}  // namespace tools::table::shop
