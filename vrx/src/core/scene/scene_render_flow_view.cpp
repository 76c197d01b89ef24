// What the render flow and the light lists read of the scene's camera. It lives with the scene
// module, which builds on the graphics module, so that graphics never includes the scene.
#include "core/graphics/light.h"
#include "core/graphics/render_flow.h"
#include "core/scene/scene_camera.h"

namespace vrx {

CameraView ReadCameraView(const Camera& camera) { return {camera.view, camera.projection, camera.nearClip}; }

bool CameraSeesSphere(const Camera& camera, const vmath::Vector4& sphere) { return camera.IsSphereVisible(sphere); }

void LightList::SortByDepth(const Camera& camera) { SortByDepth(camera.view); }

}  // namespace vrx
