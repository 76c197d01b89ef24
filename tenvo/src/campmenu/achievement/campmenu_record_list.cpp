/*
 * Builds and runs the play-record list: one header row, then a row for each play record in the
 * achievement table. BuildList clones layout templates, hands each clone to a row object and adds
 * it to the base list, and the row deletes its clone when it is destroyed. The header carries
 * kFlagSkipped, and the code that counts records, reads the cursor row or pulses highlights relies
 * on that flag to tell it from a RecordItem. Earned state and texts are read once while a row is
 * built, so a later flag change shows only after another BuildList. Cursor moves arrive through
 * OnNotify, which refreshes the cursor and counter before telling the owner.
 */
#include "campmenu/achievement/campmenu_record_list.h"

#include <new>
#include <utility>

#include "campmenu/achievement/campmenu_reward_list.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_item_size.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kRecordListSeCursor = 10002;
constexpr float kRecordListNameX = 132.0f;
constexpr float kRecordListDescriptionX = 160.0f;
constexpr float kRecordListBarX = 60.0f;
constexpr float kRecordListBarY = 52.0f;
constexpr float kRecordListBarWidth = 1080.0f;
constexpr float kRecordListBarHeight = 16.0f;
constexpr ui::Rgb kRecordListEarnedText{48, 48, 48};
constexpr ui::Rgb kRecordListUnearnedText{161, 159, 155};
constexpr ui::Rgb kRecordListShadow{156, 146, 136};

// Clears both visibility and alpha, so bringing such an item back takes both settings.
void RecordListHideWithAlpha(vrx::ui::Item* item) {
  ui::ShowItem(item, false);
  ui::SetItemAlpha(item, 0.0f);
}

}  // namespace

// ---- Record rows ----

AchievementMenu::RecordItem::RecordItem(const datatable::PlayRecordData* row, vrx::ui::Item* rowRoot, bool isEarned)
    : root(rowRoot), data(row), earned(isEarned) {
  // The row keeps the table pointer, not a copy, so the table data has to outlive the rows.
  if (root == nullptr || data == nullptr) return;
  root->SetHidden(false);
  select = ui::FindItemBelow(root, "select");
  keyHelp = ui::FindItemBelow(root, "key_help");
  vrx::ui::Item* trophy = ui::FindChildItem(root, "trophy");
  ui::ShowItem(trophy, true);
  if (vrx::ui::Sprite* sprite = ui::AsSprite(trophy)) {
    // Column 0 is the unearned trophy and earned grades start one column later: grade 2 scrolls to
    // 3, while the same record unearned stays at 0.
    sprite->textureScroll.Set(vrx::Vector2{earned ? static_cast<float>(data->grade + 1) : 0.0f, 0.0f});
  }
  vrx::ui::Item* base = ui::FindChildItem(root, "base");
  ui::ShowItem(ui::FindChildItem(base, "white"), true);
  ui::ShowItem(ui::FindChildItem(base, "black"), false);
  ui::ShowItem(ui::FindChildItem(root, "check"), false);
  vrx::ui::Item* name = ui::FindChildItem(root, "text");
  vrx::ui::Item* description = ui::FindChildItem(root, "text2");
  for (vrx::ui::Item* text : {name, description}) {
    ui::ShowItem(text, true);
    achievement_list::SetTextColors(text, earned ? kRecordListEarnedText : kRecordListUnearnedText, kRecordListShadow);
  }
  // A hidden record masks its name and its description alike, so neither gives it away.
  if (RecordListMenu::IsHidden(*data, earned)) {
    ui::SetKeyText(name, "TXT_CAMP_ACHIEVEMENT_NODISP_TEXT");
    ui::SetKeyText(description, "TXT_CAMP_ACHIEVEMENT_NODISP_TEXT");
  } else {
    ui::SetItemText(name, data->name);
    ui::SetItemText(description, data->description);
  }
  // Only x is moved; y is read back from the item, hence the null check.
  if (name != nullptr) ui::PlaceItem(name, vmath::Vector3(kRecordListNameX, name->translation.current.y, 0.0f));
  if (description != nullptr) ui::PlaceItem(description, vmath::Vector3(kRecordListDescriptionX, description->translation.current.y, 0.0f));
  for (const char* hidden : {"complete", "reward0", "reward1"}) ui::ShowItem(ui::FindItemBelow(root, hidden), false);
  vrx::ui::Item* bar = ui::FindChildItem(root, "bar");
  ui::ShowItem(bar, true);
  ui::PlaceItem(bar, vmath::Vector3(kRecordListBarX, kRecordListBarY, 0.0f));
  ui::ResizeItem(bar, kRecordListBarWidth, kRecordListBarHeight);
  // Parent and child share the name "bar": the outer one stays visible, stretched to 1080 by 16,
  // and the nested one is hidden.
  ui::ShowItem(ui::FindItemBelow(bar, "bar"), false);
  ui::SetItemAlpha(select, 0.0f);
  RecordListHideWithAlpha(keyHelp);
}

// The row owns its clone from construction on, so nothing else may delete it.
AchievementMenu::RecordItem::~RecordItem() { ui::DeleteItem(root); }

void AchievementMenu::RecordItem::OnFocus() {
  // Update reads this flag to pulse the highlight; the alpha set here takes effect at once.
  focused = true;
  ui::SetItemAlpha(select, 1.0f);
}

void AchievementMenu::RecordItem::OnUnfocus() {
  focused = false;
  ui::SetItemAlpha(select, 0.0f);
}

// ---- The list ----

bool AchievementMenu::RecordListMenu::IsHidden(const datatable::PlayRecordData& row, bool earned) {
  // All three conditions must hold: a row with kFlagH is masked until it is earned or
  // kFlagShowSecrets is set, and a row without kFlagH is never masked.
  return (row.flags & datatable::PlayRecordData::kFlagH) != 0 && !earned && !scenario::GetFlag(kFlagShowSecrets);
}

AchievementMenu::RecordListMenu::RecordListMenu(vrx::ui::Item* listRoot, std::function<void()> cursorMoved) {
  // The cursor and arrows are bound before BuildList because it ends by calling UpdateCursor,
  // which uses them.
  cursor = ui::FindItemBelow(listRoot, "cursor");
  pivot = ui::FindChildItem(cursor, "pivot");
  achievement_list::BindArrows(*this, listRoot, upArrow, downArrow);
  ListMenuBase::SetupList(listRoot, kVisibleRows, kRowPitch);
  rowSpacing = 0.0f;
  topMargin = 1;
  bottomMargin = 1;
  HideTabStrip();
  BuildList();
  // Set after BuildList, so the first build does not call the owner back while this constructor is
  // still running; later rebuilds do.
  onCursorMoved = std::move(cursorMoved);
  SetMouseWheelItem(ui::FindItemBelow(listRoot, "scroll_area"));
}

AchievementMenu::RecordListMenu::~RecordListMenu() {
  ClearItems();
  onCursorMoved = nullptr;
}

void AchievementMenu::RecordListMenu::HideTabStrip() {
  vrx::ui::Item* tab = ui::FindItemBelow(root, "tab");
  // Without a tab strip the two button members are left as they were.
  if (tab == nullptr) return;
  RecordListHideWithAlpha(ui::FindItemBelow(tab, "item_template"));
  RecordListHideWithAlpha(ui::FindItemBelow(tab, "items"));
  RecordListHideWithAlpha(ui::FindChildItem(tab, "base"));
  leftButton = ui::FindChildItem(tab, "l_button");
  rightButton = ui::FindChildItem(tab, "r_button");
  RecordListHideWithAlpha(leftButton);
  RecordListHideWithAlpha(rightButton);
}

AchievementMenu::RecordItem* AchievementMenu::RecordListMenu::GetCursorRow() const {
  if (cursorIndex < 0 || cursorIndex >= GetRowCount()) return nullptr;
  ui::ListMenuItem* row = rows[static_cast<uint64_t>(cursorIndex)];
  // The cast is valid only for rows without the flag, since the header is a SeparatorItem.
  return (row->flags & ui::ListMenuItem::kFlagSkipped) != 0 ? nullptr : static_cast<RecordItem*>(row);
}

int32_t AchievementMenu::RecordListMenu::CountRecords() const {
  int32_t count = 0;
  for (const ui::ListMenuItem* row : rows) count += (row->flags & ui::ListMenuItem::kFlagSkipped) != 0 ? 0 : 1;
  return count;
}

void AchievementMenu::RecordListMenu::BuildList() {
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "item_template");
  vrx::ui::Item* separatorTemplate = ui::FindChildItem(root, "separator_template");
  // Old rows go first, so a rebuild does not append a second set.
  ClearItems();
  if (vrx::ui::Item* copy = ui::CloneShownItem(separatorTemplate)) {
    auto* header = new SeparatorItem(0, copy, SeparatorItem::kModeRecordHeader);
    // Flagged before it joins the list, so no pass over the rows can take it for a record.
    header->flags |= ui::ListMenuItem::kFlagSkipped;
    header->Refresh();
    AddItem(header);
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::AchievementTable* table = tables != nullptr ? tables->GetAchievementTable() : nullptr;
  // A missing manager or table counts as zero records, leaving just the header.
  const uint32_t count = table != nullptr ? table->GetSlotRowCount(datatable::AchievementTable::kPlayRecord) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto& row = table->SlotRow<datatable::PlayRecordData>(datatable::AchievementTable::kPlayRecord, i);
    // The range test comes first, so no flag past the earned block is read: row 3 tests
    // kFirstEarnedFlag + 3, and rows after kLastEarnedIndex count as unearned.
    const bool earned = i <= kLastEarnedIndex && scenario::GetFlag(kFirstEarnedFlag + i);
    vrx::ui::Item* copy = ui::CloneShownItem(rowTemplate);
    if (copy == nullptr) continue;
    auto* item = new (std::nothrow) RecordItem(&row, copy, earned);
    if (item == nullptr) {
      // No row exists to own the clone, so it is deleted here.
      ui::DeleteItem(copy);
      continue;
    }
    // Numbered from the table index, starting at 1, so the header does not shift the count.
    item->ordinal = static_cast<int32_t>(i) + 1;
    AddItem(item);
  }
  // Without a scroll bar the rows stay, but the cursor, counter, first focus and callback below
  // are skipped.
  if (ui::FindItemBelow(ui::FindItemBelow(root, "scroll_bar"), "bar") == nullptr) return;
  achievement_list::SetupScrollBar(*this, root);
  // With the header in place the cursor starts on row 1; if every row is skipped or the list is
  // empty it falls back to 0.
  int32_t first = 0;
  while (first < GetRowCount() && (rows[static_cast<uint64_t>(first)]->flags & ui::ListMenuItem::kFlagSkipped) != 0) ++first;
  SetCursorIndex(first < GetRowCount() ? first : 0, 0, false);
  UpdateCursor(0.0f);
  UpdatePageCounter();
  if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  // Called last, so the owner sees the cursor and counter already settled.
  if (onCursorMoved) onCursorMoved();
}

void AchievementMenu::RecordListMenu::UpdateCursor(float time) {
  achievement_list::UpdateCursor(*this, cursor, upArrow, downArrow, time);
}

void AchievementMenu::RecordListMenu::UpdatePageCounter() {
  const RecordItem* row = GetCursorRow();
  // With the cursor on the header there is no record, and the position passed is 0.
  achievement_list::UpdatePageCounter(root, row != nullptr ? row->ordinal : 0, CountRecords());
}

vmath::Vector3 AchievementMenu::RecordListMenu::GetCursorPivotPosition() const {
  return achievement_list::PivotPosition(cursor, pivot);
}

void AchievementMenu::RecordListMenu::Update(float dt) {
  ListMenuBase::Update(dt);
  for (ui::ListMenuItem* row : rows) {
    // Needed before the cast below, as the header has no highlight to pulse.
    if ((row->flags & ui::ListMenuItem::kFlagSkipped) != 0) continue;
    auto* record = static_cast<RecordItem*>(row);
    achievement_list::PulseHighlight(record->select, record->focused);
  }
}

void AchievementMenu::RecordListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  UpdateCursor(0.0f);
  UpdatePageCounter();
  if (onCursorMoved) onCursorMoved();
  sound::PlaySE(kRecordListSeCursor);
}

}  // namespace tenvo::campmenu
