#include "core/math/vrx_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/vectormath/vectormath_expect.h"

namespace vrx_math_test {

namespace {

using vmath::Matrix3;
using vmath::Matrix4;
using vmath::Quat;
using vmath::Vector3;
using vmath::Vector4;
using vrx::kPi;

// The axis each order applies first, second and third (0 X, 1 Y, 2 Z).
constexpr int kOrderSequence[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},
                                      {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};

float AngleAbout(const Vector3& radians, int axis) {
  return axis == 0 ? radians.x : (axis == 1 ? radians.y : radians.z);
}

// Euler angles with the given angles for the first-, second- and third-applied axes of an order.
Vector3 AnglesInSequence(int order, float first, float middle, float last) {
  float angles[3];
  angles[kOrderSequence[order][0]] = first;
  angles[kOrderSequence[order][1]] = middle;
  angles[kOrderSequence[order][2]] = last;
  return Vector3(angles[0], angles[1], angles[2]);
}

Vector3 RotateAbout(int axis, float angle, const Vector3& v) {
  const Matrix3 m = axis == 0 ? Matrix3::RotationX(angle)
                              : (axis == 1 ? Matrix3::RotationY(angle) : Matrix3::RotationZ(angle));
  return m * v;
}

// Applies the three single-axis rotations one after another in the order's sequence.
Vector3 RotateInSequence(const Vector3& radians, int order, Vector3 v) {
  for (int axis : kOrderSequence[order]) v = RotateAbout(axis, AngleAbout(radians, axis), v);
  return v;
}

TEST(EulerAngles, QuaternionAppliesTheAxesInTheOrdersSequence) {
  EXPECT_TRUE(test::Near(vrx::MakeQuaternionFromEuler(Vector3(0, 0, kPi / 2), 0),
                         Quat::RotationZ(kPi / 2)));
  const Vector3 angles(0.3f, -0.7f, 1.1f);
  const Vector3 probes[] = {Vector3::XAxis(), Vector3::YAxis(), Vector3::ZAxis(),
                            Vector3(0.5f, -2, 1)};
  for (int order = 0; order < 6; ++order) {
    const Quat q = vrx::MakeQuaternionFromEuler(angles, order);
    for (const Vector3& v : probes)
      EXPECT_TRUE(test::Near(Rotate(q, v), RotateInSequence(angles, order, v))) << order;
  }
  // Stored orders outside 0 to 5 read as order 0 in both directions.
  const Quat q0 = vrx::MakeQuaternionFromEuler(angles, 0);
  for (int32_t bad : {-1, 6, 1000}) {
    EXPECT_TRUE(test::Near(vrx::MakeQuaternionFromEuler(angles, bad), q0, 0.0f)) << bad;
    EXPECT_TRUE(test::Near(vrx::math::QuaternionToEuler(q0, bad), angles)) << bad;
  }
}

TEST(EulerAngles, QuaternionToEulerRoundTripsForEveryOrder) {
  // Any axis can be the middle one, whose angle comes back within [-pi/2, pi/2].
  const Vector3 cases[] = {Vector3(0.3f, 0.2f, 0.1f), Vector3(-1.2f, 1.4f, 0.9f),
                           Vector3(1.0f, -1.4f, -0.2f), Vector3(0, 0, 0)};
  for (int order = 0; order < 6; ++order) {
    for (const Vector3& angles : cases) {
      const Quat q = vrx::MakeQuaternionFromEuler(angles, order);
      EXPECT_TRUE(test::Near(vrx::math::QuaternionToEuler(q, order), angles, 2e-5f))
          << "order " << order;
      EXPECT_TRUE(test::Near(vrx::math::EulerFromQuaternion(q, order), angles, 2e-5f))
          << "order " << order;
    }
    // Angles outside those ranges come back as other angles of the same rotation.
    const Quat wide = vrx::MakeQuaternionFromEuler(Vector3(-2.5f, 1.9f, 3.0f), order);
    EXPECT_TRUE(test::SameRotation(
        vrx::MakeQuaternionFromEuler(vrx::math::QuaternionToEuler(wide, order), order), wide))
        << "order " << order;
  }
}

TEST(EulerAngles, AtThePolesTheFirstAngleIsZeroAndTheRotationIsKept) {
  for (int order = 0; order < 6; ++order) {
    const int first = kOrderSequence[order][0];
    const int middle = kOrderSequence[order][1];
    // Exactly at either pole, and close enough to count as one.
    for (float pole : {kPi / 2, -kPi / 2, kPi / 2 - 0.002f}) {
      const Vector3 angles = AnglesInSequence(order, 0.4f, pole, -0.9f);
      const Quat q = vrx::MakeQuaternionFromEuler(angles, order);
      const Vector3 result = vrx::math::QuaternionToEuler(q, order);
      EXPECT_EQ(AngleAbout(result, first), 0.0f) << "order " << order << " pole " << pole;
      EXPECT_NEAR(AngleAbout(result, middle), pole, 5e-3f) << "order " << order;
      EXPECT_TRUE(test::SameRotation(vrx::MakeQuaternionFromEuler(result, order), q, 3e-3f))
          << "order " << order;
    }
  }
}

TEST(EulerAngles, MatrixToEulerRebuildsTheMatrix) {
  const Matrix3 axes[] = {
      // X to Y, Y to Z, Z to X: the angles (pi/2, 0, pi/2).
      Matrix3(Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)),
      Matrix3::RotationZYX(Vector3(0.3f, 0.2f, 0.1f)),
      Matrix3::RotationZYX(Vector3(-2.0f, 1.0f, 2.5f)),
      // Both poles, where X and Z turn about the same line.
      Matrix3::RotationZYX(Vector3(0.5f, kPi / 2, 0.3f)),
      Matrix3::RotationZYX(Vector3(0.5f, -kPi / 2, 0.3f)),
  };
  for (const Matrix3& rotation : axes) {
    // Scale and translation do not change the angles.
    const Matrix4 placed(rotation * Matrix3::Scale(Vector3(2, 0.5f, 3)), Vector3(4, 5, 6));
    const Vector3 angles = vrx::MatrixToEuler(placed);
    EXPECT_TRUE(test::Near(Matrix3::RotationZYX(angles), rotation, 2e-3f))
        << angles.x << ", " << angles.y << ", " << angles.z;
  }
  EXPECT_TRUE(
      test::Near(vrx::MatrixToEuler(Matrix4(axes[0], Vector3())), Vector3(kPi / 2, 0, kPi / 2)));
}

TEST(MatrixHelpers, MatrixToQuaternionIgnoresScale) {
  const Quat q = Quat::Rotation(1.9f, Normalize(Vector3(1, -2, 0.5f)));
  const Matrix4 placed = Matrix4(q, Vector3(1, 2, 3)) * Matrix4::Scale(Vector3(3, 0.25f, 2));
  EXPECT_TRUE(test::SameRotation(vrx::MatrixToQuaternion(placed), q));
  EXPECT_TRUE(test::SameRotation(vrx::MatrixToQuaternion(placed.GetUpper3x3()), q));
}

TEST(MatrixHelpers, RemoveScaleNormalisesNonZeroAxesOnly) {
  const Matrix4 m(Vector4(2, 0, 0, 0.5f), Vector4(0, 0, 0, 0), Vector4(0, 3, 4, 0),
                  Vector4(7, 8, 9, 1));
  EXPECT_TRUE(
      test::Near(vrx::RemoveScale(m), Matrix4(Vector4(1, 0, 0, 0), Vector4(0, 0, 0, 0),
                                              Vector4(0, 0.6f, 0.8f, 0), Vector4(7, 8, 9, 1))));
}

TEST(MatrixHelpers, InverseOrTranslationSurvivesACollapsedAxis) {
  const Matrix4 regular =
      Matrix4(Quat::RotationY(0.6f), Vector3(1, 2, 3)) * Matrix4::Scale(Vector3(2, 2, 0.5f));
  EXPECT_TRUE(test::Near(vrx::InverseOrTranslation(regular) * regular, Matrix4::Identity()));

  const Matrix4 collapsed =
      Matrix4(Quat::RotationY(0.6f), Vector3(1, 2, 3)) * Matrix4::Scale(Vector3(2, 0, 1));
  EXPECT_TRUE(
      test::Near(vrx::InverseOrTranslation(collapsed), Matrix4::Translation(Vector3(-1, -2, -3))));
}

TEST(MathHelpers, WrapAngleDegrees) {
  struct Case {
    float in;
    float out;
  };
  const Case cases[] = {{-30, 330}, {360, 0},  {0, 0},     {359.5f, 359.5f},
                        {725, 5},   {-720, 0}, {-1e-6f, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(vrx::WrapAngleDegrees(c.in), c.out) << c.in;
  // Huge and infinite angles come back at once rather than stepping by 360 forever.
  const float huge = vrx::WrapAngleDegrees(1e30f);
  EXPECT_TRUE(huge >= 0.0f && huge < 360.0f);
  EXPECT_TRUE(std::isnan(vrx::WrapAngleDegrees(-std::numeric_limits<float>::infinity())));
}

TEST(MathHelpers, HSVToRGB) {
  struct Case {
    float h, s, v;
    Vector3 rgb;
  };
  const Case cases[] = {
      {0, 1, 1, Vector3(1, 0, 0)},
      {1.0f / 3, 1, 1, Vector3(0, 1, 0)},
      {2.0f / 3, 1, 1, Vector3(0, 0, 1)},
      {1.0f / 6, 1, 1, Vector3(1, 1, 0)},
      {0.5f, 0.5f, 0.8f, Vector3(0.4f, 0.8f, 0.8f)},
      {0.3f, 0, 0.6f, Vector3(0.6f, 0.6f, 0.6f)},
  };
  for (const Case& c : cases) EXPECT_TRUE(test::Near(vrx::HSVToRGB(c.h, c.s, c.v), c.rgb)) << c.h;
  EXPECT_FLOAT_EQ(vrx::Vector2Length(3, -4), 5.0f);
}

TEST(MathHelpers, QuaternionAndMatrixOperations) {
  // The right operand applies first: a quarter turn about X, then one about Z.
  const Quat aboutZ = Quat::RotationZ(kPi / 2), aboutX = Quat::RotationX(kPi / 2);
  const Quat both = vrx::math::QuaternionMultiply(aboutZ, aboutX);
  EXPECT_TRUE(test::Near(vrx::math::RotateByQuaternion(both, Vector3::YAxis()), Vector3::ZAxis()));
  EXPECT_TRUE(test::Near(vrx::math::RotateByQuaternion(both, Vector3::ZAxis()), Vector3::XAxis()));

  const Matrix4 m(Vector4(1, 2, 3, 0), Vector4(4, 5, 6, 0), Vector4(7, 8, 9, 0),
                  Vector4(10, 11, 12, 1));
  EXPECT_TRUE(test::Near(vrx::math::TransformVector4(m, Vector4(1, 0, 2, 1)),
                         Vector4(1 + 14 + 10, 2 + 16 + 11, 3 + 18 + 12, 1)));
  EXPECT_TRUE(test::Near(vrx::math::TransformVector4(m, Vector4(0, 1, 0, 0)), Vector4(4, 5, 6, 0)));
}

// The rows the sky takes its sun from: no turn is the identity, and any turn gives orthonormal
// rows whose third is (cz sy cx + sz sx, sz sy cx - cz sx, cy cx).
TEST(MathHelpers, RotationFromEulerRows) {
  Vector3 rows[3];
  vrx::math::RotationFromEuler(0.0f, 0.0f, 0.0f, rows);
  EXPECT_TRUE(test::Near(rows[0], Vector3::XAxis()));
  EXPECT_TRUE(test::Near(rows[1], Vector3::YAxis()));
  EXPECT_TRUE(test::Near(rows[2], Vector3::ZAxis()));
  vrx::math::RotationFromEuler(0.0f, kPi / 2, 0.0f, rows);
  EXPECT_TRUE(test::Near(rows[0], Vector3(0, 0, -1)));
  EXPECT_TRUE(test::Near(rows[2], Vector3(1, 0, 0)));
  vrx::math::RotationFromEuler(0.5f, 0.0f, 0.0f, rows);
  EXPECT_TRUE(test::Near(rows[2], Vector3(0, -std::sin(0.5f), std::cos(0.5f))));
  const float x = 0.3f, y = -1.1f, z = 2.0f;
  vrx::math::RotationFromEuler(x, y, z, rows);
  EXPECT_TRUE(test::Near(rows[2], Vector3(std::cos(z) * std::sin(y) * std::cos(x) + std::sin(z) * std::sin(x),
                                          std::sin(z) * std::sin(y) * std::cos(x) - std::cos(z) * std::sin(x),
                                          std::cos(y) * std::cos(x))));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(vmath::Length(rows[i]), 1.0f, 1e-6f) << i;
    EXPECT_NEAR(vmath::Dot(rows[i], rows[(i + 1) % 3]), 0.0f, 1e-6f) << i;
  }
}

}  // namespace

}  // namespace vrx_math_test
