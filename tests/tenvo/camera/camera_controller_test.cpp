// The camera controller over one camera record: the orbit eye and its rotation order, angle turns
// past half a circle, tween starts and rest, the collision push and its easing back, recorded
// paths (splines, the short way round, keys sharing a time), the saved-state stack and the
// messages of refused values.
#include "camera/camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camera/camera_field_link.h"
#include "tenvo/support/field/camera_fixture.h"
#include "core/math/vrx_math.h"
#include "support/output_capture.h"

namespace camera_controller_test {
namespace {

using tenvo::camera::CameraData;
using tenvo::camera::Controller;
using vmath::Vector3;

constexpr float kPi = vrx::kPi;
// One frame at 60 steps a second. The collision tests step by this amount, and the easing they
// expect is a fixed share per Update call.
constexpr float kFrame = 1.0f / 60.0f;

// Compares component by component with an absolute tolerance, so expected zeros such as the sine
// of a half turn still pass.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Each test gets a fresh map, record and controller. The untouched record looks at the origin from
// 5 units away, so an unrotated orbit puts the eye at (0, 0, -5), and many expectations start from
// there. The record is declared before the controller that points at it, so it is destroyed after
// it.
class CameraControllerTest : public ::testing::Test {
 protected:
  // The controller writes its results through this pointer, which is why the tests read eye, up,
  // distance and fov from data_.
  void SetUp() override { controller_.data = &data_; }

  camera_test::WallMap map_;
  CameraData data_;
  Controller controller_;
};

// The eye is the look-at point plus the rotated offset (0, 0, -distance). With the point at (1, 2,
// 3) and distance 4, no rotation gives z = 3 - 4 = -1 and a half turn of yaw gives 3 + 4 = 7. Roll
// leaves the eye where it is and only turns the up vector.
TEST_F(CameraControllerTest, TheOrbitEyeSitsBehindTheLookAtPointAlongTheRotation) {
  struct Case {
    Vector3 angles;
    Vector3 eye;
    Vector3 up;
  };
  // Sine and cosine of 45 degrees. In the pitched case the offset (0, 0, -4) first becomes (0, 4s,
  // -4s), and the quarter yaw then swings it to (-4s, 4s, 0), so the eye lands near (-1.83, 4.83,
  // 3).
  const float s = std::sqrt(0.5f);
  const Case cases[] = {
      {Vector3(0.0f), Vector3(1.0f, 2.0f, -1.0f), Vector3(0.0f, 1.0f, 0.0f)},
      {Vector3(0.0f, kPi, 0.0f), Vector3(1.0f, 2.0f, 7.0f), Vector3(0.0f, 1.0f, 0.0f)},
      // Yaw applies after pitch: a pitch down then a quarter turn keeps the eye above, to the side.
      {Vector3(kPi / 4.0f, kPi / 2.0f, 0.0f), Vector3(1.0f - 4.0f * s, 2.0f + 4.0f * s, 3.0f), Vector3(s, s, 0.0f)},
      {Vector3(0.0f, 0.0f, kPi / 2.0f), Vector3(1.0f, 2.0f, -1.0f), Vector3(-1.0f, 0.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angles.x << " " << c.angles.y << " " << c.angles.z);
    // A duration of 0 sets a value at once, so the previous case leaves nothing behind. The eye
    // and up vector are only compared after the Update that derives them.
    controller_.MoveTo(Vector3(1.0f, 2.0f, 3.0f), 0.0f, 0);
    controller_.SetDistance(4.0f, 0.0f, 0);
    controller_.Rotate(c.angles, 0.0f, 0);
    controller_.Update(0.0f);
    ExpectNear(data_.eye.current, c.eye);
    ExpectNear(data_.up.current, c.up);
    // The same angles, a whole turn apart at most.
    const Vector3 turned = controller_.GetEulerAngles() - c.angles;
    // std::remainder brings each difference into the range from -pi to pi, so a yaw read back as
    // -pi instead of pi differs by 2 pi and counts as 0.
    ExpectNear(Vector3(std::remainder(turned.x, 2.0f * kPi), std::remainder(turned.y, 2.0f * kPi),
                       std::remainder(turned.z, 2.0f * kPi)),
               Vector3(0.0f));
  }
}

// The start and end orientations of a full circle are the same, so a turn tweened between
// orientations would not move. The angle itself has to run from 0 to 2 pi for the eye to go round.
TEST_F(CameraControllerTest, RotateByTurnsAFullCircleThroughTheAngleTweens) {
  controller_.RotateBy(0.0f, 2.0f * kPi, 0.0f, 2.0f, 0);
  EXPECT_FALSE(controller_.IsTweenFinished(Controller::kPartRotation));
  // Four steps of 0.5 s in a linear 2 s turn give a quarter circle each, so the eye passes -x, +z
  // and +x before it returns to -z.
  const Vector3 eyes[] = {Vector3(-5.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 5.0f), Vector3(5.0f, 0.0f, 0.0f),
                          Vector3(0.0f, 0.0f, -5.0f)};
  for (const Vector3& eye : eyes) {
    controller_.Update(0.5f);
    ExpectNear(data_.eye.current, eye);
  }
  // The finished yaw stays at 2 pi and is not wrapped back to 0.
  EXPECT_NEAR(controller_.yawAngle.current, 2.0f * kPi, 1e-5f);
  EXPECT_TRUE(controller_.IsTweenFinished(Controller::kPartRotation));
}

TEST_F(CameraControllerTest, TweensStartFromTheCurrentValueAndReportRest) {
  // A zero duration puts the value in place whatever the easing, and the part reports rest without
  // an Update.
  controller_.SetDistance(3.0f, 0.0f, 2);
  EXPECT_FLOAT_EQ(data_.distance.current, 3.0f);
  EXPECT_TRUE(controller_.IsTweenFinished(Controller::kPartDistance));

  // kKeepEasing leaves the tween's easing as it was instead of choosing a new one.
  controller_.SetDistance(7.0f, 1.0f, vrx::kKeepEasing);
  EXPECT_EQ(data_.distance.easing, vrx::kEasingQuadraticOut);
  EXPECT_FALSE(controller_.IsTweenFinished(Controller::kPartDistance));
  controller_.Update(0.5f);
  // Quadratic out at half time has covered 1 - 0.5 * 0.5 = 0.75 of the way, so 3 to 7 stands at 6.
  EXPECT_FLOAT_EQ(data_.distance.current, 3.0f + 4.0f * 0.75f);

  // A lone yaw turn leaves pitch and roll at rest, so the rotation counts as finished.
  controller_.RotateYawTo(vmath::Quat::RotationY(1.0f), 1.0f, 0);
  EXPECT_TRUE(controller_.IsTweenFinished(Controller::kPartRotation));
  controller_.Rotate(Vector3(0.1f, 0.2f, 0.3f), 1.0f, 0);
  EXPECT_FALSE(controller_.IsTweenFinished(Controller::kPartRotation));
  // With several parts in the mask, one that still moves makes the whole answer false, even though
  // the fov is at rest.
  EXPECT_FALSE(controller_.IsTweenFinished(Controller::kPartRotation | Controller::kPartFov));
  EXPECT_TRUE(controller_.IsTweenFinished(Controller::kPartFov | Controller::kPartEye | Controller::kPartLookAt));

  controller_.ResetTweens();
  EXPECT_TRUE(controller_.IsTweenFinished(Controller::kPartRotation | Controller::kPartDistance));
  // Resetting stops a tween where it stands: the distance had reached 6 on its way to 7, and 6
  // becomes its target.
  EXPECT_FLOAT_EQ(data_.distance.target, 6.0f);
}

TEST_F(CameraControllerTest, FreeModeEasesTheEyeThatOrbitModePlacesEachFrame) {
  // In orbit mode this eye does not last: the next Update places it again from look-at point,
  // rotation and distance.
  controller_.MoveEyeTo(Vector3(9.0f, 0.0f, 0.0f), 0.0f, 0);
  controller_.Update(0.0f);
  ExpectNear(data_.eye.current, Vector3(0.0f, 0.0f, -5.0f));

  // The roll tilts the up vector first, so the check after SetMode shows that entering free mode
  // sets it upright again.
  controller_.Rotate(Vector3(0.0f, 0.0f, 1.0f), 0.0f, 0);
  controller_.Update(0.0f);
  controller_.SetMode(CameraData::kModeFree);
  ExpectNear(data_.up.current, Vector3(0.0f, 1.0f, 0.0f));
  controller_.MoveEyeTo(Vector3(9.0f, 0.0f, 0.0f), 1.0f, 0);
  controller_.Update(0.5f);
  // Halfway from the last orbit eye (0, 0, -5) to (9, 0, 0): free mode starts from where the orbit
  // left the eye.
  ExpectNear(data_.eye.current, Vector3(4.5f, 0.0f, -2.5f));

  controller_.Reset();
  EXPECT_EQ(data_.mode, CameraData::kModeOrbit);
}

TEST_F(CameraControllerTest, CollisionPushesInAtOnceAndEasesBackOut) {
  data_.collision = true;
  controller_.Update(kFrame);
  // With nothing in the way the collision distance equals the full orbit distance.
  EXPECT_FLOAT_EQ(controller_.collisionDistance, 5.0f);

  // The wall is centred 3 units behind the look-at point, across the line to the eye, so the
  // pushed distance must come out below 3. The test gives it a range, not an exact stop.
  map_.AddWall(Vector3(0.0f, 0.0f, -3.0f), Vector3(4.0f, 4.0f, 0.5f));
  controller_.Update(kFrame);
  EXPECT_TRUE(controller_.collisionActive);
  const float pushed = controller_.collisionDistance;
  EXPECT_GT(pushed, 2.0f);
  EXPECT_LT(pushed, 2.8f);
  ExpectNear(data_.eye.current, Vector3(0.0f, 0.0f, -pushed));

  map_.blocking = false;  // the way is clear again
  float previous = pushed;
  int frames = 0;
  // The frame limit ends the loop if the easing never settles, so a failure shows in the checks
  // below instead of hanging the run.
  while (controller_.collisionActive && frames < 1000) {
    controller_.Update(kFrame);
    // Each frame keeps nine tenths of the remaining gap. From 2.5 the distance would go to 2.75,
    // then 2.975, and need about 75 frames to come within 0.001 of 5.
    const float expected = (previous - 5.0f) * 0.9f + 5.0f;
    ASSERT_NEAR(controller_.collisionDistance, expected, 1e-4f);
    previous = controller_.collisionDistance;
    ++frames;
  }
  EXPECT_FALSE(controller_.collisionActive);
  EXPECT_LE(std::fabs(previous - 5.0f), 0.001f);
  // Dividing by 0.9 gives the gap one frame earlier, which must still be too wide. It also shows
  // that the last frame does not snap to 5, since a gap of 0 would fail here.
  EXPECT_GT(std::fabs((previous - 5.0f) / 0.9f), 0.001f);  // it ended on the first frame within reach

  // A move at once ends the easing back.
  map_.blocking = true;
  // One blocked frame followed by a clear one brings the controller back into the middle of its
  // easing.
  controller_.Update(kFrame);
  map_.blocking = false;
  controller_.Update(kFrame);
  ASSERT_TRUE(controller_.collisionActive);
  controller_.MoveTo(Vector3(0.0f), 0.0f, 0);
  EXPECT_FALSE(controller_.collisionActive);
  controller_.Update(kFrame);
  // The eye is back at the full 5 units after one frame, where the easing would have covered only
  // a tenth of the gap.
  ExpectNear(data_.eye.current, Vector3(0.0f, 0.0f, -5.0f));
}

TEST_F(CameraControllerTest, WithoutAMapNothingBlocksTheCamera) {
  tenvo::camera::InstallFieldLink(nullptr);
  // Starts as true, so the check below passes only if the call itself clears it.
  bool hit = true;
  EXPECT_FLOAT_EQ(controller_.CalcCollisionDistance(data_, &hit, 0.01f), 5.0f);
  EXPECT_FALSE(hit);
}

// The wall blocks the straight view, and the first free yaw is a turn of pi / 8. At the wall's
// depth of 3 units that line runs 3 * tan(22.5 degrees) = 1.24 to the side, enough to pass this
// narrow wall.
TEST_F(CameraControllerTest, FindFreeYawTriesTheNearestTurnsFirst) {
  map_.AddWall(Vector3(0.0f, 0.0f, -3.0f), Vector3(1.0f, 4.0f, 0.5f));
  vmath::Quat yaw;
  controller_.FindFreeYaw(&yaw);
  const vmath::Quat expected = vmath::Quat::RotationY(kPi / 8.0f);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::fabs(vmath::Dot(yaw, expected)), 1.0f, 1e-5f);

  map_.blocking = false;
  controller_.RotateYawTo(vmath::Quat::RotationY(1.0f), 2.0f, 0);
  // No Update has run since the turn began, so the yaw found is the one the turn is heading for,
  // not the current one.
  controller_.FindFreeYaw(&yaw);
  EXPECT_NEAR(std::fabs(vmath::Dot(yaw, vmath::Quat::RotationY(1.0f))), 1.0f, 1e-5f);
}

TEST_F(CameraControllerTest, ANaturalSplinePathPlaysAndHoldsItsLastValue) {
  // Between BeginPath and StartPath the setters append keys instead of moving the camera. Their
  // duration is the time since the previous key, which puts these keys at 0, 1 and 2 s, and the
  // easing argument names the curve.
  controller_.BeginPath();
  controller_.MoveTo(Vector3(0.0f, 0.0f, 0.0f), 0.0f, tenvo::camera::kPathSpline);
  controller_.MoveTo(Vector3(1.0f, 0.0f, 0.0f), 1.0f, tenvo::camera::kPathSpline);
  controller_.MoveTo(Vector3(4.0f, 0.0f, 0.0f), 1.0f, tenvo::camera::kPathSpline);
  EXPECT_FLOAT_EQ(data_.lookAt.current.x, 0.0f);  // recording moves nothing
  controller_.StartPath();

  // The natural spline through (0, 0), (1, 1), (2, 4): S(x) = x + (x^3 - x) / 2 on the first span.
  const auto spline = [](float x) { return x + 0.5f * (x * x * x - x); };
  // Update evaluates the path before it advances the clock, so the first call shows time 0 and the
  // second shows 0.25 s.
  controller_.Update(0.25f);
  controller_.Update(0.25f);
  EXPECT_NEAR(data_.lookAt.current.x, spline(0.25f), 1e-5f);
  controller_.Update(0.25f);
  EXPECT_NEAR(data_.lookAt.current.x, spline(0.5f), 1e-5f);

  for (int i = 0; i < 6; ++i) controller_.Update(0.25f);  // evaluated up to 2.0 s
  EXPECT_FLOAT_EQ(data_.lookAt.current.x, 4.0f);
  Vector3 value(-1.0f);
  // Past the last key Evaluate returns false but still writes the last value. Playback goes by the
  // result, so it stops writing to the record.
  EXPECT_FALSE(controller_.lookAtPath.Evaluate(2.5f, &value));
  EXPECT_FLOAT_EQ(value.x, 4.0f);
  data_.lookAt.Set(Vector3(7.0f, 0.0f, 0.0f));
  controller_.Update(0.25f);  // 2.25 s: past the keys, the value is left alone
  EXPECT_FLOAT_EQ(data_.lookAt.current.x, 7.0f);

  // A direct move ends playback.
  controller_.MoveTo(Vector3(0.0f), 0.0f, 0);
  EXPECT_TRUE(controller_.lookAtPath.keys.IsEmpty());
}

TEST_F(CameraControllerTest, PathCurvesBetweenTwoKeys) {
  struct Case {
    int32_t kind;
    float expected;  // at a quarter of the way from 2 to 6
  };
  // The keys are 2 s apart, so 0.5 s is a quarter of the way. Quadratic in gives 2 + 4 * 0.0625 =
  // 2.25, and quadratic out covers 1 - 0.75 * 0.75 = 0.4375. The last two kinds both follow a
  // cosine, 0.5 - 0.5 * cos(pi / 4), which gives about 2.59.
  const Case cases[] = {
      {tenvo::camera::kPathLinear, 3.0f},
      {tenvo::camera::kPathQuadraticIn, 2.25f},
      {tenvo::camera::kPathQuadraticOut, 2.0f + 4.0f * 0.4375f},
      {tenvo::camera::kPathStep, 2.0f},
      {tenvo::camera::kPathHermite, 3.0f},
      {3, 2.0f + 4.0f * (0.5f - 0.5f * std::sqrt(0.5f))},
      {vrx::kKeepEasing, 2.0f + 4.0f * (0.5f - 0.5f * std::sqrt(0.5f))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    controller_.BeginPath();
    controller_.SetDistance(2.0f, 0.0f, 0);
    // The curve between two keys comes from the later one: the first key is recorded with 0 in
    // every case.
    controller_.SetDistance(6.0f, 2.0f, c.kind);
    controller_.StartPath();
    // Scalar paths use the same vector keys and keep their value in x.
    Vector3 value;
    ASSERT_TRUE(controller_.distancePath.Evaluate(0.5f, &value));
    EXPECT_NEAR(value.x, c.expected, 1e-5f);
  }
}

// Each angle is moved by whole turns to lie within half a circle of the previous key. Yaw from -3
// to 3 would travel 6 radians, so 3 is stored as 3 - 2 pi, about -3.28. Roll from 0 to -3 is
// already short and stays.
TEST_F(CameraControllerTest, RecordedAnglesTurnTheShortWay) {
  controller_.BeginPath();
  controller_.Rotate(Vector3(0.0f, -3.0f, 0.0f), 0.0f, 0);
  controller_.Rotate(Vector3(0.5f, 3.0f, -3.0f), 1.0f, 0);
  controller_.Rotate(Vector3(0.0f, 0.0f, 3.0f), 1.0f, 0);
  const auto& keys = controller_.rotationPath.keys;
  ASSERT_EQ(keys.GetCount(), 3u);
  EXPECT_FLOAT_EQ(keys[1].value.x, 0.5f);
  EXPECT_FLOAT_EQ(keys[1].value.y, 3.0f - 2.0f * kPi);
  EXPECT_FLOAT_EQ(keys[1].value.z, -3.0f);
  EXPECT_FLOAT_EQ(keys[2].value.z, 3.0f - 2.0f * kPi);
  EXPECT_FLOAT_EQ(keys[2].time, 2.0f);
}

TEST_F(CameraControllerTest, KeysThatShareATimeGiveFiniteValues) {
  for (const int32_t kind : {tenvo::camera::kPathHermite, tenvo::camera::kPathSpline}) {
    SCOPED_TRACE(kind);
    // BeginPath drops the keys of the previous pass, otherwise the count of 5 below would fail for
    // the second kind.
    controller_.BeginPath();
    controller_.MoveTo(Vector3(0.0f), 0.0f, kind);
    controller_.MoveTo(Vector3(1.0f), 2.0f, kind);
    // A negative duration rewrites the last key and appends one at the same time, so the second
    // key's neighbours end up sharing a time.
    controller_.MoveTo(Vector3(2.0f), -1.0f, kind);
    // The last key stood at 1 s with value 2. It becomes 0 s with value 3, and a copy is appended,
    // which leaves the second key between two keys at time 0. A slope taken across those two would
    // divide by zero.
    controller_.MoveTo(Vector3(3.0f), -1.0f, kind);
    controller_.MoveTo(Vector3(4.0f), 1.0f, kind);
    const auto& keys = controller_.lookAtPath.keys;
    ASSERT_EQ(keys.GetCount(), 5u);
    const float times[] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    const float values[] = {0.0f, 2.0f, 3.0f, 3.0f, 4.0f};
    for (uint32_t i = 0; i < 5; ++i) {
      EXPECT_FLOAT_EQ(keys[i].time, times[i]) << i;
      EXPECT_FLOAT_EQ(keys[i].value.x, values[i]) << i;
    }
    controller_.StartPath();
    for (float t = 0.0f; t <= 1.5f; t += 0.125f) {
      Vector3 value;
      // The result is ignored on purpose, because the loop runs past the last key at 1 s and only
      // the written value matters.
      controller_.lookAtPath.Evaluate(t, &value);
      EXPECT_TRUE(std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z)) << t;
    }
  }
}

TEST_F(CameraControllerTest, ZeroAndBrokenDistancesAreReplaced) {
  test::OutputCapture capture;
  controller_.SetDistance(0.0f, 0.0f, 0);
  EXPECT_FLOAT_EQ(data_.distance.current, 0.01f);
  EXPECT_NE(capture.Debugger().find("カメラ距離に0を入れてはいけません！nan発生の原因になります！"), std::string::npos);

  capture.Clear();
  // Writing to the record directly goes round the check in SetDistance, so it is Update that has
  // to catch the value and put 1 in its place before the eye is derived.
  data_.distance.Set(std::nanf(""));
  controller_.Update(kFrame);
  EXPECT_FLOAT_EQ(data_.distance.current, 1.0f);
  ExpectNear(data_.eye.current, Vector3(0.0f, 0.0f, -1.0f));
  EXPECT_NE(capture.Debugger().find("camera data distance is nan"), std::string::npos);
}

TEST_F(CameraControllerTest, TheStateStackRestoresWhatItIsAsked) {
  test::OutputCapture capture;
  // Popping an empty stack only reports a message, so callers need no check of their own.
  controller_.PopState(0x1F, 0.0f, 0);
  EXPECT_NE(capture.Debugger().find("カメラ状態がスタックされていません"), std::string::npos);

  map_.hasFov = true;
  map_.fov = 0.9f;
  data_.collision = true;
  controller_.MoveTo(Vector3(1.0f, 0.0f, 0.0f), 0.0f, 0);
  controller_.SetFov(0.5f, 0.0f, 0);
  controller_.PushState();  // the bottom state takes the map's fov
  controller_.SetFov(0.6f, 0.0f, 0);
  controller_.PushState();  // later ones keep their own
  EXPECT_FLOAT_EQ(controller_.states[0].fov.current, 0.9f);
  EXPECT_FLOAT_EQ(controller_.states[1].fov.current, 0.6f);

  // Switched off so that the pop below has something to restore.
  data_.collision = false;
  controller_.MoveTo(Vector3(5.0f, 0.0f, 0.0f), 0.0f, 0);
  controller_.SetFov(1.2f, 0.0f, 0);
  // The pop removes its entry even when the mask selects no part, and the collision switch comes
  // back regardless of the mask.
  controller_.PopState(0, 0.0f, 0);  // only the collision switch comes back
  EXPECT_TRUE(data_.collision);
  EXPECT_FLOAT_EQ(data_.fov.current, 1.2f);
  EXPECT_FLOAT_EQ(data_.lookAt.current.x, 5.0f);
  ASSERT_EQ(controller_.states.GetCount(), 1u);

  // This takes the bottom state, so the fov goes to the map's 0.9 and not to the 0.5 set before
  // the push. The selected parts are tweened over the given second.
  controller_.PopState(Controller::kPartFov | Controller::kPartLookAt, 1.0f, 0);
  controller_.Update(1.0f);
  EXPECT_FLOAT_EQ(data_.fov.current, 0.9f);
  EXPECT_FLOAT_EQ(data_.lookAt.current.x, 1.0f);
  EXPECT_TRUE(controller_.states.IsEmpty());
}

}  // namespace
}  // namespace camera_controller_test
