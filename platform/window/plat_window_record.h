// Stand-in for the system's record of a window: its style, menu, outer rectangle and show state,
// the messages posted to it, and the last few things asked of it (positions, show commands), with
// the frame metrics that turn a client size into a window size. Windows made through a window
// class also carry their class, title and procedure (plat_window.h), and placing or showing them
// sends the position-changed message before the call returns, as the system does; the pump that
// delivers posted messages is plat_message_queue.h. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/plat_display.h"

namespace plat::window {

using WindowHandle = uintptr_t;
using display::Rect;

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

// A window procedure: (window, message, wParam, lParam) -> the message's result.
using WindowProc = int64_t (*)(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

// Style bits.
inline constexpr uint32_t kStylePopup = 0x80000000u;
inline constexpr uint32_t kStyleVisible = 0x10000000u;
inline constexpr uint32_t kStyleCaption = 0x00C00000u;  // title bar and thin border
inline constexpr uint32_t kStyleSysMenu = 0x00080000u;
inline constexpr uint32_t kStyleThickFrame = 0x00040000u;  // a sizing border; same frame size here
inline constexpr uint32_t kStyleMinimizeBox = 0x00020000u;
inline constexpr uint32_t kStyleMaximizeBox = 0x00010000u;
inline constexpr uint32_t kStyleOverlappedWindow =
    kStyleCaption | kStyleSysMenu | kStyleThickFrame | kStyleMinimizeBox | kStyleMaximizeBox;

// Frame metrics of the stand-in: the border around a captioned window, its title bar and a menu
// bar.
inline constexpr int32_t kFrameBorder = 3;
inline constexpr int32_t kCaptionHeight = 23;
inline constexpr int32_t kMenuHeight = 20;

// Show commands.
inline constexpr int32_t kShowHide = 0;
inline constexpr int32_t kShowNormal = 1;
inline constexpr int32_t kShowMinimized = 2;
inline constexpr int32_t kShowMaximized = 3;
inline constexpr int32_t kShowNoActivate = 4;
inline constexpr int32_t kShow = 5;
inline constexpr int32_t kShowMinimize = 6;
inline constexpr int32_t kShowMinNoActive = 7;
inline constexpr int32_t kShowNA = 8;
inline constexpr int32_t kShowRestore = 9;
inline constexpr int32_t kShowDefault = 10;

// Places in the z order for SetWindowPos.
inline constexpr WindowHandle kInsertTop = 0;
inline constexpr WindowHandle kInsertTopmost = static_cast<WindowHandle>(-1);
inline constexpr WindowHandle kInsertNotTopmost = static_cast<WindowHandle>(-2);

// SetWindowPos flags.
inline constexpr uint32_t kPosNoSize = 0x0001;
inline constexpr uint32_t kPosNoMove = 0x0002;
inline constexpr uint32_t kPosNoZOrder = 0x0004;
inline constexpr uint32_t kPosFrameChanged = 0x0020;
inline constexpr uint32_t kPosShowWindow = 0x0040;
inline constexpr uint32_t kPosHideWindow = 0x0080;
inline constexpr uint32_t kPosNoOwnerZOrder = 0x0200;
// Added by the system to the position-changed message when the client area kept its size or its
// place on the desktop: the default handling then sends no size or move message.
inline constexpr uint32_t kPosNoClientSize = 0x0800;
inline constexpr uint32_t kPosNoClientMove = 0x1000;

// Messages and their parameters. The size message carries the client width and height in
// lParam's low and high 16 bits, the move message the client area's top-left corner on the
// desktop (MakePointParam).
inline constexpr uint32_t kMessageMove = 0x0003;
inline constexpr uint32_t kMessageSize = 0x0005;
inline constexpr uint64_t kSizeRestored = 0;
inline constexpr uint64_t kSizeMinimized = 1;
inline constexpr uint64_t kSizeMaximized = 2;

// MonitorFromWindow: what a window on no monitor gives.
inline constexpr uint32_t kMonitorDefaultToNull = 0;
inline constexpr uint32_t kMonitorDefaultToPrimary = 1;

struct PostedMessage {
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  uint64_t sequence = 0;  // posting order across every window
};

struct PositionCall {
  WindowHandle insertAfter = kInsertTop;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t flags = 0;
};

struct WindowRecord {
  WindowHandle handle = 0;
  uint32_t style = 0;
  bool hasMenu = false;
  Rect windowRect;  // outer rectangle in screen coordinates
  bool visible = false;
  bool minimized = false;
  bool topmost = false;
  bool maximized = false;
  std::vector<PostedMessage> posted;  // in posting order, until the pump takes them
  // The last SetWindowPos and ShowWindow calls, oldest first, at most SetCallHistoryForTests's
  // number of each.
  std::vector<PositionCall> positions;
  std::vector<int32_t> showCommands;
  // The size and move messages are still owed: the first show sends them when nothing has.
  bool sizeMovePending = true;
  // Set for windows made through a window class.
  std::string className;
  std::string title;
  WindowProc proc = nullptr;
  uint32_t threadId = 0;  // the thread that created the window
  // Messages handed to the default procedure: how many, and the last one.
  uint64_t defaultCount = 0;
  uint32_t lastDefaultMessage = 0;
};

// A new window with that style and outer rectangle, visible when the style says so.
WindowHandle CreateWindowRecord(uint32_t style, bool hasMenu, const Rect& windowRect);
bool DestroyWindowRecord(WindowHandle window);
// The record, valid until a window is created or destroyed; null for an unknown handle.
WindowRecord* FindWindowRecord(WindowHandle window);
// Every window, in creation order.
std::vector<WindowHandle> ListWindows();
// The window holding the oldest posted message, or null when no window holds one. The pump asks
// at every frame: it walks the records in place, without a list of handles.
WindowRecord* FindOldestPosted();

bool GetWindowRect(WindowHandle window, Rect* rect);
// {0, 0, client width, client height}; empty while the window is minimised.
bool GetClientRect(WindowHandle window, Rect* rect);
bool GetMenu(WindowHandle window);
uint32_t GetWindowStyle(WindowHandle window);
// Returns the previous style; 0 for an unknown window.
uint32_t SetWindowStyle(WindowHandle window, uint32_t style);
// Grows a client rectangle to the window rectangle of that style.
bool AdjustWindowRect(Rect* rect, uint32_t style, bool hasMenu);
bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags);
// Returns whether the window was visible before.
bool ShowWindow(WindowHandle window, int32_t command);
bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
// Sends a window of a class its size message (unless `flags` has kPosNoClientSize) and its move
// message (unless kPosNoClientMove), as the system does after a change of place or a first show.
void SendSizeAndMove(WindowHandle window, uint32_t flags);
display::MonitorHandle MonitorFromWindow(WindowHandle window, uint32_t flags);

// Test hooks.
// Forgets every window, and sets the call history back to its default.
void ResetWindowsForTests();
// How many of its last SetWindowPos and ShowWindow calls each window keeps; 16 until a test
// changes it, 0 keeps none.
inline constexpr uint32_t kDefaultCallHistory = 16;
void SetCallHistoryForTests(uint32_t calls);

}  // namespace plat::window
