/*
 * Turns the board's quest ids into a cursor-driven grid and carries a player's take through to the
 * quest records. `Build` makes the rows, and `Update` then reads input while it is enabled and
 * puts the row items on their list points. Moves go through `SelectRow`, decisions through
 * `HandleInput`, and both end in `Notify`, which updates the details and either moves the cursor
 * or takes the quest. The row count comes from the owner's id list, not from `rows_`, so moves
 * work before rows exist. A quest that starts with its acceptance is only marked by its row; the
 * list's destructor starts it.
 */
#include "notemenu/notemenu_quest_board_list.h"

#include <cstdio>

#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_quest_board.h"
#include "notemenu/notemenu_quest_link.h"
#include "notemenu/notemenu_quest_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::quest {
namespace {

constexpr int32_t kSeTaken = 10000;
constexpr int32_t kSeCursor = 10002;
constexpr char kListTutorialFunction[] = "QuestBoardTutorial";
constexpr char kListTutorialEndHook[] = "system.QuestBoardTutorialEnd";
constexpr int32_t kCursorEasing = vrx::kEasingQuadraticOut;
constexpr float kCursorBackMargin = 96.0f;
// Cells 0 to 3 are the marks `SetBoardMark` gives taken quests, so this is the first cell past
// them.
constexpr uint32_t kMarkNotTaken = 4;
// One cell to the left of cell 0, which an unfocused frame shows.
constexpr int32_t kCellFocused = -1;
constexpr int32_t kBoardConfirmAction = 20;

// Per direction, in the order up, down, left, right: the menu actions, the pad's own direction
// buttons and the left stick's codes.
constexpr int32_t kMenuActions[4] = {26, 27, 28, 29};
constexpr int32_t kPadDirections[4] = {259, 261, 262, 260};
constexpr int32_t kStickDirections[4] = {281, 283, 284, 282};

// The row's sprite on one cell of its sheet.
void SetCell(vrx::ui::Item* item, int32_t cell) {
  if (vrx::ui::Sprite* sprite = ui::AsSprite(item)) sprite->textureScroll.Set(vrx::Vector2(static_cast<float>(cell), 0.0f));
}

// The board mark's cell of a taken quest; marks beyond 3 leave the template's cell.
void SetBoardMark(vrx::ui::Item* mark, const datatable::QuestTitle& title) {
  if (title.boardMark <= 3) SetCell(mark, title.boardMark);
}

uint8_t DirectionInput(int32_t d) {
  const uint8_t bits = static_cast<uint8_t>(ui::ReadExtAction(kMenuActions[d], ui::kExtKeysAndPad) |
                                            ui::ReadPadCode(kPadDirections[d]));
  // The stick counts only when the menu action and the pad button are both silent, so its bits
  // never mix with theirs.
  return bits != 0 ? bits : ui::ReadPadCode(kStickDirections[d]);
}

}  // namespace

// Flag 0 holds here, while the manager's `FlagSet` treats 0 as never set; the two are not
// interchangeable.
bool IsFlagSetOrNone(uint16_t flag) { return flag == 0 || scenario::GetFlag(flag); }

// Without an installed link `CancelPressed` is false, and the menu input alone still answers.
bool IsBoardCancelPressed() { return CancelPressed() || (ui::ReadMenuCancel() & ui::kKeyPressed) != 0; }

bool IsBoardConfirmPressed() { return ConfirmPressed() || (ui::ReadAction(kBoardConfirmAction) & ui::kKeyPressed) != 0; }

// ---- Rows ----

BoardListMenu::QuestItem::QuestItem(Manager* quests, uint32_t quest, vrx::ui::Item* root)
    : quests_(quests), quest_(quest), root_(root) {
  if (root_ != nullptr) {
    root_->SetHidden(false);
    root_->alpha.Set(1.0f);
  }
  frame_ = ui::FindNamedItem(root_, "frame");
  questMark_ = ui::FindNamedItem(root_, "quest_mark");
  newMark_ = ui::FindNamedItem(root_, "new_mark");
  cursorPoint_ = ui::FindNamedItem(root_, "cursor_point");
  const datatable::QuestTitle* title = Manager::FindTitle(quest);
  // `FindTitle` compares only the low 16 bits, so quest 0x10005 would find title 5. Comparing the
  // whole id leaves such a row with its items found but nothing filled in.
  if (title == nullptr || title->id != quest) return;
  const QuestRecord* record = quests_->quests.Find(quest);
  const uint8_t state = record != nullptr ? record->state : 0;
  SetCell(frame_, 0);
  vrx::ui::Item* check = ui::FindNamedItem(root_, "check");
  ui::ShowItem(check, record != nullptr && (state & kQuestOver) != 0);
  // A reported quest keeps the cell the template came with. Otherwise cleared is tested before
  // failed, so a record with both bits shows cell 2.
  if ((state & kQuestReported) == 0) {
    if ((state & kQuestCleared) != 0) SetCell(check, 2);
    else if ((state & kQuestFailed) != 0) SetCell(check, 1);
  }
  ui::SetItemText(ui::FindNamedItem(root_, "quest_name"), title->string8);
  if ((state & kQuestAccepted) != 0) {
    SetBoardMark(questMark_, *title);
  } else {
    SetCell(questMark_, kMarkNotTaken);
  }
  const bool started = (state & kQuestStarted) != 0;
  // Three separate grounds: the not-started flag is set and the quest has not started; there is no
  // such flag but an expiry flag exists; or the short flag is reached. A short flag of 0 meets the
  // last one by itself, so that quest carries the mark until it is over.
  const bool deadline = (title->notStartedShortFlag != 0 && scenario::GetFlag(title->notStartedShortFlag) && !started) ||
                        (title->notStartedShortFlag == 0 && title->expireFlag != 0) || IsFlagSetOrNone(title->shortFlag);
  ui::ShowItem(ui::FindNamedItem(root_, "deadline"), deadline && (state & kQuestOver) == 0);
  ui::ShowItem(newMark_, (state & kQuestAccepted) == 0);
  ui::ShowItem(ui::FindNamedItem(root_, "report_mark"), (state & kQuestReported) != 0);
}

BoardListMenu::QuestItem::~QuestItem() { ui::DeleteItem(root_); }

void BoardListMenu::QuestItem::OnFocus() {
  ui::SetItemAlpha(root_, 1.0f);
  SetCell(frame_, kCellFocused);
}

void BoardListMenu::QuestItem::OnUnfocus() {
  ui::SetItemAlpha(root_, 1.0f);
  SetCell(frame_, 0);
}

void BoardListMenu::QuestItem::Accept() {
  QuestRecord* record = quests_->quests.Find(quest_);
  if (record != nullptr) record->state = static_cast<uint8_t>(record->state | kQuestAccepted);
  // The accept flag hangs on the title, not on the record, so it is set even for a quest that has
  // no record.
  if (const datatable::QuestTitle* title = Manager::FindTitle(quest_)) {
    if (title->acceptFlag != 0) scenario::SetFlag(title->acceptFlag);
    // Equal flags mean that accepting is also what starts the quest, and two zeros count as equal.
    // The started bit is not set here; the row only remembers it for the list's destructor to act
    // on.
    if (record != nullptr && title->acceptFlag == title->startFlag && (record->state & kQuestStarted) == 0) {
      startOnClose_ = true;
    }
    SetBoardMark(questMark_, *title);
  }
  ui::ShowItem(newMark_, false);
  RunOnThread1(kListTutorialEndHook, nullptr, 0);
}

// ---- The list ----

BoardListMenu::BoardListMenu(Check* owner, Manager* quests) : owner_(owner), quests_(quests) {}

BoardListMenu::~BoardListMenu() {
  // The rows first: a quest taken whose start comes with the board's end starts once it is gone.
  vrx::Array<uint32_t> starting;
  // The ids are collected while the rows still exist. Each row deletes its own item, so the rows
  // go before the holder their items hang under.
  for (QuestItem* row : rows_) {
    if (row->StartsOnClose()) starting.PushBack(row->GetQuest());
    delete row;
  }
  ui::DeleteItem(rowHolder_);
  for (uint32_t quest : starting) quests_->SetQuestState(quest, kQuestStarted);
}

void BoardListMenu::Build(vrx::ui::Item* layoutRoot) {
  listRoot_ = ui::FindNamedItem(layoutRoot, "quest_list");
  listPoints_ = ui::FindNamedItem(layoutRoot, "list_points");
  cursorItem_ = ui::FindNamedItem(layoutRoot, "cursor");
  // With no "items" entry there is no holder; the clones then get no parent but still belong to
  // their rows.
  if (vrx::ui::Item* items = ui::FindChildItem(listRoot_, "items")) {
    rowHolder_ = new vrx::ui::NullItem();
    rowHolder_->flags |= vrx::ui::kItemFlagAlphaFromParent;
    items->AddChild(rowHolder_, nullptr);
  }
  ui::ShowItem(listRoot_, false);
  if (vrx::ui::Item* motion = ui::FindNamedItem(cursorItem_, "cursor_move")) {
    motion->AddPlugin(new ui::plugin::CursorMotion(1));
  }
  cursorMark_ = ui::FindNamedItem(cursorItem_, "cursor_mark");
  vrx::ui::Item* back = ui::FindNamedItem(cursorMark_, "back");
  if (vrx::ui::Item* text = ui::FindNamedItem(back, "text")) {
    // The width can be negative, so its magnitude is used: -200 gives a back of 296.
    const float width = ui::GetItemWidth(text);
    ui::ResizeItem(back, (width < 0.0f ? -width : width) + kCursorBackMargin, -1.0f);
  }
  const vrx::ui::Item* rowTemplate = ui::FindNamedItem(listRoot_, "item_template");
  for (uint32_t quest : owner_->GetQuestIds()) {
    vrx::ui::Item* copy = ui::CloneShownItem(rowTemplate);
    if (copy != nullptr && rowHolder_ != nullptr) rowHolder_->AddChild(copy, nullptr);
    rows_.PushBack(new QuestItem(quests_, quest, copy));
  }
  ui::ShowItem(listRoot_, true);
  cursor_ = 0;
  // All rows are put in the unfocused look first, so exactly one frame ends up on the focused
  // cell.
  for (QuestItem* row : rows_) row->OnUnfocus();
  if (QuestItem* row = CurrentRow()) {
    row->OnFocus();
    owner_->ShowDetails(row->GetQuest());
  }
  MoveCursorTo(0.0f);
  // The skip is spent by the first `Update` that runs with input enabled. The `Update` at the end
  // of this method does not use it up, because input is switched off just below.
  skipNextInput_ = true;
  decided_ = false;
  inputEnabled_ = false;
  for (QuestItem* row : rows_) row->Refresh();
  Notify(ui::ListMenuBase::kNotifyOpened);
  // Places the rows at once, so they do not wait for the next frame to reach their points.
  Update(0.0f);
}

void BoardListMenu::Update(float) {
  if (inputEnabled_) {
    if (skipNextInput_) {
      skipNextInput_ = false;
    } else {
      HandleInput();
    }
  }
  for (int32_t i = 0; i < static_cast<int32_t>(rows_.GetCount()); ++i) {
    vrx::ui::Item* item = rows_[static_cast<uint32_t>(i)]->GetItem();
    ui::PlaceItem(item, ListPoint(i));
    ui::SetItemAlpha(item, 1.0f);
  }
}

// At most one thing happens per frame. Cancel shuts out the rest, the first direction found in the
// order up, down, left, right wins, and confirm is read only when no direction fired.
void BoardListMenu::HandleInput() {
  // The cancel belongs to the board's browse state.
  if (IsBoardCancelPressed()) return;
  if (RowCount() == 0) return;
  for (int32_t d = 0; d < 4; ++d) {
    const uint8_t bits = DirectionInput(d);
    if ((bits & ui::kKeyRepeat) == 0) continue;
    // A repeat from a held key moves the cursor but stops at the edge; wrapping takes a fresh
    // press.
    const bool wrap = (bits & ui::kKeyPressed) != 0;
    if (d < 2) {
      MoveRow(d == 0 ? -1 : +1, wrap);
    } else {
      MoveColumn(d == 2 ? -1 : +1, wrap);
    }
    return;
  }
  if (!IsBoardConfirmPressed()) return;
  const QuestItem* row = CurrentRow();
  if (row != nullptr && (row->flags & ui::ListMenuItem::kFlagNotSelectable) != 0) {
    Notify(ui::ListMenuBase::kNotifyRefused);
    return;
  }
  // Input goes off before the decision is handled and stays off until `SetInputEnable(true)`, even
  // when `Notify` finds nothing to take.
  decided_ = true;
  inputEnabled_ = false;
  Notify(ui::ListMenuBase::kNotifyDecided);
}

void BoardListMenu::SetInputEnable(bool enable) {
  inputEnabled_ = enable;
  if (enable) decided_ = false;
}

void BoardListMenu::Notify(int32_t event) {
  if (event == ui::ListMenuBase::kNotifyCursorMoved) {
    sound::PlaySE(kSeCursor);
    if (const QuestItem* row = CurrentRow()) owner_->ShowDetails(row->GetQuest());
    MoveCursorTo(kCursorTime);
    return;
  }
  if (event != ui::ListMenuBase::kNotifyDecided) return;
  const uint32_t quest = owner_->GetQuestIds().IsEmpty() ? 0 : owner_->GetQuestIds()[static_cast<uint32_t>(cursor_)];
  const QuestRecord* record = quests_->quests.Find(quest);
  // Must come before `Accept`: it keeps a second decision on a taken quest from replaying the
  // sound and the tutorial hook. While the tutorial function runs, decisions do nothing.
  if (record == nullptr || (record->state & kQuestAccepted) != 0 || Thread1Runs(kListTutorialFunction)) return;
  sound::PlaySE(kSeTaken);
  if (QuestItem* row = CurrentRow()) {
    row->Accept();
  } else {
    // Rows come with the layout step; a decision before it takes the quest all the same.
    QuestItem bare(quests_, quest, nullptr);
    bare.Accept();
  }
  // Shown again after the take, since the record's state has just changed.
  owner_->ShowDetails(quest);
  ui::FadeItem(cursorMark_, 0.0f, kCursorTime, kCursorEasing);
}

int32_t BoardListMenu::RowCount() const { return static_cast<int32_t>(owner_->GetQuestIds().GetCount()); }

// Null before `Build`, when ids already exist but rows do not; callers must expect that.
BoardListMenu::QuestItem* BoardListMenu::CurrentRow() const {
  return cursor_ >= 0 && static_cast<uint32_t>(cursor_) < rows_.GetCount() ? rows_[static_cast<uint32_t>(cursor_)]
                                                                            : nullptr;
}

vmath::Vector3 BoardListMenu::ListPoint(int32_t index) const {
  char name[32];
  // Index 5 looks up "list_point5". The longest 32-bit number needs 22 bytes with the prefix and
  // terminator, so 32 are enough.
  std::snprintf(name, sizeof(name), "list_point%d", index);
  return ui::ItemPosition(ui::FindNamedItem(listPoints_, name));
}

void BoardListMenu::ShowCursor() { ui::SetItemAlpha(cursorItem_, 1.0f); }

void BoardListMenu::MoveCursorTo(float time) {
  const QuestItem* row = CurrentRow();
  // Computed from the named points instead of the row item's own position, so `Build` can call
  // this before `Update` has placed the rows.
  const vmath::Vector3 at = ListPoint(cursor_) + ui::ItemPosition(row != nullptr ? row->GetCursorPoint() : nullptr);
  if (cursorItem_ != nullptr) {
    if (time <= 0.0f) {
      cursorItem_->translation.Set(at);
    } else {
      cursorItem_->StartTranslation(at, time, kCursorEasing);
    }
  }
  const uint32_t quest = row != nullptr ? row->GetQuest() : 0;
  const bool taken = row != nullptr && quests_->TestQuestState(quest, kQuestAccepted);
  ui::FadeItem(cursorMark_, taken ? 0.0f : 1.0f, time, kCursorEasing);
}

// Callers make sure there is at least one quest; with none, `last` would be -1 and so would the
// clamped cursor. An unchanged index leaves early, without sound or details.
void BoardListMenu::SelectRow(int32_t index) {
  const int32_t last = RowCount() - 1;
  const int32_t clamped = index < 0 ? 0 : (index > last ? last : index);
  if (clamped == cursor_) return;
  // `CurrentRow` reads `cursor_`, so the old row must lose focus before the assignment and the new
  // one gain it after. `Notify` comes last for the same reason.
  if (QuestItem* row = CurrentRow()) row->OnUnfocus();
  cursor_ = clamped;
  if (QuestItem* row = CurrentRow()) row->OnFocus();
  Notify(ui::ListMenuBase::kNotifyCursorMoved);
}

// Examples below use six quests: indices 0 to 3 on the first line, 4 and 5 on the second.
void BoardListMenu::MoveRow(int32_t direction, bool wrap) {
  const int32_t n = RowCount();
  if (n < kColumns) return;
  const int32_t last = n - 1;
  const int32_t i = cursor_;
  int32_t next = i;
  if (direction > 0) {
    if (i + kColumns < n) {
      next = i + kColumns;
    } else if (!wrap) {
      return;
    } else {
      // From 5, on the last line, down goes to the top of its column, 5 % 4 = 1. From 3 there is
      // nothing below, so it lands on the last quest, 5.
      next = i / kColumns == last / kColumns ? i % kColumns : last;
    }
  } else {
    if (i - kColumns >= 0) {
      next = i - kColumns;
    } else if (!wrap) {
      return;
    } else {
      // From 1, up goes to the same column of the last line, 4 + 1 = 5. From 3 that line is too
      // short (1 < 3), so the last quest is taken.
      next = last % kColumns >= i % kColumns ? (last / kColumns) * kColumns + i % kColumns : last;
    }
  }
  SelectRow(next);
}

void BoardListMenu::MoveColumn(int32_t direction, bool wrap) {
  const int32_t n = RowCount();
  if (n == 0) return;
  const int32_t last = n - 1;
  const int32_t i = cursor_;
  int32_t next = i;
  if (direction > 0) {
    // A line ends at its fourth column or at the last quest. With six quests, right from 5 wraps
    // to 5 - 1 = 4, staying on the line.
    if (i == last || i % kColumns == kColumns - 1) {
      if (!wrap) return;
      next = i - i % kColumns;
    } else {
      next = i + 1;
    }
  } else {
    if (i % kColumns == 0) {
      if (!wrap) return;
      // Left from 0 wraps to 3, the full line's end; left from 4 wraps to 5, because the last line
      // may be short.
      next = i / kColumns == last / kColumns ? last : i + kColumns - 1;
    } else {
      next = i - 1;
    }
  }
  SelectRow(next);
}

}  // namespace tenvo::quest
