#include "core/graphics/graphics_setting.h"

#include "core/debug/debug_print.h"

namespace vrx {
namespace {

// Values from the file are outside input: they are bounded before anything sizes or paces by them.
int32_t Bound(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

uint32_t BoundSize(int32_t value) {
  return static_cast<uint32_t>(Bound(value, static_cast<int32_t>(GraphicsSetting::kMinSize),
                                     static_cast<int32_t>(GraphicsSetting::kMaxSize)));
}

}  // namespace

bool GraphicsSetting::ReadMembers(const GraphicsSettingMembers& members) {
  if (!members.present) {
    VRX_LOG(3, "Graphics setting file broken.");
    return false;
  }
  if (members.display_name != nullptr) display_name = members.display_name;
  if (members.has_resolution) {
    width = BoundSize(members.width.value_or(1920));
    height = BoundSize(members.height.value_or(1080));
  }
  window_mode = members.window_mode.value_or(kBorderless);
  if (window_mode < kWindowed || window_mode > kBorderless) window_mode = kBorderless;
  refresh_rate = Bound(members.refresh_rate.value_or(60), kMinRefreshRate, kMaxRefreshRate);
  frame_rate_limit = Bound(members.frame_rate_limit.value_or(60), kMinFrameRateLimit, kMaxFrameRateLimit);
  vsync = members.vsync.value_or(true);
  hdr = members.hdr.value_or(false);
  hdr_peak_brightness = members.hdr_peak_brightness.value_or(500.0f);
  hdr_ui_brightness = members.hdr_ui_brightness.value_or(0.75f);
  return true;
}

GraphicsSettingMembers GraphicsSetting::ToMembers() const {
  GraphicsSettingMembers members;
  members.present = true;
  members.display_name = display_name.CStr();
  members.has_resolution = true;
  // Written as they are; bounds apply when the file is read.
  members.width = static_cast<int32_t>(width);
  members.height = static_cast<int32_t>(height);
  members.window_mode = window_mode;
  members.refresh_rate = refresh_rate;
  members.frame_rate_limit = frame_rate_limit;
  members.vsync = vsync;
  members.hdr = hdr;
  members.hdr_peak_brightness = hdr_peak_brightness;
  members.hdr_ui_brightness = hdr_ui_brightness;
  return members;
}

}  // namespace vrx
