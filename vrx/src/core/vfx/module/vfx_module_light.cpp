/*
 * Gives particles pooled lights and keeps them in step with the particle. Load builds the template
 * light, InitParticle copies it into a light from the manager's pool and stores that in
 * particle.light, and UpdateLight then recolours and moves it. Accumulate passes the lights on to
 * the frame's lists. A particle without a light is skipped by both later steps, so a missing
 * template or an empty pool needs no other handling.
 */
#include "core/vfx/module/vfx_module_light.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/graphics/camera.h"
#include "core/graphics/light.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx::module {
namespace {

constexpr int32_t kColorAttribute = 15;  // four components
// Keeps the HSV divisions defined for black and grey.
constexpr float kHsvEpsilon = 1e-10f;

// Replaces the whole curve, so keys from an earlier load are gone. The single white key leaves the
// light's colour to the effect's own settings.
void ResetColor(AnimationCurve& curve) {
  curve = AnimationCurve();
  curve.name = "color";
  curve.attr = kColorAttribute;
  AnimationCurve::Key key;
  key.value[0] = key.value[1] = key.value[2] = key.value[3] = 1.0f;
  curve.Keys.PushBack(key);
}

}  // namespace

// Worked example: (1, 0.5, 0) gives hue 1/12, saturation 1 and value 1. A shift of 1/3 turn makes
// the hue 5/12, which converts back to (0, 1, 0.5).
void ShiftHSV(float rgb[3], float hue, float saturation, float value) {
  const float r = rgb[0];
  const float g = rgb[1];
  const float b = rgb[2];
  // Hue in turns, by the usual max/min form.
  float p[4];
  float q[4];
  // Puts the larger of green and blue in p[0] and the smaller in p[1]; p[2] and p[3] carry the hue
  // offset for whichever channel turns out largest.
  if (g < b) {
    p[0] = b, p[1] = g, p[2] = -1.0f, p[3] = 2.0f / 3.0f;
  } else {
    p[0] = g, p[1] = b, p[2] = 0.0f, p[3] = -1.0f / 3.0f;
  }
  // Now q[0] is the largest channel, and the smallest is either q[1] or q[3].
  if (r < p[0]) {
    q[0] = p[0], q[1] = p[1], q[2] = p[3], q[3] = r;
  } else {
    q[0] = r, q[1] = p[1], q[2] = p[2], q[3] = p[0];
  }
  const float chroma = q[0] - std::min(q[3], q[1]);
  // The absolute value folds negative hues back: when red is largest and blue exceeds green, the
  // offset of -1 yields 1 minus the fraction.
  float h = std::fabs(q[2] + (q[3] - q[1]) / (6.0f * chroma + kHsvEpsilon));
  float s = chroma / (q[0] + kHsvEpsilon);
  float v = q[0];
  h += hue;
  if (h > 1.0f) h -= 1.0f;
  s *= saturation;
  v *= value;
  // Back to RGB.
  for (int i = 0; i < 3; ++i) {
    const float offset = i == 0 ? 1.0f : (i == 1 ? 2.0f / 3.0f : 1.0f / 3.0f);
    // Taking the fraction through floor keeps the hue cyclic, for negative shifts as well.
    const float k = std::fabs((h + offset - std::floor(h + offset)) * 6.0f - 3.0f);
    rgb[i] = v * (1.0f + s * (std::clamp(k - 1.0f, 0.0f, 1.0f) - 1.0f));
  }
}

Light::Light() { ResetColor(color); }

// Defined here because the header only forward-declares vrx::Light, and deleting it needs the
// complete type.
Light::~Light() { delete lightTemplate; }

Module* Light::Create() { return new (std::nothrow) Light; }

uint32_t Light::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

// Inside this class plain Light means the module, so the pooled light is written vrx::Light.
void Light::InitParticle(Particle& particle) const {
  if (lightTemplate == nullptr) return;
  Manager* manager = particle.emitter != nullptr && particle.emitter->instance != nullptr
                         ? particle.emitter->instance->manager
                         : Manager::GetInstance();
  if (manager == nullptr) return;
  vrx::Light* light = manager->AllocateLight(lightTemplate->GetType());
  if (light == nullptr) return;
  // Assigns through the concrete type, since assigning through the base would copy only the base
  // part. Load creates no kinds other than point and spot.
  if (light->GetType() == kLightPoint) {
    *static_cast<PointLight*>(light) = *static_cast<const PointLight*>(lightTemplate);
  } else {
    *static_cast<SpotLight*>(light) = *static_cast<const SpotLight*>(lightTemplate);
  }
  // Comes after the copy, which would otherwise overwrite the fade with the template's.
  light->SetFade(1.0f);
  // Must precede the assignment below: particle.light is the pointer used to return the old light
  // to the manager.
  if (particle.light != nullptr) manager->ReleaseLight(particle.light);
  particle.light = light;
}

void Light::UpdateLight(Particle& particle) const {
  vrx::Light* light = particle.light;
  if (light == nullptr) return;
  const EmitterInstance* owner = particle.emitter;
  const Instance* instance = owner != nullptr ? owner->instance : nullptr;
  float c[4];
  // The curve runs over age divided by life; a life of 0 reads it at its start.
  AnimationCurve::Evaluate(color, particle.life > 0.0f ? particle.age / particle.life : 0.0f, c);
  float rgb[3] = {c[0], c[1], c[2]};
  const float alpha = c[3] * (owner != nullptr ? owner->GetDrawAlpha() : 1.0f);
  if (instance != nullptr) {
    const vmath::Vector3 tint = instance->color.current;
    const vmath::Vector3 added = instance->specular.current;
    // Tint multiplies, specular adds, and the sum is capped before the HSV step: 0.8 * 1 + 0.5
    // gives 1, not 1.3.
    rgb[0] = std::min(rgb[0] * tint.x + added.x, 1.0f);
    rgb[1] = std::min(rgb[1] * tint.y + added.y, 1.0f);
    rgb[2] = std::min(rgb[2] * tint.z + added.z, 1.0f);
    const vmath::Vector3 hsv = instance->hsv.current;
    ShiftHSV(rgb, hsv.x, hsv.y, hsv.z);
  } else {
    for (float& channel : rgb) channel = std::min(channel, 1.0f);
  }
  const Emitter* data = owner != nullptr ? owner->emitter : nullptr;
  const bool local = data == nullptr || data->space == 0;
  const vmath::Vector3 offset = local && instance != nullptr ? instance->positionOffset : vmath::Vector3();
  // Relies on both point and spot lights deriving from FadingLight; the cast is not checked.
  auto* fading = static_cast<FadingLight*>(light);
  if (light->GetType() == kLightPoint) {
    static_cast<PointLight*>(light)->position = particle.worldMatrix.GetTranslation() + offset;
  } else {
    vmath::Matrix4 matrix = particle.worldMatrix;
    // Strips the particle's scale so that the spot light's matrix keeps only directions. An axis
    // of zero length is left alone, as it cannot be normalised.
    for (int i = 0; i < 3; ++i) {
      const vmath::Vector3 axis = matrix.col[i].GetXYZ();
      const float length = vmath::Length(axis);
      if (length > 0.0f) matrix.col[i] = vmath::Vector4(axis / length, 0.0f);
    }
    matrix.SetTranslation(matrix.GetTranslation() + offset);
    static_cast<SpotLight*>(light)->matrix = matrix;
  }
  // Alpha is multiplied into the colour, because w belongs to the light and is kept as it was.
  fading->color = vmath::Vector4(rgb[0] * alpha, rgb[1] * alpha, rgb[2] * alpha, fading->color.w);
  light->SetActive(true);
  vmath::Vector3 eye;
  const Manager* manager = instance != nullptr ? instance->manager : nullptr;
  if (manager != nullptr) {
    // A manager implies an instance, and an instance implies an owner, so owner needs no check
    // here.
    const uint32_t slot = owner->layer != nullptr ? static_cast<uint32_t>(owner->layer->cameraSlot) : 0;
    if (const Camera* camera = manager->GetCameraSlot(slot).world.camera) eye = camera->eye;
  }
  // Runs last, after the light's colour, place and active state have been set for this frame.
  light->Update(particle.frameTime, eye, -1.0f);
}

void Light::Accumulate(EmitterInstance& emitterInstance, SceneElementsAccumulator& accumulator) const {
  for (Particle* particle : emitterInstance.particles) {
    vrx::Light* light = particle != nullptr ? particle->light : nullptr;
    if (light == nullptr) continue;
    if (light->GetType() == kLightPoint) {
      accumulator.lights.pointLights.PushBack({static_cast<PointLight*>(light), 0.0f, 0});
    } else if (light->GetType() == kLightSpot) {
      accumulator.lights.AddSpotLight(static_cast<SpotLight*>(light));
    }
  }
}

bool Light::Load(const JSON& object) {
  const JSON curve = FindJSONMember(object, "color", kJSONTypeObject);
  if (curve.IsValid()) {
    color = AnimationCurve();
    color.Load(curve);
  } else {
    ResetColor(color);
  }
  // Cleared before the type is looked at, so the early return for an unknown type leaves no
  // dangling template.
  delete lightTemplate;
  lightTemplate = nullptr;
  // Looked up first because the default of 0 could not tell a missing key from a stored 0.
  const JSON type = FindJSONMember(object, "light_type", kJSONTypeNumber);
  if (type.IsValid()) {
    const int32_t kind = ReadJSONInt(object, "light_type", 0);
    if (kind == kLightPoint) {
      lightTemplate = new PointLight;
    } else if (kind == kLightSpot) {
      lightTemplate = new SpotLight;
    } else {
      VRX_LOG(2, "VFX: light module of emitter %s has light type %d", emitter != nullptr ? emitter->name.CStr() : "",
              kind);
      // Still a successful load: the emitter keeps working, its particles just get no light.
      return true;
    }
    if (lightTemplate != nullptr) lightTemplate->Load(object);
    return true;
  }
  auto* point = new PointLight;
  if (point != nullptr) {
    point->radius = ReadJSONFloat(object, "radius", 0.0f);
    point->animatedRadius = point->radius;
    point->intensity = ReadJSONFloat(object, "intensity", 0.0f);
  }
  lightTemplate = point;
  return true;
}

bool Light::Save(JSONImpl& writer) const {
  bool written = Module::Save(writer);
  // The save call stands on the left of && so that the curve is written even after an earlier
  // failure.
  written = color.Save(writer, "color") && written;
  if (lightTemplate == nullptr) return written;
  // Written for every template, so an object loaded without "light_type" takes the typed path once
  // it has been saved and loaded again.
  const int32_t failed = writer.WriteInt("light_type", lightTemplate->GetType());
  written = lightTemplate->Save(writer) && written;
  return written && failed == 0;
}

}  // namespace vrx::vfx::module
