/*
 * Runs a scrolling list menu whose rows hang at fixed spacing from one holder item, so that
 * scrolling moves the holder and not the rows. SetupList has to bind the layout and the pitch
 * before rows are added, and Update does nothing until Open clears `finished`. In a frame, input
 * comes first and changes the cursor, the window's top and the holder's glide; the layout pass
 * then derives each row's fade from the holder's position. Decide and Cancel set a flag, turn
 * input off and report through OnNotify, while ending the list is left to Close or an overridden
 * IsFinished. In loop mode the cursor row rests at y 0 and two clones of the holder continue the
 * rows past both ends.
 */
#include "ui/list/ui_list_menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/math/vrx_tween.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_tab_control.h"

namespace tenvo::ui {
namespace {

constexpr int32_t kPadUp = 259;
constexpr int32_t kPadRight = 260;
constexpr int32_t kPadDown = 261;
constexpr int32_t kPadLeft = 262;
constexpr int32_t kPadZoomOut = 269;
constexpr int32_t kPadZoomIn = 270;
// Used with ReadAction, whereas the tables below feed ReadExtAction; the two number their actions
// separately, so this 20 and the 20 in kCameraActions are different inputs.
constexpr int32_t kActionConfirm = 20;
constexpr int32_t kExtTabNext = 30;
constexpr int32_t kExtTabPrev = 31;
constexpr float kGreyedRow = 0.5f;
constexpr float kScrollBarGlide = 0.1f;

// Per direction, in the order up, down, left, right.
constexpr int32_t kDirectionPads[4] = {kPadUp, kPadDown, kPadLeft, kPadRight};
constexpr int32_t kMenuActions[4] = {26, 27, 28, 29};  // "menu_up" ... "menu_right"
constexpr int32_t kAltVerticalActions[2] = {42, 41};  // "battle_prev_command", "battle_next_command"
// The stick codes run up, right, down, left, so the tables reorder them to match kDirectionPads.
constexpr int32_t kLeftStick[4] = {281, 283, 284, 282};
constexpr int32_t kRightStick[4] = {285, 287, 288, 286};
constexpr int32_t kCameraActions[4] = {20, 21, 22, 23};  // "camera_up" ... "camera_right"

// Switches hidden state and alpha together and at once; gradual fades at the window's edges come
// from UpdateRows.
void ShowRowItem(vrx::ui::Item* item, bool shown) {
  if (item == nullptr) return;
  item->SetHidden(!shown);
  item->alpha.Set(shown ? 1.0f : 0.0f);
}

// Turns a pad code into the index shared by the per-direction tables, or -1 for a code that is no
// direction. Down, 261, gives 1, which selects action 27, alternative action 41 and stick codes
// 283 and 287.
int32_t DirectionOf(int32_t padCode) {
  for (int32_t i = 0; i < 4; ++i) {
    if (kDirectionPads[i] == padCode) return i;
  }
  return -1;
}

uint8_t ExtAndPad(int32_t action) { return ReadExtAction(action, kExtKeysAndPad); }

bool IsHeld(uint8_t bits) { return (bits & kKeyHeld) != 0; }

}  // namespace

void ListMenuItem::Refresh() {
  vrx::ui::Item* item = GetItem();
  if (item == nullptr) return;
  const float shade = (flags & kFlagGreyed) != 0 ? kGreyedRow : 1.0f;
  item->color.Set(vmath::Vector3(shade, shade, shade));
  SetMouseInputEnabled(item, (flags & kFlagSkipped) == 0);
}

ListMenuBase::~ListMenuBase() {
  // Has to come first: it detaches the holder's children and deletes the rows and wrap copies
  // before the holder itself goes.
  ClearItems();
  delete rowHolder;
  delete tabControll;
}

// ---- Set-up and rows ----

bool ListMenuBase::SetupList(vrx::ui::Item* newRoot, int32_t newVisibleRows, float newRowPitch) {
  if (newRoot == nullptr) return false;
  vrx::ui::Item* found = nullptr;
  for (vrx::ui::Item* child : newRoot->children) {
    if (std::strcmp(child->name.CStr(), "items") == 0) {
      found = child;
      break;
    }
  }
  // Nothing has been assigned yet, so a failed call leaves an earlier binding intact.
  if (found == nullptr) return false;
  root = newRoot;
  itemsItem = found;
  // The holder is made once and moved to the new layout on a repeated set-up, so rows already
  // attached to it come along.
  if (rowHolder == nullptr) {
    rowHolder = new vrx::ui::NullItem();
    rowHolder->flags |= vrx::ui::kItemFlagAlphaFromParent;
  }
  if (rowHolder->parent != nullptr) rowHolder->parent->RemoveChild(rowHolder);
  itemsItem->AddChild(rowHolder, nullptr);
  root->SetHidden(true);
  rowPitch = newRowPitch;
  visibleRows = newVisibleRows;
  decided = cancelled = inputEnabled = skipFirstUpdate = false;
  // Starts as finished, which keeps Update idle and, with the root hidden, the list out of sight
  // until Open.
  finished = true;
  UpdateInputState();
  return true;
}

TabControll* ListMenuBase::SetupTabControll(vrx::ui::Item* tabRoot, float tabPitch) {
  // A later call returns the existing strip and ignores its arguments.
  if (tabControll != nullptr) return tabControll;
  auto* strip = new TabControll();
  if (!strip->Setup(tabRoot, tabPitch)) {
    delete strip;
    return nullptr;
  }
  tabControll = strip;
  return tabControll;
}

void ListMenuBase::AddItem(ListMenuItem* row) {
  if (row == nullptr) return;
  const int32_t index = GetRowCount();
  if (vrx::ui::Item* item = row->GetItem()) {
    if (rowHolder != nullptr) rowHolder->AddChild(item, nullptr);
    // The row's y is fixed here and later layout passes only read it, so pitch and spacing must be
    // set before rows are added. At a step of 40, row 3 sits at 120.
    item->translation.Set(vmath::Vector3(0.0f, static_cast<float>(index) * Step(), 0.0f));
    // The new row is not counted yet, so its index lies past the last visible one and it starts
    // hidden; the next layout pass shows it if it falls inside the window.
    if (index < topIndex || index > GetLastVisibleIndex(topIndex)) ShowRowItem(item, false);
    SetMouseInputEnabled(item, inputEnabled);
  }
  rows.PushBack(row);
}

void ListMenuBase::ClearItems() {
  if (rowHolder != nullptr) {
    // Cuts the links by hand so that items destroyed below no longer refer to the holder. The wrap
    // copies are among these children, which is why they can be deleted last.
    for (vrx::ui::Item* child : rowHolder->children) child->parent = nullptr;
    rowHolder->children.Clear();
  }
  for (ListMenuItem* row : rows) delete row;
  // cursorIndex and topIndex keep their old values; GetCursorItem checks the range and returns
  // null until rows exist there again.
  rows.Clear();
  DeleteWrapCopies();
}

void ListMenuBase::SortItems(const RowLess& less, uint32_t n) {
  if (n > rows.GetCount() || !less) return;
  // Only the pointers move, so each item's y has to be rewritten below. cursorIndex stays the same
  // number and may now name another row; no focus call or notification is raised for that.
  std::stable_sort(rows.begin(), rows.begin() + n, less);
  const int32_t last = GetLastVisibleIndex(topIndex);
  for (int32_t i = 0; i < GetRowCount(); ++i) {
    vrx::ui::Item* item = rows[static_cast<uint64_t>(i)]->GetItem();
    if (item == nullptr) continue;
    item->translation.Set(vmath::Vector3(0.0f, static_cast<float>(i) * Step(), 0.0f));
    ShowRowItem(item, i >= topIndex && i <= last);
  }
}

ListMenuItem* ListMenuBase::GetCursorItem() const {
  if (cursorIndex < 0 || cursorIndex >= GetRowCount()) return nullptr;
  return rows[static_cast<uint64_t>(cursorIndex)];
}

int32_t ListMenuBase::GetLastVisibleIndex(int32_t top) const {
  // With 10 rows, 5 visible and top 8 this gives min(13, 10) - 1 = 9. An empty list at top 0 gives
  // -1, so loops up to it do nothing.
  return std::min(top + visibleRows, GetRowCount()) - 1;
}

// ---- Opening, closing and the frame ----

void ListMenuBase::Open(uint32_t flags) {
  decided = cancelled = false;
  inputEnabled = true;
  finished = false;
  // The first Update reads no input, so the key press that opened the list does not also act on
  // it.
  skipFirstUpdate = true;
  openFlags = flags;
  if (root != nullptr) root->SetHidden(false);
  for (ListMenuItem* row : rows) row->Refresh();
  // Comes after the refresh because Refresh only reaches the rows' own items, not their copies.
  // Copies are snapshots: rows added or sorted later do not show in them until the next build.
  if (loopMode) BuildWrapCopies();
  OnNotify(kNotifyOpened);
  // A layout pass with no time elapsed sets fades and visibility before the first Update.
  UpdateLayout(0.0f);
  UpdateInputState();
}

void ListMenuBase::Close() {
  // Update returns early from now on, so a closed list reports kNotifyClosed and not
  // kNotifyFinished as well. The root is not hidden here.
  finished = true;
  OnNotify(kNotifyClosed);
}

void ListMenuBase::Update(float dt) {
  if (finished) return;
  const int32_t oldTop = topIndex;
  if (inputEnabled) {
    if (skipFirstUpdate) {
      skipFirstUpdate = false;
    } else if (tabControll != nullptr) {
      const int32_t oldTab = tabControll->currentTab;
      tabControll->Update();
      // A tab change uses up the frame's input, so the same key cannot also move the cursor in the
      // new tab.
      if (tabControll->currentTab != oldTab) {
        OnNotify(kNotifyTabChanged);
      } else {
        HandleInput();
      }
    } else {
      HandleInput();
    }
  }
  UpdateLayout(dt);
  // The base IsFinished returns `finished`, so this branch needs an override that ends the list by
  // its own condition. Setting the flag makes the notification come once per opening.
  if (!finished && IsFinished()) {
    finished = true;
    OnNotify(kNotifyFinished);
  }
  if (topIndex != oldTop && !rows.IsEmpty()) {
    const int32_t last = GetLastVisibleIndex(topIndex);
    for (int32_t i = 0; i < GetRowCount(); ++i) {
      SetMouseInputEnabled(rows[static_cast<uint64_t>(i)]->GetItem(), i >= topIndex && i <= last);
    }
  }
}

void ListMenuBase::UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) {}

void ListMenuBase::OnNotify(int32_t) {}

void ListMenuBase::SetInputEnable(bool enable) {
  const bool changed = inputEnabled != enable;
  inputEnabled = enable;
  // Enabling also forgets an earlier decision or cancel, even if input was already on; otherwise
  // Decide and Cancel would keep returning false.
  if (enable) decided = cancelled = false;
  if (changed) UpdateInputState();
}

void ListMenuBase::UpdateInputState() {
  SetMouseInputEnabled(root, inputEnabled);
  const int32_t last = GetLastVisibleIndex(topIndex);
  for (int32_t i = 0; i < GetRowCount(); ++i) {
    SetMouseInputEnabled(rows[static_cast<uint64_t>(i)]->GetItem(), inputEnabled && i >= topIndex && i <= last);
  }
  SetMouseInputEnabled(scrollThumb, inputEnabled);
  SetMouseInputEnabled(wheelItem, inputEnabled);
  if (tabControll != nullptr) tabControll->SetInputEnable(inputEnabled);
}

// ---- Decisions ----

bool ListMenuBase::Decide() {
  if (!inputEnabled || decided || cancelled) return false;
  const ListMenuItem* row = GetCursorItem();
  // A refusal leaves input on, so the player can go on to another row. Without a cursor row this
  // test is passed over and the decision goes through; HandleInput therefore checks for a row
  // before it calls here.
  if (row != nullptr && (row->flags & ListMenuItem::kFlagNotSelectable) != 0) {
    OnNotify(kNotifyRefused);
    return false;
  }
  decided = true;
  // State is settled before the notification, so a handler may turn input back on with
  // SetInputEnable without having it undone here.
  inputEnabled = false;
  UpdateInputState();
  OnNotify(kNotifyDecided);
  return true;
}

bool ListMenuBase::Cancel() {
  if (!inputEnabled || decided || cancelled || (openFlags & kOpenCancellable) == 0) return false;
  cancelled = true;
  inputEnabled = false;
  UpdateInputState();
  OnNotify(kNotifyCancelled);
  return true;
}

// Unlike SetInputEnable(true), this leaves `decided` and `cancelled` as they are, and it calls
// OnFocus even if the row already had the focus.
void ListMenuBase::Activate() {
  inputEnabled = true;
  openFlags &= ~kOpenInactive;
  if (ListMenuItem* row = GetCursorItem()) row->OnFocus();
  UpdateInputState();
}

// ---- Input ----

uint8_t ListMenuBase::GetDirectionInput(int32_t padCode) const {
  const int32_t d = DirectionOf(padCode);
  if (d < 0) return 0;
  // Relies on the table order, where up and down come first.
  const bool vertical = d < 2;
  const bool alt = vertical && (openFlags & kOpenAltVerticalKeys) != 0;
  const auto menuKeys = [&](bool allowAlt) -> uint8_t {
    const int32_t action = allowAlt && alt ? kAltVerticalActions[d] : kMenuActions[d];
    return static_cast<uint8_t>(ExtAndPad(action) | ReadPadCode(kDirectionPads[d]));
  };
  // The left stick counts only when the keys and pad report nothing at all for this direction.
  const auto withFallback = [&](uint8_t bits) -> uint8_t {
    return bits != 0 ? bits : ReadPadCode(kLeftStick[d]);
  };
  const auto rightStick = [&]() -> uint8_t {
    return static_cast<uint8_t>(ReadPadCode(kRightStick[d]) | ExtAndPad(kCameraActions[d]));
  };
  switch (inputMode) {
    case 0:
      return menuKeys(true);
    case 1:
      return withFallback(menuKeys(false));
    case 2:
    case kInputModeView:
      return rightStick();
    case kInputModeVerticalKeys:
      // Returning 0 for left and right also keeps HandleInput from paging in the two vertical
      // modes.
      return vertical ? menuKeys(true) : 0;
    case kInputModeVertical:
      return vertical ? withFallback(menuKeys(false)) : 0;
    case 5: {
      // The right stick wins over the menu keys here, and the left stick comes last.
      const uint8_t stick = ReadPadCode(kRightStick[d]);
      if (stick != 0) return stick;
      return withFallback(menuKeys(false));
    }
    case 6:
      if (vertical) return rightStick();
      if (padCode == kPadLeft) return static_cast<uint8_t>(ReadPadCode(kPadZoomOut) | ReadExtAction(kExtTabPrev, kExtKeysOnly));
      return static_cast<uint8_t>(ReadPadCode(kPadZoomIn) | ReadExtAction(kExtTabNext, kExtKeysOnly));
    default:
      return 0;
  }
}

// Tells whether a direction source of the current mode is being held. MoveCursor lets the window
// follow the cursor only then; with none held the cursor moves alone. View mode yields false, but
// MoveCursor handles that mode before asking.
bool ListMenuBase::HeldByModeSources() const {
  const auto anyExt = [](std::initializer_list<int32_t> actions) {
    for (const int32_t action : actions) {
      if (IsHeld(ExtAndPad(action))) return true;
    }
    return false;
  };
  const auto anyPad = [](int32_t first, int32_t last) {
    for (int32_t code = first; code <= last; ++code) {
      if (IsHeld(ReadPadCode(code))) return true;
    }
    return false;
  };
  switch (inputMode) {
    case 0:
      return anyExt({26, 27, 28, 29});
    case 1:
      return anyExt({26, 27, 28, 29}) || anyPad(281, 284);
    case 2:
      return anyExt({20, 21, 22, 23}) || anyPad(285, 288);
    case kInputModeVerticalKeys:
      return anyExt({26, 27});
    case kInputModeVertical:
      return anyExt({26, 27}) || anyPad(281, 284);
    case 5:
      return anyExt({26, 27, 28, 29}) || anyPad(281, 288);
    case 6:
      return IsHeld(ReadExtAction(kExtTabNext, kExtKeysOnly)) || IsHeld(ReadExtAction(kExtTabPrev, kExtKeysOnly)) ||
             IsHeld(ReadPadCode(kPadZoomOut)) || IsHeld(ReadPadCode(kPadZoomIn)) || IsHeld(ReadPadCode(285)) ||
             IsHeld(ReadPadCode(287));
    default:
      return false;
  }
}

// Carries out at most one action per call, in a fixed priority: arrow, cancel, up, down, paging,
// confirm, pointer.
bool ListMenuBase::HandleInput() {
  if (arrowScrollSteps != 0) {
    const int32_t steps = arrowScrollSteps;
    // Cleared before scrolling so that the request is applied once.
    arrowScrollSteps = 0;
    ScrollByWheel(steps, false);
    return true;
  }
  // Tested before the empty check, so a list without rows can still be cancelled. The press counts
  // as consumed even when Cancel turns it down.
  if ((ReadMenuCancel() & kKeyPressed) != 0) {
    Cancel();
    return true;
  }
  if (rows.IsEmpty()) return false;
  // Without the dispatcher's rows to aim at, the wheel of a view or a loop steps like a key.
  const int32_t wheel = !GetListPointer().IsActive() && (inputMode == 2 || inputMode == kInputModeView || loopMode) &&
                                IsMouseUsable()
                            ? ReadWheelDelta()
                            : 0;
  const uint8_t up = GetDirectionInput(kPadUp);
  if ((up & kKeyRepeat) != 0 || wheel > 0) {
    // Only a new press may wrap. A key repeat or a wheel step passes false here and stops at the
    // first row.
    MoveCursor(-1, (up & kKeyPressed) != 0);
    return true;
  }
  const uint8_t down = GetDirectionInput(kPadDown);
  if ((down & kKeyRepeat) != 0 || wheel < 0) {
    MoveCursor(+1, (down & kKeyPressed) != 0);
    return true;
  }
  if ((openFlags & kOpenNoPaging) == 0) {
    if ((GetDirectionInput(kPadLeft) & kKeyRepeat) != 0) {
      MovePage(-1);
      return true;
    }
    if ((GetDirectionInput(kPadRight) & kKeyRepeat) != 0) {
      MovePage(+1);
      return true;
    }
  }
  // In view mode confirm decides nothing and falls through to the pointer.
  if ((ReadAction(kActionConfirm) & kKeyPressed) != 0 && inputMode != kInputModeView) {
    if (GetCursorItem() != nullptr) Decide();
    return true;
  }
  return HandlePointer();
}

// ---- Cursor and window ----

int32_t ListMenuBase::FindSelectableRow(int32_t start, int32_t step, bool wrap) const {
  const int32_t n = GetRowCount();
  if (n == 0) return 0;
  const auto skipped = [this](int32_t r) { return (rows[static_cast<uint64_t>(r)]->flags & ListMenuItem::kFlagSkipped) != 0; };
  // Walks from `from` while rows are skipped; -1 when it gives up.
  const auto walk = [&](int32_t from, int32_t by) -> int32_t {
    int32_t r = from;
    for (int32_t taken = 0; skipped(r); ++taken) {
      // Limits the walk to n steps; with wrapping on, a list of skipped rows would otherwise never
      // end it.
      if (taken >= n || by == 0) return -1;
      r += by;
      if (r < 0 || r >= n) {
        if (!wrap) return -1;
        r = r < 0 ? n - 1 : 0;
      }
    }
    return r;
  };
  const int32_t first = walk(std::clamp(start, 0, n - 1), step);
  const int32_t reached = first >= 0 ? first : std::clamp(start, 0, n - 1);
  if (!skipped(reached)) return reached;
  const int32_t back = walk(reached, -step);
  return back >= 0 ? back : reached;
}

void ListMenuBase::MoveHolder(float y, bool animate) {
  if (rowHolder == nullptr) return;
  if (animate && scrollTime > 0.0f) {
    rowHolder->StartTranslation(vmath::Vector3(0.0f, y, 0.0f), scrollTime, vrx::kEasingQuadraticOut);
  } else {
    rowHolder->translation.Set(vmath::Vector3(0.0f, y, 0.0f));
  }
}

void ListMenuBase::ChangeCursorFrom(int32_t oldCursor) {
  // Moves that end on the same row stay silent. Otherwise the old row loses focus before the new
  // one gains it, and the notification comes last, when both rows are up to date.
  if (cursorIndex == oldCursor) return;
  if (oldCursor >= 0 && oldCursor < GetRowCount()) rows[static_cast<uint64_t>(oldCursor)]->OnUnfocus();
  if (ListMenuItem* row = GetCursorItem()) row->OnFocus();
  OnNotify(kNotifyCursorMoved);
}

void ListMenuBase::MoveCursor(int32_t delta, bool freshPress) {
  const int32_t n = std::max(GetRowCount(), 1);
  pendingCursorSteps = 0;
  const int32_t oldCursor = cursorIndex;
  const int32_t oldTop = topIndex;
  // In view mode the cursor stays where it is and `delta` moves the window further down.
  int32_t c = inputMode == kInputModeView ? oldCursor : oldCursor + delta;
  bool ended = false;
  if (std::abs(delta) != 1) {
    ended = c < 0 || c >= n;
    // Longer jumps wrap by remainder whether or not the press is fresh. C++ remainders keep the
    // sign, hence the added n: row 1 of 5 with delta -3 gives -2, then 3.
    c = c > 0 ? c % n : ((c % n) + n) % n;
  } else if (freshPress && (c < 0 || c >= n)) {
    ended = true;
    if ((openFlags & kOpenClamp) != 0) {
      c = c < 0 ? 0 : n - 1;
    } else {
      c = c < 0 ? n - 1 : 0;
    }
  }
  // A held key that ran past an end was not wrapped above and is stopped here.
  cursorIndex = std::clamp(c, 0, n - 1);
  // A wrap makes the holder jump, which would show while it is still gliding, so the move is
  // dropped until the glide ends.
  if (loopMode && ended && rowHolder != nullptr && !rowHolder->translation.IsFinished()) {
    cursorIndex = oldCursor;
    return;
  }
  if (const ListMenuItem* row = GetCursorItem(); row != nullptr && (row->flags & ListMenuItem::kFlagSkipped) != 0) {
    cursorIndex = FindSelectableRow(cursorIndex, delta, freshPress);
  }
  const float step = Step();
  if (loopMode) {
    if (cursorIndex != oldCursor) {
      const float target = -static_cast<float>(cursorIndex) * step;
      // Jumps to one step before the target, where a wrap copy shows the same picture as before.
      // Going from row 4 to 0 of five at step 40, the holder leaves -160 for 40; the copy at -200
      // puts its row 4 at 40 - 200 + 160 = 0, and the glide to 0 follows.
      if (ended) MoveHolder(target + static_cast<float>(delta) * step, false);
      MoveHolder(target, true);
      UpdateScrollBar(kScrollBarGlide);
    }
  } else {
    if (inputMode == kInputModeView) {
      if (n > visibleRows) topIndex = std::clamp(oldTop + delta, 0, n - visibleRows);
    } else if (HeldByModeSources()) {
      // The margins keep rows in view beyond the cursor. With 5 of 10 rows visible, top 0 and a
      // bottom margin of 1, cursor 4 gives top 4 - 5 + 1 + 1 = 1.
      if (cursorIndex - topMargin < topIndex) {
        topIndex = std::max(cursorIndex - topMargin, 0);
      } else if (cursorIndex + bottomMargin > topIndex + visibleRows - 1) {
        topIndex = std::clamp(cursorIndex - visibleRows + bottomMargin + 1, 0, std::max(n - visibleRows, 0));
      }
    }
    if (topIndex != oldTop) {
      MoveHolder(-static_cast<float>(topIndex) * step, true);
      UpdateScrollBar(kScrollBarGlide);
    }
  }
  ChangeCursorFrom(oldCursor);
}

void ListMenuBase::MovePage(int32_t direction) {
  const int32_t n = GetRowCount();
  if (n == 0) return;
  const int32_t v = visibleRows;
  const int32_t oldCursor = cursorIndex;
  const int32_t oldTop = topIndex;
  // Keeps the cursor's place in the window across the page. With 12 rows, 5 visible, top 2 and
  // cursor 3, a page down gives cursor 8 and top 8 - 1 = 7.
  const int32_t offset = oldTop - oldCursor;
  const int32_t maxTop = std::max(n - v, 0);
  if (inputMode == kInputModeView) {
    if (n > v) topIndex = std::clamp(oldTop + direction * v, 0, n - v);
  } else {
    cursorIndex = std::clamp(oldCursor + direction * v, 0, n - 1);
    const auto skipped = [this](int32_t r) { return (rows[static_cast<uint64_t>(r)]->flags & ListMenuItem::kFlagSkipped) != 0; };
    if (skipped(cursorIndex)) {
      const int32_t by = direction >= 0 ? 1 : -1;
      int32_t found = -1;
      // Searches onward in the paging direction first and then back, without wrapping; if no row
      // qualifies the cursor stays on the clamped one.
      for (int32_t r = cursorIndex + by; r >= 0 && r < n && found < 0; r += by) {
        if (!skipped(r)) found = r;
      }
      for (int32_t r = cursorIndex - by; r >= 0 && r < n && found < 0; r -= by) {
        if (!skipped(r)) found = r;
      }
      if (found >= 0) cursorIndex = found;
    }
    topIndex = std::clamp(cursorIndex + offset, 0, maxTop);
  }
  const float step = Step();
  if (loopMode && cursorIndex != oldCursor) {
    MoveHolder(-static_cast<float>(cursorIndex) * step, true);
    UpdateScrollBar(kScrollBarGlide);
  } else if (topIndex != oldTop) {
    MoveHolder(-static_cast<float>(topIndex) * step, true);
    UpdateScrollBar(kScrollBarGlide);
  }
  ChangeCursorFrom(oldCursor);
}

void ListMenuBase::SetCursorIndex(int32_t newCursor, int32_t top, bool animate) {
  const int32_t n = GetRowCount();
  cursorIndex = n > 0 ? std::clamp(newCursor, 0, n - 1) : 0;
  float target = 0.0f;
  if (loopMode) {
    target = -static_cast<float>(cursorIndex) * Step();
  } else {
    // With 10 rows, 5 visible and a top margin of 1, cursor 7 gives min(6, 5) = 5, so the window
    // never runs past the last row.
    if (top < 0) top = n > visibleRows ? std::clamp(cursorIndex - topMargin, 0, n - visibleRows) : 0;
    // An empty list has no window to place.
    topIndex = n > 0 ? top : 0;
    target = -static_cast<float>(topIndex) * Step();
  }
  MoveHolder(target, animate);
  UpdateScrollBar(animate ? kScrollBarGlide : 0.0f);
}

// ---- Layout ----

float ListMenuBase::GetCursorOffsetY() const {
  if (loopMode) return 0.0f;
  const float itemsY = itemsItem != nullptr ? itemsItem->translation.current.y : 0.0f;
  return static_cast<float>(cursorIndex - topIndex) * Step() + itemsY;
}

void ListMenuBase::UpdateLayout(float dt) {
  float y0 = 0.0f;
  if (rowHolder != nullptr) {
    // Advances a copy of the tween to learn where the holder will be after `dt`, leaving the
    // holder's own glide untouched.
    vrx::Tween<vmath::Vector3> glide = rowHolder->translation;
    glide.Update(dt);
    y0 = glide.current.y;
  }
  const int32_t n = GetRowCount();
  const float step = Step();
  float fullTop = 0.0f;
  float fullBottom = 0.0f;
  if (!loopMode) {
    const int32_t m = std::min(visibleRows, n);
    // With 5 visible rows at step 40, rows are opaque from 0 to 160 and fade out over one step on
    // each side, to -40 and 200.
    fullBottom = static_cast<float>(m - 1) * step;
  } else {
    // The cap at n - 1 keeps the cursor row's own copy, n steps away, out of the opaque range.
    fullTop = -static_cast<float>(std::min(loopRowsAbove, n - 1)) * step;
    fullBottom = static_cast<float>(std::min(loopRowsBelow, n - 1)) * step;
  }
  UpdateRows(nullptr, y0, fullTop, fullBottom, fullTop - step, fullBottom + step);
  if (!loopMode) return;
  for (vrx::ui::Item* copy : wrapCopies) {
    if (copy != nullptr) {
      // A copy is a child of the holder, so its own offset adds to the holder's position.
      UpdateRows(&copy->children, y0 + copy->translation.current.y, fullTop, fullBottom, fullTop - step,
                 fullBottom + step);
    }
  }
}

void ListMenuBase::UpdateRows(const vrx::Array<vrx::ui::Item*>* copyChildren, float offset, float fullTop,
                              float fullBottom, float fadeTop, float fadeBottom) {
  const float step = Step();
  const float cy = GetCursorOffsetY();
  for (int32_t i = 0; i < GetRowCount(); ++i) {
    vrx::ui::Item* item = nullptr;
    if (copyChildren == nullptr) {
      item = rows[static_cast<uint64_t>(i)]->GetItem();
    } else if (static_cast<uint64_t>(i) < copyChildren->GetCount()) {
      item = (*copyChildren)[static_cast<uint64_t>(i)];
    }
    if (item == nullptr) continue;
    const float y = offset + item->translation.current.y;
    // A step of zero cannot be divided by, so focus is then decided by equality alone.
    const float focus = step > 0.0f ? 1.0f - std::min(std::fabs(cy - y) / step, 1.0f) : (cy == y ? 1.0f : 0.0f);
    // A negative alpha marks a row outside both the window and the fade bands.
    float alpha = -1.0f;
    if (y >= fullTop && y <= fullBottom) {
      alpha = 1.0f;
    } else if (y >= fadeTop && y < fullTop) {
      // At step 40, a row at -10 gets (-10 + 40) / 40 = 0.75. With a step of zero the bands are
      // empty, so this division is not reached.
      alpha = (y - fadeTop) / step;
    } else if (y > fullBottom && y <= fadeBottom) {
      alpha = (fadeBottom - y) / step;
    }
    if (alpha < 0.0f) {
      // Clears the whole tween and not just its current value, so no earlier fade can carry on
      // behind the hidden row.
      item->alpha.start = item->alpha.target = item->alpha.current = 0.0f;
      item->alpha.duration = item->alpha.elapsed = 0.0f;
      item->SetHidden(true);
      continue;
    }
    item->alpha.Set(alpha);
    item->SetHidden(false);
    // Runs for the children of the wrap copies too, so in loop mode a hook can be called more than
    // once for the same index in one pass.
    UpdateItemAnimation(item, focus, y, i);
  }
}

void ListMenuBase::DeleteWrapCopies() {
  for (vrx::ui::Item*& copy : wrapCopies) {
    delete copy;  // leaves the holder's children itself
    copy = nullptr;
  }
}

void ListMenuBase::BuildWrapCopies() {
  // Old copies are children of the holder and would be cloned along with the rows, so they go
  // first.
  DeleteWrapCopies();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (rowHolder == nullptr || ui == nullptr) return;
  const float total = static_cast<float>(GetRowCount()) * Step();
  // Both copies are cloned before either joins the holder: a copy attached first would be cloned
  // into the second, which would then draw a nested, never faded copy over the rows.
  for (vrx::ui::Item*& copy : wrapCopies) copy = ui->CloneItem(rowHolder, true);
  for (int32_t i = 0; i < 2; ++i) {
    if (wrapCopies[i] == nullptr) continue;
    rowHolder->AddChild(wrapCopies[i], nullptr);
    // One full list length below and above: five rows at step 40 put the copies at 200 and -200,
    // so the row after the last is the first again.
    wrapCopies[i]->translation.Set(vmath::Vector3(0.0f, i == 0 ? total : -total, 0.0f));
  }
}

}  // namespace tenvo::ui
