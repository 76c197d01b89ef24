#include "camera/camera_manager.h"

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

}  // namespace tenvo::camera
