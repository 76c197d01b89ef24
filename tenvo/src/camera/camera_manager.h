// The game's camera manager: the main view of the field (a vrx::Camera) and the camera-data slots
// that field cameras, events and scripts fill. This is the part start-up, the frame and shut-down
// use: the camera with its near plane, the three slots with their clip planes, the current slot
// and the update switch; events switch slots and hand the view from one slot to another. Camera
// controllers come with the field cameras.
#pragma once

#include <cstdint>

#include "core/graphics/camera.h"
#include "core/vrx_singleton.h"

namespace tenvo::camera {

class Controller;

struct CameraData {
  float nearPlane = 0.1f;
  float farPlane = 1000.0f;
  // The view a slot keeps: where the eye is, where it looks and its vertical field of view.
  vmath::Vector3 position{0.0f, 0.0f, 1.0f};
  vmath::Vector3 target{0.0f, 0.0f, 0.0f};
  float fieldOfView = 0.785398163f;
};

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr uint32_t kSlotCount = 3;
  // Bit of `flags`: the camera follows its slot every frame.
  static constexpr uint32_t kFlagUpdateEnabled = 1;

  Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // A new window shape: the camera takes the aspect and recomputes its matrices.
  void SetAspect(float aspect);
  // Makes a slot current (0 the field camera, 1 the event camera); a slot out of range changes
  // nothing.
  void ChangeCamera(uint32_t slot);
  // One camera frame for the slot: its controller, when it has one, runs with dt. A slot out of
  // range does nothing. Shakes and copying the slot's view into the camera come with the field
  // cameras.
  void Update(float dt, uint32_t slot);

  vrx::Camera camera;
  CameraData slots[kSlotCount];
  uint32_t currentSlot = 0;
  uint32_t flags = kFlagUpdateEnabled;
  // The controller of each slot (0 the field camera, 1 the event camera); not owned, null when a
  // slot has none.
  Controller* controllers[kSlotCount] = {};
};

}  // namespace tenvo::camera
