// The shop's item list: the rows of the buy, sell, quartz, customise and trade lists in the
// shop's order under a heading per sub-category, with their prices, counts, sepith costs and
// marks, the looks of offers that cannot be taken, the tab strip of each list type, the rows'
// width as the list opens, and the rebuild after a deal. It owns its rows and tabs, and their
// layout copies.
#pragma once

#include <cstdint>
#include <functional>

#include "core/math/vrx_tween.h"
#include "core/templates/vrx_array.h"
#include "shop/shop_normal_window.h"
#include "ui/list/ui_list_menu.h"
#include "ui/list/ui_tab_control.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
struct ShopInfo;
struct ShopItem;
}  // namespace tenvo::datatable

namespace tenvo::shop {

// The shop's own row flag: the list takes a decision on the row, the window refuses it.
inline constexpr uint32_t kRowFlagBlocked = 0x10;

// A row of the list: an item's row, or a heading (no item).
class NormalWindow::ListItemBase : public ui::ListMenuItem {
 public:
  // Takes the row root; the item row (null for a heading).
  ListItemBase(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row);
  ~ListItemBase() override;
  ListItemBase(const ListItemBase&) = delete;
  ListItemBase& operator=(const ListItemBase&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  // The item is seen from now on (as the camp's item rows do); its new mark goes once the cursor
  // leaves the row.
  void OnFocus() override;
  void OnUnfocus() override;
  // Name and icon greyed, the icon half transparent.
  void SetDisabledLook();
  // The price in the short colour.
  void SetPriceShortLook();
  bool IsHeading() const { return item == nullptr; }
  bool IsBlocked() const { return (flags & kRowFlagBlocked) != 0; }

  const datatable::ItemTableData* item = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* extraParts = nullptr;
  vrx::ui::Item* newIcon = nullptr;
  // The offer the row came from (null for the sell list and headings).
  const datatable::ShopItem* offer = nullptr;
  int32_t subCategory = 0;
};

class NormalWindow::BuyItem : public ListItemBase {
 public:
  BuyItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row, const datatable::ShopItem* offerRow,
          const datatable::ShopInfo* shop);
};

class NormalWindow::SellItem : public ListItemBase {
 public:
  SellItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row);
};

class NormalWindow::QuartzItem : public ListItemBase {
 public:
  struct Cost {
    uint32_t element = 0;
    uint32_t amount = 0;
  };
  QuartzItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row, const datatable::ShopItem* offerRow);
  // The costs short of the held sepith in red.
  void RefreshCostColors();

  Cost costs[2];
  uint32_t costCount = 0;
};

class NormalWindow::CustomizeItem : public ListItemBase {
 public:
  CustomizeItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row, const datatable::ShopItem* offerRow);
};

class NormalWindow::TradeItem : public ListItemBase {
 public:
  TradeItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row, const datatable::ShopItem* offerRow);
};

// The headings: the sub-category's name and the labels of the list type's columns.
class NormalWindow::BuySeparator : public ListItemBase {
 public:
  BuySeparator(vrx::ui::Item* rowRoot, int32_t kind);
};
class NormalWindow::SellSeparator : public ListItemBase {
 public:
  SellSeparator(vrx::ui::Item* rowRoot, int32_t kind);
};
class NormalWindow::QuartzSeparator : public ListItemBase {
 public:
  QuartzSeparator(vrx::ui::Item* rowRoot, int32_t kind);
};
class NormalWindow::CustomizeSeparator : public ListItemBase {
 public:
  CustomizeSeparator(vrx::ui::Item* rowRoot, int32_t kind);
};
class NormalWindow::TradeSeparator : public ListItemBase {
 public:
  TradeSeparator(vrx::ui::Item* rowRoot, int32_t kind);
};

// A tab of a list's strip: one cell of its image sheet (camp tabs 0, shop tabs 1, quartz tabs 2).
class NormalWindow::TabItem : public ui::TabControllItem {
 public:
  static constexpr float kFocusLift = 10.0f;
  static constexpr float kSlideSeconds = 0.1f;

  // Takes the tab's root.
  TabItem(vrx::ui::Item* tabRoot, int32_t imageKind, int32_t imageIndex, int32_t tabValue);
  ~TabItem() override;
  TabItem(const TabItem&) = delete;
  TabItem& operator=(const TabItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override;
  void OnUnfocus() override;

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* contents = nullptr;
  vrx::ui::Item* sprite = nullptr;
  int32_t imageKind = 0;
  int32_t value = 0;

 private:
  void ShowColumn(bool focused);
};

class NormalWindow::ItemListMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 11;
  static constexpr float kRowPitch = 50.0f;
  static constexpr float kTabPitch = 90.0f;
  static constexpr float kScrollBarLength = 500.0f;
  static constexpr float kMinThumb = 70.0f;
  static constexpr float kCollapsedWidth = 650.0f;
  static constexpr float kExpandedWidth = 780.0f;
  static constexpr uint32_t kOfferCapacity = 512;

  // Over the window's root for the list type and the open shop; builds the type's first tab.
  ItemListMenu(NormalWindow* owner, int32_t type, vrx::ui::Item* listRoot, const datatable::ShopInfo* shop,
               std::function<void()> onChanged);
  ~ItemListMenu() override;

  // The rows of the type for a tab value (0 the first tab, -1 quartz's all); an initial build (0,
  // -1 for quartz) makes the strip anew.
  void Build(int32_t type, int32_t tabValue);
  // After a deal: the list built again on its tab, the cursor kept on its item, or near its place
  // when the sale took the item's row.
  void RefreshAfterTransaction(bool sellList);
  // The cursor item to the cursor row over `time` (at once for 0 or less).
  void PlaceCursor(float time);
  // The rows widen (780, counts shown) or narrow (650, counts hidden) over `time`.
  void SetExpanded(bool expanded, float time);
  void Update(float dt) override;
  void OnNotify(int32_t kind) override;
  // The strip centred on the window, its right button past its end.
  void LayoutTabs();
  // The tab value shown; 0 (-1 for quartz) without tabs.
  int32_t GetCurrentTabValue() const;
  ListItemBase* GetCursorRow() const { return static_cast<ListItemBase*>(GetCursorItem()); }
  // The screen's common cursor on the cursor row, upright, over `time`.
  void PlaceCommonCursor(float time);

  NormalWindow* owner = nullptr;
  const datatable::ShopInfo* shop = nullptr;
  vrx::Array<const datatable::ShopItem*> offer;
  vrx::ui::Item* cursor = nullptr;
  int32_t listType = 0;
  std::function<void()> onChanged;
  vrx::Tween<float> width;
  vrx::ui::Item* leftGlyph = nullptr;
  vrx::ui::Item* rightGlyph = nullptr;

 private:
  // The candidates of the type for the tab value, unsorted.
  void GatherRows(int32_t type, int32_t tabValue, vrx::Array<ListItemBase*>& out);
  ListItemBase* MakeHeading(int32_t type, int32_t kind) const;
  void BuildTabs(int32_t type, const vrx::Array<ListItemBase*>& sorted, uint32_t headings);
  // The first row from `start` stepping by `step` (wrapping) that is not a heading; `start` when
  // every row is.
  int32_t FindItemRow(int32_t start, int32_t step) const;
  bool IsHeadingRow(int32_t row) const;
  vrx::ui::Item* rowTemplate_ = nullptr;
  vrx::ui::Item* headingTemplate_ = nullptr;
};

}  // namespace tenvo::shop
