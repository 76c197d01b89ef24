/*
 * Builds and runs a scrolling list of achievements from the achievement table and the save bytes,
 * and holds the cursor, arrow, counter and highlight helpers that a second list shares. BuildList
 * filters and sorts the table rows for one tab, clones a template per row and puts the cursor on
 * the first achievement. Base class notifications arrive in OnNotify, which moves the cursor
 * frame, rewrites the page counter and calls the screen's callbacks. RefreshRow brings a changed
 * save byte into view, by restyling one row or by rebuilding the tab. Each row keeps a pointer
 * into the table, so the table has to stay loaded while the list exists.
 */
#include "campmenu/achievement/campmenu_reward_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "achievement/achievement_manager.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_list_ops.h"
#include "core/math/vrx_tween.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "item/item_manager.h"
#include "item/item_tables.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_item_size.h"
#include "ui/panels/ui_gauge.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kRewardListSeCursor = 10002;
constexpr int32_t kRewardListSeTab = 10004;
constexpr int32_t kRewardListArrowMotion = 2;
constexpr int32_t kRewardListLeftButtonMotion = 5;
constexpr int32_t kRewardListRightButtonMotion = 6;
constexpr int32_t kRewardListButtonBlink = 1;
constexpr float kRewardListButtonGap = 40.0f;
// PulseHighlight compares the alpha with this value exactly. OnFocus sets the same 1.0, which is
// why the first step after focusing goes down and not up.
constexpr float kRewardListPulseHigh = 1.0f;
constexpr float kRewardListPulseLow = 0.4f;
constexpr float kRewardListPulseSeconds = 1.0f;
constexpr float kRewardListKeyHelpSlide = 50.0f;
constexpr float kRewardListKeyHelpSeconds = 0.15f;
// The counter of work 84 is kept in tenths.
constexpr int32_t kRewardListTenthsWork = 84;
// Together with the next bit this gives the states used below: 0 is still open, 1 is achieved with
// the reward waiting, 3 is achieved and received, which counts as completed.
constexpr uint32_t kRewardListAchieved = 0x1;
constexpr uint32_t kRewardListReceived = 0x2;
constexpr float kRewardListDigitWidth = 17.0f;
constexpr float kRewardListRewardBoxWidth = 240.0f;
constexpr float kRewardListRewardBoxHeight = 39.0f;
constexpr float kRewardListRewardNameScale = 0.3f;

// Light text belongs to the "black" base of a completed row, dark text to the "white" base of the
// others; SetState switches the base and these colours together.
constexpr ui::Rgb kRewardListCompletedText{204, 204, 204};
constexpr ui::Rgb kRewardListCompletedShadow{0, 0, 0};
constexpr ui::Rgb kRewardListOpenText{48, 48, 48};
constexpr ui::Rgb kRewardListOpenShadow{156, 146, 136};

// Null while the table manager does not exist; callers then count zero rows and build an empty
// list or leave a heading's text alone.
const datatable::AchievementTable* RewardListAchievements() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetAchievementTable() : nullptr;
}

// Without save data each achievement reads as 0, so it counts as open.
uint32_t RewardListByteOf(uint32_t saveIndex) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // The save data logs an index past its bytes and reads it as 0.
  return save != nullptr ? save->GetAchievementFlags(saveIndex) : 0u;
}

// Does no range check of its own: callers keep i below the slot's row count. BuildList stores the
// address of the returned row in its RewardItem.
const datatable::AchievementTableData& RewardListRowAt(const datatable::AchievementTable& table, uint32_t i) {
  return table.SlotRow<datatable::AchievementTableData>(datatable::AchievementTable::kAchievement, i);
}

// Without the achievement manager no row counts as visible, so the list stays empty.
bool RewardListIsVisible(const datatable::AchievementTableData& row) {
  const achievement::Manager* manager = achievement::Manager::GetInstance();
  return manager != nullptr && manager->IsRowVisible(row);
}

int32_t RewardListReadCounter(int32_t work) {
  // Only the script's global works exist; the store logs a number past them and reads work 0.
  return achievement::ReadWork(work);
}

// Fills one reward block with icon, name and count. Id 0 and an id the item table does not know
// both hide the whole block, so a caller passes 0 to say "no reward here".
void RewardListSetRewardBlock(vrx::ui::Item* block, uint32_t itemId, int32_t count) {
  const datatable::ItemTableData* item = itemId != 0 ? item::Tables::FindItem(itemId) : nullptr;
  ui::ShowItem(block, item != nullptr);
  if (item == nullptr) return;
  const item::Manager* items = item::Manager::GetInstance();
  ui::SetItemIcon(ui::FindItemBelow(block, "icon"), items != nullptr ? items->GetIconId(item) : 0);
  vrx::ui::Item* name = ui::FindItemBelow(block, "text");
  ui::SetItemText(name, item->name);
  if (vrx::ui::Text* text = ui::AsText(name)) text->minLineScale = kRewardListRewardNameScale;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%d", count);
  vrx::ui::Item* num = ui::FindItemBelow(block, "num");
  ui::SetItemText(num, digits);
  // The count takes 17 units per character, for four characters at most, and the name gets the
  // rest of the 240. A count of 25 gives 34 and 206; 12345 is held at 68 and leaves 172.
  const float width = static_cast<float>(std::min<size_t>(std::strlen(digits), 4)) * kRewardListDigitWidth;
  ui::ResizeItem(num, width, kRewardListRewardBoxHeight);
  ui::ResizeItem(name, kRewardListRewardBoxWidth - width, kRewardListRewardBoxHeight);
}

}  // namespace

// ---- Shared by both lists ----

namespace achievement_list {

void SetTextColors(vrx::ui::Item* item, ui::Rgb text, ui::Rgb shadow) {
  vrx::ui::Text* label = ui::AsText(item);
  if (label == nullptr) return;
  label->SetTextColor(text.r / 255.0f, text.g / 255.0f, text.b / 255.0f);
  label->shadowColor[0] = shadow.r / 255.0f;
  label->shadowColor[1] = shadow.g / 255.0f;
  label->shadowColor[2] = shadow.b / 255.0f;
}

// Writes the two arrow items back through up and down, for later UpdateCursor calls. The callbacks
// keep a raw pointer to the list, so the list must outlive them or they must be gone before it is.
void BindArrows(ui::ListMenuBase& list, vrx::ui::Item* root, vrx::ui::Item*& up, vrx::ui::Item*& down) {
  up = ui::FindItemBelow(root, "scroll_up_arrow");
  down = ui::FindItemBelow(root, "scroll_down_arrow");
  for (vrx::ui::Item* arrow : {up, down}) {
    if (vrx::ui::Item* image = ui::FindChildItem(arrow, "arrow")) image->AddPlugin(new ui::plugin::CursorMotion(kRewardListArrowMotion));
  }
  ui::ListMenuBase* owner = &list;
  auto bind = [owner](vrx::ui::Item* arrow, int32_t step) {
    if (arrow == nullptr || arrow->mouseControl == nullptr) return;
    arrow->mouseControl->callback = [owner, step](vrx::ui::Item*, vrx::ui::MouseAction action, const void*) {
      // The callback does not scroll by itself. It leaves the step in the list, -1 for up and 1
      // for down, and ignores mouse actions without the press pulse.
      if ((action & vrx::ui::kMousePressPulse) != 0) owner->arrowScrollSteps = step;
    };
  };
  bind(up, -1);
  bind(down, 1);
}

// Moves the frame to the focused row's height and shows the arrows that still have somewhere to
// go. Only y changes; x and z stay as the layout has them. A time of zero or less jumps at once, a
// longer one eases there.
void UpdateCursor(ui::ListMenuBase& list, vrx::ui::Item* cursor, vrx::ui::Item* up, vrx::ui::Item* down, float time) {
  if (cursor != nullptr) {
    const vmath::Vector3 at = cursor->translation.current;
    const vmath::Vector3 to(at.x, list.GetCursorOffsetY(), at.z);
    if (time <= 0.0f) {
      cursor->translation.Set(to);
    } else {
      cursor->StartTranslation(to, time, vrx::kEasingQuadraticOut);
    }
  }
  // The number of steps the list can scroll. With 10 rows and 7 visible it is 3: top 0 shows only
  // the down arrow, top 1 shows both, top 3 only the up arrow. When all rows fit, the early return
  // also keeps the division below from dividing by zero.
  const int32_t overflow = list.GetRowCount() - list.visibleRows;
  if (overflow <= 0) {
    ui::ShowItem(up, false);
    ui::ShowItem(down, false);
    return;
  }
  const float r = static_cast<float>(list.topIndex) / static_cast<float>(overflow);
  ui::ShowItem(down, r < 1.0f);
  ui::ShowItem(up, r > 0.0f && r <= 1.0f);
}

void UpdatePageCounter(vrx::ui::Item* root, int32_t current, int32_t max) {
  vrx::ui::Item* page = ui::FindItemBelow(ui::FindItemBelow(root, "tab"), "page");
  vrx::ui::Item* currentItem = ui::FindItemBelow(page, "current");
  vrx::ui::Item* maxItem = ui::FindItemBelow(page, "max");
  // Both numbers are written or neither, so a layout with only one of the two items keeps its own
  // text.
  if (currentItem == nullptr || maxItem == nullptr) return;
  char text[256];
  std::snprintf(text, sizeof text, "%d", current);
  ui::SetItemText(currentItem, text);
  std::snprintf(text, sizeof text, "%d", max);
  ui::SetItemText(maxItem, text);
}

vmath::Vector3 PivotPosition(const vrx::ui::Item* cursor, const vrx::ui::Item* pivot) {
  if (cursor == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  // Where the pivot sits once the cursor has arrived; the frame is neither scaled nor turned.
  const vmath::Vector3 end = cursor->translation.target;
  return pivot != nullptr ? end + pivot->translation.current : end;
}

// Meant to be called on every update: it does nothing until the running fade has ended, then
// starts the next one. A focused row at 1.0 fades to 0.4 and from there back to 1.0, one second
// each way; a row without focus goes to 0.
void PulseHighlight(vrx::ui::Item* select, bool focused) {
  if (select == nullptr || !select->alpha.IsFinished()) return;
  const float alpha = select->alpha.current;
  const float to = focused ? (alpha != kRewardListPulseHigh ? kRewardListPulseHigh : kRewardListPulseLow) : 0.0f;
  select->alpha.Start(to, kRewardListPulseSeconds, vrx::kEasingCosineInOut);
}

void SetupScrollBar(ui::ListMenuBase& list, vrx::ui::Item* root) {
  vrx::ui::Item* bar = ui::FindItemBelow(root, "scroll_bar");
  vrx::ui::Item* track = ui::FindItemBelow(bar, "bar");
  if (track == nullptr) return;
  // The bar is read only after its track was found below it. Its layout position is handed on as
  // it is, and both lists share the smallest thumb size of the reward list.
  const vmath::Vector3 at = bar->translation.current;
  list.SetupScrollBar(bar, at.x, at.y, ui::GetItemHeight(track), AchievementMenu::RewardListMenu::kMinThumb);
}

}  // namespace achievement_list

// ---- The reward rule ----

AchievementMenu::Reward AchievementMenu::ChooseReward(const datatable::AchievementTableData& row) {
  // The alternative replaces the main reward only if the row has one and the main item was already
  // collected. With item 500 x1 and alternative 600 x3, a player holding 500 gets 600 x3, others
  // get 500 x1. Without the manager nothing counts as held, so the main reward is chosen.
  const achievement::Manager* manager = achievement::Manager::GetInstance();
  const bool held = manager != nullptr && manager->HasCollectedItem(row.rewardItem);
  Reward reward;
  if (row.rewardAltItem != 0 && held) {
    reward.item = row.rewardAltItem;
    reward.count = row.rewardAltCount;
  } else {
    reward.item = row.rewardItem;
    reward.count = row.rewardCount;
  }
  // The second reward goes with the main one only. The test compares item and count, not the
  // branch taken, so an alternative equal to the main reward in both still brings the second.
  reward.withSecond = reward.item == row.rewardItem && reward.count == row.rewardCount;
  return reward;
}

// ---- Achievement rows ----

AchievementMenu::RewardItem::RewardItem(const datatable::AchievementTableData* row, vrx::ui::Item* rowRoot, uint32_t state)
    : root(rowRoot), data(row), byte(state) {
  if (root == nullptr || data == nullptr) return;
  root->SetHidden(false);
  select = ui::FindItemBelow(root, "select");
  keyHelp = ui::FindItemBelow(root, "key_help");
  SetState(state);
  ui::SetItemText(ui::FindChildItem(root, "text"), data->name);
  // The counter, shown no higher than the work's top.
  const int32_t shown = std::min(RewardListReadCounter(data->work), data->maximum);
  char current[32];
  char target[32];
  // Counter and threshold are divided only for display; the cap by the maximum has already
  // happened in raw units. A raw 125 against a threshold of 200 shows as 12.5 and 20.0.
  if (data->work == kRewardListTenthsWork) {
    std::snprintf(current, sizeof current, "%.1f", shown / 10.0);
    std::snprintf(target, sizeof target, "%.1f", data->threshold / 10.0);
  } else {
    std::snprintf(current, sizeof current, "%d", shown);
    std::snprintf(target, sizeof target, "%d", data->threshold);
  }
  vrx::ui::Item* complete = ui::FindItemBelow(root, "complete");
  char condition[256];
  // The template comes from the text table: only the two strings reach it.
  vrx::SafeFormat(condition, sizeof condition, item::Tables::Text("TXT_CAMP_ACHIEVEMENT_VALUE"), {current, target});
  ui::SetItemText(ui::FindItemBelow(complete, "condition"), condition);
  ui::HPGauge gauge;
  gauge.root = complete;
  gauge.bar = ui::AsSprite(ui::FindItemBelow(complete, "gauge"));
  gauge.number = ui::AsNumber(ui::FindItemBelow(complete, "num"));
  gauge.lowThreshold = -1.0f;
  gauge.SetMax(static_cast<float>(data->threshold));
  // A zero threshold gives the gauge no range to fill, so no value is set.
  if (data->threshold != 0) {
    // The bar stops at the threshold although the text may go past it: a counter of 130 with a
    // maximum of 200 and a threshold of 100 reads 130 in the text and fills the bar to 100.
    const float value = static_cast<float>(std::min(shown, data->threshold));
    gauge.SetValue(value, 0.0f);
    gauge.displayed = value;
    gauge.Update();
  }
  const Reward reward = ChooseReward(*data);
  RewardListSetRewardBlock(ui::FindItemBelow(root, "reward0"), reward.item, reward.count);
  // Passing id 0 hides the second block when the alternative reward was chosen.
  RewardListSetRewardBlock(ui::FindItemBelow(root, "reward1"), reward.withSecond ? data->rewardItem2 : 0u, data->rewardCount2);
  SetState(state);
  ui::SetItemAlpha(select, 0.0f);
  // Must be taken before the first slide, while the prompt still sits where the layout put it.
  // OnFocus starts its slide relative to this point and OnUnfocus returns the prompt to it.
  if (keyHelp != nullptr) keyHelpHome = keyHelp->translation.current;
  // SetState has just shown the prompt if a reward waits; a new row hides it again until OnFocus.
  ui::ShowItem(keyHelp, false);
  ui::SetItemAlpha(keyHelp, 0.0f);
  ui::PlaceItem(keyHelp, keyHelpHome);
}

// The row owns its cloned item from construction on, so whoever created the clone must not delete
// it as well.
AchievementMenu::RewardItem::~RewardItem() { ui::DeleteItem(root); }

// Derives the flags and the whole look from the byte, so it can be called again when the byte
// changes. Other bits are kept in byte but do not affect the look.
void AchievementMenu::RewardItem::SetState(uint32_t state) {
  byte = state;
  completed = (state & (kRewardListAchieved | kRewardListReceived)) == (kRewardListAchieved | kRewardListReceived);
  achieved = (state & kRewardListAchieved) != 0;
  vrx::ui::Item* base = ui::FindChildItem(root, "base");
  ui::ShowItem(ui::FindChildItem(base, "white"), !completed);
  ui::ShowItem(ui::FindChildItem(base, "black"), completed);
  ui::ShowItem(ui::FindChildItem(ui::FindChildItem(root, "check"), "image"), achieved);
  const ui::Rgb text = completed ? kRewardListCompletedText : kRewardListOpenText;
  const ui::Rgb shadow = completed ? kRewardListCompletedShadow : kRewardListOpenShadow;
  achievement_list::SetTextColors(ui::FindChildItem(root, "text"), text, shadow);
  achievement_list::SetTextColors(ui::FindItemBelow(ui::FindItemBelow(root, "complete"), "condition"), text, shadow);
  for (const char* block : {"reward0", "reward1"}) {
    vrx::ui::Item* reward = ui::FindItemBelow(root, block);
    for (const char* name : {"text", "mult", "num"}) achievement_list::SetTextColors(ui::FindItemBelow(reward, name), text, shadow);
  }
  ui::ShowItem(keyHelp, false);
  // Only state 1 shows the prompt: state 0 has nothing to receive and state 3 has already received
  // it.
  if (achieved && !completed) ui::ShowItem(keyHelp, true);
}

void AchievementMenu::RewardItem::OnFocus() {
  focused = true;
  ui::SetItemAlpha(select, 1.0f);
  ui::ShowItem(keyHelp, false);
  ui::SetItemAlpha(keyHelp, 0.0f);
  if (keyHelp == nullptr || !achieved || completed) return;
  // The receive prompt slides in from the left.
  ui::ShowItem(keyHelp, true);
  keyHelp->alpha.Start(1.0f, kRewardListKeyHelpSeconds, vrx::kEasingLinear);
  // Starts from home and not from the current position, so focusing again in the middle of a slide
  // does not shift the prompt further each time. With home x at 200 it jumps to 150 and reaches
  // 200 after 0.15 seconds.
  keyHelp->translation.Set(keyHelpHome - vmath::Vector3(kRewardListKeyHelpSlide, 0.0f, 0.0f));
  keyHelp->StartTranslation(keyHelpHome, kRewardListKeyHelpSeconds, vrx::kEasingLinear);
}

void AchievementMenu::RewardItem::OnUnfocus() {
  focused = false;
  ui::SetItemAlpha(select, 0.0f);
  ui::ShowItem(keyHelp, false);
  ui::SetItemAlpha(keyHelp, 0.0f);
  ui::PlaceItem(keyHelp, keyHelpHome);
}

// ---- Headings ----

AchievementMenu::SeparatorItem::SeparatorItem(uint32_t categoryId, vrx::ui::Item* rowRoot, int32_t mode) : root(rowRoot) {
  if (root == nullptr) return;
  root->SetHidden(false);
  contents = ui::FindChildItem(root, "contents");
  // Category ids are looked up by value, since an id need not equal its index in the table. If
  // none matches, the heading keeps the text of its template.
  if (mode == kModeCategory) {
    const datatable::AchievementTable* table = RewardListAchievements();
    const uint32_t count = table != nullptr ? table->GetSlotRowCount(datatable::AchievementTable::kCategory) : 0;
    for (uint32_t i = 0; i < count; ++i) {
      const auto& category = table->SlotRow<datatable::AchievementCategoryData>(datatable::AchievementTable::kCategory, i);
      if (category.id != categoryId) continue;
      // Names are set as text, never as a format.
      ui::SetItemText(contents, category.text);
      break;
    }
    return;
  }
  vrx::ui::Item* reward = ui::FindChildItem(root, "reward");
  if (reward == nullptr) return;
  ui::ShowItem(reward, false);
  vrx::ui::Item* bar = ui::FindChildItem(root, "bar");
  if (bar == nullptr) return;
  ui::ShowItem(bar, false);
  ui::SetKeyText(contents, "TXT_CAMP_ACHIEVEMENT_PLAY_RECORD");
}

AchievementMenu::SeparatorItem::~SeparatorItem() { ui::DeleteItem(root); }

// ---- Tabs ----

AchievementMenu::TabItem::TabItem(vrx::ui::Item* tabRoot, int32_t index) : root(tabRoot), tabIndex(index) {
  if (root == nullptr) return;
  root->SetHidden(false);
  image = ui::FindItemBelow(root, "image");
  if (image == nullptr) return;
  // Taken before ShowTabImage first places the image. Later focus changes pass this same point, so
  // the lift is measured from the layout position and does not add up.
  home = image->translation.current;
  ShowTabImage(image, home, false, static_cast<float>(tabIndex), kFocusLift);
}

AchievementMenu::TabItem::~TabItem() { ui::DeleteItem(root); }

void AchievementMenu::TabItem::OnFocus() { ShowTabImage(image, home, true, static_cast<float>(tabIndex), kFocusLift); }

void AchievementMenu::TabItem::OnUnfocus() { ShowTabImage(image, home, false, static_cast<float>(tabIndex), kFocusLift); }

// ---- The list ----

AchievementMenu::RewardListMenu::RewardListMenu(vrx::ui::Item* listRoot, std::function<void()> cursorMoved,
                                                std::function<void()> tabChanged) {
  cursor = ui::FindItemBelow(listRoot, "cursor");
  pivot = ui::FindChildItem(cursor, "pivot");
  achievement_list::BindArrows(*this, listRoot, upArrow, downArrow);
  // Has to come before SetupTabs and BuildList, which search below root and rely on the number of
  // visible rows.
  ListMenuBase::SetupList(listRoot, kVisibleRows, kRowPitch);
  rowSpacing = 0.0f;
  topMargin = 1;
  bottomMargin = 1;
  SetupTabs();
  // Builds tab 0 first, to match the tab that SetupTabs has focused. The block below switches to
  // the reward tab if a reward waits, and builds again only when the tab is not 0.
  BuildList(kTabInProgress);
  if (tabControll != nullptr && !tabControll->tabs.IsEmpty()) {
    const int32_t last = static_cast<int32_t>(tabControll->tabs.GetCount()) - 1;
    // Clamped to the tabs that really exist: with three tabs a waiting reward opens tab 1, but
    // with a single tab the result is 0.
    const int32_t initial = std::max(0, std::min(HasCollectableAchievementReward() ? kTabRewardWaiting : kTabInProgress, last));
    tabControll->tabs[static_cast<uint64_t>(tabControll->currentTab)]->OnUnfocus();
    tabControll->currentTab = initial;
    tabControll->tabs[static_cast<uint64_t>(initial)]->OnFocus();
    tabControll->tabFlags |= ui::TabControll::kTabClick;
    if (initial != 0) BuildList(initial);
  }
  // Set only after the builds above, so that BuildList finds them empty and does not call the
  // screen while this constructor is still running.
  onCursorMoved = std::move(cursorMoved);
  onTabChanged = std::move(tabChanged);
  SetMouseWheelItem(ui::FindItemBelow(listRoot, "scroll_area"));
}

AchievementMenu::RewardListMenu::~RewardListMenu() {
  ClearItems();
  onCursorMoved = nullptr;
  onTabChanged = nullptr;
}

void AchievementMenu::RewardListMenu::SetupTabs() {
  vrx::ui::Item* tabRoot = ui::FindItemBelow(root, "tab");
  vrx::ui::Item* tabTemplate = ui::FindItemBelow(tabRoot, "item_template");
  if (tabTemplate == nullptr) return;
  ui::TabControll* strip = SetupTabControll(tabRoot, kTabPitch);
  if (strip == nullptr) return;
  strip->Clear();
  for (int32_t i = 0; i < kTabCount; ++i) {
    if (vrx::ui::Item* copy = ui::CloneShownItem(tabTemplate)) strip->AddItem(new TabItem(copy, i));
  }
  strip->currentTab = 0;
  if (!strip->tabs.IsEmpty()) strip->tabs[0]->OnFocus();
  // Centres the strip on its parent. For a total width of 450 the holder moves to x -225, and the
  // buttons stand 40 beyond each end, at -265 and 265.
  const float half = strip->GetTotalWidth() * 0.5f;
  if (strip->tabHolder != nullptr) strip->tabHolder->translation.Set(vmath::Vector3(-half, 0.0f, 0.0f));
  leftButton = ui::FindChildItem(tabRoot, "l_button");
  rightButton = ui::FindChildItem(tabRoot, "r_button");
  ui::PlaceItemX(leftButton, -half - kRewardListButtonGap);
  ui::PlaceItemX(rightButton, half + kRewardListButtonGap);
  if (leftButton != nullptr) {
    leftButton->AddPlugin(new ui::plugin::CursorMotion(kRewardListLeftButtonMotion));
    leftButton->AddPlugin(new ui::plugin::BlinkColor(kRewardListButtonBlink, false));
  }
  if (rightButton != nullptr) {
    rightButton->AddPlugin(new ui::plugin::CursorMotion(kRewardListRightButtonMotion));
    rightButton->AddPlugin(new ui::plugin::BlinkColor(kRewardListButtonBlink, false));
  }
  strip->prevButtonItem = leftButton;
  strip->nextButtonItem = rightButton;
  strip->SetInputEnable(strip->inputEnabled);
}

// A layout without a tab strip works as tab 0, so the list can still be built and refreshed.
int32_t AchievementMenu::RewardListMenu::GetCurrentTab() const {
  return tabControll != nullptr ? tabControll->currentTab : kTabInProgress;
}

bool AchievementMenu::RewardListMenu::IsSeparator(int32_t row) const {
  // An index out of range gives false, which does not mean the row is an achievement; callers
  // check the range first or loop within it.
  return row >= 0 && row < GetRowCount() && (rows[static_cast<uint64_t>(row)]->flags & ui::ListMenuItem::kFlagSkipped) != 0;
}

// The cast relies on BuildList adding just two kinds of row and marking each heading with the
// skipped flag. A new kind of row without that flag would be read as a RewardItem here, in
// RefreshRow and in Update.
AchievementMenu::RewardItem* AchievementMenu::RewardListMenu::GetCursorRow() const {
  if (cursorIndex < 0 || cursorIndex >= GetRowCount() || IsSeparator(cursorIndex)) return nullptr;
  return static_cast<RewardItem*>(rows[static_cast<uint64_t>(cursorIndex)]);
}

int32_t AchievementMenu::RewardListMenu::CountAchievementRows() const {
  int32_t count = 0;
  for (int32_t i = 0; i < GetRowCount(); ++i) count += IsSeparator(i) ? 0 : 1;
  return count;
}

int32_t AchievementMenu::RewardListMenu::FindRow(int32_t start, int32_t step) const {
  const int32_t count = GetRowCount();
  if (count == 0) return -1;
  // Brings a start outside the list back into it, negative ones too: with 5 rows, -1 becomes 4 and
  // 5 becomes 0. The loop tries each row once at most, so a list of headings only ends with -1.
  int32_t row = ((start % count) + count) % count;
  for (int32_t i = 0; i < count; ++i) {
    if (!IsSeparator(row)) return row;
    row = (row + step + count) % count;
  }
  return -1;
}

// Replaces all rows, so a row pointer taken before the call must not be used after it. A tab of -1
// filters like tab 0. The byte of each row is read once here and handed to the RewardItem.
void AchievementMenu::RewardListMenu::BuildList(int32_t tab) {
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "item_template");
  vrx::ui::Item* separatorTemplate = ui::FindChildItem(root, "separator_template");
  ClearItems();
  const datatable::AchievementTable* table = RewardListAchievements();
  // Rows are gathered first and added to the list later, because headings can only be placed once
  // the sorted order is known.
  std::vector<RewardItem*> taken;
  const uint32_t count = table != nullptr ? table->GetSlotRowCount(datatable::AchievementTable::kAchievement) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const datatable::AchievementTableData& row = RewardListRowAt(*table, i);
    const uint32_t b = RewardListByteOf(row.saveIndex);
    // Only state 3 is dropped here, so an achieved row whose reward waits is listed on tab 0 as
    // well as on tab 1.
    if ((tab == kTabInProgress || tab == -1) && (b & kRewardListAchieved) != 0 && (b & kRewardListReceived) != 0) continue;
    // The mask leaves out other bits, which would otherwise make an exact comparison fail.
    if (tab == kTabRewardWaiting && (b & 3u) != kRewardListAchieved) continue;
    if (tab == kTabCompleted && (b & 3u) != (kRewardListAchieved | kRewardListReceived)) continue;
    // A later tier of a shared counter shows once the tier before it was reached.
    if (i > 0 && table->IsWorkShared(i) && RewardListRowAt(*table, i - 1).work == row.work) {
      // With tiers of 10, 50 and 100 on one counter, the 50 row stays out while the byte of the 10
      // row has neither bit set. Only the row directly before is compared, so the tiers of a
      // counter have to be neighbours in the table.
      if ((RewardListByteOf(RewardListRowAt(*table, i - 1).saveIndex) & (kRewardListAchieved | kRewardListReceived)) == 0) continue;
      const datatable::AchievementTableData* first = table->FindByWork(row.work);
      // A later tier also depends on the row FindByWork returns for the counter: if that one is
      // hidden, this one stays hidden too.
      if (first != nullptr && !RewardListIsVisible(*first)) continue;
    }
    if (!RewardListIsVisible(row)) continue;
    vrx::ui::Item* copy = ui::CloneShownItem(rowTemplate);
    if (copy == nullptr) continue;
    auto* item = new (std::nothrow) RewardItem(&row, copy, b);
    if (item == nullptr) {
      // No RewardItem exists to own the clone, so it is deleted here.
      ui::DeleteItem(copy);
      continue;
    }
    taken.push_back(item);
  }
  // Both orders keep equal keys in table order, so every build lists alike.
  std::stable_sort(taken.begin(), taken.end(), [](const RewardItem* a, const RewardItem* b) { return a->byte > b->byte; });
  // Sorting by category last makes it the main order, and being stable it keeps the order by byte
  // inside each category. There the completed rows come before the waiting ones, and those before
  // the open ones.
  std::stable_sort(taken.begin(), taken.end(),
                   [](const RewardItem* a, const RewardItem* b) { return a->data->type < b->data->type; });
  int32_t ordinal = 1;
  for (size_t i = 0; i < taken.size(); ++i) {
    RewardItem* row = taken[i];
    // A heading goes in wherever the category changes. Categories 1, 1, 2 give heading, row, row,
    // heading, row: the rows get ordinals 1, 2, 3 but sit at list indexes 1, 2 and 4. That is why
    // the page counter uses the ordinal and not the cursor index.
    if (tab != kTabRewardWaiting && (i == 0 || taken[i - 1]->data->type != row->data->type)) {
      if (vrx::ui::Item* copy = ui::CloneShownItem(separatorTemplate)) {
        auto* heading = new SeparatorItem(row->data->type, copy, SeparatorItem::kModeCategory);
        // This flag is what IsSeparator tests, so it has to be set before the heading joins the
        // list.
        heading->flags |= ui::ListMenuItem::kFlagSkipped;
        heading->Refresh();
        AddItem(heading);
      }
    }
    row->ordinal = ordinal++;
    AddItem(row);
  }
  // This is the same row the cursor is placed on below, the first one that is not a heading.
  if (!taken.empty()) taken.front()->OnFocus();
  if (ui::FindItemBelow(ui::FindItemBelow(root, "scroll_bar"), "bar") == nullptr) return;
  achievement_list::SetupScrollBar(*this, root);
  // Gives 1 where a heading comes first and 0 on the reward tab, which has none. The top stays at
  // 0, so the first heading remains in view.
  const int32_t first = FindRow(0, 1);
  SetCursorIndex(first < 0 ? 0 : first, 0, false);
  UpdateCursor(0.0f);
  UpdatePageCounter();
  if (onCursorMoved) onCursorMoved();
}

// Nothing happens if the achievement is not in the current tab, even when a rebuild is asked for.
// Without a rebuild the row stays listed although its new state may no longer fit the tab's
// filter.
void AchievementMenu::RewardListMenu::RefreshRow(const datatable::AchievementTableData* data, bool rebuild) {
  if (data == nullptr || GetRowCount() == 0) return;
  RewardItem* found = nullptr;
  for (int32_t i = 0; i < GetRowCount() && found == nullptr; ++i) {
    if (IsSeparator(i)) continue;
    auto* row = static_cast<RewardItem*>(rows[static_cast<uint64_t>(i)]);
    // Compared by save index and not by address, so the caller may pass another copy of the table
    // row.
    if (row->data->saveIndex == data->saveIndex) found = row;
  }
  if (found == nullptr) return;
  if (!rebuild) {
    found->SetState(RewardListByteOf(found->data->saveIndex));
    return;
  }
  // Cursor, top and last possible top are taken before BuildList replaces the rows and resets the
  // cursor.
  const int32_t c = cursorIndex;
  const int32_t t = topIndex;
  const int32_t k = GetRowCount() - visibleRows;
  // The rebuild tells the screen at its end, once the cursor found its row again.
  std::function<void()> moved = std::move(onCursorMoved);
  // A moved-from function has an unspecified state, so it is emptied explicitly; BuildList tests
  // it before calling.
  onCursorMoved = nullptr;
  BuildList(GetCurrentTab());
  onCursorMoved = std::move(moved);
  const int32_t count = GetRowCount();
  if (count > 0) {
    const int32_t n = count - visibleRows;
    // The list was scrolled to its end. If one row of 10 disappears, the last top goes from 3 to
    // 2; a cursor at 8 becomes 7, so the focus stays on the sixth visible row.
    if (t == k && n >= 0) {
      SetCursorIndex(c - 1, n, false);
      if (IsSeparator(cursorIndex)) {
        int32_t next = FindRow(c, -1);
        if (next < 0) next = FindRow(c, 1);
        if (next >= 0) SetCursorIndex(next, t, false);
      }
    } else {
      SetCursorIndex(c, t, false);
      if (IsSeparator(cursorIndex)) {
        int32_t next = FindRow(c, 1);
        if (next < 0) next = FindRow(c, -1);
        // Stepping over a heading moves the top along by one: cursor 5 with top 2 becomes 6 with
        // top 3, the same place on screen. At top 0 the list does not scroll, so the first heading
        // stays visible.
        if (next >= 0) SetCursorIndex(next, t == 0 ? t : t + 1, false);
      }
    }
    // BuildList has focused its first achievement row, so the focus is cleared on every row before
    // the row under the restored cursor gets it.
    for (ui::ListMenuItem* row : rows) row->OnUnfocus();
    if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
    UpdateCursor(0.0f);
    UpdatePageCounter();
    if (onCursorMoved) onCursorMoved();
  }
  Update(0.0f);
}

void AchievementMenu::RewardListMenu::UpdateCursor(float time) {
  achievement_list::UpdateCursor(*this, cursor, upArrow, downArrow, time);
}

void AchievementMenu::RewardListMenu::UpdatePageCounter() {
  const RewardItem* row = GetCursorRow();
  achievement_list::UpdatePageCounter(root, row != nullptr ? row->ordinal : 0, CountAchievementRows());
}

vmath::Vector3 AchievementMenu::RewardListMenu::GetCursorPivotPosition() const {
  return achievement_list::PivotPosition(cursor, pivot);
}

void AchievementMenu::RewardListMenu::Update(float dt) {
  // The base update runs first, so a focus change it makes is already seen by the highlight loop
  // below.
  ListMenuBase::Update(dt);
  for (int32_t i = 0; i < GetRowCount(); ++i) {
    if (IsSeparator(i)) continue;
    auto* row = static_cast<RewardItem*>(rows[static_cast<uint64_t>(i)]);
    achievement_list::PulseHighlight(row->select, row->focused);
  }
}

void AchievementMenu::RewardListMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) {
    UpdateCursor(0.0f);
    UpdatePageCounter();
    if (onCursorMoved) onCursorMoved();
    sound::PlaySE(kRewardListSeCursor);
  } else if (kind == kNotifyTabChanged) {
    // BuildList already calls onCursorMoved for the new tab's first row, so the screen hears of
    // the cursor before it hears of the tab.
    BuildList(GetCurrentTab());
    if (onTabChanged) onTabChanged();
    sound::PlaySE(kRewardListSeTab);
  }
}

}  // namespace tenvo::campmenu
