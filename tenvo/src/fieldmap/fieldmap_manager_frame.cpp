// The field map manager's frame and the steps of a map load that fill the field's own lists from
// the new scene.
#include <algorithm>

#include "battle/battle_manager.h"
#include "core/scene/scene_vfx_actor.h"
#include "fieldmap/fieldmap_environment.h"
#include "fieldmap/fieldmap_manager.h"
#include "fieldmap/fieldmap_scene.h"
#include "savedata/savedata_manager.h"

namespace tenvo::fieldmap {
namespace {

bool BattleRunning() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->running != 0;
}

uint8_t CameraDistanceSetting() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetSystemData().body[Manager::kCameraDistanceSettingOffset]
                         : Manager::kDefaultCameraDistanceSetting;
}

}  // namespace

void Manager::Update(const UpdateContext& context) {
  const float dt = context.steps[UpdateContext::kFieldStep];
  frameTime = dt;
  frameBlendFactor = settleCounter > 0 ? 1.0f : std::min(dt * 60.0f, 1.0f) * 0.05f;
  highSpeedRequest = 0;
  if (minimapLink.update != nullptr) minimapLink.update(minimapLink.context, dt);
  // The scene colour and the sun hold still while the world is held.
  renderer.Update(worldPaused ? 0.0f : dt);
  UpdateMenus();
  StepQueuedStates();
  // The S-craft space hides the map's own effects while it is up.
  DrivePlacedEffects(BattleRunning(), scraftScene != nullptr ? 0.0f : 1.0f);
  // A field menu holds the world: no scene, light or wind step.
  if (worldPaused) return;
  UpdateSceneAndLights(dt);
  wind.Update(dt);
}

void Manager::StepQueuedStates() {
  if (queuedStateCount == 0) return;
  // Only the party application has its step yet; the other queued states wait for the field
  // state machine.
  if (queuedStates[0] != kFieldStateApplyPartyCharas || !StepApplyPartyCharas()) return;
  std::copy(queuedStates + 1, queuedStates + queuedStateCount, queuedStates);
  --queuedStateCount;
}

void Manager::UpdateSceneAndLights(float dt) {
  if (scraftScene != nullptr) {
    scraftScene->Update(dt);
    return;
  }
  UpdateLightIntensities(dt);
  if (scene_ != nullptr) scene_->Update(dt);
}

void Manager::ReleaseMapRegistries() {
  placedEffects.RemoveAll();
  lightIntensities.RemoveAll();
  objectOperations.Clear();
  wind.Clear();
  if (minimapLink.releaseMapData != nullptr) minimapLink.releaseMapData(minimapLink.context);
}

void Manager::SetupLoadedMap() {
  if (scene_ != nullptr) {
    scene_->ForEachActor(
        [this](vrx::Actor* actor) {
          if (actor->GetTypeHash() == vrx::VFXActor::kTypeHash) RegisterPlacedEffect(static_cast<vrx::VFXActor*>(actor));
          return true;
        },
        0);
  }
  if (minimapLink.mapLoaded != nullptr) minimapLink.mapLoaded(minimapLink.context);
  camera.distance.Start(GetCameraCharaDistance(), 0.0f, vrx::kKeepEasing);
}

void Manager::RegisterPlacedEffect(vrx::VFXActor* actor) {
  if (actor != nullptr) placedEffects.PushBack(PlacedEffect{actor, 0});
}

void Manager::UnregisterPlacedEffect(vrx::VFXActor* actor) {
  for (uint64_t i = placedEffects.GetCount(); i-- > 0;) {
    if (placedEffects[i].actor == actor) placedEffects.Erase(&placedEffects[i]);
  }
}

float Manager::GetCameraCharaDistance() const {
  if (scene_ == nullptr) return CameraController::kDefaultDistance;
  const vrx::Scene* active = scene_->GetActiveScene();
  if (active == nullptr) active = scene_;
  const auto* environment = dynamic_cast<const Environment*>(active->GetCurrentEnvironment());
  float distance = environment != nullptr && environment->cameraDistance > 0.0f ? environment->cameraDistance
                                                                                 : scene_->cameraDistance;
  const float s = CameraDistanceSetting();
  distance += s <= 2.0f ? s / 3.0f - 1.0f : (s - 3.0f) * 2.0f / 7.0f;
  return distance;
}

}  // namespace tenvo::fieldmap
