/*
 * Gives access to the sun light's colour and copies or blends the field's weather values between
 * environments. CopyFieldValues and LerpFieldValues handle the same set of fields, so a field
 * added to one belongs in the other too. Neither touches the light colour.
 */
#include "fieldmap/fieldmap_environment.h"

#include <cmath>

namespace tenvo::fieldmap {
namespace {

// `t` is not clamped: from 10 to 20, 0.5 gives 15 but 1.5 gives 25.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

vmath::Vector4 Environment::GetLightColor() const {
  return sun.light != nullptr ? sun.light->color : vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
}

void Environment::SetLightColor(const vmath::Vector4& color) {
  // Without a light the colour is dropped, and GetLightColor goes on returning white.
  if (sun.light != nullptr) sun.light->color = color;
}

void Environment::CopyFieldValues(Environment* dest, const Environment* src) {
  if (dest == nullptr || src == nullptr) return;
  dest->fogHeightMax = src->fogHeightMax;
  dest->fogHeightMin = src->fogHeightMin;
  dest->windForce = src->windForce;
  dest->atmosphereFadeStart = src->atmosphereFadeStart;
  dest->atmosphereFadeEnd = src->atmosphereFadeEnd;
  dest->atmosphereIntensity = src->atmosphereIntensity;
  dest->starCount = src->starCount;
  dest->rainEnable = src->rainEnable;
  dest->rainCountScale = src->rainCountScale;
}

void Environment::LerpFieldValues(Environment* out, const Environment* from, const Environment* to, float t) {
  // `out` may be one of the two sources, since each field is computed only from its own
  // counterparts.
  if (out == nullptr || from == nullptr || to == nullptr) return;
  out->fogHeightMax = Lerp(from->fogHeightMax, to->fogHeightMax, t);
  out->fogHeightMin = Lerp(from->fogHeightMin, to->fogHeightMin, t);
  out->windForce = Lerp(from->windForce, to->windForce, t);
  out->atmosphereFadeStart = Lerp(from->atmosphereFadeStart, to->atmosphereFadeStart, t);
  out->atmosphereFadeEnd = Lerp(from->atmosphereFadeEnd, to->atmosphereFadeEnd, t);
  out->atmosphereIntensity = Lerp(from->atmosphereIntensity, to->atmosphereIntensity, t);
  // Rounds down to whole stars: from 100 to 0 at t = 0.005, 99.5 becomes 99.
  out->starCount = static_cast<int32_t>(
      std::floor(Lerp(static_cast<float>(from->starCount), static_cast<float>(to->starCount), t)));
  // The rain switches to the target's at once rather than easing in.
  out->rainEnable = to->rainEnable;
  out->rainCountScale = to->rainCountScale;
}

}  // namespace tenvo::fieldmap
