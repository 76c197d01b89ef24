/*
 * Builds and runs the shop's item lists for buying, selling, quartz, customising and trading.
 * Build clears the rows, has GatherRows turn table entries into row objects, sorts them and
 * inserts a heading where the sub-category changes; a build for the initial tab value also makes
 * the tab strip. A tab change arrives in OnNotify, which calls Build again with the new tab's
 * value. After a deal, RefreshAfterTransaction rebuilds the current tab and returns the cursor
 * close to its old place. Rows point into the data tables, so those must outlive the list.
 */
#include "shop/shop_item_list.h"

#include <algorithm>
#include <new>
#include <utility>

#include "campmenu/item/campmenu_item_list.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "shop/shop_data.h"
#include "shop/shop_item_rules.h"
#include "shop/shop_menu.h"
#include "shop/shop_tab_type.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_item_size.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::shop {
namespace {

constexpr int32_t kQuartzKind = 18;
// Subtracted from a quartz's sub-category to get its element index: 23 gives element 3.
constexpr int32_t kFirstQuartzKind = 20;
// Added to an element index to get its icon: element 3 shows icon 115.
constexpr uint32_t kSepithIcon = 112;
constexpr float kQuartzNameWidth = 300.0f;
constexpr float kCursorSeconds = 0.1f;
constexpr int32_t kLeftGlyphMotion = 5;
constexpr int32_t kRightGlyphMotion = 6;
constexpr int32_t kGlyphBlink = 1;
// The sell list's first tab: the camp's first item tab.
constexpr int32_t kSellFirstCampTab = 2;
constexpr float kTabSpacing = 25.0f;
constexpr float kStripCentre = 400.0f;
constexpr float kRightButtonGap = 50.0f;

// The tab images' columns by image kind: unfocused and focused.
constexpr float kTabColumns[3][2] = {{120.0f, 0.0f}, {420.0f, 300.0f}, {660.0f, 570.0f}};
// These replace the template's cell size for image kind 2 before the row of the image is chosen.
constexpr float kQuartzTabWidth = 90.0f;
constexpr float kQuartzTabHeight = 65.0f;
// The camp tabs' values in the order of their image cells.
constexpr int32_t kCampTabs[] = {2, 3, 4, 5, 6, 7, 8, 9, 10};

// The sum is made in 64 bits so that it cannot wrap before the limit applies: 98 held and 4 worn
// with a stack limit of 99 give 99.
uint64_t HeldAndWorn(const datatable::ItemTableData& item) {
  return std::min<uint64_t>(item.stackLimit, uint64_t{GetHeldCount(item.id)} + CountWornInParty(item));
}

// What a row logs once for data the list expects and does not find.
void LogMissingOnce(bool& logged, const char* what, uint32_t id) {
  // Each kind of missing data has its own flag, so only the first id affected is logged, however
  // often the list is rebuilt.
  if (logged) return;
  VRX_LOG(2, "shop: the item list finds no %s of %u; the cell stays empty", what, id);
  logged = true;
}
bool gQuartzRowMissingLogged = false;
bool gKindRowMissingLogged = false;
bool gSellIdLogged = false;

// A heading's label: its sub-category's name.
void SetHeadingName(vrx::ui::Item* root, int32_t kind) {
  const datatable::ItemTable* items = GetItemTable();
  const datatable::ItemKindParam2* row = items != nullptr ? items->FindKindParam(kind) : nullptr;
  if (row == nullptr) LogMissingOnce(gKindRowMissingLogged, "ItemKindParam2 row", static_cast<uint32_t>(kind));
  ui::SetItemText(ui::FindChildItem(root, "category_text"), row != nullptr ? row->text : "");
}

// The 100 taken off moves sub-category 18 to the front: with category 18 the key is -82, below an
// ordinary category such as 3. Both keys read the item row, so they may only be used before
// headings, which have none, are added.
int32_t CategoryKey(const NormalWindow::ListItemBase* row) {
  return row->item->category - (row->item->subCategory == kQuartzKind ? 100 : 0);
}
int32_t KindKey(const NormalWindow::ListItemBase* row) {
  return row->item->subCategory - (row->item->subCategory == kQuartzKind ? 100 : 0);
}

template <typename Key>
void StableSortBy(vrx::Array<NormalWindow::ListItemBase*>& rows, Key key) {
  // Being stable, successive calls combine: the last key sorted by is the strongest and earlier
  // ones settle its ties.
  std::stable_sort(rows.begin(), rows.end(), [&key](const auto* a, const auto* b) { return key(a) < key(b); });
}

// Buying and quartz both accept 0 besides their own tab, so an offer with tab 0 can appear in
// either list.
bool OfferTabIs(const datatable::ShopItem& offer, int32_t a, int32_t b) { return offer.tab == a || offer.tab == b; }

bool FlagsHold(const datatable::ShopItem& offer) {
  return CheckShopItemFlags(offer.requiredFlags, offer.requiredFlagCount, offer.excludingFlags, offer.excludingFlagCount);
}

}  // namespace

// ---- Rows ----

NormalWindow::ListItemBase::ListItemBase(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row)
    : item(row), root(rowRoot) {
  // A heading passes a null item: it gets its root shown and extra_parts looked up, then sets its
  // sub-category itself.
  if (root == nullptr) return;
  root->SetHidden(false);
  extraParts = ui::FindChildItem(root, "extra_parts");
  if (item == nullptr) return;
  subCategory = item->subCategory;
  const item::Manager* items = item::Manager::GetInstance();
  const uint32_t icon = items != nullptr ? items->GetIconId(item) : 0;
  ui::SetItemIcon(ui::FindChildItem(root, "icon"), icon);
  ui::SetItemIcon(ui::FindChildItem(root, "icon_overlay"), icon);
  ui::SetItemText(ui::FindChildItem(root, "name"), item->name);
  newIcon = ui::FindChildItem(root, "new_icon");
  savedata::Manager* save = savedata::Manager::GetInstance();
  // An id the save data keeps no record of is logged there and counts as not seen.
  ui::ShowItem(newIcon, save == nullptr || !save->IsItemSeen(item->id));
  ui::ShowItem(ui::FindChildItem(root, "recipe_icon"),
               items != nullptr && items->GetCookItemFlag(static_cast<int32_t>(item->id)));
}

// The row owns the cloned item it was built on.
NormalWindow::ListItemBase::~ListItemBase() { ui::DeleteItem(root); }

// Marks the item seen without touching the new icon, which stays visible while the row is focused;
// OnUnfocus reads the record again and updates it.
void NormalWindow::ListItemBase::OnFocus() { campmenu::ItemMenu::NormalItem::MarkSeen(item); }

void NormalWindow::ListItemBase::OnUnfocus() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (newIcon != nullptr && item != nullptr) ui::ShowItem(newIcon, save == nullptr || !save->IsItemSeen(item->id));
}

// Leaves the price alone. SetPriceShortLook colours that separately, for the one case where money
// is what is lacking.
void NormalWindow::ListItemBase::SetDisabledLook() {
  ui::SetItemColor(ui::FindChildItem(root, "name"), kColorDisabled);
  for (const char* name : {"icon", "icon_overlay"}) {
    vrx::ui::Item* icon = ui::FindChildItem(root, name);
    ui::SetItemColor(icon, kColorDisabled);
    ui::SetItemAlpha(icon, 0.5f);
  }
}

void NormalWindow::ListItemBase::SetPriceShortLook() { ui::SetItemColor(ui::FindChildItem(root, "price"), kColorShort); }

NormalWindow::BuyItem::BuyItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row,
                               const datatable::ShopItem* offerRow, const datatable::ShopInfo* shop)
    : ListItemBase(rowRoot, row) {
  offer = offerRow;
  if (item == nullptr) return;
  ui::ShowPair(root, "price", "price_shadow", true);
  // A rate of 100 is used when there is no shop row.
  ui::SetNumberPair(root, "price", "price_shadow", ShopPrice(shop != nullptr ? shop->priceRate : 100, item->price));
  ui::SetNumberPair(extraParts, "have_num", "have_num_shadow", static_cast<int64_t>(HeldAndWorn(*item)));
  ui::ShowItem(ui::FindChildItem(root, "cost_sepith"), false);
}

NormalWindow::SellItem::SellItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row)
    : ListItemBase(rowRoot, row) {
  if (item == nullptr) return;
  ui::ShowPair(root, "price", "price_shadow", true);
  ui::SetNumberPair(root, "price", "price_shadow", ShopSellPrice(item->price));
  // Only held copies are counted, without the worn ones that a buy row adds.
  ui::SetNumberPair(extraParts, "have_num", "have_num_shadow", CountOwned(*item));
  ui::ShowItem(ui::FindChildItem(root, "cost_sepith"), false);
}

NormalWindow::QuartzItem::QuartzItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row,
                                     const datatable::ShopItem* offerRow)
    : ListItemBase(rowRoot, row) {
  offer = offerRow;
  if (item == nullptr) return;
  // Quartz is paid for in sepith, so the price is hidden and cost_sepith takes its place.
  ui::ShowPair(root, "price", "price_shadow", false);
  ui::SetNumberPair(extraParts, "have_num", "have_num_shadow", static_cast<int64_t>(HeldAndWorn(*item)));
  ui::ResizeItem(ui::FindChildItem(root, "name"), kQuartzNameWidth, -1.0f);
  vrx::ui::Item* costPart = ui::FindChildItem(root, "cost_sepith");
  ui::ShowItem(costPart, true);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::OrbmentTable* orbments = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  const datatable::QuartzParam* quartz = orbments != nullptr ? orbments->FindQuartzParam(item->id) : nullptr;
  if (quartz == nullptr) LogMissingOnce(gQuartzRowMissingLogged, "QuartzParam row", item->id);
  // Keeps the first two non-zero costs, as the layout has two cost parts. Costs of 30 for element
  // 1 and 10 for element 3 are stored in that order.
  for (uint32_t kind = 0; quartz != nullptr && kind < datatable::QuartzParam::kElementCount && costCount < 2; ++kind) {
    if (quartz->sepithCosts[kind] != 0) costs[costCount++] = Cost{kind, quartz->sepithCosts[kind]};
  }
  // The quartz's own element comes first.
  const uint32_t own = static_cast<uint32_t>(item->subCategory - kFirstQuartzKind);
  // In that example sub-category 23 has own element 3, so the two are swapped; sub-category 21 has
  // own element 1 and they stay.
  if (costCount == 2 && costs[0].element != own) std::swap(costs[0], costs[1]);
  for (uint32_t i = 0; i < 2; ++i) {
    vrx::ui::Item* part = ui::FindChildItem(costPart, i == 0 ? "1" : "2");
    ui::ShowItem(part, i < costCount);
    if (i >= costCount) continue;
    ui::SetItemIcon(ui::FindChildItem(part, "icon"), kSepithIcon + costs[i].element);
    ui::SetNumberPair(part, "num", "num_shadow", costs[i].amount);
  }
  RefreshCostColors();
}

// Reads the held sepith again at each call, so it can be repeated when the counters change without
// rebuilding the row. Holding exactly the amount is enough: 30 held for a cost of 30 stays plain,
// 29 is short.
void NormalWindow::QuartzItem::RefreshCostColors() {
  vrx::ui::Item* costPart = ui::FindChildItem(root, "cost_sepith");
  for (uint32_t i = 0; i < costCount; ++i) {
    vrx::ui::Item* part = ui::FindChildItem(costPart, i == 0 ? "1" : "2");
    const bool shortOf = GetHeldCount(kFirstSepithItem + costs[i].element) < costs[i].amount;
    ui::SetItemColor(ui::FindChildItem(part, "num"), shortOf ? kColorShort : kColorPlain);
  }
}

namespace {

// The customise and trade rows: the held count in the price column, the worn count beside it for
// equipment-like items, else the "not equipment" text.
void ShowTradeCounts(NormalWindow::ListItemBase& row) {
  if (row.item == nullptr) return;
  ui::ShowPair(row.root, "price", "price_shadow", true);
  ui::SetNumberPair(row.root, "price", "price_shadow", CountOwned(*row.item));
  // Things that nobody can wear get a text instead of a worn count, which would otherwise read as
  // a misleading 0.
  if (IsEquipLike(*row.item)) {
    ui::SetNumberPair(row.extraParts, "have_num", "have_num_shadow", CountWornInParty(*row.item));
  } else {
    ui::SetKeyText(ui::FindChildItem(row.extraParts, "have_num"), "TXT_SHOP_NO_EQUIP_ITEM");
    ui::SetKeyText(ui::FindChildItem(row.extraParts, "have_num_shadow"), "TXT_SHOP_NO_EQUIP_ITEM");
  }
  ui::ShowItem(ui::FindChildItem(row.root, "cost_sepith"), false);
}

}  // namespace

NormalWindow::CustomizeItem::CustomizeItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row,
                                           const datatable::ShopItem* offerRow)
    : ListItemBase(rowRoot, row) {
  offer = offerRow;
  ShowTradeCounts(*this);
}

NormalWindow::TradeItem::TradeItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row,
                                   const datatable::ShopItem* offerRow)
    : ListItemBase(rowRoot, row) {
  offer = offerRow;
  ShowTradeCounts(*this);
}

// ---- Headings ----

NormalWindow::BuySeparator::BuySeparator(vrx::ui::Item* rowRoot, int32_t kind) : ListItemBase(rowRoot, nullptr) {
  subCategory = kind;
  SetHeadingName(root, kind);
  ui::ShowItem(ui::FindChildItem(root, "price"), true);
  ui::SetKeyText(ui::FindChildItem(root, "price"), "TXT_SHOP_PRICE");
}

NormalWindow::SellSeparator::SellSeparator(vrx::ui::Item* rowRoot, int32_t kind) : ListItemBase(rowRoot, nullptr) {
  subCategory = kind;
  SetHeadingName(root, kind);
  ui::ShowItem(ui::FindChildItem(root, "price"), true);
  ui::SetKeyText(ui::FindChildItem(root, "price"), "TXT_SHOP_SELL_PRICE");
}

NormalWindow::QuartzSeparator::QuartzSeparator(vrx::ui::Item* rowRoot, int32_t kind)
    : ListItemBase(rowRoot, nullptr) {
  subCategory = kind;
  SetHeadingName(root, kind);
  // The rows below show sepith costs instead of a price, so the need_num caption replaces the
  // price caption.
  ui::ShowItem(ui::FindChildItem(root, "price"), false);
  ui::ShowItem(ui::FindChildItem(root, "need_num"), true);
}

namespace {

// The captions follow ShowTradeCounts: the price column holds the held count, so have_num stands
// in for the price caption, and equip_num_text replaces have_num_text above the worn count.
void ShowTradeHeading(vrx::ui::Item* root, int32_t kind) {
  SetHeadingName(root, kind);
  ui::ShowItem(ui::FindChildItem(root, "price"), false);
  ui::ShowItem(ui::FindChildItem(root, "have_num_text"), false);
  ui::ShowItem(ui::FindChildItem(root, "have_num"), true);
  ui::ShowItem(ui::FindChildItem(root, "equip_num_text"), true);
}

}  // namespace

NormalWindow::CustomizeSeparator::CustomizeSeparator(vrx::ui::Item* rowRoot, int32_t kind)
    : ListItemBase(rowRoot, nullptr) {
  subCategory = kind;
  ShowTradeHeading(root, kind);
}

NormalWindow::TradeSeparator::TradeSeparator(vrx::ui::Item* rowRoot, int32_t kind) : ListItemBase(rowRoot, nullptr) {
  subCategory = kind;
  ShowTradeHeading(root, kind);
}

// ---- Tabs ----

NormalWindow::TabItem::TabItem(vrx::ui::Item* tabRoot, int32_t kind, int32_t index, int32_t tabValue)
    : root(tabRoot), imageKind(std::clamp(kind, 0, 2)), value(tabValue) {
  contents = ui::FindItemBelow(root, "contents");
  sprite = ui::FindChildItem(contents, "sprite");
  if (vrx::ui::Sprite* cell = ui::AsSprite(sprite)) {
    // The cell size must be set before the offset below, which multiplies the index by the height:
    // quartz tab 3 moves down 3 * 65 = 195. Other kinds use the template's own height.
    if (imageKind == 2) {
      cell->textureRect.z = kQuartzTabWidth;
      cell->textureRect.w = kQuartzTabHeight;
    }
    cell->textureRect.y += static_cast<float>(index) * cell->textureRect.w;
  }
  ShowColumn(false);
}

NormalWindow::TabItem::~TabItem() { ui::DeleteItem(root); }

void NormalWindow::TabItem::ShowColumn(bool focused) {
  // imageKind was clamped to 0-2 in the constructor, which keeps this index inside kTabColumns.
  if (vrx::ui::Sprite* cell = ui::AsSprite(sprite)) cell->textureRect.x = kTabColumns[imageKind][focused ? 1 : 0];
}

void NormalWindow::TabItem::OnFocus() {
  ShowColumn(true);
  if (contents != nullptr) {
    // Only the contents move; the tab's root keeps its place in the strip.
    contents->StartTranslation(vmath::Vector3(0.0f, kFocusLift, 0.0f), kSlideSeconds, vrx::kEasingQuadraticOut);
  }
}

void NormalWindow::TabItem::OnUnfocus() {
  ShowColumn(false);
  if (contents != nullptr) {
    contents->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), kSlideSeconds, vrx::kEasingQuadraticOut);
  }
}

// ---- The list ----

NormalWindow::ItemListMenu::ItemListMenu(NormalWindow* window, int32_t type, vrx::ui::Item* listRoot,
                                         const datatable::ShopInfo* shopRow, std::function<void()> notify)
    : owner(window), shop(shopRow), listType(type) {
  offer.Reserve(kOfferCapacity);
  // Rows start collapsed; SetExpanded widens them once the list is in use.
  width.Set(kCollapsedWidth);
  SetupList(listRoot, kVisibleRows, kRowPitch);
  topMargin = 1;
  bottomMargin = 1;
  cursor = ui::FindChildItem(listRoot, "cursor");
  vrx::ui::Item* tab = ui::FindChildItem(listRoot, "tab");
  leftGlyph = ui::FindChildItem(ui::FindChildItem(tab, "button_l"), "icon");
  rightGlyph = ui::FindChildItem(ui::FindChildItem(tab, "button_r"), "icon");
  for (const auto& [glyph, motion] : {std::pair{leftGlyph, kLeftGlyphMotion}, std::pair{rightGlyph, kRightGlyphMotion}}) {
    if (glyph == nullptr) continue;
    glyph->AddPlugin(new ui::plugin::CursorMotion(motion));
    glyph->AddPlugin(new ui::plugin::BlinkColor(kGlyphBlink, false));
  }
  // Both starting values make Build create the tab strip, which the tab setup below depends on.
  // onChanged is stored only afterwards, so this first fill does not call back.
  Build(type, type == kTabQuartz ? -1 : 0);
  onChanged = std::move(notify);
  // Null when the layout has no usable tab strip; the list then works without tabs.
  if (tabControll != nullptr) {
    tabControll->tabFlags |= ui::TabControll::kTabClick;
    tabControll->prevButtonItem = leftGlyph;
    tabControll->nextButtonItem = rightGlyph;
    // Passes the current state in again now that the click flag and the two button items are set.
    tabControll->SetInputEnable(tabControll->inputEnabled);
  }
  SetMouseWheelItem(ui::FindChildItem(listRoot, "base"));
  BindScrollArrow(ui::FindChildItem(listRoot, "scroll_arrow"));
}

NormalWindow::ItemListMenu::~ItemListMenu() {
  ClearItems();
  onChanged = nullptr;
}

// Without a strip, or with an index outside it, this gives the list's initial value, so a Build
// that uses it starts over from the unfiltered view or, for selling, the first tab.
int32_t NormalWindow::ItemListMenu::GetCurrentTabValue() const {
  const int32_t none = listType == kTabQuartz ? -1 : 0;
  if (tabControll == nullptr || tabControll->tabs.IsEmpty()) return none;
  const int32_t current = tabControll->currentTab;
  if (current < 0 || current >= static_cast<int32_t>(tabControll->tabs.GetCount())) return none;
  return static_cast<TabItem*>(tabControll->tabs[static_cast<uint64_t>(current)])->value;
}

// Appends a new row object to out for each entry that passes the list's filters, unsorted and
// without headings. Selling walks the whole item table, because what can be sold depends on the
// player's holdings; the other lists walk the offers of this shop.
void NormalWindow::ItemListMenu::GatherRows(int32_t type, int32_t tabValue, vrx::Array<ListItemBase*>& out) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ShopTable* shops = tables != nullptr ? tables->GetShopTable() : nullptr;
  const datatable::ItemTable* items = GetItemTable();
  if (items == nullptr) return;
  if (type == kTabSell) {
    for (uint32_t i = 0; i < items->GetItemCount(); ++i) {
      const datatable::ItemTableData& row = items->GetItem(i);
      // Must come before GetHeldCount: the save data keeps records only for ids below this count.
      // The message is logged once, not for each such row.
      if (row.id >= savedata::kItemRecordCount) {
        if (!gSellIdLogged) VRX_LOG(3, "不正なアイテムIDでセーブデータにアクセスしようとしています(%d)", static_cast<int>(row.id));
        gSellIdLogged = true;
        continue;
      }
      if ((row.letters & kItemNotInShops) != 0 || (row.attributes & kItemSellable) == 0 || GetHeldCount(row.id) == 0) continue;
      const int32_t campTab = items->GetItemTab(row.id);
      // The sell list has no tab for everything, so its initial value 0 stands for camp tab 2.
      if (campTab != (tabValue == 0 ? kSellFirstCampTab : tabValue)) continue;
      out.PushBack(new SellItem(ui::CloneShownItem(rowTemplate_), &row));
    }
    return;
  }
  // Emptied first so that offers collected by an earlier build are not listed twice. Rows keep the
  // offer pointers themselves, not slots of this array, so refilling it does not disturb them.
  offer.RemoveAll();
  if (shops == nullptr || shop == nullptr) return;
  shops->CollectShopItems(offer, shop->id);
  for (const datatable::ShopItem* row : offer) {
    const datatable::ItemTableData* item = items->FindItem(row->item);
    if (item == nullptr || (item->letters & kItemNotInShops) != 0) continue;
    // Quartz starts with -1 and its first tab has value 0; both mean no filter.
    const bool allTabs = tabValue == 0 || tabValue == -1;
    ListItemBase* made = nullptr;
    if (type == kTabBuy) {
      if (!OfferTabIs(*row, 0, kTabBuy) || !IsOfferModeShown(*row, *item) || !FlagsHold(*row)) continue;
      if (!allTabs && items->GetShopTab(item->id) != tabValue) continue;
      made = new BuyItem(ui::CloneShownItem(rowTemplate_), item, row, shop);
      const int32_t code = CheckBuyItem(shop, *row, item);
      // Any code but kOfferOk dims the row, but only the three tested below block it, so a row can
      // look disabled and still accept a decision. The price is coloured just for kOfferShort.
      if (code != kOfferOk) made->SetDisabledLook();
      if (code == kOfferShort) made->SetPriceShortLook();
      if (code == kOfferShort || code == kOfferLimit || code == kOfferBoughtOnce) {
        made->flags |= kRowFlagBlocked;
        made->Refresh();
      }
    } else if (type == kTabQuartz) {
      if (item->category != kQuartzCategory || !OfferTabIs(*row, 0, kTabQuartz) || !FlagsHold(*row)) continue;
      // Quartz tabs filter by sub-category, whereas the other lists compare a tab number from the
      // item table.
      if (!allTabs && item->subCategory != tabValue) continue;
      made = new QuartzItem(ui::CloneShownItem(rowTemplate_), item, row);
      if (CheckQuartzItem(*row, item) == kOfferShort) {
        made->flags |= kRowFlagBlocked;
        made->Refresh();
        made->SetDisabledLook();
      }
    } else if (type == kTabCustomize || type == kTabTrade) {
      // The tab must match exactly here, so offers with tab 0 are left out. Customising also
      // requires the material to be known, which trading does not.
      if (row->tab != type || !FlagsHold(*row)) continue;
      if (type == kTabCustomize && !IsTradeMaterialKnown(*row, item)) continue;
      if (tabValue != 0 && items->GetItemTab(item->id) != tabValue) continue;
      if (type == kTabCustomize) {
        made = new CustomizeItem(ui::CloneShownItem(rowTemplate_), item, row);
      } else {
        made = new TradeItem(ui::CloneShownItem(rowTemplate_), item, row);
      }
      if (CheckTradeItem(*row, item) == kOfferShort) {
        made->flags |= kRowFlagBlocked;
        made->Refresh();
        made->SetDisabledLook();
      }
    }
    // A type that none of the branches handles makes no row.
    if (made != nullptr) out.PushBack(made);
  }
}

NormalWindow::ListItemBase* NormalWindow::ItemListMenu::MakeHeading(int32_t type, int32_t kind) const {
  vrx::ui::Item* copy = ui::CloneShownItem(headingTemplate_);
  switch (type) {
    case kTabBuy: return new BuySeparator(copy, kind);
    case kTabSell: return new SellSeparator(copy, kind);
    case kTabQuartz: return new QuartzSeparator(copy, kind);
    case kTabCustomize: return new CustomizeSeparator(copy, kind);
    default: return new TradeSeparator(copy, kind);
  }
}

// Replaces all rows, so row pointers taken earlier must not be used after this call. The type is
// stored for later rebuilds from OnNotify and RefreshAfterTransaction.
void NormalWindow::ItemListMenu::Build(int32_t type, int32_t tabValue) {
  listType = type;
  ClearItems();
  rowTemplate_ = ui::FindChildItem(root, "item_template");
  headingTemplate_ = ui::FindChildItem(root, "separate_template");
  vrx::Array<ListItemBase*> gathered;
  GatherRows(type, tabValue, gathered);
  // Every order is stable, so equal keys keep the order they were gathered in.
  if (type == kTabSell) {
    // Sorted from the weakest key to the strongest, so the result is ordered by sub-category, then
    // category, then sortKey. Given A (kind 9, key 5), B (kind 8, key 7) and C (kind 9, key 1) in
    // one category, the order becomes B, C, A.
    StableSortBy(gathered, [](const ListItemBase* row) { return row->item->sortKey; });
    StableSortBy(gathered, CategoryKey);
    StableSortBy(gathered, KindKey);
  } else {
    // Offers keep the shop's own order within a category; their sub-categories are not sorted.
    StableSortBy(gathered, CategoryKey);
  }
  // A heading where the sub-category changes; sub-category 0 has none.
  uint32_t headings = 0;
  // Starting at 0 gives the first row a heading unless its sub-category is 0. Sub-categories 8, 8,
  // 9, 0, 9 get headings before the first, third and fifth rows, so headings counts 3: it counts
  // changes, not distinct kinds.
  int32_t previous = 0;
  for (ListItemBase* row : gathered) {
    if (row->subCategory != previous && row->subCategory != 0) {
      ListItemBase* heading = MakeHeading(type, row->subCategory);
      // The flag marks the row as one the cursor passes over; Refresh follows each change of
      // flags.
      heading->flags |= ui::ListMenuItem::kFlagSkipped;
      heading->Refresh();
      AddItem(heading);
      ++headings;
    }
    previous = row->subCategory;
    AddItem(row);
  }
  // A filtered build must keep the strip: gathered then holds one tab's rows only, and BuildTabs
  // would put the current tab back to 0. Returning to the first tab does rebuild it, which is
  // harmless because that tab is index 0.
  const bool initial = tabValue == 0 || (type == kTabQuartz && tabValue == -1);
  if (initial) {
    BuildTabs(type, gathered, headings);
    LayoutTabs();
  }
  if (vrx::ui::Item* bar = ui::FindChildItem(root, "scroll_bar")) {
    const vmath::Vector3 at = bar->translation.current;
    SetupScrollBar(bar, at.x, at.y, kScrollBarLength, kMinThumb);
  }
  topMargin = 1;
  bottomMargin = 1;
  // Row 0 is usually a heading, so the cursor goes to the first item row below it.
  SetCursorIndex(FindItemRow(0, 1), 0, false);
  if (onChanged) onChanged();
}

void NormalWindow::ItemListMenu::BuildTabs(int32_t type, const vrx::Array<ListItemBase*>& sorted, uint32_t headings) {
  vrx::ui::Item* tab = ui::FindChildItem(root, "tab");
  ui::TabControll* strip = SetupTabControll(tab, kTabPitch);
  if (strip == nullptr) return;
  strip->Clear();
  strip->currentTab = 0;
  ui::ShowItem(tab, true);
  vrx::ui::Item* tabTemplate = ui::FindChildItem(tab, "item_template");
  const auto add = [&](int32_t kind, int32_t index, int32_t value) {
    if (vrx::ui::Item* copy = ui::CloneShownItem(tabTemplate)) strip->AddItem(new TabItem(copy, kind, index, value));
  };
  const datatable::ItemTable* items = GetItemTable();
  strip->tabSpacing = type == kTabQuartz ? 0.0f : kTabSpacing;
  if (type == kTabSell) {
    // The sell tabs are fixed, even when one of them is empty: image cells 0-6 carry camp tab
    // values 2-8.
    for (int32_t i = 0; i < 7; ++i) add(0, i, i + 2);
  } else if (type == kTabQuartz) {
    add(2, 0, 0);
    // Values 20-26 are the sub-categories that GatherRows compares; the first tab, with value 0,
    // shows them all.
    for (int32_t i = 1; i <= 7; ++i) add(2, i, i + 19);
  } else if (headings < 2) {
    // With fewer than two headings there is nothing to divide, so the strip stays empty and
    // hidden, and GetCurrentTabValue falls back to the initial value.
    ui::ShowItem(tab, false);
  } else if (type == kTabBuy) {
    add(1, 0, 0);
    // The rows are sorted by category, so the same shop tab can turn up again further down; seen
    // keeps it from getting a second tab. Tabs appear in the order of their first row.
    vrx::Array<int32_t> seen;
    for (const ListItemBase* row : sorted) {
      const int32_t value = items != nullptr ? items->GetShopTab(row->item->id) : 1;
      if (std::find(seen.begin(), seen.end(), value) != seen.end()) continue;
      seen.PushBack(value);
      // Cell 0 belongs to the tab for everything only by its value 0; shop tab values start at 1,
      // so value 3 uses cell 2.
      add(1, value - 1, value);
    }
  } else {
    add(1, 0, 0);
    int32_t previous = -1;
    for (const ListItemBase* row : sorted) {
      const int32_t value = items != nullptr ? items->GetItemTab(row->item->id) : 0;
      if (value == previous) continue;
      previous = value;
      // The image cell is the value's place in kCampTabs: value 5 is at index 3. A value not
      // listed there uses cell 0 but still filters by its own number.
      const auto* at = std::find(std::begin(kCampTabs), std::end(kCampTabs), value);
      add(0, at != std::end(kCampTabs) ? static_cast<int32_t>(at - std::begin(kCampTabs)) : 0, value);
    }
  }
  // Gives the first tab its focused image and lift, as a new TabItem starts with the unfocused
  // column.
  if (!strip->tabs.IsEmpty()) strip->tabs[0]->OnFocus();
}

// Needs the finished strip, since it centres by total width: 300 wide puts the tab item at 400 -
// 150 = 250 and button_r at 350 inside it.
void NormalWindow::ItemListMenu::LayoutTabs() {
  vrx::ui::Item* tab = ui::FindChildItem(root, "tab");
  if (tabControll == nullptr || tab == nullptr) return;
  const float total = tabControll->GetTotalWidth();
  ui::PlaceItemX(tab, kStripCentre - total / 2.0f);
  ui::PlaceItemX(ui::FindChildItem(tab, "button_r"), total + kRightButtonGap);
}

bool NormalWindow::ItemListMenu::IsHeadingRow(int32_t row) const {
  return row >= 0 && row < GetRowCount() && static_cast<ListItemBase*>(rows[static_cast<uint64_t>(row)])->IsHeading();
}

// Searches from start in direction step, wrapping at both ends, and gives start back when the list
// is empty or holds only headings. A start beyond the end, as after a row was removed, is first
// brought back to the last row.
int32_t NormalWindow::ItemListMenu::FindItemRow(int32_t start, int32_t step) const {
  const int32_t count = GetRowCount();
  if (count == 0) return start;
  int32_t row = std::clamp(start, 0, count - 1);
  for (int32_t i = 0; i < count; ++i) {
    if (!IsHeadingRow(row)) return row;
    // Adding count keeps the value from going negative: from row 0 of 5 with step -1 this gives 4.
    row = (row + step + count) % count;
  }
  return start;
}

void NormalWindow::ItemListMenu::PlaceCursor(float time) {
  if (cursor == nullptr) return;
  const vmath::Vector3 at = cursor->translation.current;
  cursor->StartTranslation(vmath::Vector3(at.x, GetCursorOffsetY(), at.z), time, vrx::kEasingQuadraticOut);
}

// Starts the width animation and fades extra_parts alongside it. The rows' windows are not resized
// here; Update does that from width.current. Headings are skipped because they keep their own
// layout.
void NormalWindow::ItemListMenu::SetExpanded(bool expanded, float time) {
  const float target = expanded ? kExpandedWidth : kCollapsedWidth;
  const float alpha = expanded ? 1.0f : 0.0f;
  const int32_t easing = time <= 0.0f ? vrx::kEasingLinear : (expanded ? vrx::kEasingQuadraticIn : vrx::kEasingQuadraticOut);
  width.Start(target, time, easing);
  for (ui::ListMenuItem* row : rows) {
    auto* shown = static_cast<ListItemBase*>(row);
    if (!shown->IsHeading()) ui::FadeItem(shown->extraParts, alpha, time, easing);
  }
}

void NormalWindow::ItemListMenu::Update(float dt) {
  ListMenuBase::Update(dt);
  width.Update(dt);
  for (ui::ListMenuItem* row : rows) {
    auto* shown = static_cast<ListItemBase*>(row);
    // Done for all item rows at each update, so rows made by a new Build take on the current width
    // as well.
    if (!shown->IsHeading()) ui::ResizeItem(ui::FindChildItem(shown->root, "base_window"), width.current, -1.0f);
  }
}

void NormalWindow::ItemListMenu::PlaceCommonCursor(float time) {
  vrx::ui::Item* common = owner != nullptr && owner->screen != nullptr ? owner->screen->commonCursor : nullptr;
  if (common == nullptr || root == nullptr) return;
  const vmath::Vector3 at = root->translation.current;
  // The shared cursor belongs to the screen, so the list root's position is added: a root at y 200
  // with a cursor offset of 90 gives 290. Its rotation is put back to 0 at once.
  common->StartTranslation(vmath::Vector3(at.x, at.y + GetCursorOffsetY(), at.z), time, vrx::kEasingQuadraticOut);
  common->StartRotationZ(0.0f, 0.0f, vrx::kEasingLinear);
}

void NormalWindow::ItemListMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved || kind == kNotifyCursorMoved + 0x100) {
    if (onChanged) onChanged();
    PlaceCursor(kCursorSeconds);
    SetExpanded(true, 0.0f);
    PlaceCommonCursor(kCursorSeconds);
    sound::PlaySE(kSeCursor);
  } else if (kind == kNotifyTabChanged) {
    // Build already calls onChanged, so this branch does not. The steps after it act on the new
    // rows: they have to be expanded again, and the row under the cursor is given its focus by
    // hand.
    Build(listType, GetCurrentTabValue());
    PlaceCursor(0.0f);
    PlaceCommonCursor(0.0f);
    SetExpanded(true, 0.0f);
    if (owner != nullptr) owner->UpdateCursorVisibility();
    sound::PlaySE(kSeTab);
    if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  }
}

// Called once the deal is done. The item, the row count and the cursor position are read before
// Build, because it replaces the rows; the item pointer stays usable afterwards since it refers to
// the item table.
void NormalWindow::ItemListMenu::RefreshAfterTransaction(bool sellList) {
  if (rows.IsEmpty()) return;
  const ListItemBase* cursorRow = GetCursorRow();
  const datatable::ItemTableData* item = cursorRow != nullptr ? cursorRow->item : nullptr;
  const int32_t oldCount = GetRowCount();
  const int32_t oldCursor = cursorIndex;
  const int32_t oldTop = topIndex;
  if (item == nullptr) return;
  // In the sell list 0 means that the item's row disappears in the rebuild below.
  const uint32_t left = std::min(GetHeldCount(item->id), item->stackLimit);
  Build(listType, GetCurrentTabValue());
  // Sets width and opacity directly, so the rebuilt list appears already expanded instead of
  // animating open again.
  width.Set(kExpandedWidth);
  for (ui::ListMenuItem* row : rows) {
    auto* shown = static_cast<ListItemBase*>(row);
    if (!shown->IsHeading()) ui::SetItemAlpha(shown->extraParts, 1.0f);
  }
  const int32_t count = GetRowCount();
  if (count > 0) {
    // The row is still listed, so cursor and scroll position simply go back to their old values.
    if (left != 0 || !sellList) {
      SetCursorIndex(oldCursor, oldTop, false);
    } else if (oldTop == oldCount - visibleRows && count - visibleRows >= 0) {
      // The sold-out row was on the last page: the cursor goes up with the page.
      SetCursorIndex(oldCursor - 1, count - visibleRows, false);
      // If the row above is a heading, the search goes on upwards from the old cursor position,
      // keeping the cursor on the page just set.
      if (IsHeadingRow(cursorIndex)) SetCursorIndex(FindItemRow(oldCursor, -1), count - visibleRows, false);
    } else {
      // The old index now holds whatever followed the sold row. In heading, A1, A2, heading, B,
      // selling A2 at index 2 leaves the second heading there, so the line below moves on to B at
      // index 3. A scrolled list then shifts by one row as well, while one at the top stays there.
      SetCursorIndex(oldCursor, oldTop, false);
      if (IsHeadingRow(cursorIndex)) SetCursorIndex(FindItemRow(oldCursor, 1), oldTop != 0 ? oldTop + 1 : oldTop, false);
    }
    if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
    PlaceCursor(0.0f);
    PlaceCommonCursor(0.0f);
    // Build reported the change while its cursor was still on the first item; this second call
    // reports the final position.
    if (onChanged) onChanged();
  }
  // Applies the expanded width to the new rows immediately, without advancing any time.
  Update(0.0f);
}

}  // namespace tenvo::shop
