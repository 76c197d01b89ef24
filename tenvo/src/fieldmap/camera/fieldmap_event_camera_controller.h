// The event camera: the camera of story events and scripted scenes, driven by the script camera
// commands as the controller of camera slot 1. It records whether the event has placed it since
// its slot was made current, takes the field camera's view when an event begins and hands its
// view back to the field camera when the event's staging ends.
#pragma once

#include <cstdint>

#include "camera/camera_controller.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::fieldmap {

class CameraController;

class EventCameraController : public camera::Controller {
 public:
  // The slot was made current: nothing has placed the camera yet.
  void Activate() override;
  // Counts as applied once an update runs after a positioning call.
  void Update(float dt) override;
  // The positioning operations (recording a path counts too).
  void MoveTo(const vmath::Vector3& point, float time, int32_t easing) override;
  void MoveEyeTo(const vmath::Vector3& point, float time, int32_t easing) override;
  void Rotate(const vmath::Vector3& angles, float time, int32_t easing) override;
  void RotatePitchTo(const vmath::Quat& rotation, float time, int32_t easing) override;
  void RotateYawTo(const vmath::Quat& rotation, float time, int32_t easing) override;
  void RotateRollTo(const vmath::Quat& rotation, float time, int32_t easing) override;
  void SetDistance(float distance, float time, int32_t easing) override;
  void SetFov(float fov, float time, int32_t easing) override;
  void SetMode(int32_t mode) override;

  // An event begins: the field camera's rotation, look-at point, eye, their distance and field
  // of view at once, then one update.
  void TakeView(const camera::Controller& field);
  // The event's staging ends: the camera manager goes back to slot 0 and the field camera takes
  // this camera's rotation (the camera's own direction while this one is free). With `handOver`
  // the field camera continues this camera's whole view and eases its field of view back to the
  // map's over 0.5 s; without it the field camera keeps only the rotation and places itself
  // behind the leader again.
  void HandBack(CameraController& field, bool handOver) const;

  // A positioning operation ran since the slot was last made current.
  bool cameraSet = false;
  // An update ran while cameraSet was set.
  bool cameraApplied = false;
};

}  // namespace tenvo::fieldmap
