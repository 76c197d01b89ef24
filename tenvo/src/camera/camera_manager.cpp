#include "camera/camera_manager.h"

namespace tenvo::camera {

Manager::Manager() {
  camera.nearPlane = slots[0].nearPlane;
  camera.farPlane = slots[0].farPlane;
  camera.UpdateMatrices();
}

void Manager::SetAspect(float aspect) {
  if (!(aspect > 0.0f)) return;
  camera.aspect = aspect;
  camera.UpdateMatrices();
}

void Manager::ChangeCamera(uint32_t slot) {
  if (slot >= kSlotCount) return;
  currentSlot = slot;
}

}  // namespace tenvo::camera
