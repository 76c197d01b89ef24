// The pointer side of the list base: hover and click on rows, the wheel that scrolls the window
// and carries the cursor, and the scroll bar with its draggable thumb.
#include <algorithm>
#include <cfloat>
#include <cstring>

#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_mouse_action.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_list_menu.h"

namespace tenvo::ui {
namespace {

constexpr uint32_t kWheelBits = vrx::ui::kMouseWheelUp | vrx::ui::kMouseWheelDown;

// Moved over the item without the button being held on it.
bool IsHover(uint32_t state) { return (state & vrx::ui::kMouseMoved) != 0 && (state & vrx::ui::kMouseHeld) == 0; }

}  // namespace

// ---- Input ----

bool ListMenuBase::HandlePointer() {
  const ListPointer& pointer = GetListPointer();
  if (!pointer.IsActive()) {
    // With no active pointer there is no row to hit, so the raw wheel moves the list by one row
    // whatever the size of the delta, and the call still returns false.
    if ((openFlags & kOpenNoWheel) == 0 && IsMouseUsable()) {
      const int32_t wheel = ReadWheelDelta();
      if (wheel > 0) ScrollByWheel(-1, false);
      if (wheel < 0) ScrollByWheel(+1, false);
    }
    return false;
  }
  bool handled = false;
  if (dragTopDelta != 0 && dragCursorDelta != 0) {
    ScrollByWheel(dragTopDelta, false);
    dragTopDelta = dragCursorDelta = 0;
    handled = true;
  } else if (root != nullptr && root->mouseControl != nullptr) {
    handled = HandleMouse();
  } else {
    for (uint32_t i = 0; i < rows.GetCount() && !handled; ++i) {
      const vrx::ui::Item* item = rows[i]->GetItem();
      if (item != nullptr && item->mouseControl != nullptr) handled = HandleRowMouse(i);
    }
  }
  if (!handled && wheelItem != nullptr && (openFlags & kOpenNoWheel) == 0) {
    const uint32_t state = pointer.GetItemState(wheelItem);
    if ((state & vrx::ui::kMouseWheelUp) != 0) {
      ScrollByWheel(-1, true);
      handled = true;
    } else if ((state & vrx::ui::kMouseWheelDown) != 0) {
      ScrollByWheel(+1, true);
      handled = true;
    }
  }
  if (thumbDragged && scrollThumb != nullptr) {
    // The thumb follows the pointer smoothly while the window moves in whole rows, so its place is
    // written after the scrolling above. The floor of 0 keeps the clamp valid when the thumb is
    // longer than the bar.
    const float travel = std::max(scrollBarLength - GetItemHeight(scrollThumb), 0.0f);
    vmath::Vector3 at = scrollThumb->translation.current;
    at.y = std::clamp(dragStartY + dragOffset, 0.0f, travel);
    scrollThumb->translation.Set(at);
  }
  return handled;
}

uint32_t ListMenuBase::FilterHover(uint32_t state) const {
  if ((openFlags & kOpenNoHoverMove) != 0 || ((openFlags & kOpenNoHoverWhileHeld) != 0 && IsLeftButtonHeld())) {
    state &= ~static_cast<uint32_t>(vrx::ui::kMouseMoved);
  }
  return state;
}

bool ListMenuBase::IsSkipped(int32_t row) const {
  return row >= 0 && row < GetRowCount() && (rows[static_cast<uint64_t>(row)]->flags & ListMenuItem::kFlagSkipped) != 0;
}

// Matches by item pointer, so the order of the holder's children need not be the order of the
// rows. An index that finds no row, such as -1 for a miss, comes back unchanged.
int32_t ListMenuBase::RowOfHolderChild(int32_t index) const {
  if (rowHolder == nullptr || index < 0 || static_cast<uint64_t>(index) >= rowHolder->children.GetCount()) return index;
  const vrx::ui::Item* child = rowHolder->children[static_cast<uint64_t>(index)];
  for (int32_t r = 0; r < GetRowCount(); ++r) {
    if (rows[static_cast<uint64_t>(r)]->GetItem() == child) return r;
  }
  return index;
}

// Moves the cursor first because Decide takes no row. The click counts as handled even when the
// row refuses it, which keeps HandlePointer from trying further sources.
bool ListMenuBase::ClickRow(int32_t row) {
  const bool skipped = IsSkipped(row);
  if (!skipped && row != cursorIndex) MoveCursor(row - cursorIndex, false);
  if (skipped) {
    OnNotify(kNotifyRefused);
  } else {
    Decide();  // refuses a row that is not selectable
  }
  return true;
}

bool ListMenuBase::HandleMouse() {
  int32_t hit = -1;
  uint32_t state = GetListPointer().GetItemStateAt(root, &hit);
  const int32_t row = RowOfHolderChild(hit);
  // A miss leaves -1, which lies above a window that begins at row 0 or later, so it ends here
  // together with rows scrolled out of the window.
  if (row < topIndex || row > GetLastVisibleIndex(topIndex)) return false;
  state = FilterHover(state);
  if ((openFlags & kOpenNoWheel) != 0) state &= ~kWheelBits;
  if (inputMode == kInputModeView || thumbDragged) state &= kWheelBits;
  if (IsHover(state)) {
    if (IsSkipped(row) || row == cursorIndex) return false;
    MoveCursor(row - cursorIndex, false);
    return true;
  }
  if ((state & vrx::ui::kMouseButtonDown) != 0) return ClickRow(row);
  if ((state & vrx::ui::kMouseWheelUp) != 0) {
    ScrollByWheel(-1, true);
    return true;
  }
  if ((state & vrx::ui::kMouseWheelDown) != 0) {
    ScrollByWheel(+1, true);
    return true;
  }
  return false;
}

// Has no wheel branch of its own, so a notch without hover or press is left to the wheel item in
// HandlePointer. A skipped row ignores hover but still takes a press, which ClickRow refuses.
bool ListMenuBase::HandleRowMouse(uint32_t rowIndex) {
  const auto row = static_cast<int32_t>(rowIndex);
  if (row < topIndex || row > GetLastVisibleIndex(topIndex)) return false;
  const uint32_t state = FilterHover(GetListPointer().GetItemState(rows[rowIndex]->GetItem()));
  if (inputMode == kInputModeView || thumbDragged) return false;
  if (IsHover(state) && !IsSkipped(row)) {
    if (row == cursorIndex) return false;
    MoveCursor(row - cursorIndex, false);
    return true;
  }
  if ((state & vrx::ui::kMouseButtonDown) != 0) return ClickRow(row);
  return false;
}

// ---- The wheel ----

int32_t ListMenuBase::RowUnderPointer() const {
  const ListPointer& pointer = GetListPointer();
  float point[2];
  pointer.GetPointerInLayout(root, point);
  const int32_t last = GetLastVisibleIndex(topIndex);
  for (int32_t r = std::max(topIndex, 0); r <= last; ++r) {
    const vrx::ui::Item* item = rows[static_cast<uint64_t>(r)]->GetItem();
    if (item == nullptr) continue;
    bool inside = false;
    if (item->mouseControl != nullptr) {
      inside = pointer.IsPointInItem(item, point);
    } else {
      // A row without a hit area of its own answers for a unit square at its origin.
      const vmath::Vector3 origin = item->worldMatrix.GetTranslation();
      inside = point[0] >= origin.x && point[0] <= origin.x + 1.0f && point[1] >= origin.y && point[1] <= origin.y + 1.0f;
    }
    if (inside) return r;
  }
  return -1;
}

// Moves the window and carries the cursor by the same step, so the cursor keeps its place on
// screen: top 3 and cursor 5 become 4 and 6. Skipped rows and the list's ends can break that
// pairing, and the branches below settle it.
void ListMenuBase::ScrollByWheel(int32_t steps, bool followPointer) {
  const int32_t n = GetRowCount();
  if (n == 0) return;
  if (inputMode == kInputModeView || loopMode) {
    MoveCursor(steps, false);
    return;
  }
  const int32_t oldTop = topIndex;
  const int32_t oldCursor = cursorIndex;
  int32_t target = oldCursor;
  const vrx::Input* input = vrx::Input::GetInstance();
  if (followPointer && GetListPointer().IsActive() && input != nullptr && input->keyboardMouseEnabled != 0) {
    // The row is looked up before the window moves. With the pointer over row 6 and a step of +1
    // the cursor ends on 7, the row that then lies where 6 was.
    const int32_t under = RowUnderPointer();
    if (under >= 0 && !IsSkipped(under)) target = under;
  }
  topIndex = std::clamp(oldTop + steps, 0, std::max(n - visibleRows, 0));
  if (topIndex == oldTop) {
    if (target != cursorIndex) {
      SetCursorIndex(target, topIndex, false);
      // The rows hear of the move as they do for every other one.
      ChangeCursorFrom(oldCursor);
    }
    return;
  }
  cursorIndex = target;
  // Steps held back earlier by a skipped row. With cursor 4 and row 5 skipped, the first notch
  // down leaves the cursor and stores 1, as long as 4 is still visible; the second tries 4 + 1 + 1
  // and lands on 6.
  int32_t carried = pendingCursorSteps;
  pendingCursorSteps = 0;
  const int32_t last = GetLastVisibleIndex(topIndex);
  if (steps < 0) {
    carried = std::min(carried, 0);
    const int32_t c = cursorIndex + steps + carried;
    if (c >= 0 && !IsSkipped(c)) {
      cursorIndex = c;
    } else if (cursorIndex <= last) {
      pendingCursorSteps = steps + carried;
    } else {
      // The cursor fell below the window: take the lowest visible row that is not skipped,
      // searching on upwards if need be. If none is found the cursor stays.
      for (int32_t r = last; r >= 0; --r) {
        if (!IsSkipped(r)) {
          cursorIndex = r;
          break;
        }
      }
    }
  } else {
    carried = std::max(carried, 0);
    const int32_t c = cursorIndex + steps + carried;
    if (c < n && !IsSkipped(c)) {
      cursorIndex = c;
    } else if (cursorIndex < topIndex) {
      for (int32_t r = topIndex; r < n; ++r) {
        if (!IsSkipped(r)) {
          cursorIndex = r;
          break;
        }
      }
    } else {
      pendingCursorSteps = steps + carried;
    }
  }
  if (cursorIndex != oldCursor) {
    if (oldCursor >= 0 && oldCursor < n) rows[static_cast<uint64_t>(oldCursor)]->OnUnfocus();
    if (ListMenuItem* row = GetCursorItem()) row->OnFocus();
  }
  SetCursorIndex(cursorIndex, topIndex, false);
  // The window moved under the cursor even when the cursor stayed on its row.
  OnNotify(kNotifyCursorMoved);
}

// ---- The scroll bar ----

void ListMenuBase::BindScrollArrow(vrx::ui::Item* arrow) {
  if (arrow == nullptr || arrow->mouseControl == nullptr) return;
  // The callback holds this list by pointer, so it must not run after the list is gone.
  arrow->mouseControl->callback = [this](vrx::ui::Item*, vrx::ui::MouseAction action, const void*) {
    if ((action & vrx::ui::kMousePressPulse) != 0) arrowScrollSteps = 1;
  };
}

bool ListMenuBase::SetupScrollBar(vrx::ui::Item* barRoot, float x, float y, float barLength, float minThumbHeight) {
  vrx::ui::Item* thumb = nullptr;
  if (barRoot != nullptr) {
    for (vrx::ui::Item* child : barRoot->children) {
      thumb = child->Find("cursor", vrx::ui::kFindWholeTree, true);
      if (thumb != nullptr) break;
    }
  }
  scrollThumb = thumb;
  if (thumb == nullptr) return false;
  scrollBarRoot = barRoot;
  barRoot->translation.Set(vmath::Vector3(x, y, 0.0f));
  const int32_t n = GetRowCount();
  // An empty list has no fraction to show: the bar hides and the thumb keeps its size.
  if (n > 0) {
    // 5 visible of 20 rows on a bar of 400 give a thumb of 100; 5 of 200 would give 10 and is
    // raised to minThumbHeight.
    const float fraction = static_cast<float>(visibleRows) / static_cast<float>(n);
    SetItemHeight(thumb, std::max(fraction * barLength, minThumbHeight));
  }
  scrollBarLength = barLength;
  barRoot->SetHidden(n <= visibleRows);
  if (thumb->mouseControl != nullptr) {
    thumb->mouseControl->callback = [this](vrx::ui::Item* item, vrx::ui::MouseAction action, const void* userData) {
      OnScrollThumbMouse(item, action, userData);
    };
    thumb->mouseControl->userData = nullptr;
  }
  SetMouseInputEnabled(thumb, inputEnabled);
  return true;
}

void ListMenuBase::UpdateScrollBar(float time) {
  if (scrollThumb == nullptr) return;
  const int32_t range = GetRowCount() - visibleRows;
  // Inverse of the mapping in OnScrollThumbMouse: bar 400, thumb 100, a range of 15 and top 5 give
  // 300 * 5 / 15 = 100.
  const float y = range > 0 ? (scrollBarLength - GetItemHeight(scrollThumb)) * static_cast<float>(topIndex) /
                                  static_cast<float>(range)
                            : 0.0f;
  scrollThumb->StartTranslation(vmath::Vector3(0.0f, y, 0.0f), time, vrx::kEasingQuadraticOut);
}

void ListMenuBase::SetMouseWheelItem(vrx::ui::Item* item) {
  wheelItem = item;
  if (item == nullptr) return;
  item->AddMouseControlFlags(0x80 | 0x200);
  SetMouseInputEnabled(item, inputEnabled);
}

// Turns thumb movement into dragTopDelta and does not scroll itself; HandlePointer applies the
// delta when it next runs with an active pointer.
void ListMenuBase::OnScrollThumbMouse(vrx::ui::Item*, vrx::ui::MouseAction action, const void*) {
  const ListPointer& pointer = GetListPointer();
  float point[2];
  if ((action & vrx::ui::kMouseButtonDown) != 0) {
    pointer.GetPointerInLayout(scrollThumb, point);
    dragPointerY = point[1];
    dragOffset = 0.0f;
    dragStartY = scrollThumb != nullptr ? scrollThumb->translation.current.y : 0.0f;
    thumbDragged = true;
    dragTopDelta = dragCursorDelta = 0;
    return;
  }
  if ((action & vrx::ui::kMouseHeld) != 0) {
    // Holding still suspends the drag, so hover and clicks reach the rows again; the start height
    // and offset are kept and the next motion carries on from them.
    if (ReadMouseMotionSquared() <= FLT_EPSILON) {
      thumbDragged = false;
      return;
    }
    thumbDragged = true;
    pointer.GetPointerInLayout(scrollThumb, point);
    // The sum is left unclamped: a pointer that overshoots the track by 50 must come back 50
    // before the thumb moves again.
    dragOffset += point[1] - dragPointerY;
    dragPointerY = point[1];
    const int32_t n = GetRowCount();
    const int32_t range = n - visibleRows;
    const float travel = scrollBarLength - GetItemHeight(scrollThumb);
    // A thumb as long as its track has nowhere to go.
    if (range <= 0 || travel <= 0.0f) return;
    const float at = std::clamp(dragStartY + dragOffset, 0.0f, travel);
    // Truncates to a whole row: travel 300, range 15 and at 110 give 5.5, so top 5. The last top
    // row is reached at full travel.
    const auto newTop = static_cast<int32_t>(at / travel * static_cast<float>(range));
    dragTopDelta = newTop - topIndex;
    // Keeps the cursor's place in the window: top 3, cursor 4 and new top 8 of 20 rows give min(9,
    // 20) - 4 = 5, the same as dragTopDelta.
    dragCursorDelta = std::min(cursorIndex - topIndex + newTop, n) - cursorIndex;
    return;
  }
  if ((action & vrx::ui::kMouseReleased) != 0) thumbDragged = false;
}

}  // namespace tenvo::ui
