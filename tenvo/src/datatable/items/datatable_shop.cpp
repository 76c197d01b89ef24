/*
 * Declares the shop sections to SectionedTable and gathers the goods of a shop, following rows
 * that include other shops. The gathering is a recursive walk that carries the list of shops
 * currently open, which stops loops and limits the depth. Skipped inclusions go through a small
 * log memory kept in the table, so that repeated walks do not repeat their messages.
 */
#include "datatable/items/datatable_shop.h"

#include <cstddef>

#include "core/debug/debug_print.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::ArrayField;
using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::StringField;

// Rows are read in place through these structs, so the asserts pin the members to the offsets used
// by the field lists below.
static_assert(offsetof(ShopInfo, type) == 16 && offsetof(ShopInfo, flags) == 24 &&
              offsetof(ShopInfo, exchangeTable) == 32 && offsetof(ShopInfo, priceRate) == 34 &&
              offsetof(ShopInfo, cameraPosition) == 36 && offsetof(ShopInfo, cameraRotation) == 48 &&
              offsetof(ShopInfo, cameraDistance) == 60 && offsetof(ShopInfo, cameraFov) == 64 &&
              offsetof(ShopInfo, closeVoice) == 68 && sizeof(ShopInfo) == 72);
static_assert(offsetof(ShopItem, tab) == 4 && offsetof(ShopItem, requiredFlags) == 8 &&
              offsetof(ShopItem, requiredFlagCount) == 16 && offsetof(ShopItem, excludingFlags) == 24 &&
              offsetof(ShopItem, excludingFlagCount) == 32 && offsetof(ShopItem, mode) == 36);
static_assert(offsetof(ShopTypeDesc, flags) == 8 && offsetof(ShopTypeDesc, tabs) == 16);
static_assert(offsetof(ShopConv, rates) == 4 && sizeof(ShopConv) == 36);
static_assert(offsetof(TradeItem, materials) == 4 && sizeof(TradeItem) == 52);
static_assert(offsetof(CharaSettingInfo, position) == 4 && offsetof(CharaSettingInfo, yaw) == 16);
static_assert(offsetof(CharaArrange, voiceKey) == 4 && offsetof(CharaArrange, animation) == 8 &&
              offsetof(CharaArrange, faceTags) == 16 && offsetof(CharaArrange, offset) == 24 &&
              offsetof(CharaArrange, yaw) == 36 && offsetof(CharaArrange, flags) == 40 &&
              offsetof(CharaArrange, lookYaw) == 48 && offsetof(CharaArrange, lookValue) == 56);

// Counts the shops open on the path, the starting shop included: with 16 open, a further inclusion
// is skipped.
constexpr uint32_t kMaxIncludeDepth = 16;

constexpr Letter kInfoLetters[] = {{'C', 0x1}};
constexpr Letter kTypeLetters[] = {{'E', 0x1}, {'B', 0x2}, {'K', 0x4}, {'P', 0x8}, {'M', 0x10}};
constexpr Letter kArrangeLetters[] = {{'C', 0x1}, {'D', 0x2}, {'P', 0x4}};
constexpr FieldLayout kInfoFields[] = {StringField(8), FlagField(24, kInfoLetters, 1)};
constexpr FieldLayout kShopItemFields[] = {ArrayField(8, 16, sizeof(uint16_t)), ArrayField(24, 32, sizeof(uint16_t))};
constexpr FieldLayout kTypeFields[] = {FlagField(8, kTypeLetters, 5)};
constexpr FieldLayout kArrangeFields[] = {StringField(8), StringField(16), FlagField(40, kArrangeLetters, 3)};
// Entries follow the Slot enum. Three sizes stop at the last field, without the tail padding
// sizeof would add: ShopItem 37, ShopTypeDesc 23 and CharaArrange 60.
constexpr vrx::datatable::SectionLayout kShopSections[ShopTable::kSlotCount] = {
    Section("ShopInfo", sizeof(ShopInfo), kInfoFields),
    Section("ShopItem", offsetof(ShopItem, mode) + 1, kShopItemFields),
    Section("ShopTypeDesc", offsetof(ShopTypeDesc, tabs) + ShopTypeDesc::kTabCount, kTypeFields),
    RowsOf<ShopConv>("ShopConv"),
    RowsOf<TradeItem>("TradeItem"),
    RowsOf<CharaSettingInfo>("CharaSettingInfo"),
    Section("CharaArrange", offsetof(CharaArrange, lookValue) + sizeof(float), kArrangeFields),
};

}  // namespace

ShopTable::ShopTable(void* image, uint64_t size) : SectionedTable(image, size, kShopSections, kSlotCount) {}

// Loops and excessive depth share one list, so a shop caught for both is logged once. The list is
// mutable because the const walk writes to it.
bool ShopTable::FirstBadInclusion(uint16_t shop) const {
  for (uint32_t i = 0; i < loggedShopCount_; ++i) {
    if (loggedShops_[i] == shop) return false;
  }
  // Past the capacity every further one is logged: a table of that many bad shops says so loudly.
  if (loggedShopCount_ < kLoggedShopCapacity) loggedShops_[loggedShopCount_++] = shop;
  return true;
}

// Looks at all the pairs and does not stop at a gap: counts 2, 0, 1, 0, 0, 0 give 2.
uint32_t CountTradeMaterials(const TradeItem& row) {
  uint32_t count = 0;
  for (const TradeItem::Material& material : row.materials) {
    if (material.count != 0) ++count;
  }
  return count;
}

const TradeItem* ShopTable::FindTradeItem(uint32_t item) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kTradeItem); ++i) {
    const auto& row = SlotRow<TradeItem>(kTradeItem, i);
    if (row.item == item) return &row;
  }
  return nullptr;
}

const CharaArrange* ShopTable::FindCharaArrange(uint32_t chrId, uint32_t voiceKey) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kCharaArrange); ++i) {
    const auto& row = SlotRow<CharaArrange>(kCharaArrange, i);
    if (row.chrId == chrId && row.voiceKey == voiceKey) return &row;
  }
  return nullptr;
}

// Each call starts with an empty path. Goods are added to whatever out already holds; it is not
// cleared.
void ShopTable::CollectShopItems(vrx::Array<const ShopItem*>& out, uint16_t shop) const {
  vrx::Array<uint16_t> path;
  Collect(out, shop, path);
}

// Walks depth first. If shop 5 lists item 10, an inclusion of shop 7 and item 11, and shop 7 lists
// item 20, out receives the rows of 10, 20 and 11. The path holds only open shops, not all visited
// ones, so a shop included twice side by side contributes its goods twice.
void ShopTable::Collect(vrx::Array<const ShopItem*>& out, uint16_t shop, vrx::Array<uint16_t>& path) const {
  // Tested before the depth, so a loop is reported as a loop as soon as it closes.
  for (uint16_t outer : path) {
    if (outer != shop) continue;
    if (FirstBadInclusion(shop)) {
      VRX_LOG(3, "datatable: shop %d includes itself; the inclusion is skipped", static_cast<int>(shop));
    }
    return;
  }
  // Distinct shops nested deeper than any real shop would exhaust the stack.
  if (path.GetCount() >= kMaxIncludeDepth) {
    if (FirstBadInclusion(shop)) {
      VRX_LOG(3, "datatable: shop %d is included too deeply; the inclusion is skipped", static_cast<int>(shop));
    }
    return;
  }
  // Added only after both checks, so the early returns have nothing to remove; the Resize at the
  // end undoes this step.
  path.Add(shop);
  for (uint32_t i = 0; i < GetSlotRowCount(kShopItem); ++i) {
    const auto& row = SlotRow<ShopItem>(kShopItem, i);
    if (row.shopId != shop) continue;
    if (row.mode == ShopItem::kModeIncludeShop) {
      // In this mode item is a shop id. The including row is not added itself, and its tab and
      // scenario flags are not applied to the included goods.
      Collect(out, row.item, path);
    } else {
      // Stores the address of the table's own row, so the collected pointers are usable only as
      // long as the table's rows stay in place.
      out.Add(&row);
    }
  }
  // The shop added above leaves the path again (the guard keeps the optimiser from assuming an
  // empty path).
  if (path.GetCount() > 0) path.Resize(path.GetCount() - 1);
}

}  // namespace tenvo::datatable
