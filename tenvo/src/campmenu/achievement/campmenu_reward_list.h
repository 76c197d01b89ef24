// The achievement page's achievement list: tab 0 everything not completed, tab 1 the achieved
// rows whose reward waits, tab 2 the completed ones; rows grouped under a heading per category
// (none on tab 1), a later tier of a shared counter only once the tier before it is reached. A
// row shows the name, the check mark, the counter as text, gauge and number, and up to two
// rewards. Bound to a clone of the layout's "list_template" ("item_template",
// "separator_template", "cursor" with "pivot", "scroll_bar" with "bar", "scroll_up_arrow" and
// "scroll_down_arrow" with their "arrow", "scroll_area", the strip "tab" with its "item_template",
// "items", "l_button", "r_button" and "page"); it owns its rows and tabs and their copies.
#pragma once

#include <cstdint>
#include <functional>

#include "campmenu/achievement/campmenu_achievement_menu.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_menu.h"
#include "ui/list/ui_tab_control.h"

namespace vrx::ui {
class Item;
}

namespace tenvo::campmenu {

class AchievementMenu::RewardItem : public ui::ListMenuItem {
 public:
  // Takes the row root; `byte` is the row's achievement byte now.
  RewardItem(const datatable::AchievementTableData* row, vrx::ui::Item* rowRoot, uint32_t byte);
  ~RewardItem() override;
  RewardItem(const RewardItem&) = delete;
  RewardItem& operator=(const RewardItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override;
  void OnUnfocus() override;
  // The look of the byte (base, check mark, colours, receive prompt); texts stay.
  void SetState(uint32_t byte);

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* select = nullptr;
  vrx::ui::Item* keyHelp = nullptr;
  const datatable::AchievementTableData* data = nullptr;
  uint32_t byte = 0;
  int32_t ordinal = 0;
  bool focused = false;
  bool completed = false;
  bool achieved = false;
  vmath::Vector3 keyHelpHome{0.0f, 0.0f, 0.0f};
};

// A category heading (mode 0) or the play records' header row (mode 1).
class AchievementMenu::SeparatorItem : public ui::ListMenuItem {
 public:
  static constexpr int32_t kModeCategory = 0;
  static constexpr int32_t kModeRecordHeader = 1;

  SeparatorItem(uint32_t categoryId, vrx::ui::Item* rowRoot, int32_t mode);
  ~SeparatorItem() override;
  SeparatorItem(const SeparatorItem&) = delete;
  SeparatorItem& operator=(const SeparatorItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* contents = nullptr;
};

class AchievementMenu::TabItem : public ui::TabControllItem {
 public:
  static constexpr float kFocusLift = 12.0f;

  TabItem(vrx::ui::Item* tabRoot, int32_t tabIndex);
  ~TabItem() override;
  TabItem(const TabItem&) = delete;
  TabItem& operator=(const TabItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override;
  void OnUnfocus() override;

  vrx::ui::Item* root = nullptr;
  int32_t tabIndex = 0;
  vrx::ui::Item* image = nullptr;
  vmath::Vector3 home{0.0f, 0.0f, 0.0f};
};

class AchievementMenu::RewardListMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 7;
  static constexpr float kRowPitch = 110.0f;
  static constexpr float kTabPitch = 150.0f;
  static constexpr int32_t kTabCount = 3;
  static constexpr int32_t kTabInProgress = 0;
  static constexpr int32_t kTabRewardWaiting = 1;
  static constexpr int32_t kTabCompleted = 2;
  static constexpr float kMinThumb = 60.0f;

  RewardListMenu(vrx::ui::Item* listRoot, std::function<void()> onCursorMoved, std::function<void()> onTabChanged);
  ~RewardListMenu() override;

  // The rows of a tab; the cursor on the first achievement row.
  void BuildList(int32_t tab);
  // Restyles the row of the same save index, or (rebuild) builds the tab again with the focus
  // kept on the same screen row.
  void RefreshRow(const datatable::AchievementTableData* row, bool rebuild);
  void UpdateCursor(float time);
  void UpdatePageCounter();
  vmath::Vector3 GetCursorPivotPosition() const;
  void Update(float dt) override;
  void OnNotify(int32_t kind) override;
  int32_t GetCurrentTab() const;
  // The focused achievement row; null on an empty list or a heading.
  RewardItem* GetCursorRow() const;
  // Rows that are achievements, not headings.
  int32_t CountAchievementRows() const;

  std::function<void()> onCursorMoved;
  std::function<void()> onTabChanged;
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* pivot = nullptr;
  vrx::ui::Item* upArrow = nullptr;
  vrx::ui::Item* downArrow = nullptr;
  vrx::ui::Item* leftButton = nullptr;
  vrx::ui::Item* rightButton = nullptr;

 private:
  void SetupTabs();
  bool IsSeparator(int32_t row) const;
  // The first achievement row from `start` stepping by `step` (wrapping); -1 when none.
  int32_t FindRow(int32_t start, int32_t step) const;
};

// What both lists share: the scroll arrows, the cursor frame and its pivot, the page counter and
// the breathing highlight of the focused row.
namespace achievement_list {

void BindArrows(ui::ListMenuBase& list, vrx::ui::Item* root, vrx::ui::Item*& up, vrx::ui::Item*& down);
void UpdateCursor(ui::ListMenuBase& list, vrx::ui::Item* cursor, vrx::ui::Item* up, vrx::ui::Item* down, float time);
// "current" and "max" of the strip's "page": the ordinal shown and the number of ordinal rows.
void UpdatePageCounter(vrx::ui::Item* root, int32_t current, int32_t max);
vmath::Vector3 PivotPosition(const vrx::ui::Item* cursor, const vrx::ui::Item* pivot);
// The focused row's "select" breathes between 1.0 and 0.4 each second; the others stay at 0.
void PulseHighlight(vrx::ui::Item* select, bool focused);
// The first direct child of the row's scroll bar, set up with the bar's height.
void SetupScrollBar(ui::ListMenuBase& list, vrx::ui::Item* root);
// A text's colour and shadow colour (0..255 components), at once; nothing for other kinds.
void SetTextColors(vrx::ui::Item* item, ui::Rgb text, ui::Rgb shadow);

}  // namespace achievement_list

}  // namespace tenvo::campmenu
