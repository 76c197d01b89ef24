// The game's camera manager: the one framework camera every field and event view is drawn with,
// three camera slots (0 the field camera, 1 the event camera, 2 spare) each with its controller,
// and two camera shakes. Once a frame it runs the current slot's controller, copies the slot into
// the camera with the player's field-of-view option, keeps a camera driven from outside (a
// cutscene) out of walls, adds the shakes and updates the camera's matrices.
#pragma once

#include <cstdint>

#include "camera/camera_controller.h"
#include "core/graphics/camera.h"
#include "core/math/vrx_random.h"
#include "core/math/vrx_shake.h"
#include "core/templates/vrx_singleton.h"

namespace tenvo::camera {

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr uint32_t kSlotCount = 3;
  static constexpr uint32_t kShakeCount = 2;
  // Bits of `flags`. The camera follows its slot every frame: set by ResetAll and when the field
  // runs, cleared while a map is being prepared.
  static constexpr uint32_t kFlagUpdateEnabled = 0x1;
  // Something else (a cutscene, a scene player) writes the camera; the slot is not copied in.
  // The event script commands set it while a scene player holds the camera.
  static constexpr uint32_t kFlagExternalCamera = 0x2;
  // With kFlagExternalCamera: keep that camera's eye out of the field's collision.
  static constexpr uint32_t kFlagExternalCollision = 0x4;
  // An owner's bit of a shake entry's flags: the shake moves the look-at point but not the eye.
  static constexpr uint32_t kShakeLookOnly = 0x4;
  // The player's field-of-view option (a byte of the system data): 0 to 10, 5 by default.
  static constexpr uint8_t kDefaultFovOption = 5;
  static constexpr uint8_t kMaxFovOption = 10;

  // Slots at rest, clips 0.1 and 1000, no controllers, no shakes, slot 0 current, no flags: the
  // camera stands still until the field runs.
  Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // A new window shape: the camera takes the aspect at once and in every frame after.
  void SetAspect(float aspect);
  // Makes a slot current (0 the field camera, 1 the event camera), copying its record into
  // `current`; a change of slot deactivates the old slot's controller and activates the new
  // one's. A slot out of range changes nothing.
  void ChangeCamera(uint32_t slot);
  // One camera frame for the slot (see the steps in the source); a slot out of range does
  // nothing.
  void Update(float dt, uint32_t slot);
  // Every controller back to rest, the shakes stopped and only kFlagUpdateEnabled left set.
  void ResetAll();
  // Hands the camera's present view to the current slot's controller at once (the event command
  // that takes the camera back from a scene player).
  void SyncFromCamera();
  // The camera's pitch (-asin of the view direction's y), yaw (atan2 of its x and z) and roll in
  // radians; false (angles untouched) while eye and target coincide.
  bool GetViewAngles(vmath::Vector3* angles) const;
  // `out` becomes `source` mirrored in the plane n . x = w given as (n, w) with a unit normal,
  // with the far clip `farClip`, and is updated.
  static void MakeReflectionCamera(vrx::Camera& out, const vrx::Camera& source, const vmath::Vector4& plane,
                                   float farClip);
  // The field camera's fov scale for an option: 25 degrees at 0, 40 at 5, 60 at 10 over 40.
  static float FovOptionFactor(uint32_t option);

  // The record of the slot last made current.
  CameraData current;
  CameraData slots[kSlotCount];
  float nearClip = 0.1f;
  float farClip = 1000.0f;
  vrx::Camera camera;
  // The controller of each slot; not owned, null when a slot has none.
  Controller* controllers[kSlotCount] = {};
  // Filled by the shake commands and the mini-games; the manager only steps them.
  vrx::ShakeGenerator shakes[kShakeCount];
  // Draws the shakes' amplitudes.
  vrx::MersenneTwister shakeRandom;
  uint32_t currentSlot = 0;
  uint32_t flags = 0;
  // The window's width over its height.
  float aspect = 16.0f / 9.0f;
};

}  // namespace tenvo::camera
