/*
 * Answers monitor and display-mode queries from one in-process model instead of the operating
 * system. The queries look a monitor up by handle, device name or path id and copy its data into
 * the caller's buffers. A mode change goes through SwitchTo, which updates the current mode and
 * the rectangle together, so later queries see the new size. Tests edit the same model through a
 * reference, and its failure switches make chosen queries return false.
 */
#include "platform/display/plat_display.h"

#include <algorithm>
#include <cstring>

namespace plat::display {
namespace {

// The handle must not be 0, which MonitorFromRect returns for "no monitor".
DisplayModel DefaultModel() {
  DisplayModel model;
  MonitorConfig monitor;
  monitor.handle = 1;
  monitor.deviceName = "\\\\.\\DISPLAY1";
  monitor.friendlyName = L"Stand-in Monitor";
  monitor.rect = Rect{0, 0, 1920, 1080};
  monitor.primary = true;
  DeviceMode mode;
  mode.width = 1920;
  mode.height = 1080;
  mode.frequency = 60;
  monitor.modes.push_back(mode);
  monitor.desktopMode = mode;
  monitor.currentMode = mode;
  model.monitors.push_back(monitor);
  return model;
}

// Built on the first call and shared by everything here. A reset assigns into the same object, so
// references to the model stay valid, but pointers to its monitors do not.
DisplayModel& Model() {
  static DisplayModel model = DefaultModel();
  return model;
}

// The result points into the model's vector; adding or removing monitors invalidates it.
MonitorConfig* FindByHandle(MonitorHandle handle) {
  for (MonitorConfig& monitor : Model().monitors) {
    if (monitor.handle == handle) return &monitor;
  }
  return nullptr;
}

MonitorConfig* FindByName(const char* name) {
  if (name == nullptr) return nullptr;
  for (MonitorConfig& monitor : Model().monitors) {
    if (monitor.deviceName == name) return &monitor;
  }
  return nullptr;
}

// The monitors an active path drives, in model order; a path's ids are the monitor's position.
std::vector<uint32_t> ActivePaths() {
  std::vector<uint32_t> paths;
  const std::vector<MonitorConfig>& monitors = Model().monitors;
  for (uint32_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].hasDisplayPath) paths.push_back(i);
  }
  return paths;
}

// Ids are positions among all monitors, not among active paths: if monitor 0 has no path, monitor
// 1 keeps id 1 and id 0 finds nothing.
const MonitorConfig* FindPathMonitor(uint32_t id) {
  const std::vector<MonitorConfig>& monitors = Model().monitors;
  return id < monitors.size() && monitors[id].hasDisplayPath ? &monitors[id] : nullptr;
}

// Cuts the text to capacity - 1 characters and always terminates it. capacity must be at least 1,
// as the subtraction is unsigned.
void CopyWide(wchar_t* out, uint32_t capacity, const std::wstring& text) {
  const std::size_t count = std::min<std::size_t>(text.size(), capacity - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), out);
  out[count] = L'\0';
}

// Area shared by two rectangles, in 64 bits so that far-apart coordinates do not overflow. Both
// sides are tested because two negative extents would multiply to a positive area. Rectangles that
// merely touch give 0.
int64_t Overlap(const Rect& a, const Rect& b) {
  const int64_t width = static_cast<int64_t>(std::min(a.right, b.right)) - std::max(a.left, b.left);
  const int64_t height = static_cast<int64_t>(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

// The top left corner stays and neighbours are not moved: a monitor at left 1920 switched to a
// width of 1280 ends at 3200.
void SwitchTo(MonitorConfig& monitor, const DeviceMode& mode) {
  monitor.currentMode = mode;
  monitor.rect.right = static_cast<int32_t>(monitor.rect.left + static_cast<int64_t>(mode.width));
  monitor.rect.bottom = static_cast<int32_t>(monitor.rect.top + static_cast<int64_t>(mode.height));
}

bool SameMode(const DeviceMode& a, const DeviceMode& b) {
  return a.bitsPerPixel == b.bitsPerPixel && a.width == b.width && a.height == b.height && a.frequency == b.frequency;
}

}  // namespace

bool EnumDisplayMonitors(MonitorEnumProc proc, void* context) {
  if (proc == nullptr) return false;
  // A copy: the callback may query the model, and tests may change it from there.
  const std::vector<MonitorConfig> monitors = Model().monitors;
  for (const MonitorConfig& monitor : monitors) {
    if (!proc(monitor.handle, monitor.rect, context)) return false;
  }
  return true;
}

bool GetMonitorInfo(MonitorHandle handle, MonitorInfo* info) {
  const MonitorConfig* monitor = FindByHandle(handle);
  if (info == nullptr || monitor == nullptr || monitor->infoFails) return false;
  info->monitor = monitor->rect;
  info->work = monitor->rect;
  info->flags = monitor->primary ? kMonitorInfoPrimary : 0;
  const std::size_t count = std::min<std::size_t>(monitor->deviceName.size(), kDeviceNameCapacity - 1);
  std::memcpy(info->deviceName, monitor->deviceName.data(), count);
  info->deviceName[count] = '\0';
  return true;
}

MonitorHandle MonitorFromRect(const Rect& rect, bool defaultToPrimary) {
  MonitorHandle best = 0;
  int64_t bestOverlap = 0;
  MonitorHandle primary = 0;
  for (const MonitorConfig& monitor : Model().monitors) {
    if (monitor.primary && primary == 0) primary = monitor.handle;
    const int64_t overlap = Overlap(rect, monitor.rect);
    // Strictly greater, so on a tie the monitor listed first wins, and one without overlap is
    // never chosen.
    if (overlap > bestOverlap) {
      best = monitor.handle;
      bestOverlap = overlap;
    }
  }
  if (best != 0) return best;
  return defaultToPrimary ? primary : 0;
}

bool GetDisplayConfigBufferSizes(uint32_t* pathCount) {
  if (pathCount == nullptr || Model().queryDisplayConfigFails) return false;
  *pathCount = static_cast<uint32_t>(ActivePaths().size());
  return true;
}

bool QueryDisplayConfig(uint32_t* pathCount, DisplayConfigPath* paths) {
  if (pathCount == nullptr || paths == nullptr || Model().queryDisplayConfigFails) return false;
  const std::vector<uint32_t> active = ActivePaths();
  // On entry *pathCount is the room in paths, on success the number written. When the room is too
  // small, paths is left untouched. A simulated failure leaves the count alone as well, which
  // tells the two apart.
  if (active.size() > *pathCount) {
    *pathCount = static_cast<uint32_t>(active.size());
    return false;
  }
  for (uint32_t i = 0; i < active.size(); ++i) paths[i] = DisplayConfigPath{active[i], active[i]};
  *pathCount = static_cast<uint32_t>(active.size());
  return true;
}

bool GetSourceDeviceName(const DisplayConfigPath& path, wchar_t* name) {
  const MonitorConfig* monitor = FindPathMonitor(path.sourceId);
  if (monitor == nullptr || name == nullptr) return false;
  // Device names are ASCII.
  std::wstring wide;
  // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into a huge
  // wide character.
  for (char c : monitor->deviceName) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  CopyWide(name, kDeviceNameCapacity, wide);
  return true;
}

bool GetTargetFriendlyName(const DisplayConfigPath& path, wchar_t* name) {
  const MonitorConfig* monitor = FindPathMonitor(path.targetId);
  if (monitor == nullptr || name == nullptr || monitor->friendlyNameFails) return false;
  CopyWide(name, kFriendlyNameCapacity, monitor->friendlyName);
  return true;
}

bool EnumDisplaySettings(const char* deviceName, uint32_t modeIndex, DeviceMode* mode) {
  const MonitorConfig* monitor = FindByName(deviceName);
  if (monitor == nullptr || mode == nullptr) return false;
  // The two special indices are tested before the list position. A caller lists the modes by
  // counting up from 0 until the result is false; mode is not written then.
  if (modeIndex == kEnumCurrentSettings) {
    *mode = monitor->currentMode;
  } else if (modeIndex == kEnumRegistrySettings) {
    *mode = monitor->desktopMode;
  } else if (modeIndex < monitor->modes.size()) {
    *mode = monitor->modes[modeIndex];
  } else {
    return false;
  }
  return true;
}

int32_t ChangeDisplaySettingsEx(const char* deviceName, const DeviceMode* mode, uint32_t flags) {
  DisplayModel& model = Model();
  ModeChange change;
  change.deviceName = deviceName != nullptr ? deviceName : "";
  change.restore = mode == nullptr;
  change.flags = flags;
  if (mode != nullptr) change.mode = *mode;

  // Only both arguments null restores every monitor. A mode without a name falls to the lookup
  // below, finds nothing and fails.
  if (mode == nullptr && deviceName == nullptr) {
    for (MonitorConfig& monitor : model.monitors) SwitchTo(monitor, monitor.desktopMode);
  } else if (MonitorConfig* monitor = FindByName(deviceName); monitor == nullptr) {
    change.result = kDispChangeFailed;
  } else if (mode == nullptr) {
    SwitchTo(*monitor, monitor->desktopMode);
  } else if (std::none_of(monitor->modes.begin(), monitor->modes.end(),
                          [mode](const DeviceMode& listed) { return SameMode(listed, *mode); })) {
    // A mode must match a listed one in all four fields: with only 1920x1080 at 60 Hz listed, 59
    // Hz is refused and the monitor keeps its mode.
    change.result = kDispChangeBadMode;
  } else {
    SwitchTo(*monitor, *mode);
  }
  // Refused changes are recorded too, with their result. The flags are recorded but do not affect
  // the switch.
  if (model.recordChanges) model.changes.push_back(change);
  return change.result;
}

DisplayModel& GetModelForTests() { return Model(); }

// Replaces the whole model, so failure switches and recorded changes go along with the monitors.
void ResetDisplayForTests() { Model() = DefaultModel(); }

}  // namespace plat::display
