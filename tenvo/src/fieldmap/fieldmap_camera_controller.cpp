#include "fieldmap/fieldmap_camera_controller.h"

namespace tenvo::fieldmap {

void CameraController::Update(float dt) {
  distance.Update(dt);
  lookOffset.Update(dt);
  pitch.Update(dt);
  // The slot's record: the look-at point, the orbit eye and the fov.
  camera::Controller::Update(dt);
}

void CameraController::SetAtOnce(float newDistance, const vmath::Vector3& newLookOffset, float newPitch) {
  distance.Start(newDistance, 0.0f, vrx::kKeepEasing);
  lookOffset.Start(newLookOffset, 0.0f, vrx::kKeepEasing);
  pitch.Start(newPitch, 0.0f, vrx::kKeepEasing);
}

}  // namespace tenvo::fieldmap
