#include "datatable/items/datatable_shop.h"

#include <cstddef>

#include "core/debug/debug_print.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::StringField;

static_assert(offsetof(ShopInfo, flags) == 24 && offsetof(ShopInfo, cameraPosition) == 36 &&
              offsetof(ShopInfo, cameraRotation) == 48 && offsetof(ShopInfo, cameraDistance) == 60 &&
              offsetof(ShopInfo, cameraFov) == 64 && sizeof(ShopInfo) == 72);
static_assert(offsetof(ShopItem, string24) == 24 && offsetof(ShopItem, kind) == 36);
static_assert(offsetof(ShopTypeDesc, flags) == 8);

constexpr uint32_t kMaxIncludeDepth = 16;

constexpr Letter kInfoLetters[] = {{'C', 0x1}};
constexpr Letter kTypeLetters[] = {{'E', 0x1}, {'B', 0x2}, {'K', 0x4}, {'P', 0x8}, {'M', 0x10}};
constexpr Letter kArrangeLetters[] = {{'C', 0x1}, {'D', 0x2}, {'P', 0x4}};
constexpr FieldLayout kInfoFields[] = {StringField(8), FlagField(24, kInfoLetters, 1)};
constexpr FieldLayout kShopItemFields[] = {StringField(8), StringField(24)};
constexpr FieldLayout kTypeFields[] = {FlagField(8, kTypeLetters, 5)};
constexpr FieldLayout kArrangeFields[] = {StringField(8), StringField(16), FlagField(40, kArrangeLetters, 3)};
constexpr vrx::datatable::SectionLayout kShopSections[ShopTable::kSlotCount] = {
    Section("ShopInfo", sizeof(ShopInfo), kInfoFields),
    Section("ShopItem", offsetof(ShopItem, kind) + 1, kShopItemFields),
    Section("ShopTypeDesc", sizeof(ShopTypeDesc), kTypeFields),
    Section("ShopConv", 0),
    Section("TradeItem", 0),
    Section("CharaSettingInfo", 0),
    Section("CharaArrange", 48, kArrangeFields),
};

}  // namespace

ShopTable::ShopTable(void* image, uint64_t size) : SectionedTable(image, size, kShopSections, kSlotCount) {}

void ShopTable::CollectShopItems(vrx::Array<const ShopItem*>& out, uint16_t shop) const {
  vrx::Array<uint16_t> path;
  Collect(out, shop, path);
}

void ShopTable::Collect(vrx::Array<const ShopItem*>& out, uint16_t shop, vrx::Array<uint16_t>& path) const {
  for (uint16_t outer : path) {
    if (outer != shop) continue;
    VRX_LOG(3, "datatable: shop %d includes itself; the inclusion is skipped", static_cast<int>(shop));
    return;
  }
  // Distinct shops nested deeper than any real shop would exhaust the stack.
  if (path.GetCount() >= kMaxIncludeDepth) {
    VRX_LOG(3, "datatable: shop %d is included too deeply; the inclusion is skipped", static_cast<int>(shop));
    return;
  }
  path.Add(shop);
  for (uint32_t i = 0; i < GetSlotRowCount(kShopItem); ++i) {
    const auto& row = SlotRow<ShopItem>(kShopItem, i);
    if (row.shopId != shop) continue;
    if (row.kind == ShopItem::kKindIncludeShop) {
      Collect(out, row.item, path);
    } else {
      out.Add(&row);
    }
  }
  // The shop added above leaves the path again (the guard keeps the optimiser from assuming an
  // empty path).
  if (path.GetCount() > 0) path.Resize(path.GetCount() - 1);
}

}  // namespace tenvo::datatable
