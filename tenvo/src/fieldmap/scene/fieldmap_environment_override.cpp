/*
 * Eases single values of the field's environment towards script values and keeps them there. A
 * setter starts a tween at the value in force, aims it at the given value or at the base
 * environment's, and records in the mask whether the part stays overridden. Update then steps the
 * tweens and writes them into the environment in force, or into the scene's settings for ambient
 * occlusion. A cleared bit does not stop a running tween, so a release eases out and then leaves
 * the value alone. Fog and atmosphere move several tweens under one bit.
 */
#include "fieldmap/scene/fieldmap_environment_override.h"

#include "fieldmap/scene/fieldmap_scene.h"

namespace tenvo::fieldmap {
namespace {

// A new leg from the value in force: at once for time 0 or less. Each leg starts linear and takes
// the given curve unless it is -1, so -1 never carries an earlier leg's curve over.
template <typename T>
void StartFrom(vrx::Tween<T>& tween, const T& inForce, const T& target, float time, int32_t easing) {
  // Overwriting current first makes a leg that interrupts another depart from what the scene shows
  // now, not from where this tween last stood.
  tween.current = inForce;
  tween.easing = vrx::kEasingLinear;
  tween.Start(target, time, easing);
}

void SetAtOnce(vrx::Tween<float>& tween, float value) {
  tween.start = tween.target = tween.current = value;
  tween.duration = tween.elapsed = 0.0f;
  tween.easing = vrx::kEasingLinear;
}

// Steps the tween and writes it while its part is overridden or it still runs.
template <typename T>
void StepInto(vrx::Tween<T>& tween, bool overridden, float dt, T& destination) {
  // The test comes before the step, so the step that ends a released leg is still written; from
  // the next frame on the destination belongs to the environment again.
  if (!overridden && tween.IsFinished()) return;
  tween.Update(dt);
  destination = tween.current;
}

template <typename T>
void Freeze(vrx::Tween<T>& tween) {
  // A fog distance halfway from 10 to 50 stays at 30: the target gives way to the current value,
  // and no time is left to run.
  tween.start = tween.target = tween.current;
  tween.duration = 0.0f;
  tween.elapsed = 0.0f;
}

vmath::Vector4 Opaque(const vmath::Vector3& color) { return vmath::Vector4(color, 1.0f); }

}  // namespace

// The setters read both environments without further checks, so each of them asks this first.
bool EnvironmentOverride::Ready() const {
  return owner_ != nullptr && owner_->GetEnvironmentInForce() != nullptr && owner_->GetBaseEnvironment() != nullptr;
}

void EnvironmentOverride::SetBit(uint32_t bit, bool on) { mask_ = on ? (mask_ | bit) : (mask_ & ~bit); }

void EnvironmentOverride::SetLightColor(const vmath::Vector3* color, float time, int32_t easing) {
  if (!Ready()) return;
  Environment* inForce = owner_->GetEnvironmentInForce();
  // A given colour gets alpha 1; a release takes the base colour as it is.
  const vmath::Vector4 target = color != nullptr ? Opaque(*color) : owner_->GetBaseEnvironment()->GetLightColor();
  StartFrom(lightColor, inForce->GetLightColor(), target, time, easing);
  // The light colour is read and written through accessors, so there is no field to hand to
  // SetVector4 by reference.
  inForce->SetLightColor(lightColor.start);
  SetBit(kLightColor, color != nullptr);
}

void EnvironmentOverride::SetVector4(vrx::Tween<vmath::Vector4>& tween, float time, int32_t easing,
                                     const vmath::Vector4* values, vmath::Vector4& inForce,
                                     const vmath::Vector4& base, uint32_t bit) {
  if (!Ready()) return;
  StartFrom(tween, inForce, values != nullptr ? *values : base, time, easing);
  inForce = tween.start;
  SetBit(bit, values != nullptr);
}

void EnvironmentOverride::SetShadowColor(const vmath::Vector3* color, float time, int32_t easing) {
  // SetVector4 checks too, but the arguments below already dereference both environments.
  if (!Ready()) return;
  // The zero vector only fills the variable: without a colour the call below passes null, and
  // SetVector4 aims at the base colour.
  const vmath::Vector4 value = color != nullptr ? Opaque(*color) : vmath::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
  SetVector4(shadowColor, time, easing, color != nullptr ? &value : nullptr,
             owner_->GetEnvironmentInForce()->shadowColor, owner_->GetBaseEnvironment()->shadowColor, kShadowColor);
}

void EnvironmentOverride::SetFog(const FogValues* values, float time, int32_t easing) {
  if (!Ready()) return;
  Environment* inForce = owner_->GetEnvironmentInForce();
  const Environment* base = owner_->GetBaseEnvironment();
  // FogValues is filled by position, so this list must keep the order of the struct's members.
  const FogValues target = values != nullptr ? *values
                                             : FogValues{base->fogColor,     base->fogNear,      base->fogFar,
                                                         base->fogIntensity, base->fogHeightMin, base->fogHeightMax};
  const vmath::Vector4 color = Opaque(target.color.GetXYZ());
  // SetVector4 also sets or clears kFog for the whole part, so the five numbers below need no bit
  // of their own. On a release it takes the base colour with its own alpha, not the opaque copy.
  SetVector4(fogColor, time, easing, values != nullptr ? &color : nullptr, inForce->fogColor, base->fogColor, kFog);
  struct Part {
    vrx::Tween<float>& tween;
    float& destination;
    float target;
  };
  for (const Part& part : {Part{fogNear, inForce->fogNear, target.nearDistance},
                           Part{fogFar, inForce->fogFar, target.farDistance},
                           Part{fogIntensity, inForce->fogIntensity, target.intensity},
                           Part{fogHeightMin, inForce->fogHeightMin, target.heightMin},
                           Part{fogHeightMax, inForce->fogHeightMax, target.heightMax}}) {
    StartFrom(part.tween, part.destination, part.target, time, easing);
    part.destination = part.tween.start;
  }
}

void EnvironmentOverride::SetAtmosphere(const AtmosphereValues* values, float time, int32_t easing) {
  if (!Ready()) return;
  Environment* inForce = owner_->GetEnvironmentInForce();
  const Environment* base = owner_->GetBaseEnvironment();
  const AtmosphereValues target = values != nullptr ? *values
                                                    : AtmosphereValues{base->atmosphereFadeStart,
                                                                       base->atmosphereFadeEnd,
                                                                       base->atmosphereIntensity};
  StartFrom(atmosphereFadeStart, inForce->atmosphereFadeStart, target.fadeStart, time, easing);
  StartFrom(atmosphereFadeEnd, inForce->atmosphereFadeEnd, target.fadeEnd, time, easing);
  StartFrom(atmosphereIntensity, inForce->atmosphereIntensity, target.intensity, time, easing);
  inForce->atmosphereFadeStart = atmosphereFadeStart.start;
  inForce->atmosphereFadeEnd = atmosphereFadeEnd.start;
  inForce->atmosphereIntensity = atmosphereIntensity.start;
  SetBit(kAtmosphere, values != nullptr);
}

void EnvironmentOverride::SetAOIntensity(float value, float time, int32_t easing) {
  if (!Ready()) return;
  // Zero is a real override, so only a negative number releases: 0 holds the intensity at 0, -1
  // eases back to the reference settings.
  const bool set = value >= 0.0f;
  float& inForce = owner_->currentSettings.aoIntensity;
  StartFrom(aoIntensity, inForce, set ? value : owner_->referenceSettings.aoIntensity, time, easing);
  inForce = aoIntensity.start;
  SetBit(kAOIntensity, set);
}

void EnvironmentOverride::SetWindForce(float force, float time) {
  if (!Ready()) return;
  Environment* inForce = owner_->GetEnvironmentInForce();
  const bool set = force >= 0.0f;
  StartFrom(windForce, inForce->windForce, set ? force : owner_->GetBaseEnvironment()->windForce, time,
            vrx::kEasingCosineInOut);
  inForce->windForce = windForce.start;
  SetBit(kWindForce, set);
}

void EnvironmentOverride::SetStarCount(int32_t count) {
  if (!Ready()) return;
  const bool set = count >= 0;
  const int32_t value = set ? count : owner_->GetBaseEnvironment()->starCount;
  // All three values are equal and the duration is 0, so there is nothing to ease; while the bit
  // is set, Update keeps writing this count over environment changes.
  starCount = vrx::TweenInt{value, value, value, 0.0f, 0.0f, vrx::kEasingLinear};
  owner_->GetEnvironmentInForce()->starCount = value;
  SetBit(kStarCount, set);
}

void EnvironmentOverride::SetRainCountScale(float scale) {
  if (!Ready()) return;
  const bool set = scale >= 0.0f;
  const float value = set ? scale : owner_->GetBaseEnvironment()->rainCountScale;
  SetAtOnce(rainCountScale, value);
  owner_->GetEnvironmentInForce()->rainCountScale = value;
  SetBit(kRainCountScale, set);
}

// Clearing the mask alone would not do: Update also steps a tween that still runs, so each one has
// to be frozen as well.
void EnvironmentOverride::Reset() {
  for (vrx::Tween<float>* tween :
       {&windForce, &aoIntensity, &fogNear, &fogFar, &fogIntensity, &fogHeightMin, &fogHeightMax,
        &atmosphereFadeStart, &atmosphereFadeEnd, &atmosphereIntensity, &rainCountScale}) {
    Freeze(*tween);
  }
  Freeze(lightColor);
  Freeze(shadowColor);
  Freeze(fogColor);
  starCount.start = starCount.target = starCount.current;
  starCount.duration = starCount.elapsed = 0.0f;
  mask_ = 0;
}

void EnvironmentOverride::Update(float dt) {
  Environment* inForce = owner_ != nullptr ? owner_->GetEnvironmentInForce() : nullptr;
  // Only the environment in force is needed here; the base one matters when a leg starts.
  if (inForce == nullptr) return;
  const auto on = [this](uint32_t bit) { return (mask_ & bit) != 0; };
  StepInto(windForce, on(kWindForce), dt, inForce->windForce);
  // StepInto's rule written out, because the light colour needs SetLightColor rather than a
  // reference.
  if (on(kLightColor) || !lightColor.IsFinished()) {
    lightColor.Update(dt);
    inForce->SetLightColor(lightColor.current);
  }
  StepInto(shadowColor, on(kShadowColor), dt, inForce->shadowColor);
  StepInto(fogColor, on(kFog), dt, inForce->fogColor);
  StepInto(fogNear, on(kFog), dt, inForce->fogNear);
  StepInto(fogFar, on(kFog), dt, inForce->fogFar);
  StepInto(fogIntensity, on(kFog), dt, inForce->fogIntensity);
  StepInto(fogHeightMin, on(kFog), dt, inForce->fogHeightMin);
  StepInto(fogHeightMax, on(kFog), dt, inForce->fogHeightMax);
  StepInto(atmosphereIntensity, on(kAtmosphere), dt, inForce->atmosphereIntensity);
  StepInto(atmosphereFadeStart, on(kAtmosphere), dt, inForce->atmosphereFadeStart);
  StepInto(atmosphereFadeEnd, on(kAtmosphere), dt, inForce->atmosphereFadeEnd);
  if (on(kStarCount) || !starCount.IsFinished()) inForce->starCount = starCount.Step(dt);
  StepInto(rainCountScale, on(kRainCountScale), dt, inForce->rainCountScale);
  StepInto(aoIntensity, on(kAOIntensity), dt, owner_->currentSettings.aoIntensity);
}

}  // namespace tenvo::fieldmap
