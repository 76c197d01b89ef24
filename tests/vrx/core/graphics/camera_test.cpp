/*
 * Tests the vrx Camera, whose Update turns eye, target, roll and clip distances into axes,
 * matrices and frustum planes. WorldToScreen, ScreenToWorld and IsSphereVisible work from those
 * derived values, so a test that changes a field calls Update before asking for results. Screen x
 * and y run from 0 to 1 across the view, w is the depth along the view direction, and z / w falls
 * from 1 at the near plane to 0 at the far plane.
 */
#include "core/graphics/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/vrx_math.h"

namespace camera_test {

namespace {

using vmath::Vector3;
using vmath::Vector4;
using vrx::Camera;
using vrx::kPi;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Gives the signed distance in world units, provided the plane's normal has length one; points on
// the visible side are not negative.
float PlaneDistance(const Vector4& plane, const Vector3& p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

TEST(CameraTest, TheDefaultCameraLooksFromTenAlongZAtTheOrigin) {
  const Camera camera;
  ExpectNear(camera.eye, Vector3(0.0f, 0.0f, 10.0f));
  EXPECT_FLOAT_EQ(camera.fov, 0.7853982f);
  EXPECT_FLOAT_EQ(camera.aspect, 16.0f / 9.0f);
  EXPECT_FLOAT_EQ(camera.nearClip, 0.01f);
  EXPECT_FLOAT_EQ(camera.farClip, 1000.0f);
  const Vector4 screen = camera.WorldToScreen(Vector3());
  EXPECT_NEAR(screen.x, 0.5f, 1e-6f);
  EXPECT_NEAR(screen.y, 0.5f, 1e-6f);
  // z is not divided by w: with near 0.01, far 1000 and depth 10 it is 0.01 * (1000 - 10) / (1000
  // - 0.01), about 0.0099001. Divided by w it would be about 0.00099.
  EXPECT_NEAR(screen.z, 0.0099001f, 1e-6f);
  EXPECT_NEAR(screen.w, 10.0f, 1e-5f);
  ExpectNear(camera.GetDirection(), Vector3(0.0f, 0.0f, -1.0f));
}

TEST(CameraTest, DepthIsOneAtTheNearPlaneAndZeroAtTheFarPlaneForAnyPlacement) {
  struct Case {
    Vector3 eye, target;
    float nearClip, farClip;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 0.01f, 1000.0f},
      {{3.0f, 4.0f, -2.0f}, {-5.0f, 1.0f, 7.0f}, 0.5f, 200.0f},
      {{1.0f, 20.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 50.0f},
  };
  for (const Case& c : cases) {
    Camera camera;
    camera.eye = c.eye;
    camera.target = c.target;
    camera.nearClip = c.nearClip;
    camera.farClip = c.farClip;
    camera.Update();
    const Vector3 direction = camera.GetDirection();
    // Points on the view axis at exactly the clip distances must land in the middle of the screen,
    // whatever the placement.
    const Vector4 nearPoint = camera.WorldToScreen(c.eye + direction * c.nearClip);
    const Vector4 farPoint = camera.WorldToScreen(c.eye + direction * c.farClip);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 1.0f, 1e-4f);
    EXPECT_NEAR(nearPoint.w, c.nearClip, 1e-4f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 0.0f, 1e-4f);
    EXPECT_NEAR(nearPoint.x, 0.5f, 1e-4f);
    EXPECT_NEAR(nearPoint.y, 0.5f, 1e-4f);
  }
}

TEST(CameraTest, EyeOnTheTargetKeepsTheAxesAndZeroAxesBecomeTheIdentity) {
  Camera camera;
  camera.eye = Vector3(5.0f, 0.0f, 0.0f);
  camera.Update();
  ExpectNear(camera.axisZ, Vector3(1.0f, 0.0f, 0.0f));
  // With eye and target equal there is no direction to derive, so the axes of the previous Update
  // stay. axisZ points from target to eye, and axisX is up cross axisZ: (0, 1, 0) x (1, 0, 0) =
  // (0, 0, -1).
  camera.target = camera.eye;
  camera.Update();
  ExpectNear(camera.axisZ, Vector3(1.0f, 0.0f, 0.0f));
  ExpectNear(camera.axisX, Vector3(0.0f, 0.0f, -1.0f));
  ExpectNear(camera.GetDirection(), Vector3(-1.0f, 0.0f, 0.0f));

  // The eye is still on the target, so Update has only the stored axes to work with, and a zero
  // one makes it fall back to the identity.
  camera.axisY = Vector3();
  camera.Update();
  ExpectNear(camera.axisX, Vector3(1.0f, 0.0f, 0.0f));
  ExpectNear(camera.axisY, Vector3(0.0f, 1.0f, 0.0f));
  ExpectNear(camera.axisZ, Vector3(0.0f, 0.0f, 1.0f));
  // No Update follows: GetDirection itself must answer +z for a zero axis.
  camera.axisZ = Vector3();
  EXPECT_EQ(camera.GetDirection().z, 1.0f);
}

TEST(CameraTest, RollTurnsTheViewButNotTheStoredAxes) {
  Camera camera;
  camera.roll = kPi / 2.0f;
  camera.Update();
  ExpectNear(camera.axisX, Vector3(1.0f, 0.0f, 0.0f));
  ExpectNear(camera.axisY, Vector3(0.0f, 1.0f, 0.0f));
  // The view's x axis (its first row) is the former -y axis.
  ExpectNear(Vector3(camera.view.col[0].x, camera.view.col[1].x, camera.view.col[2].x),
             Vector3(0.0f, -1.0f, 0.0f));
  // A point above the target now shows on the left half of the screen.
  const Vector4 above = camera.WorldToScreen(Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_LT(above.x, 0.5f);
  EXPECT_NEAR(above.y, 0.5f, 1e-5f);
}

TEST(CameraTest, AnUpHintAlongTheViewDirectionStillGivesFiniteAxes) {
  Camera camera;
  // The view direction is parallel to up here, so their cross product is zero, and normalising it
  // without a fallback would give NaN axes.
  camera.eye = Vector3(0.0f, 10.0f, 0.0f);
  camera.Update();  // looking straight down with up (0, 1, 0)
  for (const Vector3& axis : {camera.axisX, camera.axisY, camera.axisZ}) {
    EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
    EXPECT_NEAR(vmath::Length(axis), 1.0f, 1e-5f);
  }
  ExpectNear(camera.axisZ, Vector3(0.0f, 1.0f, 0.0f));
  const Vector4 origin = camera.WorldToScreen(Vector3());
  EXPECT_NEAR(origin.x, 0.5f, 1e-5f);
  EXPECT_NEAR(origin.y, 0.5f, 1e-5f);
}

TEST(CameraTest, SpheresAreCulledOnlyWhenWhollyOutsideAPlane) {
  Camera camera;
  // A point on the left plane, five units in front of the eye.
  const Vector4 left = camera.frustumPlanes[1];
  const Vector3 normal = left.GetXYZ();
  Vector3 onPlane(0.0f, 0.0f, 5.0f);
  // Taking away the signed distance along the normal drops the point onto the plane. Moving
  // against the normal from there leads out of the view.
  onPlane = onPlane - normal * PlaneDistance(left, onPlane);
  EXPECT_NEAR(PlaneDistance(left, onPlane), 0.0f, 1e-5f);
  // With radius 1, a centre 0.5 outside still reaches in, while one 1.5 outside does not.
  EXPECT_TRUE(camera.IsSphereVisible(Vector4(onPlane - normal * 0.5f, 1.0f)));
  EXPECT_FALSE(camera.IsSphereVisible(Vector4(onPlane - normal * 1.5f, 1.0f)));
  EXPECT_TRUE(camera.IsSphereVisible(Vector4(onPlane - normal * 1.0f, 1.0f)));  // touching
  EXPECT_TRUE(camera.IsSphereVisible(Vector4(0.0f, 0.0f, 0.0f, 0.1f)));
  // The far plane lies at z = 10 - 1000 = -990, so this centre is 10 beyond it: radius 5 falls
  // short and radius 15 reaches back in.
  EXPECT_FALSE(camera.IsSphereVisible(Vector4(0.0f, 0.0f, -1000.0f, 5.0f)));  // beyond far
  EXPECT_TRUE(camera.IsSphereVisible(Vector4(0.0f, 0.0f, -1000.0f, 15.0f)));
}

TEST(CameraTest, TheFirstFivePlanesMatchTheScreenAndDepthRanges) {
  Camera camera;
  camera.eye = Vector3(2.0f, 3.0f, 8.0f);
  camera.target = Vector3(-1.0f, 0.5f, 0.0f);
  camera.farClip = 30.0f;
  camera.Update();
  for (const Vector4& plane : camera.frustumPlanes) {
    EXPECT_NEAR(vmath::Length(plane.GetXYZ()), 1.0f, 1e-5f);
  }
  // The planes written to a caller's array must match those Update stored.
  Vector4 planes[6];
  camera.UpdateFrustumPlanes(planes);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(planes[i].w, camera.frustumPlanes[i].w);

  int inside = 0;
  for (int ix = -8; ix <= 8; ++ix) {
    for (int iy = -8; iy <= 8; ++iy) {
      for (int iz = -10; iz <= 10; ++iz) {
        const Vector3 p(ix * 2.1f, iy * 1.7f, iz * 3.3f);
        const Vector4 s = camera.WorldToScreen(p);
        // The tests are the four screen edges and the far limit; w > 0 rules out points behind the
        // eye, whose divided x and y could look valid. No near limit is tested, so the loop below
        // leaves the sixth plane out.
        const bool onScreen = s.w > 0.0f && s.x >= 0.0f && s.x <= 1.0f && s.y >= 0.0f &&
                              s.y <= 1.0f && s.z >= 0.0f;
        bool byPlanes = true;
        for (int i = 0; i < 5; ++i) byPlanes = byPlanes && PlaneDistance(planes[i], p) >= 0.0f;
        EXPECT_EQ(byPlanes, onScreen) << p.x << " " << p.y << " " << p.z;
        inside += onScreen ? 1 : 0;
      }
    }
  }
  // Without enough points inside, the comparison could pass by finding every point outside both
  // ways.
  EXPECT_GT(inside, 50);
}

TEST(CameraTest, ScreenToWorldEndsAtTheViewDepthOfTheLength) {
  Camera camera;
  const vrx::collision::Line centre = camera.ScreenToWorld(0.5f, 0.5f, 5.0f);
  ExpectNear(centre.start, Vector3(0.0f, 0.0f, 10.0f));
  ExpectNear(centre.end, Vector3(0.0f, 0.0f, 5.0f));

  camera.eye = Vector3(4.0f, 2.0f, -3.0f);
  camera.target = Vector3(0.0f, 1.0f, 1.0f);
  camera.roll = 0.3f;
  camera.Update();
  // For a corner the end lies at depth 7 along the view axis, so its straight distance from the
  // eye is greater than 7.
  const vrx::collision::Line corner = camera.ScreenToWorld(1.0f, 0.0f, 7.0f);
  ExpectNear(corner.start, camera.eye);
  const Vector4 back = camera.WorldToScreen(corner.end);
  EXPECT_NEAR(back.x, 1.0f, 1e-4f);
  EXPECT_NEAR(back.y, 0.0f, 1e-4f);
  EXPECT_NEAR(back.w, 7.0f, 1e-4f);  // view depth, not distance
}

TEST(CameraTest, APointInTheEyePlaneIsNotDivided) {
  const Camera camera;
  const Vector4 s = camera.WorldToScreen(Vector3(1.0f, 0.0f, 10.0f));
  EXPECT_EQ(s.w, 0.0f);
  // At depth 0 x is scaled but not divided: e is about 2.4142, so x is 2.4142 / 1.7778 * 0.5 +
  // 0.5, about 1.179.
  const float e = 1.0f / std::tan(camera.fov / 2.0f);
  EXPECT_NEAR(s.x, e / camera.aspect * 0.5f + 0.5f, 1e-5f);
  EXPECT_NEAR(s.y, 0.5f, 1e-6f);
  const Vector4 same = Camera::ProjectPoint(camera.projection, camera.view, Vector3(1.0f, 0.0f, 10.0f));
  EXPECT_EQ(same.x, s.x);
}

TEST(CameraTest, CopyTakesEveryFieldAndIgnoresNull) {
  Camera source;
  source.eye = Vector3(1.0f, 2.0f, 3.0f);
  source.fov = 1.0f;
  source.roll = 0.5f;
  source.farClip = 77.0f;
  source.Update();
  Camera copy;
  copy.Copy(&source);
  ExpectNear(copy.eye, source.eye);
  ExpectNear(copy.axisX, source.axisX);
  EXPECT_EQ(copy.fov, 1.0f);
  EXPECT_EQ(copy.roll, 0.5f);
  EXPECT_EQ(copy.farClip, 77.0f);
  // The copy never calls Update, so equal planes and matrices show that derived values are copied
  // along with the settings.
  EXPECT_EQ(copy.frustumPlanes[3].w, source.frustumPlanes[3].w);
  EXPECT_EQ(copy.viewProjection.col[3].z, source.viewProjection.col[3].z);
  copy.Copy(nullptr);
  EXPECT_EQ(copy.farClip, 77.0f);
}

}  // namespace

}  // namespace camera_test
