/*
 * Keeps a menu's cursor, decision and closing state as plain flags that the owner polls. Decide
 * and Cancel exclude each other: once either flag is set, both refuse. Close starts a shutdown
 * that the next Update completes.
 */
#include "ui/ui_list_menu.h"

namespace tenvo::ui {

void ListMenuBase::Close() {
  // A menu that is neither open nor closing has nothing to wind down and finishes at once.
  if (open == 0 && closing == 0) {
    finished = 1;
    return;
  }
  open = 0;
  active = 0;
  closing = 1;
}

void ListMenuBase::Update(float) {
  if (closing != 0) {
    closing = 0;
    finished = 1;
  }
}

ListMenuItem* ListMenuBase::GetCursorItem() {
  return const_cast<ListMenuItem*>(static_cast<const ListMenuBase*>(this)->GetCursorItem());
}

const ListMenuItem* ListMenuBase::GetCursorItem() const {
  if (cursor < 0 || static_cast<uint64_t>(cursor) >= items.GetCount()) return nullptr;
  return &items[static_cast<uint64_t>(cursor)];
}

void ListMenuBase::MoveCursor(int32_t index) {
  const int32_t count = static_cast<int32_t>(items.GetCount());
  if (active == 0 || count == 0) return;
  if (index < 0 || index >= count) {
    if ((openFlags & kOpenClamp) != 0) {
      index = index < 0 ? 0 : count - 1;
    } else {
      // Remainders keep the sign of the dividend, hence the added count: with 5 rows, index -1
      // gives -1 + 5 = 4 and index 5 gives 0.
      index = ((index % count) + count) % count;
    }
  }
  // Tested after clamping or wrapping, so pushing against a clamped end sends no OnCursorChanged.
  if (index == cursor) return;
  if (ListMenuItem* item = GetCursorItem()) item->focused = 0;
  cursor = index;
  items[static_cast<uint64_t>(cursor)].focused = 1;
  OnCursorChanged();
}

bool ListMenuBase::Decide() {
  if (active == 0 || decided != 0 || cancelled != 0) return false;
  const ListMenuItem* item = GetCursorItem();
  if (item != nullptr && (item->flags & ListMenuItem::kFlagNotSelectable) != 0) return false;
  decided = 1;
  return true;
}

bool ListMenuBase::Cancel() {
  if (active == 0 || decided != 0 || cancelled != 0 || (openFlags & kOpenCancellable) == 0) return false;
  cancelled = 1;
  return true;
}

void ListMenuBase::Activate() {
  active = 1;
  openFlags &= ~kOpenInactive;
  if (ListMenuItem* item = GetCursorItem()) item->focused = 1;
}

}  // namespace tenvo::ui
