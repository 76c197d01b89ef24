// The display and presentation settings in force: the record the render device holds and the
// settings file stores.
#pragma once

#include <cstdint>

#include "core/vrx_string.h"

namespace vrx {

struct GraphicsSetting {
  StaticString<32> display_name;
  int32_t window_mode = 2;  // 0 windowed, 1 exclusive full screen, 2 borderless full screen
  uint32_t width = 1920;
  uint32_t height = 1080;
  int32_t refresh_rate = 60;
  int32_t frame_rate_limit = 60;
  bool vsync = true;
  bool hdr = false;
  float hdr_peak_brightness = 500.0f;
  float hdr_ui_brightness = 0.75f;
  int32_t extra_buffering_mode = 0;  // 0 automatic, 1 on, any other value off
};

}  // namespace vrx
