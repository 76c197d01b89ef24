// The map menu's main state: the view of the shown map (pan, turn, zoom with its full zoom and
// double taps), the spot at the view's centre and its choice, its cancel, the way into the spot
// list, the change to the region map or the world map and the view reset.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/ui/ui_layout.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_mapjump.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/menu/minimap_menu.h"
#include "minimap/menu/minimap_spot_list.h"
#include "minimap/minimap_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::minimap {

namespace {

// The extended action that opens and closes the spot list ("menu_action2").
constexpr int32_t kMenuViewSpotListAction = 75;
// Extended actions of the view.
constexpr int32_t kMenuViewCameraUp = 20;
constexpr int32_t kMenuViewCameraDown = 21;
constexpr int32_t kMenuViewCameraLeft = 22;
constexpr int32_t kMenuViewCameraRight = 23;
constexpr int32_t kMenuViewMoveForward = 34;
constexpr int32_t kMenuViewMoveBack = 35;
constexpr int32_t kMenuViewMoveLeft = 36;
constexpr int32_t kMenuViewMoveRight = 37;
constexpr int32_t kMenuViewZoomInKey = 78;   // "menu_zoom_in"
constexpr int32_t kMenuViewZoomOutKey = 79;  // "menu_zoom_out"
constexpr int32_t kMenuViewResetAngle = 82;  // "menu_reset_view"
constexpr int32_t kMenuViewZoomIn = 83;
constexpr int32_t kMenuViewZoomOut = 84;
// Input codes: the wheel's and the pad's full zoom.
constexpr int32_t kMenuViewWheelIn = 289;
constexpr int32_t kMenuViewWheelOut = 290;
constexpr int32_t kMenuViewPadFullIn = 270;
constexpr int32_t kMenuViewPadFullOut = 269;
constexpr float kMenuViewPanSpeed = 3.2f * 30.0f;
constexpr int32_t kMenuViewConfirm = 20;
constexpr int32_t kMenuViewMenuAction3 = 76;
constexpr int32_t kMenuViewMenuUp = 26;
constexpr int32_t kMenuViewMenuDown = 27;
constexpr int32_t kMenuViewMenuLeft = 28;
constexpr int32_t kMenuViewMenuRight = 29;
constexpr float kMenuViewLeastWeight = 0.4f;
// The pixel radius around the view's centre a spot is found within, wider once one is selected.
constexpr float kMenuViewSearchRadius = 60.0f;
constexpr float kMenuViewSearchRadiusWide = 120.0f;

bool MenuViewPressed(uint8_t state) { return (state & ui::kKeyPressed) != 0; }
bool MenuViewHeld(uint8_t state) { return (state & (ui::kKeyHeld | ui::kKeyPressed)) != 0; }
float MenuViewAxis(int32_t plus, int32_t minus) {
  return (MenuViewHeld(ui::ReadExtAction(plus, ui::kExtKeysAndPad)) ? 1.0f : 0.0f) -
         (MenuViewHeld(ui::ReadExtAction(minus, ui::kExtKeysAndPad)) ? 1.0f : 0.0f);
}
float MenuViewClamp(float v) { return std::clamp(v, -1.0f, 1.0f); }

}  // namespace

Menu::ViewInput Menu::ReadViewInput() {
  ViewInput in;
  const vrx::Input* input = vrx::Input::GetInstance();
  const vrx::InputVector left = input != nullptr ? input->GetLeftStick() : vrx::InputVector{};
  const vrx::InputVector right = input != nullptr ? input->GetRightStick() : vrx::InputVector{};
  in.moveX = MenuViewClamp(left.x + MenuViewAxis(kMenuViewMoveRight, kMenuViewMoveLeft));
  in.moveY = MenuViewClamp(left.y + MenuViewAxis(kMenuViewMoveBack, kMenuViewMoveForward));
  in.turnX = MenuViewClamp(right.x + MenuViewAxis(kMenuViewCameraRight, kMenuViewCameraLeft));
  in.turnY = MenuViewClamp(right.y + MenuViewAxis(kMenuViewCameraDown, kMenuViewCameraUp));
  in.zoomInHeld = MenuViewHeld(ui::ReadExtAction(kMenuViewZoomIn, ui::kExtKeysAndPad));
  in.zoomOutHeld = MenuViewHeld(ui::ReadExtAction(kMenuViewZoomOut, ui::kExtKeysAndPad));
  in.wheelIn = MenuViewHeld(ui::ReadKeyCode(kMenuViewWheelIn));
  in.wheelOut = MenuViewHeld(ui::ReadKeyCode(kMenuViewWheelOut));
  in.fullZoomIn = MenuViewPressed(ui::ReadPadCode(kMenuViewPadFullIn));
  in.fullZoomOut = MenuViewPressed(ui::ReadPadCode(kMenuViewPadFullOut));
  in.resetAngle = MenuViewPressed(ui::ReadExtAction(kMenuViewResetAngle, ui::kExtKeysAndPad));
  in.zoomInKey = MenuViewHeld(ui::ReadExtAction(kMenuViewZoomInKey, ui::kExtKeysOnly));
  in.zoomOutKey = MenuViewHeld(ui::ReadExtAction(kMenuViewZoomOutKey, ui::kExtKeysOnly));
  return in;
}

bool Menu::StepZoomTap(float dt, bool held, uint8_t bit, float* timer) {
  const bool wasHeld = (tapHeld_ & bit) != 0;
  tapHeld_ = static_cast<uint8_t>(held ? tapHeld_ | bit : tapHeld_ & ~bit);
  if ((tapFlags & bit) == 0) {
    if (held) {
      *timer += dt;
    } else if (wasHeld && *timer > 0.0f && *timer < kTapHold) {
      tapFlags |= bit;
      *timer = 0.0f;
    } else {
      *timer = 0.0f;
    }
    return false;
  }
  if (held && !wasHeld) {
    *timer = 0.0f;
    tapFlags = static_cast<uint8_t>(tapFlags & ~bit);
    return true;
  }
  *timer -= dt;
  if (*timer < kTapGap) {
    *timer = 0.0f;
    tapFlags = static_cast<uint8_t>(tapFlags & ~bit);
  }
  return false;
}

void Menu::StepView(float dt, const ViewInput& in) {
  // Pan along the ground as the camera looks, faster when zoomed out.
  vmath::Vector3 ahead = camera.target - camera.eye;
  ahead.y = 0.0f;
  const float length = vmath::Length(ahead);
  if (length > 0.0f) ahead = ahead * (1.0f / length);
  const float pace = defaultDistance > 0.0f ? distance.target / defaultDistance * kMenuViewPanSpeed * dt : 0.0f;
  vmath::Vector3 point = lookAt.target;
  point.x += (-ahead.z * in.moveX - ahead.x * in.moveY) * pace;
  point.z += (ahead.x * in.moveX - ahead.z * in.moveY) * pace;
  if (in.moveX != 0.0f || in.moveY != 0.0f) viewMoved = true;
  // The clamp to the shown map's bounds, the floors and the snapping to spots wait on the spot
  // markers of the minimap.
  if (in.turnX != 0.0f || in.turnY != 0.0f) viewMoved = true;
  vmath::Quat newPitch = vmath::Normalize(pitch.target * vmath::Quat::RotationX(in.turnY * kTurnSpeed * dt));
  const vmath::Quat newYaw = vmath::Normalize(yaw.target * vmath::Quat::RotationY(in.turnX * -kTurnSpeed * dt));
  if (newPitch.x < kPitchLowSine) newPitch = vmath::Quat::RotationX(kPitchLow);
  if (newPitch.x > kPitchHighSine) newPitch = vmath::Quat::RotationX(kPitchHigh);
  vmath::Quat pitchTo = newPitch;
  vmath::Quat yawTo = newYaw;
  if (in.resetAngle) {
    pitchTo = vmath::Quat::RotationX(kStartPitch);
    yawTo = vmath::Quat::RotationY(-(manager != nullptr ? manager->GetNorthAngle() : 3.14159265f));
    viewMoved = true;
  }
  float zoom = distance.target;
  const float step = (maxDistance + minDistance) * 0.5f * dt;
  if (in.zoomInHeld) zoom -= step;
  if (in.zoomOutHeld) zoom += step;
  if (in.wheelIn) zoom -= step * 4.0f;
  if (in.wheelOut) zoom += step * 4.0f;
  if (in.zoomInHeld || in.zoomOutHeld || in.wheelIn || in.wheelOut) viewMoved = true;
  zoom = std::clamp(zoom, minDistance, maxDistance);
  pitch.Start(pitchTo, kViewTweenSeconds, vrx::kEasingLinear);
  yaw.Start(yawTo, kViewTweenSeconds, vrx::kEasingLinear);
  lookAt.Start(point, kViewTweenSeconds, vrx::kEasingLinear);
  // A full zoom under way keeps its own pace until the zoom input changes the distance.
  if (zoom != distance.target) distance.Start(zoom, kViewTweenSeconds, vrx::kEasingLinear);
  const bool tapIn = StepZoomTap(dt, in.zoomInKey, 0x1, &zoomInTapTimer);
  const bool tapOut = StepZoomTap(dt, in.zoomOutKey, 0x2, &zoomOutTapTimer);
  if (in.fullZoomIn || tapIn) {
    distance.Start(minDistance, kFullZoomSeconds, vrx::kEasingLinear);
    viewMoved = true;
  } else if (in.fullZoomOut || tapOut) {
    distance.Start(maxDistance, kFullZoomSeconds, vrx::kEasingLinear);
    viewMoved = true;
  }
}

bool Menu::GetSpotPosition(const SpotEntry& entry, vmath::Vector3* out) const {
  if (shownMap == nullptr || entry.kind != SpotEntry::kKindSpot) return false;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MapJumpTable* jumps = tables != nullptr ? tables->GetMapJumpTable() : nullptr;
  const datatable::MapJumpSpotData* row = jumps != nullptr ? jumps->FindSpot(entry.id, 0) : nullptr;
  if (row == nullptr || row->destinationMap == nullptr) return false;
  vmath::Vector3 at(row->position[0], row->position[1], row->position[2]);
  if (IsRegionMap()) {
    // A region map shows the spot at its destination place.
    const datatable::PlaceTable* places = tables->GetPlaceTable();
    datatable::PlaceTableData place{};
    if (places == nullptr || !places->FindPlaceParam(&place, row->destinationMap, "")) return false;
    at = vmath::Vector3(place.mapPosition[0], place.mapPosition[1], place.mapPosition[2]);
  } else if (std::strcmp(shownMap->sceneName.CStr(), row->destinationMap) != 0) {
    return false;
  }
  *out = at * shownMap->GetScale();
  return true;
}

int32_t Menu::PickSpotInDirection(const ScreenPoint* points, uint32_t count, int32_t skip, ScreenPoint base,
                                  int32_t direction, float width, float height) {
  if (direction == kDirectionNone) return -1;
  const bool vertical = direction == kDirectionUp || direction == kDirectionDown;
  int32_t best = -1;
  float bestScore = 0.0f;
  for (uint32_t i = 0; points != nullptr && i < count; ++i) {
    const ScreenPoint& p = points[i];
    if (static_cast<int32_t>(i) == skip || p.x < 0.0f || p.x > 1.0f || p.y < 0.0f || p.y > 1.0f) continue;
    const float dy = height * base.y - height * p.y;
    const float dx = width * base.x - width * p.x;
    if ((direction == kDirectionUp && dy <= 0.0f) || (direction == kDirectionDown && dy >= 0.0f) ||
        (direction == kDirectionLeft && dx <= 0.0f) || (direction == kDirectionRight && dx >= 0.0f)) {
      continue;
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    const float wy = vertical ? std::max(kMenuViewLeastWeight, std::fabs(dx / length)) : 1.0f;
    const float wx = vertical ? 1.0f : std::max(kMenuViewLeastWeight, std::fabs(dy / length));
    const float score = std::fabs(dy) * wy + std::fabs(dx) * wx;
    if (best < 0 || score <= bestScore) {
      best = static_cast<int32_t>(i);
      bestScore = score;
    }
  }
  return best;
}

const SpotEntry* Menu::FindSpotInDirection() const {
  const vrx::Input* input = vrx::Input::GetInstance();
  const bool pad = input != nullptr && input->lastInputDevice == vrx::kLastInputPad;
  if (!pad && !MenuViewHeld(ui::ReadExtAction(kMenuViewMenuAction3, ui::kExtKeysAndPad))) return nullptr;
  const auto pulse = [](int32_t action) { return (ui::ReadExtAction(action, ui::kExtKeysAndPad) & ui::kKeyRepeat) != 0; };
  int32_t direction = kDirectionNone;
  if (pulse(kMenuViewMenuUp)) {
    direction = kDirectionUp;
  } else if (pulse(kMenuViewMenuDown)) {
    direction = kDirectionDown;
  } else if (pulse(kMenuViewMenuLeft)) {
    direction = kDirectionLeft;
  } else if (pulse(kMenuViewMenuRight)) {
    direction = kDirectionRight;
  }
  if (direction == kDirectionNone) return nullptr;
  // The spots on the shown map, projected; the base point is the selected spot's, else the centre.
  static constexpr uint32_t kMostSpots = 64;
  ScreenPoint points[kMostSpots];
  const SpotEntry* spots[kMostSpots];
  uint32_t count = 0;
  int32_t skip = -1;
  ScreenPoint base{0.5f, 0.5f};
  for (const SpotEntry& entry : GetEntries()) {
    vmath::Vector3 at;
    if (count == kMostSpots || !GetSpotPosition(entry, &at)) continue;
    const vmath::Vector4 screen = camera.WorldToScreen(at);
    if (screen.w <= 0.0f) continue;
    if (&entry == selectedSpot) {
      skip = static_cast<int32_t>(count);
      base = ScreenPoint{screen.x, screen.y};
    }
    points[count] = ScreenPoint{screen.x, screen.y};
    spots[count++] = &entry;
  }
  const float width = layout != nullptr ? static_cast<float>(layout->width) : 1920.0f;
  const float height = layout != nullptr ? static_cast<float>(layout->height) : 1080.0f;
  const int32_t picked = PickSpotInDirection(points, count, skip, base, direction, width, height);
  return picked >= 0 ? spots[picked] : nullptr;
}

const SpotEntry* Menu::FindSpotAtCenter(float radius) const {
  const float width = layout != nullptr ? static_cast<float>(layout->width) : 1920.0f;
  const float height = layout != nullptr ? static_cast<float>(layout->height) : 1080.0f;
  const SpotEntry* best = nullptr;
  float bestDistance = radius;
  for (const SpotEntry& entry : GetEntries()) {
    vmath::Vector3 at;
    if (!GetSpotPosition(entry, &at)) continue;
    const vmath::Vector4 screen = camera.WorldToScreen(at);
    if (screen.w <= 0.0f) continue;  // behind the eye
    const float d = std::hypot(width * screen.x - width * 0.5f, height * screen.y - height * 0.5f);
    // A later spot replaces the nearest so far only when strictly nearer.
    if (d <= radius && (best == nullptr || d < bestDistance)) {
      best = &entry;
      bestDistance = d;
    }
  }
  return best;
}

void Menu::StateMain(Menu* self, float dt) {
  if (MenuViewPressed(ui::ReadMenuCancel())) {
    sound::PlaySE(kSeCancel);
    const MapData* opened = self->manager != nullptr ? self->manager->FindMapByIndex(self->openMapIndex) : nullptr;
    if (self->IsLocalMap() || opened == nullptr || !self->SetMapName(opened->sceneName.CStr())) {
      self->states.ChangeState(kStateClose);
    } else {
      self->states.ChangeState(kStateMapChange);
    }
    return;
  }
  const SpotEntry* spot = self->selectedSpot;
  if (spot != nullptr && MenuViewPressed(ui::ReadAction(kMenuViewConfirm))) {
    if (spot->locked) {
      sound::PlaySE(kSeRefused);
    } else {
      self->DecideEntry(spot);
      return;
    }
  }
  if (MenuViewPressed(ui::ReadExtAction(kMenuViewSpotListAction, ui::kExtKeysAndPad))) {
    // The entrance jump waits on the spot markers of the minimap.
    if (!self->HasSelectableSpots() || self->spotList == nullptr) {
      sound::PlaySE(kSeRefused);
      return;
    }
    sound::PlaySE(kSeDecide);
    self->states.PushState(kStateSpotList);
    return;
  }
  bool changing = false;
  if (MenuViewPressed(ui::ReadExtAction(kActionMenu1, ui::kExtKeysAndPad))) {
    const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    const datatable::PlaceTableData* place = field != nullptr ? field->currentPlace : nullptr;
    const bool regions = self->shownMap != nullptr && self->shownMap->placeFound && self->shownMap->place.regionId != 0 &&
                         place != nullptr && place->regionId != 0;
    if (regions && self->IsRegionMap()) {
      sound::PlaySE(kSeWorldMap);
      self->states.ChangeState(kStateWorldMapLoad);
      changing = true;
    } else if (regions && self->SetMapName(FindRegionMapName(place->regionId))) {
      sound::PlaySE(kSeRegionMap);
      self->states.ChangeState(kStateMapChange);
      changing = true;
    }
  }
  if (MenuViewPressed(ui::ReadExtAction(kActionViewReset, ui::kExtKeysAndPad))) {
    sound::PlaySE(kSeViewReset);
    self->ResetView();
  }
  const SpotEntry* snapped = changing ? nullptr : self->FindSpotInDirection();
  self->StepView(dt, ReadViewInput());
  vmath::Vector3 at;
  if (snapped != nullptr && self->GetSpotPosition(*snapped, &at)) {
    // The view goes to the spot in place of the pan; the spot stays selected until the view is
    // moved by hand again.
    self->viewMoved = false;
    if (snapped != self->selectedSpot) sound::PlaySE(kSeSelect);
    self->selectedSpot = snapped;
    self->lookAt.Start(at, kViewTweenSeconds, vrx::kEasingLinear);
  }
  if (changing || !self->viewMoved) return;
  // The spot markers' icons and the field's event markers wait on the minimap's spots; until then
  // the view finds the spot entries where they stand.
  const float radius = self->selectedSpot != nullptr ? kMenuViewSearchRadiusWide : kMenuViewSearchRadius;
  const SpotEntry* found = self->FindSpotAtCenter(radius);
  if (found != nullptr && found != self->selectedSpot) sound::PlaySE(kSeSelect);
  self->selectedSpot = found;
}

}  // namespace tenvo::minimap
