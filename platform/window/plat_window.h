// Stand-in for the system's windows as a program sees them: window classes with their
// procedures, creating a window (which sends it its creation message) and destroying it (which
// sends it its destruction message), the default handling of messages, placement, moving, the
// window text, the walk over the top-level windows, keyboard focus, the foreground window, and
// the conversion between screen and client coordinates. Main thread only.
#pragma once

#include <cstdint>

#include "platform/window/plat_window_record.h"

namespace plat::window {

// Messages and the values they carry.
inline constexpr uint32_t kMessageCreate = 0x0001;
inline constexpr uint32_t kMessageDestroy = 0x0002;
inline constexpr uint32_t kMessageActivate = 0x0006;  // wParam 1 active, 0 inactive
inline constexpr uint32_t kMessageGetText = 0x000D;
inline constexpr uint32_t kMessageClose = 0x0010;
inline constexpr uint32_t kMessageQuit = 0x0012;
inline constexpr uint32_t kMessageActivateApp = 0x001C;
inline constexpr uint32_t kMessageSetCursor = 0x0020;
inline constexpr uint32_t kMessageGetMinMaxInfo = 0x0024;
inline constexpr uint32_t kMessageWindowPosChanged = 0x0047;
inline constexpr uint32_t kMessageInputLangChange = 0x0051;
inline constexpr uint32_t kMessageDisplayChange = 0x007E;
inline constexpr uint32_t kMessageNcMouseMove = 0x00A0;
inline constexpr uint32_t kMessageNcLButtonDown = 0x00A1;
inline constexpr uint32_t kMessageNcLButtonUp = 0x00A2;
inline constexpr uint32_t kMessageInput = 0x00FF;
inline constexpr uint32_t kMessageSysCommand = 0x0112;
inline constexpr uint32_t kMessageInitMenuPopup = 0x0117;
inline constexpr uint32_t kMessageUninitMenuPopup = 0x0125;
inline constexpr uint32_t kMessageMouseMove = 0x0200;
inline constexpr uint32_t kMessageLButtonDown = 0x0201;
inline constexpr uint32_t kMessageLButtonUp = 0x0202;
inline constexpr uint32_t kMessageEnterSizeMove = 0x0231;
inline constexpr uint32_t kMessageExitSizeMove = 0x0232;

// System commands (the low four bits of the word are the system's own).
inline constexpr uint64_t kSysCommandClose = 0xF060;
inline constexpr uint64_t kSysCommandKeyMenu = 0xF100;
inline constexpr uint64_t kSysCommandMask = 0xFFF0;

// Hit-test codes of the non-client mouse messages.
inline constexpr uint64_t kHitClient = 1;
inline constexpr uint64_t kHitCaption = 2;

// Mouse positions travel in lParam as two signed 16-bit halves, x low.
inline int64_t MakePointParam(int32_t x, int32_t y) {
  return static_cast<int64_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                              static_cast<uint16_t>(x));
}
inline Point PointFromParam(int64_t lParam) {
  return Point{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}
// The size message's lParam: the client width and height as two unsigned 16-bit halves.
inline int64_t MakeSizeParam(int32_t width, int32_t height) {
  return static_cast<int64_t>((static_cast<uint32_t>(static_cast<uint16_t>(height)) << 16) |
                              static_cast<uint16_t>(width));
}

// The payload of the position-changed message (lParam points at it).
struct WindowPos {
  WindowHandle window = 0;
  WindowHandle insertAfter = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t cx = 0;  // outer width
  int32_t cy = 0;  // outer height
  uint32_t flags = 0;
};

// The payload of the size-limits message (lParam points at it).
struct MinMaxInfo {
  Point reserved;
  Point maxSize;
  Point maxPosition;
  Point minTrackSize;
  Point maxTrackSize;
};

struct WindowPlacement {
  int32_t showCommand = kShowNormal;
  Rect normalPosition;  // the rectangle the window has when neither minimised nor maximised
};

// Class style: every window of the class keeps its own drawing context.
inline constexpr uint32_t kClassOwnDC = 0x0020;

// Creation at kUseDefault places the window at (kDefaultX, kDefaultY) of the desktop.
inline constexpr int32_t kUseDefault = INT32_MIN;
inline constexpr int32_t kDefaultX = 26;
inline constexpr int32_t kDefaultY = 26;

using CursorHandle = uintptr_t;

struct WindowClass {
  uint32_t style = 0;
  WindowProc proc = nullptr;
  uintptr_t instance = 0;
  int32_t iconId = 0;  // resource id of the icon; 0 for none
  CursorHandle cursor = 0;
  const char* className = nullptr;
};

// False for a class without a procedure or name, or a name already registered.
bool RegisterClass(const WindowClass& windowClass);
bool UnregisterClass(const char* className);

// Makes a top-level window of the class (the parent may be 0 or the desktop window), sends it the
// creation message and returns it; 0 for an unknown class, when the procedure answers the
// creation message with -1, or when creation is made to fail.
WindowHandle CreateWindow(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                          int32_t width, int32_t height, WindowHandle parent, bool hasMenu, uintptr_t instance);
// Sends the destruction message, then forgets the window and what was posted to it.
bool DestroyWindow(WindowHandle window);
WindowHandle GetDesktopWindow();

// The system's handling of what a procedure passes on: the close message and the close system
// command destroy the window, the text message copies the title (wParam bytes at lParam, NUL
// included) and answers its length, the position-changed message sends the size message unless
// its flags say the client kept its size (kPosNoClientSize) and the move message unless they say
// it kept its place (kPosNoClientMove); everything answers 0 but the text message. The window's
// record counts each message handled here once its handling is done.
//
// SetWindowPos, MoveWindow and ShowWindow (plat_window_record.h) send the position-changed
// message to a window of a class before they return, when the call changed its place, size, show
// state or frame; the first show of a window sends it the size and move messages when nothing has
// yet.
int64_t DefWindowProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

bool GetWindowPlacement(WindowHandle window, WindowPlacement* placement);
// Moves and sizes the window's outer rectangle (SetWindowPos without a z-order change).
bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// There is nothing to paint; true for a known window.
bool UpdateWindow(WindowHandle window);

// The client area starts inside the frame of the window's style (plat_window_record.h).
bool ScreenToClient(WindowHandle window, Point* point);
bool ClientToScreen(WindowHandle window, Point* point);

// Calls `proc` for every window in creation order until it answers false.
using EnumWindowsProc = bool (*)(WindowHandle window, int64_t value);
bool EnumWindows(EnumWindowsProc proc, int64_t value);
// The thread that created the window; 0 for an unknown one.
uint32_t GetWindowThreadProcessId(WindowHandle window);

// Both return the window that had the role before.
WindowHandle SetFocus(WindowHandle window);
WindowHandle GetFocus();
// The application becomes active when one of its windows becomes the foreground window and
// inactive when none is: the window gaining or losing the role gets the activation messages
// (kMessageActivateApp with wParam 1 or 0, then kMessageActivate).
WindowHandle SetForegroundWindow(WindowHandle window);
WindowHandle GetForegroundWindow();
// Called by ShowWindow: showing a window with a command that activates it (normal, maximised,
// show, restore, default) makes it the foreground window.
void NoteWindowShown(WindowHandle window, int32_t command);

// Test hooks.
void SetWindowCreationFailsForTests(bool fails);
// What the system does while the user drags the window's border or caption to `to` (the new
// outer rectangle): the enter-size-move message, the place and size as SetWindowPos sets them,
// then the exit-size-move message, each sent before it returns. False for an unknown window.
bool DragWindowForTests(WindowHandle window, const Rect& to);
// Forgets every window, class, focus and foreground window.
void ResetWindowSystemForTests();

}  // namespace plat::window
