/*
 * Keeps the list of windows and the arithmetic of their rectangles, styles and show states. Every
 * function finds its record by handle in one static Windows store, which also numbers posted
 * messages across all windows so the queue can take them in posting order. SetWindowPos and
 * ShowWindow follow the same path: measure the placement, change the record, measure again, and
 * send a position-changed message whose flags say what stayed the same. The default handling of
 * that message comes back to SendSizeAndMove. Records without a procedure are changed the same way
 * but receive no messages.
 */
#include "platform/window/plat_window_record.h"

#include "platform/window/plat_window.h"

#include <cstdint>
#include <memory>

#include "platform/window/plat_message_queue.h"

namespace plat::window {
namespace {

struct Windows {
  // Held by pointer, so a WindowRecord keeps its address while other windows are added or removed.
  std::vector<std::unique_ptr<WindowRecord>> records;
  // Starts at 1 because 0 means no window.
  WindowHandle nextHandle = 1;
  // Shared by all windows, which makes the numbers comparable between their separate lists.
  uint64_t nextSequence = 1;
  uint32_t callHistory = kDefaultCallHistory;
};

Windows& All() {
  static Windows windows;
  return windows;
}

// Coordinates past the 32-bit range stop at its ends.
int32_t Clamp32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

bool IsMinimizeCommand(int32_t command) {
  return command == kShowMinimized || command == kShowMinimize || command == kShowMinNoActive;
}

// Keeps the call among the window's last ones: the history never grows past its bound.
template <typename Call>
void Remember(std::vector<Call>& history, const Call& call) {
  const uint32_t bound = All().callHistory;
  if (bound == 0) return;
  // Makes room for one more: with a bound of 4 and 4 calls kept, the oldest goes and the new one
  // is the fourth. If the bound was lowered to 2 while 5 were kept, this leaves 1 before the new
  // call is added.
  if (history.size() >= bound) history.erase(history.begin(), history.end() - (bound - 1));
  history.push_back(call);
}

// Where the window and its client area are.
struct Placement {
  Rect window;
  Rect client;
  // Kept apart from `client`, which starts at (0, 0) and so says nothing about place.
  Point clientOrigin;
};

// Reads the record as it stands, so the "before" value must be taken ahead of any change to it.
Placement PlacementOf(const WindowRecord& record) {
  Placement placement;
  placement.window = record.windowRect;
  GetClientRect(record.handle, &placement.client);
  Rect frame;
  AdjustWindowRect(&frame, record.style, record.hasMenu);
  placement.clientOrigin = Point{record.windowRect.left - frame.left, record.windowRect.top - frame.top};
  return placement;
}

bool SameSize(const Rect& a, const Rect& b) {
  // Compares extents, not edges: 0 to 100 and 50 to 150 are the same width. The subtraction is
  // done in 64 bits because edges at opposite ends of the range would overflow 32.
  return static_cast<int64_t>(a.right) - a.left == static_cast<int64_t>(b.right) - b.left &&
         static_cast<int64_t>(a.bottom) - a.top == static_cast<int64_t>(b.bottom) - b.top;
}

// Sends the position-changed message for a change from `before`, with the flags the system adds
// for what stayed the same; its default handling sends the size and move messages.
void SendPositionChanged(WindowHandle window, WindowHandle insertAfter, const Placement& before, uint32_t flags) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || record->proc == nullptr) return;
  // Measured now rather than passed in, so changes made by activation handlers since `before` are
  // included.
  const Placement after = PlacementOf(*record);
  WindowPos position;
  position.window = window;
  position.insertAfter = insertAfter;
  position.x = after.window.left;
  position.y = after.window.top;
  position.cx = after.window.right - after.window.left;
  position.cy = after.window.bottom - after.window.top;
  position.flags = flags;
  // These flags come from comparing the two placements, not from what the caller asked for. If
  // nothing moved or changed size all four are set, and the default handling then sends neither a
  // size nor a move message.
  if (SameSize(before.window, after.window)) position.flags |= kPosNoSize;
  if (before.window.left == after.window.left && before.window.top == after.window.top) {
    position.flags |= kPosNoMove;
  }
  if (SameSize(before.client, after.client)) position.flags |= kPosNoClientSize;
  if (before.clientOrigin.x == after.clientOrigin.x && before.clientOrigin.y == after.clientOrigin.y) {
    position.flags |= kPosNoClientMove;
  }
  // `position` lives on this stack frame and the send is synchronous, so a procedure must not keep
  // the pointer after it returns.
  SendMessage(window, kMessageWindowPosChanged, 0, reinterpret_cast<int64_t>(&position));
}

}  // namespace

// Makes only the record: no procedure is set and no message is sent. CreateWindow adds both.
WindowHandle CreateWindowRecord(uint32_t style, bool hasMenu, const Rect& windowRect) {
  auto record = std::make_unique<WindowRecord>();
  record->handle = All().nextHandle++;
  record->style = style;
  record->hasMenu = hasMenu;
  record->windowRect = windowRect;
  record->visible = (style & kStyleVisible) != 0;
  // Read before the move below, which leaves `record` empty.
  const WindowHandle handle = record->handle;
  All().records.push_back(std::move(record));
  return handle;
}

bool DestroyWindowRecord(WindowHandle window) {
  std::vector<std::unique_ptr<WindowRecord>>& records = All().records;
  for (auto it = records.begin(); it != records.end(); ++it) {
    if ((*it)->handle == window) {
      // Messages still posted to the window go with its record.
      records.erase(it);
      // Nothing of the window system is left over once the last window is gone.
      if (records.empty()) records.shrink_to_fit();
      return true;
    }
  }
  return false;
}

// The pointer is good until that window is destroyed. 0 matches no window, since handles start at
// 1.
WindowRecord* FindWindowRecord(WindowHandle window) {
  for (const std::unique_ptr<WindowRecord>& record : All().records) {
    if (record->handle == window) return record.get();
  }
  return nullptr;
}

WindowRecord* FindOldestPosted() {
  WindowRecord* oldest = nullptr;
  for (const std::unique_ptr<WindowRecord>& record : All().records) {
    if (record->posted.empty()) continue;
    // Each list is already in posting order, so comparing the first entries is enough. With 5 and
    // 9 waiting for one window and 7 for another, successive takes give 5, 7, 9.
    if (oldest == nullptr || record->posted.front().sequence < oldest->posted.front().sequence) {
      oldest = record.get();
    }
  }
  return oldest;
}

// A copy of the handles in creation order, so a caller may create or destroy windows while walking
// it.
std::vector<WindowHandle> ListWindows() {
  std::vector<WindowHandle> handles;
  for (const std::unique_ptr<WindowRecord>& record : All().records) handles.push_back(record->handle);
  return handles;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || rect == nullptr) return false;
  *rect = record->windowRect;
  return true;
}

bool GetClientRect(WindowHandle window, Rect* rect) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || rect == nullptr) return false;
  *rect = Rect{};
  // A minimised window has an empty client area, which is how minimising shows up as a change of
  // client size.
  if (record->minimized) return true;
  Rect frame;
  AdjustWindowRect(&frame, record->style, record->hasMenu);
  const int64_t width = static_cast<int64_t>(record->windowRect.right) - record->windowRect.left -
                        (static_cast<int64_t>(frame.right) - frame.left);
  const int64_t height = static_cast<int64_t>(record->windowRect.bottom) - record->windowRect.top -
                         (static_cast<int64_t>(frame.bottom) - frame.top);
  // A window smaller than its own frame gets a client size of 0, not a negative one.
  rect->right = width > 0 ? static_cast<int32_t>(width) : 0;
  rect->bottom = height > 0 ? static_cast<int32_t>(height) : 0;
  return true;
}

bool GetMenu(WindowHandle window) {
  const WindowRecord* record = FindWindowRecord(window);
  return record != nullptr && record->hasMenu;
}

// 0 stands both for an unknown window and for one whose style word is 0.
uint32_t GetWindowStyle(WindowHandle window) {
  const WindowRecord* record = FindWindowRecord(window);
  return record != nullptr ? record->style : 0;
}

uint32_t SetWindowStyle(WindowHandle window, uint32_t style) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  const uint32_t previous = record->style;
  // The outer rectangle stays and no message is sent; the client area follows from the new style
  // the next time it is computed.
  record->style = style;
  // Visibility is part of the style word.
  record->visible = (style & kStyleVisible) != 0;
  return previous;
}

// Grows a client rectangle to the outer one. With a caption and menu, 800 by 600 becomes 800 + 2 *
// kFrameBorder wide and 600 + 2 * kFrameBorder + kCaptionHeight + kMenuHeight high.
bool AdjustWindowRect(Rect* rect, uint32_t style, bool hasMenu) {
  if (rect == nullptr) return false;
  if ((style & kStyleCaption) != 0) {
    rect->left -= kFrameBorder;
    rect->right += kFrameBorder;
    rect->bottom += kFrameBorder;
    rect->top -= kFrameBorder + kCaptionHeight;
  }
  if (hasMenu) rect->top -= kMenuHeight;
  return true;
}

bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return false;
  // Notes the arguments as passed, even those the flags tell the code below to ignore.
  Remember(record->positions, PositionCall{insertAfter, x, y, width, height, flags});
  const Placement before = PlacementOf(*record);
  Rect& rect = record->windowRect;
  // A move carries the size along: (10, 10, 110, 60) moved to (30, 40) becomes (30, 40, 130, 90).
  // It comes before the sizing, which measures from the new left and top.
  if ((flags & kPosNoMove) == 0) {
    const int64_t currentWidth = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t currentHeight = static_cast<int64_t>(rect.bottom) - rect.top;
    // Near the end of the range the window shrinks instead of wrapping: x 2147483000 with width
    // 1000 gives right 2147483647.
    rect = Rect{x, y, Clamp32(x + currentWidth), Clamp32(y + currentHeight)};
  }
  if ((flags & kPosNoSize) == 0) {
    rect.right = Clamp32(static_cast<int64_t>(rect.left) + width);
    rect.bottom = Clamp32(static_cast<int64_t>(rect.top) + height);
  }
  if ((flags & kPosNoZOrder) == 0) {
    // No stacking order is kept, only the topmost mark; other values of insertAfter leave it as it
    // is.
    if (insertAfter == kInsertTopmost) record->topmost = true;
    if (insertAfter == kInsertNotTopmost) record->topmost = false;
  }
  if ((flags & kPosShowWindow) != 0) record->visible = true;
  if ((flags & kPosHideWindow) != 0) record->visible = false;
  // Keeps the visible bit of the style in step with `visible`, which the flags may just have
  // changed.
  record->style = record->visible ? record->style | kStyleVisible : record->style & ~kStyleVisible;
  // Only the show, hide and frame bits are passed on; the bits for an unchanged place or size are
  // worked out afresh from the placements.
  SendPositionChanged(window, insertAfter, before, flags & (kPosShowWindow | kPosHideWindow | kPosFrameChanged));
  return true;
}

bool ShowWindow(WindowHandle window, int32_t command) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return false;
  const bool wasVisible = record->visible;
  const bool wasMinimized = record->minimized;
  const bool wasMaximized = record->maximized;
  const Placement before = PlacementOf(*record);
  Remember(record->showCommands, command);
  if (command == kShowHide) {
    record->visible = false;
  } else {
    record->visible = true;
    // Leaves `maximized` set, whereas kShowNormal and kShowRestore clear both marks. kShow touches
    // neither, so a minimised window stays minimised.
    if (IsMinimizeCommand(command)) record->minimized = true;
    if (command == kShowNormal || command == kShowRestore || command == kShowMaximized) record->minimized = false;
    if (command == kShowMaximized) record->maximized = true;
    if (command == kShowNormal || command == kShowRestore) record->maximized = false;
  }
  record->style = record->visible ? record->style | kStyleVisible : record->style & ~kStyleVisible;
  // Both results are saved in locals because the record may be gone once the activation below has
  // run.
  const bool visible = record->visible;
  const bool changed = visible != wasVisible || record->minimized != wasMinimized || record->maximized != wasMaximized;
  // Activation first, as the system does; its handlers may change or destroy the window, so the
  // record is looked up again after each message.
  NoteWindowShown(window, command);
  if (changed) {
    // Showing a hidden window adds kPosShowWindow and hiding a visible one adds kPosHideWindow;
    // minimising a visible window adds neither.
    const uint32_t flags = kPosNoZOrder | (visible == wasVisible ? 0 : visible ? kPosShowWindow : kPosHideWindow);
    SendPositionChanged(window, kInsertTop, before, flags);
  }
  // The first show of a window that was never sent its size sends it, and its place.
  record = FindWindowRecord(window);
  if (record != nullptr && record->visible && record->sizeMovePending) SendSizeAndMove(window, 0);
  // Reports whether the window was visible before the call, not whether the call succeeded; an
  // unknown window also gives false.
  return wasVisible;
}

void SendSizeAndMove(WindowHandle window, uint32_t flags) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || record->proc == nullptr) return;
  // Taken once, so the move message reports the place from before the size message, even if its
  // handler moved the window.
  const Placement placement = PlacementOf(*record);
  if ((flags & kPosNoClientSize) == 0) {
    // Cleared before sending, so a handler that calls ShowWindow does not set off the same size
    // message again. A move on its own leaves it pending.
    record->sizeMovePending = false;
    const uint64_t kind = record->minimized ? kSizeMinimized : record->maximized ? kSizeMaximized : kSizeRestored;
    SendMessage(window, kMessageSize, kind, MakeSizeParam(placement.client.right, placement.client.bottom));
  }
  // The size handler may have destroyed the window, hence the second lookup.
  if ((flags & kPosNoClientMove) == 0 && FindWindowRecord(window) != nullptr) {
    SendMessage(window, kMessageMove, 0, MakePointParam(placement.clientOrigin.x, placement.clientOrigin.y));
  }
}

// Only stores the message; the procedure runs when the program takes it from the queue and
// dispatches it.
bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return false;
  record->posted.push_back(PostedMessage{message, wParam, lParam, All().nextSequence++});
  return true;
}

display::MonitorHandle MonitorFromWindow(WindowHandle window, uint32_t flags) {
  const WindowRecord* record = FindWindowRecord(window);
  const bool toPrimary = (flags & kMonitorDefaultToPrimary) != 0;
  // An unknown window has no rectangle to search with, so the primary monitor is asked for with an
  // empty one, or 0 is returned.
  if (record == nullptr) return toPrimary ? display::MonitorFromRect(Rect{}, true) : 0;
  return display::MonitorFromRect(record->windowRect, toPrimary);
}

// The handle and sequence counters are left running, so a handle kept from before the reset does
// not match a window made after it. No messages are sent.
void ResetWindowsForTests() {
  All().records.clear();
  All().records.shrink_to_fit();
  All().callHistory = kDefaultCallHistory;
}

// Takes effect at a window's next recorded call. 0 stops the recording but leaves what was already
// kept.
void SetCallHistoryForTests(uint32_t calls) { All().callHistory = calls; }

}  // namespace plat::window
