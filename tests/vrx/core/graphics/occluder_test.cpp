/*
 * Checks how plane and box occluders turn into screen outlines and decide which spheres they hide.
 * An occluder is built from corners or a matrix, then Setup projects it for one camera, clips it
 * at the near plane and stores the outline that GetPoint and Contains read. For a box, Setup also
 * picks the faces turned towards the camera, which GetPlanes and IsOccluding use afterwards, so it
 * has to run first and with the same camera. The static helpers for projection, hull building and
 * the point test are also checked on their own.
 */
#include "core/graphics/occluder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace occluder_test {

namespace {

using vmath::Matrix4;
using vmath::Vector3;
using vmath::Vector4;
using vrx::Camera;
using vrx::Occluder;
using vrx::OccluderBox;
using vrx::OccluderPlane;
using vrx::collision::Plane;

// Update must come after the eye and target are set, as the camera's derived data is computed from
// them. By default the camera looks at the origin.
Camera MakeCamera(const Vector3& eye, const Vector3& target = Vector3()) {
  Camera camera;
  camera.eye = eye;
  camera.target = target;
  camera.Update();
  return camera;
}

// A quadrilateral with its plane, as the model instance writes it.
OccluderPlane MakePlane(const Vector3 (&corners)[4]) {
  // The plane comes from the first three corners alone, so the fourth must lie in the same plane,
  // and the corner order decides which way the normal points.
  OccluderPlane occluder;
  for (int i = 0; i < 4; ++i) occluder.corners[i] = Vector4(corners[i], 1.0f);
  vrx::collision::TriangleNormal(occluder.plane, corners[0], corners[1], corners[2]);
  return occluder;
}

OccluderBox MakeBox(const Matrix4& matrix) {
  OccluderBox box;
  box.SetMatrix(matrix);
  return box;
}

// The local box runs from -0.5 to 0.5 on each axis, so this one spans -1 to 1.
const Matrix4 kBoxOfTwo = Matrix4::Scale(Vector3(2.0f));

TEST(OccluderTest, APlaneWhollyInFrontTakesItsProjectedCornersInCornerOrder) {
  const Camera camera;
  // Corner 0 is not the leftmost, so a hull pass would reorder the outline.
  OccluderPlane occluder = MakePlane(
      {{1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}});
  ASSERT_TRUE(occluder.Setup(camera));
  ASSERT_EQ(occluder.GetPointCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    // x and y are compared exactly: an unclipped corner must come out of the same projection
    // unchanged.
    const Vector4 expected = Occluder::ProjectToScreen(camera, occluder.corners[i]);
    const Vector4* point = occluder.GetPoint(i);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->x, expected.x);
    EXPECT_EQ(point->y, expected.y);
    EXPECT_FLOAT_EQ(point->w, 1.0f);
  }
  // An index past the outline gives null.
  EXPECT_EQ(occluder.GetPoint(4), nullptr);
  EXPECT_GT(occluder.GetPoint(0)->x, 0.0f);
  EXPECT_GT(occluder.GetPoint(0)->y, 0.0f);
  EXPECT_EQ(occluder.GetType(), Occluder::kTypePlane);
  Plane planes[3];
  ASSERT_EQ(occluder.GetPlanes(planes), 1u);
  EXPECT_EQ(planes[0].normal.z, occluder.plane.normal.z);
}

TEST(OccluderTest, APlaneCrossingTheNearPlaneGetsTwoCornersAndTwoCutPoints) {
  const Camera camera;  // near plane at z = 9.99
  // A floor strip at y = -1. Corners 0 and 1 at z = 5 are in view, corners 2 and 3 at z = 15 are
  // behind the camera, and the two long edges cross the near plane, each giving one cut point.
  OccluderPlane occluder = MakePlane(
      {{-1.0f, -1.0f, 5.0f}, {1.0f, -1.0f, 5.0f}, {1.0f, -1.0f, 15.0f}, {-1.0f, -1.0f, 15.0f}});
  ASSERT_TRUE(occluder.Setup(camera));
  ASSERT_EQ(occluder.GetPointCount(), 4u);
  int cutPoints = 0, corners = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const Vector4& p = *occluder.GetPoint(i);
    if (std::fabs(p.z - 1.0f) < 1e-4f) ++cutPoints;  // on the near plane: depth 1
    // Only the first two corners survive the clipping, so only they are looked for.
    for (int c = 0; c < 2; ++c) {
      const Vector4 corner = Occluder::ProjectToScreen(camera, occluder.corners[c]);
      if (corner.x == p.x && corner.y == p.y) ++corners;
    }
  }
  EXPECT_EQ(cutPoints, 2);
  EXPECT_EQ(corners, 2);
  // The outline runs around the shape: the centre of the floor strip near the eye is inside.
  const Vector4 centre = Occluder::ProjectToScreen(camera, Vector4(0.0f, -1.0f, 7.0f, 1.0f));
  EXPECT_TRUE(occluder.Contains(centre.x, centre.y));
}

TEST(OccluderTest, SetupFailsBehindTheCameraAndEmptiesTheOutline) {
  const Camera camera;
  OccluderPlane plane = MakePlane(
      {{1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}});
  ASSERT_TRUE(plane.Setup(camera));
  ASSERT_TRUE(plane.Setup(camera));
  EXPECT_EQ(plane.GetPointCount(), 4u);  // not appended twice
  // The eye is at z = 10 looking towards +z, which puts the whole shape at z = 0 behind it.
  const Camera away = MakeCamera(Vector3(0.0f, 0.0f, 10.0f), Vector3(0.0f, 0.0f, 20.0f));
  EXPECT_FALSE(plane.Setup(away));
  // A failed Setup must also drop the outline of the earlier successful one, or Contains would go
  // on answering for the old view.
  EXPECT_EQ(plane.GetPointCount(), 0u);
  EXPECT_FALSE(plane.Contains(0.0f, 0.0f));

  OccluderBox box = MakeBox(kBoxOfTwo);
  EXPECT_FALSE(box.Setup(away));
  EXPECT_EQ(box.GetPointCount(), 0u);
}

TEST(OccluderTest, BuildOutlineKeepsTheHullAndRefusesMoreThanItsCapacity) {
  // The corners are given out of order with the centre among them; the hull sorts them and drops
  // the centre, so five points become four.
  Vector4 square[5] = {{1, 1, 0, 1}, {-1, -1, 0, 1}, {0, 0, 0, 1}, {-1, 1, 0, 1}, {1, -1, 0, 1}};
  Vector4 out[8];
  ASSERT_EQ(Occluder::BuildOutline(square, 5, out, 6), 4);
  // Upper chain left to right, then lower chain right to left.
  const float expected[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].x, expected[i][0]) << i;
    EXPECT_EQ(out[i].y, expected[i][1]) << i;
  }

  Vector4 circle[7];
  for (int i = 0; i < 7; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 7.0f;
    circle[i] = Vector4(std::cos(a), std::sin(a), 0.0f, 1.0f);
  }
  // All seven points lie on the hull, one more than the stated capacity of 6, so the result is -1
  // and not a truncated outline. The array itself has room for 8.
  EXPECT_EQ(Occluder::BuildOutline(circle, 7, out, 6), -1);
  EXPECT_EQ(Occluder::BuildOutline(circle, 7, out, 8), 7);
  Vector4 single[1] = {{2, 3, 0, 1}};
  EXPECT_EQ(Occluder::BuildOutline(single, 1, out, 6), 1);
}

TEST(OccluderTest, OutlineContainsFollowsTheEvenOddRule) {
  const Vector4 square[4] = {{-1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}, {1, -1, 0, 1}};
  struct Case {
    float x, y;
    bool inside;
  };
  const Case cases[] = {{0.0f, 0.0f, true},   {0.9f, -0.9f, true}, {5.0f, 0.0f, false},
                        {0.0f, 1.5f, false},  {-1.5f, 0.0f, false}, {100.0f, 100.0f, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Occluder::OutlineContains(square, 4, c.x, c.y), c.inside) << c.x << "," << c.y;
  }
  // With no points there is no inside.
  EXPECT_FALSE(Occluder::OutlineContains(square, 0, 0.0f, 0.0f));
  // A concave (self-crossing) outline: the even-odd rule leaves the doubly covered part outside.
  const Vector4 bow[4] = {{-1, -1, 0, 1}, {1, 1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}};
  // Going right from (0.9, 0) crosses one edge, x = 1, which is odd and so inside. From (0, 0.9)
  // the line crosses the diagonal at x = 0.9 and then x = 1, which is even and so outside.
  EXPECT_TRUE(Occluder::OutlineContains(bow, 4, 0.9f, 0.0f));
  EXPECT_FALSE(Occluder::OutlineContains(bow, 4, 0.0f, 0.9f));
}

TEST(OccluderTest, APlaneOccludesOnlySpheresWhollyOnTheFarSide) {
  const Camera camera;
  OccluderPlane occluder = MakePlane(
      {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}});
  struct Case {
    Vector4 sphere;
    bool occluded;
  };
  // Each sphere is a centre with its radius in w. At z = -2 the centre is 2 from the plane: radius
  // 1 stays clear of it, while radius 2 just touches, and touching does not count as hidden.
  const Case cases[] = {
      {{0.0f, 0.0f, -2.0f, 1.0f}, true},
      {{0.0f, 0.0f, -2.0f, 2.0f}, false},  // touches the plane
      {{0.0f, 0.0f, -2.0f, 3.0f}, false},
      {{0.0f, 0.0f, 5.0f, 1.0f}, false},  // on the camera's side
      {{0.0f, 0.0f, 0.0f, 0.0f}, false},  // in the plane
  };
  for (const Case& c : cases) {
    EXPECT_EQ(occluder.IsOccluding(c.sphere, camera), c.occluded) << c.sphere.z << " " << c.sphere.w;
  }
}

TEST(OccluderTest, BoxCornersAndInwardFacePlanesFollowTheMatrix) {
  // Applied right to left: scale, turn, then move. The three unequal sizes would expose faces or
  // corners assigned to the wrong axis.
  const Matrix4 matrix = Matrix4::Translation(Vector3(5.0f, 0.0f, 0.0f)) *
                         Matrix4::RotationY(0.5f) * Matrix4::Scale(Vector3(2.0f, 4.0f, 6.0f));
  const OccluderBox box = MakeBox(matrix);
  const Vector4 corner6 = matrix * Vector4(0.5f, -0.5f, -0.5f, 1.0f);
  EXPECT_FLOAT_EQ(box.corners[6].x, corner6.x);
  EXPECT_FLOAT_EQ(box.corners[6].z, corner6.z);
  // normal * distance is a point on the face, and the normals point inwards, so a point is inside
  // when no face gives a negative distance. The small tolerance absorbs rounding.
  const auto inside = [&](const Vector3& local) {
    const Vector3 p = (matrix * Vector4(local, 1.0f)).GetXYZ();
    for (const Plane& plane : box.facePlanes) {
      if (vmath::Dot(p - plane.normal * plane.distance, plane.normal) < -1e-4f) return false;
    }
    return true;
  };
  EXPECT_TRUE(inside(Vector3(0.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(inside(Vector3(0.49f, -0.49f, 0.49f)));
  // 0.6 lies just past the half size of 0.5, so each of the six faces in turn has to reject a
  // point.
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-0.6f, 0.6f}) {
      Vector3 local;
      (axis == 0 ? local.x : axis == 1 ? local.y : local.z) = side;
      EXPECT_FALSE(inside(local)) << axis << " " << side;
    }
  }
  // Plane 0 is the -x face with the +x column as its normal.
  const Vector3 column = vmath::Normalize(matrix.col[0].GetXYZ());
  // The column is normalised first because the scale has stretched it to length 2.
  EXPECT_NEAR(vmath::Dot(box.facePlanes[0].normal, column), 1.0f, 1e-6f);
}

TEST(OccluderTest, ABoxFaceOnHasOneFrontPlaneAndFromACornerThree) {
  OccluderBox box = MakeBox(kBoxOfTwo);
  ASSERT_TRUE(box.Setup(MakeCamera(Vector3(0.0f, 0.0f, 10.0f))));
  EXPECT_EQ(box.frontPlaneCount, 1u);
  // Face normals point into the box, so the face towards +z has a normal of -1 in z.
  EXPECT_EQ(box.frontPlanes[0].normal.z, -1.0f);  // the +z face
  EXPECT_EQ(box.GetPointCount(), 4u);             // the front face hides the back one
  EXPECT_EQ(box.GetType(), Occluder::kTypeBox);

  // Setting up again replaces the earlier selection: three faces are now visible, and a cube seen
  // from a corner has a six-sided outline.
  ASSERT_TRUE(box.Setup(MakeCamera(Vector3(10.0f, 10.0f, 10.0f))));
  EXPECT_EQ(box.frontPlaneCount, 3u);
  EXPECT_EQ(box.GetPointCount(), 6u);  // a hexagon
  Plane planes[6];
  ASSERT_EQ(box.GetPlanes(planes), 3u);
  // The planes come in face order: +x is face 1, +y is face 2 and +z is face 4.
  EXPECT_EQ(planes[0].normal.x, box.facePlanes[1].normal.x);
  EXPECT_EQ(planes[1].normal.y, box.facePlanes[2].normal.y);
  EXPECT_EQ(planes[2].normal.z, box.facePlanes[4].normal.z);
  const Vector4 centre = Occluder::ProjectToScreen(MakeCamera(Vector3(10.0f, 10.0f, 10.0f)),
                                                   Vector4(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_TRUE(box.Contains(centre.x, centre.y));
  EXPECT_FALSE(box.Contains(centre.x + 1.5f, centre.y));
}

TEST(OccluderTest, ABoxOccludesSpheresBehindAllItsFrontFaces) {
  OccluderBox box = MakeBox(kBoxOfTwo);
  const Camera camera = MakeCamera(Vector3(10.0f, 10.0f, 10.0f));
  ASSERT_TRUE(box.Setup(camera));
  // The visible faces lie at 1 on each axis, so a centre at -4 is 5 behind all three. Radius 1
  // fits within that; 5.5 does not.
  EXPECT_TRUE(box.IsOccluding(Vector4(-4.0f, -4.0f, -4.0f, 1.0f), camera));
  EXPECT_FALSE(box.IsOccluding(Vector4(-4.0f, -4.0f, -4.0f, 5.5f), camera));  // reaches a face
  // This centre is 5 behind the +y and +z faces but 4 in front of the +x face. One failing face is
  // enough to leave the sphere visible.
  EXPECT_FALSE(box.IsOccluding(Vector4(5.0f, -4.0f, -4.0f, 1.0f), camera));   // beside the +x face
  EXPECT_FALSE(box.IsOccluding(Vector4(5.0f, 5.0f, 5.0f, 1.0f), camera));     // in front
}

TEST(OccluderTest, ABoxAroundTheCameraOccludesNothing) {
  OccluderBox box = MakeBox(Matrix4::Scale(Vector3(40.0f)));
  const Camera camera;
  // The box spans -20 to 20 with the eye inside at z = 10. Setup still succeeds, but no face is
  // turned towards the camera.
  ASSERT_TRUE(box.Setup(camera));
  EXPECT_EQ(box.frontPlaneCount, 0u);
  Plane planes[6];
  EXPECT_EQ(box.GetPlanes(planes), 0u);
  // With no front planes, a test for "behind all of them" would be true for every sphere, so an
  // empty set has to count as hiding nothing.
  EXPECT_FALSE(box.IsOccluding(Vector4(0.0f, 0.0f, 0.0f, 1.0f), camera));
  EXPECT_FALSE(box.IsOccluding(Vector4(0.0f, 0.0f, -500.0f, 1.0f), camera));
}

TEST(OccluderTest, ABoxCrossingTheNearPlaneIsClippedThere) {
  OccluderBox box = MakeBox(kBoxOfTwo);
  // The +z face at z = 1 falls between the eye and the near plane and is cut away, leaving the
  // four sides to be cut at z = 0.995.
  const Camera camera = MakeCamera(Vector3(0.0f, 0.0f, 1.005f));  // near plane at z = 0.995
  ASSERT_TRUE(box.Setup(camera));
  // Without this minimum, an empty outline would pass the count comparison below as 0 equal to 0.
  ASSERT_GE(box.GetPointCount(), 3u);
  int cutPoints = 0;
  for (uint32_t i = 0; i < box.GetPointCount(); ++i) {
    if (std::fabs(box.GetPoint(i)->z - 1.0f) < 1e-3f) ++cutPoints;
  }
  EXPECT_EQ(cutPoints, static_cast<int>(box.GetPointCount()));  // the clipped face fills the view
  EXPECT_TRUE(box.Contains(0.0f, 0.0f));
  // The eye at 1.005 is still outside the +z face, so that face counts as a front plane even
  // though clipping removed it from the outline.
  EXPECT_EQ(box.frontPlaneCount, 1u);
}

}  // namespace

}  // namespace occluder_test
