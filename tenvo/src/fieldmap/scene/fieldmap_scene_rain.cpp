// The field scene's rain: the effect the environment in force switches on, scaled by its count
// scale every frame, let go a second after the switch goes off, and stopped at once on request.
#include "core/vfx/vfx_instance.h"
#include "chara/model/chara_effect_controller.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace tenvo::fieldmap {
namespace {

constexpr uint32_t kRainEffectId = 311;
// Rain switched off plays on this long, then stops letting its particles finish.
constexpr float kRainStopDelay = 1.0f;
constexpr int32_t kRainStopMode = 1;

EffectController* FieldEffects() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? field->effects : nullptr;
}

}  // namespace

void Scene::UpdateRain() {
  const Environment* environment = GetEnvironmentInForce();
  EffectController* effects = FieldEffects();
  if (environment == nullptr || effects == nullptr) return;
  if (environment->rainEnable) {
    if (rainEffect < 0) rainEffect = effects->PlayAuto(kRainEffectId, nullptr, 0, 0.0f);
    if (rainEffect >= 0) effects->SetRainCountScale(rainEffect, environment->rainCountScale);
    return;
  }
  if (rainEffect < 0) return;
  if (EffectController::Instance* rain = effects->FindInstance(rainEffect)) {
    rain->stopTimer = kRainStopDelay;
    rain->stopArgument = kRainStopMode;
  }
  rainEffect = -1;
}

void Scene::StopRainEffect() {
  if (rainEffect < 0) return;
  if (EffectController* effects = FieldEffects()) {
    if (EffectController::Instance* rain = effects->FindInstance(rainEffect)) rain->effect->Stop(0);
  }
  rainEffect = -1;
}

}  // namespace tenvo::fieldmap
