/*
 * Checks the vector-math types against hand-worked values and against each other. One rotation is
 * built as a quaternion, a matrix and a transform, and the forms must move a vector alike;
 * products, inverses and conversions are then checked by applying them or by undoing them. Most
 * results go through the tolerant comparisons in the test namespace, which report the values on
 * failure. The tests share no mutable state, so they can run in any order.
 */
#include "platform/vectormath/vectormath.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/vectormath/vectormath_expect.h"

namespace vectormath_test {

namespace {

using vmath::Matrix3;
using vmath::Matrix4;
using vmath::Point3;
using vmath::Quat;
using vmath::Transform3;
using vmath::Vector3;
using vmath::Vector4;

constexpr float kPi = 3.14159265358979323846f;

TEST(VectorMath, VectorArithmetic) {
  EXPECT_TRUE(test::Near(Cross(Vector3::XAxis(), Vector3::YAxis()), Vector3::ZAxis()));
  // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3. Swapped operands would flip all
  // three signs.
  EXPECT_TRUE(test::Near(Cross(Vector3(1, 2, 3), Vector3(4, 5, 6)), Vector3(-3, 6, -3)));
  EXPECT_FLOAT_EQ(Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
  EXPECT_FLOAT_EQ(Length(Vector3(3, 4, 12)), 13.0f);
  EXPECT_TRUE(test::Near(Normalize(Vector3(0, 3, 4)), Vector3(0, 0.6f, 0.8f)));
  // The blend factor comes first: a quarter of the way from (0, 4, 8) to (4, 0, 8) is (1, 3, 8).
  EXPECT_TRUE(test::Near(Lerp(0.25f, Vector3(0, 4, 8), Vector3(4, 0, 8)), Vector3(1, 3, 8)));
  EXPECT_TRUE(test::Near(MulPerElem(Vector3(1, 2, 3), Vector3(4, 5, 6)), Vector3(4, 10, 18)));
  EXPECT_FLOAT_EQ(Dist(Point3(1, 1, 1), Point3(4, 5, 1)), 5.0f);
  // The difference of two points is a vector, here (1, 1, 1), and adding it to a point gives a
  // point again.
  EXPECT_TRUE(test::Near(Point3(1, 2, 3) + (Point3(5, 5, 5) - Point3(4, 4, 4)), Point3(2, 3, 4)));
  EXPECT_FLOAT_EQ(Length(Vector4(1, 1, 1, 1)), 2.0f);
  // A point gets w = 1 and a direction w = 0, which is what lets a 4x4 matrix translate the one
  // and not the other.
  EXPECT_EQ(Vector4(Point3(1, 2, 3)).w, 1.0f);
  EXPECT_EQ(Vector4(Vector3(1, 2, 3)).w, 0.0f);
}

TEST(VectorMath, RotationsAboutTheAxesTurnCounterClockwise) {
  struct Case {
    Quat q;
    Matrix3 m;
    Vector3 from;
    Vector3 to;
  };
  const float quarter = kPi / 2;
  // The last case turns X a quarter about the unit diagonal k. What remains is k(k·x) + k × x: the
  // first part is 1/3 in each component, the second is (0, 1/√3, -1/√3), and their sum is the
  // expected vector.
  const Case cases[] = {
      {Quat::RotationX(quarter), Matrix3::RotationX(quarter), Vector3::YAxis(), Vector3::ZAxis()},
      {Quat::RotationY(quarter), Matrix3::RotationY(quarter), Vector3::ZAxis(), Vector3::XAxis()},
      {Quat::RotationZ(quarter), Matrix3::RotationZ(quarter), Vector3::XAxis(), Vector3::YAxis()},
      {Quat::Rotation(quarter, Normalize(Vector3(1, 1, 1))),
       Matrix3(Quat::Rotation(quarter, Normalize(Vector3(1, 1, 1)))), Vector3::XAxis(),
       Vector3(1.0f / 3, 1.0f / 3 + 1.0f / std::sqrt(3.0f), 1.0f / 3 - 1.0f / std::sqrt(3.0f))},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(test::Near(Rotate(c.q, c.from), c.to));
    EXPECT_TRUE(test::Near(c.m * c.from, c.to));
    EXPECT_TRUE(test::Near(Matrix3(c.q), c.m));
    // A Matrix4 times a Vector3 yields a Vector4, so the expected direction is widened too and w
    // must stay 0.
    EXPECT_TRUE(test::Near(Matrix4::Rotation(c.q) * c.from, Vector4(c.to)));
    EXPECT_TRUE(test::Near(Transform3(c.q, Vector3()) * c.from, c.to));
  }
  EXPECT_TRUE(
      test::Near(Matrix4::RotationZ(quarter), Matrix4(Matrix3::RotationZ(quarter), Vector3())));
}

TEST(VectorMath, ProductsApplyTheRightOperandFirst) {
  // The two axes are not parallel, so a * b and b * a are different rotations and a product in the
  // wrong order fails below.
  const Quat a = Quat::Rotation(0.7f, Normalize(Vector3(1, 2, 3)));
  const Quat b = Quat::Rotation(-1.1f, Normalize(Vector3(-2, 0.5f, 1)));
  const Vector3 v(0.3f, -0.8f, 2.0f);
  EXPECT_TRUE(test::Near(Rotate(a * b, v), Rotate(a, Rotate(b, v))));
  EXPECT_TRUE(test::Near(Matrix3(a * b), Matrix3(a) * Matrix3(b)));
  // The quaternion product in components: i * j = k.
  EXPECT_TRUE(test::Near(Quat(1, 0, 0, 0) * Quat(0, 1, 0, 0), Quat(0, 0, 1, 0)));

  // Three different angles, so mixing up the axes or their order shows. In the product below X
  // stands rightmost and therefore acts first, then Y, then Z.
  const Vector3 angles(0.3f, -0.5f, 1.2f);
  EXPECT_TRUE(test::Near(
      Matrix3::RotationZYX(angles),
      Matrix3::RotationZ(angles.z) * Matrix3::RotationY(angles.y) * Matrix3::RotationX(angles.x)));

  // Columns act on column vectors: the translation in the last column moves points, not directions.
  const Matrix4 m = Matrix4::Translation(Vector3(1, 2, 3)) * Matrix4::RotationZ(kPi / 2);
  // The quarter turn takes (1, 0, 0) to (0, 1, 0), and the translation then gives (1, 3, 3).
  // Translating first would end at (-2, 2, 3).
  EXPECT_TRUE(test::Near(m * Point3(1, 0, 0), Vector4(1, 3, 3, 1)));
  EXPECT_TRUE(test::Near(m * Vector3(1, 0, 0), Vector4(0, 1, 0, 0)));
  EXPECT_TRUE(test::Near(m.GetTranslation(), Vector3(1, 2, 3)));
  const Transform3 t(Matrix3::RotationZ(kPi / 2), Vector3(1, 2, 3));
  EXPECT_TRUE(test::Near(t * Point3(1, 0, 0), Point3(1, 3, 3)));
  EXPECT_TRUE(test::Near((t * t) * Point3(1, 0, 0), t * (t * Point3(1, 0, 0))));

  // A row vector times the matrix is the transpose acting on the column.
  const Matrix4 general(Vector4(1, 2, 3, 4), Vector4(5, 6, 7, 8), Vector4(9, 10, 11, 12),
                        Vector4(13, 14, 15, 16));
  const Vector4 row(1, -1, 2, 0.5f);
  EXPECT_TRUE(test::Near(MulRow(row, general), Transpose(general) * row));
  // Each component is the row dotted with one column: the first is 1*1 - 1*2 + 2*3 + 0.5*4 = 7.
  EXPECT_TRUE(test::Near(MulRow(row, general), Vector4(1 - 2 + 6 + 2, 5 - 6 + 14 + 4,
                                                       9 - 10 + 22 + 6, 13 - 14 + 30 + 8)));
}

TEST(VectorMath, InversesUndoTheMatrix) {
  // The 0.1 in the third column puts a non-zero entry in the bottom row, so an inverse that
  // assumes a bottom row of (0, 0, 0, 1) would fail here.
  const Matrix4 general(Vector4(2, 0.5f, 0, 0), Vector4(0.3f, 3, 1, 0), Vector4(0, -1, 4, 0.1f),
                        Vector4(5, 6, 7, 1));
  EXPECT_TRUE(test::Near(general * Inverse(general), Matrix4::Identity()));
  EXPECT_TRUE(test::Near(Inverse(general) * general, Matrix4::Identity()));
  EXPECT_FLOAT_EQ(Determinant(Matrix4::Scale(Vector3(2, 3, 4))), 24.0f);

  const Matrix3 linear = general.GetUpper3x3();
  EXPECT_TRUE(test::Near(linear * Inverse(linear), Matrix3::Identity()));

  const Matrix4 rigid(Quat::Rotation(0.9f, Normalize(Vector3(1, -1, 2))), Vector3(3, -4, 5));
  // A rotation with a translation has an orthonormal upper 3x3, whose inverse is its transpose, so
  // the general inverse and OrthoInverse must agree.
  EXPECT_TRUE(test::Near(OrthoInverse(rigid), Inverse(rigid)));

  // The uneven scale keeps the upper 3x3 from being orthonormal, so this round trip needs Inverse;
  // rigid3 below has no scale and can use OrthoInverse.
  const Transform3 affine(
      Matrix3::RotationZYX(Vector3(0.2f, 0.4f, 0.6f)) * Matrix3::Scale(Vector3(2, 1, 0.5f)),
      Vector3(1, 2, 3));
  const Point3 p(-1, 0.5f, 4);
  EXPECT_TRUE(test::Near(Inverse(affine) * (affine * p), p));
  const Transform3 rigid3(Quat::RotationY(1.3f), Vector3(1, 2, 3));
  EXPECT_TRUE(test::Near(OrthoInverse(rigid3) * (rigid3 * p), p));
}

TEST(VectorMath, QuaternionFromMatrixGivesTheSameRotation) {
  // Rotations that make each of w, x, y and z the largest component, and half turns.
  const Quat rotations[] = {
      Quat::Rotation(0.5f, Normalize(Vector3(1, 2, 3))),
      Quat::Rotation(2.9f, Normalize(Vector3(1, 0.2f, 0.1f))),
      Quat::Rotation(2.9f, Normalize(Vector3(0.1f, 1, -0.2f))),
      Quat::Rotation(2.9f, Normalize(Vector3(-0.2f, 0.1f, 1))),
      Quat::RotationX(kPi),
      Quat::RotationY(kPi),
      Quat::RotationZ(kPi),
      Quat::Identity(),
  };
  // The matrix is the same for q and -q, so the sign cannot be recovered from it and the
  // comparison accepts either. The 2.9 radian turns have w = cos(1.45), about 0.12, which leaves
  // the main axis component largest.
  for (const Quat& q : rotations) EXPECT_TRUE(test::SameRotation(Quat(Matrix3(q)), q));
}

TEST(VectorMath, LookAtAndPerspective) {
  const Point3 eye(1, 2, 3);
  // The eye already looks along -Z with Y up, so this view is a pure translation by -eye. The
  // target ten units ahead lands at z = -10.
  const Matrix4 view = Matrix4::LookAt(eye, Point3(1, 2, -7), Vector3::YAxis());
  EXPECT_TRUE(test::Near(view * eye, Vector4(0, 0, 0, 1)));
  EXPECT_TRUE(test::Near(view * Point3(1, 2, -7), Vector4(0, 0, -10, 1)));
  EXPECT_TRUE(test::Near(view * Point3(2, 3, 3), Vector4(1, 1, 0, 1)));
  // Looking along +X with Y up, the camera's right is +Z.
  const Matrix4 side = Matrix4::LookAt(Point3(0, 0, 0), Point3(5, 0, 0), Vector3::YAxis());
  EXPECT_TRUE(test::Near(side * Point3(0, 0, 1), Vector4(1, 0, 0, 1)));

  // With a 90 degree vertical angle the half height equals the distance, and the aspect of 2
  // doubles the half width. At distance 1 the point (2, 1, -1) is thus the top right corner, and
  // after the division by w depth runs from -1 (near) to 1 (far).
  const Matrix4 projection = Matrix4::Perspective(kPi / 2, 2.0f, 1.0f, 100.0f);
  const Vector4 nearPoint = projection * Point3(2, 1, -1);
  const Vector4 farPoint = projection * Point3(0, 0, -100);
  EXPECT_TRUE(test::Near(nearPoint / nearPoint.w, Vector4(1, 1, -1, 1)));
  EXPECT_TRUE(test::Near(farPoint / farPoint.w, Vector4(0, 0, 1, 1)));
}

TEST(VectorMath, SlerpTakesTheShorterArcAndBlendsLinearlyWhenClose) {
  const Quat start = Quat::Identity();
  const Quat quarter = Quat::RotationZ(kPi / 2);
  EXPECT_TRUE(test::Near(Slerp(0.5f, start, quarter), Quat::RotationZ(kPi / 4)));
  EXPECT_TRUE(test::Near(Slerp(0.0f, start, quarter), start));
  EXPECT_TRUE(test::Near(Slerp(1.0f, start, quarter), quarter));

  // -quarter is the same rotation from the other hemisphere: the path is still the short one, and
  // the start is the one negated, so the result lies on the target's side.
  EXPECT_TRUE(test::Near(Slerp(0.5f, start, -quarter), -Quat::RotationZ(kPi / 4)));
  EXPECT_TRUE(test::Near(Slerp(1.0f, start, -quarter), -quarter));

  // At a cosine of 0.999 or more the blend is linear and not normalised.
  const Quat close = Quat::RotationZ(0.08f);  // cosine cos(0.04) = 0.9992
  const Quat linear = Slerp(0.5f, start, close);
  EXPECT_TRUE(test::Near(linear, start * 0.5f + close * 0.5f, 1e-7f));
  // The midpoint of two unit quaternions 0.04 apart has length cos(0.02) = 0.9998, short of 1 by
  // about 2e-4; a normalised result would fail here.
  EXPECT_LT(Length(linear), 1.0f - 1e-4f);
  const Quat farther = Quat::RotationZ(0.1f);  // cosine cos(0.05) = 0.9988
  // Below the threshold the result has unit length. A linear blend would give cos(0.025) = 0.9997
  // and miss the tolerance.
  EXPECT_NEAR(Length(Slerp(0.5f, start, farther)), 1.0f, 1e-6f);
  // The fourth argument is the threshold: raised to 1, it puts the cosine 0.9992 below it and the
  // spherical path is taken.
  EXPECT_NEAR(Length(Slerp(0.5f, start, close, 1.0f)), 1.0f, 1e-6f);

  // The spherical path keeps unit length at 45 degrees, where a linear blend would give (0.5, 0.5,
  // 0).
  EXPECT_TRUE(test::Near(Slerp(0.5f, Vector3::XAxis(), Vector3::YAxis()),
                         Vector3(1, 1, 0) / std::sqrt(2.0f)));
  // The angle is about 0.01, its cosine about 0.99995, so vectors too fall back to the linear
  // blend.
  EXPECT_TRUE(test::Near(Slerp(0.5f, Vector3::XAxis(), Normalize(Vector3(1, 0.01f, 0))),
                         Lerp(0.5f, Vector3::XAxis(), Normalize(Vector3(1, 0.01f, 0))), 1e-7f));
}

}  // namespace

}  // namespace vectormath_test
