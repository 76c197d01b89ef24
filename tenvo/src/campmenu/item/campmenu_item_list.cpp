/*
 * Builds the tabbed item list of the item page from the item table and the save data. Choosing a
 * tab leads through OnNotify to SetupList, which collects the tab's held or worn items, sorts
 * them, puts headings between the sub-categories and hands over to FinishSetup for the scroll bar,
 * the cursor and the page's callback. Rows read their counts and flags from the managers when
 * built, so a changed item needs RefreshItem, which updates its row or rebuilds the tab once none
 * is left. Headings share the row array with the items, and code that places the cursor has to
 * step past them.
 */
#include "campmenu/item/campmenu_item_list.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "campmenu/hub/campmenu_list_ops.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kCurrentParty = -1;
// Bit 16 of a table row's `letters`; SetupList leaves out rows that have it.
constexpr uint32_t kNotListed = 0x10000;
constexpr int32_t kSeCursor = 10002;
constexpr int32_t kSeTab = 10004;
constexpr float kCursorSeconds = 0.1f;
constexpr int32_t kArrowMotion = 2;
constexpr int32_t kLeftButtonMotion = 5;
constexpr int32_t kRightButtonMotion = 6;
constexpr int32_t kButtonBlink = 1;
constexpr float kButtonGap = 37.0f;
constexpr float kBaseMargin = 220.0f;
// Quartz (sub-category 18) leads every tab.
constexpr int32_t kQuartzKind = 18;
// Lower than the sub-categories named here, so an ascending sort puts quartz first: kinds 1, 8 and
// 18 come out as 18, 1, 8.
constexpr int32_t kQuartzSortKind = -82;

// These kinds get the effect and range columns, in the rows and in their headings alike.
bool IsUsableKind(int32_t kind) { return (kind >= 1 && kind <= 4) || kind == 30; }
// These kinds get the extra column for pieces held but not worn.
bool IsEquipKind(int32_t kind) { return (kind >= 8 && kind <= 11) || (kind >= 20 && kind <= 26); }
int32_t SortKind(int32_t kind) { return kind == kQuartzKind ? kQuartzSortKind : kind; }

const datatable::ItemTable* Items() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetItemTable() : nullptr;
}

uint32_t Held(uint32_t id) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetItemCount(id) : 0;
}

uint32_t Worn(const datatable::ItemTableData& item) {
  const item::Manager* items = item::Manager::GetInstance();
  return items != nullptr ? items->CountEquippedInParty(kCurrentParty, &item) : 0;
}

// Without a save manager an item counts as unseen, so its row shows the new icon.
bool IsSeen(uint32_t id) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && save->IsItemSeen(id);
}

}  // namespace

// ---- Item rows ----

ItemMenu::NormalItem::NormalItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* row)
    : item(row), root(rowRoot) {
  if (root == nullptr || item == nullptr) return;
  root->SetHidden(false);
  const item::Manager* items = item::Manager::GetInstance();
  ui::SetItemIcon(ui::FindChildItem(root, "item_icon"), items != nullptr ? items->GetIconId(item) : 0);
  vrx::ui::Item* name = ui::FindChildItem(root, "name");
  ui::SetItemText(name, item->name);
  const int32_t kind = item->subCategory;
  // The name is narrowed to leave room for the kind's extra columns: effect and range icons for
  // usable items, the unworn count for equipment, and none for the rest, which get the widest
  // name.
  if (IsUsableKind(kind)) {
    ui::ResizeItem(name, 470.0f, 40.0f);
  } else if (IsEquipKind(kind)) {
    ui::ResizeItem(name, 530.0f, 40.0f);
  } else {
    ui::ResizeItem(name, 620.0f, 0.0f);
  }
  newIcon = ui::FindChildItem(root, "new_icon");
  ui::ShowItem(newIcon, !IsSeen(item->id));
  UpdateRecipeIcon();
  const datatable::ItemTable* table = Items();
  // Only usable kinds are looked up, so other rows hide both icons; a usable item without a skill
  // hides them too.
  const datatable::SkillParam* skill = table != nullptr && IsUsableKind(kind) ? table->FindItemSkill(item->id) : nullptr;
  vrx::ui::Item* effect = ui::FindChildItem(root, "effect");
  vrx::ui::Item* range = ui::FindChildItem(root, "range");
  ui::ShowItem(effect, skill != nullptr);
  ui::ShowItem(range, skill != nullptr);
  if (skill != nullptr) {
    ui::SetItemIcon(effect, skill->icon);
    ui::SetItemIcon(range, skill->GetRangeIconId());
  }
  UpdateCounts();
}

ItemMenu::NormalItem::~NormalItem() { ui::DeleteItem(root); }

uint32_t ItemMenu::NormalItem::GetItemId() const { return item != nullptr ? item->id : 0; }

void ItemMenu::NormalItem::MarkSeen(const datatable::ItemTableData* item) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr && item != nullptr) save->SetItemSeen(item->id);
}

// Only the save flag changes here. The new icon stays visible while the row has the focus and goes
// when OnUnfocus reads the flag again.
void ItemMenu::NormalItem::OnFocus() { MarkSeen(item); }

void ItemMenu::NormalItem::OnUnfocus() {
  if (newIcon != nullptr && item != nullptr) ui::ShowItem(newIcon, !IsSeen(item->id));
}

void ItemMenu::NormalItem::UpdateRecipeIcon() {
  vrx::ui::Item* recipe = ui::FindChildItem(root, "recipe_icon");
  const item::Manager* items = item::Manager::GetInstance();
  const bool known = item != nullptr && items != nullptr && items->GetCookItemFlag(static_cast<int32_t>(item->id));
  ui::ShowItem(recipe, known);
  ui::SetItemAlpha(recipe, known ? 1.0f : 0.0f);
}

// Shows the held count by itself for equipment, and held plus worn, capped at the stack limit, for
// every item. With 98 held, 3 worn and a limit of 99, the two numbers are 98 and 99. The sum is
// made in 64 bits so it cannot wrap before the cap.
void ItemMenu::NormalItem::UpdateCounts() {
  if (item == nullptr) return;
  const uint64_t owned = Held(item->id);
  const uint64_t total = std::min<uint64_t>(item->stackLimit, owned + Worn(*item));
  vrx::ui::Item* spare = ui::FindChildItem(root, "no_equip_num");
  ui::ShowItem(spare, IsEquipKind(item->subCategory));
  ui::SetItemNumber(spare, static_cast<int64_t>(owned));
  vrx::ui::Item* num = ui::FindChildItem(root, "num");
  ui::ShowItem(num, true);
  ui::SetItemNumber(num, static_cast<int64_t>(total));
}

// ---- Headings ----

ItemMenu::SeparatorItem::SeparatorItem(vrx::ui::Item* rowRoot, int32_t kind) : root(rowRoot), subCategory(kind) {
  if (root == nullptr) return;
  root->SetHidden(false);
  const datatable::ItemTable* table = Items();
  // A kind without a table row still gets its heading, with an empty name.
  const datatable::ItemKindParam2* row = table != nullptr ? table->FindKindParam(kind) : nullptr;
  // Names are set as text, never as a format.
  ui::SetItemText(ui::FindChildItem(root, "name"), row != nullptr ? row->text : "");
  ui::ShowItem(ui::FindChildItem(root, "effect"), IsUsableKind(kind));
  ui::ShowItem(ui::FindChildItem(root, "range"), IsUsableKind(kind));
  ui::ShowItem(ui::FindChildItem(root, "no_equip"), IsEquipKind(kind));
}

ItemMenu::SeparatorItem::~SeparatorItem() { ui::DeleteItem(root); }

// ---- Tabs ----

ItemMenu::TabItem::TabItem(vrx::ui::Item* tabRoot, int32_t id) : root(tabRoot), tabId(id) {
  if (root == nullptr) return;
  root->SetHidden(false);
  image = ui::FindChildItem(root, "image");
  if (image == nullptr) return;
  // The rest position has to be read before the first ShowTabImage call, since every later focus
  // change is given it as the base to place the image from.
  rest = image->translation.current;
  ShowTabImage(image, rest, false, static_cast<float>(tabId - 2), kFocusLift);
}

ItemMenu::TabItem::~TabItem() { ui::DeleteItem(root); }

void ItemMenu::TabItem::OnFocus() { ShowTabImage(image, rest, true, static_cast<float>(tabId - 2), kFocusLift); }

void ItemMenu::TabItem::OnUnfocus() { ShowTabImage(image, rest, false, static_cast<float>(tabId - 2), kFocusLift); }

// ---- The list ----

ItemMenu::ItemListMenu::ItemListMenu(vrx::ui::Item* listRoot, std::function<void()> cursorMoved,
                                     std::function<void()> tabChanged) {
  cursor = ui::FindChildItem(listRoot, "cursor");
  pivot = ui::FindChildItem(cursor, "pivot");
  scrollArrow = ui::FindChildItem(listRoot, "scroll_arrow");
  if (vrx::ui::Item* arrow = ui::FindChildItem(scrollArrow, "arrow")) arrow->AddPlugin(new ui::plugin::CursorMotion(kArrowMotion));
  ui::ShowItem(scrollArrow, false);
  // The base class is named because this class has its own SetupList, which takes a tab id and
  // fills the rows.
  ListMenuBase::SetupList(listRoot, kVisibleRows, kRowPitch);
  topMargin = 1;
  bottomMargin = 1;
  vrx::ui::Item* tabRoot = ui::FindChildItem(listRoot, "tab");
  if (ui::TabControll* strip = SetupTabControll(tabRoot, kTabPitch)) {
    strip->tabFlags |= ui::TabControll::kTabClick;
    vrx::ui::Item* tabTemplate = ui::FindChildItem(tabRoot, "item_template");
    for (int32_t i = 0; i < kTabCount; ++i) {
      vrx::ui::Item* copy = ui::CloneShownItem(tabTemplate);
      // A tab that could not be copied is skipped, so a strip index need not equal the tab id
      // minus kFirstTab; GetCurrentTabId therefore reads the id from the tab itself.
      if (copy == nullptr) continue;
      strip->AddItem(new TabItem(copy, kFirstTab + i));
    }
    // The index is written directly, so the first tab's OnFocus has to be called by hand.
    strip->currentTab = 0;
    if (!strip->tabs.IsEmpty()) strip->tabs[0]->OnFocus();
    // Centres the strip on its root. For a total width of 800, half is 400: the tabs start at
    // -400, the buttons sit at -437 and 437, and the base becomes 1020 wide.
    const float half = strip->GetTotalWidth() * 0.5f;
    if (strip->tabHolder != nullptr) strip->tabHolder->translation.Set(vmath::Vector3(-half, 0.0f, 0.0f));
    leftButton = ui::FindChildItem(tabRoot, "l_button");
    rightButton = ui::FindChildItem(tabRoot, "r_button");
    if (leftButton != nullptr) {
      leftButton->AddPlugin(new ui::plugin::CursorMotion(kLeftButtonMotion));
      leftButton->AddPlugin(new ui::plugin::BlinkColor(kButtonBlink, false));
    }
    if (rightButton != nullptr) {
      rightButton->AddPlugin(new ui::plugin::CursorMotion(kRightButtonMotion));
      rightButton->AddPlugin(new ui::plugin::BlinkColor(kButtonBlink, false));
    }
    ui::PlaceItemX(leftButton, -half - kButtonGap);
    ui::PlaceItemX(rightButton, half + kButtonGap);
    ui::ResizeItem(ui::FindChildItem(tabRoot, "base"), 2.0f * half + kBaseMargin, -1.0f);
  }
  // The first fill runs before the callbacks are stored, so the owner is not called back while
  // this constructor is still running.
  SetupList(GetCurrentTabId());
  onCursorMoved = std::move(cursorMoved);
  onTabChanged = std::move(tabChanged);
  if (tabControll != nullptr) {
    // Both buttons stay null without a strip or when the layout lacks them. The input state is
    // applied again, unchanged, after they are set.
    tabControll->prevButtonItem = leftButton;
    tabControll->nextButtonItem = rightButton;
    tabControll->SetInputEnable(tabControll->inputEnabled);
  }
  SetMouseWheelItem(ui::FindChildItem(listRoot, "window"));
  BindScrollArrow(scrollArrow);
}

ItemMenu::ItemListMenu::~ItemListMenu() {
  ClearItems();
  onCursorMoved = nullptr;
  onTabChanged = nullptr;
}

// Answers the first tab when there is no strip or its index is out of range, so callers always get
// an id they can pass to SetupList.
int32_t ItemMenu::ItemListMenu::GetCurrentTabId() const {
  if (tabControll == nullptr) return kFirstTab;
  const int32_t current = tabControll->currentTab;
  if (current < 0 || current >= static_cast<int32_t>(tabControll->tabs.GetCount())) return kFirstTab;
  return static_cast<TabItem*>(tabControll->tabs[static_cast<uint64_t>(current)])->tabId;
}

// Replaces all rows, so row pointers kept from before are dead afterwards. The empty tab and a
// missing item table still go through FinishSetup, so the page hears about an empty list as well.
void ItemMenu::ItemListMenu::SetupList(int32_t tabId) {
  ClearItems();
  const datatable::ItemTable* table = Items();
  if (tabId == kEmptyTab || table == nullptr) {
    FinishSetup(0);
    return;
  }
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "item_template");
  vrx::ui::Item* headingTemplate = ui::FindChildItem(root, "separator_template");
  std::vector<const datatable::ItemTableData*> taken;
  for (uint32_t i = 0; i < table->GetItemCount(); ++i) {
    const datatable::ItemTableData& row = table->GetItem(i);
    if (table->GetItemTab(row.id) != tabId || (row.letters & kNotListed) != 0) continue;
    // An item whose last piece is worn has a held count of 0 but still belongs in the list.
    if (Held(row.id) == 0 && Worn(row) == 0) continue;
    taken.push_back(&row);
  }
  // Both orders keep equal keys in table order, so every build lists alike.
  std::stable_sort(taken.begin(), taken.end(), [](const auto* a, const auto* b) { return a->sortKey < b->sortKey; });
  // The second sort decides the groups, and being stable it keeps the sortKey order inside each.
  // Kind and key pairs (8, 5), (18, 9), (8, 2) become (8, 2), (8, 5), (18, 9) after the first sort
  // and (18, 9), (8, 2), (8, 5) after this one.
  std::stable_sort(taken.begin(), taken.end(),
                   [](const auto* a, const auto* b) { return SortKind(a->subCategory) < SortKind(b->subCategory); });
  // A heading where the sub-category changes; sub-category 0 has none.
  int32_t previous = 0;
  for (const datatable::ItemTableData* row : taken) {
    if (row->subCategory != previous && row->subCategory != 0) {
      auto* heading = new SeparatorItem(ui::CloneShownItem(headingTemplate), row->subCategory);
      heading->flags |= ui::ListMenuItem::kFlagSkipped;
      heading->Refresh();
      AddItem(heading);
    }
    previous = row->subCategory;
    AddItem(new NormalItem(ui::CloneShownItem(rowTemplate), row));
  }
  // Row 0 is normally a heading, so the cursor starts on the first item below it, usually row 1.
  FinishSetup(FindItemRow(0, 1));
}

// Common end of every fill. The cursor is placed without animation, the focused row gets OnFocus,
// which marks its item as seen, and the callback comes last so that the page reads a finished
// list.
void ItemMenu::ItemListMenu::FinishSetup(int32_t cursorRow) {
  if (vrx::ui::Item* bar = ui::FindChildItem(root, "scroll_bar")) {
    const vmath::Vector3 at = bar->translation.current;
    SetupScrollBar(bar, at.x, at.y, kScrollBarLength, kMinThumb);
  }
  topMargin = 1;
  bottomMargin = 1;
  SetCursorIndex(cursorRow, 0, false);
  MoveCursorItem(0.0f);
  if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  if (onCursorMoved) onCursorMoved();
}

// A row without an item parameter is a heading. An index outside the list answers false, so false
// alone does not prove that an item row is there.
bool ItemMenu::ItemListMenu::IsHeading(int32_t row) const {
  return row >= 0 && row < GetRowCount() && static_cast<ItemBase*>(rows[static_cast<uint64_t>(row)])->GetItemParam() == nullptr;
}

// Walks from `start`, clamped into the list, by `step` and wraps at both ends: with 5 rows, step
// -1 from row 0 gives (0 - 1 + 5) % 5 = 4. It looks at no more than `count` rows and answers
// `start` unchanged when the list is empty or holds only headings.
int32_t ItemMenu::ItemListMenu::FindItemRow(int32_t start, int32_t step) const {
  const int32_t count = GetRowCount();
  if (count == 0) return start;
  int32_t row = std::clamp(start, 0, count - 1);
  for (int32_t i = 0; i < count; ++i) {
    if (!IsHeading(row)) return row;
    row = (row + step + count) % count;
  }
  return start;
}

void ItemMenu::ItemListMenu::MoveCursorItem(float seconds) {
  campmenu::MoveCursorItem(*this, ListShape::kCandidate, cursor, scrollArrow, seconds);
}

vmath::Vector3 ItemMenu::ItemListMenu::GetCursorPoint() const { return GetPivotListCursorPoint(cursor); }

// Uses the animation hook just to keep the recipe icon current; the item and the positions passed
// in are ignored. Headings have no such icon, and the check must come before the cast to
// NormalItem.
void ItemMenu::ItemListMenu::UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t index) {
  if (index < 0 || index >= GetRowCount()) return;
  auto* row = static_cast<ItemBase*>(rows[static_cast<uint64_t>(index)]);
  if (row->GetItemParam() != nullptr) static_cast<NormalItem*>(row)->UpdateRecipeIcon();
}

void ItemMenu::ItemListMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) {
    MoveCursorItem(kCursorSeconds);
    if (onCursorMoved) onCursorMoved();
    sound::PlaySE(kSeCursor);
  } else if (kind == kNotifyTabChanged) {
    // The rebuild already runs onCursorMoved through FinishSetup, so the page hears of the new
    // cursor row before it hears of the tab change.
    SetupList(GetCurrentTabId());
    if (onTabChanged) onTabChanged();
    sound::PlaySE(kSeTab);
  }
}

void ItemMenu::ItemListMenu::SetInputEnable(bool enable) {
  ListMenuBase::SetInputEnable(enable);
  ui::SetMouseInputEnabled(scrollArrow, enable);
}

// Brings one item's row up to date after its count changed. The list is rebuilt only when nothing
// is held or worn any more and `rebuild` is set; otherwise the row stays, if need be with a count
// of 0. An item not in the current tab is only logged.
void ItemMenu::ItemListMenu::RefreshItem(const datatable::ItemTableData* item, bool rebuild) {
  if (item == nullptr) return;
  NormalItem* found = nullptr;
  for (ui::ListMenuItem* row : rows) {
    auto* base = static_cast<ItemBase*>(row);
    if (base->GetItemParam() != nullptr && base->GetItemId() == item->id) found = static_cast<NormalItem*>(base);
  }
  if (found == nullptr) {
    VRX_LOG(2, kMessageItemRowMissing, item->id);
    return;
  }
  found->UpdateRecipeIcon();
  found->UpdateCounts();
  const uint64_t total = std::min<uint64_t>(item->stackLimit, uint64_t{Held(item->id)} + Worn(*item));
  if (total > 0 || !rebuild) return;
  // Positions are saved as numbers because SetupList deletes the rows, `found` among them, and
  // puts the cursor back at the top.
  const int32_t cursorRow = cursorIndex;
  const int32_t top = topIndex;
  // True when the window shows the end of the list, for example top 10 with 20 rows of which 10
  // are visible.
  const bool lastPage = top == GetRowCount() - visibleRows;
  // The rebuild tells the screen at its end, once the cursor found its row again.
  std::function<void()> moved = std::move(onCursorMoved);
  // Cleared explicitly, since a moved-from std::function has no specified content and FinishSetup
  // would call whatever is left in it.
  onCursorMoved = nullptr;
  SetupList(GetCurrentTabId());
  onCursorMoved = std::move(moved);
  const int32_t count = GetRowCount();
  if (count > 0) {
    if (lastPage && count >= visibleRows) {
      // At the end of the list the window moves up with the cursor so the cursor keeps its screen
      // line: with 10 visible rows, cursor 15 and top 10 of 20 become 14 and 9 of 19.
      SetCursorIndex(cursorRow - 1, count - visibleRows, false);
      if (IsHeading(cursorIndex)) {
        int32_t next = FindItemRow(cursorRow, -1);
        if (IsHeading(next)) next = FindItemRow(next, 1);
        SetCursorIndex(next, top, false);
      }
    } else {
      // Elsewhere the cursor keeps its index, which now holds the row that followed the removed
      // one: after row 3 goes, the old row 4 is under the cursor.
      SetCursorIndex(cursorRow, top, false);
      if (IsHeading(cursorIndex)) {
        int32_t next = FindItemRow(cursorRow, 1);
        if (IsHeading(next)) next = FindItemRow(next, -1);
        // Stepping down past a heading moves the cursor one row, so a scrolled window moves one
        // row too: cursor 7 with top 2 becomes 8 with top 3. A window at the very top stays there.
        SetCursorIndex(next, top > 0 ? top + 1 : top, false);
      }
    }
    // The focus given during the rebuild went to the first item row, so the restored row needs its
    // own OnFocus before the page is told.
    if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
    MoveCursorItem(0.0f);
    if (onCursorMoved) onCursorMoved();
  }
  Update(0.0f);
}

}  // namespace tenvo::campmenu
