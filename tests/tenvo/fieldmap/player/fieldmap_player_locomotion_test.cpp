// The leader's locomotion on the field bench: the move vector from stick and keys, the dash
// switch in its three modes, the speeds the walking, running and dashing states ease to, turning
// on the spot, braking, the armed stance dropping back, the strafing armed walk and the movement
// start of the field input.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/input/input_records.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/math/vrx_math.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/player/fieldmap_player.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace fieldmap_player_locomotion_test {
namespace {

using field_bench::CharaDecl;
using tenvo::chara::Actor;
using tenvo::fieldmap::Player;
using tenvo::savedata::SystemSaveData;
using vmath::Vector3;

constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kTargetId = 2;
// The walk row of the speed table depends on this value: 250 hundredths is the 2.5 that a half
// tilt without a weapon must settle at.
constexpr int32_t kWalkSpeed = 250;  // constant 112, hundredths

// These are the action ids that the tests use as keys in g_actions, and they have to match the ids
// the player code asks the camera input link for.
constexpr int32_t kDash = 6;
constexpr int32_t kForward = 34;
constexpr int32_t kBack = 35;
constexpr int32_t kLeft = 36;
constexpr int32_t kRight = 37;
constexpr int32_t kWalk = 38;
// A fresh press carries both bits, while a key kept down carries only the held bit. The toggle
// dash rows rely on this difference: a press flips the dash, a held key must not flip it again.
constexpr uint8_t kPressed = vrx::kKeyStatePressed | vrx::kKeyStateHeld;
constexpr uint8_t kHeld = vrx::kKeyStateHeld;

// The action states the application would answer, by action.
std::map<int32_t, uint8_t> g_actions;
// An action without an entry reads as 0, meaning neither pressed nor held, so clearing g_actions
// is enough to release every key at once.
uint8_t ActionBits(int32_t action) {
  const auto found = g_actions.find(action);
  return found != g_actions.end() ? found->second : 0;
}

uint32_t g_entryFlags = 0;
// Both the id and the slot of the question are ignored: whoever is asked about gets the flags of
// the current table row, which lets one row change the leader's speeds without building a party.
bool EntryFlags(uint32_t, uint32_t* flags) {
  *flags = g_entryFlags;
  return true;
}

// "AniBtlDisarmShort" is left out on purpose of this list. The leader must lack it and the second
// chara must have it, so that the disarm test can compare both forms.
const std::vector<std::string> kLeaderAnis = {
    "AniTurnLLever", "AniTurnRLever", "AniStopRun",      "AniDash",          "AniBtlArmed",
    "AniBtlStopRun", "AniBtlWalk",    "AniBtlRun",       "AniBtlDash",       "AniBtlWalkBack",
    "AniBtlWalkRight", "AniBtlWalkLeft", "AniBtlTurnLLever", "AniBtlTurnRLever"};

// The fixture puts one controllable leader and a second chara on a flat map, with stick, keys,
// dash mode and party entry flags all answered by the test. The tests set those inputs, step the
// field frame by frame and read back the player's state, speed tween and position.
class PlayerLocomotionTest : public field_bench::FieldBench {
 protected:
  // The order matters: the constants and chara declarations come before the charas are made, and
  // the charas before the field is entered. The last step lets the reset state become the current
  // one, so each test begins with a standing leader under control.
  void SetUp() override {
    FieldBench::SetUp();
    g_actions.clear();
    g_entryFlags = 0;
    LoadConstantValues({{112, kWalkSpeed}});
    std::vector<std::string> withShort = kLeaderAnis;
    withShort.push_back("AniBtlDisarmShort");
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, kLeaderAnis,
                    "global is_armed\n"},
                   {kTargetId, tenvo::chara::kCharaKindPlayer, {6.0f, 0.0f, 0.0f}, false, false, withShort,
                    "global is_armed\n"}});
    LoadFlatMap();
    leader_ = MakeChara(kLeaderId);
    other_ = MakeChara(kTargetId);
    ASSERT_NE(leader_, nullptr);
    ASSERT_NE(other_, nullptr);
    EnterField();
    const tenvo::fieldmap::CameraInputLink link = {&ActionBits, &ActionBits, nullptr};
    tenvo::fieldmap::InstallCameraInputLink(&link);
    // The new link starts as a copy of the installed one with a single function replaced, so the
    // rest of the field link keeps answering as the bench set it up. The saved copy goes back in
    // TearDown.
    previousField_ = tenvo::chara::GetFieldLink();
    tenvo::chara::FieldLink field = previousField_;
    field.partyEntryFlags = &EntryFlags;
    tenvo::chara::InstallFieldLink(&field);
    // The camera looks along +z: the stick pushed away moves the leader along +z, its facing.
    SetCamera(Vector3(0.0f, 5.0f, -10.0f), Vector3(0.0f, 0.0f, 0.0f));
    // Hold mode makes the dash follow the key directly, so tests that do not care about toggling
    // can switch it on and off through g_actions alone.
    save_->GetSystemData().body[SystemSaveData::kDashModeOffset] = SystemSaveData::kDashModeHold;
    player().SetChara(leader_);
    player().ResetState();
    player().SetControlEnabled(true);
    Step();
  }
  // The installed links and g_actions outlive the fixture object, so they are put back here or
  // they would leak into the next test. The target cursor lets go of the second chara before the
  // base class tears the field down.
  void TearDown() override {
    tenvo::fieldmap::InstallCameraInputLink(nullptr);
    tenvo::chara::InstallFieldLink(&previousField_);
    battles_.targetCursor.target = nullptr;
    input_.leftStick = vrx::InputVector{};
    input_.states.clear();
    g_actions.clear();
    FieldBench::TearDown();
  }

  Player& player() { return field_->player; }
  // A negative y pushes the stick away from the player, which is +z under the default camera. A
  // positive x is screen right, which is -x in the world.
  void Stick(float x, float y) { input_.leftStick = vrx::InputVector{x, y}; }
  void SetDashMode(uint8_t mode) { save_->GetSystemData().body[SystemSaveData::kDashModeOffset] = mode; }
  // The charas' script declares is_armed as its one global, so it sits at index 0. Declaring
  // another global ahead of it would make this write the wrong value.
  static void SetArmed(Actor* chara, bool armed) {
    chara->aniScript->GetGlobalValues()[0] = vrx::script::Value::FromInt(armed ? 1 : 0).GetWord();
  }
  // Starts the armed idle of an armed leader.
  void EnterArmedIdle() {
    // The flag has to be set before ResetState, because the reset picks the armed or the unarmed
    // idle from it.
    SetArmed(leader_, true);
    player().ResetState();
    Step();
    // A fatal assertion in a helper returns from the helper only. The calling test goes on, so its
    // later checks may fail as well when the armed idle was not reached.
    ASSERT_EQ(player().states.GetCurrentState(), Player::kStateBtlWait);
  }
  bool Plays(const char* name) const { return leader_->IsAniRunning(Actor::ANI_THREAD_0, name); }
  Vector3 Position() const { return leader_->GetTransform()->position; }
  int32_t State() { return player().states.GetCurrentState(); }

  Actor* leader_ = nullptr;
  // Depending on the test this chara is the locked target, the engaged monster or the leader that
  // owns the short disarm animation.
  Actor* other_ = nullptr;
  tenvo::chara::FieldLink previousField_;
};

void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST_F(PlayerLocomotionTest, TheMoveVectorFollowsTheCameraAboveTheDeadZone) {
  const struct {
    const char* what;
    float sx, sy;
    std::vector<int32_t> keys;
    Vector3 expected;  // zero: no input
  } cases[] = {
      {"stick away", 0.0f, -1.0f, {}, {0.0f, 0.0f, 1.0f}},
      {"stick right", 1.0f, 0.0f, {}, {-1.0f, 0.0f, 0.0f}},
      {"stick in the dead zone", 0.2f, -0.2f, {}, {0.0f, 0.0f, 0.0f}},
      {"forward key", 0.0f, 0.0f, {kForward}, {0.0f, 0.0f, 1.0f}},
      {"forward and back", 0.0f, 0.0f, {kForward, kBack}, {0.0f, 0.0f, 0.0f}},
      {"left key", 0.0f, 0.0f, {kLeft}, {1.0f, 0.0f, 0.0f}},
      {"walking right", 0.0f, 0.0f, {kRight, kWalk}, {-0.5f, 0.0f, 0.0f}},
      {"walking diagonally", 0.0f, 0.0f, {kForward, kLeft, kWalk}, {0.35355338f, 0.0f, 0.35355338f}},
      {"stick and key add", 0.0f, 0.5f, {kForward}, {0.0f, 0.0f, 0.5f}},
      {"stick and key below the dead zone", 0.0f, 0.75f, {kForward}, {0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    g_actions.clear();
    for (int32_t key : c.keys) g_actions[key] = kHeld;
    Stick(c.sx, c.sy);
    player().RestartState(Player::kStateBattleIdle);  // a state that takes no input
    Step();
    ExpectNear(player().moveInput, c.expected, c.what);
    EXPECT_EQ(player().hasMoveInput, vmath::LengthSqr(c.expected) > 0.0f) << c.what;
  }

  // Without control nothing moves.
  g_actions.clear();
  // With control this stick would give (0, 0, 1), as in the first row, so a zero vector here can
  // only come from the missing control.
  Stick(0.0f, -1.0f);
  player().SetControlEnabled(false);
  Step();
  EXPECT_FALSE(player().hasMoveInput);
  ExpectNear(player().moveInput, Vector3(0.0f, 0.0f, 0.0f), "no control");
}

// Seen from straight above or below, the view direction has no horizontal part to steer by, and
// normalizing it would give values that are not finite. The leader's own facing takes its place.
TEST_F(PlayerLocomotionTest, ACameraStraightAboveTheLeaderMovesItAlongItsFacing) {
  // Turning the leader to +x keeps the expected result apart from the +z that the default camera
  // would give.
  leader_->GetTransform()->rotation = vmath::Quat::RotationY(0.5f * vrx::kPi);  // facing +x
  for (float height : {10.0f, -10.0f}) {
    SetCamera(Position() + Vector3(0.0f, height, 0.0f), Position());
    Stick(0.0f, -1.0f);
    player().RestartState(Player::kStateBattleIdle);
    Step();
    ASSERT_TRUE(player().hasMoveInput);
    EXPECT_TRUE(std::isfinite(player().moveInput.x) && std::isfinite(player().moveInput.z));
    ExpectNear(player().moveInput, leader_->GetFacing(), "camera above");
  }
}

// The input is lengthened to at least 0.7 without changing its direction, and a zero input stays
// zero. The vector (0.6, 0, -0.8) has length 1, so the tilt is the length going in, and x / z must
// stay -0.75 coming out.
TEST_F(PlayerLocomotionTest, TheScaledInputNeverFallsBelowSevenTenths) {
  const struct {
    float tilt;
    float scaled;
  } cases[] = {{0.0f, 0.0f}, {0.5f, 0.7f}, {0.7f, 0.7f}, {1.0f, 1.0f}};
  for (const auto& c : cases) {
    player().moveInput = Vector3(0.6f * c.tilt, 0.0f, -0.8f * c.tilt);
    const Vector3 scaled = player().GetScaledMoveInput();
    EXPECT_NEAR(vmath::Length(scaled), c.scaled, 1e-6f) << c.tilt;
    // The zero row has no direction to compare, and the division would be 0 / 0.
    if (c.tilt > 0.0f) {
      EXPECT_NEAR(scaled.x / scaled.z, -0.75f, 1e-6f);
    }
  }
  // A half tilt of the stick and a 0.7 tilt come out the same.
  player().RestartState(Player::kStateBattleIdle);
  std::vector<Vector3> scaled;
  for (float tilt : {0.5f, 0.7f}) {
    Stick(0.6f * tilt, -0.8f * tilt);
    Step();
    ASSERT_TRUE(player().hasMoveInput);
    scaled.push_back(player().GetScaledMoveInput());
  }
  ExpectNear(scaled[0], scaled[1], "0.5 and 0.7");
  EXPECT_NEAR(vmath::Length(scaled[0]), 0.7f, 1e-5f);
}

// The goal is the target with the opposite sign of the side. In the last row the lean goes from
// -0.4 toward 0.2, a gap of 0.6, and covers 0.8 x 0.5 = 0.4 of it, ending at -0.16. In the third
// row it is already past the goal on the same side and covers only 0.05 of the gap of 0.2, ending
// at 0.39.
TEST_F(PlayerLocomotionTest, TheLeanEasesTowardTheSideAndSlowlyBackFromBeyondIt) {
  const struct {
    float lean, target, side, expected;
  } cases[] = {
      {0.0f, 0.4f, -1.0f, 0.4f * 0.4f},         // toward 0.4 at 0.8 x 0.5 of the way
      {0.0f, 0.4f, 1.0f, -0.4f * 0.4f},         // the other side
      {0.4f, 0.2f, -1.0f, 0.4f - 0.2f * 0.05f},  // beyond on the same side: 0.1 x 0.5
      {-0.4f, 0.2f, -1.0f, -0.4f + 0.6f * 0.4f},
  };
  for (const auto& c : cases) {
    player().lean = c.lean;
    EXPECT_NEAR(player().UpdateLean(1.0f / 60.0f, c.target, c.side), c.expected, 1e-6f) << c.lean << " " << c.side;
    // A step of no time must leave the lean where it is, which also shows that the value returned
    // before was stored.
    EXPECT_FLOAT_EQ(player().lean, player().UpdateLean(0.0f, c.target, c.side));
  }
}

// The rows are best read in pairs. In hold mode a released key ends the dash, yet the same row
// with the right shoulder button held keeps it, because the button stops the dash from being
// updated. The walk key wins over a held dash key, and the walk only flag ends even a kept toggle
// without any key.
TEST_F(PlayerLocomotionTest, TheDashFollowsItsModeTheWalkKeyAndTheWalkOnlyFlag) {
  const struct {
    const char* what;
    uint8_t mode;
    bool before;
    uint8_t dashBits;
    bool walkHeld;
    bool padBlocks;
    bool walkOnly;
    bool after;
  } cases[] = {
      {"hold: held", 0, false, kHeld, false, false, false, true},
      {"hold: released", 0, true, 0, false, false, false, false},
      {"toggle: pressed", 1, false, kPressed, false, false, false, true},
      {"toggle: pressed again", 1, true, kPressed, false, false, false, false},
      {"toggle: only held", 1, true, kHeld, false, false, false, true},
      {"kept toggle: pressed", 2, false, kPressed, false, false, false, true},
      {"walk key", 0, false, kHeld, true, false, false, false},
      {"shoulder button held", 0, true, 0, false, true, false, true},
      {"walk only", 2, true, 0, false, false, true, false},
  };
  for (const auto& c : cases) {
    SetDashMode(c.mode);
    g_actions.clear();
    g_actions[kDash] = c.dashBits;
    if (c.walkHeld) g_actions[kWalk] = kHeld;
    if (c.padBlocks) input_.states[{vrx::kPadRightShoulder, false}] = kHeld;
    if (c.walkOnly) scripts_->SetScenarioFlag(5);
    // The dash is set just before the single step, so the outcome depends on this row's inputs and
    // not on what the row before left behind.
    player().dash = c.before;
    Step();
    EXPECT_EQ(player().dash, c.after) << c.what;
    input_.states.clear();
    scripts_->ClearScenarioFlag(5);
  }
}

// At 60 frames a second the dash survives 35 frames of standing still and is gone after 37, which
// puts the limit at about 0.6 seconds. The kept toggle passes the same frames unchanged.
TEST_F(PlayerLocomotionTest, AToggledDashEndsAfterStandingStillOnlyInTheToggleMode) {
  for (uint8_t mode : {SystemSaveData::kDashModeToggle, SystemSaveData::kDashModeToggleKept}) {
    SetDashMode(mode);
    player().dash = true;
    player().dashIdleTime = 0.0f;
    Step(35);
    EXPECT_TRUE(player().dash) << int{mode};
    Step(2);
    EXPECT_EQ(player().dash, mode == SystemSaveData::kDashModeToggleKept) << int{mode};
  }
  // Moving keeps the timer at 0.
  SetDashMode(SystemSaveData::kDashModeToggle);
  player().dash = true;
  Stick(0.0f, -1.0f);
  // Sixty frames are well past the limit found above, so the dash could not survive them if the
  // idle timer ran while moving.
  Step(60);
  EXPECT_TRUE(player().dash);
  EXPECT_FLOAT_EQ(player().dashIdleTime, 0.0f);
}

// Besides the target speed, each row checks the easing, the animation and the distance covered.
// The entry flag 0x400 lowers the unarmed run from 6.0 to 3.6 and the unarmed dash from 12.0 to
// 9.6. The armed rows expect 2.0 for a half tilt, not the 2.5 of the unarmed walk.
TEST_F(PlayerLocomotionTest, EachMovementEasesToItsSpeedOverTheTween) {
  const struct {
    const char* what;
    bool armed;
    float tilt;
    bool dash;
    uint32_t entryFlags;
    int32_t state;
    float speed;
    int32_t easing;
    const char* ani;
  } cases[] = {
      {"walk", false, 0.5f, false, 0, Player::kStateRun, 2.5f, vrx::kEasingQuadraticIn, "AniWalk"},
      {"run", false, 1.0f, false, 0, Player::kStateRun, 6.0f, vrx::kEasingQuadraticIn, "AniRun"},
      {"unarmed member's run", false, 1.0f, false, 0x400, Player::kStateRun, 3.6f, vrx::kEasingQuadraticIn, "AniRun"},
      {"dash", false, 1.0f, true, 0, Player::kStateDash, 12.0f, vrx::kEasingQuadraticIn, "AniDash"},
      {"unarmed member's dash", false, 1.0f, true, 0x400, Player::kStateDash, 9.6f, vrx::kEasingQuadraticIn,
       "AniDash"},
      {"armed walk", true, 0.5f, false, 0, Player::kStateBtlRun, 2.0f, vrx::kEasingQuadraticIn, "AniBtlWalk"},
      {"armed run", true, 1.0f, false, 0, Player::kStateBtlRun, 6.0f, vrx::kEasingQuadraticIn, "AniBtlRun"},
      {"armed dash", true, 1.0f, true, 0, Player::kStateBtlDash, 12.0f, vrx::kEasingQuadraticIn, "AniBtlDash"},
  };
  for (const auto& c : cases) {
    g_entryFlags = c.entryFlags;
    leader_->GetTransform()->position = Vector3(0.0f, 0.0f, 0.0f);
    // The armed flag comes before the reset, and the dash is cleared with it, so that the row
    // starts from the right idle and reaches its state through the movement start.
    SetArmed(leader_, c.armed);
    player().dash = false;
    player().ResetState();
    Step();
    g_actions[kDash] = c.dash ? kHeld : 0;
    Stick(0.0f, -c.tilt);
    // Three frames are needed for the armed rows: with no target locked they pass through the
    // armed walk before they arrive in the armed run.
    Step(3);
    ASSERT_EQ(State(), c.state) << c.what;
    // The duration is checked for the walking and running states only; the dashing states are held
    // to their target speed and easing.
    if (c.state != Player::kStateBtlDash && c.state != Player::kStateDash) {
      EXPECT_FLOAT_EQ(player().speed.duration, 0.2f) << c.what;
    }
    EXPECT_FLOAT_EQ(player().speed.target, c.speed) << c.what;
    EXPECT_EQ(player().speed.easing, c.easing) << c.what;
    // Half a second is longer than the tween of 0.2 seconds, so the current speed must have
    // arrived exactly at the target.
    Step(30);
    EXPECT_FLOAT_EQ(player().speed.current, c.speed) << c.what;
    EXPECT_TRUE(Plays(c.ani)) << c.what;
    // The leader moved along its facing at that speed, give or take the ease.
    EXPECT_GT(Position().z, c.speed * 0.25f) << c.what;
    // The stick has been pushed for 3 + 30 frames, so even at full speed from the start the leader
    // could get no further than 33/60 of a second's way. For the run at 6.0 the position must lie
    // between 1.5 and 3.3.
    EXPECT_LT(Position().z, c.speed * 33.0f / 60.0f) << c.what;
    Stick(0.0f, 0.0f);
    g_actions.clear();
    EndAniFunctions(true);
    Step(3);
    EndAniFunctions(false);
  }
  SetArmed(leader_, false);
}

// On entry the armed walk aims for 5.0 within 0.1 seconds, whatever the half tilt would give in
// the run state. This holds for a moment only: without a locked target the next frame hands over
// to the armed run, so the speed is checked before the third step.
TEST_F(PlayerLocomotionTest, TheArmedWalkStartsAtTheStrafeSpeedAndRunsWithoutATarget) {
  EnterArmedIdle();
  Stick(0.0f, -0.5f);
  Step(2);
  EXPECT_EQ(State(), Player::kStateBtlWalk);
  EXPECT_FLOAT_EQ(player().speed.target, 5.0f);
  EXPECT_FLOAT_EQ(player().speed.duration, 0.1f);
  EXPECT_EQ(player().speed.easing, vrx::kEasingQuadraticIn);
  Step();
  EXPECT_EQ(State(), Player::kStateBtlRun);  // nothing locked
  SetArmed(leader_, false);
}

// The leader faces +z and the stick is pulled back toward the camera. At a tilt of about 0.51 it
// turns on the spot with a target speed of 0, and the sign of the small sideways part picks the
// left or right animation. At 0.85 it runs at once and turns while moving.
TEST_F(PlayerLocomotionTest, PushingAgainstTheFacingTurnsOnTheSpotUnlessTheTiltIsLarge) {
  const struct {
    float x, y;
    const char* ani;
    bool turnsOnTheSpot;
  } cases[] = {
      {-0.1f, 0.5f, "AniTurnLLever", true},
      {0.1f, 0.5f, "AniTurnRLever", true},
      {0.0f, 0.85f, "AniRun", false},
  };
  for (const auto& c : cases) {
    leader_->GetTransform()->position = Vector3(0.0f, 0.0f, 0.0f);
    // The row before has turned the leader, so the facing is set back, or the same stick would no
    // longer point against it.
    leader_->GetTransform()->rotation = vmath::Quat::Identity();
    player().RestartState(Player::kStateWait);
    Step();
    Stick(c.x, c.y);
    Step(2);
    ASSERT_EQ(State(), Player::kStateRun) << c.ani;
    EXPECT_TRUE(Plays(c.ani)) << c.ani;
    if (c.turnsOnTheSpot) {
      EXPECT_FLOAT_EQ(player().speed.target, 0.0f) << c.ani;
      EXPECT_FLOAT_EQ(player().runTime, 0.0f);
      EXPECT_NEAR(Position().z, 0.0f, 1e-6f) << c.ani;
    } else {
      EXPECT_FLOAT_EQ(player().speed.target, 6.0f);
    }
    EXPECT_LT(leader_->GetFacing().z, 1.0f) << c.ani;  // turning
    Stick(0.0f, 0.0f);
    EndAniFunctions(true);
    Step(3);
    EndAniFunctions(false);
  }
}

// Half a second of running leads to the braking state, a third of a second goes straight back to
// the idle. The rule is the same with and without a weapon.
TEST_F(PlayerLocomotionTest, ReleasingTheStickBrakesOnlyAfterALongerRun) {
  const struct {
    bool armed;
    int frames;
    int32_t brake;  // the state right after the release
    const char* ani;
    int32_t idle;
  } cases[] = {
      {false, 30, Player::kStateStopRun, "AniStopRun", Player::kStateWait},
      {false, 20, Player::kStateWait, "AniWait", Player::kStateWait},
      {true, 30, Player::kStateBtlStopRun, "AniBtlStopRun", Player::kStateBtlWait},
      {true, 20, Player::kStateBtlWait, "AniBtlWait", Player::kStateBtlWait},
  };
  for (const auto& c : cases) {
    leader_->GetTransform()->position = Vector3(0.0f, 0.0f, 0.0f);
    SetArmed(leader_, c.armed);
    player().ResetState();
    Step();
    Stick(0.0f, -1.0f);
    Step(2 + c.frames);  // the movement start, then the run states (armed: walk, then run)
    ASSERT_EQ(State(), c.armed ? Player::kStateBtlRun : Player::kStateRun);
    Stick(0.0f, 0.0f);
    Step();
    // A state change is requested in one frame and taken up in the next, so the request is checked
    // after the first step and the current state after the second.
    EXPECT_EQ(player().states.GetRequestedState(), c.brake) << c.frames;
    Step();
    EXPECT_EQ(State(), c.brake) << c.frames;
    EXPECT_TRUE(Plays(c.ani)) << c.ani;
    if (c.brake != c.idle) {
      // Braking is not a stop: the leader must still gain ground with the stick released, and it
      // returns to the idle only once the animation is allowed to end.
      const float z = Position().z;
      Step(5);
      EXPECT_GT(Position().z, z) << "slides on";
      EXPECT_EQ(State(), c.brake);
      EndAniFunctions(true);
      Step(2);
      EndAniFunctions(false);
      Step();
      EXPECT_EQ(State(), c.idle);
    }
  }
  SetArmed(leader_, false);
}

// Left alone, the armed idle asks for the disarm after about 60 frames. Scenario flag 32 or an
// engaged monster prevents that. Under the input lock the request comes in the very next frame,
// and only there is the short animation used, provided the chara has it; otherwise the normal
// disarm is requested.
TEST_F(PlayerLocomotionTest, TheArmedIdleDropsTheWeaponAfterASecondOutsideFieldBattles) {
  const struct {
    const char* what;
    bool keepArmed;
    bool engaged;
    bool inputLocked;
    bool shortForm;  // the leader has "AniBtlDisarmShort"
    int32_t state;   // requested after a second
  } cases[] = {
      {"idle", false, false, false, false, Player::kStateDisarm},
      {"idle with the short form", false, false, false, true, Player::kStateDisarm},
      {"kept armed", true, false, false, false, Player::kStateBtlWait},
      {"field battle", false, true, false, false, Player::kStateBtlWait},
      {"input locked without the short form", false, false, true, false, Player::kStateDisarm},
      {"input locked with the short form", false, false, true, true, Player::kStateDisarmShort},
  };
  for (const auto& c : cases) {
    Actor* chara = c.shortForm ? other_ : leader_;
    player().SetChara(chara);
    SetArmed(chara, true);
    player().ResetState();
    Step();
    ASSERT_EQ(State(), Player::kStateBtlWait) << c.what;
    if (c.keepArmed) scripts_->SetScenarioFlag(32);
    if (c.engaged) {
      // Any chara will do as the engaged monster here. This row runs on the leader, so the second
      // chara is free to play that part.
      battles_.engagedMonsters[0] = other_;
      battles_.engagedMonsterCount = 1;
    }
    if (c.inputLocked) scripts_->SetScenarioFlag(1);
    // One frame went into entering the idle, so 58 more stay just short of a second, and the 3
    // that follow go past it.
    Step(c.inputLocked ? 1 : 58);
    if (!c.inputLocked) {
      EXPECT_EQ(player().states.GetRequestedState(), Player::kStateBtlWait) << c.what;
      Step(3);
    }
    EXPECT_EQ(player().states.GetRequestedState(), c.state) << c.what;
    EXPECT_EQ(player().mode, c.state == Player::kStateBtlWait ? Player::kModeArmed : Player::kModeField) << c.what;
    // Flags and engaged monsters belong to the managers and not to the chara, so they would carry
    // over into the next row.
    scripts_->ClearScenarioFlag(1);
    scripts_->ClearScenarioFlag(32);
    battles_.engagedMonsterCount = 0;
    battles_.engagedMonsters[0] = nullptr;
    SetArmed(chara, false);
  }
}

TEST_F(PlayerLocomotionTest, WithALockedTargetTheArmedWalkStrafesByTheAngleToIt) {
  // The target stands 4 units ahead of the leader along +z, the camera looks along +z.
  const Vector3 start(6.0f, 0.0f, -4.0f);
  const struct {
    float x, y;
    const char* ani;
    int32_t state;
  } cases[] = {
      {0.0f, -0.5f, "AniBtlWalk", Player::kStateBtlWalk},
      {0.0f, -1.0f, "AniBtlWalk", Player::kStateBtlRun},  // straight at it, hard
      {0.0f, 0.5f, "AniBtlWalkBack", Player::kStateBtlWalk},
      {0.5f, 0.0f, "AniBtlWalkRight", Player::kStateBtlWalk},
      {-0.5f, 0.0f, "AniBtlWalkLeft", Player::kStateBtlWalk},
  };
  // The target stays locked for the whole test, and TearDown releases it.
  battles_.targetCursor.target = other_;
  for (const auto& c : cases) {
    leader_->GetTransform()->position = start;
    EnterArmedIdle();
    Stick(c.x, c.y);
    // The walk animation is checked after two frames and the state after the third, because a full
    // push straight at the target has by then changed from the armed walk to the armed run.
    Step(2);
    EXPECT_TRUE(Plays(c.ani)) << c.ani;
    Step();
    EXPECT_EQ(State(), c.state) << c.ani;
    if (c.state == Player::kStateBtlWalk) {
      // It faces the target and moves with the input.
      EXPECT_GT(leader_->GetFacing().z, 0.9f) << c.ani;
      // A positive dot product means the leader moved the way the stick points, although it keeps
      // facing the target. That is what sets strafing apart from turning and walking.
      EXPECT_GT(vmath::Dot(Position() - start, player().moveInput), 0.0f) << c.ani;
    }
    Stick(0.0f, 0.0f);
    EndAniFunctions(true);
    Step(2);
    EndAniFunctions(false);
  }

  // Beyond 6 units it runs.
  leader_->GetTransform()->position = Vector3(6.0f, 0.0f, -12.0f);
  // The target is now 12 units away. The same half tilt to the right that strafed at 4 units must
  // lead to the run here.
  EnterArmedIdle();
  Stick(0.5f, 0.0f);
  Step(3);
  EXPECT_EQ(State(), Player::kStateBtlRun);
  SetArmed(leader_, false);
}

// HandleFieldInput is called directly, and the leader's armed flag is not set: the rows expecting
// unarmed states pass category 0x20, those expecting armed ones 0x40. 0x19F holds the other bits
// of the low nine and must start nothing. Mask 0x08 is enough for the armed walk and 0x02 for the
// armed dash, while 0x05 allows neither.
TEST_F(PlayerLocomotionTest, TheFieldInputStartsMovingOnlyWithControlAndAMovingMask) {
  const struct {
    const char* what;
    bool control;
    int32_t mask;
    uint32_t categories;
    bool dash;
    bool walkOnly;
    int32_t state;  // requested; -1: nothing taken up
  } cases[] = {
      {"unarmed", true, Player::kAllInput, 0x20, false, false, Player::kStateRun},
      {"unarmed dash", true, Player::kAllInput, 0x20, true, false, Player::kStateDash},
      {"dash under walk only", true, Player::kAllInput, 0x20, true, true, Player::kStateRun},
      {"armed", true, 0x08, 0x40, false, false, Player::kStateBtlWalk},
      {"armed dash", true, 0x02, 0x40, true, false, Player::kStateBtlDash},
      {"no control", false, Player::kAllInput, 0x60, false, false, -1},
      {"empty mask", true, 0, 0x60, false, false, -1},
      {"mask without movement", true, 0x05, 0x60, false, false, -1},
      {"other categories", true, Player::kAllInput, 0x19F, false, false, -1},
  };
  for (const auto& c : cases) {
    player().RestartState(Player::kStateBattleIdle);
    // The step comes before the fields are written, because a step works out the move input and
    // the dash again from stick and keys and would overwrite the values of the row.
    Step();
    player().controlEnabled = c.control;
    player().inputMask = c.mask;
    player().hasMoveInput = true;
    player().dash = c.dash;
    if (c.walkOnly) scripts_->SetScenarioFlag(5);
    EXPECT_EQ(player().HandleFieldInput(c.categories), c.state >= 0) << c.what;
    // No step follows the call, so the request is read as the call left it. When nothing is taken
    // up, it must still be the state restarted above.
    EXPECT_EQ(player().states.GetRequestedState(), c.state >= 0 ? c.state : Player::kStateBattleIdle) << c.what;
    scripts_->ClearScenarioFlag(5);
  }
  player().controlEnabled = true;
  player().inputMask = Player::kAllInput;
  player().hasMoveInput = false;
  // Control, mask and categories all allow movement now, so the missing move input alone must be
  // enough to refuse it.
  EXPECT_FALSE(player().HandleFieldInput(0x60));
}

}  // namespace
}  // namespace fieldmap_player_locomotion_test
