#include "fieldmap/fieldmap_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "chara/chara_actor.h"
#include "core/debug/debug_print.h"
#include "fieldmap/fieldmap_event_box.h"
#include "fieldmap/fieldmap_look_point.h"
#include "fieldmap/fieldmap_scene.h"
#include "core/scene/scene_light_actor.h"
#include "core/scene/scene_vfx_actor.h"
#include "platform/plat_clock.h"

namespace tenvo::fieldmap {
namespace {

template <typename T>
T* FindNamed(const vrx::Array<T*>& list, const char* name) {
  if (name == nullptr) return nullptr;
  for (T* actor : list) {
    if (actor != nullptr && std::strcmp(actor->GetName(), name) == 0) return actor;
  }
  return nullptr;
}

uint32_t WholeCounterSeconds() {
  const uint64_t frequency = plat::GetPerformanceFrequency();
  return frequency != 0 ? static_cast<uint32_t>(plat::GetPerformanceCounter() / frequency) : 0;
}

}  // namespace

void FadeParameter::SetValue(float newValue) {
  if (std::fabs(newValue - value) > std::numeric_limits<float>::epsilon()) changed = true;
  value = newValue;
}

Manager::Manager() : random(WholeCounterSeconds()) {}

Manager::~Manager() { SetScene(nullptr); }

void Manager::SetScene(Scene* newScene) {
  if (scene_ == newScene) return;
  // What points into the old scene's actors goes with it.
  placedEffects.RemoveAll();
  lightIntensities.RemoveAll();
  delete scene_;
  scene_ = newScene;
}

void Manager::OnEventEnd(uint32_t kind, bool /*seamless*/) {
  if (kind != 1) return;
  if (scene_ != nullptr) {
    camera.SetAtOnce(scene_->cameraDistance, vmath::Vector3(scene_->lookOffsetX, scene_->lookOffsetY, 0.0f),
                     scene_->cameraPitch);
    scene_->environmentOverride.Reset();
  }
  renderer.ResetSceneColor();
}

void Manager::DrivePlacedEffects(bool battleActive, float factor) {
  const vmath::Vector4 color = renderer.sceneColor.current;
  const float luminance = std::clamp(0.2126f * color.x + 0.7152f * color.y + 0.0722f * color.z, 0.0f, 1.0f);
  const float alpha = (renderer.sceneDrawEnabled ? 1.0f : 0.0f) * color.w * luminance * factor;
  for (const PlacedEffect& entry : placedEffects) {
    if (entry.actor == nullptr || (entry.driveFlags & PlacedEffect::kDriveScriptAlpha) != 0) continue;
    const bool hidden = battleActive && (entry.driveFlags & PlacedEffect::kDriveHiddenInBattle) != 0;
    entry.actor->alpha.Start(hidden ? 0.0f : alpha, 0.0f, vrx::kKeepEasing);
  }
}

bool Manager::SetDynamicLightIntensity(const char* name, float intensity, float time, int32_t easing) {
  if (scene_ == nullptr || name == nullptr) return false;
  vrx::FadingLight* light = nullptr;
  scene_->ForEachActor(
      [&](vrx::Actor* actor) {
        if (std::strcmp(actor->GetName(), name) != 0) return true;
        if (actor->GetTypeHash() == vrx::PointLightActor::kTypeHash) {
          light = static_cast<vrx::PointLightActor*>(actor)->light;
        } else if (actor->GetTypeHash() == vrx::SpotLightActor::kTypeHash) {
          light = static_cast<vrx::SpotLightActor*>(actor)->light;
        } else {
          return true;
        }
        return false;
      },
      0);
  if (light == nullptr) return false;
  LightIntensityTween* entry = nullptr;
  for (LightIntensityTween& tween : lightIntensities) {
    if (tween.light == light) entry = &tween;
  }
  if (entry == nullptr) {
    lightIntensities.PushBack(LightIntensityTween{light, {}});
    entry = &lightIntensities[lightIntensities.GetCount() - 1];
  }
  entry->intensity.current = light->intensity;
  entry->intensity.Start(intensity, time, easing);
  light->intensity = entry->intensity.current;
  return true;
}

void Manager::UpdateLightIntensities(float dt) {
  for (uint64_t i = lightIntensities.GetCount(); i-- > 0;) {
    LightIntensityTween& entry = lightIntensities[i];
    entry.intensity.Update(dt);
    entry.light->intensity = entry.intensity.current;
    if (entry.intensity.IsFinished()) lightIntensities.Erase(&entry);
  }
}

Party* Manager::GetCurrentParty() { return partyIndex < kPartyListCount ? &parties[partyIndex] : nullptr; }

chara::Actor* Manager::FindChara(int32_t chrId) {
  plat::ScopedLock lock(charaLock);
  for (chara::Actor* actor : charas) {
    if (actor != nullptr && static_cast<int32_t>(actor->chrId) == chrId) return actor;
  }
  return nullptr;
}

void Manager::DestroyChara(chara::Actor* chara) {
  if (chara == nullptr) return;
  {
    plat::ScopedLock lock(charaLock);
    chara::Actor** found = nullptr;
    for (chara::Actor*& entry : charas) {
      if (entry == chara) found = &entry;
    }
    if (found == nullptr) return;
    charas.Erase(found);
  }
  if (charaDestroyedListener != nullptr) charaDestroyedListener(charaDestroyedContext, chara);
  delete chara;
}

LookPoint* Manager::FindLookPoint(const char* name) const { return FindNamed(lookPoints, name); }

EventBox* Manager::FindEventBox(const char* name) const { return FindNamed(eventBoxes, name); }

void Manager::MapJump(const char* map, const char* entry, const vmath::Vector3& position, float yaw, uint32_t flags) {
  if (requestWord != 0 || map == nullptr) return;
  char lower[32] = {};
  for (uint32_t i = 0; i + 1 < sizeof lower && map[i] != '\0'; ++i) {
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(map[i])));
  }
  mapJumpRequest.map = lower;
  mapJumpRequest.entry = entry != nullptr ? entry : "";
  mapJumpRequest.position = position;
  mapJumpRequest.yaw = yaw;
  mapJumpRequest.flags = flags;
  if ((flags & kJumpNoRequestBit) == 0) requestWord |= kRequestMapJump;
}

bool Manager::OpenMessageLogMenu() {
  // The message-log menu comes with the game UI; until it exists the log does not open.
  VRX_LOG(3, kMessageNoMessageLogMenu);
  return false;
}

}  // namespace tenvo::fieldmap
