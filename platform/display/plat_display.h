// Stand-in for the system's monitors and display modes: the monitors of the desktop with their
// device names, rectangles and primary flag; the display-configuration paths that give each
// monitor its friendly name; every monitor's display modes with its desktop (registry) mode and
// current mode; and display-mode changes, which are applied to the model and, when a test asks,
// recorded. Tests set up the monitors and read back the changes. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::display {

using MonitorHandle = uintptr_t;

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Characters of the name buffers, terminator included.
inline constexpr uint32_t kDeviceNameCapacity = 32;
inline constexpr uint32_t kFriendlyNameCapacity = 64;

inline constexpr uint32_t kMonitorInfoPrimary = 0x1;

struct MonitorInfo {
  Rect monitor;  // the monitor's rectangle on the desktop
  Rect work;     // the same without the task bar; the stand-in has none
  uint32_t flags = 0;
  char deviceName[kDeviceNameCapacity] = {};  // the GDI device name, "\\.\DISPLAY1" style
};

// Called per monitor; returning false ends the walk.
using MonitorEnumProc = bool (*)(MonitorHandle monitor, const Rect& rect, void* context);

// Walks the desktop's monitors in order; false when the callback ended the walk.
bool EnumDisplayMonitors(MonitorEnumProc proc, void* context);
bool GetMonitorInfo(MonitorHandle monitor, MonitorInfo* info);
// The monitor that holds the largest part of the rectangle. One that touches no monitor gives
// the primary monitor when asked for it, else 0.
MonitorHandle MonitorFromRect(const Rect& rect, bool defaultToPrimary);

// One active path of the display configuration: a source (the desktop's view of a monitor,
// named by its GDI device name) driving a target (the monitor itself, with its friendly name).
struct DisplayConfigPath {
  uint32_t sourceId = 0;
  uint32_t targetId = 0;
};

// The number of active paths.
bool GetDisplayConfigBufferSizes(uint32_t* pathCount);
// Copies the active paths; false, with the count set to what is needed, when they do not fit.
bool QueryDisplayConfig(uint32_t* pathCount, DisplayConfigPath* paths);
// The source's GDI device name (kDeviceNameCapacity characters).
bool GetSourceDeviceName(const DisplayConfigPath& path, wchar_t* name);
// The target's friendly monitor name (kFriendlyNameCapacity characters).
bool GetTargetFriendlyName(const DisplayConfigPath& path, wchar_t* name);

struct DeviceMode {
  uint32_t bitsPerPixel = 32;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frequency = 0;  // Hz
};

// Mode indices that are not positions in the list.
inline constexpr uint32_t kEnumCurrentSettings = 0xFFFFFFFFu;
inline constexpr uint32_t kEnumRegistrySettings = 0xFFFFFFFEu;

// A mode of the named monitor: the index-th of its list, its current mode or its desktop mode.
bool EnumDisplaySettings(const char* deviceName, uint32_t modeIndex, DeviceMode* mode);

inline constexpr int32_t kDispChangeSuccessful = 0;
inline constexpr int32_t kDispChangeFailed = -1;
inline constexpr int32_t kDispChangeBadMode = -2;
// The change lasts until the desktop mode is restored.
inline constexpr uint32_t kChangeFullscreen = 0x4;

// With a mode: switches the named monitor to it (only a listed mode is accepted) and resizes its
// rectangle. Without a mode: restores the desktop mode of the named monitor, or of every monitor
// when the name is null.
int32_t ChangeDisplaySettingsEx(const char* deviceName, const DeviceMode* mode, uint32_t flags);

// Test hooks.
struct MonitorConfig {
  MonitorHandle handle = 0;
  std::string deviceName;
  std::wstring friendlyName;
  Rect rect;
  bool primary = false;
  std::vector<DeviceMode> modes;
  DeviceMode desktopMode;  // the registry mode
  DeviceMode currentMode;
  bool infoFails = false;          // GetMonitorInfo fails for it
  bool hasDisplayPath = true;      // an active path of the display configuration drives it
  bool friendlyNameFails = false;  // its target name cannot be read
};

struct ModeChange {
  std::string deviceName;  // empty for a restore of every monitor
  bool restore = false;
  DeviceMode mode;
  uint32_t flags = 0;
  int32_t result = kDispChangeSuccessful;
};

struct DisplayModel {
  std::vector<MonitorConfig> monitors;
  bool queryDisplayConfigFails = false;
  // Mode changes are recorded only when a test asks for it, so the program keeps no log.
  bool recordChanges = false;
  std::vector<ModeChange> changes;
};

// The model the functions above answer from; change it freely between calls.
DisplayModel& GetModelForTests();
// One primary monitor, handle 1, "\\.\DISPLAY1" at (0, 0, 1920, 1080) with one 32-bit mode of
// 1920x1080 at 60 Hz, which is its desktop and current mode; recording off and no changes recorded.
void ResetDisplayForTests();

}  // namespace plat::display
