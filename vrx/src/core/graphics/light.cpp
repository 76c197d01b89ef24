/*
 * Implements the scene's lights: JSON loading and saving, cloning, fading by distance with
 * flicker, and the list that orders them by view depth. Update on a fading light first moves its
 * fade towards 1 or 0 according to the distance from the eye, then works out intensityScale and
 * passes the flicker on through OnFlicker. Point and spot lights handle their own shape members
 * and leave the rest to LoadCommon and SaveCommon. LightList collects pointers to lights attached
 * to models, and its depths are meaningful only after SortByDepth. Light probe evaluation stands
 * apart and shares none of this state.
 */
#include "core/graphics/light.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/file/json/json_impl.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/model_instance.h"
#include "core/thread/vrx_clock.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

// Nearest first; entries whose depth is not a number (a light placed at NaN) go last in the order
// they had, so that they cannot break the order of the rest.
template <typename Entry>
void SortEntriesByDepth(Array<Entry>& entries) {
  // std::sort needs a consistent ordering, which NaN breaks by comparing false with everything.
  // Depths 5, NaN, 2 are first split into 5, 2 and NaN, and sorting the front part gives 2, 5,
  // NaN.
  Entry* numbered = std::stable_partition(entries.begin(), entries.end(),
                                          [](const Entry& entry) { return !std::isnan(entry.depth); });
  std::sort(entries.begin(), numbered, [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
}

constexpr float kFadeEpsilon = 1.1920929e-7f;

// NaN fails the comparison and so becomes 0 as well.
float NonNegative(float value) { return value > 0.0f ? value : 0.0f; }

// A new light with every value of `source` but the fade, which starts out; a random start phase is
// drawn again.
template <typename T>
Light* CloneLight(const T& source) {
  auto* light = new T();
  if (light == nullptr) return nullptr;
  *light = source;
  // The assignment has copied the source's fade and phase, so both resets must follow it. Types
  // not derived from FadingLight have neither to reset.
  if constexpr (std::is_base_of_v<FadingLight, T>) {
    light->fade = Tween<float>{};
    light->DrawPhase();
  }
  return light;
}

}  // namespace

// Multiplies the far clip distance of every fading light: at 0.5, a light with a farClip of 50
// fades out beyond 25.
std::atomic<float> Light::distanceScale{1.0f};

// Because it is noexcept, a null result makes the new expression skip the constructor and yield
// null, which is what CloneLight checks for.
void* Light::operator new(std::size_t size) noexcept { return AllocateMemory(size); }
void Light::operator delete(void* pointer) noexcept { FreeMemory(pointer); }

// Jumps straight to the value, and sets intensityScale too so that it holds before the next
// Update. A later UpdateFade still aims for 0 or 1, so 0.5 is a starting point and not a lasting
// level.
void FadingLight::SetFade(float value) {
  fade = Tween<float>{value, value, value, 0.0f, 0.0f, kEasingLinear};
  intensityScale = value;
}

// A false result means the light is disabled and its fade was left alone. A negative time selects
// the light's own fadeTime.
bool FadingLight::UpdateFade(float dt, const vmath::Vector3& position, const vmath::Vector3& eye, float time) {
  if (disable) return false;
  if (time < 0.0f) time = fadeTime;
  float target = 0.0f;
  // An inactive light heads for 0 and fades out instead of vanishing. With outSceneClipDisable
  // set, being inactive no longer matters and distance alone decides.
  if (active || outSceneClipDisable) {
    const float reach = distanceScale.load(std::memory_order_relaxed) * farClip;
    // Compares squares to avoid a square root: with a reach of 50, an eye 40 away gives 1600 <=
    // 2500 and a target of 1.
    target = vmath::LengthSqr(eye - position) <= reach * reach ? 1.0f : 0.0f;
  }
  // Restarts only when the target changes; resetting the elapsed time on every call would hold the
  // fade at its start. Starting from the current value keeps a reversal smooth: a light turned
  // back at 0.6 fades out from 0.6.
  if (std::fabs(target - fade.target) > kFadeEpsilon) {
    // With no time to fade in, the value jumps at once. This must come before the start value is
    // taken from it.
    if (time <= 0.0f) fade.current = target;
    fade.start = fade.current;
    fade.elapsed = 0.0f;
    fade.easing = kEasingLinear;
    fade.target = target;
    fade.duration = time;
  }
  fade.Update(dt);
  return true;
}

void FadingLight::DrawPhase() {
  if (!animeRandomShift) return;
  // Keeps the fractional part of a scaled sine of the clock, so 1234.75 gives a phase of 0.75.
  // Lights drawn at the same clock reading get the same phase.
  const double noise = std::fabs(std::sin(GetTimeSeconds() * 12.9898) * 43758.5453);
  phase = static_cast<float>(noise - std::floor(noise));
}

// `spot` must match the object's real type, since it alone decides between the casts to SpotLight
// and PointLight below.
void FadingLight::LoadCommon(const JSON& object, bool spot) {
  intensity = NonNegative(JSON::GetFloat(object, "intensity", 0.0f));
  specularIntensity = NonNegative(JSON::GetFloat(object, "specular_intensity", 1.0f));
  farClip = JSON::GetFloat(object, "far_clip", 50.0f);
  fadeTime = JSON::GetFloat(object, "fade_time", 0.5f);
  attenuation = NonNegative(JSON::GetFloat(object, "attenuation", 0.0f));
  if (spot) {
    static_cast<SpotLight*>(this)->attenuationSpotAngle =
        NonNegative(JSON::GetFloat(object, "attenuation_spot_angle", 0.0f));
  }
  translucency = JSON::GetFloat(object, "translucency", 0.0f);
  // Read one after the other: the order of function arguments is unspecified.
  const float blue = NonNegative(JSON::GetFloat(object, "b", 0.0f));
  const float green = NonNegative(JSON::GetFloat(object, "g", 0.0f));
  const float red = NonNegative(JSON::GetFloat(object, "r", 0.0f));
  color = vmath::Vector4(red, green, blue, 1.0f);
  glossiness = NonNegative(JSON::GetFloat(object, "glossiness", 1.0f));
  scatterIntensity = NonNegative(JSON::GetFloat(object, "scatter_intensity", 1.0f));
  scatterAnisotropy = JSON::GetFloat(object, "scatter_anisotropy", 0.25f);
  scatterDensity = JSON::GetFloat(object, "scatter_density", 0.0f);
  if (spot) static_cast<SpotLight*>(this)->scatterOffset = JSON::GetFloat(object, "scatter_offset", 0.0f);
  // Not passed through NonNegative, as the default itself is negative.
  charaIntensity = JSON::GetFloat(object, "chara_intensity", -1.0f);
  if (!spot) static_cast<PointLight*>(this)->radiusBand = JSON::GetFloat(object, "radius_band", 0.0f);
  fadeBand = JSON::GetFloat(object, "fade_band", 0.0f);
  animeSpeed = JSON::GetFloat(object, "anime_speed", 0.0f);
  outSceneClipDisable = JSON::GetBool(object, "out_scene_clip_disable", false);
  animeRandomShift = JSON::GetBool(object, "anime_random_shift", false);
  if (spot) static_cast<SpotLight*>(this)->shadowMode = JSON::GetInt(object, "shadow_mode", 0);
  disable = JSON::GetBool(object, "disable", false);
  // Has to come after animeRandomShift is read, because that flag decides whether a phase is
  // drawn.
  DrawPhase();
}

// The two spot values come in as arguments and are ignored for a point light. Every member is
// attempted even after a failure. The running fade and phase are not stored, nor is the colour's
// fourth component, which loading sets to 1.
bool FadingLight::SaveCommon(JSONImpl& writer, bool spot, float spotAttenuation, float offset) const {
  int32_t failed = writer.WriteFloat("intensity", intensity);
  failed |= writer.WriteFloat("attenuation", attenuation);
  if (spot) failed |= writer.WriteFloat("attenuation_spot_angle", spotAttenuation);
  failed |= writer.WriteFloat("translucency", translucency);
  failed |= writer.WriteFloat("r", color.x);
  failed |= writer.WriteFloat("g", color.y);
  failed |= writer.WriteFloat("b", color.z);
  failed |= writer.WriteFloat("specular_intensity", specularIntensity);
  failed |= writer.WriteFloat("glossiness", glossiness);
  failed |= writer.WriteFloat("far_clip", farClip);
  failed |= writer.WriteFloat("fade_time", fadeTime);
  failed |= writer.WriteFloat("scatter_intensity", scatterIntensity);
  failed |= writer.WriteFloat("scatter_anisotropy", scatterAnisotropy);
  failed |= writer.WriteFloat("scatter_density", scatterDensity);
  if (spot) failed |= writer.WriteFloat("scatter_offset", offset);
  failed |= writer.WriteFloat("chara_intensity", charaIntensity);
  if (!spot) failed |= writer.WriteFloat("radius_band", static_cast<const PointLight*>(this)->radiusBand);
  failed |= writer.WriteFloat("fade_band", fadeBand);
  failed |= writer.WriteFloat("anime_speed", animeSpeed);
  failed |= writer.WriteBool("out_scene_clip_disable", outSceneClipDisable);
  failed |= writer.WriteBool("anime_random_shift", animeRandomShift);
  if (spot) failed |= writer.WriteInt("shadow_mode", static_cast<const SpotLight*>(this)->shadowMode);
  failed |= writer.WriteBool("disable", disable);
  return failed == 0;
}

void FadingLight::Update(float dt, const vmath::Vector3& eye, float time) {
  if (!UpdateFade(dt, GetPosition(), eye, time)) return;
  // Flicker: the sine is taken before the phase advances.
  const float swing = animeSpeed > 0.0f ? std::sin(phase) : 0.0f;
  // The flicker scales the fade: a fade of 0.8 with a swing of 0.5 and a fadeBand of 0.2 gives 0.8
  // * 1.1 = 0.88.
  intensityScale = fade.current * (1.0f + swing * fadeBand);
  // Called with a swing of 0 too, so that a point light whose animation has stopped returns to its
  // plain radius.
  OnFlicker(swing);
  if (animeSpeed > 0.0f) phase += animeSpeed * dt;
}

Light* PointLight::Clone() const { return CloneLight(*this); }

// Writes a separate member so that `radius` keeps the authored value that Save stores: radius 10,
// swing -1 and radiusBand 0.3 give 7.
void PointLight::OnFlicker(float swing) { animatedRadius = radius * (1.0f + swing * radiusBand); }

bool PointLight::Load(const JSON& object) {
  radius = JSON::GetFloat(object, "radius", 0.0f);
  // Gives a usable radius before the first Update, and for a disabled light, whose Update returns
  // before OnFlicker.
  animatedRadius = radius;
  LoadCommon(object, false);
  return true;
}

bool PointLight::Save(JSONImpl& writer) const {
  const bool radiusWritten = writer.WriteFloat("radius", radius) == 0;
  // SaveCommon stands first so that && cannot skip it when the radius failed to write;
  // SpotLight::Save does the same.
  return SaveCommon(writer, false, 0.0f, 0.0f) && radiusWritten;
}

Light* SpotLight::Clone() const { return CloneLight(*this); }

bool SpotLight::Load(const JSON& object) {
  distance = JSON::GetFloat(object, "distance", 0.0f);
  spotAngle = JSON::GetFloat(object, "spot_angle", 0.0f);
  LoadCommon(object, true);
  return true;
}

bool SpotLight::Save(JSONImpl& writer) const {
  int32_t failed = writer.WriteFloat("distance", distance);
  failed |= writer.WriteFloat("spot_angle", spotAngle);
  return SaveCommon(writer, true, attenuationSpotAngle, scatterOffset) && failed == 0;
}

Light* DirectionalLight::Clone() const { return CloneLight(*this); }

LightList::LightList() {
  directionalLights.Reserve(4);
  pointLights.Reserve(64);
}

void LightList::AddModelLights(const ModelInstance& modelInstance) {
  for (const ModelLight* attached : modelInstance.GetLights()) {
    Light* light = attached->light;
    // Written as a negated "greater than" so that a NaN intensity is turned away too. This tests
    // the base intensity and not the faded one, so a light that has faded to 0 is still added.
    if (!attached->enabled || light == nullptr || !(LightIntensity(*light) > 1e-6f) || light->IsDisabled()) continue;
    if (light->GetType() == kLightPoint) {
      // The depth of 0 only fills the slot until SortByDepth computes it.
      pointLights.PushBack({static_cast<PointLight*>(light), 0.0f, 0});
    } else if (light->GetType() == kLightSpot) {
      AddSpotLight(static_cast<SpotLight*>(light));
    }
  }
}

void LightList::SortByDepth(const vmath::Matrix4& view) {
  // The view looks along negative z, so the sign is flipped to make distance ahead positive: z =
  // -12 gives depth 12. Lights behind the camera get negative depths and sort first.
  auto depthOf = [&view](const vmath::Vector3& position) { return -(view * vmath::Vector4(position, 1.0f)).z; };
  for (PointEntry& entry : pointLights) entry.depth = depthOf(entry.light->position);
  for (SpotEntry& entry : spotLights) entry.depth = depthOf(entry.light->matrix.GetTranslation());
  SortEntriesByDepth(pointLights);
  SortEntriesByDepth(spotLights);
}

// The intensity is declared separately in the two branches of the class tree, so the type tag has
// to pick the cast.
float LightIntensity(const Light& light) {
  if (light.GetType() == kLightDirectional) return static_cast<const DirectionalLight&>(light).intensity;
  return static_cast<const FadingLight&>(light).intensity;
}

// Sums nine spherical harmonic terms whose constant factors must already be in the coefficients.
// `n` must have unit length. For (0, 0, 1) the sum is coefficient 0 plus coefficient 3 plus twice
// coefficient 7.
vmath::Vector3 LightProbeSH::Evaluate(const vmath::Vector3& n) const {
  const float basis[9] = {1.0f, n.x, n.y, n.z, n.z * n.x, n.y * n.z, n.y * n.x, 3.0f * n.z * n.z - 1.0f,
                          n.x * n.x - n.y * n.y};
  vmath::Vector3 sum;
  for (int i = 0; i < 9; ++i) sum = sum + coefficients[i].GetXYZ() * basis[i];
  // So few terms can dip below zero opposite a strong light, and negative light is cut to 0.
  return vmath::Vector3(std::max(sum.x, 0.0f), std::max(sum.y, 0.0f), std::max(sum.z, 0.0f));
}

// Averages the six axis directions, each already clamped by Evaluate, and then weighs the
// channels. The weights add up to 1, so an even grey of 0.5 gives 0.5.
float LightProbeSH::GetAverageLuminance() const {
  static const vmath::Vector3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  vmath::Vector3 sum;
  for (const vmath::Vector3& axis : kAxes) sum = sum + Evaluate(axis);
  sum = sum * 0.16666667f;
  return 0.299f * sum.x + 0.587f * sum.y + 0.114f * sum.z;
}

// Point and spot entries only point at their lights, so emptying the list does not delete those.
void LightList::Clear() {
  directionalLights.RemoveAll();
  pointLights.RemoveAll();
  spotLights.RemoveAll();
}

void LightList::SortByDepth(const Camera& camera) { SortByDepth(camera.view); }

}  // namespace vrx
