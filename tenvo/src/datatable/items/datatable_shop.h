// The shop table ("table/t_shop.tbl", holder 27): shops and their goods (a shop may include the
// goods of another), shop kinds, trades and the shop characters' arrangement.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "datatable/manager/datatable_sectioned.h"

namespace tenvo::datatable {

struct ShopInfo {
  uint16_t id;
  uint8_t padding2[6];
  const char* name;
  uint64_t reserved16;
  uint32_t flags;  // 'C' 0x1
  uint32_t flagsHigh;
  uint8_t reserved32[4];
  // The camera the shop command sets: the look-at point, the turns about x, y and z in degrees,
  // the distance and the field of view in degrees.
  float cameraPosition[3];
  float cameraRotation[3];
  float cameraDistance;
  float cameraFov;
  uint32_t reserved68;
};

struct ShopItem {
  // A row of this kind includes the goods of the shop named by `item`.
  static constexpr uint8_t kKindIncludeShop = 5;
  uint16_t shopId;
  uint16_t item;  // the item sold, or the included shop
  uint8_t padding4[4];
  const char* string8;
  uint64_t reserved16;
  const char* string24;
  uint32_t field32;
  uint8_t kind;
};

struct ShopTypeDesc {
  uint16_t key;
  uint8_t padding2[6];
  uint32_t flags;  // 'E' 0x1, 'B' 0x2, 'K' 0x4, 'P' 0x8, 'M' 0x10
  uint32_t flagsHigh;
};

class ShopTable : public SectionedTable {
 public:
  enum Slot : uint32_t {
    kShopInfo,
    kShopItem,
    kShopTypeDesc,
    kShopConv,
    kTradeItem,
    kCharaSettingInfo,
    kCharaArrange,
    kSlotCount,
  };

  ShopTable(void* image, uint64_t size);

  const ShopInfo* FindShopInfo(uint16_t id) const {
    return reinterpret_cast<const ShopInfo*>(FindRowByLeadingKey(GetSlot(kShopInfo), sizeof(uint16_t), id));
  }
  const ShopTypeDesc* FindShopTypeDesc(uint16_t key) const {
    return reinterpret_cast<const ShopTypeDesc*>(FindRowByLeadingKey(GetSlot(kShopTypeDesc), sizeof(uint16_t), key));
  }
  // Appends the goods of a shop in row order, the goods of an included shop at the place of the
  // including row. A shop that includes itself, directly or through others, or inclusions nested
  // more than 16 deep, are logged and that inclusion skipped.
  void CollectShopItems(vrx::Array<const ShopItem*>& out, uint16_t shop) const;

 private:
  void Collect(vrx::Array<const ShopItem*>& out, uint16_t shop, vrx::Array<uint16_t>& path) const;
};

}  // namespace tenvo::datatable
