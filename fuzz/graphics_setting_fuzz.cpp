// Random bytes as the settings file, read as a text and as a binary JSON document, and its
// "Graphics" object taken into the display settings (GraphicsSetting::Read). Whatever the file
// holds, the record stays within its bounds, a file without the object changes nothing, and the
// record is written back and read again as the same record. A display name that is not UTF-8 (from
// a broken file, or a long name cut inside a character) is the one exception: it names no display,
// so the device replaces it before settings are saved, and the writer refuses it rather than
// writing a broken file.
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_impl_text.h"
#include "core/graphics/graphics_setting.h"
#include "core/text/vrx_utf8.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;
using Setting = vrx::GraphicsSetting;

bool Same(const Setting& a, const Setting& b) {
  return std::strcmp(a.display_name.CStr(), b.display_name.CStr()) == 0 && a.window_mode == b.window_mode &&
         a.width == b.width && a.height == b.height && a.refresh_rate == b.refresh_rate &&
         a.frame_rate_limit == b.frame_rate_limit && a.vsync == b.vsync && a.hdr == b.hdr &&
         a.hdr_peak_brightness == b.hdr_peak_brightness && a.hdr_ui_brightness == b.hdr_ui_brightness;
}

void ReadSettings(const vrx::JSONImpl& file) {
  Setting setting;
  if (!setting.Read(file)) {
    Require(Same(setting, Setting{}));
    return;
  }
  Require(setting.width >= Setting::kMinSize && setting.width <= Setting::kMaxSize);
  Require(setting.height >= Setting::kMinSize && setting.height <= Setting::kMaxSize);
  Require(setting.window_mode >= Setting::kWindowed && setting.window_mode <= Setting::kBorderless);
  Require(setting.refresh_rate >= Setting::kMinRefreshRate && setting.refresh_rate <= Setting::kMaxRefreshRate);
  Require(setting.frame_rate_limit >= Setting::kMinFrameRateLimit &&
          setting.frame_rate_limit <= Setting::kMaxFrameRateLimit);
  Require(std::isfinite(setting.hdr_peak_brightness) && setting.hdr_peak_brightness >= 0.0f);
  Require(std::isfinite(setting.hdr_ui_brightness) && setting.hdr_ui_brightness >= 0.0f);

  // What was read can be saved, and reads back as itself.
  vrx::JSONImplText written;
  Require(written.BeginObject(nullptr) == 0);
  const int32_t failed = setting.Write(written);
  if (!vrx::IsValidUTF8(setting.display_name.CStr())) {
    Require(failed != 0);
    return;
  }
  Require(failed == 0);
  Require(written.EndObject() == 0);
  Setting again;
  Require(again.Read(written));
  Require(Same(again, setting));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("settings.json", data, size);
  vrx::JSONImplText text;
  if (text.Load("settings.json", 0) == 0) ReadSettings(text);
  vrx::JSONImplBinary binary;
  if (binary.Load("settings.json", 0) == 0) ReadSettings(binary);
  return 0;
}
