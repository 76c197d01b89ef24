/*
 * Derives a camera's matrices from its fields; changed fields take effect only when
 * UpdateMatrices() runs.
 */
#include "core/scene/scene_camera.h"

namespace vrx {

void Camera::UpdateMatrices() {
  view = vmath::Matrix4::LookAt(position, target, up);
  // A zero or negative aspect becomes 1.
  projection = vmath::Matrix4::Perspective(fovY, aspect > 0.0f ? aspect : 1.0f, nearPlane, farPlane);
  viewProjection = projection * view;
}

}  // namespace vrx
