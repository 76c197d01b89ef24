// The display and presentation settings in force: the record the render device holds and the
// "Graphics" object of the settings file stores, with the rules that turn what the file holds
// into a sound record.
#pragma once

#include <cstdint>
#include <optional>

#include "core/text/vrx_string.h"

namespace vrx {

class JSONImpl;

// The members of the "Graphics" object as read from or written to the settings file. A member is
// empty when the file does not hold a valid value for it. The file lists them in this order,
// with "width" and "height" inside the object "resolution".
struct GraphicsSettingMembers {
  bool present = false;               // the "Graphics" object itself
  const char* display_name = nullptr;  // null also for a string member whose value is null
  bool has_resolution = false;
  std::optional<int32_t> width;
  std::optional<int32_t> height;
  std::optional<int32_t> window_mode;
  std::optional<int32_t> refresh_rate;
  std::optional<int32_t> frame_rate_limit;
  std::optional<bool> vsync;
  std::optional<bool> hdr;
  std::optional<float> hdr_peak_brightness;
  std::optional<float> hdr_ui_brightness;
};

struct GraphicsSetting {
  // Window modes.
  static constexpr int32_t kWindowed = 0;
  static constexpr int32_t kExclusiveFullScreen = 1;
  static constexpr int32_t kBorderless = 2;

  // Bounds applied to what the file holds. Sizes stay within what a back buffer can be. A
  // frame-rate limit of 0 leaves the pacing to the framework (the application then sets no limit
  // of its own); a negative one reads as 0. A refresh rate of 0 (or below, in the file) names no
  // rate: the pacer keeps to the frame-rate limit alone, and the device takes the display's rate
  // when it applies a windowed or borderless mode.
  static constexpr int32_t kMinRefreshRate = 0;
  static constexpr int32_t kMaxRefreshRate = 1000;
  static constexpr int32_t kNoFrameRateLimit = 0;
  static constexpr int32_t kMinFrameRateLimit = kNoFrameRateLimit;
  static constexpr int32_t kMaxFrameRateLimit = 999;
  static constexpr uint32_t kMinSize = 1;
  static constexpr uint32_t kMaxSize = 16384;
  // The HDR brightnesses the option screen offers: the peak in nits, the UI's as a share of it.
  static constexpr float kMinHdrPeakBrightness = 200.0f;
  static constexpr float kMaxHdrPeakBrightness = 1500.0f;
  static constexpr float kMinHdrUiBrightness = 0.25f;
  static constexpr float kMaxHdrUiBrightness = 1.0f;

  StaticString<32> display_name;  // the GDI device name of the display; at most 31 bytes
  int32_t window_mode = kBorderless;
  uint32_t width = 1920;
  uint32_t height = 1080;
  int32_t refresh_rate = 60;
  int32_t reserved = 0;  // held by the device, not stored in the file
  int32_t frame_rate_limit = 60;
  bool vsync = true;
  bool hdr = false;
  float hdr_peak_brightness = 500.0f;
  float hdr_ui_brightness = 0.75f;
  int32_t extra_buffering_mode = 0;  // 0 automatic, 1 on, any other value off; not stored

  // Takes what the file's "Graphics" object holds: a missing or invalid member takes its
  // default, except the display name and the resolution, which stay as they are when missing.
  // A negative or non-finite brightness counts as missing; any other is brought into its range
  // above, with a message.
  // Without the object, logs "Graphics setting file broken.", changes nothing and returns false.
  bool ReadMembers(const GraphicsSettingMembers& members);
  // Every stored member, as it is.
  GraphicsSettingMembers ToMembers() const;

  // Reads the "Graphics" member of the settings file's root object, as ReadMembers says.
  bool Read(const JSONImpl& settings);
  // Writes the "Graphics" member into the settings root object being written; 0 on success.
  int32_t Write(JSONImpl& settings) const;
};

}  // namespace vrx
