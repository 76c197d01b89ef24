/*
 * Works out shop prices and decides whether an offer can be taken and whether it is listed. The
 * price functions are pure arithmetic, while the checks read the save data, the data tables and
 * the held and worn counts afresh on each call and keep no state here. The Check functions for
 * buying, trading and quartz return the first kOffer code that applies, so the order of their
 * tests decides which reason is reported. Visibility is a separate question: IsOfferShown joins
 * flags, offer mode, linked items, trade materials and the shop type's tabs, and HasNewShopItem
 * runs it over a shop's goods.
 */
#include "shop/shop_item_rules.h"

#include <algorithm>

#include "core/templates/vrx_array.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "shop/shop_data.h"
#include "shop/shop_tab_type.h"

namespace tenvo::shop {
namespace {

constexpr uint32_t kPercent = 100;
// Rows of tab 8 are gated by a linked item.
constexpr int32_t kTabLinked = 8;
// Lower end of the category range, up to kQuartzCategory, in which a worn copy can count as a
// trade material.
constexpr uint8_t kFirstEquipCategory = 11;
// The sub-categories of the items a linked row offers, and of the item it is linked to.
constexpr uint8_t kLinkedOfferKinds[] = {3, 4};
constexpr uint8_t kLinkedItemKind = 18;

// The offer's item when the caller has none.
const datatable::ItemTableData* ItemOf(const datatable::ShopItem& offer, const datatable::ItemTableData* item) {
  return item != nullptr ? item : FindItemRow(offer.item);
}

// Flag 0 counts as not set, so a zero entry neither satisfies a requirement nor excludes an offer.
bool IsFlagSet(uint16_t flag) { return flag != 0 && scenario::GetFlag(flag); }

// The shop type's tab bytes up to the first 0; none for a shop or type the tables lack.
uint32_t AllowedTabs(const datatable::ShopTable& shops, uint32_t shopId, uint8_t (&out)[datatable::ShopTypeDesc::kTabCount]) {
  // The id is range-checked before the cast, since a larger one would wrap onto another shop's
  // number.
  const datatable::ShopInfo* info = shopId <= UINT16_MAX ? shops.FindShopInfo(static_cast<uint16_t>(shopId)) : nullptr;
  const datatable::ShopTypeDesc* type = info != nullptr ? shops.FindShopTypeDesc(info->type) : nullptr;
  uint32_t count = 0;
  if (type == nullptr) return 0;
  for (uint8_t tab : type->tabs) {
    if (tab == 0) break;
    out[count++] = tab;
  }
  return count;
}

// Whether the offer is one the shop would list now, by the rules the new-item mark reads.
bool IsOfferShown(const datatable::ShopItem& offer, const datatable::ItemTableData& item, const uint8_t* allowed,
                  uint32_t allowedCount) {
  if ((item.letters & kItemNotInShops) != 0 || !IsOfferModeShown(offer, item)) return false;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (!CheckShopItemFlags(offer.requiredFlags, offer.requiredFlagCount, offer.excludingFlags, offer.excludingFlagCount)) {
    return false;
  }
  // A linked row with linkedItem 0 passes on its sub-category alone. Otherwise the linked item
  // must exist, be of kind 18 and be recorded as cooked, so without save data the row stays
  // hidden.
  if (offer.tab == kTabLinked) {
    if (item.subCategory != kLinkedOfferKinds[0] && item.subCategory != kLinkedOfferKinds[1]) return false;
    if (item.linkedItem != 0) {
      const datatable::ItemTableData* linked = FindItemRow(item.linkedItem);
      if (linked == nullptr || linked->subCategory != kLinkedItemKind || save == nullptr ||
          !save->IsItemCooked(item.linkedItem)) {
        return false;
      }
    }
  }
  if (offer.tab == kTabCustomize && !IsTradeMaterialKnown(offer, &item)) return false;
  // An empty tab list restricts nothing, which is also the outcome for a shop or type the tables
  // lack. An offer on tab 0 passes whatever the list holds.
  if (allowedCount == 0 || offer.tab == 0) return true;
  for (uint32_t i = 0; i < allowedCount; ++i) {
    if (allowed[i] == offer.tab) return true;
  }
  return false;
}

}  // namespace

// Rounds up to a whole unit: rate 115 on base 30 gives (3450 + 99) / 100 = 35. The product is
// taken in 64 bits because rate times base can exceed 32.
int64_t ShopPrice(uint32_t rate, int32_t base) {
  if (base <= 0) return 0;
  return (int64_t{rate} * base + (kPercent - 1)) / kPercent;
}

// A quarter of the base price, rounded up: base 10 gives 13 / 4 = 3, and base 1 still sells for 1.
int64_t ShopSellPrice(int32_t base) { return base <= 0 ? 0 : (int64_t{base} + 3) / 4; }

// The unit price is rounded before multiplying, so two items of base 30 at rate 115 cost 70, not
// 69. Capping the count keeps the signed cast from turning negative.
int64_t ShopBuyTotal(uint32_t rate, int32_t base, uint64_t count) {
  return ShopPrice(rate, base) * static_cast<int64_t>(std::min<uint64_t>(count, UINT32_MAX));
}

int64_t ShopSellTotal(int32_t base, uint64_t count) {
  return ShopSellPrice(base) * static_cast<int64_t>(std::min<uint64_t>(count, UINT32_MAX));
}

// One set flag among the required ones is enough, and an empty or null list asks for nothing. A
// single set excluding flag rejects the offer even when the requirement holds.
bool CheckShopItemFlags(const uint16_t* required, uint32_t requiredCount, const uint16_t* excluding,
                        uint32_t excludingCount) {
  bool holds = required == nullptr || requiredCount == 0;
  for (uint32_t i = 0; !holds && i < requiredCount; ++i) holds = IsFlagSet(required[i]);
  if (!holds) return false;
  for (uint32_t i = 0; excluding != nullptr && i < excludingCount; ++i) {
    if (IsFlagSet(excluding[i])) return false;
  }
  return true;
}

// Price is tested first, so an item that is both too dear and at its stack limit reports
// kOfferShort. A null shop means the plain price, and without save data the purse counts as 0.
int32_t CheckBuyItem(const datatable::ShopInfo* shop, const datatable::ShopItem& offer,
                     const datatable::ItemTableData* item) {
  item = ItemOf(offer, item);
  if (item == nullptr) return kOfferNoItem;
  savedata::Manager* save = savedata::Manager::GetInstance();
  const int64_t mira = save != nullptr ? save->GetMira() : 0;
  if (ShopPrice(shop != nullptr ? shop->priceRate : kPercent, item->price) > mira) return kOfferShort;
  const uint64_t held = GetHeldCount(item->id);
  // Worn copies count toward the limit only for items with this attribute: with a limit of 1, none
  // held and one worn, the result is kOfferLimit.
  if ((item->attributes & kItemLimitWithWorn) != 0 && held + CountWornInRoster(*item) >= item->stackLimit) return kOfferLimit;
  if ((item->attributes & kItemBuyOnce) != 0 && save != nullptr && save->IsItemBought(item->id)) return kOfferBoughtOnce;
  return held >= item->stackLimit ? kOfferStackFull : kOfferOk;
}

int32_t CheckTradeItem(const datatable::ShopItem& offer, const datatable::ItemTableData* item) {
  item = ItemOf(offer, item);
  const datatable::ShopTable* shops = GetShopTable();
  const datatable::TradeItem* trade = item != nullptr && shops != nullptr ? shops->FindTradeItem(item->id) : nullptr;
  if (trade == nullptr) return kOfferLimit;
  for (const datatable::TradeItem::Material& material : trade->materials) {
    // Only a slot with both item and count at zero is taken as empty.
    if (material.item == 0 && material.count == 0) continue;
    const datatable::ItemTableData* row = FindItemRow(material.item);
    // A material the item table lacks can never be paid.
    if (row == nullptr) return kOfferShort;
    uint64_t owned = GetHeldCount(material.item);
    // On the customise tab, wearing the material adds one copy, however many are worn: one held
    // and three worn make 2, enough for a count of 2 but not 3.
    if (row->category >= kFirstEquipCategory && row->category <= kQuartzCategory && offer.tab == kTabCustomize &&
        CountWornInParty(*row) != 0) {
      ++owned;
    }
    if (owned < material.count) return kOfferShort;
  }
  return GetHeldCount(item->id) >= item->stackLimit ? kOfferStackFull : kOfferOk;
}

int32_t CheckQuartzItem(const datatable::ShopItem& offer, const datatable::ItemTableData* item) {
  item = ItemOf(offer, item);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::OrbmentTable* orbments = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  const datatable::QuartzParam* quartz =
      item != nullptr && orbments != nullptr ? orbments->FindQuartzParam(item->id) : nullptr;
  if (quartz == nullptr) return kOfferLimit;
  for (uint32_t kind = 0; kind < datatable::QuartzParam::kElementCount; ++kind) {
    // Sepith items have consecutive ids in the order of the cost array, so the index doubles as
    // the id offset; element 2 is paid from kFirstSepithItem + 2.
    if (GetHeldCount(kFirstSepithItem + kind) < quartz->sepithCosts[kind]) return kOfferShort;
  }
  return GetHeldCount(item->id) >= item->stackLimit ? kOfferStackFull : kOfferOk;
}

bool IsOfferModeShown(const datatable::ShopItem& offer, const datatable::ItemTableData& item) {
  if (offer.mode == datatable::ShopItem::kModeUntilObtained) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    if (save != nullptr && save->IsItemObtained(item.id)) return false;
    return CountWornInRoster(item) == 0 || GetHeldCount(item.id) != 0;
  }
  // This mode is not permanent: the offer returns once no copy is held or worn in the party.
  if (offer.mode == datatable::ShopItem::kModeWhileNoneHeld) return GetHeldCount(item.id) == 0 && CountWornInParty(item) == 0;
  return true;
}

// Only the first material slot decides; later ones are not looked at. It is known if the save
// records it as obtained or someone in the party wears it, and the worn test still works without
// save data.
bool IsTradeMaterialKnown(const datatable::ShopItem& offer, const datatable::ItemTableData* item) {
  item = ItemOf(offer, item);
  const datatable::ShopTable* shops = GetShopTable();
  const datatable::TradeItem* trade = item != nullptr && shops != nullptr ? shops->FindTradeItem(item->id) : nullptr;
  if (trade == nullptr || trade->materials[0].item == 0) return false;
  const uint32_t first = trade->materials[0].item;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr && save->IsItemObtained(first)) return true;
  const datatable::ItemTableData* row = FindItemRow(first);
  return row != nullptr && CountWornInParty(*row) != 0;
}

// Stops at the first listed item not yet seen. Items that fail the listing rules are skipped, so
// an unseen item the shop currently hides does not raise the mark.
bool HasNewShopItem(uint32_t shopId) {
  const datatable::ShopTable* shops = GetShopTable();
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (shops == nullptr || save == nullptr || shopId > UINT16_MAX) return false;
  uint8_t allowed[datatable::ShopTypeDesc::kTabCount] = {};
  const uint32_t allowedCount = AllowedTabs(*shops, shopId, allowed);
  // The goods of included shops come in at their including rows, through the table's guarded walk.
  vrx::Array<const datatable::ShopItem*> goods;
  shops->CollectShopItems(goods, static_cast<uint16_t>(shopId));
  for (const datatable::ShopItem* offer : goods) {
    const datatable::ItemTableData* item = FindItemRow(offer->item);
    if (item == nullptr || !IsOfferShown(*offer, *item, allowed, allowedCount)) continue;
    // An id the save data keeps no record of is logged there and counts as new.
    if (!save->IsItemSeen(item->id)) return true;
  }
  return false;
}

}  // namespace tenvo::shop
