/*
 * Builds shop table rows by putting the given values at the header's offsets in an empty Row.
 * Fields without a parameter are left unwritten, and lists longer than their places in the row are
 * cut short without an error. InfoCamera differs: it adds to a row the caller already has and
 * returns it for chaining.
 */
#include "tools/table_writer/table_writer_shop.h"

#include <utility>

namespace tools::table::shop {
namespace {

std::vector<uint64_t> Widen(const std::vector<uint32_t>& values) { return {values.begin(), values.end()}; }

}  // namespace

Row& InfoCamera(Row& row, const Camera& camera) {
  // Positions land at 36, 40 and 44, rotations at 48, 52 and 56.
  for (uint32_t i = 0; i < 3; ++i) {
    row.F32(kCameraPosition + 4 * i, camera.position[i]);
    row.F32(kCameraRotation + 4 * i, camera.rotation[i]);
  }
  return row.F32(kCameraDistance, camera.distance).F32(kCameraFov, camera.fov);
}

Row InfoRow(uint16_t id, const char* name, uint8_t type, uint16_t rate) {
  Row row;
  row.U16(0, id).Str(8, name).U8(kInfoType, type).U16(kInfoPriceRate, rate);
  return row;
}

Row ItemRow(uint16_t shop, uint16_t item, uint8_t tab, uint8_t mode, const std::vector<uint32_t>& required,
            const std::vector<uint32_t>& excluding) {
  Row row;
  row.U16(0, shop).U16(2, item).U8(kItemTab, tab).U8(kItemMode, mode);
  // An empty list writes neither the list nor its count, which sits 8 bytes after the list's
  // place.
  if (!required.empty()) row.U16Array(kItemRequiredFlags, kItemRequiredFlags + 8, Widen(required));
  if (!excluding.empty()) row.U16Array(kItemExcludingFlags, kItemExcludingFlags + 8, Widen(excluding));
  return row;
}

Row TypeRow(uint16_t key, const std::vector<uint8_t>& tabs) {
  Row row;
  row.U16(0, key);
  for (uint32_t i = 0; i < tabs.size() && i < 7; ++i) row.U8(kTypeTabs + i, tabs[i]);
  return row;
}

Row ConvRow(uint16_t id, const std::vector<float>& rates) {
  Row row;
  row.U16(0, id);
  for (uint32_t i = 0; i < rates.size() && i < 8; ++i) row.F32(4 + 4 * i, rates[i]);
  return row;
}

Row TradeRow(uint32_t item, const std::vector<std::pair<uint32_t, uint32_t>>& materials) {
  Row row;
  row.U32(0, item);
  for (uint32_t i = 0; i < materials.size() && i < 6; ++i) {
    // Pair 1 goes to 12 and 16; the sixth pair ends at 52, the row size.
    row.U32(4 + 8 * i, materials[i].first).U32(8 + 8 * i, materials[i].second);
  }
  return row;
}

}  // namespace tools::table::shop
