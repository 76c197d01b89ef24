// The map menu's main state: the view of the shown map (pan, turn, zoom with its full zoom and
// double taps), its cancel and the way into the spot list.
#include <algorithm>
#include <cmath>

#include "core/debug/debug_print.h"
#include "core/input/input.h"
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

bool MenuViewPressed(uint8_t state) { return (state & ui::kKeyPressed) != 0; }
bool MenuViewHeld(uint8_t state) { return (state & (ui::kKeyHeld | ui::kKeyPressed)) != 0; }
float MenuViewAxis(int32_t plus, int32_t minus) {
  return (MenuViewHeld(ui::ReadExtAction(plus, ui::kExtKeysAndPad)) ? 1.0f : 0.0f) -
         (MenuViewHeld(ui::ReadExtAction(minus, ui::kExtKeysAndPad)) ? 1.0f : 0.0f);
}
float MenuViewClamp(float v) { return std::clamp(v, -1.0f, 1.0f); }

Menu::ViewInput ReadViewInput() {
  Menu::ViewInput in;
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

}  // namespace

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

void Menu::StateMain(Menu* self, float dt) {
  // The shown map is always the one the menu opened on until the map change.
  if (MenuViewPressed(ui::ReadMenuCancel())) {
    sound::PlaySE(kSeCancel);
    self->states.ChangeState(kStateClose);
    return;
  }
  if (MenuViewPressed(ui::ReadExtAction(kMenuViewSpotListAction, ui::kExtKeysAndPad))) {
    if (!self->HasSelectableSpots() || self->spotList == nullptr) {
      sound::PlaySE(kSeRefused);
      return;
    }
    sound::PlaySE(kSeDecide);
    self->states.PushState(kStateSpotList);
    return;
  }
  self->StepView(dt, ReadViewInput());
}

}  // namespace tenvo::minimap
