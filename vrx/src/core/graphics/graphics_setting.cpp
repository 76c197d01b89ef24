/*
 * Moves the display settings between the "Graphics" object of the settings file and a
 * GraphicsSetting record. Read gathers the JSON values into a GraphicsSettingMembers, in which an
 * empty optional marks an absent value, and ReadMembers turns that into defaults and bounded
 * values. Write goes the other way through ToMembers, then emits the members in file order.
 */
#include "core/graphics/graphics_setting.h"

#include <cmath>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"

namespace vrx {
namespace {

// Values from the file are outside input: they are bounded before anything sizes or paces by them.
int32_t Bound(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// Clamped while still signed: -5 becomes 1, where an earlier cast to unsigned would have made it
// huge and so 16384.
uint32_t BoundSize(int32_t value) {
  return static_cast<uint32_t>(Bound(value, static_cast<int32_t>(GraphicsSetting::kMinSize),
                                     static_cast<int32_t>(GraphicsSetting::kMaxSize)));
}

// A brightness is a finite amount, not below zero (anything else counts as absent), within the
// range the option screen offers.
float Brightness(const char* key, const std::optional<float>& value, float absent, float low, float high) {
  // NaN has to be caught here, because it fails both comparisons below and would pass through the
  // clamp unchanged. For the peak brightness, -1 gives the default 500, while 50 is raised to 200
  // and 2000 lowered to 1500.
  if (!value.has_value() || !std::isfinite(*value) || *value < 0.0f) return absent;
  const float bounded = *value < low ? low : *value > high ? high : *value;
  if (bounded != *value) {
    VRX_LOG(2, "Graphics setting %s %g is outside %g..%g: %g is used", key, static_cast<double>(*value),
            static_cast<double>(low), static_cast<double>(high), static_cast<double>(bounded));
  }
  return bounded;
}

}  // namespace

// The check for the object comes before any assignment, so a false return leaves the record as it
// was; past it, nothing fails.
bool GraphicsSetting::ReadMembers(const GraphicsSettingMembers& members) {
  if (!members.present) {
    VRX_LOG(3, "Graphics setting file broken.");
    return false;
  }
  if (members.display_name != nullptr) display_name = members.display_name;
  if (members.has_resolution) {
    // Once the object exists, a missing side takes its own default: a width of 2560 alone gives
    // 2560x1080.
    width = BoundSize(members.width.value_or(1920));
    height = BoundSize(members.height.value_or(1080));
  }
  window_mode = members.window_mode.value_or(kBorderless);
  // Modes are choices, not amounts, so a bad one is not moved to the nearest end: both -1 and 7
  // become borderless.
  if (window_mode < kWindowed || window_mode > kBorderless) window_mode = kBorderless;
  // Only an absent value takes the 60. A stored 0 is kept here and in the limit below, where it
  // has a meaning of its own.
  refresh_rate = Bound(members.refresh_rate.value_or(60), kMinRefreshRate, kMaxRefreshRate);
  frame_rate_limit = Bound(members.frame_rate_limit.value_or(60), kMinFrameRateLimit, kMaxFrameRateLimit);
  vsync = members.vsync.value_or(true);
  hdr = members.hdr.value_or(false);
  hdr_peak_brightness = Brightness("hdr_peak_brightness", members.hdr_peak_brightness, 500.0f, kMinHdrPeakBrightness,
                                   kMaxHdrPeakBrightness);
  hdr_ui_brightness =
      Brightness("hdr_ui_brightness", members.hdr_ui_brightness, 0.75f, kMinHdrUiBrightness, kMaxHdrUiBrightness);
  return true;
}

// Fills every optional, which Write relies on when it dereferences them unchecked. The name is a
// pointer obtained from this record, so the result must not outlive it.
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

bool GraphicsSetting::Read(const JSONImpl& settings) {
  GraphicsSettingMembers members;
  const JSON graphics = settings.Find("Graphics");
  members.present = graphics.IsValid();
  if (members.present) {
    auto member = [&](const char* key) { return settings.Find(graphics, key); };
    // These readers keep an absent key apart from a stored 0 or false; without the empty optional,
    // ReadMembers could not tell when to use a default.
    auto integer = [&](const char* key) -> std::optional<int32_t> {
      const JSON value = member(key);
      if (!value.IsValid()) return std::nullopt;
      return settings.GetInt(value);
    };
    auto boolean = [&](const char* key) -> std::optional<bool> {
      const JSON value = member(key);
      if (!value.IsValid()) return std::nullopt;
      return settings.GetBool(value);
    };
    auto number = [&](const char* key) -> std::optional<float> {
      const JSON value = member(key);
      if (!value.IsValid()) return std::nullopt;
      return settings.GetFloat(value);
    };
    const JSON name = member("display_name");
    // Only a pointer is kept, and ReadMembers uses it below while `settings` is still alive.
    if (name.IsValid()) members.display_name = settings.GetString(name);
    const JSON resolution = member("resolution");
    // An empty "resolution" object still counts as present and so resets the size to 1920x1080,
    // whereas leaving it out keeps the current size.
    members.has_resolution = resolution.IsValid();
    if (members.has_resolution) {
      const JSON width = settings.Find(resolution, "width");
      const JSON height = settings.Find(resolution, "height");
      if (width.IsValid()) members.width = settings.GetInt(width);
      if (height.IsValid()) members.height = settings.GetInt(height);
    }
    members.window_mode = integer("window_mode");
    members.refresh_rate = integer("refresh_rate");
    members.frame_rate_limit = integer("frame_rate_limit");
    members.vsync = boolean("vsync");
    members.hdr = boolean("hdr");
    members.hdr_peak_brightness = number("hdr_peak_brightness");
    members.hdr_ui_brightness = number("hdr_ui_brightness");
  }
  // Called without the object too, so that the message and the false result come from one place.
  return ReadMembers(members);
}

// Failures are gathered with |= and do not stop the writing, so each object that is begun also
// gets its end call; any non-zero result turns into 1.
int32_t GraphicsSetting::Write(JSONImpl& settings) const {
  const GraphicsSettingMembers members = ToMembers();
  int32_t failed = settings.BeginObject("Graphics");
  failed |= settings.WriteString("display_name", members.display_name);
  failed |= settings.WriteInt("window_mode", *members.window_mode);
  failed |= settings.BeginObject("resolution");
  failed |= settings.WriteInt("width", *members.width);
  failed |= settings.WriteInt("height", *members.height);
  // Closes "resolution", so that the members after it land in "Graphics" again.
  failed |= settings.EndObject();
  failed |= settings.WriteInt("refresh_rate", *members.refresh_rate);
  failed |= settings.WriteInt("frame_rate_limit", *members.frame_rate_limit);
  failed |= settings.WriteBool("vsync", *members.vsync);
  failed |= settings.WriteBool("hdr", *members.hdr);
  failed |= settings.WriteFloat("hdr_peak_brightness", *members.hdr_peak_brightness);
  failed |= settings.WriteFloat("hdr_ui_brightness", *members.hdr_ui_brightness);
  failed |= settings.EndObject();
  return failed != 0 ? 1 : 0;
}

}  // namespace vrx
