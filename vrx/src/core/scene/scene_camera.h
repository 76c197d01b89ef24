// A view of a scene: where it looks from, its field of view, its aspect and its clip planes, with
// the view and projection matrices made from them. The game's camera manager owns the main one;
// the effect manager and the renderers read it.
#pragma once

#include "platform/vectormath/vectormath.h"

namespace vrx {

class Camera {
 public:
  Camera() { UpdateMatrices(); }

  // Recomputes the view and projection matrices from the fields below.
  void UpdateMatrices();

  vmath::Point3 position{0.0f, 0.0f, 1.0f};
  vmath::Point3 target{0.0f, 0.0f, 0.0f};
  vmath::Vector3 up{0.0f, 1.0f, 0.0f};
  float fovY = 0.785398163f;  // radians
  float aspect = 16.0f / 9.0f;
  float nearPlane = 0.1f;
  float farPlane = 1000.0f;

  vmath::Matrix4 view = vmath::Matrix4::Identity();
  vmath::Matrix4 projection = vmath::Matrix4::Identity();
  vmath::Matrix4 viewProjection = vmath::Matrix4::Identity();
};

}  // namespace vrx
