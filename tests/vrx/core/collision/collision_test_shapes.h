// Builders and checks shared by the collision tests: triangles with their normal and bounding
// sphere filled in, axis-aligned oriented boxes, and a finiteness check of hit records.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/collision/collision_primitives.h"
#include "core/collision/collision_ray.h"
#include "core/collision/collision_triangle.h"
#include "platform/vectormath/vectormath.h"
#include "platform/vectormath/vectormath_expect.h"

namespace collision_test {

using vrx::collision::HitResult;
using vrx::collision::OBB;
using vrx::collision::Triangle;
using vmath::Vector3;

// Normal (v1 - v0) x (v2 - v1) normalised (zero for a degenerate triangle); the bounding sphere
// centred on the centroid and reaching the farthest corner.
inline Triangle MakeTriangle(const Vector3& v0, const Vector3& v1, const Vector3& v2) {
  Triangle triangle;
  triangle.vertex0 = v0;
  triangle.vertex1 = v1;
  triangle.vertex2 = v2;
  const Vector3 cross = vmath::Cross(v1 - v0, v2 - v1);
  const float length = vmath::Length(cross);
  triangle.normal = length > 0.0f ? cross / length : Vector3();
  const Vector3 centre = (v0 + v1 + v2) / 3.0f;
  triangle.sphere[0] = centre.x;
  triangle.sphere[1] = centre.y;
  triangle.sphere[2] = centre.z;
  triangle.sphere[3] = std::max(
      {vmath::Length(v0 - centre), vmath::Length(v1 - centre), vmath::Length(v2 - centre)});
  return triangle;
}

// A floor triangle in the plane y = 0, facing +y, around the origin.
inline Triangle FloorTriangle() {
  return MakeTriangle(Vector3(-5.0f, 0.0f, -5.0f), Vector3(-5.0f, 0.0f, 5.0f),
                      Vector3(5.0f, 0.0f, 0.0f));
}

inline OBB AxisBox(const Vector3& center, const Vector3& half) {
  OBB box;
  box.center = center;
  box.half = half;
  return box;
}

inline bool IsFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline testing::AssertionResult FiniteHit(const HitResult& hit) {
  if (IsFinite(hit.position) && IsFinite(hit.normal) && IsFinite(hit.contactNormal) &&
      std::isfinite(hit.depth)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "position (" << hit.position.x << ", " << hit.position.y << ", " << hit.position.z
         << ") normal (" << hit.normal.x << ", " << hit.normal.y << ", " << hit.normal.z
         << ") depth " << hit.depth;
}

}  // namespace collision_test
