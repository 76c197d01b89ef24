/*
 * Runs the program's main window on one thread: start-up, the message loop, the window procedure
 * and the shut-down in WinMain's fixed order. The loop empties the message queue before each call
 * of Framework::Update, so window messages are handled between frames. Mouse moves take a detour:
 * a thread hook drops the system's own, and the loop polls the cursor and sends one move itself,
 * with g_state telling the hook when to let them through. Size, activation and display messages
 * are turned into calls on the application, the render device and the input. The window's place is
 * saved on close and restored, after checks, at the next start.
 */
#include "core/app/main_win32.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_text.h"
#include "core/app/framework.h"
#include "core/graphics/render_device.h"
#include "core/input/steam/input_steam.h"
#include "core/input/steam/mouse_device_steam.h"
#include "core/store/steam/store_steam.h"
#include "core/video/video_manager.h"
#include "core/templates/vrx_bounded_copy.h"
#include "platform/display/plat_display.h"
#include "platform/input/plat_raw_input.h"
#include "platform/plat_folder.h"
#include "platform/plat_thread.h"
#include "platform/window/plat_cursor.h"
#include "platform/window/plat_ime.h"
#include "platform/window/plat_message_queue.h"

namespace vrx {
namespace window = plat::window;

namespace {

constexpr uint32_t kWindowStyle =
    window::kStyleCaption | window::kStyleSysMenu | window::kStyleThickFrame | window::kStyleMinimizeBox;
// Has no thick frame, unlike kWindowStyle; OnWindowPosChanged uses it to turn the settings' client
// size into an outer size.
constexpr uint32_t kWindowedModeStyle = window::kStyleCaption | window::kStyleSysMenu | window::kStyleMinimizeBox;
constexpr uint32_t kTitleCapacity = 256;
constexpr uint32_t kWindowTextCapacity = 1024;
// Spent at most once for each window FindFileDialogWindow asks, so a window that does not answer
// holds up activation only briefly.
constexpr uint32_t kFileDialogTimeoutMilliseconds = 5;
// The widest and tallest window the window state restores, also on a larger display.
constexpr int64_t kLargestWindowSide = 16384;
constexpr char kFileDialogPrefix[] = "FileDialog";
// The low byte of an input message's wParam says foreground or sink.
constexpr uint64_t kRawInputCodeMask = 0xFF;
// Flag of the device's monitor records: the display shows HDR.
constexpr uint8_t kMonitorShowsHdr = 0x1;

// Shared by WindowProc, which sets the flags, MouseHookProc, which reads them for each mouse move,
// and WinMain's loop, which finishes a menu's closing. All three run on the main thread, so no
// lock guards it.
struct WindowProcState {
  bool hoverCaption = false;  // the cursor is over the caption
  bool captionDrag = false;   // a left press on the caption is in progress
  bool menuOpen = false;      // a popup menu was opened
  bool menuClosed = false;    // and closed again
};

WindowProcState g_state;

// The cast is unchecked: the Input singleton has to be an InputSteam. A null instance stays null,
// and the callers test for it.
InputSteam* GetInput() { return static_cast<InputSteam*>(Input::GetInstance()); }

// Also serves when the allocation failed, as deleting null does nothing. The instance is cleared
// so that MouseHookProc's null test holds afterwards.
void DestroyStore() {
  delete store::steam::Manager::GetInstance();
  store::steam::Manager::SetInstance(nullptr);
}

// The mouse device's view of the cursor: client pixels of the main window.
bool CursorPositionInClient(InputVector* position) {
  // On failure the position is left untouched. WinMain hands this function to the mouse device and
  // takes it back at shut-down.
  const Application* application = Application::GetInstance();
  window::Point point;
  if (application == nullptr || !window::GetCursorPos(&point) ||
      !window::ScreenToClient(application->window, &point)) {
    return false;
  }
  position->x = static_cast<float>(point.x);
  position->y = static_cast<float>(point.y);
  return true;
}

// Falls back to the arrow when keyboard and mouse input is off, when the index is out of range, or
// when the chosen slot holds no cursor. The range test has to come before the slot is read.
window::CursorHandle ChooseCursor(const Application& application) {
  const Input* input = Input::GetInstance();
  if (input != nullptr && input->keyboardMouseEnabled != 0 && application.cursorIndex < Application::kCursorCount &&
      application.cursors[application.cursorIndex] != 0) {
    return application.cursors[application.cursorIndex];
  }
  return application.arrowCursor;
}

// The client rectangle in screen coordinates.
bool ClientRectOnScreen(window::WindowHandle handle, window::Rect* rect) {
  window::Rect client;
  window::Point origin;
  // A client rectangle starts at 0,0, so its right and bottom are its size. A 1280x720 client area
  // whose corner is at 100,50 on the screen gives 100,50,1380,770.
  if (!window::GetClientRect(handle, &client) || !window::ClientToScreen(handle, &origin)) return false;
  *rect = window::Rect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  return true;
}

// The display now holding the window becomes the settings' display: its name, whether it shows
// HDR, and the size its modes allow. A change of the desktop's configuration checks the display
// the window is on even when it is still the same one.
void FollowWindowToDisplay(bool evenOnTheSameDisplay) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return;
  GraphicsSetting& settings = device->GetSettings();
  const MonitorInfo monitor = device->GetWindowMonitor();
  const bool moved = std::strcmp(monitor.deviceName.CStr(), settings.display_name.CStr()) != 0;
  if (!moved && !evenOnTheSameDisplay) return;
  if (moved) settings.display_name = monitor.deviceName.CStr();
  // HDR is only ever switched off here: moving to a display that shows HDR does not turn it on.
  // The resolution is fitted last, once the name and the HDR setting match the new display.
  if (settings.hdr && (monitor.flags & kMonitorShowsHdr) == 0) settings.hdr = false;
  device->FitResolutionToDisplayModes(monitor);
}

// Does two separate things. The active flag, the clearing of input and the movies are left alone
// when the application runs in the background or has a hidden window, since frames go on then. The
// device's notice and the release of the cursor clip follow the activation in every case, the
// notice only outside editor mode.
void OnActivateApp(uint64_t wParam) {
  Application* application = Application::GetInstance();
  Framework* framework = Framework::GetInstance();
  InputSteam* input = GetInput();
  const bool activating = wParam != 0;
  if (input != nullptr) input->OnActivateApp(wParam == 1);
  if (application != nullptr) {
    application->inactive = !activating;
    application->UpdateCursor();
  }
  const bool runInBackground = framework != nullptr && framework->runInBackground.load();
  const bool hiddenWindow = application != nullptr && application->hiddenWindow;
  if (!runInBackground && !hiddenWindow) {
    if (framework != nullptr) framework->active.store(activating);
    if (activating) {
      if (input != nullptr) input->blockNextFrame = 1;
      // Calls FindFileDialogWindow for the top-level windows, so that a file dialog open on this
      // thread gets the focus back when the user returns to the application.
      window::EnumWindows(FindFileDialogWindow, 0);
    } else if (input != nullptr) {
      input->Clear();
    }
    if (video::Manager* movies = video::Manager::GetInstance()) {
      if (activating) {
        movies->PlayAll();
      } else {
        movies->StopAll();
      }
    }
  }
  const bool editor = application != nullptr && application->editorMode;
  RenderDevice* device = RenderDevice::GetInstance();
  if (wParam == 1) {
    if (!editor && device != nullptr) device->OnWindowActivated();
  } else {
    if (!editor && device != nullptr) device->OnWindowDeactivated();
    // A clip set by OnMouseMove would otherwise go on holding the cursor inside a window that is
    // no longer in front.
    window::ClipCursor(nullptr);
  }
}

// Windowed mode: a new window size that is not the settings' size asks the device to apply the
// settings again. Answers whether the message was handled here.
bool OnWindowPosChanged(window::WindowHandle handle, int64_t lParam) {
  // On Windows it is the default handling of this message that sends the size and move messages.
  // Answering true makes WindowProc skip it, so in windowed mode a size change reaches the device
  // through RequestDisplayApply and not through kMessageSize.
  RenderDevice* device = RenderDevice::GetInstance();
  const auto* position = reinterpret_cast<const window::WindowPos*>(lParam);
  if (device == nullptr || position == nullptr || device->GetSettings().window_mode != GraphicsSetting::kWindowed ||
      (position->flags & window::kPosNoSize) != 0) {
    return false;
  }
  const GraphicsSetting& settings = device->GetSettings();
  window::Rect wanted{0, 0, static_cast<int32_t>(settings.width), static_cast<int32_t>(settings.height)};
  // The settings hold a client size while the message carries an outer one. If the frame adds 16
  // and 39, a setting of 1280x720 expects 1296x759, and a window of 1300x759 asks for a new apply.
  window::AdjustWindowRect(&wanted, kWindowedModeStyle, window::GetMenu(handle));
  if (position->cx != wanted.right - wanted.left || position->cy != wanted.bottom - wanted.top) {
    device->RequestDisplayApply();
  }
  return true;
}

void OnDisplayChange(window::WindowHandle handle) {
  window::Rect rect;
  if (window::GetWindowRect(handle, &rect)) {
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    // One pixel to the right and back: the window ends where it began, but has been moved and
    // repainted on the changed desktop.
    window::MoveWindow(handle, rect.left + 1, rect.top, width, height, true);
    window::MoveWindow(handle, rect.left, rect.top, width, height, true);
  }
  if (Application* application = Application::GetInstance()) application->OnDisplayChanged();
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return;
  // Adapters never change under a running device here, so the device's factory stays current.
  if (std::strcmp(device->GetSettings().display_name.CStr(), device->GetAppliedDisplayName()) == 0) {
    // Reached only while the settings name the display already applied. If they name another one,
    // that choice still waits to be applied, and following the window would overwrite it.
    FollowWindowToDisplay(true);
  }
}

// The clip is decided afresh on each move: the cursor is confined while it is hidden, or shown
// with confineShownCursor set, and only if this window is in the foreground. Otherwise it is
// released, so a change of these conditions takes effect with the next move.
void OnMouseMove(window::WindowHandle handle) {
  const Application* application = Application::GetInstance();
  const Input* input = Input::GetInstance();
  const bool wanted = input != nullptr && input->keyboardMouseEnabled != 0 && application != nullptr &&
                      (!application->cursorShown || application->confineShownCursor);
  window::Rect client;
  if (wanted && window::GetForegroundWindow() == handle && ClientRectOnScreen(handle, &client)) {
    window::ClipCursor(&client);
  } else {
    window::ClipCursor(nullptr);
  }
}

constexpr char kWindowStateName[] = "window state";

}  // namespace

bool UserFilePathFits(const String& path, const char* what) {
  // The length does not count the terminator, so the longest path accepted has kFilePathCapacity -
  // 1 characters, the number the log gives.
  if (path.GetLength() < kFilePathCapacity) return true;
  VRX_LOG(2, "The %s is neither read nor saved: its path is longer than %u bytes: %s", what, kFilePathCapacity - 1,
          path.CStr());
  return false;
}

// The stream serves only to test that the file opens and how large it is; the inner scope ends it
// before the document opens the same path itself. The size is checked first so that an oversized
// file is never parsed. A file of exactly the limit is still read.
UserFileRead ReadUserFile(JSONImplText& document, const String& path, const char* what) {
  if (!UserFilePathFits(path, what)) return UserFileRead::kRefused;
  {
    FileStream stream;
    if (stream.Open(path.CStr(), kStreamModeReadText, kFileOpenRawPath) != 0) {
      // A failed open is told apart here: no file at all is the ordinary first start, while a file
      // that exists but does not open is reported as unreadable.
      return plat::PathExists(path.CStr()) ? UserFileRead::kUnreadable : UserFileRead::kMissing;
    }
    if (stream.GetSize() > kUserFileSizeLimit) {
      VRX_LOG(2, "The %s is not read: it is larger than %llu bytes: %s", what,
              static_cast<unsigned long long>(kUserFileSizeLimit), path.CStr());
      return UserFileRead::kRefused;
    }
  }
  return document.Load(path.CStr(), kFileOpenRawPath) == 0 ? UserFileRead::kRead : UserFileRead::kUnreadable;
}

// g_state is a global that outlives a run of WinMain, so a menu or caption drag left over from an
// earlier run in the same process is forgotten here.
void ResetWindowProcState() { g_state = WindowProcState(); }

// Splits at spaces alone: quotes have no meaning, and runs of spaces give no empty words. With "a
// b " the first word ends at the first space, the second space is skipped, "b" is added, and the
// cursor then stands on the terminator and the loop ends. Null gives an empty list.
void SplitCommandLine(const char* commandLine, Array<String>& words) {
  words.Clear();
  if (commandLine == nullptr) return;
  char buffer[kCommandLineCapacity];
  CopyTerminated(buffer, commandLine);
  char* cursor = buffer;
  while (*cursor != '\0') {
    while (*cursor == ' ') ++cursor;
    if (*cursor == '\0') break;
    char* end = cursor;
    while (*end != '\0' && *end != ' ') ++end;
    // Has to be read before the terminator is written over the space. After the last word, end + 1
    // would lie beyond the text.
    const bool last = *end == '\0';
    *end = '\0';
    words.PushBack(String(cursor));
    if (last) break;
    cursor = end + 1;
  }
}

// An empty save folder path, or no application, falls back to the executable's directory, so the
// result depends on what the application answers at the time of the call.
void GetUserFolder(String& out) {
  out = String();
  const Application* application = Application::GetInstance();
  if (application != nullptr) application->GetSaveFolderPath(out, nullptr);
  if (out.GetLength() == 0) Application::GetExecutableDirectory(out);
}

void GetWindowStatePath(String& out) {
  GetUserFolder(out);
  const Application* application = Application::GetInstance();
  // Editor and game keep separate files, so neither restores the other's window.
  out.Append(application != nullptr && application->editorMode ? "/state_editor.json" : "/state.json");
}

// True when the save folder is absent or does not hold exactly one entry with "user.dat" in its
// name. The match is on a part of the name: "user.dat" beside "user.dat.bak" counts 2 and gives
// true. A folder that cannot be listed is logged and gives false.
bool NeedsSaveDataMigration(const char* userFolder) {
  std::string saves = userFolder != nullptr ? userFolder : "";
  saves += "/savedata/sdmem000";
  if (!plat::IsDirectory(saves)) return true;
  std::vector<plat::DirectoryEntry> entries;
  errno = 0;
  if (!plat::ListDirectory(saves, &entries)) {
    // Copied at once, since later calls may change errno; it was zeroed before the listing so that
    // no older error is reported.
    const int code = errno;
    VRX_LOG(0, "An error in CreateUserFolder. %s(Code:%d) : %s", "filesystem_error", code, std::strerror(code));
    return false;
  }
  uint32_t userData = 0;
  for (const plat::DirectoryEntry& entry : entries) {
    if (entry.name.find("user.dat") != std::string::npos) ++userData;
  }
  return userData != 1;
}

void CreateUserFolder() {
  String folder;
  GetUserFolder(folder);
  // The path grows from the user folder to its "scene/" subfolder, so the parent is created before
  // the child.
  String path = folder;
  path.Append("/");
  Application::CreateDirectory(path.CStr());
  path.Append("scene/");
  Application::CreateDirectory(path.CStr());

  // Saves of the older layout would be copied over here. That copy's source and destination are
  // both this folder, so there is nothing to copy: only the check remains.
  String savedGames;
  if (const Application* application = Application::GetInstance()) application->GetSaveFolderPath(savedGames, nullptr);
  if (savedGames.GetLength() != 0) NeedsSaveDataMigration(folder.CStr());
}

// Needs a live window, which is why the close message calls it before DestroyWindow. The normal
// position is the rectangle of the restored window even while it is minimised or maximised; the
// show command is stored beside it to tell the two apart. A hidden window is not saved.
void SaveWindowState(window::WindowHandle handle) {
  const Application* application = Application::GetInstance();
  if (application == nullptr || application->hiddenWindow) return;
  window::WindowPlacement placement;
  if (!window::GetWindowPlacement(handle, &placement)) return;
  JSONImplText document;
  document.BeginObject(nullptr);
  document.BeginObject("window_rect");
  document.WriteInt("left", placement.normalPosition.left);
  document.WriteInt("top", placement.normalPosition.top);
  document.WriteInt("right", placement.normalPosition.right);
  document.WriteInt("bottom", placement.normalPosition.bottom);
  document.WriteInt("state", placement.showCommand);
  document.EndObject();
  document.EndObject();
  String path;
  GetWindowStatePath(path);
  if (!UserFilePathFits(path, kWindowStateName)) return;
  if (document.Save(path.CStr(), 0) != 0) VRX_LOG(2, "The window state could not be saved to %s", path.CStr());
}

// Each early return leaves the window and the caller's show command as they were, so a missing or
// unusable file means the default placement.
void RestoreWindowState(window::WindowHandle handle, int32_t* showCommand) {
  const Application* application = Application::GetInstance();
  if (application == nullptr || showCommand == nullptr) return;
  String path;
  GetWindowStatePath(path);
  JSONImplText document;
  if (ReadUserFile(document, path, kWindowStateName) != UserFileRead::kRead) return;
  const JSON rect = document.Find("window_rect");
  if (!rect.IsValid() || document.GetType(rect) != kJSONTypeObject) return;
  const window::Rect stored{JSON::GetInt(rect, "left", 0), JSON::GetInt(rect, "top", 0),
                            JSON::GetInt(rect, "right", 0), JSON::GetInt(rect, "bottom", 0)};
  // The file may have been edited: a window of no size, or one on no display, is never restored.
  int64_t width = static_cast<int64_t>(stored.right) - stored.left;
  // Taken in 64 bits because the stored edges can be any int32 values: from -2000000000 to
  // 2000000000 is 4000000000, which would overflow 32 bits. The test against INT32_MAX below then
  // refuses it.
  int64_t height = static_cast<int64_t>(stored.bottom) - stored.top;
  const plat::display::MonitorHandle monitor =
      width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX ? plat::display::MonitorFromRect(stored, false)
                                                                         : 0;
  plat::display::MonitorInfo monitorInfo;
  if (monitor == 0 || !plat::display::GetMonitorInfo(monitor, &monitorInfo)) return;
  // Nor is one larger than its display's work area: its back buffer would be as large.
  width = std::min({width, static_cast<int64_t>(monitorInfo.work.right) - monitorInfo.work.left, kLargestWindowSide});
  // Only the size is cut, the corner stays as stored: 3000x2000 on a work area of 1920x1040
  // becomes 1920x1040 at the same left and top.
  height = std::min({height, static_cast<int64_t>(monitorInfo.work.bottom) - monitorInfo.work.top, kLargestWindowSide});
  if (width <= 0 || height <= 0) return;
  const JSON state = document.Find(rect, "state");
  if (state.IsValid() && document.GetType(state) == kJSONTypeInt) {
    const int32_t command = document.GetInt(state);
    // The three minimised forms all come back as minimised without activation, maximised stays
    // maximised, and any other number becomes the default, so no unknown value from the file
    // reaches ShowWindow.
    if (command == window::kShowMinimized || command == window::kShowMinimize || command == window::kShowMinNoActive) {
      *showCommand = window::kShowMinNoActive;
    } else if (command == window::kShowMaximized) {
      *showCommand = window::kShowMaximized;
    } else {
      *showCommand = window::kShowDefault;
    }
  }
  uint32_t flags = window::kPosNoZOrder | window::kPosNoOwnerZOrder;
  if (application->hiddenWindow) {
    *showCommand = window::kShowHide;
  } else {
    flags |= window::kPosShowWindow;
  }
  window::SetWindowPos(handle, window::kInsertTop, stored.left, stored.top, static_cast<int32_t>(width),
                       static_cast<int32_t>(height), flags);
  // Called directly because in windowed mode OnWindowPosChanged keeps the size message from
  // following. It needs the device running, so WinMain restores the window after
  // Framework::Initialize.
  ResizeWindowClient();
}

void ResizeWindowClient() {
  Application* application = Application::GetInstance();
  if (application == nullptr) return;
  window::Rect client;
  window::GetClientRect(application->window, &client);
  const auto width = static_cast<uint32_t>(client.right - client.left);
  const auto height = static_cast<uint32_t>(client.bottom - client.top);
  // The clip still describes the old client area; the next mouse move sets a fitting one.
  window::ClipCursor(nullptr);
  RenderDevice* device = RenderDevice::GetInstance();
  // The application learns the size first, then the back buffer changes, and OnResizeFinished
  // comes last, so that it finds the buffer already resized. It is called only if OnResize
  // reported a change, also when the back buffer's resize failed.
  const bool changed = application->OnResize(width, height);
  // A zero size (a minimised window) leaves the back buffer as it is.
  if (device != nullptr && width != 0 && height != 0 && device->ResizeBackBuffer(width, height) != 0) {
    VRX_LOG(2, "The back buffer could not be resized to %ux%u.", width, height);
  }
  if (changed) application->OnResizeFinished();
}

bool FindFileDialogWindow(window::WindowHandle handle, int64_t) {
  const Application* application = Application::GetInstance();
  char text[kWindowTextCapacity] = {};
  int64_t length = 0;
  // The tests run in order: the window must answer in time, its title must begin with the prefix
  // (10 characters, the terminator left out, so "FileDialog - Open" matches), and it must belong
  // to the main window's thread. The last one keeps another program's window with such a title
  // from getting the focus.
  if (application != nullptr &&
      window::SendMessageTimeout(handle, window::kMessageGetText, sizeof text, reinterpret_cast<int64_t>(text),
                                 window::kSendErrorOnExit | window::kSendAbortIfHung, kFileDialogTimeoutMilliseconds,
                                 &length) &&
      std::strncmp(text, kFileDialogPrefix, sizeof kFileDialogPrefix - 1) == 0 &&
      window::GetWindowThreadProcessId(handle) == window::GetWindowThreadProcessId(application->window)) {
    window::SetFocus(handle);
  }
  // True keeps the enumeration going to the next window.
  return true;
}

// A non-zero result drops the message before the window sees it. WinMain's loop replaces dropped
// moves with its own, which are sent and not queued, so this hook does not meet them. Menus and
// caption drags run a message loop inside Windows, where WinMain's polling does not happen; their
// moves must pass, as must those made while the store's overlay is active.
int64_t MouseHookProc(int32_t code, uint64_t wParam, int64_t lParam) {
  if (code == window::kHookAction && wParam == window::kMessageMouseMove) {
    const store::steam::Manager* store = store::steam::Manager::GetInstance();
    const bool overlay = store != nullptr && store->IsOverlayActive();
    if (!g_state.menuOpen && !g_state.captionDrag && !overlay) return 1;
  }
  return window::CallNextHookEx(0, code, wParam, lParam);
}

// A case that returns 0 ends the message here; one that breaks still gets the default handling at
// the end.
int64_t WindowProc(window::WindowHandle handle, uint32_t message, uint64_t wParam, int64_t lParam) {
  Framework* framework = Framework::GetInstance();
  switch (message) {
    case window::kMessageCreate:
      window::PostMessage(handle, window::kMessageSetCursor, 0, 0);
      break;
    case window::kMessageDestroy:
      window::PostQuitMessage(0);
      return 0;
    case window::kMessageActivate:
      // The default handling, which would set the keyboard focus, is skipped; activation is
      // followed through kMessageActivateApp.
      return 0;
    case window::kMessageSize:
      if (framework == nullptr) break;
      // Minimising only sets the flag. The first size message after it clears the flag in the
      // exchange and resizes nothing. Later ones resize, provided the framework is up and resizing
      // is not locked.
      if (wParam == window::kSizeMinimized) {
        framework->minimized.store(true);
      } else if (framework->minimized.exchange(false)) {
        // Coming back from the task bar: the size did not change.
      } else if (framework->initialized && !framework->resizeLocked.load()) {
        ResizeWindowClient();
      }
      break;
    case window::kMessageClose:
      SaveWindowState(handle);
      // Sends kMessageDestroy before it returns, which posts the quit message that ends WinMain's
      // loop. With both flags cleared below, Framework::Update runs no further frame unless the
      // window is a hidden one.
      window::DestroyWindow(handle);
      if (framework != nullptr) {
        framework->active.store(false);
        framework->runInBackground.store(false);
      }
      return 0;
    case window::kMessageActivateApp:
      OnActivateApp(wParam);
      break;
    case window::kMessageGetMinMaxInfo:
      if (auto* info = reinterpret_cast<window::MinMaxInfo*>(lParam)) {
        // Lifts the system's limits on dragging, so the window can be made larger than the
        // desktop.
        info->minTrackSize = window::Point{0, 0};
        info->maxTrackSize = window::Point{0x7FFFFFFF, 0x7FFFFFFF};
      }
      break;
    case window::kMessageWindowPosChanged:
      if (OnWindowPosChanged(handle, lParam)) return 0;
      break;
    case window::kMessageInputLangChange:
      if (InputSteam* input = GetInput()) input->OnInputLanguageChanged(static_cast<uint64_t>(lParam));
      break;
    case window::kMessageDisplayChange:
      OnDisplayChange(handle);
      break;
    case window::kMessageNcMouseMove:
      g_state.hoverCaption = wParam == window::kHitCaption;
      break;
    case window::kMessageNcLButtonDown:
      if (g_state.hoverCaption && !g_state.menuOpen) g_state.captionDrag = true;
      break;
    case window::kMessageNcLButtonUp:
    case window::kMessageLButtonUp:
      g_state.captionDrag = false;
      break;
    case window::kMessageInput: {
      const auto kind = static_cast<uint32_t>(wParam & kRawInputCodeMask);
      // Input that arrived while the window was in the background is dropped. Foreground input
      // goes on to the default handling, which Windows needs to release it.
      if (kind == plat::input::kRawInputSink) return 0;
      if (InputSteam* input = GetInput()) input->OnRawInput(kind, static_cast<uint64_t>(lParam));
      break;
    }
    case window::kMessageSysCommand:
      // Keeps Alt or F10 from opening the window menu, which would halt the loop and its frames.
      // The mask is needed because Windows uses the low four bits of wParam itself.
      if ((wParam & window::kSysCommandMask) == window::kSysCommandKeyMenu) return 0;
      break;
    case window::kMessageInitMenuPopup:
      g_state.menuOpen = true;
      break;
    case window::kMessageUninitMenuPopup:
      g_state.menuClosed = true;
      break;
    case window::kMessageMouseMove:
      OnMouseMove(handle);
      break;
    case window::kMessageExitSizeMove:
      FollowWindowToDisplay(false);
      // The system's move loop may take the button release for itself, so the drag is ended here
      // too; a flag left set would let the hook pass mouse moves from then on.
      g_state.captionDrag = false;
      break;
    default:
      break;
  }
  return window::DefWindowProc(handle, message, wParam, lParam);
}

// Returns 1 when a start-up step fails, otherwise the code of the quit message. The Application
// and Framework singletons must exist before the call.
int WinMain(const char* commandLine, int32_t) {
  Application* application = Application::GetInstance();
  Framework* framework = Framework::GetInstance();
  if (application == nullptr || framework == nullptr) return 1;
  ResetWindowProcState();

  Array<String> words;
  SplitCommandLine(commandLine, words);
  // Comes before the user folder, the store and the window, because those steps read the
  // application's mode, size and title.
  application->ParseCommandLine(words);
  CreateUserFolder();

  store::steam::Manager* store = new (std::nothrow) store::steam::Manager();
  store::steam::Manager::SetInstance(store);
  if (store == nullptr || !store->Initialize()) {
    DestroyStore();
    return 1;
  }

  const bool editor = application->editorMode;
  // Has to precede the thread's first window to take effect on Windows.
  if (!editor) window::ImmDisableIME(0);
  window::WindowClass windowClass;
  windowClass.style = window::kClassOwnDC;
  windowClass.proc = WindowProc;
  windowClass.iconId = kWindowIconId;
  windowClass.className = kWindowClassName;
  window::RegisterClass(windowClass);

  const uint32_t style = editor ? window::kStyleOverlappedWindow : kWindowStyle;
  window::Rect outer{0, 0, static_cast<int32_t>(application->width), static_cast<int32_t>(application->height)};
  // Grows the wanted client area to the outer size. With borders of 8 and a caption of 31,
  // 1280x720 becomes -8,-31,1288,728, so the window is created 1296x759 from the differences.
  window::AdjustWindowRect(&outer, style, false);
  StaticString<kTitleCapacity> title;
  // The title goes in as an argument, so a percent sign in it is printed and not read as a format.
  title.Format("%s", application->title.CStr());
  const window::WindowHandle handle =
      window::CreateWindow(kWindowClassName, title.CStr(), style, window::kUseDefault, window::kUseDefault,
                           outer.right - outer.left, outer.bottom - outer.top, window::GetDesktopWindow(), false, 0);
  // Framework::Initialize has not run yet, so just the class and the store are undone here.
  if (handle == 0) {
    window::UnregisterClass(kWindowClassName);
    DestroyStore();
    return 1;
  }
  application->SetWindow(handle);
  window::ImeContext ime = 0;
  if (!editor) {
    ime = window::ImmCreateContext();
    window::ImmAssociateContext(handle, ime);
    window::ImmSetConversionStatus(ime, 0, 0);
  }
  MouseDeviceSteam::SetCursorPositionSource(CursorPositionInClient);

  int exitCode = 1;
  window::HookHandle hook = 0;
  // A failure skips the loop but not the clean-up below, with the exit code still 1 and no hook to
  // remove.
  if (framework->Initialize() == 0) {
    int32_t showCommand = window::kShowDefault;
    RestoreWindowState(handle, &showCommand);
    // Only the editor takes over the stored show command; the game uses just the stored position
    // and size.
    window::ShowWindow(handle, editor ? showCommand : window::kShowDefault);
    window::UpdateWindow(handle);

    hook = window::SetWindowsHookEx(window::kHookMouse, MouseHookProc, 0, plat::GetCurrentThreadId());
    window::Point lastCursor;
    window::GetCursorPos(&lastCursor);
    window::Message message;
    // Fills the message for the loop's first test without taking it from the queue.
    window::PeekMessage(&message, window::kPeekNoRemove);
    while (message.message != window::kMessageQuit) {
      if (window::PeekMessage(&message, window::kPeekRemove)) {
        window::TranslateMessage(message);
        window::DispatchMessage(message);
        // Goes back for the next message, so a frame runs only once the queue is empty. A quit
        // message passes through here as well and then ends the loop.
        continue;
      }
      window::Point cursor;
      window::GetCursorPos(&cursor);
      // Stands in for the moves the hook drops: however often the mouse moved since the last pass,
      // the window gets one message with the newest position. A cursor above the client area, such
      // as y = -10 on the caption, sends none and keeps the system's cursor shape.
      if (cursor.x != lastCursor.x || cursor.y != lastCursor.y) {
        window::Point client = cursor;
        if (window::ScreenToClient(handle, &client) && client.y >= 0) {
          window::SetCursor(ChooseCursor(*application));
          window::SendMessage(handle, window::kMessageMouseMove, 0, window::MakePointParam(client.x, client.y));
        }
        lastCursor = cursor;
      }
      // The closing of a menu is completed here, after the queue has run empty, so that mouse
      // moves still queued behind it pass the hook.
      if (g_state.menuClosed) {
        g_state.menuOpen = false;
        g_state.menuClosed = false;
      }
      framework->Update();
      if (store->IsInitialized()) store->RunCallbacks();
    }
    exitCode = static_cast<int>(static_cast<int64_t>(message.wParam));
  }

  // Runs after a failed Initialize too, and while the window and the store still exist, since the
  // managers it takes down may still use them.
  framework->Finalize();
  if (ime != 0) window::ImmDestroyContext(ime);
  if (hook != 0) window::UnhookWindowsHookEx(hook);
  DestroyStore();
  MouseDeviceSteam::SetCursorPositionSource(nullptr);
  // Gone with the process on the system; here the class registry outlives the program's heap.
  if (window::FindWindowRecord(handle) != nullptr) window::DestroyWindow(handle);
  // Last, because Windows refuses to unregister a class that still has a window.
  window::UnregisterClass(kWindowClassName);
  return exitCode;
}

}  // namespace vrx
