/*
 * Builds transform records field by field, asks them to rebuild their matrices, and probes the
 * results by multiplying axes and points. Writing a field changes no matrix by itself, so each
 * check follows an update call. Axes are Vector3 and come back with w 0, free of translation,
 * while Point3 probes come back with w 1 and show it.
 */
#include "core/math/vrx_transform.h"

#include <gtest/gtest.h>

#include "core/math/vrx_math.h"
#include "platform/vectormath/vectormath_expect.h"

namespace vrx_transform_test {

namespace {

using vmath::Matrix4;
using vmath::Point3;
using vmath::Quat;
using vmath::Vector3;
using vmath::Vector4;
using vrx::kPi;

TEST(Transform, FreshRecord) {
  vrx::Transform transform;
  EXPECT_TRUE(test::Near(transform.position, Vector3()));
  EXPECT_TRUE(test::Near(transform.rotation, Quat::Identity()));
  EXPECT_TRUE(test::Near(transform.extraRotation, Quat::Identity()));
  EXPECT_TRUE(test::Near(transform.scale, Vector3(1, 1, 1)));
  EXPECT_EQ(transform.pivot, nullptr);
  EXPECT_EQ(transform.rotationOrder, 0);
  EXPECT_FALSE(transform.eulerValid);
  // A null parent makes the world matrix equal the local one, and true rebuilds the local matrix
  // first.
  transform.UpdateWorldMatrix(nullptr, true);
  EXPECT_TRUE(test::Near(transform.localMatrix, Matrix4::Identity(), 0.0f));
  EXPECT_TRUE(test::Near(transform.worldMatrix, Matrix4::Identity(), 0.0f));
}

TEST(Transform, LocalMatrixScalesThenRotatesThenMoves) {
  vrx::Transform transform;
  transform.scale = Vector3(2, 1, 1);
  transform.rotation = Quat::RotationZ(kPi / 2);
  transform.position = Vector3(5, 6, 7);
  transform.UpdateLocalMatrix();
  // X is stretched to (2, 0, 0) and then turned to (0, 2, 0). Rotating before scaling would leave
  // length 1, since the scale of 2 acts on x only.
  EXPECT_TRUE(test::Near(transform.localMatrix * Vector3::XAxis(), Vector4(0, 2, 0, 0)));
  EXPECT_TRUE(test::Near(transform.localMatrix * Point3(0, 0, 0), Vector4(5, 6, 7, 1)));

  // The extra rotation applies after the rotation: Y turns to Z about X, then stays put about Z.
  transform = vrx::Transform();
  transform.rotation = Quat::RotationX(kPi / 2);
  transform.extraRotation = Quat::RotationZ(kPi / 2);
  transform.UpdateLocalMatrix();
  EXPECT_TRUE(test::Near(transform.localMatrix * Vector3::YAxis(), Vector4(0, 0, 1, 0)));
}

TEST(Transform, PivotIsTheCentreOfRotation) {
  const Vector3 pivot(1, 0, 0);
  vrx::Transform transform;
  // The record holds the pivot by address, so the vector has to outlive every update that uses it.
  transform.pivot = &pivot;
  transform.rotation = Quat::RotationZ(kPi);
  transform.UpdateLocalMatrix();
  EXPECT_TRUE(test::Near(transform.localMatrix * Point3(1, 0, 0), Vector4(1, 0, 0, 1)));
  // The origin lies at -1 from the pivot; the half turn takes that to +1, and adding the pivot
  // back gives x = 2.
  EXPECT_TRUE(test::Near(transform.localMatrix * Point3(0, 0, 0), Vector4(2, 0, 0, 1)));

  transform.position = Vector3(0, 0, 3);
  transform.scale = Vector3(2, 2, 2);
  transform.UpdateLocalMatrix();
  EXPECT_TRUE(test::Near(transform.localMatrix * Point3(1, 0, 0), Vector4(1, 0, 3, 1)));
  // Scaling is centred on the pivot too: the offset -1 grows to -2, turns to +2, and the pivot's 1
  // makes 3. Position then adds z = 3.
  EXPECT_TRUE(test::Near(transform.localMatrix * Point3(0, 0, 0), Vector4(3, 0, 3, 1)));
}

TEST(Transform, OffsetsApplyWithoutChangingTheRecord) {
  vrx::Transform transform;
  transform.position = Vector3(1, 0, 0);
  transform.rotation = Quat::RotationZ(kPi / 2);
  transform.scale = Vector3(1, 2, 1);
  const vrx::Transform before = transform;
  // The offset rotation applies before the record's own: X turns to -Z about Y, then stays about Z.
  transform.UpdateLocalMatrixWithOffset(Vector3(0, 0, 4), Quat::RotationY(kPi / 2),
                                        Vector3(3, 1, 1));
  // Scales multiply, 1 * 3 along X and 2 * 1 along Y, while positions add up to (1, 0, 4).
  EXPECT_TRUE(test::Near(transform.localMatrix * Vector3::XAxis(), Vector4(0, 0, -3, 0)));
  EXPECT_TRUE(test::Near(transform.localMatrix * Vector3::YAxis(), Vector4(-2, 0, 0, 0)));
  EXPECT_TRUE(test::Near(transform.localMatrix * Point3(0, 0, 0), Vector4(1, 0, 4, 1)));
  // Zero tolerance: the offsets may reach the local matrix only, never the stored fields.
  EXPECT_TRUE(test::Near(transform.position, before.position, 0.0f));
  EXPECT_TRUE(test::Near(transform.rotation, before.rotation, 0.0f));
  EXPECT_TRUE(test::Near(transform.scale, before.scale, 0.0f));
}

TEST(Transform, WorldIsParentTimesLocal) {
  vrx::Transform transform;
  transform.position = Vector3(1, 0, 0);
  const Matrix4 parent = Matrix4::Translation(Vector3(10, 0, 0)) * Matrix4::RotationZ(kPi / 2);
  transform.UpdateWorldMatrix(&parent, true);
  // The local origin (1, 0, 0) is turned by the parent to (0, 1, 0), then moved by 10. The
  // opposite product would give (11, 0, 0).
  EXPECT_TRUE(test::Near(transform.worldMatrix * Point3(0, 0, 0), Vector4(10, 1, 0, 1)));

  // Without the rebuild flag the local matrix stays as it was.
  transform.position = Vector3(0, 5, 0);
  transform.UpdateWorldMatrix(nullptr, false);
  EXPECT_TRUE(test::Near(transform.worldMatrix, Matrix4::Translation(Vector3(1, 0, 0)), 0.0f));
}

}  // namespace

}  // namespace vrx_transform_test
