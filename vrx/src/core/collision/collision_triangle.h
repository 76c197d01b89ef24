// The collision triangle: three corners whose winding defines the front side, the unit face
// normal and a bounding sphere, laid out as a triangle record of a model file's collision
// hierarchy. Mesh collision hierarchies own arrays of them; the shape-triangle tests read them.
#pragma once

#include "core/collision/collision_primitives.h"

namespace vrx::collision {

struct Triangle {
  vmath::Vector3 vertex0;
  vmath::Vector3 vertex1;
  vmath::Vector3 vertex2;
  // Normalised (vertex 1 - vertex 0) x (vertex 2 - vertex 1).
  vmath::Vector3 normal;
  float sphere[4] = {};  // bounding sphere: centre x, y, z and radius

  // Corner i (0 to 2).
  const vmath::Vector3& Vertex(int i) const {
    return i == 0 ? vertex0 : (i == 1 ? vertex1 : vertex2);
  }
  vmath::Vector3 SphereCenter() const { return vmath::Vector3(sphere[0], sphere[1], sphere[2]); }
  float SphereRadius() const { return sphere[3]; }
  // The triangle's plane: its normal through vertex 0.
  Plane GetPlane() const { return Plane{normal, vmath::Dot(normal, vertex0)}; }
  // Whether a point of the triangle's plane lies inside or on the border; points up to 1e-5
  // outside an edge still count as inside.
  bool Contains(const vmath::Vector3& point) const;
  // The triangle's point nearest to `point`.
  vmath::Vector3 ClosestPoint(const vmath::Vector3& point) const;
  // `out` is the triangle moved by `matrix`: corners mapped as points, the normal recomputed from
  // them, the bounding sphere the box of the corners (centre, half its diagonal).
  static void Transform(Triangle& out, const Triangle& triangle, const vmath::Matrix4& matrix);
};

}  // namespace vrx::collision
