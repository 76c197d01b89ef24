// The camp item screen's list: nine tabs (ids 2-10) of the items the party holds or wears, each
// tab's items grouped under a heading per sub-category (18 first) and ordered by their sort
// numbers, with their icon, name, counts, new and recipe marks and, for usable kinds, their effect
// and range icons. Bound to a subtree of the screen's layout ("items", "item_template",
// "separator_template", "cursor" with its "pivot", "scroll_bar", "scroll_arrow", the strip "tab"
// with its "item_template", "l_button", "r_button" and "base", and "window"); it owns its rows and
// tabs, and their layout copies.
#pragma once

#include <cstdint>
#include <functional>

#include "campmenu/item/campmenu_item_menu.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"
#include "ui/list/ui_tab_control.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
}

namespace tenvo::campmenu {

// A row of the list: an item, or a sub-category's heading (no item).
class ItemMenu::ItemBase : public ui::ListMenuItem {
 public:
  virtual const datatable::ItemTableData* GetItemParam() const = 0;
  // The item's id; 0 for a heading.
  virtual uint32_t GetItemId() const = 0;
};

class ItemMenu::NormalItem : public ItemBase {
 public:
  // Takes the row root; `item` is the row's table row.
  NormalItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* item);
  ~NormalItem() override;
  NormalItem(const NormalItem&) = delete;
  NormalItem& operator=(const NormalItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  const datatable::ItemTableData* GetItemParam() const override { return item; }
  uint32_t GetItemId() const override;
  // The item is seen from now on; its new mark goes once the cursor leaves the row.
  void OnFocus() override;
  void OnUnfocus() override;
  // The recipe mark while a recipe of the item is known.
  void UpdateRecipeIcon();
  // The counts: the held and worn total at most the stack ("num"), the held ones for equipment
  // ("no_equip_num").
  void UpdateCounts();
  // What a row's focus does to its item, for every list whose rows hold items (the shop's too).
  static void MarkSeen(const datatable::ItemTableData* item);

  const datatable::ItemTableData* item = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* newIcon = nullptr;
};

class ItemMenu::SeparatorItem : public ItemBase {
 public:
  // Takes the row root.
  SeparatorItem(vrx::ui::Item* rowRoot, int32_t subCategory);
  ~SeparatorItem() override;
  SeparatorItem(const SeparatorItem&) = delete;
  SeparatorItem& operator=(const SeparatorItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  const datatable::ItemTableData* GetItemParam() const override { return nullptr; }
  uint32_t GetItemId() const override { return 0; }

  vrx::ui::Item* root = nullptr;
  int32_t subCategory = 0;
};

class ItemMenu::TabItem : public ui::TabControllItem {
 public:
  static constexpr float kFocusLift = 12.0f;

  // Takes the tab's root.
  TabItem(vrx::ui::Item* tabRoot, int32_t tabId);
  ~TabItem() override;
  TabItem(const TabItem&) = delete;
  TabItem& operator=(const TabItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override;
  void OnUnfocus() override;

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* image = nullptr;
  vmath::Vector3 rest{0.0f, 0.0f, 0.0f};
  int32_t tabId = 0;
};

class ItemMenu::ItemListMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 11;
  static constexpr float kRowPitch = 50.0f;
  static constexpr float kTabPitch = 115.0f;
  static constexpr int32_t kFirstTab = 2;
  static constexpr int32_t kTabCount = 9;
  // The last tab lists nothing.
  static constexpr int32_t kEmptyTab = 10;
  static constexpr float kScrollBarLength = 515.0f;
  static constexpr float kMinThumb = 60.0f;

  // Binds the subtree, makes the strip's nine tabs and the rows of the first.
  ItemListMenu(vrx::ui::Item* listRoot, std::function<void()> onCursorMoved, std::function<void()> onTabChanged);
  ~ItemListMenu() override;

  // The rows of a tab; the cursor on the first row that is not a heading.
  void SetupList(int32_t tabId);
  // The counts of the row showing the item; with `rebuild` and none of it left, the list is built
  // again with the cursor kept near its place.
  void RefreshItem(const datatable::ItemTableData* item, bool rebuild);
  void MoveCursorItem(float seconds);
  void UpdateItemAnimation(vrx::ui::Item* rowItem, float focus, float y, int32_t index) override;
  void OnNotify(int32_t kind) override;
  void SetInputEnable(bool enable) override;
  // The tab shown; kFirstTab without a strip.
  int32_t GetCurrentTabId() const;
  ItemBase* GetCursorRow() const { return static_cast<ItemBase*>(GetCursorItem()); }
  // The point the screen's shared cursor aims at.
  vmath::Vector3 GetCursorPoint() const;

  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* pivot = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;
  vrx::ui::Item* leftButton = nullptr;
  vrx::ui::Item* rightButton = nullptr;
  std::function<void()> onCursorMoved;
  std::function<void()> onTabChanged;

 private:
  // The first row from `start` stepping by `step` (wrapping) that is not a heading; `start` when
  // every row is.
  int32_t FindItemRow(int32_t start, int32_t step) const;
  bool IsHeading(int32_t row) const;
  // The cursor row focused, the cursor placed and the cursor callback told.
  void FinishSetup(int32_t cursorRow);
};

inline constexpr char kMessageItemRowMissing[] = "campmenu: the item list holds no row of item %u";

}  // namespace tenvo::campmenu
