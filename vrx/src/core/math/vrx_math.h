// Rotation and colour helpers on top of the vector-math layer: pi and the degree factors, a float
// clamp, quaternions kept as four floats, Euler angles in six rotation orders, decomposition of
// placement matrices, an inverse that survives degenerate matrices, angle wrapping and HSV colours.
// Angles are in radians unless a name says degrees.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {

// Two floats, for the values (screen positions, sizes, UV scales) that have no third axis.
struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
};

// Pi and the degree-radian factors in float, defined once so that every conversion rounds alike.
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.295776f;

// `value` held to [low, high]; a NaN passes through unchanged.
inline float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// Rotation orders name the axis applied first, second and third:
//   0 X, Y, Z   1 Y, Z, X   2 Z, X, Y   3 X, Z, Y   4 Y, X, Z   5 Z, Y, X
// Stored data carries these numbers; an order outside 0 to 5 is read as order 0.
inline constexpr int32_t kRotationOrderCount = 6;

// The quaternion stored as four floats (x, y, z, w), as curve keys hold rotations.
inline vmath::Quat ToQuat(const float v[4]) { return vmath::Quat(v[0], v[1], v[2], v[3]); }

// The rotation by the Euler angles (x, y, z) about the three axes in the given order: the product
// of the three single-axis quaternions, the first-applied on the right.
vmath::Quat MakeQuaternionFromEuler(const vmath::Vector3& radians, int32_t order);

// Distances in the ground plane (x and z), height left out.
inline float HorizontalDistanceSq(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  return dx * dx + dz * dz;
}
float HorizontalDistance(const vmath::Vector3& a, const vmath::Vector3& b);

// The length of a placement matrix's axis column (0 x, 1 y, 2 z): the scale along that axis.
inline float AxisLength(const vmath::Matrix4& matrix, int axis) { return vmath::Length(matrix.col[axis].GetXYZ()); }

// Euler angles (x, y, z) of a rotation in Rz * Ry * Rx form, read from the axes of a possibly
// scaled placement matrix (its first three columns, each normalised when not zero).
vmath::Vector3 MatrixToEuler(const vmath::Matrix4& matrix);

// The unit quaternion of the rotation in a possibly scaled matrix; non-zero axes are normalised
// first.
vmath::Quat MatrixToQuaternion(const vmath::Matrix4& matrix);
vmath::Quat MatrixToQuaternion(const vmath::Matrix3& matrix);

// The matrix with its three axes at unit length and their fourth components 0; a zero axis and the
// translation are kept as they are.
vmath::Matrix4 RemoveScale(const vmath::Matrix4& matrix);

// The general inverse when no axis has zero length; otherwise only the translation is undone
// (identity rotation, negated translation), so a collapsed matrix yields no infinities.
vmath::Matrix4 InverseOrTranslation(const vmath::Matrix4& matrix);

// The angle in [0, 360).
float WrapAngleDegrees(float degrees);

// RGB of a hue in [0, 1), saturation and value in [0, 1].
vmath::Vector3 HSVToRGB(float hue, float saturation, float value);

float Vector2Length(float x, float y);

namespace math {

// Euler angles (x, y, z) of a unit quaternion for a rotation order: the inverse of
// MakeQuaternionFromEuler, whose result converted back gives the same rotation. Near the poles,
// where the first and last axes line up, the first-applied angle is 0 and the last-applied one
// carries the whole turn about them.
vmath::Vector3 QuaternionToEuler(const vmath::Quat& rotation, int32_t order);
inline vmath::Vector3 EulerFromQuaternion(const vmath::Quat& rotation, int32_t order) {
  return QuaternionToEuler(rotation, order);
}

// The Hamilton product a * b (b applies first).
vmath::Quat QuaternionMultiply(const vmath::Quat& a, const vmath::Quat& b);

// q v q* for a unit quaternion q.
vmath::Vector3 RotateByQuaternion(const vmath::Quat& rotation, const vmath::Vector3& v);

// matrix * v: x * column 0 + y * column 1 + z * column 2 + w * column 3. Points go in with w = 1,
// directions with w = 0.
vmath::Vector4 TransformVector4(const vmath::Matrix4& matrix, const vmath::Vector4& v);

// The three rows of the rotation by the Euler angles (x, y, z), as the sky takes its sun
// direction (the third row) and UI items their orientation: with s and c the sines and cosines,
// row 0 (cz cy, sz cy, -sy), row 1 (cz sy sx - sz cx, sz sy sx + cz cx, cy sx), row 2
// (cz sy cx + sz sx, sz sy cx - cz sx, cy cx).
void RotationFromEuler(float x, float y, float z, vmath::Vector3 rows[3]);

}  // namespace math
}  // namespace vrx
