/*
 * Shows what a deal costs beside what is held. The quartz window builds its seven rows once in
 * Setup, and each later call rewrites their numbers and colours through ShowCost. The trade window
 * instead deletes its rows and clones new ones whenever Show finds a trade row, then resizes its
 * base to fit. Both take the row layout from an item named item_template, and both refresh held
 * counts only when a show call is made, so the owner must call again after the inventory changes.
 */
#include "shop/shop_cost_windows.h"

#include <algorithm>

#include "core/ui/ui_item.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "shop/shop_data.h"
#include "shop/shop_window_common.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_item_size.h"

namespace tenvo::shop {
namespace {

constexpr uint32_t kSepithIconBase = 111;
constexpr uint32_t kLastSepithNumber = 8;

// Null when the manager, the orbment table or the quartz row is missing; callers treat that as a
// cost that is not known.
const datatable::QuartzParam* FindQuartzParam(uint32_t itemId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::OrbmentTable* orbments = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  return orbments != nullptr ? orbments->FindQuartzParam(itemId) : nullptr;
}

}  // namespace

// ---- Quartz cost window ----

QuartzCostWindow::ListItem::ListItem(vrx::ui::Item* rowRoot, uint32_t sepithNumber) : root(rowRoot), number(sepithNumber) {
  if (root == nullptr) return;
  // Numbers 1 to 7 give icons 112 to 118.
  ui::SetItemIcon(ui::FindChildItem(root, "sepith"), kSepithIconBase + number);
  RefreshHeld();
  ui::SetNumberPair(root, "cost_num", "cost_num_shadow", 0);
  ui::SetItemColor(ui::FindChildItem(root, "cost_num"), kColorPlain);
}

// The row owns the cloned item it was given and deletes it, so a clone must not be shared between
// rows.
QuartzCostWindow::ListItem::~ListItem() { ui::DeleteItem(root); }

uint32_t QuartzCostWindow::ListItem::RefreshHeld() {
  // The held lookup accepts numbers 1 to 8, one more than the seven cost kinds. The item ids are
  // consecutive, so number 3 reads the first sepith item plus 2; a number outside the range shows
  // 0.
  const uint32_t held = number >= 1 && number <= kLastSepithNumber ? GetHeldCount(kFirstSepithItem + number - 1) : 0;
  ui::SetNumberPair(root, "have_num", "have_num_shadow", held);
  return held;
}

void QuartzCostWindow::ListItem::ShowCost(uint32_t cost, bool counted, bool openable) {
  const uint32_t held = RefreshHeld();
  // A cost of 0 is greyed like an unknown one, so a kind that is not needed does not look like one
  // that is covered.
  if (!counted || cost == 0) {
    ui::SetNumberPair(root, "cost_num", "cost_num_shadow", 0);
    ui::SetItemColor(ui::FindChildItem(root, "cost_num"), kColorDisabled);
    return;
  }
  ui::SetNumberPair(root, "cost_num", "cost_num_shadow", cost);
  // An element past the seven sepith kinds is never covered.
  const bool covered = number >= 1 && number <= kSepithKinds && held >= cost;
  // An unopenable slot greys the cost before coverage is considered. Otherwise, with a cost of 50,
  // holding 50 is enough and holding 49 is short.
  ui::SetItemColor(ui::FindChildItem(root, "cost_num"), !openable ? kColorDisabled : covered ? kColorEnough : kColorShort);
}

void QuartzCostWindow::ListItem::ShowQuartzCost(const datatable::ItemTableData* item) {
  // The category is checked first, so an item that is not a quartz costs 0 in each row without a
  // table lookup.
  const datatable::QuartzParam* quartz =
      item != nullptr && item->category == kQuartzCategory ? FindQuartzParam(item->id) : nullptr;
  const bool known = quartz != nullptr && number >= 1 && number <= kSepithKinds;
  ShowCost(known ? quartz->sepithCosts[number - 1] : 0, known, true);
}

void QuartzCostWindow::ListItem::ShowSlotCost(const datatable::OrbmentSlotParam* slot, bool openable) {
  const bool known = slot != nullptr && number >= 1 && number <= datatable::OrbmentSlotParam::kSepithCount;
  ShowCost(known ? slot->sepithCosts[number - 1] : 0, known, openable);
}

void QuartzCostWindow::ListMenu::BuildRows() {
  // Old rows go first, so building again does not append a second set of seven.
  ClearItems();
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "item_template");
  for (uint32_t number = 1; number <= kSepithKinds; ++number) {
    if (vrx::ui::Item* copy = ui::CloneShownItem(rowTemplate)) AddItem(new ListItem(copy, number));
  }
}

QuartzCostWindow::QuartzCostWindow(vrx::ui::Item* windowRoot) : root(windowRoot) {}

bool QuartzCostWindow::Setup() {
  // The list must be bound to the window before rows are added; on failure no rows are built.
  // Input is switched off last, after Open.
  if (!list.SetupList(root, kVisibleRows, kRowPitch)) return false;
  list.rowSpacing = 0.0f;
  list.BuildRows();
  list.Open(0);
  list.SetInputEnable(false);
  return true;
}

void QuartzCostWindow::ShowQuartzCost(const datatable::ItemTableData* item) {
  // The cast relies on BuildRows adding nothing but ListItem rows to this list.
  for (ui::ListMenuItem* row : list.rows) static_cast<ListItem*>(row)->ShowQuartzCost(item);
}

void QuartzCostWindow::ShowSlotCost(const datatable::OrbmentSlotParam* slot, bool openable) {
  for (ui::ListMenuItem* row : list.rows) static_cast<ListItem*>(row)->ShowSlotCost(slot, openable);
}

// ---- Trade cost window ----

TradeCostWindow::TradeCostWindow(vrx::ui::Item* windowRoot, vrx::ui::Item* baseItem, vrx::ui::Item* holderItem)
    : root(windowRoot), base(baseItem), holder(holderItem) {}

TradeCostWindow::~TradeCostWindow() { Clear(); }

void TradeCostWindow::Clear() {
  for (vrx::ui::Item*& row : rows) ui::DeleteItem(row);
  rows.Clear();
}

void TradeCostWindow::Show(const datatable::ItemTableData* item, uint32_t quantity) {
  const datatable::ShopTable* shops = GetShopTable();
  // A null item is looked up as id 0. When no trade row is found the function returns before
  // Clear, so the previous rows stay on show.
  const datatable::TradeItem* trade = shops != nullptr ? shops->FindTradeItem(item != nullptr ? item->id : 0) : nullptr;
  if (trade == nullptr) return;
  Clear();
  // Counts the materials in use. The next loop reads that many entries from the front, so used
  // materials must come before the empty ones.
  uint32_t taken = 0;
  for (const datatable::TradeItem::Material& material : trade->materials) {
    if (material.count != 0) ++taken;
  }
  vrx::ui::Item* rowTemplate = ui::FindChildItem(base, "item_template");
  const vmath::Vector3 origin = ui::ItemPosition(rowTemplate);
  const item::Manager* items = item::Manager::GetInstance();
  for (uint32_t k = 0; k < taken; ++k) {
    const datatable::TradeItem::Material& material = trade->materials[k];
    const datatable::ItemTableData* row = FindItemRow(material.item);
    vrx::ui::Item* copy = row != nullptr ? ui::CloneShownItem(rowTemplate) : nullptr;
    // A material without an item row or a clone is skipped, but its place stays empty because
    // positions follow k and the height follows the full count.
    if (copy == nullptr) continue;
    ui::PlaceItem(copy, vmath::Vector3(origin.x, origin.y + kRowPitch * static_cast<float>(k), origin.z));
    vrx::ui::Item* icon = ui::FindChildItem(copy, "icon");
    vrx::ui::Item* name = ui::FindChildItem(copy, "item_name");
    ui::SetItemIcon(icon, items != nullptr ? items->GetIconId(row) : 0);
    ui::SetItemText(name, row->name);
    // Widened to 64 bits before multiplying, so a large quantity cannot wrap around to a small
    // need.
    const uint64_t need = uint64_t{quantity} * material.count;
    ui::SetNumberPair(copy, "need_num", "need_num_shadow", static_cast<int64_t>(need));
    const uint32_t owned = CountOwned(*row);
    const bool equipLike = IsEquipLike(*row);
    vrx::ui::Item* itemPart = ui::FindChildItem(copy, "type_item");
    vrx::ui::Item* equipPart = ui::FindChildItem(copy, "type_equip");
    ui::ShowItem(itemPart, !equipLike);
    ui::ShowItem(equipPart, equipLike);
    vrx::ui::Item* shown = equipLike ? equipPart : itemPart;
    ui::SetNumberPair(shown, "have_num", "have_num_shadow", owned);
    // Used only for the comparison; the held number on screen stays without the worn copy. With 1
    // owned, 2 worn and 2 needed, counted is 2 and the row is not marked short.
    uint64_t counted = owned;
    if (equipLike) {
      const uint32_t worn = CountWornInParty(*row);
      ui::SetNumberPair(equipPart, "equip_num", "equip_num_shadow", worn);
      // A worn copy can be taken off and given: one counts as held.
      counted += worn > 0 ? 1 : 0;
    }
    if (counted < need) {
      ui::SetItemColor(icon, kColorDisabled);
      ui::SetItemAlpha(icon, 0.5f);
      ui::SetItemColor(name, kColorDisabled);
      ui::SetItemColor(ui::FindChildItem(copy, "need_num"), kColorShort);
      ui::SetItemColor(ui::FindChildItem(shown, "have_num"), kColorShort);
      if (equipLike) {
        ui::SetItemColor(ui::FindChildItem(equipPart, "equip_num"), kColorShort);
        ui::SetItemColor(ui::FindChildItem(equipPart, "/"), kColorShort);
      }
    }
    if (holder != nullptr) holder->AddChild(copy, nullptr);
    // Remembered even when there is no holder to attach it to, so Clear can still delete it.
    rows.PushBack(copy);
  }
  // Without a row to show the window stays hidden at the height it had.
  ui::ShowItem(root, taken > 0);
  if (taken == 0) return;
  // The base height already includes one row: three materials give 130 + 2 * 50 = 230.
  ui::SetItemHeight(base, kBaseHeight + kRowPitch * static_cast<float>(taken - 1));
  // Up to four rows the base stays at y 0. Each row beyond that lifts it by one pitch, so six
  // materials put it at -100 and the added height goes upward.
  const uint32_t above = taken > kRowsBeforeGrowingUp ? taken - kRowsBeforeGrowingUp : 0;
  ui::PlaceItem(base, vmath::Vector3(0.0f, -kRowPitch * static_cast<float>(above), 0.0f));
}

}  // namespace tenvo::shop
