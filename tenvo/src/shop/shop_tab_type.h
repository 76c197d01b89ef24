// The services of a shop: the tab types its shop type row lists, one byte each, and the item
// lists and offers of the shop table go by them too.
#pragma once

#include <cstdint>

namespace tenvo::shop {

// The services a shop type lists, one byte each in its ShopTypeDesc row.
enum TabType : int32_t {
  kTabNone = 0,
  kTabBuy = 1,
  kTabSell = 2,
  kTabExchange = 3,
  kTabEquip = 4,
  kTabCustomize = 6,
  kTabTrade = 7,
  kTabQuartz = 9,
  kTabSlot = 12,
  kTabOrbment = 13,
  kTabExit = 100,
};

}  // namespace tenvo::shop
