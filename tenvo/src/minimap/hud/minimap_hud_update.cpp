// The minimap manager's frame: the HUD frame, the map of the scene under the player, the maps'
// fades, the camera that looks down on the player, and the switch between maps.
#include <cmath>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_places.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "minimap/hud/minimap_hud_frame.h"
#include "minimap/minimap_manager.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "core/debug/debug_print.h"
#include "fieldmap/actors/fieldmap_minimap_icon_adapter.h"

namespace tenvo::minimap {

namespace {

constexpr char kMapJumpStateFunction[] = "system.MapJumpState";

// The system data's minimap option: set, the map is drawn north-up.
bool NorthUp() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && save->GetSystemData().GetSettings()[offsetof(savedata::ConfigData, minimap)] != 0;
}

void CallScriptFunction(const char* name) {
  const fieldmap::Manager::ScriptLink* link = fieldmap::Manager::scriptLink;
  if (link == nullptr || link->callFunction == nullptr) {
    VRX_LOG(3, "スクリプト関数名が不正 (%s)", name);
    return;
  }
  link->callFunction(nullptr, name, nullptr, 0, nullptr);
}

}  // namespace

void Manager::ApplyMapSettings(const MapData& map) {
  if (map.settings == nullptr) return;
  scale.Set(map.settings->scale);
  fadeStartH.Set(map.settings->fadeStartH);
  fadeEndH.Set(map.settings->fadeEndH);
}

void Manager::SwitchMap(int32_t index) {
  MapData* next = FindMapByIndex(index);
  if (next == nullptr) return;
  MapData* previous = GetCurrentMap();
  const float crossFade = previous == nullptr || previous->model == next->model ? 0.0f : kCrossFadeSeconds;
  if (previous != nullptr) previous->alpha = vrx::Tween<float>{};
  currentMap = index;
  ApplyMapSettings(*next);
  CallScriptFunction(kMapJumpStateFunction);
  BuildSpotMarkers();
  ScaleSpotMarkers();
  // A browsed map's event markers wait on the minimap's markers.
  if (index > lastFieldMap && index != playerMap) AddBrowsingMapNames();
  UpdateMapModels(0.0f);
  UpdatePlaceNameVisibility();
  if (crossFade == 0.0f) {
    next->alpha.Set(1.0f);
  } else {
    next->alpha.Start(1.0f, crossFade, vrx::kEasingLinear);
  }
}

int32_t Manager::FindPlayerMapIndex() const {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const chara::Actor* player = field != nullptr ? field->player.chara : nullptr;
  if (player == nullptr) return -1;
  const fieldmap::Scene* scene =
      fieldmap::SceneOfHit(player->groundHit.groundActor, player->groundHit.groundCollider, true);
  if (scene == nullptr) scene = field->GetScene();
  const MapSettings* settings = fieldmap::Scene::GetMiniMapSettings(scene, nullptr, 0);
  return settings != nullptr ? settings->minimapId : -1;
}

void Manager::Update(float dt) {
  // Before the map's items exist nothing is shown, but the records of what has gone are let go
  // all the same: a closed map menu (the field's states read its result even in frames the field
  // does not draw) and the markers of destroyed actors, which must not outlive their owners.
  ReleaseClosedMapMenu();
  UpdateMapMenu(dt);
  EraseRemovedMarkers();
  if (!ready) return;
  if (hud != nullptr) hud->Update(dt);
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->player.chara == nullptr || scenario::GetFlag(kFlagHidden)) return;
  const int32_t index = FindPlayerMapIndex();
  if (mapMenu == nullptr && index != currentMap) {
    if (MapData* next = FindMapByIndex(index)) {
      if (MapData* previous = GetCurrentMap()) previous->alpha = vrx::Tween<float>{};
      currentMap = index;
      playerMap = index;
      ApplyMapSettings(*next);
      next->alpha.Set(1.0f);
    }
  }
  for (MapData* map : maps) map->alpha.Update(dt);
  UpdateCamera();
  UpdateMarkers();
  const OverlayView view = GetOverlayView();
  UpdateCameraDirection(view);
  UpdateTrail(view);
  UpdateMapModels(dt);
  UpdateSpotMarkers();
  UpdatePlaceNames();
  UpdateFarPlayerIcon(view);
  UpdateVisitedNodes();
  scale.Update(dt);
  fadeStartH.Update(dt);
  fadeEndH.Update(dt);
}

void Manager::UpdateCamera() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* player = field != nullptr ? field->player.chara : nullptr;
  const vmath::Vector3 position = player != nullptr ? player->GetTransform()->position : vmath::Vector3(0.0f);
  const float mapScale = scale.current;
  const vmath::Vector3 target = position * mapScale;
  const MapData* map = GetCurrentMap();
  const float north = map != nullptr ? map->GetNorth() : 0.0f;
  const bool northUp = NorthUp();
  float yaw = 0.0f;
  if (northUp) {
    yaw = map != nullptr ? -(north + vrx::kPi) : -vrx::kPi;
  } else if (const camera::Manager* cameras = camera::Manager::GetInstance()) {
    const vmath::Vector3 look = cameras->camera.target - cameras->camera.eye;
    yaw = std::atan2(look.x, look.z);
  }
  const vmath::Quat turn = vmath::Quat::RotationY(yaw) * vmath::Quat::RotationX(vrx::kPi * 0.25f);
  const vmath::Vector3 direction = vmath::Rotate(turn, vmath::Vector3(0.0f, 0.0f, 1.0f));
  camera.target = target;
  camera.eye = target - direction * cameraDistance.current;
  camera.up = vmath::Vector3(0.0f, 1.0f, 0.0f);
  camera.fov = kCameraFov;
  camera.aspect = 1.0f;
  camera.Update();
  if (hud != nullptr && hud->frame != nullptr) {
    hud->frame->StartRotationZ(northUp ? 0.0f : north + vrx::kPi + yaw, 0.0f, vrx::kKeepEasing);
  }
}

}  // namespace tenvo::minimap
