// The shop table ("table/t_shop.tbl", holder 27): shops and their goods (a shop may include the
// goods of another), shop kinds with their service tabs, sepith rates, trades and customisations,
// and where the shop's characters stand and how they pose.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "datatable/manager/datatable_sectioned.h"

namespace tenvo::datatable {

struct ShopInfo {
  uint16_t id;
  uint8_t padding2[6];
  const char* name;
  // The key of the shop's ShopTypeDesc row.
  uint8_t type;
  uint8_t padding17[7];
  uint32_t flags;  // 'C' 0x1
  uint32_t flagsHigh;
  // The id of the shop's ShopConv row (sepith rates).
  uint8_t exchangeTable;
  uint8_t padding33;
  // Percent applied to the items' base prices.
  uint16_t priceRate;
  // The camera the shop command sets: the look-at point, the turns about x, y and z in degrees,
  // the distance and the field of view in degrees.
  float cameraPosition[3];
  float cameraRotation[3];
  float cameraDistance;
  float cameraFov;
  // The voice the shopkeeper says when the shop closes; 0 none.
  uint32_t closeVoice;
};

struct ShopItem {
  // Display modes: offered until the item was obtained once, offered while none is held or worn,
  // and a row that includes the goods of the shop named by `item`.
  static constexpr uint8_t kModeUntilObtained = 2;
  static constexpr uint8_t kModeWhileNoneHeld = 3;
  static constexpr uint8_t kModeIncludeShop = 5;
  uint16_t shopId;
  uint16_t item;  // the item sold, or the included shop
  // The tab type the row belongs to (0: any).
  uint8_t tab;
  uint8_t padding5[3];
  // Scenario flags: one of the required ones set (or none listed), none of the excluding ones.
  const uint16_t* requiredFlags;
  uint32_t requiredFlagCount;
  uint32_t padding20;
  const uint16_t* excludingFlags;
  uint32_t excludingFlagCount;
  uint8_t mode;
};

struct ShopTypeDesc {
  static constexpr uint32_t kTabCount = 7;
  uint16_t key;
  uint8_t padding2[6];
  uint32_t flags;  // 'E' 0x1, 'B' 0x2, 'K' 0x4, 'P' 0x8, 'M' 0x10
  uint32_t flagsHigh;
  // The service tabs in strip order; the tabs end at the first 0.
  uint8_t tabs[kTabCount];
};

// Mira paid for one sepith of each kind (310-317).
struct ShopConv {
  static constexpr uint32_t kKindCount = 8;
  uint16_t id;
  uint8_t padding2[2];
  float rates[kKindCount];
};

// What a trade or a customisation takes: the first pairs with a non-zero count, in order; the
// first material of a customisation is the item customised.
struct TradeItem {
  static constexpr uint32_t kMaterialCount = 6;
  struct Material {
    uint32_t item;
    uint32_t count;
  };
  uint32_t item;
  Material materials[kMaterialCount];
};

// Where shown chara i stands, per pattern: 2 one chara, 0 two, 1 three.
struct CharaSettingInfo {
  uint16_t pattern;
  uint8_t padding2[2];
  float position[3];
  float yaw;  // degrees
};

// How a chara poses after a voice of its own: its animation, face tags, an offset from its place
// and where it looks.
struct CharaArrange {
  static constexpr uint32_t kLookAtFirst = 0x1;   // 'C'
  static constexpr uint32_t kLookAngles = 0x2;    // 'D'
  static constexpr uint32_t kLookFixed = 0x4;     // 'P'
  uint16_t chrId;
  uint8_t padding2[2];
  uint32_t voiceKey;
  const char* animation;
  const char* faceTags;
  float offset[3];
  float yaw;  // degrees
  uint32_t flags;
  uint32_t flagsHigh;
  float lookYaw;
  float lookPitch;
  float lookValue;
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
  const ShopConv* FindShopConv(uint16_t id) const {
    return reinterpret_cast<const ShopConv*>(FindRowByLeadingKey(GetSlot(kShopConv), sizeof(uint16_t), id));
  }
  // The first TradeItem row of the item; null for none.
  const TradeItem* FindTradeItem(uint32_t item) const;
  // The first CharaArrange row of the chara and voice key; null for none.
  const CharaArrange* FindCharaArrange(uint32_t chrId, uint32_t voiceKey) const;
  uint32_t GetCharaSettingCount() const { return GetSlotRowCount(kCharaSettingInfo); }
  const CharaSettingInfo& GetCharaSetting(uint32_t row) const { return SlotRow<CharaSettingInfo>(kCharaSettingInfo, row); }
  uint32_t GetShopItemCount() const { return GetSlotRowCount(kShopItem); }
  const ShopItem& GetShopItem(uint32_t row) const { return SlotRow<ShopItem>(kShopItem, row); }
  // Appends the goods of a shop in row order, the goods of an included shop at the place of the
  // including row. A shop that includes itself, directly or through others, or inclusions nested
  // more than 16 deep, are skipped; each such shop is logged once.
  void CollectShopItems(vrx::Array<const ShopItem*>& out, uint16_t shop) const;

 private:
  static constexpr uint32_t kLoggedShopCapacity = 16;

  void Collect(vrx::Array<const ShopItem*>& out, uint16_t shop, vrx::Array<uint16_t>& path) const;
  // True the first time a bad inclusion of the shop is seen (the goods are walked every frame for
  // the NPCs' marks).
  bool FirstBadInclusion(uint16_t shop) const;

  mutable uint16_t loggedShops_[kLoggedShopCapacity] = {};
  mutable uint32_t loggedShopCount_ = 0;
};

// The number of materials a trade takes (pairs with a non-zero count).
uint32_t CountTradeMaterials(const TradeItem& row);

}  // namespace tenvo::datatable
