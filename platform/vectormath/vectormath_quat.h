// Quaternions of the vector-math layer: rotations stored x, y, z, w, combined by the Hamilton
// product (a * b applies b first), with rotation of vectors and spherical interpolation.
// Include "platform/vectormath/vectormath.h" rather than this file.
#pragma once

#include <cmath>

#include "platform/vectormath/vectormath_vector.h"

namespace vmath {

struct Matrix3;

struct alignas(16) Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Quat(const Vector3& xyz, float w_) : x(xyz.x), y(xyz.y), z(xyz.z), w(w_) {}
  constexpr explicit Quat(const Vector4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
  // The rotation of an orthonormal matrix (defined with the matrices).
  explicit Quat(const Matrix3& rotation);

  static constexpr Quat Identity() { return Quat(0.0f, 0.0f, 0.0f, 1.0f); }
  // `angle` radians about a unit axis, counter-clockwise seen from the tip of the axis.
  static Quat Rotation(float angle, const Vector3& unitAxis) {
    return Quat(unitAxis * std::sin(angle * 0.5f), std::cos(angle * 0.5f));
  }
  static Quat RotationX(float angle) {
    return Quat(std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f));
  }
  static Quat RotationY(float angle) {
    return Quat(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
  }
  static Quat RotationZ(float angle) {
    return Quat(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
  }

  constexpr Vector3 GetXYZ() const { return Vector3(x, y, z); }
};

static_assert(sizeof(Quat) == 16);

inline Quat operator+(const Quat& a, const Quat& b) {
  return Quat(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quat operator-(const Quat& a, const Quat& b) {
  return Quat(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quat operator-(const Quat& q) { return Quat(-q.x, -q.y, -q.z, -q.w); }
inline Quat operator*(const Quat& q, float s) { return Quat(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quat operator*(float s, const Quat& q) { return q * s; }

// Hamilton product: the rotation b followed by the rotation a.
inline Quat operator*(const Quat& a, const Quat& b) {
  return Quat(
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline float Dot(const Quat& a, const Quat& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float LengthSqr(const Quat& q) { return Dot(q, q); }
inline float Length(const Quat& q) { return std::sqrt(Dot(q, q)); }
inline Quat Normalize(const Quat& q) { return q * (1.0f / Length(q)); }
inline Quat Conj(const Quat& q) { return Quat(-q.x, -q.y, -q.z, q.w); }

// q v q* for a unit quaternion q.
inline Vector3 Rotate(const Quat& q, const Vector3& v) {
  const Vector3 axis = q.GetXYZ();
  const Vector3 t = Cross(axis, v) * 2.0f;
  return v + t * q.w + Cross(axis, t);
}

// Component-wise blend, not normalised.
inline Quat Lerp(float t, const Quat& a, const Quat& b) { return a + (b - a) * t; }

// Spherical interpolation of unit quaternions along the shorter arc: when the two lie in opposite
// hemispheres the start is negated. When the cosine between them is at least `linearThreshold` the
// blend is linear and not normalised; callers that need a unit result normalise it.
inline Quat Slerp(float t, const Quat& unitA, const Quat& unitB, float linearThreshold = 0.999f) {
  float cosine = Dot(unitA, unitB);
  Quat start = unitA;
  if (cosine < 0.0f) {
    cosine = -cosine;
    start = -unitA;
  }
  float weightA = 1.0f - t;
  float weightB = t;
  if (cosine < linearThreshold) {
    const float angle = std::acos(cosine);
    const float reciprocal = 1.0f / std::sin(angle);
    weightA = std::sin((1.0f - t) * angle) * reciprocal;
    weightB = std::sin(t * angle) * reciprocal;
  }
  return start * weightA + unitB * weightB;
}

}  // namespace vmath
