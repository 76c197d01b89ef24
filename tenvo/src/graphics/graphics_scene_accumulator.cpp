/*
 * Empties the scene elements gathered for a frame and answers whether a sphere is visible to the
 * camera and how deep a point lies.
 */
#include "graphics/graphics_scene_accumulator.h"

#include "core/graphics/camera.h"

namespace tenvo::graphics {

// Leaves the camera, lights, custom renderers and mesh batch alone; SceneRenderer::ClearElements
// resets the first three itself.
void SceneAccumulator::Clear() {
  staticBatches.RemoveAll();
  plantBatches.RemoveAll();
  colliders.RemoveAll();
  particleFogs.RemoveAll();
  triangleCulls.RemoveAll();
  godRays.RemoveAll();
  lightProbes.RemoveAll();
  further.RemoveAll();
  volumeFogs.RemoveAll();
  turnAreas.RemoveAll();
  interactionSpheres.spheres.RemoveAll();
  environmentCube = nullptr;
  occlusionQuery = nullptr;
  overrideVector = nullptr;
  furtherPointer = nullptr;
  sceneExtra = nullptr;
  activeTurnArea = nullptr;
  turnAreaValue = 0;
  mirrorCamera = nullptr;
  windBlocks.RemoveAll();
  globalWind = 0.0f;
  outline = 0;
  skyVisible = 1;
}

bool SceneAccumulator::IsInView(const vmath::Vector3& centre, float radius) const {
  // Without a camera nothing is culled.
  return camera == nullptr || camera->IsSphereVisible(vmath::Vector4(centre.x, centre.y, centre.z, radius));
}

float SceneAccumulator::ViewDepth(const vmath::Vector3& centre) const {
  if (camera == nullptr) return 0.0f;
  // Points ahead of the camera have a negative view z, so the sign is flipped: -12 becomes a depth
  // of 12.
  const vmath::Vector4 view = camera->view * vmath::Vector4(centre.x, centre.y, centre.z, 1.0f);
  return -view.z;
}

}  // namespace tenvo::graphics
