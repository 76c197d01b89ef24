// A perspective view of a scene: where it looks from and at, its field of view, aspect, clip
// distances and roll, with the view, projection and view-projection matrices and the six frustum
// planes made from them. Renderers read the matrices and cull with the planes; light and effect
// actors read the eye for distance fades; game camera controllers write the inputs.
//
// Right-handed, looking along the view's -z axis, matrices acting on column vectors. The projection
// writes depth reversed: 1 at the near plane, 0 at the far plane.
#pragma once

#include "core/collision/collision_primitives.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Camera {
 public:
  // The defaults below, with the derived fields computed.
  Camera();
  virtual ~Camera() = default;

  // Copies every field of `other`; nothing happens when it is null.
  virtual void Copy(const Camera* other);
  // Recomputes the axes, matrices and frustum planes from eye, target, up, fov, aspect, the clip
  // distances and roll.
  virtual void Update();

  // The unit vector from the eye to the target; when they coincide, -axisZ, or (0, 0, 1) when the
  // axes are zero.
  vmath::Vector3 GetDirection() const;
  // False as soon as the sphere (centre xyz, radius w) lies wholly outside one frustum plane;
  // spheres touching a plane count as visible.
  bool IsSphereVisible(const vmath::Vector4& sphere) const;
  // The six planes (a, b, c, d; a x + b y + c z + d >= 0 inside) of the current projection x view,
  // unit normals, in the order right, left, top, bottom, far, and a sixth made of rows 3 + 2. With
  // reversed depth that sixth plane lies behind the eye rather than at the near plane, so it only
  // makes culling looser; it is kept as it is.
  void UpdateFrustumPlanes(vmath::Vector4 out[6]) const;

  // The reversed-depth projection: view depth `nearClip` maps to depth 1, `farClip` to 0.
  static vmath::Matrix4 MakePerspective(float fov, float aspect, float nearClip, float farClip);
  // (sx, sy, z, w): the point in screen units (0 left and top, 1 right and bottom) after the divide
  // by w, which is skipped when w is 0; z and w are the clip values, undivided (w < 0 behind).
  static vmath::Vector4 ProjectPoint(const vmath::Matrix4& projection, const vmath::Matrix4& view,
                                     const vmath::Vector3& point);
  vmath::Vector4 WorldToScreen(const vmath::Vector3& point) const;
  // The segment from the eye through the screen point (sx, sy): its end lies at view depth
  // `length`, not at that distance.
  collision::Line ScreenToWorld(float sx, float sy, float length) const;

  vmath::Vector3 eye{0.0f, 0.0f, 10.0f};
  vmath::Vector3 target{0.0f, 0.0f, 0.0f};
  vmath::Vector3 up{0.0f, 1.0f, 0.0f};
  // The view axes, unrolled; axisZ points from the target towards the eye.
  vmath::Vector3 axisX{1.0f, 0.0f, 0.0f};
  vmath::Vector3 axisY{0.0f, 1.0f, 0.0f};
  vmath::Vector3 axisZ{0.0f, 0.0f, 1.0f};
  vmath::Matrix4 view = vmath::Matrix4::Identity();
  vmath::Matrix4 projection = vmath::Matrix4::Identity();
  vmath::Matrix4 viewProjection = vmath::Matrix4::Identity();
  vmath::Vector4 frustumPlanes[6];
  float fov = 0.7853982f;  // vertical, radians
  float aspect = 16.0f / 9.0f;
  float nearClip = 0.01f;
  float farClip = 1000.0f;
  float roll = 0.0f;  // radians about the viewing direction

 private:
  void UpdateAxes();
};

}  // namespace vrx
