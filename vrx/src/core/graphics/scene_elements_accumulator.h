// The frame's collector of what a scene hands the renderer: the renderer passes one to the root
// scene's Accumulate, which fills in the view and lighting and lets every shown actor add its
// elements. The game derives its own accumulator with the lists of its special elements.
#pragma once

#include "core/graphics/light.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Camera;
class MeshBatch;
class MeshBatchRendererInterface;
class SceneEnvironment;
class Texture;

class SceneElementsAccumulator {
 public:
  SceneElementsAccumulator() = default;
  // Frees the custom-renderer list (the renderers are not its own).
  virtual ~SceneElementsAccumulator() = default;
  SceneElementsAccumulator(const SceneElementsAccumulator&) = delete;
  SceneElementsAccumulator& operator=(const SceneElementsAccumulator&) = delete;

  // The culling camera: actors test their bounds against its frustum planes and take view depths
  // from its view matrix. Set by the root scene for its view; null when the owner culls nothing.
  Camera* camera = nullptr;
  // The probe data lighting the view: nine spherical-harmonics coefficients; null until a global
  // light probe or the scene's environment sets them.
  const vmath::Vector4* shCoefficients = nullptr;
  // The environment cube that goes with the probe data.
  Texture* globalCubemap = nullptr;
  // The environment the frame is lit by; null when the scene has none.
  SceneEnvironment* environment = nullptr;
  // The lights the shown actors place this frame.
  LightList lights;
  // The batch the shown actors add their model instances to; null when the frame draws none.
  MeshBatch* meshBatch = nullptr;
  // Drawables the owner tests against the frame's camera before it draws them; not owned.
  Array<MeshBatchRendererInterface*> customRenderers;
};

}  // namespace vrx
