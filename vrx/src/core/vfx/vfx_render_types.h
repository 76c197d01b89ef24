// The records of the effect manager's render side: the procedural shapes and loaded shaders that
// renderer modules share, the key of the material cache, the camera slots effects are seen
// through and the render layers emitter instances are sorted into.
#pragma once

#include <cstdint>

#include "core/graphics/camera.h"
#include "core/math/vrx_tween.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class ComputeShader;
class Mesh;
class MeshBatch;
class MeshInstance;
class PixelShader;
class Texture;
class VertexShader;
}  // namespace vrx

namespace vrx::vfx {

// A mesh renderer's shape; "Model" has no mesh (the renderer draws a model file).
struct Shape {
  StaticString<32> name;
  StaticString<32> label;
  Mesh* mesh = nullptr;
  MeshInstance* meshInstance = nullptr;
};

// One effect shader that loaded: a vertex and pixel pair, or a compute shader for kinds 4 and 5.
struct ShaderRow {
  StaticString<64> name;
  VertexShader* vertexShader = nullptr;
  PixelShader* pixelShader = nullptr;
  ComputeShader* computeShader = nullptr;
  int32_t kind = 0;
};

// What makes two renderers' materials the same; every field takes part in the comparison.
struct MaterialKey {
  static constexpr uint32_t kTextureCount = 3;
  struct TextureEntry {
    Texture* texture = nullptr;
    uint32_t addressU = 0;
    uint32_t addressV = 0;
    bool operator==(const TextureEntry&) const = default;
  };
  int32_t shader = 0;  // row of the shader list
  int32_t blendMode = 0;
  int32_t cullMode = 0;
  uint32_t depthTest = 0;
  uint32_t depthWrite = 0;
  TextureEntry textures[kTextureCount];
  uint32_t textureCount = 0;
  bool operator==(const MaterialKey&) const = default;
};

// How a camera slot sees: the camera, its camera-to-world matrix and its inverse projection.
struct CameraView {
  Camera* camera = nullptr;
  vmath::Matrix4 cameraToWorld = vmath::Matrix4::Identity();
  vmath::Matrix4 inverseProjection = vmath::Matrix4::Identity();
  // The camera's matrices the two inverses were made from, once made: a camera that has not
  // moved is not inverted again.
  vmath::Matrix4 invertedView = vmath::Matrix4::Identity();
  vmath::Matrix4 invertedProjection = vmath::Matrix4::Identity();
  bool inverted = false;
};

// The world view follows a source camera set from outside; the screen view is the manager's own
// camera looking at the plane z = 0 for screen-space emitters.
struct CameraSlot {
  CameraView world;
  CameraView screen;
};

struct RenderLayerInfo {
  StaticString<64> label;
  int32_t id = 0;
  MeshBatch* batch = nullptr;
  int32_t cameraSlot = 0;
  // Eased by the effects' update (UpdateInstances) from start to target; emitter instances of the
  // layer draw with the current value.
  Tween<float> opacity = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, kEasingLinear};
  // The opacity as the last render preparation found it: RenderLayer reads it while the next
  // update moves the tween.
  float preparedOpacity = 1.0f;
};

}  // namespace vrx::vfx
