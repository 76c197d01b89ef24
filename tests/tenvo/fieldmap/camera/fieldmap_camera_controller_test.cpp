// The field camera on the bench map with a leader: option speeds, the map's distance and the pull
// in when looking up, time under fast-forward, the automatic turns and their delay, the camera
// reset, script turns, the side shift against a wall, the event offsets and the field state stack.
#include "fieldmap/camera/fieldmap_camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "chara/actor/chara_links.h"
#include "core/math/vrx_math.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"

namespace fieldmap_camera_controller_test {
namespace {

using field_bench::kFrame;
using tenvo::fieldmap::CameraController;
using tenvo::savedata::SystemSaveData;
using vmath::Quat;
using vmath::Vector3;

// Degrees to radians, so the expected speeds and angles below can be written in degrees.
constexpr float kDegree = vrx::kDegreesToRadians;

// The stubs' state is file-wide because the links take plain function pointers, which cannot reach
// the fixture. It outlives a test, so SetUp puts each value back.
float gSpeedFactor = 1.0f;
uint8_t gHeldKeys[4] = {};  // camera up, down, left, right
uint8_t gResetBits = 0;

float SpeedFactor() { return gSpeedFactor; }
// Serves the four direction keys as actions 20 to 23: action 23, camera right, reads gHeldKeys[3].
// The range check keeps other actions from indexing outside the array; they read as not held.
uint8_t ExtAction(int32_t action) { return action >= 20 && action <= 23 ? gHeldKeys[action - 20] : 0; }
// Action 7 is the camera reset; other actions read as unpressed. In the tests bit 1 starts a
// reset, while bit 4 stays set as long as the button is held down.
uint8_t Action(int32_t action) { return action == 7 ? gResetBits : 0; }

// The yaw angle of a rotation about y.
float YawOf(const Quat& yaw) {
  // Turns the forward axis +z and measures it in the xz plane, so facing +x gives a yaw of pi/2.
  // The result lies within -pi..pi: a turn past half a circle comes back with the other sign.
  const Vector3 f = vmath::Rotate(yaw, Vector3(0.0f, 0.0f, 1.0f));
  return std::atan2(f.x, f.z);
}

float PitchOf(const Quat& pitch) {
  // A positive rotation about x tips +z downwards, hence the minus: positive pitch looks down,
  // negative looks up. asin limits the reading to a quarter turn either way.
  const Vector3 f = vmath::Rotate(pitch, Vector3(0.0f, 0.0f, 1.0f));
  return std::asin(-f.y);
}

// Puts the field camera on the bench with stubbed buttons, game speed and option bytes, so that a
// test drives it only through those, the leader and the camera's own fields.
class FieldCameraTest : public field_bench::FieldBench {
 protected:
  // The bench comes up first. The option bytes are then written for each test, since tests change
  // them through Option: a pad yaw speed of 5, for instance, is the 160 degrees per second that
  // the turn tests count on.
  void SetUp() override {
    FieldBench::SetUp();
    gSpeedFactor = 1.0f;
    std::fill(std::begin(gHeldKeys), std::end(gHeldKeys), 0);
    gResetBits = 0;
    game_.gameSpeedFactor = &SpeedFactor;
    tenvo::chara::InstallGameLink(&game_);
    const tenvo::fieldmap::CameraInputLink link = {&Action, &ExtAction, nullptr};
    tenvo::fieldmap::InstallCameraInputLink(&link);
    save_ = tenvo::savedata::Manager::GetInstance();
    ASSERT_NE(save_, nullptr);
    uint8_t* body = save_->GetSystemData().body;
    body[SystemSaveData::kPadYawSpeedOffset] = 5;
    body[SystemSaveData::kPadPitchSpeedOffset] = 3;
    body[SystemSaveData::kMouseYawSpeedOffset] = 14;
    body[SystemSaveData::kMousePitchSpeedOffset] = 14;
    body[SystemSaveData::kCameraElevationOffset] = 5;
    body[SystemSaveData::kCameraDistanceOffset] = 3;
    // Entry 7 is the camera reset's button and entry 8 the target lock's. They must differ here,
    // because on a shared button a target to lock on to suppresses the reset.
    body[SystemSaveData::kPadButtonsOffset + 7] = 4;
    body[SystemSaveData::kPadButtonsOffset + 8] = 5;
  }
  // The links go before the bench does, so nothing in its teardown calls into the stubs or the
  // fixture's game_.
  void TearDown() override {
    tenvo::fieldmap::InstallCameraInputLink(nullptr);
    tenvo::chara::InstallGameLink(nullptr);
    FieldBench::TearDown();
  }

  // The flat map with the leader at the origin facing `yaw`; the camera placed behind it.
  CameraController& WithLeader(float yaw, const field_bench::MapDecl& map = {}) {
    LoadFlatMap(map);
    leader_ = MakeCharas({{1, tenvo::chara::kCharaKindPlayer, Vector3(0.0f, 0.0f, 0.0f)}})[0];
    // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function returning a
    // reference cannot do.
    EXPECT_NE(leader_, nullptr);
    leader_->GetTransform()->rotation = Quat::RotationY(yaw);
    leader_->RefreshTransform();
    Field().player.chara = leader_;
    CameraController& camera = Field().fieldCamera;
    camera.placement = CameraController::kPlaceBehind;
    // An update of zero length carries out the placement without letting any turn, delay or easing
    // advance, so each test starts from a settled camera.
    camera.Update(0.0f);
    return camera;
  }
  void Run(CameraController& camera, float dt, int frames) {
    for (int i = 0; i < frames; ++i) camera.Update(dt);
  }
  // A reference into the live system save: assigning through it changes what the speed getters and
  // the camera read next.
  uint8_t& Option(uint32_t offset) { return save_->GetSystemData().body[offset]; }

  tenvo::chara::GameLink game_;
  tenvo::savedata::Manager* save_ = nullptr;
  tenvo::chara::Actor* leader_ = nullptr;
};

// Checks each option at its ends and its default, plus values out of range. Pad pitch climbs 20
// degrees over steps 0 to 3, then 45 over steps 3 to 10, so its slope changes at the default 3. A
// stored 200 reads as the top step: 10 for the pad, 20 for the mouse.
TEST_F(FieldCameraTest, OptionSpeedsBendAtTheirDefaultsAndReadClamped) {
  struct Case {
    uint32_t offset;
    uint8_t value;
    float (*speed)();
    float expected;
  };
  const Case cases[] = {
      {SystemSaveData::kPadPitchSpeedOffset, 0, &tenvo::fieldmap::GetPadPitchSpeed, 25.0f * kDegree},
      {SystemSaveData::kPadPitchSpeedOffset, 3, &tenvo::fieldmap::GetPadPitchSpeed, 45.0f * kDegree},
      {SystemSaveData::kPadPitchSpeedOffset, 10, &tenvo::fieldmap::GetPadPitchSpeed, 90.0f * kDegree},
      {SystemSaveData::kPadPitchSpeedOffset, 200, &tenvo::fieldmap::GetPadPitchSpeed, 90.0f * kDegree},
      {SystemSaveData::kPadYawSpeedOffset, 0, &tenvo::fieldmap::GetPadYawSpeed, 120.0f * kDegree},
      {SystemSaveData::kPadYawSpeedOffset, 5, &tenvo::fieldmap::GetPadYawSpeed, 160.0f * kDegree},
      {SystemSaveData::kPadYawSpeedOffset, 10, &tenvo::fieldmap::GetPadYawSpeed, 200.0f * kDegree},
      {SystemSaveData::kMouseYawSpeedOffset, 14, &tenvo::fieldmap::GetMouseYawSpeed, 0.7f},
      {SystemSaveData::kMouseYawSpeedOffset, 0, &tenvo::fieldmap::GetMouseYawSpeed, 0.15f},
      {SystemSaveData::kMousePitchSpeedOffset, 20, &tenvo::fieldmap::GetMousePitchSpeed, 1.5f},
      {SystemSaveData::kMousePitchSpeedOffset, 200, &tenvo::fieldmap::GetMousePitchSpeed, 1.5f},
  };
  for (const Case& c : cases) {
    Option(c.offset) = c.value;
    EXPECT_NEAR(c.speed(), c.expected, 1e-4f) << c.offset << " " << int(c.value);
  }
}

TEST_F(FieldCameraTest, DistanceKeepsTheMapsAndPullsInLookingUpFromBelow) {
  CameraController& camera = WithLeader(0.0f);
  Field().GetScene()->currentSettings.charaDistance = 6.0f;
  const auto distanceAt = [&](float pitchDegrees) {
    camera.data->pitch.Set(Quat::RotationX(pitchDegrees * kDegree));
    camera.placement = CameraController::kPlaceBehind;  // snap the distance tween
    return camera.CalcDistance(0.0f);
  };
  EXPECT_FLOAT_EQ(distanceAt(20.0f), 6.0f);
  EXPECT_NEAR(distanceAt(-10.0f), 6.0f, 1e-4f);
  // Looking up begins to pull the camera in past -10 degrees and ends 1 away at -40. At -25,
  // halfway, three quarters of the pull is already made: 6 - 5 * 0.75 = 2.25.
  EXPECT_NEAR(distanceAt(-25.0f), 6.0f + (1.0f - 6.0f) * 0.75f, 1e-4f);
  EXPECT_NEAR(distanceAt(-40.0f), 1.0f, 1e-4f);

  // Engaged in a field battle the camera stands at least 7 away; a change eases over 1 s.
  camera.placement = CameraController::kPlaceNone;
  // A level pitch keeps the pull-in out of the battle distance checked next.
  camera.data->pitch.Set(Quat::Identity());
  if (battles_.fieldBattle == nullptr) battles_.fieldBattle = new tenvo::battle::FieldBattle();  // the manager owns it
  // Writes the state straight into the entry at the stack's current depth, which makes the field
  // battle count as engaged without any monsters or a real encounter.
  battles_.fieldBattle->stateMachine.stack[battles_.fieldBattle->stateMachine.depth].current = 2;
  camera.CalcDistance(0.5f);
  EXPECT_FLOAT_EQ(camera.charaDistance.target, 7.0f);
  EXPECT_GT(camera.charaDistance.current, 6.0f);
  EXPECT_LT(camera.charaDistance.current, 7.0f);
  // The second half second completes the ease: the map's 6 has been raised to the battle minimum
  // of 7.
  EXPECT_FLOAT_EQ(camera.CalcDistance(0.5f), 7.0f);
}

// Runs the same half second of real time at 1x and at 2x and expects the same yaw and look
// position. At 2x the camera receives twice the time per frame and has to divide it by the speed
// factor; otherwise it would turn 160 degrees instead of 80.
TEST_F(FieldCameraTest, FastForwardKeepsTheRealTimeRateOfTurnsAndFollowing) {
  float yaws[2] = {};
  float looks[2] = {};
  CameraController& camera = WithLeader(0.0f);
  for (int run = 0; run < 2; ++run) {
    gSpeedFactor = 1.0f;
    gHeldKeys[3] = 0;
    leader_->GetTransform()->position = Vector3(0.0f);
    leader_->RefreshTransform();
    camera.followSpeed.Set(7.0f);
    // Places the camera behind the leader again, so the second run starts from yaw 0 and not from
    // where the first one ended.
    camera.placement = CameraController::kPlaceBehind;
    camera.Update(0.0f);
    gSpeedFactor = run == 0 ? 1.0f : 2.0f;
    gHeldKeys[3] = 4;  // camera_right held
    leader_->GetTransform()->position = Vector3(2.0f, 0.0f, 0.0f);
    leader_->RefreshTransform();
    // The camera manager hands over the game time: twice the real time at 2x.
    Run(camera, kFrame * gSpeedFactor, 30);
    yaws[run] = YawOf(camera.userYaw);
    looks[run] = camera.data->lookAt.current.x;
  }
  // Camera right turns the yaw negative: 160 degrees per second for 30 frames, half a second, is
  // -80 degrees.
  EXPECT_NEAR(yaws[0], -160.0f * kDegree * 0.5f, 1e-3f);
  EXPECT_NEAR(yaws[1], yaws[0], 1e-4f);
  // The look position must still be on its way to the leader at x = 2. Had it arrived, the two
  // runs would agree whatever their rate.
  EXPECT_LT(looks[0], 2.0f);
  EXPECT_NEAR(looks[1], looks[0], 1e-4f);
}

TEST_F(FieldCameraTest, AutomaticTurnsActOnlyWhileTheLeaderMoves) {
  CameraController& camera = WithLeader(0.0f);
  camera.restPitch.Set(20.0f * kDegree);
  // The leader turns to face +x while standing still, and the camera's pitch is level against a
  // rest pitch of 20 degrees. Both automatic turns thus have somewhere to go, and only the missing
  // movement holds them back.
  leader_->GetTransform()->rotation = Quat::RotationY(vrx::kPi / 2.0f);
  leader_->RefreshTransform();
  camera.userPitch = Quat::Identity();
  Run(camera, kFrame, 60);
  EXPECT_NEAR(YawOf(camera.userYaw), 0.0f, 1e-5f);
  EXPECT_NEAR(PitchOf(camera.userPitch), 0.0f, 1e-5f);

  // Running sideways at 6 units per second turns the camera towards the leader's heading and
  // its rest pitch.
  Field().player.moveDelta = Vector3(0.1f, 0.0f, 0.0f) * 60.0f;
  Run(camera, kFrame, 60);
  EXPECT_GT(YawOf(camera.userYaw), 0.1f);
  EXPECT_GT(PitchOf(camera.userPitch), 0.01f);
}

TEST_F(FieldCameraTest, AVerticalPushReArmsTheAutomaticPitchDelay) {
  struct Case {
    uint8_t elevation;
    float delay;
  };
  // The leader and map are made in the first pass only and kept for the others. Later passes begin
  // with the leader still moving from the pass before, yet the delay is full after the pushed
  // frame: a frame with a push arms it and takes nothing off.
  for (const Case& c : {Case{5, 2.0f}, Case{0, 0.1f}, Case{10, 5.0f}}) {
    Option(SystemSaveData::kCameraElevationOffset) = c.elevation;
    CameraController& camera = Field().fieldCamera;
    if (leader_ == nullptr) WithLeader(0.0f);
    // Starts from zero so that the value read after the push can only come from this update.
    camera.autoPitchDelay = 0.0f;
    gHeldKeys[0] = 4;  // camera_up held
    camera.Update(kFrame);
    EXPECT_NEAR(camera.autoPitchDelay, c.delay, 1e-5f) << int(c.elevation);
    gHeldKeys[0] = 0;
    // The delay runs down only while the leader moves.
    Field().player.moveDelta = Vector3(0.0f);
    camera.Update(kFrame);
    EXPECT_NEAR(camera.autoPitchDelay, c.delay, 1e-5f);
    Field().player.moveDelta = Vector3(0.05f, 0.0f, 0.0f);
    camera.Update(kFrame);
    if (c.elevation == 10) {
      EXPECT_NEAR(camera.autoPitchDelay, c.delay, 1e-5f);  // off entirely: the delay stays armed
    } else {
      // One moving frame takes one frame's time off: at elevation 5 the 2 s become about 1.983 s.
      EXPECT_NEAR(camera.autoPitchDelay, c.delay - kFrame, 1e-5f);
    }
  }
}

// The leader faces +x while the user's yaw and pitch are far from it; the reset must bring the yaw
// to the leader's heading and the pitch to the rest pitch, not to level.
TEST_F(FieldCameraTest, TheResetReturnsBehindTheLeaderWithinItsTime) {
  CameraController& camera = WithLeader(vrx::kPi / 2.0f);
  camera.restPitch.Set(10.0f * kDegree);
  camera.userYaw = Quat::RotationY(-1.0f);
  camera.userPitch = Quat::RotationX(-0.3f);
  LoadSoundEffects({CameraController::kResetSound});
  ClearSoundEffects();
  gResetBits = 1 | 4;
  camera.Update(kFrame);
  // The button stays down without a new press, and the running blend goes on.
  gResetBits = 4;
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{CameraController::kResetSound});
  Run(camera, kFrame, 10);
  // A second press restarts the blend.
  gResetBits = 1;
  camera.Update(kFrame);
  // The blend runs from 1 down to 0, so a restart shows as no time elapsed and the full value,
  // although ten frames of the first reset had already passed.
  EXPECT_FLOAT_EQ(camera.resetBlend.elapsed, 0.0f);
  EXPECT_FLOAT_EQ(camera.resetBlend.current, 1.0f);
  gResetBits = 0;
  Run(camera, kFrame, 24);
  EXPECT_NEAR(YawOf(camera.userYaw), vrx::kPi / 2.0f, 1e-3f);
  EXPECT_NEAR(PitchOf(camera.userPitch), 10.0f * kDegree, 1e-3f);

  // In a turn battle the button does nothing here.
  battles_.turnBattleActive = 1;
  ClearSoundEffects();
  gResetBits = 1;
  camera.Update(kFrame);
  EXPECT_TRUE(SoundEffects().empty());
  EXPECT_TRUE(camera.resetBlend.IsFinished());
  battles_.turnBattleActive = 0;
}

// Stands in for the monster system with a character alone: the test lists an Actor pointer cast to
// Monster, and Chara casts it back. There is no Monster behind the pointer, so it must never be
// read as one. State reports it as active and targetable.
struct LockableMonsters {
  static const tenvo::chara::Actor* Chara(const tenvo::fieldmap::monster::Monster* monster) {
    return reinterpret_cast<const tenvo::chara::Actor*>(monster);
  }
  static uint32_t State(const tenvo::fieldmap::monster::Monster*) {
    return tenvo::battle::FieldMonsterLink::kActive | tenvo::battle::FieldMonsterLink::kTargetable;
  }
};

// With a shared button the lock takes the press if a target is already held or a listed monster
// could be locked on to. With separate buttons the reset works even while a target is held.
TEST_F(FieldCameraTest, AResetButtonSharedWithTheTargetLockResetsOnlyWithNothingToLockOn) {
  CameraController& camera = WithLeader(0.0f);
  tenvo::chara::Actor* monster = MakeCharas({{60001, tenvo::chara::kCharaKindMonster, Vector3(0.0f, 0.0f, 6.0f)}})[0];
  ASSERT_NE(monster, nullptr);
  tenvo::battle::FieldMonsterLink monsters;
  monsters.monsterChara = &LockableMonsters::Chara;
  monsters.monsterState = &LockableMonsters::State;
  LoadSoundEffects({CameraController::kResetSound});
  struct Case {
    const char* what;
    uint8_t lockButton;  // the reset's is 4
    bool cursorHolds;
    bool monsterListed;
    bool resets;
  };
  const Case cases[] = {
      {"own buttons, a target held", 5, true, true, true},
      {"shared, a target held", 4, true, false, false},
      {"shared, a monster to lock on to", 4, false, true, false},
      {"shared, nothing to lock on to", 4, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Option(SystemSaveData::kPadButtonsOffset + 8) = c.lockButton;
    battles_.targetCursor.target = c.cursorHolds ? monster : nullptr;
    battles_.monsterAreas.Clear();
    if (c.monsterListed) {
      battles_.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});
      battles_.monsterAreas[0].monsters.PushBack(reinterpret_cast<tenvo::fieldmap::monster::Monster*>(monster));
    }
    tenvo::battle::InstallFieldMonsterLink(&monsters);
    // Leaves the blend finished before each press, so that an unfinished one afterwards proves
    // that this case started a reset.
    camera.resetBlend.Set(0.0f);
    ClearSoundEffects();
    gResetBits = 1;
    camera.Update(kFrame);
    gResetBits = 0;
    EXPECT_EQ(!SoundEffects().empty(), c.resets);
    EXPECT_EQ(!camera.resetBlend.IsFinished(), c.resets);
  }
  // The link is a local of this test and the cursor and area list point at its monster, so all
  // three are cleared before the test returns.
  battles_.targetCursor.target = nullptr;
  battles_.monsterAreas.Clear();
  tenvo::battle::InstallFieldMonsterLink(nullptr);
}

// Camera right is held throughout and would turn the yaw negative, so a positive yaw shows that
// the script's turn is the one in force.
TEST_F(FieldCameraTest, AScriptYawTurnWinsUntilItEnds) {
  CameraController& camera = WithLeader(0.0f);
  gHeldKeys[3] = 4;
  camera.RotateYawTo(Quat::RotationY(1.0f), 0.5f, 0);
  Run(camera, kFrame, 15);
  EXPECT_NEAR(YawOf(camera.userYaw), 0.5f, 0.05f);  // the record's, a frame behind
  Run(camera, kFrame, 15);
  // Reads the camera data and not userYaw: the turn covers 1 radian in 30 frames, about 0.033 a
  // frame, so a value one frame behind would miss the tolerance of 0.03.
  EXPECT_NEAR(YawOf(camera.data->yaw.current), 1.0f, 0.03f);
  // Once it has ended the user turns again.
  Run(camera, kFrame, 10);
  // Ten frames at 160 degrees per second are about 0.47 radians, which takes the yaw well below
  // 0.9 even if the user's turn starts a frame late.
  EXPECT_LT(YawOf(camera.userYaw), 0.9f);

  // With time 0 the camera's own yaw jumps with it.
  camera.RotateYawTo(Quat::RotationY(-0.5f), 0.0f, 0);
  // No update runs in between: a turn of zero time takes effect within the call itself.
  EXPECT_NEAR(YawOf(camera.userYaw), -0.5f, 1e-5f);
}

TEST_F(FieldCameraTest, AWallBesideTheLookPositionKeepsItOnTheLeadersSide) {
  field_bench::MapDecl map;
  // A wall of a group the side shift keeps out of (the bench's walls are another group).
  map.blocks.push_back({Vector3(1.0f, 1.0f, 0.0f), Vector3(0.2f, 4.0f, 4.0f), 0x8});
  CameraController& camera = WithLeader(0.0f, map);
  camera.lookOffset.Set(Vector3(2.0f, 1.6f, 0.0f));
  // Sets the eased side offset to its target, so the wall alone decides the result and not a shift
  // still under way.
  camera.sideOffset.Set(camera.lookOffset.current);
  camera.sideFreeFraction = 1.0f;
  const Vector3 blocked = camera.CalcLookPos(kFrame);
  // The shift of 2 would put the look position beyond the wall at x = 1. It has to stop short of
  // the wall, and the free fraction falls below 1 to record how much of the shift is left.
  EXPECT_LT(blocked.x, 1.0f - 0.3f);
  const float fraction = camera.sideFreeFraction;
  EXPECT_LT(fraction, 1.0f);

  // Without the wall the free fraction grows back at 0.95 per 1/60 s.
  camera.sideFreeFraction = 0.5f;
  // Shifts to the other side, where no wall stands. One frame leaves 0.95 of the missing half: 1 -
  // 0.5 * 0.95 = 0.525.
  camera.lookOffset.Set(Vector3(-2.0f, 1.6f, 0.0f));
  camera.sideOffset.Set(camera.lookOffset.current);
  camera.CalcLookPos(kFrame);
  EXPECT_NEAR(camera.sideFreeFraction, 1.0f + (0.5f - 1.0f) * 0.95f, 1e-5f);

  // Without a shift, a look position touching the wall is pushed out of it.
  camera.lookOffset.Set(Vector3(0.0f, 1.6f, 0.0f));
  camera.sideOffset.Set(camera.lookOffset.current);
  leader_->GetTransform()->position = Vector3(0.7f, 0.0f, 0.0f);
  leader_->RefreshTransform();
  const Vector3 pushed = camera.CalcLookPos(kFrame);
  // The leader at x = 0.7 puts the look position against the wall. It is moved back along x only;
  // z must stay as it was.
  EXPECT_NEAR(pushed.x, 0.5f, 0.02f);
  EXPECT_NEAR(pushed.z, 0.0f, 1e-4f);
}

TEST_F(FieldCameraTest, AnEventOffsetMovesTheLookPositionUntilDropped) {
  CameraController& camera = WithLeader(0.0f);
  const Vector3 plain = camera.CalcLookPos(kFrame);
  const Vector3 offset(0.0f, 0.5f, 2.0f);
  camera.eventOffset = offset;
  const Vector3 shifted = camera.CalcLookPos(kFrame);
  EXPECT_NEAR(vmath::Length(shifted - (plain + offset)), 0.0f, 1e-4f);

  camera.KeepEventOffsets(true);
  EXPECT_NEAR(vmath::Length(camera.CalcLookPos(kFrame) - shifted), 0.0f, 1e-4f);
  camera.KeepEventOffsets(false);
  // Dropping the offsets clears the stored value itself, so the look position is back at the plain
  // one on the next call.
  EXPECT_EQ(vmath::Length(camera.eventOffset), 0.0f);
  EXPECT_NEAR(vmath::Length(camera.CalcLookPos(kFrame) - plain), 0.0f, 1e-4f);
}

TEST_F(FieldCameraTest, TheStateStackReturnsToTheMapsFraming) {
  CameraController& camera = WithLeader(0.0f);
  Field().GetScene()->currentSettings.charaDistance = 6.0f;
  Field().GetScene()->currentSettings.lookOffsetX = 0.25f;
  Field().GetScene()->currentSettings.lookOffsetY = 1.5f;
  ClearLog();
  // Popping an empty stack logs a message and is otherwise harmless to the pushes that follow.
  camera.PopState(CameraController::kPartDistance, 0.0f, 0);
  EXPECT_TRUE(Logged("カメラ状態がスタックされていません"));

  camera.charaDistance.Set(12.0f);
  camera.lookOffset.Set(Vector3(3.0f, 3.0f, 0.0f));
  camera.controlFlags = CameraController::kNoAutoYaw;
  camera.PushState();
  camera.controlFlags = CameraController::kInactive;
  camera.PushState();
  // One state is still stacked after this pop, so only the flags are taken from the stack and the
  // distance stays at 12.
  camera.PopState(CameraController::kPartDistance, 0.0f, 0);
  EXPECT_EQ(camera.controlFlags, CameraController::kInactive);
  EXPECT_FLOAT_EQ(camera.charaDistance.current, 12.0f);
  camera.PopState(CameraController::kPartDistance, 0.0f, 0);
  EXPECT_EQ(camera.controlFlags, CameraController::kNoAutoYaw);
  // The last pop returns to the map's current settings, not to the 12 in force at the push. The
  // look offset goes back as well, though only kPartDistance is passed; with a time of 0 both are
  // there at once.
  EXPECT_FLOAT_EQ(camera.charaDistance.current, 6.0f);
  EXPECT_FLOAT_EQ(camera.lookOffset.current.x, 0.25f);
  EXPECT_FLOAT_EQ(camera.lookOffset.current.y, 1.5f);

  camera.controlFlags = CameraController::kFirstPerson | CameraController::kLookAtFrozen | CameraController::kFitting;
  camera.PushState();
  // Clearing restores nothing: the flags are dropped together with both stacks.
  camera.ClearStates();
  EXPECT_EQ(camera.controlFlags, 0u);
  EXPECT_TRUE(camera.savedFieldStates.IsEmpty());
  EXPECT_TRUE(camera.states.IsEmpty());
}

TEST_F(FieldCameraTest, MovingEndsTheFirstPersonView) {
  CameraController& camera = WithLeader(0.0f);
  camera.controlFlags |= CameraController::kFirstPerson;
  camera.Update(kFrame);
  EXPECT_EQ(camera.data->mode, tenvo::camera::CameraData::kModeFree);
  EXPECT_NEAR(camera.data->distance.current, 1.0f, 1e-4f);
  // Standing still keeps the first-person view; the first update with move input ends it.
  EXPECT_NE(camera.controlFlags & CameraController::kFirstPerson, 0u);
  Field().player.hasMoveInput = true;
  camera.Update(kFrame);
  EXPECT_EQ(camera.controlFlags & CameraController::kFirstPerson, 0u);
  Field().player.hasMoveInput = false;
}

}  // namespace
}  // namespace fieldmap_camera_controller_test
