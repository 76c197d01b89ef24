// The frame's collector of what a scene hands the renderer: the renderer passes one to the root
// scene's Accumulate, which fills in the view and lighting and lets every shown actor add its
// elements. This holds the fields the scene writes; the renderer's element lists join it with
// the scene renderer.
#pragma once

#include "core/graphics/light.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Camera;
class MeshBatch;
class SceneEnvironment;
class Texture;

class SceneElementsAccumulator {
 public:
  Camera* camera = nullptr;
  // Nine spherical-harmonics coefficients of the ambient light; null until a scene sets them.
  const vmath::Vector4* shCoefficients = nullptr;
  Texture* globalCubemap = nullptr;
  // The environment the frame is lit by; null when the scene has none.
  SceneEnvironment* environment = nullptr;
  // The lights the shown actors place this frame.
  LightList lights;
  // The batch the shown actors add their model instances to; null when the frame draws none.
  MeshBatch* meshBatch = nullptr;
};

}  // namespace vrx
