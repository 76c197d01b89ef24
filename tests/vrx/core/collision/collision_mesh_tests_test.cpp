// Mesh hit tests over loaded collision trees: merging of triangle hits, the choice of space
// under uniform and non-uniform scale, and the results mapped back to the world.
#include "core/collision/collision_mesh_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vrx/core/collision/collision_test_mesh.h"
#include "vrx/core/collision/collision_test_shapes.h"

namespace collision_test {
namespace {

using test::Near;
using vmath::Matrix4;
using vrx::collision::AABB;
using vrx::collision::BVH;
using vrx::collision::Capsule;
using vrx::collision::Cylinder;
using vrx::collision::Line;
using vrx::collision::Sphere;

Matrix4 Scaled(const Vector3& scale, const Vector3& position = Vector3()) {
  Matrix4 matrix = Matrix4::Scale(scale);
  matrix.SetTranslation(position);
  return matrix;
}

// A wall in the plane x = 0 facing +x, over y and z in [-2, 2] with z <= y.
TriangleCorners Wall() { return TriangleCorners{0, -2, -2, 0, 2, -2, 0, 2, 2}; }

TEST(CollisionMesh, IsUniformScaleComparesSquaredLengthsToThousandths) {
  const struct {
    Matrix4 matrix;
    bool uniform;
  } cases[] = {
      {Matrix4::Identity(), true},
      {Scaled(Vector3(2.0f), Vector3(5, 6, 7)), true},
      {Scaled(Vector3(2.0f, 1.0f, 1.0f)), false},
      {Scaled(Vector3(1.0f, 1.0f, 1.01f)), false},
      {Scaled(Vector3(1.0f, 1.0f, std::sqrt(1.0009f))), true},  // 1.0009 rounds down to 1.000
  };
  for (const auto& c : cases) EXPECT_EQ(vrx::math::IsUniformScale(c.matrix), c.uniform);
}

TEST(CollisionMesh, TriangleTransformRecomputesNormalAndSphere) {
  const Triangle triangle = MakeTriangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0));
  Triangle moved;
  Triangle::Transform(moved, triangle, Matrix4::Translation(Vector3(0, 0, 3)) * Matrix4::RotationX(1.5707964f) *
                                           Matrix4::Scale(Vector3(2, 4, 1)));
  EXPECT_TRUE(Near(moved.vertex2, Vector3(2, 0, 7)));
  EXPECT_TRUE(Near(moved.normal, Vector3(0, -1, 0)));
  EXPECT_TRUE(Near(moved.SphereCenter(), Vector3(1, 0, 5)));
  EXPECT_NEAR(moved.SphereRadius(), std::sqrt(4.0f + 16.0f) * 0.5f, 1e-5f);
}

class Collector final : public vrx::collision::HitTestBVHCallback {
 public:
  void HitTestLeaf(const BVH::Node*) override {}
};

HitResult Hit(const Vector3& position, const Vector3& normal, float depth, bool backFace = false) {
  HitResult hit;
  hit.position = position;
  hit.normal = normal;
  hit.depth = depth;
  hit.backFace = backFace;
  return hit;
}

TEST(CollisionMesh, AddHitKeepsTheDeeperMergesCornersAndDropsBackFaces) {
  {
    Collector c;  // alike normals: the deeper stays
    c.AddHit(Hit(Vector3(0, 0, 0), Vector3::ZAxis(), 0.1f));
    c.AddHit(Hit(Vector3(1, 0, 0), Vector3::ZAxis(), 0.3f));
    c.AddHit(Hit(Vector3(2, 0, 0), Vector3::ZAxis(), 0.2f));
    EXPECT_TRUE(Near(c.best.position, Vector3(1, 0, 0)));
    EXPECT_FLOAT_EQ(c.best.depth, 0.3f);
  }
  {
    Collector c;  // right angle, the second in front of the first: merged
    c.AddHit(Hit(Vector3(0.3f, 1, 0), Vector3::ZAxis(), 0.1f));
    c.AddHit(Hit(Vector3(0, 1, 0.4f), Vector3::XAxis(), 0.2f));
    EXPECT_TRUE(Near(c.best.position, Vector3(0.15f, 1, 0.2f)));
    EXPECT_NEAR(c.best.depth, std::sqrt(0.05f), 1e-6f);
    EXPECT_TRUE(Near(c.best.normal, vmath::Normalize(Vector3(0.2f, 0, 0.1f))));
    // Behind the best: not merged, and not deeper.
    c.AddHit(Hit(Vector3(0.15f, 1, -1), Vector3::XAxis(), 0.1f));
    EXPECT_TRUE(Near(c.best.position, Vector3(0.15f, 1, 0.2f)));
  }
  {
    Collector c;  // a back-face first hit gives way; later back faces change nothing
    c.AddHit(Hit(Vector3(), Vector3::ZAxis(), 0.9f, true));
    c.AddHit(Hit(Vector3(1, 0, 0), Vector3::ZAxis(), 0.1f));
    EXPECT_FALSE(c.best.backFace);
    c.AddHit(Hit(Vector3(2, 0, 0), Vector3::ZAxis(), 0.8f, true));
    EXPECT_TRUE(Near(c.best.position, Vector3(1, 0, 0)));
  }
}

TEST(CollisionMesh, SphereQueriesMergeFacesAndRefuseAZeroPush) {
  BVH floor;
  ASSERT_TRUE(LoadMeshTree(FloorSquare(), &floor));
  HitResult hit;
  // Over the seam of the two coplanar faces: one hit.
  ASSERT_TRUE(HitTestSphereBVH(&hit, Sphere{Vector3(0.1f, 0.1f, 0.3f), 0.5f}, floor, nullptr, false));
  EXPECT_TRUE(Near(hit.normal, Vector3::ZAxis()));
  EXPECT_NEAR(hit.depth, 0.2f, 1e-6f);
  EXPECT_FALSE(HitTestSphereBVH(nullptr, Sphere{Vector3(0, 0, 0.6f), 0.5f}, floor, nullptr, false));
  EXPECT_TRUE(HitTestSphereBVH(nullptr, Sphere{Vector3(0, 0, 0.4f), 0.5f}, floor, nullptr, false));

  // In the corner of a floor and a wall.
  BVH corner;
  ASSERT_TRUE(LoadMeshTree({FloorSquare()[1], Wall()}, &corner));
  hit = HitResult();
  ASSERT_TRUE(HitTestSphereBVH(&hit, Sphere{Vector3(0.3f, 1, 0.4f), 0.5f}, corner, nullptr, false));
  EXPECT_TRUE(Near(hit.position, Vector3(0.15f, 1, 0.2f)));
  EXPECT_NEAR(hit.depth, std::sqrt(0.05f), 1e-5f);
  EXPECT_TRUE(Near(hit.normal, vmath::Normalize(Vector3(0.2f, 0, 0.1f))));

  // Between a floor and a ceiling pushing equally: the pushes cancel, no hit.
  BVH gap;
  ASSERT_TRUE(LoadMeshTree({FloorSquare()[0], TriangleCorners{-2, -2, 0.2f, 2, 2, 0.2f, 2, -2, 0.2f}}, &gap));
  hit = HitResult();
  EXPECT_FALSE(HitTestSphereBVH(&hit, Sphere{Vector3(1, -1, 0.1f), 0.5f}, gap, nullptr, false));
  EXPECT_FALSE(HitTestSphereBVH(nullptr, Sphere{Vector3(1, -1, 0.1f), 0.5f}, gap, nullptr, false));
  EXPECT_EQ(hit.depth, 0.0f);  // untouched
}

TEST(CollisionMesh, ScaledMeshesReportWorldHits) {
  BVH floor;
  ASSERT_TRUE(LoadMeshTree(FloorSquare(), &floor));
  const Matrix4 doubled = Scaled(Vector3(2.0f), Vector3(0, 0, 1));
  HitResult hit;
  // Uniform: the shape moves into mesh space; the depth comes back in world units.
  ASSERT_TRUE(HitTestSphereBVH(&hit, Sphere{Vector3(1, 1, 1.6f), 1.0f}, floor, &doubled, false));
  EXPECT_TRUE(Near(hit.position, Vector3(1, 1, 1)));
  EXPECT_NEAR(hit.depth, 0.4f, 1e-5f);
  hit = HitResult();
  ASSERT_TRUE(HitTestOBBBVH(&hit, AxisBox(Vector3(1, 1, 1.6f), Vector3(0.5f, 0.5f, 1.0f)), floor, &doubled));
  EXPECT_TRUE(Near(hit.normal, Vector3::ZAxis()));
  EXPECT_NEAR(hit.depth, 0.4f, 1e-5f);
  hit = HitResult();
  ASSERT_TRUE(HitTestCapsuleBVH(&hit, Capsule{Vector3(1, 1, 1.6f), Vector3(1, 1, 4), 1.0f}, floor, &doubled));
  EXPECT_NEAR(hit.depth, 0.4f, 1e-5f);
  EXPECT_TRUE(Near(hit.normal, Vector3::ZAxis()));
  hit = HitResult();
  ASSERT_TRUE(HitTestCylinderBVH(&hit, Cylinder{Vector3(1, 1, 0.9f), Vector3(1, 1, 4), 1.0f}, floor, &doubled));
  EXPECT_TRUE(Near(hit.normal, Vector3::ZAxis()));
  EXPECT_TRUE(FiniteHit(hit));

  // Non-uniform: the triangles move to the world. The world floor reaches x = 4, which the
  // mesh-space floor does not.
  const Matrix4 wide = Scaled(Vector3(2.0f, 1.0f, 1.0f));
  hit = HitResult();
  ASSERT_TRUE(HitTestSphereBVH(&hit, Sphere{Vector3(3.5f, 0, 0.3f), 0.5f}, floor, &wide, false));
  EXPECT_TRUE(Near(hit.position, Vector3(3.5f, 0, 0)));
  EXPECT_NEAR(hit.depth, 0.2f, 1e-5f);
  EXPECT_FALSE(HitTestSphereBVH(nullptr, Sphere{Vector3(4.6f, 0, 0.3f), 0.5f}, floor, &wide, false));
  EXPECT_TRUE(HitTestOBBBVH(nullptr, AxisBox(Vector3(3.5f, 0, 0.3f), Vector3(0.5f)), floor, &wide));
  EXPECT_TRUE(HitTestCapsuleBVH(nullptr, Capsule{Vector3(3.5f, 0, 0.3f), Vector3(3.5f, 0, 2), 0.5f}, floor, &wide));
  EXPECT_TRUE(HitTestCylinderBVH(nullptr, Cylinder{Vector3(3.5f, 0, -0.1f), Vector3(3.5f, 0, 2), 0.5f}, floor, &wide));
  // A collapsed matrix has no inverse: nothing hits.
  const Matrix4 flat = Scaled(Vector3(1.0f, 1.0f, 0.0f));
  EXPECT_FALSE(HitTestSphereBVH(nullptr, Sphere{Vector3(0, 0, 0), 1.0f}, floor, &flat, false));
  EXPECT_FALSE(HitTestLineBVH(nullptr, Line{Vector3(0, 0, 1), Vector3(0, 0, -1)}, floor, &flat));
}

TEST(CollisionMesh, SegmentsReportTheNearestTriangle) {
  BVH stack;
  ASSERT_TRUE(LoadMeshTree({FloorSquare()[0], TriangleCorners{-2, -2, 1, 2, -2, 1, 2, 2, 1}}, &stack));
  HitResult hit;
  ASSERT_TRUE(HitTestLineBVH(&hit, Line{Vector3(1, -1, 2), Vector3(1, -1, -1)}, stack, nullptr));
  EXPECT_EQ(hit.triangle, &stack.GetTriangles()[1]);
  EXPECT_TRUE(Near(hit.position, Vector3(1, -1, 1)));
  // From below the lower one is nearer.
  ASSERT_TRUE(HitTestLineBVH(&hit, Line{Vector3(1, -1, -1), Vector3(1, -1, 2)}, stack, nullptr));
  EXPECT_EQ(hit.triangle, &stack.GetTriangles()[0]);
  // Placed by a matrix: world position and normal.
  const Matrix4 placed = Matrix4::Translation(Vector3(0, 0, 5)) * Matrix4::RotationX(1.5707964f);
  ASSERT_TRUE(HitTestLineBVH(&hit, Line{Vector3(1, -4, 4), Vector3(1, 4, 4)}, stack, &placed));
  EXPECT_EQ(hit.triangle, &stack.GetTriangles()[1]);
  EXPECT_TRUE(Near(hit.position, Vector3(1, -1, 4)));
  EXPECT_TRUE(Near(hit.normal, Vector3(0, -1, 0)));

  // Two equal triangles: the first found stays.
  BVH twins;
  ASSERT_TRUE(LoadMeshTree({FloorSquare()[0], FloorSquare()[0]}, &twins));
  ASSERT_TRUE(HitTestLineBVH(&hit, Line{Vector3(1, -1, 1), Vector3(1, -1, -1)}, twins, nullptr));
  EXPECT_EQ(hit.triangle, &twins.GetTriangles()[0]);
  EXPECT_FALSE(HitTestLineBVH(nullptr, Line{Vector3(3, 3, 1), Vector3(3, 3, -1)}, twins, nullptr));

  // A leaf without items is hit as its box.
  tools::model::MeshRecord mesh;
  tools::model::CollisionNode leaf;
  std::fill(leaf.minimum, leaf.minimum + 3, -1.0f);
  std::fill(leaf.maximum, leaf.maximum + 3, 1.0f);
  mesh.nodes.push_back(leaf);
  std::vector<uint8_t> bytes = tools::model::WriteCollision(mesh);
  vrx::MemoryStream stream(bytes.data(), bytes.size());
  stream.Open(nullptr, vrx::kStreamModeReadBinary);
  BVH box;
  ASSERT_EQ(box.Load(stream), 0);
  hit = HitResult();
  ASSERT_TRUE(HitTestLineBVH(&hit, Line{Vector3(0, 0, 3), Vector3(0, 0, -3)}, box, nullptr));
  EXPECT_TRUE(Near(hit.position, Vector3(0, 0, 1)));
  EXPECT_EQ(hit.triangle, nullptr);

  BVH empty;
  EXPECT_FALSE(HitTestLineBVH(&hit, Line{Vector3(0, 0, 3), Vector3(0, 0, -3)}, empty, nullptr));
  EXPECT_FALSE(HitTestSphereBVH(&hit, Sphere{Vector3(), 1.0f}, empty, nullptr, false));
}

}  // namespace
}  // namespace collision_test
