/*
 * Gives window records the behaviour of system windows: classes supply the procedure, CreateWindow
 * and DestroyWindow wrap the bare records with the messages a program expects, and DefWindowProc
 * does the default work. Focus, foreground and the class list sit in one static WindowSystem,
 * while the windows themselves are kept by the record functions and looked up by handle. Most
 * operations here send messages at once, and a procedure may change or destroy windows meanwhile,
 * so handles are checked again afterwards. A position change travels from SetWindowPos through the
 * procedure to DefWindowProc, which sends the size and move messages.
 */
#include "platform/window/plat_window.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_thread.h"
#include "platform/window/plat_message_queue.h"

namespace plat::window {
namespace {

// The desktop has no record of its own; CreateWindow accepts it as a parent just like 0 and does
// not store it.
constexpr WindowHandle kDesktop = 0x10010;

// Owns the class name, so the caller's string need not outlive the registration.
struct RegisteredClass {
  WindowClass description;
  std::string name;
};

struct WindowSystem {
  std::vector<RegisteredClass> classes;
  WindowHandle focus = 0;
  WindowHandle foreground = 0;
  bool creationFails = false;
};

WindowSystem& System() {
  static WindowSystem system;
  return system;
}

// The pointer goes into the class vector and is good only until a class is registered or
// unregistered.
const RegisteredClass* FindClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (const RegisteredClass& entry : System().classes) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Where the client area's top-left corner lies on the desktop.
bool ClientOrigin(WindowHandle window, Point* origin) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return false;
  Rect frame;
  AdjustWindowRect(&frame, record->style, record->hasMenu);
  // The frame's left and top come out zero or negative, so subtracting them moves inward: a
  // captioned window at left 26 has its client area at 26 + kFrameBorder.
  origin->x = record->windowRect.left - frame.left;
  origin->y = record->windowRect.top - frame.top;
  return true;
}

}  // namespace

bool RegisterClass(const WindowClass& windowClass) {
  if (windowClass.proc == nullptr || windowClass.className == nullptr || windowClass.className[0] == '\0' ||
      FindClass(windowClass.className) != nullptr) {
    return false;
  }
  RegisteredClass entry{windowClass, windowClass.className};
  // The copied pointer still aims at the caller's string; `name` is the one to use.
  entry.description.className = nullptr;
  System().classes.push_back(std::move(entry));
  return true;
}

// Windows already made from the class keep working, because CreateWindow copied its name and
// procedure into their records.
bool UnregisterClass(const char* className) {
  std::vector<RegisteredClass>& classes = System().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (className != nullptr && it->name == className) {
      classes.erase(it);
      if (classes.empty()) classes.shrink_to_fit();
      return true;
    }
  }
  return false;
}

WindowHandle CreateWindow(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                          int32_t width, int32_t height, WindowHandle parent, bool hasMenu, uintptr_t) {
  const RegisteredClass* windowClass = FindClass(className);
  if (windowClass == nullptr || System().creationFails || (parent != 0 && parent != kDesktop)) return 0;
  // x alone decides: with kUseDefault there, the passed y is ignored too.
  if (x == kUseDefault) {
    x = kDefaultX;
    y = kDefaultY;
  }
  // The sum is formed in 64 bits so that adding a large width cannot overflow a signed int; x 26
  // and width 800 give right 826.
  const Rect rect{x, y, static_cast<int32_t>(static_cast<int64_t>(x) + width),
                  static_cast<int32_t>(static_cast<int64_t>(y) + height)};
  const WindowHandle window = CreateWindowRecord(style, hasMenu, rect);
  WindowRecord* record = FindWindowRecord(window);
  record->className = windowClass->name;
  record->title = title != nullptr ? title : "";
  // Set before the creation message, so a procedure that moves or shows its window while handling
  // it already receives the resulting messages.
  record->proc = windowClass->description.proc;
  record->threadId = plat::GetCurrentThreadId();
  NoteWindowCreated(window);
  if (record->proc(window, kMessageCreate, 0, 0) == -1) {
    // A refused window goes through the full destruction, so its procedure also gets
    // kMessageDestroy.
    DestroyWindow(window);
    return 0;
  }
  return window;
}

bool DestroyWindow(WindowHandle window) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return false;
  WindowSystem& system = System();
  // The application loses the activation with its foreground window.
  if (system.foreground == window) SetForegroundWindow(0);
  if (system.focus == window) system.focus = 0;
  if (const WindowProc proc = record->proc) proc(window, kMessageDestroy, 0, 0);
  // Looks the window up by handle once more, so it answers false if the procedure already removed
  // it.
  return DestroyWindowRecord(window);
}

WindowHandle GetDesktopWindow() { return kDesktop; }

namespace {

int64_t DefaultHandling(WindowRecord& record, uint32_t message, uint64_t wParam, int64_t lParam) {
  const WindowHandle window = record.handle;
  switch (message) {
    case kMessageClose:
      DestroyWindow(window);
      return 0;
    case kMessageSysCommand:
      // The mask drops the low four bits, so 0xF063 counts as a close too. The close goes through
      // the procedure, which may refuse it by not passing it on.
      if ((wParam & kSysCommandMask) == kSysCommandClose) SendMessage(window, kMessageClose, 0, 0);
      return 0;
    case kMessageGetText: {
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
      // One byte is kept for the terminator: a 5-byte buffer and the title "Window" give "Wind"
      // and the answer 4. The check for 0 above keeps wParam - 1 from wrapping around.
      const size_t length = record.title.size() < wParam - 1 ? record.title.size() : wParam - 1;
      std::memcpy(buffer, record.title.data(), length);
      buffer[length] = '\0';
      return static_cast<int64_t>(length);
    }
    case kMessageWindowPosChanged:
      if (const auto* position = reinterpret_cast<const WindowPos*>(lParam)) SendSizeAndMove(window, position->flags);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int64_t DefWindowProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  const int64_t result = DefaultHandling(*record, message, wParam, lParam);
  // Looked up again: the handling may have sent messages that changed or destroyed the window.
  if (WindowRecord* handled = FindWindowRecord(window)) {
    // Counted after the handling, so a message sent from within it is counted first, and a close
    // that destroyed the window is not counted.
    ++handled->defaultCount;
    handled->lastDefaultMessage = message;
  }
  return result;
}

bool GetWindowPlacement(WindowHandle window, WindowPlacement* placement) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || placement == nullptr) return false;
  // Minimised wins when both flags are set, which happens when a maximised window is minimised.
  placement->showCommand = record->minimized ? kShowMinimized : record->maximized ? kShowMaximized : kShowNormal;
  // ShowWindow leaves windowRect alone when it minimises or maximises, so it still holds the
  // normal place.
  placement->normalPosition = record->windowRect;
  return true;
}

bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool) {
  return SetWindowPos(window, kInsertTop, x, y, width, height, kPosNoZOrder);
}

bool UpdateWindow(WindowHandle window) { return FindWindowRecord(window) != nullptr; }

bool ScreenToClient(WindowHandle window, Point* point) {
  Point origin;
  if (point == nullptr || !ClientOrigin(window, &origin)) return false;
  point->x -= origin.x;
  point->y -= origin.y;
  return true;
}

bool ClientToScreen(WindowHandle window, Point* point) {
  Point origin;
  if (point == nullptr || !ClientOrigin(window, &origin)) return false;
  point->x += origin.x;
  point->y += origin.y;
  return true;
}

bool EnumWindows(EnumWindowsProc proc, int64_t value) {
  if (proc == nullptr) return false;
  // Handles first: the callback may create or destroy windows.
  for (WindowHandle handle : ListWindows()) {
    // Windows destroyed since the list was made are skipped, and ones created by the callback are
    // not visited.
    if (FindWindowRecord(handle) != nullptr && !proc(handle, value)) return false;
  }
  return true;
}

uint32_t GetWindowThreadProcessId(WindowHandle window) {
  const WindowRecord* record = FindWindowRecord(window);
  return record != nullptr ? record->threadId : 0;
}

WindowHandle SetFocus(WindowHandle window) {
  WindowHandle& focus = System().focus;
  const WindowHandle previous = focus;
  // 0 clears the focus; an unknown handle leaves it as it was. No message is sent either way.
  if (window == 0 || FindWindowRecord(window) != nullptr) focus = window;
  return previous;
}

WindowHandle GetFocus() { return System().focus; }

WindowHandle SetForegroundWindow(WindowHandle window) {
  WindowHandle& foreground = System().foreground;
  const WindowHandle previous = foreground;
  if (window != 0 && FindWindowRecord(window) == nullptr) return previous;
  // Stored before any message goes out, so a procedure that asks for the foreground window sees
  // the new one. Going from one window straight to another sends nothing, because the application
  // stays active.
  foreground = window;
  if (previous == 0 && window != 0) {
    SendMessage(window, kMessageActivateApp, 1, 0);
    SendMessage(window, kMessageActivate, 1, 0);
  } else if (previous != 0 && window == 0) {
    SendMessage(previous, kMessageActivateApp, 0, 0);
    SendMessage(previous, kMessageActivate, 0, 0);
  }
  return previous;
}

void NoteWindowShown(WindowHandle window, int32_t command) {
  const bool activates = command == kShowNormal || command == kShowMaximized || command == kShow ||
                         command == kShowRestore || command == kShowDefault;
  const WindowRecord* record = FindWindowRecord(window);
  // Hiding and the minimising commands do not activate, and a bare record without a procedure
  // never takes the foreground.
  if (activates && record != nullptr && record->proc != nullptr) SetForegroundWindow(window);
}

WindowHandle GetForegroundWindow() { return System().foreground; }

void SetWindowCreationFailsForTests(bool fails) { System().creationFails = fails; }

bool DragWindowForTests(WindowHandle window, const Rect& to) {
  if (FindWindowRecord(window) == nullptr) return false;
  SendMessage(window, kMessageEnterSizeMove, 0, 0);
  // The edges are turned into a width and height in 64 bits first. If the enter message destroyed
  // the window, this and the exit message find nothing and do nothing.
  SetWindowPos(window, kInsertTop, to.left, to.top, static_cast<int32_t>(static_cast<int64_t>(to.right) - to.left),
               static_cast<int32_t>(static_cast<int64_t>(to.bottom) - to.top), kPosNoZOrder);
  SendMessage(window, kMessageExitSizeMove, 0, 0);
  return true;
}

// Clears the state directly: no window gets a deactivation or destruction message.
void ResetWindowSystemForTests() {
  WindowSystem& system = System();
  system.classes.clear();
  system.classes.shrink_to_fit();
  system.focus = 0;
  system.foreground = 0;
  system.creationFails = false;
  ResetWindowsForTests();
}

}  // namespace plat::window
