// The camera commands on a loaded map: which controller a selector reaches, waits that end with
// the camera's tweens (and with a screen that goes away), the shake and camera slots, turns toward
// charas and their points, the field camera's fit framing, node following and recorded paths.
#include "script/staging/script_command_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_manager.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "tenvo/support/staging_command_fixture.h"

namespace script_command_camera_test {
namespace {

using tenvo::camera::Controller;
using tenvo::script::Thread;
using vmath::Vector3;
using vrx::script::Value;

// The fixture's own Start adds this group, so its calls begin with the command index. Result still
// takes the group explicitly.
constexpr uint32_t kCameraGroup = 2;

// Gives each test two cameras to aim at: the current one in cameras_, chosen by the selector -1,
// and off-screen slot 0, chosen by 0. The selector is the last argument of the commands that take
// one. Durations of 0 apply at once, so most checks need no Update.
class CameraCommandTest : public staging_test::StagingCommandFixture {
 protected:
  void SetUp() override {
    StagingCommandFixture::SetUp();
    offScreen_ = std::make_unique<tenvo::graphics::OffScreenRenderer>();
    tenvo::graphics::OffScreenRenderer::SetInstance(offScreen_.get());
    // Any free slot is asked for, yet the answer must be 0, because Screen0 and the selector "0"
    // both name that slot. A failure here also leaves SetUp before the camera is changed.
    ASSERT_EQ(offScreen_->CreateScreen(64, 64, tenvo::graphics::OffScreenRenderer::kAnySlot), 0);
    // The event camera is current: a plain controller that nothing else moves.
    cameras_.ChangeCamera(1);
  }
  void TearDown() override {
    // The static pointer is cleared before the renderer is destroyed, so nothing can reach it
    // through the instance while the base fixture tears down.
    tenvo::graphics::OffScreenRenderer::SetInstance(nullptr);
    offScreen_.reset();
    StagingCommandFixture::TearDown();
  }

  // Hides the base version, which takes the group first. A command of another group has to be
  // started through StagingCommandFixture::Start.
  Thread* Start(uint32_t index, const std::vector<std::string>& arguments, tenvo::chara::Actor* owner = nullptr) {
    return StagingCommandFixture::Start(kCameraGroup, index, arguments, owner);
  }
  // Looks the slot up on each call, so after a command that switches cameras it returns the new
  // one. A pointer kept from before the switch still means the old camera.
  Controller* Current() { return cameras_.controllers[cameras_.currentSlot]; }
  Controller* Screen0() { return offScreen_->GetCameraController(0); }
  static void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
  }

  std::unique_ptr<tenvo::graphics::OffScreenRenderer> offScreen_;
};

TEST_F(CameraCommandTest, SelectorsReachTheCurrentCameraOrAScreenInUseAndNothingElse) {
  ASSERT_NE(Screen0(), nullptr);
  // `current` and `screen0` say which of the two cameras takes the new look-at x. With both false
  // the command must leave both alone.
  struct Case {
    std::vector<std::string> selector;
    bool current;
    bool screen0;
  };
  const Case cases[] = {
      {{}, false, true},  // a missing selector is screen 0, not the current camera
      {{"0"}, false, true},
      {{"-1"}, true, false},
      {{"8"}, false, false},
      {{"-2"}, false, false},
      {{"3"}, false, false},  // not in use
  };
  // Raised by one for each case, so a value left by an earlier case cannot pass for a new one. The
  // case "-1" is the third and therefore writes 3.
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector.empty() ? "none" : c.selector[0]);
    x += 1.0f;
    // Earlier cases have moved both cameras, so the value to compare an untouched one with is read
    // afresh each time.
    const float currentBefore = Current()->data->lookAt.current.x;
    const float screenBefore = Screen0()->data->lookAt.current.x;
    std::vector<std::string> arguments = {std::to_string(x), "0.0", "0.0", "0", "0"};
    // An empty selector adds nothing, so the command really runs with one argument fewer.
    arguments.insert(arguments.end(), c.selector.begin(), c.selector.end());
    Start(0, arguments);
    EXPECT_FLOAT_EQ(Current()->data->lookAt.current.x, c.current ? x : currentBefore);
    EXPECT_FLOAT_EQ(Screen0()->data->lookAt.current.x, c.screen0 ? x : screenBefore);
  }

  // The clips belong to screens only.
  const vrx::Camera& camera = *offScreen_->GetImpl().GetCamera(0);
  // A near clip of 0 has to end at 0.1. The next call offers 0.5, a usable value, to the current
  // camera, and the screen must still show 0.1.
  Start(8, {"0", "0"});
  EXPECT_FLOAT_EQ(camera.nearClip, 0.1f);
  Start(8, {"0.5", "-1"});
  EXPECT_FLOAT_EQ(camera.nearClip, 0.1f);
  Start(9, {"300", "0"});
  EXPECT_FLOAT_EQ(camera.farClip, 300.0f);
  // The screen keeps the 300 it was just given, since -1 names the current camera and not the
  // screen.
  Start(9, {"20", "-1"});
  EXPECT_FLOAT_EQ(camera.farClip, 300.0f);
}

TEST_F(CameraCommandTest, WaitHoldsTheThreadUntilTheChosenPartsRest) {
  // Starts a look-at move of one second, so that part 1 has something to wait for in the calls
  // below.
  Start(0, {"1.0", "2.0", "3.0", "1.0", "0", "-1"});
  // Parts 0, bits above 16 and a screen not in use end at once.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"0", "-1"}, {"32", "-1"}, {"1", "3"}}) {
    const Thread* thread = Start(5, arguments);
    EXPECT_FALSE(Waiting(thread));
    EXPECT_TRUE(WentOn(thread));
  }
  // Part 1 is the look-at, the same camera and selector as the move above.
  Thread* thread = Start(5, {"1", "-1"});
  EXPECT_TRUE(Waiting(thread));
  // Two steps of 0.5 make up the move's one second. Run(0.0f) passes no time and merely lets the
  // thread check its wait again, so the camera's own Update is what ends it.
  Current()->Update(0.5f);
  thread->Run(0.0f);
  EXPECT_TRUE(Waiting(thread));
  Current()->Update(0.5f);
  thread->Run(0.0f);
  EXPECT_FALSE(Waiting(thread));
  EXPECT_TRUE(WentOn(thread));
  ExpectNear(Current()->data->lookAt.current, Vector3(1.0f, 2.0f, 3.0f));

  // A screen that stops being used ends the wait on it.
  Start(3, {"9.0", "1.0", "0", "0"});
  // Part 8 is the distance, which the command before set moving over one second on screen 0.
  thread = Start(5, {"8", "0"});
  EXPECT_TRUE(Waiting(thread));
  // The distance tween is not updated in between and is still under way, so the release alone must
  // end the wait. Otherwise the script would hang on a screen that no longer moves.
  offScreen_->ReleaseAllScreens();
  thread->Run(0.0f);
  EXPECT_FALSE(Waiting(thread));
  EXPECT_TRUE(WentOn(thread));
}

TEST_F(CameraCommandTest, TheRotationRestsOnceOneAxisAndOneAngleTurnHaveEnded) {
  // Between them the two commands set both kinds of turn running for one second, those in the
  // camera data and the angle turns such as rollAngle. Part 4 of the wait covers both.
  Start(2, {"10", "20", "30", "1.0", "0", "-1"});
  Start(12, {"10", "20", "30", "1.0", "0", "-1"});
  Thread* thread = Start(5, {"4", "-1"});
  EXPECT_TRUE(Waiting(thread));
  // Ends this one turn by hand. An Update would advance all of them together and could not show
  // which ones the wait depends on.
  Current()->data->yaw.elapsed = Current()->data->yaw.duration;
  thread->Run(0.0f);
  EXPECT_TRUE(Waiting(thread));  // the angle turns still all run
  // One turn of each kind has now ended and the others still run, which is enough for the wait to
  // let go.
  Current()->rollAngle.elapsed = Current()->rollAngle.duration;
  thread->Run(0.0f);
  EXPECT_FALSE(Waiting(thread));
}

TEST_F(CameraCommandTest, ShakesFillTheirSlotAndSlotsSwitchTheCamera) {
  // The three times 0.2, 0.5 and 0.3 are fade-in, hold and fade-out and add up to the duration of
  // 1.0. The last argument is the shake slot.
  Start(23, {"1", "2", "10", "0.2", "0.5", "0.3", "0", "0", "1"});
  const vrx::ShakeGenerator& shake = cameras_.shakes[1];
  EXPECT_FLOAT_EQ(shake.duration, 1.0f);
  // One thirtieth of a second.
  EXPECT_FLOAT_EQ(shake.period, 0.033333335f);
  EXPECT_FLOAT_EQ(shake.fadeIn, 0.2f);
  EXPECT_FLOAT_EQ(shake.fadeOut, 0.3f);
  // The first two amplitudes go through as given and the third entry stays 0. The fourth is the 10
  // of the arguments turned from degrees into radians.
  const float amplitudes[4] = {1.0f, 2.0f, 0.0f, 0.17453292f};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(shake.amplitude[i], amplitudes[i]);
  Start(23, {"1", "2", "10", "0.2", "0.5", "0.3", "0", "0", "2"});
  // The slot argument 2 must not fall back to slot 0, which no command has used so far.
  EXPECT_FALSE(cameras_.shakes[0].IsActive());

  Start(47, {"2"});
  EXPECT_EQ(cameras_.currentSlot, 1u);
  // A slot can be given by name as well as by number. Going to slot 0 here also means that the
  // check after the next command cannot pass by the slot merely staying at 1.
  Start(47, {"\"field\""});
  EXPECT_EQ(cameras_.currentSlot, 0u);
  Start(47, {"1"});
  EXPECT_EQ(cameras_.currentSlot, 1u);
}

TEST_F(CameraCommandTest, DistanceAndPitchQueriesAndAClampedDistance) {
  Start(3, {"5.0", "0", "0", "-1"});
  EXPECT_FLOAT_EQ(Result(kCameraGroup, 42, {"-1"}).GetFloat(), 5.0f);
  // Drops what the earlier commands wrote, so the message below can only come from the clamped
  // distance.
  ClearLog();
  Start(13, {"-10.0", "0", "0", "-1"});
  // A change of -10 would take the distance of 5 below zero. It stops at 0.01 instead, since a
  // distance of 0 leads to nan, as the logged message says.
  EXPECT_FLOAT_EQ(Current()->data->distance.current, 0.01f);
  EXPECT_TRUE(Logged("カメラ距離に0を入れてはいけません！nan発生の原因になります！"));

  Start(7, {"30", "0", "0", "-1"});
  // The pitch goes in and comes out in degrees, and the tolerance leaves room for the conversion
  // in between.
  EXPECT_NEAR(Result(kCameraGroup, 43, {"-1"}).GetFloat(), 30.0f, 1e-3f);
  // A screen not in use answers nothing.
  EXPECT_EQ(Result(kCameraGroup, 43, {"5"}).GetInt(), kUnset);
}

TEST_F(CameraCommandTest, TurnsFollowTheCharaYawAndTheCharaPoint) {
  tenvo::chara::Actor* chara = MakeCharas({{5, tenvo::chara::kCharaKindNpc, Vector3(0.0f, 0.0f, 4.0f)}})[0];
  ASSERT_NE(chara, nullptr);
  // Written straight into the transform, so RefreshTransform has to follow before a command reads
  // the chara's heading.
  chara->GetTransform()->rotation = vmath::Quat::RotationY(-vrx::kPi / 2.0f);  // facing -x
  chara->RefreshTransform();

  // The chara's yaw is taken in [0, 2pi): a recorded key shows the angle itself.
  Start(17, {"5", "0", "10", "0", "0", "0", "-1"});
  // The chara's -90 degrees count as 270, and with the 10 added the turn goes to 280 degrees, or
  // 4.886922. The quaternion shows the difference too: for -80 degrees its y would have the
  // opposite sign.
  EXPECT_NEAR(Current()->data->yaw.target.y, vmath::Quat::RotationY(4.886922f).y, 1e-5f);
  // While a path is being recorded, the turn becomes a key instead of moving the camera. The key
  // holds angles and not a quaternion, so the 280 degrees can be read directly.
  Start(39, {"-1"});
  Start(17, {"5", "0", "10", "0", "0", "0", "-1"});
  ASSERT_EQ(Current()->rotationPath.keys.GetCount(), 1u);
  EXPECT_NEAR(Current()->rotationPath.keys[0].value.y, 4.886922f, 1e-5f);
  Start(40, {"-1"});

  // A point straight above the focus keeps the yaw and looks up.
  Start(2, {"0", "40", "0", "0", "0", "-1"});
  Start(0, {"0", "0", "4", "0", "0", "-1"});
  // The focus is at (0, 0, 4), where the chara stands, and the offset puts the point at (0, 3, 4).
  // There is no horizontal direction to take a heading from, so the 40 degrees set before must
  // survive.
  Start(46, {"5", "0", "3", "0", "0", "0", "0", "0", "-1"});
  const Vector3 above = Current()->GetEulerAngles();
  EXPECT_TRUE(std::isfinite(above.x) && std::isfinite(above.y) && std::isfinite(above.z));
  EXPECT_NEAR(above.y, 40.0f * vrx::kDegreesToRadians, 1e-4f);
  // Only the size of a quarter turn is checked, not its sign.
  EXPECT_NEAR(std::fabs(above.x), vrx::kPi / 2.0f, 1e-3f);

  // A point ahead on the level: pitch 0 and the heading toward it; on the focus nothing changes.
  Start(0, {"0", "0", "0", "0", "0", "-1"});
  Start(46, {"5", "0", "0", "0", "0", "0", "0", "0", "-1"});
  EXPECT_NEAR(Current()->GetEulerAngles().x, 0.0f, 1e-4f);
  EXPECT_NEAR(Current()->GetEulerAngles().y, 0.0f, 1e-4f);
  // Moves the focus onto the chara's point, so the direction between them has length zero. The
  // angles of 5 and 6 degrees set next have to come through the turn unchanged.
  Start(0, {"0", "0", "4", "0", "0", "-1"});
  Start(2, {"5", "6", "0", "0", "0", "-1"});
  Start(46, {"5", "0", "0", "0", "0", "0", "0", "0", "-1"});
  EXPECT_NEAR(Current()->GetEulerAngles().y, 6.0f * vrx::kDegreesToRadians, 1e-4f);
}

TEST_F(CameraCommandTest, CharaAnchorsTakeTheNodeOrFallBackToTheOrigin) {
  tenvo::chara::Actor* chara = MakeCharas({{5, tenvo::chara::kCharaKindNpc, Vector3(3.0f, 0.0f, 2.0f)}})[0];
  ASSERT_NE(chara, nullptr);
  chara->GetTransform()->rotation = vmath::Quat::RotationY(vrx::kPi / 2.0f);
  chara->RefreshTransform();
  Step();
  const vrx::DAGNode* head = chara->GetModelInstance()->GetRoot()->Find("Head");
  ASSERT_NE(head, nullptr);

  Start(15, {"5", "\"Head\"", "0", "1", "0", "0", "0", "-1"});
  ExpectNear(Current()->data->lookAt.current, vrx::PositionOf(head) + Vector3(0.0f, 1.0f, 0.0f));
  // Turned with the chara: +z in its frame is +x in the world.
  Start(16, {"5", "\"\"", "0", "0", "1", "0", "0", "-1"});
  // The chara stands at (3, 0, 2) and faces +x, so one unit along its own +z gives (4, 0, 2). The
  // empty name stands for the chara's own place.
  ExpectNear(Current()->data->lookAt.current, Vector3(4.0f, 0.0f, 2.0f));
  Start(30, {"5", "0", "2", "0", "0", "0", "-1"});
  // This command moves the eye, not the look-at: (3, 0, 2) raised by 2.
  ExpectNear(Current()->data->eye.current, Vector3(3.0f, 2.0f, 2.0f));
  // A node the model lacks leaves the origin plus the offset.
  Start(15, {"5", "\"NoSuchNode\"", "1", "2", "3", "0", "0", "-1"});
  // The world origin plus the offset, not the chara's position plus the offset, which would give
  // (4, 2, 5).
  ExpectNear(Current()->data->lookAt.current, Vector3(1.0f, 2.0f, 3.0f));
  // No such chara: nothing.
  Start(15, {"77", "\"\"", "9", "9", "9", "0", "0", "-1"});
  ExpectNear(Current()->data->lookAt.current, Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(CameraCommandTest, FollowingANodeNeedsTheNode) {
  tenvo::chara::Actor* chara = MakeCharas({{5, tenvo::chara::kCharaKindNpc, Vector3(3.0f, 0.0f, 2.0f)}})[0];
  ASSERT_NE(chara, nullptr);
  Start(32, {"5", "0", "1", "0", "\"\"", "-1"});
  EXPECT_EQ(Current()->followActor, chara);
  // An empty node name follows the root of the chara's model.
  EXPECT_EQ(Current()->followNode, chara->GetModelInstance()->GetRoot());
  ExpectNear(Current()->followOffset.current, Vector3(0.0f, 1.0f, 0.0f));
  // A refused follow leaves the running one as it was, offset included. The check below still
  // finds the current y at 1 and not at the 0 passed here.
  Start(32, {"5", "0", "0", "0", "\"NoSuchNode\"", "-1"});
  EXPECT_EQ(Current()->followNode, chara->GetModelInstance()->GetRoot());
  // The new offset is eased over one second. Without an Update only the target has changed.
  Start(34, {"0", "3", "0", "1.0", "0", "-1"});
  EXPECT_FLOAT_EQ(Current()->followOffset.target.y, 3.0f);
  EXPECT_FLOAT_EQ(Current()->followOffset.current.y, 1.0f);
  Start(33, {"-1"});
  EXPECT_EQ(Current()->followActor, nullptr);
}

TEST_F(CameraCommandTest, EndFitModesKeepOrClearTheFraming) {
  // These commands work on the field map's own camera, not on the current event camera that the
  // other tests read.
  tenvo::fieldmap::CameraController& field = Field().fieldCamera;
  tenvo::chara::Actor* chara = MakeCharas({{5, tenvo::chara::kCharaKindNpc, Vector3(3.0f, 0.0f, 2.0f)}})[0];
  ASSERT_NE(chara, nullptr);
  using Fit = tenvo::fieldmap::CameraController;
  // `fitting` says whether a fit is running when the end command comes, and `mode` is that
  // command's argument. The last two fields are the target count and the fitting flag expected
  // afterwards.
  struct Case {
    bool fitting;
    int32_t mode;
    uint32_t targetsAfter;
    bool fittingAfter;
  };
  const Case cases[] = {
      {true, 1, 1, true},   // kept
      {false, 1, 0, false},  // cleared like mode 0
      {true, 2, 0, true},   // emptied, still fitting
      {true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The first case leaves both a target and the fitting flag behind. Without this reset the
    // following case would not start from a field camera at rest.
    field.StopFitTargets(Fit::kStopFitEnd);
    Start(19, {"5", "1.0"});
    ASSERT_EQ(field.fitTargetCount, 1u);
    // Command 19 merely registers the chara as a target. Fitting begins with command 20, which is
    // why the flag is checked before the end command runs.
    if (c.fitting) Start(20, {"1.0", "-1", "-1", "1"});
    EXPECT_EQ((field.controlFlags & Fit::kFitting) != 0, c.fitting);
    Start(18, {std::to_string(c.mode)});
    EXPECT_EQ(field.fitTargetCount, c.targetsAfter);
    EXPECT_EQ((field.controlFlags & Fit::kFitting) != 0, c.fittingAfter);
  }
  Start(19, {"5", "1.0"});
  // Takes out the single target added just before, named by its chara, without an end command.
  Start(37, {"5"});
  EXPECT_EQ(field.fitTargetCount, 0u);
}

TEST_F(CameraCommandTest, FieldCameraLightAndReturnCommandsReachTheField) {
  tenvo::fieldmap::CameraController& field = Field().fieldCamera;
  // Switched off and then on, so the test does not depend on the setting the field camera starts
  // with.
  Start(38, {"0"});
  EXPECT_FALSE(field.data->collision);
  Start(38, {"1"});
  EXPECT_TRUE(field.data->collision);
  Start(41, {"9", "1.0", "0"});
  // Eased over one second, so the value shows in the target while the current speed has yet to
  // move.
  EXPECT_FLOAT_EQ(field.followSpeed.target, 9.0f);
  Start(35, {"0"});
  EXPECT_TRUE(Field().playerLight.IsDisabled());
  Start(35, {"1"});
  EXPECT_FALSE(Field().playerLight.IsDisabled());
  Start(36, {"0.1", "0.2", "0.3", "2", "5", "0.5"});
  EXPECT_FLOAT_EQ(Field().playerLight.color.z, 0.3f);
  // The command passes three colour values, and the fourth component is filled in as 1.
  EXPECT_FLOAT_EQ(Field().playerLight.color.w, 1.0f);
  EXPECT_FLOAT_EQ(Field().playerLight.intensity, 2.0f);
  EXPECT_FLOAT_EQ(Field().playerLight.animatedRadius, 5.0f);
  EXPECT_FLOAT_EQ(Field().playerLight.attenuation, 0.5f);

  // The current camera eases from where it looks to the field camera's view, turned as asked.
  MakeCharas({{5, tenvo::chara::kCharaKindNpc, Vector3(3.0f, 0.0f, 2.0f)}});
  field.data->distance.Set(6.0f);
  // Taken before the return command runs, to have the field camera's look position to compare
  // with.
  const Vector3 look = field.CalcLookPos(0.0f);
  // Puts the look-at somewhere recognisable, so the start of the ease can be told from its target.
  Start(0, {"1", "1", "1", "0", "0", "-1"});
  Start(45, {"5", "10", "90", "1.0", "0", "-1"});
  ExpectNear(Current()->data->lookAt.start, Vector3(1.0f, 1.0f, 1.0f));
  ExpectNear(Current()->data->lookAt.target, look);
  // The distance comes from the field camera, while the 10 and 90 degrees of the command give
  // pitch and yaw.
  EXPECT_FLOAT_EQ(Current()->data->distance.target, 6.0f);
  EXPECT_NEAR(Current()->data->yaw.target.y, vmath::Quat::RotationY(vrx::kPi / 2.0f).y, 1e-5f);
  EXPECT_NEAR(Current()->data->pitch.target.x, vmath::Quat::RotationX(10.0f * vrx::kDegreesToRadians).x, 1e-5f);

  // Turned a quarter to the left, the camera's own +z is the world's +x.
  Start(2, {"0", "90", "0", "0", "0", "-1"});
  Start(0, {"0", "0", "0", "0", "0", "-1"});
  // The offset (0, 0, 2) is in the camera's own frame. With a yaw of 90 degrees it becomes (2, 0,
  // 0) in the world.
  Start(11, {"0", "0", "2", "0", "0", "-1"});
  ExpectNear(Current()->data->lookAt.current, Vector3(2.0f, 0.0f, 0.0f));
}

TEST_F(CameraCommandTest, ARecordedPathReachesItsLastKeyAfterItsTimes) {
  Start(39, {"-1"});
  Start(0, {"1", "0", "0", "1.0", "0", "-1"});
  // Each key brings its own time of one second, counted from the key before, so the path takes two
  // seconds in all.
  Start(0, {"1", "0", "5", "1.0", "0", "-1"});
  Start(40, {"-1"});
  // Four steps of 0.5 cover the two seconds exactly. Command 40 before the loop closes the
  // recording and sets the path going.
  for (int i = 0; i < 4; ++i) Current()->Update(0.5f);
  ExpectNear(Current()->data->lookAt.current, Vector3(1.0f, 0.0f, 5.0f));
}

TEST_F(CameraCommandTest, StatesPushAndPopOnTheCurrentCamera) {
  Start(3, {"4.0", "0", "0", "-1"});
  Start(24, {});
  Start(3, {"9.0", "0", "0", "-1"});
  // The pop has to bring back the pushed 4 over the 9 set since. No Update runs afterwards, so the
  // value must be in place at once.
  Start(25, {"8", "0", "0"});
  EXPECT_FLOAT_EQ(Current()->data->distance.current, 4.0f);
  // Popping consumes the saved state instead of leaving it for another pop.
  EXPECT_TRUE(Current()->states.IsEmpty());
}

}  // namespace
}  // namespace script_command_camera_test
