// The game's camera manager: the main view of the field (a vrx::Camera) and the camera-data slots
// that field cameras, events and scripts fill. This is the part start-up, the frame and shut-down
// use: the camera with its near plane, the three slots with their clip planes, the current slot
// and the update switch. Camera control comes with the field cameras.
#pragma once

#include <cstdint>

#include "core/scene/scene_camera.h"
#include "core/vrx_singleton.h"

namespace tenvo::camera {

struct CameraData {
  float nearPlane = 0.1f;
  float farPlane = 1000.0f;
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

  vrx::Camera camera;
  CameraData slots[kSlotCount];
  uint32_t currentSlot = 0;
  uint32_t flags = kFlagUpdateEnabled;
};

}  // namespace tenvo::camera
