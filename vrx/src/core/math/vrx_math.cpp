#include "core/math/vrx_math.h"

#include <algorithm>
#include <cmath>

namespace vrx {
namespace {

using vmath::Matrix3;
using vmath::Matrix4;
using vmath::Quat;
using vmath::Vector3;
using vmath::Vector4;

constexpr float kHalfPi = 1.57079632679489661923f;
// A middle angle whose sine reaches this size counts as a pole, where the first and last axes
// line up.
constexpr float kGimbalLimit = 0.99999f;
// A first axis whose z reaches this size is taken to lie on the Z axis (Y angle +-pi/2).
constexpr float kMatrixPoleLimit = 0.999f;

// The axes of a rotation order, first applied to last, and its handedness: -1 when the sequence is
// a cyclic shift of X, Y, Z, +1 otherwise.
struct OrderAxes {
  int first;
  int middle;
  int last;
  float sign;
};

constexpr OrderAxes kOrderAxes[kRotationOrderCount] = {
    {0, 1, 2, -1.0f}, {1, 2, 0, -1.0f}, {2, 0, 1, -1.0f},
    {0, 2, 1, 1.0f},  {1, 0, 2, 1.0f},  {2, 1, 0, 1.0f},
};

const OrderAxes& AxesOf(int32_t order) {
  return kOrderAxes[(order >= 0 && order < kRotationOrderCount) ? order : 0];
}

float Component(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
float Component(const Quat& q, int axis) { return axis == 0 ? q.x : (axis == 1 ? q.y : q.z); }

void SetComponent(Vector3& v, int axis, float value) {
  if (axis == 0) {
    v.x = value;
  } else if (axis == 1) {
    v.y = value;
  } else {
    v.z = value;
  }
}

Quat AxisRotation(int axis, float angle) {
  if (axis == 0) return Quat::RotationX(angle);
  if (axis == 1) return Quat::RotationY(angle);
  return Quat::RotationZ(angle);
}

Vector3 NormalizedIfNotZero(const Vector3& axis) {
  const float length = vmath::Length(axis);
  return length > 0.0f ? axis / length : axis;
}

Matrix3 NormalizedAxes(const Matrix3& m) {
  return Matrix3(NormalizedIfNotZero(m.col[0]), NormalizedIfNotZero(m.col[1]),
                 NormalizedIfNotZero(m.col[2]));
}

}  // namespace

float HorizontalDistance(const Vector3& a, const Vector3& b) { return std::sqrt(HorizontalDistanceSq(a, b)); }

Quat MakeQuaternionFromEuler(const Vector3& radians, int32_t order) {
  const OrderAxes& axes = AxesOf(order);
  return AxisRotation(axes.last, Component(radians, axes.last)) *
         AxisRotation(axes.middle, Component(radians, axes.middle)) *
         AxisRotation(axes.first, Component(radians, axes.first));
}

Vector3 MatrixToEuler(const Matrix4& matrix) {
  const Matrix3 axes = NormalizedAxes(matrix.GetUpper3x3());
  const Vector3& first = axes.col[0];
  const Vector3& second = axes.col[1];
  const Vector3& third = axes.col[2];
  // At the poles the X and Z rotations turn about the same line; Z takes the whole turn.
  if (first.z < -kMatrixPoleLimit) return Vector3(0.0f, kHalfPi, std::atan2(third.y, second.y));
  if (first.z > kMatrixPoleLimit) return Vector3(0.0f, -kHalfPi, -std::atan2(third.y, second.y));
  return Vector3(std::atan2(second.z, third.z), std::asin(std::clamp(-first.z, -1.0f, 1.0f)),
                 std::atan2(first.y, first.x));
}

Quat MatrixToQuaternion(const Matrix3& matrix) { return Quat(NormalizedAxes(matrix)); }

Quat MatrixToQuaternion(const Matrix4& matrix) { return MatrixToQuaternion(matrix.GetUpper3x3()); }

Matrix4 RemoveScale(const Matrix4& matrix) {
  Matrix4 result = matrix;
  for (int i = 0; i < 3; ++i) {
    const Vector3 axis = matrix.col[i].GetXYZ();
    const float length = vmath::Length(axis);
    if (length > 0.0f) result.col[i] = Vector4(axis / length, 0.0f);
  }
  return result;
}

Matrix4 InverseOrTranslation(const Matrix4& matrix) {
  for (int i = 0; i < 3; ++i) {
    if (!(vmath::Length(matrix.col[i].GetXYZ()) > 0.0f)) {
      return Matrix4::Translation(-matrix.GetTranslation());
    }
  }
  return vmath::Inverse(matrix);
}

float WrapAngleDegrees(float degrees) {
  // fmod rather than repeated steps of 360: a huge or infinite angle must not spin forever.
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  // A tiny negative angle plus 360 rounds to 360 itself.
  if (wrapped >= 360.0f) wrapped -= 360.0f;
  return wrapped;
}

Vector3 HSVToRGB(float hue, float saturation, float value) {
  auto channel = [&](float offset) {
    const float f = std::max(std::fabs(std::fmod(hue + offset, 1.0f) * 6.0f - 3.0f) - 1.0f, 0.0f);
    return ((std::min(f, 1.0f) - 1.0f) * saturation + 1.0f) * value;
  };
  return Vector3(channel(1.0f), channel(2.0f / 3.0f), channel(1.0f / 3.0f));
}

float Vector2Length(float x, float y) { return std::sqrt(x * x + y * y); }

namespace math {

Vector3 QuaternionToEuler(const Quat& rotation, int32_t order) {
  const OrderAxes& axes = AxesOf(order);
  const float s = axes.sign;
  const float w = rotation.w;
  const float qi = Component(rotation, axes.first);
  const float qj = Component(rotation, axes.middle);
  const float qk = Component(rotation, axes.last);

  // Twice the order's cross term: the sine of the middle angle, times the order's sign.
  const float twoU = 2.0f * (qi * qk + s * w * qj);
  const float middle = std::asin(s * std::clamp(twoU, -1.0f, 1.0f));
  float first = 0.0f;
  float last = 0.0f;
  if (std::fabs(twoU) >= kGimbalLimit) {
    // The first and last axes coincide: only their combined turn is defined.
    last = std::atan2(2.0f * (w * qk + s * qi * qj), w * w - qi * qi + qj * qj - qk * qk);
  } else {
    first = std::atan2(2.0f * (w * qi - s * qj * qk), w * w - qi * qi - qj * qj + qk * qk);
    last = std::atan2(2.0f * (w * qk - s * qi * qj), w * w + qi * qi - qj * qj - qk * qk);
  }

  Vector3 radians;
  SetComponent(radians, axes.first, first);
  SetComponent(radians, axes.middle, middle);
  SetComponent(radians, axes.last, last);
  return radians;
}

Quat QuaternionMultiply(const Quat& a, const Quat& b) { return a * b; }

Vector3 RotateByQuaternion(const Quat& rotation, const Vector3& v) {
  return vmath::Rotate(rotation, v);
}

Vector4 TransformVector4(const Matrix4& matrix, const Vector4& v) { return matrix * v; }

void RotationFromEuler(float x, float y, float z, Vector3 rows[3]) {
  const float sx = std::sin(x);
  const float cx = std::cos(x);
  const float sy = std::sin(y);
  const float cy = std::cos(y);
  const float sz = std::sin(z);
  const float cz = std::cos(z);
  rows[0] = Vector3(cz * cy, sz * cy, -sy);
  rows[1] = Vector3(cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx);
  rows[2] = Vector3(cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx);
}

}  // namespace math
}  // namespace vrx
