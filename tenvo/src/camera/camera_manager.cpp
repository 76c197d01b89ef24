#include "camera/camera_manager.h"

#include "camera/camera_controller.h"

namespace tenvo::camera {

Manager::Manager() {
  camera.nearClip = slots[0].nearPlane;
  camera.farClip = slots[0].farPlane;
  camera.Update();
}

void Manager::SetAspect(float aspect) {
  if (!(aspect > 0.0f)) return;
  camera.aspect = aspect;
  camera.Update();
}

void Manager::ChangeCamera(uint32_t slot) {
  if (slot >= kSlotCount) return;
  currentSlot = slot;
}

void Manager::Update(float dt, uint32_t slot) {
  if (slot >= kSlotCount) return;
  if (controllers[slot] != nullptr) controllers[slot]->Update(dt);
}

}  // namespace tenvo::camera
