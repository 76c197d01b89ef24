// The map menu's map kinds and the maps beyond the one it opened on: the zoom limits of a region
// map and of any other map, the change to the region map and back (the other map read on the
// loading thread unless the HUD manager holds it), the camera of a freshly shown map, and the
// world-map picture with its pan, zoom and centring on the current place.
#include <algorithm>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/math/vrx_math.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/hud/minimap_overlays.h"
#include "minimap/menu/minimap_menu.h"
#include "minimap/minimap_manager.h"
#include "minimap/scene/minimap_map_change.h"
#include "shell/shell_async_loader.h"
#include "shell/shell_loading_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::minimap {

namespace {

// The world map runs as a chain of states. StateWorldMapLoad requests this picture,
// StateWorldMapIn fades it in, StateWorldMap takes the input and StateWorldMapOut fades it away
// and returns to kStateMain. A picture that cannot be requested or loaded goes straight back to
// kStateMain.
constexpr char kWorldMapPicture[] = "worldmap";
constexpr uint32_t kWorldMapGroupMask = 4;
// 900 units a second at full input, since PanWorldMap multiplies it by the frame time.
constexpr float kWorldMapPanSpeed = 30.0f * 30.0f;
constexpr float kWorldMapZoomStep = 0.035f;
constexpr float kWorldMapMinScale = 0.5f;
constexpr float kWorldMapMaxScale = 1.0f;
// Added to the scale on the way out, so a map at 1.0 grows to 1.5, past the limit that
// ZoomWorldMap keeps.
constexpr float kWorldMapZoomInBy = 0.5f;
constexpr float kWorldMapCentreSeconds = 0.3f;
constexpr float kWorldMapFadeSeconds = 0.3f;

bool WorldPressed(uint8_t state) { return (state & ui::kKeyPressed) != 0; }

// Null while there is no field manager or no current place, so callers bring their own fallback.
const datatable::PlaceTableData* WorldCurrentPlace() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->currentPlace : nullptr;
}

vmath::Vector3 WorldPlayerPosition() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->player.chara == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  return field->player.chara->GetTransform()->position;
}

// The type hash is compared before the cast, so an item of another kind gives null as a missing
// one does.
vrx::ui::Sprite* WorldSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item) : nullptr;
}

}  // namespace

// ResetCamera reads the distances written here, so this has to run for the shown map before the
// camera is reset.
void Menu::SetZoomLimits() {
  const bool region = IsRegionMap();
  defaultDistance = region ? kRegionDefaultDistance : kDefaultDistance;
  maxDistance = region ? kRegionMaxDistance : kMaxDistance;
  minDistance = region ? kRegionMinDistance : kMinDistance;
}

bool Menu::IsRegionMap() const {
  return shownMap != nullptr && shownMap->placeFound && (shownMap->place.letters & kPlaceFlagOverview) != 0;
}

// Tells whether the camera may centre on the player. With no manager or no shown map the answer is
// true, so a caller that gets false can rely on shownMap.
bool Menu::IsLocalMap() const {
  if (manager == nullptr || shownMap == nullptr) return true;
  const int32_t index = shownMap->GetIndex();
  return index == -1 || index <= manager->lastFieldMap || index == manager->playerMap;
}

// A name of kCapacity characters or more is refused, and the pending request then keeps its
// earlier name. An accepted name is only stored; the map is looked up or read once StateMapChange
// runs.
bool Menu::SetMapName(const char* name) {
  if (mapChange == nullptr || name == nullptr || std::strlen(name) >= decltype(mapChange->sceneName)::kCapacity) {
    VRX_LOG(3, "minimap: the map menu cannot show the map \"%s\"", name != nullptr ? name : "");
    return false;
  }
  mapChange->Reset(name);
  return true;
}

// The first row that matches the region, carries the overview flag and names a map wins, so table
// order decides between duplicates. A missing table skips the loop and gives the default map.
const char* Menu::FindRegionMapName(int32_t region) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PlaceTable* places = tables != nullptr ? tables->GetPlaceTable() : nullptr;
  for (uint32_t i = 0; places != nullptr && i < places->GetCount(); ++i) {
    const datatable::PlaceTableData& row = places->GetData(i);
    if (row.regionId == region && (row.letters & kPlaceFlagOverview) != 0 && row.map != nullptr) return row.map;
  }
  return kDefaultRegionMap;
}

// Places the camera at once, without a tween, where ResetView glides. A region map starts at its
// farthest distance over the current place, or over the map's own position when there is no place.
void Menu::ResetCamera() {
  distance.Set(defaultDistance);
  vmath::Vector3 at(0.0f, 0.0f, 0.0f);
  if (IsLocalMap()) {
    at = WorldPlayerPosition();
  } else if (IsRegionMap()) {
    distance.Set(maxDistance);
    const datatable::PlaceTableData* place = WorldCurrentPlace();
    const float* position = place != nullptr ? place->mapPosition : shownMap->place.mapPosition;
    at = vmath::Vector3(position[0], position[1], position[2]);
  }
  if (shownMap == nullptr) {
    lookAt.Set(at);
    return;
  }
  // The position is multiplied by the map's scale because the camera looks at the scaled map.
  lookAt.Set(at * shownMap->GetScale());
  // Half a turn is added to the map's north, so a north of 0 gives a yaw of -pi. The same angle is
  // kept in northOffset, and the two must change together.
  const float north = shownMap->GetNorth() + vrx::kPi;
  pitch.Set(vmath::Quat::RotationX(kStartPitch));
  yaw.Set(vmath::Quat::RotationY(-north));
  northOffset = north;
}

// Only the look-at point moves; zoom, pitch and yaw stay as the player left them. Clearing the
// selection also makes UpdateSpotWindow close the spot window.
void Menu::ResetView() {
  vmath::Vector3 at(0.0f, 0.0f, 0.0f);
  if (IsLocalMap()) {
    at = WorldPlayerPosition();
  } else if (IsRegionMap()) {
    const datatable::PlaceTableData* place = WorldCurrentPlace();
    const float* position = place != nullptr ? place->mapPosition : shownMap->place.mapPosition;
    at = vmath::Vector3(position[0], position[1], position[2]);
  }
  if (shownMap != nullptr) at = at * shownMap->GetScale();
  viewMoved = false;
  selectedSpot = nullptr;
  // The floor nearest the new point waits on the map's floors.
  lookAt.Start(at, kViewTweenSeconds, vrx::kEasingLinear);
}

// Returns the id of the queued job, or 0 when nothing was queued because the map is already held,
// was read here, or there is no request.
uint32_t Menu::MapChangeHelper::LoadMiniMap(const std::shared_ptr<MapChangeHelper>& request) {
  if (request == nullptr) return 0;
  // The flag is lowered before the index is touched, so a result of the previous request is not
  // taken for this one.
  request->ready_.exchange(0, std::memory_order_acq_rel);
  request->mapIndex = -1;
  if (request->manager_ != nullptr) {
    for (const MapData* map : request->manager_->maps) {
      if (map != nullptr && std::strcmp(map->sceneName.CStr(), request->sceneName.CStr()) == 0) {
        request->mapIndex = map->GetIndex();
        break;
      }
    }
  }
  if (request->mapIndex != -1) {
    // Raised only after mapIndex is written; the release order lets a thread that acquires the
    // flag see the index too.
    request->ready_.exchange(1, std::memory_order_acq_rel);
    return 0;
  }
  // Without a running worker the job would wait for the shut-down: the read runs here.
  LoadingThread* thread = LoadingThread::GetRunning();
  if (thread == nullptr) {
    request->ReadSceneFile(false);
    return 0;
  }
  // The job holds its own reference, so the helper outlives the menu's pointer if that is dropped
  // or replaced before the job runs.
  std::shared_ptr<MapChangeHelper> shared = request;
  return thread->AddJob([shared](bool cancelled) { shared->ReadSceneFile(cancelled); }, kLoadJobGroup,
                        kLoadJobPriority);
}

void Menu::StateMapChange(Menu* self, float) {
  // The spot window updates with the menu's frame; the event window waits on the event markers.
  if (self->mapChange == nullptr) {
    self->states.ChangeState(kStateMain);
    return;
  }
  if (self->IsFirstFrame()) self->mapChangeJob = MapChangeHelper::LoadMiniMap(self->mapChange);
  // Asked again on later frames until the map is applied; until then the state stays and the job
  // id is kept.
  if (!self->mapChange->ApplyLoadedMap()) return;
  self->mapChangeJob = 0;
  // The legend, the arrows to events outside the view and the floors wait on the minimap's
  // event markers and the map's floors.
  self->selectedSpot = nullptr;
  self->states.ChangeState(kStateMain);
}

void Menu::ZoomWorldMap(bool in) {
  if (worldMap == nullptr) return;
  const float s = worldMap->scale.current.x;
  const float d = s * kWorldMapZoomStep;
  const float next = in ? std::min(kWorldMapMaxScale, s + d) : std::max(kWorldMapMinScale, s - d);
  worldMap->scale.Set(vmath::Vector3(next, next, worldMap->scale.current.z));
  // A new scale changes how far the picture may move, so the current position is put through the
  // limits again.
  if (worldMapSprite != nullptr) SetWorldMapPosition(worldMapSprite->translation.current, 0.0f);
}

// Clamps the point so the picture's edges stay outside the view, then moves there.
void Menu::SetWorldMapPosition(vmath::Vector3 point, float seconds) {
  vrx::ui::Sprite* sprite = WorldSprite(worldMapSprite);
  if (worldMap == nullptr || sprite == nullptr) return;
  // The target scale is used so that a move started along with a zoom is limited for the scale it
  // ends at.
  const float s = worldMap->scale.target.x;
  if (s > 0.0f) {
    // The limit is the half width that overhangs the view, in unscaled units. With a width of 2000
    // and a translation of 960, scale 1 allows 40 either way; at scale 0.5 the result is negative,
    // so the limit becomes 0 and the picture stays centred.
    const float lx = std::max(0.0f, (s * sprite->width * 0.5f - worldMap->translation.current.x) / s);
    const float ly = std::max(0.0f, (s * sprite->height * 0.5f - worldMap->translation.current.y) / s);
    point.x = std::clamp(point.x, -lx, lx);
    point.y = std::clamp(point.y, -ly, ly);
  }
  if (seconds <= 0.0f) sprite->translation.Set(point);
  sprite->translation.Start(point, seconds, vrx::kEasingQuadraticOut);
}

void Menu::CenterWorldMap(float seconds, bool zoomIn) {
  vrx::ui::Sprite* sprite = WorldSprite(worldMapSprite);
  if (worldMap == nullptr || sprite == nullptr) return;
  const float b = zoomIn ? worldMap->scale.target.x + kWorldMapZoomInBy : 1.0f;
  if (seconds <= 0.0f) worldMap->scale.Set(vmath::Vector3(b, b, b));
  // Started before the position is set, because SetWorldMapPosition reads the target scale.
  worldMap->scale.Start(vmath::Vector3(b, b, b), seconds, vrx::kEasingQuadraticOut);
  const datatable::PlaceTableData* place = WorldCurrentPlace();
  const float e = place != nullptr ? place->worldMapPosition[0] : 0.0f;
  const float f = place != nullptr ? place->worldMapPosition[1] : 0.0f;
  // The picture shifts opposite to the place's offset from its middle. For a width of 1000 and a
  // place at 700 the picture goes to -200 and the icon below to +200, unless the limits hold the
  // picture back.
  SetWorldMapPosition(vmath::Vector3(sprite->width * 0.5f - e, sprite->height * 0.5f - f, 0.0f), seconds);
  if (worldPlayerIcon != nullptr) {
    worldPlayerIcon->translation.Set(vmath::Vector3(e - sprite->width * 0.5f, f - sprite->height * 0.5f, 0.0f));
  }
  // The player icon's colour when the main chara is not in the active party waits on the party's
  // check in the HUD manager.
}

void Menu::PanWorldMap(float dt, float moveX, float moveY) {
  // Input is ignored while the picture is still gliding, so a pan does not cut a centring short.
  if (worldMap == nullptr || worldMapSprite == nullptr || !worldMapSprite->translation.IsFinished()) return;
  if (moveX == 0.0f && moveY == 0.0f) return;
  const float s = worldMap->scale.current.x;
  if (s <= 0.0f) return;
  // Dividing by the scale keeps the speed on screen the same at any zoom. At scale 0.5 a frame of
  // 1/60 second moves 30 picture units, which show as 15.
  const vmath::Vector3 step = vmath::Vector3(moveX, moveY, 0.0f) * (kWorldMapPanSpeed * dt / s);
  // Subtracted because the picture slides against the input, which moves the view with it.
  SetWorldMapPosition(worldMapSprite->translation.current - step, 0.0f);
}

void Menu::StateWorldMapLoad(Menu* self, float) {
  ASyncLoader* loader = ASyncLoader::GetInstance();
  if (self->IsFirstFrame()) {
    // The sprite lets go of the old picture before the request that supplied it is released.
    if (vrx::ui::Sprite* sprite = WorldSprite(self->worldMapSprite)) sprite->ClearTexture();
    // A request still pending is released under the loader's lock; its job then skips it.
    if (loader != nullptr) loader->ReleaseRequest(self->worldMapRequest);
    self->worldMapRequest = loader != nullptr ? loader->LoadTexture(kWorldMapPicture, kWorldMapGroupMask) : nullptr;
    if (self->worldMapRequest == nullptr) {
      VRX_LOG(3, "minimap: the world map picture \"%s\" could not be requested", kWorldMapPicture);
      self->states.ChangeState(kStateMain);
      return;
    }
  }
  ASyncLoadRequest* request = self->worldMapRequest;
  // Still waiting. Once the request is finished or has left kRequested, the check below decides
  // between success and failure.
  if (request->finished.load() == 0 && request->state.load() == ASyncLoadRequest::kRequested) return;
  if (request->state.load() != ASyncLoadRequest::kLoaded) {
    VRX_LOG(3, "minimap: the world map picture \"%s\" was not loaded", kWorldMapPicture);
    if (loader != nullptr) loader->ReleaseRequest(request);
    // Cleared after the release so that the next entry does not release the same request again.
    // After a successful load the pointer is kept, and that request is released on the next entry.
    self->worldMapRequest = nullptr;
    self->states.ChangeState(kStateMain);
    return;
  }
  if (vrx::ui::Sprite* sprite = WorldSprite(self->worldMapSprite)) {
    // A picture that did not load shows none, with the sprite's warning.
    sprite->SetTexture(request->texture, true);
  }
  // Centred with no tween while the map has yet to fade in, so it appears already in place at
  // scale 1.
  self->CenterWorldMap(0.0f, false);
  self->states.ChangeState(kStateWorldMapIn);
}

void Menu::StateWorldMapIn(Menu* self, float) {
  if (self->IsFirstFrame()) {
    self->PlayClip("worldmap_in");
    self->PlayClip("player_icon_loop");
    if (self->worldMap != nullptr) self->worldMap->alpha.Start(1.0f, kWorldMapFadeSeconds, vrx::kEasingLinear);
  }
  // The end of the clip, not of the fade, hands over to the input state.
  if (!self->IsClipPlaying("worldmap_in")) self->states.ChangeState(kStateWorldMap);
}

void Menu::StateWorldMap(Menu* self, float dt) {
  const ViewInput in = ReadViewInput();
  self->PanWorldMap(dt, in.moveX, in.moveY);
  // Zooming out wins when both directions are held.
  if (in.zoomOutHeld || in.wheelOut) {
    self->ZoomWorldMap(false);
  } else if (in.zoomInHeld || in.wheelIn) {
    self->ZoomWorldMap(true);
  }
  if (WorldPressed(ui::ReadExtAction(kActionViewReset, ui::kExtKeysAndPad))) {
    sound::PlaySE(kSeViewReset);
    self->CenterWorldMap(kWorldMapCentreSeconds, false);
  }
  if (WorldPressed(ui::ReadExtAction(kActionMenu1, ui::kExtKeysAndPad)) || WorldPressed(ui::ReadMenuCancel())) {
    // The zoom toward the current place starts here and runs on under the fade of
    // StateWorldMapOut.
    self->CenterWorldMap(kWorldMapCentreSeconds, true);
    self->states.ChangeState(kStateWorldMapOut);
  }
}

void Menu::StateWorldMapOut(Menu* self, float) {
  if (self->IsFirstFrame()) {
    self->PlayClip("worldmap_out");
    // The icon's clip was started by StateWorldMapIn and has run since, so it is stopped on
    // leaving.
    if (self->layout != nullptr) self->layout->StopAnimationClip("player_icon_loop");
    if (self->worldMap != nullptr) self->worldMap->alpha.Start(0.0f, kWorldMapFadeSeconds, vrx::kEasingLinear);
    sound::PlaySE(kSeCancel);
  }
  if (!self->IsClipPlaying("worldmap_out")) self->states.ChangeState(kStateMain);
}

}  // namespace tenvo::minimap
