// Occluders: simple volumes standing for large opaque objects (a wall, a building), so that what
// lies behind them need not be drawn. A model instance owns at most one and places it every frame;
// a view prepares it once for its camera (`Setup`: the screen outline clipped at the near plane and
// the faces turned to the eye) and then asks whether a bounding sphere lies wholly behind it
// (`IsOccluding`) or a projected point inside its outline (`Contains`). Fixed-size and
// allocation-free.
#pragma once

#include <cstdint>

#include "core/collision/collision_primitives.h"
#include "core/graphics/camera.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Occluder {
 public:
  static constexpr int kTypePlane = 0;
  static constexpr int kTypeBox = 1;

  virtual ~Occluder() = default;

  // Whether the sphere (centre xyz, radius w) lies wholly behind the occluder as seen from the
  // camera's eye. Valid after a `Setup` that returned true.
  virtual bool IsOccluding(const vmath::Vector4& sphere, const Camera& camera) const = 0;
  // Whether the screen point (normalised device x, y) lies inside the outline (even-odd rule).
  virtual bool Contains(float x, float y) const = 0;
  // Prepares the occluder for the camera; false when it must not be used for that view (wholly
  // behind the near plane, fewer than three outline points, or a hull beyond its capacity).
  virtual bool Setup(const Camera& camera) = 0;
  virtual const vmath::Vector4* GetPoint(uint32_t index) const = 0;
  virtual uint32_t GetPointCount() const = 0;
  // Writes the planes the sphere test uses (at most 3) and returns their number.
  virtual uint32_t GetPlanes(collision::Plane* out) const = 0;
  virtual int GetType() const = 0;

  // The convex hull of the points (sorted by x in place) into `out`, upper chain left to right,
  // then lower chain right to left; the number of hull points, or -1 when they exceed `capacity`.
  static int BuildOutline(vmath::Vector4* points, uint32_t count, vmath::Vector4* out,
                          uint32_t capacity);
  // Even-odd test of (x, y) against the closed outline; an empty outline contains nothing.
  static bool OutlineContains(const vmath::Vector4* outline, uint32_t count, float x, float y);
  // The point transformed by the camera's view-projection, with x, y, z and w divided by w.
  static vmath::Vector4 ProjectToScreen(const Camera& camera, const vmath::Vector4& point);
  // The camera's near plane: normal along the view direction, through the eye moved by nearClip.
  static collision::Plane NearPlane(const Camera& camera);
};

// A flat quadrilateral. The model instance writes `corners` (in order around it) and `plane` (the
// plane through corners 0, 1 and 2).
class OccluderPlane : public Occluder {
 public:
  ~OccluderPlane() override { outline.Clear(); }

  // True when the centre and the eye lie strictly on opposite sides and the sphere does not reach
  // the plane.
  bool IsOccluding(const vmath::Vector4& sphere, const Camera& camera) const override;
  bool Contains(float x, float y) const override;
  bool Setup(const Camera& camera) override;
  const vmath::Vector4* GetPoint(uint32_t index) const override;
  uint32_t GetPointCount() const override { return outline.GetCount(); }
  uint32_t GetPlanes(collision::Plane* out) const override;
  int GetType() const override { return kTypePlane; }

  vmath::Vector4 corners[4];
  FixedArray<vmath::Vector4, 6> outline;
  collision::Plane plane;
};

// A box: the unit cube -0.5..0.5 placed by `matrix`.
class OccluderBox : public Occluder {
 public:
  OccluderBox() { SetMatrix(vmath::Matrix4::Identity()); }
  ~OccluderBox() override { outline.Clear(); }

  // Stores the matrix and derives the corners and the six inward face planes from it.
  void SetMatrix(const vmath::Matrix4& m);

  // True when the sphere lies wholly behind every front face. With the eye inside the box there
  // is no front face and nothing is occluded.
  bool IsOccluding(const vmath::Vector4& sphere, const Camera& camera) const override;
  bool Contains(float x, float y) const override;
  bool Setup(const Camera& camera) override;
  const vmath::Vector4* GetPoint(uint32_t index) const override;
  uint32_t GetPointCount() const override { return outline.GetCount(); }
  uint32_t GetPlanes(collision::Plane* out) const override;
  int GetType() const override { return kTypeBox; }

  vmath::Matrix4 matrix = vmath::Matrix4::Identity();
  // Normals point into the box, in the order -x face, +x, +y, -y, +z, -z.
  collision::Plane facePlanes[6];
  // The faces turned towards the eye, picked by `Setup`.
  collision::Plane frontPlanes[6];
  vmath::Vector4 corners[8];
  FixedArray<vmath::Vector4, 8> outline;
  uint32_t frontPlaneCount = 0;
};

}  // namespace vrx
