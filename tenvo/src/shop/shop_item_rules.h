// The rules of a shop's offer, plain functions over the tables and the live save data: the price
// of a piece, whether an offer's story condition holds, whether an offered item may be bought,
// traded for, customised or made from sepith (and why not), whether a customisation's base item is
// known yet, and whether a shop has goods the player has not looked at yet (the NPCs and shop
// points that keep a shop mark themselves "new" by it).
#pragma once

#include <cstdint>

namespace tenvo::datatable {
struct ItemTableData;
struct ShopInfo;
struct ShopItem;
}  // namespace tenvo::datatable

namespace tenvo::shop {

// Results of CheckBuyItem, CheckTradeItem and CheckQuartzItem.
enum OfferCheck : int32_t {
  kOfferOk = 0,
  kOfferStackFull = 1,
  // Buy: the mira are short; trade: a material; quartz: a sepith kind.
  kOfferShort = 2,
  // Buy: held and roster-worn copies at the stack limit; trade and quartz: no such offer.
  kOfferLimit = 3,
  kOfferBoughtOnce = 4,
  kOfferNoItem = 5,
};

// Attribute bits of the item rows that the shop reads.
inline constexpr uint32_t kItemSellable = 0x2;
inline constexpr uint32_t kItemLimitWithWorn = 0x100000;
inline constexpr uint32_t kItemBuyOnce = 0x200000;
// The use flag that keeps an item out of every shop list.
inline constexpr uint32_t kItemNotInShops = 0x10000;

// What one piece costs in a shop of the rate (percent): (rate x base + 99) / 100 in 64 bits, the
// ceiling of the rated price; a negative base costs nothing. Every list, window and deal prices
// with it.
int64_t ShopPrice(uint32_t rate, int32_t base);
// What one piece of the base price sells for: a quarter of it, rounded up.
int64_t ShopSellPrice(int32_t base);
// What `count` pieces cost in the shop, and what they sell for: the piece's price times the count
// in 64 bits (a count above 2^32 - 1 counts as that).
int64_t ShopBuyTotal(uint32_t rate, int32_t base, uint64_t count);
int64_t ShopSellTotal(int32_t base, uint64_t count);

// One required flag set (or none listed, 0 counting as unset) and no excluding flag set; flags of
// 0x8000 or more count as unset (logged by the script manager).
bool CheckShopItemFlags(const uint16_t* required, uint32_t requiredCount, const uint16_t* excluding,
                        uint32_t excludingCount);
// The first failing test in order: no item row (5), price above the mira (2), held and
// roster-worn copies at the stack for a kItemLimitWithWorn item (3), a kItemBuyOnce item bought
// (4), held at the stack (1); 0 when none fails. A null item is the offer's item; a null shop
// prices at rate 100.
int32_t CheckBuyItem(const datatable::ShopInfo* shop, const datatable::ShopItem& offer,
                     const datatable::ItemTableData* item);
// No item or trade row (3), a material short (2: held, plus one for a piece worn in the party on a
// customise row, below the need; a material the item table lacks is short), held at the stack
// (1), else 0.
int32_t CheckTradeItem(const datatable::ShopItem& offer, const datatable::ItemTableData* item);
// No item or QuartzParam row (3), a sepith kind 0-6 below its cost (2), held at the stack (1),
// else 0.
int32_t CheckQuartzItem(const datatable::ShopItem& offer, const datatable::ItemTableData* item);
// The offer's display mode lets it show: mode 2 until the item was obtained (and while it is not
// held and worn in the roster), mode 3 while none is held or worn in the party; other modes show.
bool IsOfferModeShown(const datatable::ShopItem& offer, const datatable::ItemTableData& item);
// A customisation is offered once the item it starts from (its first material) was obtained or is
// worn in the party.
bool IsTradeMaterialKnown(const datatable::ShopItem& offer, const datatable::ItemTableData* item);
// Some offer of the shop (those of the shops it includes too) that the shop's type shows, whose
// conditions hold and whose item lacks the seen mark; false without the tables or the save data.
// A shop that includes itself is logged once and that inclusion skipped.
bool HasNewShopItem(uint32_t shopId);

}  // namespace tenvo::shop
