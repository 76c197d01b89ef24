// The character group's light commands: the chara's own point light switched, set up and faded
// (intensity, scatter intensity, colour, radius), and its model's lights switched by name.
#include <cstdint>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "core/graphics/light.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// Set up leaves every fade at rest on its value, with this easing for the fades to come.
constexpr vrx::EasingType kLightSetUpEasing = vrx::kEasingCosineInOut;

// A fade of one of the own light's values: a time of 0 or less writes the light at once; the
// chara's update writes it while the fade runs.
void FadeLightValue(vrx::Tween<float>& tween, float* field, float target, float time, int32_t easing) {
  if (time <= 0.0f) *field = target;
  tween.Start(target, time, easing);
}

void RestLightValue(vrx::Tween<float>& tween, float* field, float value) {
  *field = value;
  tween.Set(value);
  tween.easing = kLightSetUpEasing;
}

}  // namespace

void CommandChr::ScpChrSetLightEnable(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  const bool enable = thread->GetArgInt(2) != 0;
  const char* name = thread->GetArgString(3);
  if (name[0] == '\0') {
    chara->pointLightEnabled = enable;
    chara->pointLight.light.SetFade(1.0f);
    chara->pointLight.light.SetFadeTime(0.0f);
    return;
  }
  if (chara->modelInstance == nullptr) return;
  const bool every = std::strcmp(name, kEveryModelLight) == 0;
  for (vrx::ModelLight* light : chara->modelInstance->GetLights()) {
    if (light != nullptr && (every || std::strcmp(light->name.CStr(), name) == 0)) light->enabled = enable;
  }
}

void CommandChr::ScpChrSetLight(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  chara::Actor::PointLight& own = chara->pointLight;
  vrx::PointLight& light = own.light;
  own.offset = vmath::Vector3(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4));
  const vmath::Vector3 color(thread->GetArgFloat(5), thread->GetArgFloat(6), thread->GetArgFloat(7));
  own.color = vmath::Vector4(color, 1.0f);
  own.colorTween.Set(color);
  own.colorTween.easing = kLightSetUpEasing;
  light.color = own.color;
  RestLightValue(own.intensityTween, &light.intensity, thread->GetArgFloat(8));
  const float radius = thread->GetArgFloat(9);
  RestLightValue(own.radiusTween, &light.radius, radius);
  light.animatedRadius = radius;
  // The set-up gives the scatter the radius as well, and scripts count on that; the scatter fade
  // sets it on its own.
  RestLightValue(own.scatterTween, &light.scatterIntensity, radius);
  light.attenuation = thread->GetArgFloat(10);
  light.specularIntensity = thread->GetArgFloat(11);
  light.SetFarClip(thread->GetArgFloat(13));
}

void CommandChr::ScpChrFadeLightIntensity(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    FadeLightValue(chara->pointLight.intensityTween, &chara->pointLight.light.intensity, thread->GetArgFloat(2),
                   thread->GetArgFloat(3), thread->GetArgInt(4));
  }
}

void CommandChr::ScpChrFadeLightScatter(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    FadeLightValue(chara->pointLight.scatterTween, &chara->pointLight.light.scatterIntensity, thread->GetArgFloat(2),
                   thread->GetArgFloat(3), thread->GetArgInt(4));
  }
}

void CommandChr::ScpChrFadeLightColor(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  const vmath::Vector3 color(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4));
  const float time = thread->GetArgFloat(5);
  if (time <= 0.0f) chara->pointLight.light.color = vmath::Vector4(color, 1.0f);
  chara->SetPointLightColor(color, time, thread->GetArgInt(6));
}

void CommandChr::ScpChrFadeLightRadius(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  vrx::PointLight& light = chara->pointLight.light;
  FadeLightValue(chara->pointLight.radiusTween, &light.radius, thread->GetArgFloat(2), thread->GetArgFloat(3),
                 thread->GetArgInt(4));
  light.animatedRadius = light.radius;
}

void CommandChr::SetLightHandlers() {
  Bind(kSetLightEnable, &CommandChr::ScpChrSetLightEnable);
  Bind(kSetLight, &CommandChr::ScpChrSetLight);
  Bind(kFadeLightIntensity, &CommandChr::ScpChrFadeLightIntensity);
  Bind(kFadeLightScatter, &CommandChr::ScpChrFadeLightScatter);
  Bind(kFadeLightColor, &CommandChr::ScpChrFadeLightColor);
  Bind(kFadeLightRadius, &CommandChr::ScpChrFadeLightRadius);
}

}  // namespace tenvo::script
