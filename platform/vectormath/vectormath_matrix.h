// Matrices of the vector-math layer: Matrix3 (a linear map), Matrix4 (a general 4x4 map) and
// Transform3 (a 3x3 map followed by a translation). Matrices are stored as columns and act on
// column vectors (M * v); a translation sits in the last column. Include
// "platform/vectormath/vectormath.h" rather than this file.
#pragma once

#include <cmath>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "platform/vectormath/vectormath_quat.h"
#include "platform/vectormath/vectormath_vector.h"

namespace vmath {

struct Matrix3 {
  Vector3 col[3];

  constexpr Matrix3() = default;
  constexpr Matrix3(const Vector3& col0, const Vector3& col1, const Vector3& col2)
      : col{col0, col1, col2} {}
  // The rotation of a unit quaternion.
  explicit Matrix3(const Quat& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    col[0] = Vector3(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy));
    col[1] = Vector3(2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx));
    col[2] = Vector3(2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy));
  }

  static constexpr Matrix3 Identity() {
    return Matrix3(Vector3::XAxis(), Vector3::YAxis(), Vector3::ZAxis());
  }
  static constexpr Matrix3 Scale(const Vector3& s) {
    return Matrix3(Vector3(s.x, 0.0f, 0.0f), Vector3(0.0f, s.y, 0.0f), Vector3(0.0f, 0.0f, s.z));
  }
  static Matrix3 RotationX(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    return Matrix3(Vector3::XAxis(), Vector3(0.0f, c, s), Vector3(0.0f, -s, c));
  }
  static Matrix3 RotationY(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    return Matrix3(Vector3(c, 0.0f, -s), Vector3::YAxis(), Vector3(s, 0.0f, c));
  }
  static Matrix3 RotationZ(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    return Matrix3(Vector3(c, s, 0.0f), Vector3(-s, c, 0.0f), Vector3::ZAxis());
  }
  // Rz * Ry * Rx for the angles (x, y, z) in radians: the rotation about X applies first.
  static Matrix3 RotationZYX(const Vector3& radians) {
    const float sx = std::sin(radians.x), cx = std::cos(radians.x);
    const float sy = std::sin(radians.y), cy = std::cos(radians.y);
    const float sz = std::sin(radians.z), cz = std::cos(radians.z);
    return Matrix3(Vector3(cz * cy, sz * cy, -sy),
                   Vector3(cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx),
                   Vector3(cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx));
  }
};

struct alignas(16) Matrix4 {
  Vector4 col[4];

  constexpr Matrix4() = default;
  constexpr Matrix4(const Vector4& col0, const Vector4& col1, const Vector4& col2,
                    const Vector4& col3)
      : col{col0, col1, col2, col3} {}
  constexpr Matrix4(const Matrix3& upper, const Vector3& translation)
      : col{Vector4(upper.col[0]), Vector4(upper.col[1]), Vector4(upper.col[2]),
            Vector4(translation, 1.0f)} {}
  Matrix4(const Quat& rotation, const Vector3& translation)
      : Matrix4(Matrix3(rotation), translation) {}

  static constexpr Matrix4 Identity() { return Matrix4(Matrix3::Identity(), Vector3()); }
  static constexpr Matrix4 Translation(const Vector3& t) { return Matrix4(Matrix3::Identity(), t); }
  static constexpr Matrix4 Scale(const Vector3& s) { return Matrix4(Matrix3::Scale(s), Vector3()); }
  static Matrix4 RotationX(float angle) { return Matrix4(Matrix3::RotationX(angle), Vector3()); }
  static Matrix4 RotationY(float angle) { return Matrix4(Matrix3::RotationY(angle), Vector3()); }
  static Matrix4 RotationZ(float angle) { return Matrix4(Matrix3::RotationZ(angle), Vector3()); }
  static Matrix4 RotationZYX(const Vector3& radians) {
    return Matrix4(Matrix3::RotationZYX(radians), Vector3());
  }
  static Matrix4 Rotation(const Quat& q) { return Matrix4(q, Vector3()); }
  // The right-handed view matrix of a camera at `eye` looking at `target`: the camera looks down
  // its -Z axis with `up` in its Y-Z plane.
  static Matrix4 LookAt(const Point3& eye, const Point3& target, const Vector3& up);
  // A right-handed projection onto clip depth -1 (near) to 1 (far), the vertical field of view in
  // radians. The renderer's reversed-depth projections are built by the engine, not here.
  static Matrix4 Perspective(float fovyRadians, float aspect, float zNear, float zFar) {
    const float f = 1.0f / std::tan(0.5f * fovyRadians);
    const float rangeInverse = 1.0f / (zNear - zFar);
    return Matrix4(Vector4(f / aspect, 0.0f, 0.0f, 0.0f), Vector4(0.0f, f, 0.0f, 0.0f),
                   Vector4(0.0f, 0.0f, (zNear + zFar) * rangeInverse, -1.0f),
                   Vector4(0.0f, 0.0f, 2.0f * zNear * zFar * rangeInverse, 0.0f));
  }

  constexpr Matrix3 GetUpper3x3() const {
    return Matrix3(col[0].GetXYZ(), col[1].GetXYZ(), col[2].GetXYZ());
  }
  constexpr Vector3 GetTranslation() const { return col[3].GetXYZ(); }
  constexpr void SetUpper3x3(const Matrix3& m) {
    for (int i = 0; i < 3; ++i) col[i] = Vector4(m.col[i], col[i].w);
  }
  constexpr void SetTranslation(const Vector3& t) { col[3] = Vector4(t, col[3].w); }
};

// A 3x3 map and a translation: the affine part of a Matrix4 whose last row is (0, 0, 0, 1).
struct alignas(16) Transform3 {
  Vector3 col[4];

  constexpr Transform3() = default;
  constexpr Transform3(const Vector3& col0, const Vector3& col1, const Vector3& col2,
                       const Vector3& translation)
      : col{col0, col1, col2, translation} {}
  constexpr Transform3(const Matrix3& upper, const Vector3& translation)
      : col{upper.col[0], upper.col[1], upper.col[2], translation} {}
  Transform3(const Quat& rotation, const Vector3& translation)
      : Transform3(Matrix3(rotation), translation) {}

  static constexpr Transform3 Identity() { return Transform3(Matrix3::Identity(), Vector3()); }
  static constexpr Transform3 Translation(const Vector3& t) {
    return Transform3(Matrix3::Identity(), t);
  }

  constexpr Matrix3 GetUpper3x3() const { return Matrix3(col[0], col[1], col[2]); }
  constexpr Vector3 GetTranslation() const { return col[3]; }
};

static_assert(sizeof(Matrix3) == 48 && sizeof(Matrix4) == 64 && sizeof(Transform3) == 64);

namespace detail {

inline glm::mat3 ToGlm(const Matrix3& m) {
  return glm::mat3(ToGlm(m.col[0]), ToGlm(m.col[1]), ToGlm(m.col[2]));
}
inline glm::mat4 ToGlm(const Matrix4& m) {
  return glm::mat4(ToGlm(m.col[0]), ToGlm(m.col[1]), ToGlm(m.col[2]), ToGlm(m.col[3]));
}
inline Matrix3 FromGlm(const glm::mat3& m) {
  return Matrix3(FromGlm(m[0]), FromGlm(m[1]), FromGlm(m[2]));
}
inline Matrix4 FromGlm(const glm::mat4& m) {
  return Matrix4(FromGlm(m[0]), FromGlm(m[1]), FromGlm(m[2]), FromGlm(m[3]));
}

}  // namespace detail

// Matrix3 --------------------------------------------------------------------------------------

inline Matrix3 operator*(const Matrix3& a, const Matrix3& b) {
  return detail::FromGlm(detail::ToGlm(a) * detail::ToGlm(b));
}
inline Vector3 operator*(const Matrix3& m, const Vector3& v) {
  return detail::FromGlm(detail::ToGlm(m) * detail::ToGlm(v));
}
inline Matrix3 Transpose(const Matrix3& m) {
  return detail::FromGlm(glm::transpose(detail::ToGlm(m)));
}
inline float Determinant(const Matrix3& m) { return glm::determinant(detail::ToGlm(m)); }
// The general inverse; a singular matrix gives non-finite values.
inline Matrix3 Inverse(const Matrix3& m) { return detail::FromGlm(glm::inverse(detail::ToGlm(m))); }

// Solves for w when the trace is positive, else for the component of the largest diagonal term, so
// the division stays well away from zero for any rotation. q and -q are the same rotation; which
// of the two comes back depends on that choice.
inline Quat::Quat(const Matrix3& rotation) {
  const Vector3& c0 = rotation.col[0];
  const Vector3& c1 = rotation.col[1];
  const Vector3& c2 = rotation.col[2];
  const float trace = c0.x + c1.y + c2.z;
  if (trace > 0.0f) {
    const float s = 0.5f / std::sqrt(trace + 1.0f);
    *this = Quat((c1.z - c2.y) * s, (c2.x - c0.z) * s, (c0.y - c1.x) * s, 0.25f / s);
  } else if (c0.x > c1.y && c0.x > c2.z) {
    const float s = 0.5f / std::sqrt(1.0f + c0.x - c1.y - c2.z);
    *this = Quat(0.25f / s, (c1.x + c0.y) * s, (c2.x + c0.z) * s, (c1.z - c2.y) * s);
  } else if (c1.y > c2.z) {
    const float s = 0.5f / std::sqrt(1.0f + c1.y - c0.x - c2.z);
    *this = Quat((c1.x + c0.y) * s, 0.25f / s, (c2.y + c1.z) * s, (c2.x - c0.z) * s);
  } else {
    const float s = 0.5f / std::sqrt(1.0f + c2.z - c0.x - c1.y);
    *this = Quat((c2.x + c0.z) * s, (c2.y + c1.z) * s, 0.25f / s, (c0.y - c1.x) * s);
  }
}

// Matrix4 --------------------------------------------------------------------------------------

inline Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  return detail::FromGlm(detail::ToGlm(a) * detail::ToGlm(b));
}
inline Vector4 operator*(const Matrix4& m, const Vector4& v) {
  return detail::FromGlm(detail::ToGlm(m) * detail::ToGlm(v));
}
// A direction: the translation does not apply.
inline Vector4 operator*(const Matrix4& m, const Vector3& v) { return m * Vector4(v); }
// A position: the translation applies.
inline Vector4 operator*(const Matrix4& m, const Point3& p) { return m * Vector4(p); }
// The row vector v times m, that is transpose(m) * v.
inline Vector4 MulRow(const Vector4& v, const Matrix4& m) {
  return Vector4(Dot(v, m.col[0]), Dot(v, m.col[1]), Dot(v, m.col[2]), Dot(v, m.col[3]));
}
inline Matrix4 Transpose(const Matrix4& m) {
  return detail::FromGlm(glm::transpose(detail::ToGlm(m)));
}
inline float Determinant(const Matrix4& m) { return glm::determinant(detail::ToGlm(m)); }
// The general inverse; a singular matrix gives non-finite values.
inline Matrix4 Inverse(const Matrix4& m) { return detail::FromGlm(glm::inverse(detail::ToGlm(m))); }
// The inverse of a rotation and translation (orthonormal upper 3x3, last row (0, 0, 0, 1)).
inline Matrix4 OrthoInverse(const Matrix4& m) {
  const Matrix3 inverse = Transpose(m.GetUpper3x3());
  return Matrix4(inverse, -(inverse * m.GetTranslation()));
}

inline Matrix4 Matrix4::LookAt(const Point3& eye, const Point3& target, const Vector3& up) {
  const Vector3 zAxis = Normalize(eye - target);
  const Vector3 xAxis = Normalize(Cross(up, zAxis));
  const Vector3 yAxis = Cross(zAxis, xAxis);
  return OrthoInverse(Matrix4(Matrix3(xAxis, yAxis, zAxis), Vector3(eye)));
}

// Transform3 -----------------------------------------------------------------------------------

inline Transform3 operator*(const Transform3& a, const Transform3& b) {
  const Matrix3 upper = a.GetUpper3x3();
  return Transform3(upper * b.GetUpper3x3(), upper * b.col[3] + a.col[3]);
}
inline Vector3 operator*(const Transform3& t, const Vector3& v) { return t.GetUpper3x3() * v; }
inline Point3 operator*(const Transform3& t, const Point3& p) {
  return Point3(t.GetUpper3x3() * Vector3(p) + t.col[3]);
}
inline Transform3 Inverse(const Transform3& t) {
  const Matrix3 inverse = Inverse(t.GetUpper3x3());
  return Transform3(inverse, -(inverse * t.col[3]));
}
inline Transform3 OrthoInverse(const Transform3& t) {
  const Matrix3 inverse = Transpose(t.GetUpper3x3());
  return Transform3(inverse, -(inverse * t.col[3]));
}

}  // namespace vmath
