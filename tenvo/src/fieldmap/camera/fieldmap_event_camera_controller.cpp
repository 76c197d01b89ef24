/*
 * Wraps the base controller's positioning calls so that each also marks the camera as placed, and
 * carries a view from one controller to another. Activate clears both flags, a positioning call
 * raises cameraSet, and the next Update raises cameraApplied. TakeView uses those same overrides
 * on this camera, while HandBack is const and writes to the field controller and the camera
 * manager instead.
 */
#include "fieldmap/camera/fieldmap_event_camera_controller.h"

#include "camera/camera_field_link.h"
#include "camera/camera_manager.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"

namespace tenvo::fieldmap {
namespace {

// The field camera's field of view eases back to the map's over this time after a hand-over.
constexpr float kHandOverFovTime = 0.5f;

}  // namespace

void EventCameraController::Activate() {
  cameraSet = false;
  cameraApplied = false;
}

void EventCameraController::Update(float dt) {
  // Tested before the base update, so the update that first steps a new placement already counts.
  // The flag then stays up until Activate.
  if (cameraSet) cameraApplied = true;
  camera::Controller::Update(dt);
}

void EventCameraController::MoveTo(const vmath::Vector3& point, float time, int32_t easing) {
  // The flag goes up on the call itself, even when the move still has time to run. The other
  // positioning overrides down to SetMode follow the same pattern, and a new one must too.
  camera::Controller::MoveTo(point, time, easing);
  cameraSet = true;
}

void EventCameraController::MoveEyeTo(const vmath::Vector3& point, float time, int32_t easing) {
  camera::Controller::MoveEyeTo(point, time, easing);
  cameraSet = true;
}

void EventCameraController::Rotate(const vmath::Vector3& angles, float time, int32_t easing) {
  camera::Controller::Rotate(angles, time, easing);
  cameraSet = true;
}

void EventCameraController::RotatePitchTo(const vmath::Quat& rotation, float time, int32_t easing) {
  camera::Controller::RotatePitchTo(rotation, time, easing);
  cameraSet = true;
}

void EventCameraController::RotateYawTo(const vmath::Quat& rotation, float time, int32_t easing) {
  camera::Controller::RotateYawTo(rotation, time, easing);
  cameraSet = true;
}

void EventCameraController::RotateRollTo(const vmath::Quat& rotation, float time, int32_t easing) {
  camera::Controller::RotateRollTo(rotation, time, easing);
  cameraSet = true;
}

void EventCameraController::SetDistance(float distance, float time, int32_t easing) {
  camera::Controller::SetDistance(distance, time, easing);
  cameraSet = true;
}

void EventCameraController::SetFov(float fov, float time, int32_t easing) {
  camera::Controller::SetFov(fov, time, easing);
  cameraSet = true;
}

void EventCameraController::SetMode(int32_t mode) {
  camera::Controller::SetMode(mode);
  cameraSet = true;
}

void EventCameraController::TakeView(const camera::Controller& field) {
  if (data == nullptr || field.data == nullptr) return;
  const camera::CameraData& view = *field.data;
  // These are this class's own overrides, so taking the field view counts as placing the camera:
  // cameraSet goes up here and the Update at the end raises cameraApplied.
  Rotate(field.GetEulerAngles(), 0.0f, vrx::kEasingLinear);
  MoveTo(view.lookAt.current, 0.0f, vrx::kEasingLinear);
  MoveEyeTo(view.eye.current, 0.0f, vrx::kEasingLinear);
  // The distance is derived from the two points: a look-at of (0, 1, 0) and an eye of (0, 1, 5)
  // give 5.
  SetDistance(vmath::Length(view.lookAt.current - view.eye.current), 0.0f, vrx::kEasingLinear);
  SetFov(view.fov.current, 0.0f, vrx::kEasingLinear);
  Update(0.0f);
}

void EventCameraController::HandBack(CameraController& field, bool handOver) const {
  camera::Manager* cameras = camera::Manager::GetInstance();
  // 1. A free event camera hands over the direction it is shown in; an eye on its target has
  // none, and the controller's own angles serve.
  vmath::Vector3 angles = GetEulerAngles();
  // Gathered before the switch to slot 0 below, so that the angles belong to this camera's view
  // and not to the field camera's.
  if (data != nullptr && data->mode != camera::CameraData::kModeOrbit && cameras != nullptr) {
    cameras->GetViewAngles(&angles);
  }
  // 2.
  if (cameras != nullptr) cameras->ChangeCamera(0);
  // The manager has already gone back to slot 0 here; only the copying of the view needs the
  // field's record.
  if (field.data == nullptr) return;
  // Without a record of its own this camera has no view to continue, so even a requested hand-over
  // falls back to rotation only.
  const bool continueView = handOver && data != nullptr;
  if (continueView) {
    // 3. The field camera continues this view, then finds its way back to the map's framing.
    field.SetMode(camera::CameraData::kModeOrbit);
    field.placement = CameraController::kPlaceNone;
    field.resetBlend.Set(0.0f);
    field.Rotate(angles, 0.0f, vrx::kEasingLinear);
    field.MoveTo(data->lookAt.current, 0.0f, vrx::kEasingLinear);
    field.MoveEyeTo(data->eye.current, 0.0f, vrx::kEasingLinear);
    field.SetDistance(vmath::Length(data->lookAt.current - data->eye.current), 0.0f, vrx::kEasingLinear);
    field.SetFov(data->fov.current, 0.0f, vrx::kEasingLinear);
    float sceneFov = 0.0f;
    // Follows the cut to the event's value: with 30 here and 45 for the map, the field camera
    // starts at 30 and eases to 45. If there is no scene value, the event's stays.
    if (camera::FieldSceneFov(&sceneFov)) field.SetFov(sceneFov, kHandOverFovTime, vrx::kEasingLinear);
  } else {
    // 4. Only the rotation: the field camera places itself behind the leader again.
    field.Rotate(angles, 0.0f, vrx::kEasingLinear);
  }
  // Read back after Rotate in either branch, so the user angles start from the handed-over
  // rotation and not from the one before the event.
  field.userPitch = field.data->pitch.current;
  field.userYaw = field.data->yaw.current;
  field.pitchOffset = 0.0f;
  if (!continueView) {
    field.placement = CameraController::kPlaceKeepRotation;
    field.collisionDistance = field.data->distance.current;
    field.collisionActive = false;
  }
  // Must come last, so that this zero-length step sees the placement, collision and user angles
  // set above.
  field.Update(0.0f);
}

}  // namespace tenvo::fieldmap
