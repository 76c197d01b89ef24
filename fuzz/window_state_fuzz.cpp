// Random bytes as the window-state file in the user folder, restored onto the main window of the
// running program (RestoreWindowState), as at start-up. Whatever the file holds, the show command
// is one the entry sequence expects, the window is never made larger than 16384 pixels a side (its
// back buffer is as large), and saving what was restored and restoring that gives the same window.
#include <cstddef>
#include <cstdint>

#include "core/app/main_win32.h"
#include "core/text/vrx_string.h"
#include "fuzz_support.h"
#include "platform/window/plat_window.h"

namespace {

namespace window = plat::window;
using fuzz::Require;

constexpr int32_t kLargestSide = 16384;
// Where each input finds the window: outside any show command the file can give.
constexpr int32_t kUnchanged = window::kShow;

vrx::String g_statePath;

window::Rect PlaceAndRestore() {
  const window::WindowHandle handle = fuzz::MainWindow();
  window::SetWindowPos(handle, window::kInsertTop, 10, 10, 1280, 720, window::kPosNoZOrder);
  int32_t show = kUnchanged;
  vrx::RestoreWindowState(handle, &show);
  Require(show == kUnchanged || show == window::kShowDefault || show == window::kShowMaximized ||
          show == window::kShowMinNoActive);
  window::Rect rect;
  Require(window::GetWindowRect(handle, &rect));
  Require(rect.right - rect.left <= kLargestSide && rect.bottom - rect.top <= kLargestSide);
  return rect;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kProgram);
  vrx::GetWindowStatePath(g_statePath);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile(g_statePath.CStr(), data, size);
  const window::Rect restored = PlaceAndRestore();
  vrx::SaveWindowState(fuzz::MainWindow());
  const window::Rect again = PlaceAndRestore();
  Require(again.left == restored.left && again.top == restored.top && again.right == restored.right &&
          again.bottom == restored.bottom);
  return 0;
}
