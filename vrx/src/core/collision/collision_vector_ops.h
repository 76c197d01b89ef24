// Small helpers the collision sources share: guarded normalisation and division, component
// access by index, per-component minimum and maximum, points and directions moved by a matrix,
// and the least-overlap axis of the separating-axis tests.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/math/vrx_math.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::collision {

// (0, 0, 1): the direction every test falls back to when a length or an axis is zero.
inline constexpr vmath::Vector3 kFallbackNormal = vmath::Vector3(0.0f, 0.0f, 1.0f);

// v / |v|, or `fallback` when v has no length (or one too small to divide by).
inline vmath::Vector3 NormalizeOr(const vmath::Vector3& v, const vmath::Vector3& fallback) {
  const float length = vmath::Length(v);
  return length > 0.0f ? v / length : fallback;
}

// numerator / denominator, or 0 when the denominator is 0 (a degenerate segment or triangle, whose
// parameter then picks its first point).
inline float Ratio(float numerator, float denominator) {
  return denominator != 0.0f ? numerator / denominator : 0.0f;
}

inline float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
inline bool InUnitRange(float t) { return t >= 0.0f && t <= 1.0f; }

inline float Component(const vmath::Vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
inline void SetComponent(vmath::Vector3& v, int i, float value) {
  (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value;
}

inline vmath::Vector3 MinPerElem(const vmath::Vector3& a, const vmath::Vector3& b) {
  return vmath::Vector3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}
inline vmath::Vector3 MaxPerElem(const vmath::Vector3& a, const vmath::Vector3& b) {
  return vmath::Vector3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// The axis of least overlap of a separating-axis test between a first and a second shape.
struct LeastOverlap {
  vmath::Vector3 axis;
  float overlap = 0.0f;  // signed: along `axis` when the first shape must move that way
  bool found = false;

  // Takes the two shapes' intervals on `candidate`. False when they are apart or only touch: the
  // shapes are separated. Of equal overlaps the earlier axis stays.
  bool Add(const vmath::Vector3& candidate, float minA, float maxA, float minB, float maxB) {
    if (!(minA < maxB) || !(minB < maxA)) return false;
    const float up = maxB - minA;
    const float down = minB - maxA;
    const float value = std::fabs(down) < std::fabs(up) ? down : up;
    if (value != 0.0f && (!found || std::fabs(value) < std::fabs(overlap))) {
      overlap = value;
      axis = candidate;
      found = true;
    }
    return true;
  }
  // The direction that moves the first shape out of the second.
  vmath::Vector3 Normal() const { return NormalizeOr(axis * overlap, kFallbackNormal); }
};

// The point moved by the matrix (translation included), and the direction (without it).
inline vmath::Vector3 TransformPoint(const vmath::Matrix4& matrix, const vmath::Vector3& point) {
  return math::TransformVector4(matrix, vmath::Vector4(point, 1.0f)).GetXYZ();
}
inline vmath::Vector3 TransformDirection(const vmath::Matrix4& matrix, const vmath::Vector3& direction) {
  return math::TransformVector4(matrix, vmath::Vector4(direction, 0.0f)).GetXYZ();
}

// a + (b - a) * t, unclamped.
inline vmath::Vector3 PointAt(const vmath::Vector3& a, const vmath::Vector3& b, float t) {
  return a + (b - a) * t;
}

}  // namespace vrx::collision
