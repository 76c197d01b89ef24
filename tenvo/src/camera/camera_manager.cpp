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

}  // namespace tenvo::camera
