/*
 * Empties a view's per-frame element lists, answers visibility and depth questions against its
 * culling camera, and links the charas' drawing code to the game's accumulator through a table of
 * two functions. Both link functions receive the framework's base accumulator and cast it down;
 * with any other kind of accumulator they return false and leave the outputs unwritten.
 */
#include "graphics/scene/graphics_scene_accumulator.h"

#include "chara/actor/chara_links.h"
#include "core/graphics/camera.h"
#include "graphics/visibility/graphics_occlusion_query.h"

namespace tenvo::graphics {

void SceneAccumulator::Clear() {
  staticBatches.RemoveAll();
  plantBatches.RemoveAll();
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
  activeTurnAreaMask.reset();
  turnAreaValue = 0;
  mirrorCamera = nullptr;
  windBlocks.RemoveAll();
  globalWind = 0.0f;
  outline = 0;
  skyVisible = 1;
}

bool SceneAccumulator::IsInView(const vmath::Vector3& centre, float radius) const {
  return camera == nullptr || camera->IsSphereVisible(vmath::Vector4(centre.x, centre.y, centre.z, radius));
}

float SceneAccumulator::ViewDepth(const vmath::Vector3& centre) const {
  if (camera == nullptr) return 0.0f;
  const vmath::Vector4 view = camera->view * vmath::Vector4(centre.x, centre.y, centre.z, 1.0f);
  // The camera looks down negative z: a point 10 units ahead has a view z of -10 and gives 10, and
  // one behind gives a negative depth.
  return -view.z;
}

namespace {

bool TrackCharaOcclusion(vrx::SceneElementsAccumulator* accumulator, uint32_t* query, bool* occluded,
                         const vmath::Vector3& boundsMin, const vmath::Vector3& boundsMax) {
  auto* game = dynamic_cast<SceneAccumulator*>(accumulator);
  OcclusionQueryRenderer* ring = game != nullptr ? game->occlusionQuery : nullptr;
  if (ring == nullptr) return false;
  const float min[4] = {boundsMin.x, boundsMin.y, boundsMin.z, 1.0f};
  const float max[4] = {boundsMax.x, boundsMax.y, boundsMax.z, 1.0f};
  ring->Track(query, occluded, min, max);
  return true;
}

// The pointers handed out lead into the accumulator itself, so writing through alternatePass
// raises its outline flag, and none may outlive it.
bool CharaFrameInputs(vrx::SceneElementsAccumulator* accumulator, vmath::Vector3* shadingDirection,
                      InteractionSphereFeedback** spheres, uint8_t** alternatePass) {
  auto* game = dynamic_cast<SceneAccumulator*>(accumulator);
  if (game == nullptr) return false;
  *shadingDirection = vmath::Vector3(game->lightDirection[0], game->lightDirection[1], game->lightDirection[2]);
  *spheres = &game->interactionSpheres;
  *alternatePass = &game->outline;
  return true;
}

const chara::DrawLink kCharaDrawLink{&TrackCharaOcclusion, &CharaFrameInputs};

}  // namespace

// The link has static storage, so the installed pointer stays valid until it is replaced by null.
void InstallCharaDrawLink(bool install) { chara::InstallDrawLink(install ? &kCharaDrawLink : nullptr); }

}  // namespace tenvo::graphics
