// The process's window side, on the main thread that also renders: the entry sequence (command
// line, user folder, store platform, window class and window, framework start-up, window state,
// message loop, shut-down), the window procedure, the thread mouse hook, the window-state file
// and the user folder. The application object must exist before the entry runs.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/window/plat_window.h"

namespace vrx {

class JSONImplText;

inline constexpr char kWindowClassName[] = "VRXAppClass";
inline constexpr int32_t kWindowIconId = 101;
// Longest command line taken, terminator included.
inline constexpr uint32_t kCommandLineCapacity = 1024;

// Runs the program from start-up to shut-down and returns its exit code: 1 when the store, the
// window or the framework cannot start, else the code the quit message carries.
int WinMain(const char* commandLine, int32_t showCommand);

int64_t WindowProc(plat::window::WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
// Swallows the system's mouse-move messages (the loop sends its own) unless a menu is open, the
// caption is being dragged or the store's overlay shows.
int64_t MouseHookProc(int32_t code, uint64_t wParam, int64_t lParam);
// Applies the window's client size to the application and the back buffer; a resize the
// device refuses is logged.
void ResizeWindowClient();
// Creates the user folder with its "scene" sub-folder.
void CreateUserFolder();
// Write and read the window-state file; a path too long for a stream to read is refused for
// both, with a message naming it. A stored rectangle without a positive size, or one on no
// monitor (or one whose work area cannot be read), is ignored like a broken file; a larger one
// is cut to its monitor's work area and to 16384 pixels a side.
void SaveWindowState(plat::window::WindowHandle window);
void RestoreWindowState(plat::window::WindowHandle window, int32_t* showCommand);
// Gives the keyboard focus to a file dialog of this program's thread; always goes on.
bool FindFileDialogWindow(plat::window::WindowHandle window, int64_t value);

// The words of the command line (cut to kCommandLineCapacity - 1 bytes), without empty ones.
void SplitCommandLine(const char* commandLine, Array<String>& words);
// The user folder: the application's save folder, else the program's folder.
void GetUserFolder(String& out);
// "state.json" in the user folder; "state_editor.json" in editor mode.
void GetWindowStatePath(String& out);

// The files of the user folder (the settings, the window state) are text documents read whole:
// one larger than this is refused rather than parsed for seconds.
inline constexpr uint64_t kUserFileSizeLimit = uint64_t{1} << 20;
enum class UserFileRead { kRead, kMissing, kUnreadable, kRefused };
// Whether a stream can open `path`: a longer one could be written but never read back, so it is
// refused for both, with a message naming the `what` (as "window state") and the path.
bool UserFilePathFits(const String& path, const char* what);
// Reads a user file into `document`, its path taken as it is (no path rules): kRead; kMissing when
// there is no file; kUnreadable for one that cannot be opened or is no document (the reader logs
// that); kRefused, with a message naming it, for a path that does not fit a stream or a file
// larger than kUserFileSizeLimit.
UserFileRead ReadUserFile(JSONImplText& document, const String& path, const char* what);
// Whether the user folder's save data asks for the migration from the older layout: its
// "savedata/sdmem000" folder is missing or does not hold exactly one "user.dat" file. A folder
// that cannot be read is logged and asks for nothing.
bool NeedsSaveDataMigration(const char* userFolder);
// Clears the window procedure's caption and menu flags.
void ResetWindowProcState();

}  // namespace vrx
