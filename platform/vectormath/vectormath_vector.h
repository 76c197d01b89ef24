// Vector value types of the vector-math layer: Vector3 (a direction), Point3 (a position) and
// Vector4, each 16 bytes, with their arithmetic. Include "platform/vectormath/vectormath.h"
// rather than this file.
#pragma once

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace vmath {

// Declared early because Vector3 names it in a constructor; that constructor's body has to wait
// until Point3 is complete.
struct Point3;

// Three components in a 16-byte slot; the fourth float is padding and is always 0.
struct alignas(16) Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  // No constructor takes this float, so the initializer here is what sets it to 0.
  float pad = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  // Explicit, so a bare float never turns into a vector unasked; Vector3(2.0f) is (2, 2, 2).
  constexpr explicit Vector3(float scalar) : x(scalar), y(scalar), z(scalar) {}
  constexpr explicit Vector3(const Point3& point);

  static constexpr Vector3 XAxis() { return Vector3(1.0f, 0.0f, 0.0f); }
  static constexpr Vector3 YAxis() { return Vector3(0.0f, 1.0f, 0.0f); }
  static constexpr Vector3 ZAxis() { return Vector3(0.0f, 0.0f, 1.0f); }

  // Each compound operator builds a whole new value and then assigns it. The pad thus goes back to
  // 0, and v may be this same vector: v += v reads every component before any is overwritten.
  Vector3& operator+=(const Vector3& v) { return *this = Vector3(x + v.x, y + v.y, z + v.z); }
  Vector3& operator-=(const Vector3& v) { return *this = Vector3(x - v.x, y - v.y, z - v.z); }
  Vector3& operator*=(float s) { return *this = Vector3(x * s, y * s, z * s); }
  Vector3& operator/=(float s) { return *this = Vector3(x / s, y / s, z / s); }
};

// A position: differences of points are vectors, and matrices apply their translation to it.
struct alignas(16) Point3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float pad = 0.0f;

  constexpr Point3() = default;
  constexpr Point3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  // Conversion is explicit in both directions, so a position cannot slip in where a direction is
  // expected; adding two points, for instance, does not compile.
  constexpr explicit Point3(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}
};

constexpr Vector3::Vector3(const Point3& point) : x(point.x), y(point.y), z(point.z) {}

struct alignas(16) Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // The caller picks w: the matrix code passes 1 for a translation column and the column's own w
  // when it replaces just the upper three components.
  constexpr Vector4(const Vector3& xyz, float w_) : x(xyz.x), y(xyz.y), z(xyz.z), w(w_) {}
  // A direction: w = 0.
  constexpr explicit Vector4(const Vector3& v) : Vector4(v, 0.0f) {}
  // A position: w = 1.
  constexpr explicit Vector4(const Point3& p) : x(p.x), y(p.y), z(p.z), w(1.0f) {}

  // Drops w without dividing by it: (2, 4, 6, 2) gives (2, 4, 6), not (1, 2, 3). After a
  // projection the caller has to divide by w first.
  constexpr Vector3 GetXYZ() const { return Vector3(x, y, z); }

  Vector4& operator+=(const Vector4& v) {
    return *this = Vector4(x + v.x, y + v.y, z + v.z, w + v.w);
  }
  Vector4& operator-=(const Vector4& v) {
    return *this = Vector4(x - v.x, y - v.y, z - v.z, w - v.w);
  }
  Vector4& operator*=(float s) { return *this = Vector4(x * s, y * s, z * s, w * s); }
  Vector4& operator/=(float s) { return *this = Vector4(x / s, y / s, z / s, w / s); }
};

// The matrix types are arrays of these columns and assert their own sizes, 48 and 64 bytes, on top
// of this one.
static_assert(sizeof(Vector3) == 16 && sizeof(Point3) == 16 && sizeof(Vector4) == 16);

namespace detail {

// Conversions go component by component, since glm::vec3 has three components and no counterpart
// to pad. The way back runs through the Vector3 constructor, which leaves pad at 0.
inline glm::vec3 ToGlm(const Vector3& v) { return glm::vec3(v.x, v.y, v.z); }
inline glm::vec4 ToGlm(const Vector4& v) { return glm::vec4(v.x, v.y, v.z, v.w); }
inline Vector3 FromGlm(const glm::vec3& v) { return Vector3(v.x, v.y, v.z); }
inline Vector4 FromGlm(const glm::vec4& v) { return Vector4(v.x, v.y, v.z, v.w); }

}  // namespace detail

// Vector3 --------------------------------------------------------------------------------------

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return Vector3(a) += b; }
// The binary forms apply the compound operator to a copy, so the operands stay unchanged and the
// arithmetic is written once.
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return Vector3(a) -= b; }
inline Vector3 operator-(const Vector3& v) { return Vector3(-v.x, -v.y, -v.z); }
inline Vector3 operator*(const Vector3& v, float s) { return Vector3(v) *= s; }
inline Vector3 operator*(float s, const Vector3& v) { return Vector3(v) *= s; }
inline Vector3 operator/(const Vector3& v, float s) { return Vector3(v) /= s; }

inline float Dot(const Vector3& a, const Vector3& b) {
  return glm::dot(detail::ToGlm(a), detail::ToGlm(b));
}
// The order of the operands matters: X cross Y is Z, while Y cross X is -Z. Parallel inputs give
// the zero vector, which Normalize cannot turn into a direction.
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return detail::FromGlm(glm::cross(detail::ToGlm(a), detail::ToGlm(b)));
}
// Avoids the square root, so compare it with a squared limit: (3, 4, 0) gives 25 where Length
// gives 5.
inline float LengthSqr(const Vector3& v) { return Dot(v, v); }
inline float Length(const Vector3& v) { return glm::length(detail::ToGlm(v)); }
// A zero vector has no direction: the result is then not finite, so callers test the length first.
inline Vector3 Normalize(const Vector3& v) { return v * (1.0f / Length(v)); }
inline Vector3 MulPerElem(const Vector3& a, const Vector3& b) {
  return Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
}
// a at t = 0, b at t = 1.
inline Vector3 Lerp(float t, const Vector3& a, const Vector3& b) { return a + (b - a) * t; }

// Interpolation of unit vectors along the great circle; nearly parallel vectors (cosine at least
// 0.999) are blended linearly instead. Opposite vectors have no defined arc.
inline Vector3 Slerp(float t, const Vector3& unitA, const Vector3& unitB) {
  // This is the cosine of the angle only if both inputs have unit length; nothing here normalises
  // them. Unlike the quaternion version, a negative cosine does not flip an input, because v and
  // -v are different directions.
  const float cosine = Dot(unitA, unitB);
  float weightA = 1.0f - t;
  float weightB = t;
  // As the angle nears zero so does its sine, and the reciprocal below would blow up. The test
  // also keeps a dot product that rounding pushed just above 1 away from acos, which would return
  // NaN. The limit is about 2.6 degrees.
  if (cosine < 0.999f) {
    const float angle = std::acos(cosine);
    const float reciprocal = 1.0f / std::sin(angle);
    // For X and Y at t = 0.5 the angle is 90 degrees and the reciprocal 1, so both weights are
    // sin(45 degrees), about 0.707, and the result (0.707, 0.707, 0) keeps unit length.
    weightA = std::sin((1.0f - t) * angle) * reciprocal;
    weightB = std::sin(t * angle) * reciprocal;
  }
  // With the linear weights the result is slightly shorter than 1, at worst about 0.99975 halfway
  // between inputs at the threshold; it is not normalised here.
  return unitA * weightA + unitB * weightB;
}

// Point3 ---------------------------------------------------------------------------------------

inline Point3 operator+(const Point3& p, const Vector3& v) {
  return Point3(p.x + v.x, p.y + v.y, p.z + v.z);
}
inline Point3 operator-(const Point3& p, const Vector3& v) {
  return Point3(p.x - v.x, p.y - v.y, p.z - v.z);
}
// Points from b to a: (5, 0, 0) - (2, 0, 0) is (3, 0, 0).
inline Vector3 operator-(const Point3& a, const Point3& b) {
  return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
// Moves a by a fraction of the vector towards b, so two points are never added. t is not clamped;
// values outside 0 to 1 extrapolate along the line.
inline Point3 Lerp(float t, const Point3& a, const Point3& b) { return a + (b - a) * t; }
inline float DistSqr(const Point3& a, const Point3& b) { return LengthSqr(b - a); }
inline float Dist(const Point3& a, const Point3& b) { return Length(b - a); }

// Vector4 --------------------------------------------------------------------------------------

inline Vector4 operator+(const Vector4& a, const Vector4& b) { return Vector4(a) += b; }
inline Vector4 operator-(const Vector4& a, const Vector4& b) { return Vector4(a) -= b; }
inline Vector4 operator-(const Vector4& v) { return Vector4(-v.x, -v.y, -v.z, -v.w); }
inline Vector4 operator*(const Vector4& v, float s) { return Vector4(v) *= s; }
inline Vector4 operator*(float s, const Vector4& v) { return Vector4(v) *= s; }
inline Vector4 operator/(const Vector4& v, float s) { return Vector4(v) /= s; }

inline float Dot(const Vector4& a, const Vector4& b) {
  return glm::dot(detail::ToGlm(a), detail::ToGlm(b));
}
inline float LengthSqr(const Vector4& v) { return Dot(v, v); }
inline float Length(const Vector4& v) { return glm::length(detail::ToGlm(v)); }
// w counts towards the length, so this is not the divide by w that turns a homogeneous vector into
// a position. A zero vector gives NaN components.
inline Vector4 Normalize(const Vector4& v) { return v * (1.0f / Length(v)); }
inline Vector4 MulPerElem(const Vector4& a, const Vector4& b) {
  return Vector4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}
inline Vector4 Lerp(float t, const Vector4& a, const Vector4& b) { return a + (b - a) * t; }

}  // namespace vmath
