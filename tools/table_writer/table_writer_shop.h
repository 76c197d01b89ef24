// Rows of the shop table ("table/t_shop.tbl") with the places the game reads them at: a ShopInfo
// row is 72 bytes, with the shop id (u16) at 0, the name (string) at 8, the shop type (u8) at 16,
// the letters at 24, the exchange table (u8) at 32, the price rate (u16) at 34, the camera the
// shop command sets at 36 to 67 and the close voice (u32) at 68; a ShopItem row is 40 bytes, a
// ShopTypeDesc row 24 with its seven tab bytes at 16, a ShopConv row 36, a TradeItem row 52, a
// CharaSettingInfo row 20 and a CharaArrange row 64.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/table_writer/table_writer.h"

namespace tools::table::shop {

inline constexpr uint32_t kInfoRowSize = 72;
inline constexpr uint32_t kInfoType = 16;           // u8
inline constexpr uint32_t kInfoExchangeTable = 32;  // u8
inline constexpr uint32_t kInfoPriceRate = 34;      // u16, percent
inline constexpr uint32_t kCameraPosition = 36;     // x, y, z (f32)
inline constexpr uint32_t kCameraRotation = 48;     // about x, y, z, in degrees (f32)
inline constexpr uint32_t kCameraDistance = 60;     // f32
inline constexpr uint32_t kCameraFov = 64;          // in degrees (f32)
inline constexpr uint32_t kInfoCloseVoice = 68;     // u32

inline constexpr uint32_t kItemRowSize = 40;
inline constexpr uint32_t kItemTab = 4;              // u8
inline constexpr uint32_t kItemRequiredFlags = 8;    // u16 list, its count at 16
inline constexpr uint32_t kItemExcludingFlags = 24;  // u16 list, its count at 32
inline constexpr uint32_t kItemMode = 36;            // u8

inline constexpr uint32_t kTypeRowSize = 24;
inline constexpr uint32_t kTypeTabs = 16;  // seven u8
inline constexpr uint32_t kConvRowSize = 36;
inline constexpr uint32_t kTradeRowSize = 52;
inline constexpr uint32_t kSettingRowSize = 20;
inline constexpr uint32_t kArrangeRowSize = 64;

struct Camera {
  float position[3] = {};
  float rotation[3] = {};
  float distance = 0.0f;
  float fov = 0.0f;
};

// Writes the camera into a ShopInfo row.
Row& InfoCamera(Row& row, const Camera& camera);

// A ShopInfo row of the id, name, type and rate.
Row InfoRow(uint16_t id, const char* name, uint8_t type, uint16_t rate);
// A ShopItem row; `required` and `excluding` are scenario flag lists (empty: none).
Row ItemRow(uint16_t shop, uint16_t item, uint8_t tab, uint8_t mode, const std::vector<uint32_t>& required = {},
            const std::vector<uint32_t>& excluding = {});
// A ShopTypeDesc row of the key and its tab bytes (at most seven).
Row TypeRow(uint16_t key, const std::vector<uint8_t>& tabs);
// A ShopConv row of the id and the rates of sepith kinds 0-7 (at most eight).
Row ConvRow(uint16_t id, const std::vector<float>& rates);
// A TradeItem row of the item and its {material, count} pairs (at most six).
Row TradeRow(uint32_t item, const std::vector<std::pair<uint32_t, uint32_t>>& materials);

}  // namespace tools::table::shop
