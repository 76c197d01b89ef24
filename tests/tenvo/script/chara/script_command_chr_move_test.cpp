// The character group's moves and turns on bench charas: moves up to a chara by its stop distance
// and radii or by a walked distance, curves that skip a repeated point, turns in degrees, move
// waits that end with the move or the chara, and stops that honour the loaded guard; turns toward
// battle targets, turn waits by progress, random walks over the ground, jumps, steps by their
// ramps, and moves along the field's paths; the move-controller settings (clip speed, blocking
// box, hold functions, end turn) and the ground fit on a slope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_animation_controller.h"
#include "chara/motion/chara_hermite.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/model/model_instance.h"
#include "fieldmap/actors/fieldmap_path_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/field/chara_fixture.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_move_test {
namespace {

using tenvo::chara::Actor;
using tenvo::script::CommandChr;

constexpr uint32_t kWalker = 1;
constexpr uint32_t kTarget = 2;
constexpr uint32_t kOther = 3;
// Both bench charas' collision radii.
constexpr float kRadii = 0.6f;

class ChrMoveCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kWalker, .position = {0.0f, 0.0f, 0.0f}},
          {.chrId = kTarget, .position = {10.0f, 0.0f, 0.0f}},
          {.chrId = kOther, .position = {10.0f, 0.0f, 6.0f}}});
    ClearLog();
  }
  vmath::Vector3 Position(uint32_t chrId) { return Chara(chrId).GetTransform()->position; }
  float Distance(uint32_t a, uint32_t b) { return vmath::Length(Position(a) - Position(b)); }
  bool Moving(uint32_t chrId) { return Chara(chrId).moveController->IsMoving(); }
  // Frames until the thread has finished, at most `limit`; whether it finished.
  bool FramesUntilFinished(const tenvo::script::Thread* thread, int limit) {
    for (int i = 0; i < limit && !Finished(thread); ++i) Frames(1);
    return Finished(thread);
  }
};

// Speed 0 places the chara at once on the flat line from the target, the distance and both radii
// away; a walk stops at that distance; the by-distance flag walks each chara of a group the
// distance toward the target, the target itself staying; a target that names nobody moves nobody.
TEST_F(ChrMoveCommandTest, MovesToACharaStopAtTheDistanceAndBothRadii) {
  Chara(kWalker).GetTransform()->position = vmath::Vector3(0.0f, 0.5f, 0.0f);
  Start(CommandChr::kMoveToChr, {"1", "2", "0.0", "1.0", "0", "0"});
  EXPECT_NEAR(Position(kWalker).x, 10.0f - 1.0f - kRadii, 1e-4f);
  EXPECT_NEAR(Position(kWalker).z, 0.0f, 1e-4f);
  EXPECT_FALSE(Moving(kWalker));
  Start(CommandChr::kMoveToChr, {"1", "2", "0.0", "1.0", "0", "0x10000"});
  EXPECT_NEAR(Position(kWalker).x, 9.0f, 1e-4f);

  Chara(kWalker).GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 0.0f);
  tenvo::script::Thread* walk = Start(CommandChr::kMoveToChr, {"1", "2", "3.0", "1.0", "0", "0"});
  EXPECT_TRUE(Moving(kWalker));
  Start(CommandChr::kWaitMove, {"1"});
  Frames(300);
  EXPECT_FALSE(Moving(kWalker));
  EXPECT_LE(Distance(kWalker, kTarget), 1.0f + kRadii);
  EXPECT_GT(Distance(kWalker, kTarget), 1.0f + kRadii - 0.06f);  // one step of 3 units a second
  EXPECT_TRUE(Finished(walk));

  Chara(kWalker).GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vmath::Vector3 other = Position(kOther);
  Start(CommandChr::kMoveToChr, {"0xFFFC", "2", "0.0", "2.0", "0", "0x1000000"});
  EXPECT_NEAR(Position(kWalker).x, 2.0f, 1e-4f);
  EXPECT_NEAR(vmath::Length(Position(kOther) - other), 2.0f, 1e-4f);
  EXPECT_NEAR(Position(kOther).x, 10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(Position(kTarget).x, 10.0f);

  const vmath::Vector3 before = Position(kWalker);
  Start(CommandChr::kMoveToChr, {"0xFFFC", "999", "0.0", "1.0", "0", "0"});
  Start(CommandChr::kMoveToChr, {"1", "0xFFFF", "0.0", "1.0", "0", "0"});
  EXPECT_FLOAT_EQ(vmath::Length(Position(kWalker) - before), 0.0f);
  EXPECT_EQ(LogText(), "");
}

// An offset around the target is turned into the target's frame and pushed out by both radii.
TEST_F(ChrMoveCommandTest, AnOffsetMoveGoesToThePointInTheTargetsFrame) {
  Chara(kTarget).GetTransform()->rotation = vmath::Quat::RotationY(1.5707963f);  // forward is +x
  Start(CommandChr::kMoveToChrOffset, {"1", "2", "0.0", "0.0", "2.0", "0.0", "0", "0"});
  EXPECT_NEAR(Position(kWalker).x, 10.0f + 2.0f + kRadii, 1e-4f);
  EXPECT_NEAR(Position(kWalker).z, 0.0f, 1e-4f);
}

// A curve skips a point equal to its last one and walks to its end; a turn of time 0 snaps to the
// yaw in degrees, a turn at a rate in degrees a second is half way at half its time.
TEST_F(ChrMoveCommandTest, CurvesSkipARepeatedPointAndTurnsTakeDegrees) {
  Start(CommandChr::kCurveBegin, {"1"});
  Start(CommandChr::kCurveAddPoint, {"1", "4.0", "0.0", "0.0"});
  Start(CommandChr::kCurveAddPoint, {"1", "4.0", "0.0", "0.0"});
  Start(CommandChr::kCurveAddPoint, {"1", "4.0", "0.0", "-4.0"});
  const tenvo::chara::MoveController& mover = *Chara(kWalker).moveController;
  ASSERT_EQ(mover.path.CtrlPoints.GetCount(), 3u);
  EXPECT_EQ(mover.currentPath, &mover.path);
  Start(CommandChr::kCurveMove, {"1", "4.0", "0", "0"});
  EXPECT_TRUE(FramesUntilFinished(Start(CommandChr::kWaitMove, {"1"}), 400));
  EXPECT_NEAR(Position(kWalker).x, 4.0f, 0.05f);
  EXPECT_NEAR(Position(kWalker).z, -4.0f, 0.05f);

  Start(CommandChr::kTurn, {"1", "90.0", "0.0", "0", "0"});
  EXPECT_NEAR(Chara(kWalker).GetYaw(), 90.0f * 0.017453292f, 1e-5f);
  EXPECT_FALSE(Chara(kWalker).turnController->IsTurning());
  Start(CommandChr::kTurn, {"1", "180.0", "90.0", "0x2", "0"});
  EXPECT_TRUE(Chara(kWalker).turnController->IsTurning());
  Frames(30);
  EXPECT_NEAR(Chara(kWalker).GetYaw(), 135.0f * 0.017453292f, 0.03f);
  Frames(40);
  EXPECT_NEAR(Chara(kWalker).GetYaw(), 180.0f * 0.017453292f, 1e-3f);
}

// A wait on a chara at rest goes on at once; one on a walking chara lasts while it walks; one on
// a chara destroyed mid-walk lets the script go on at the next run.
TEST_F(ChrMoveCommandTest, MoveWaitsLastWhileTheMoveRunsAndEndWithTheChara) {
  EXPECT_TRUE(Finished(Start(CommandChr::kWaitMove, {"1"})));
  Start(CommandChr::kMove, {"1", "2.0", "0.0", "0.0", "2.0", "0", "0"});
  tenvo::script::Thread* waiting = Start(CommandChr::kWaitMove, {"1"});
  tenvo::script::Thread* distance = Start(CommandChr::kWaitMoveDistance, {"1", "100.0"});
  Frames(10);
  EXPECT_TRUE(Waiting(waiting));
  EXPECT_TRUE(FramesUntilFinished(waiting, 200));
  EXPECT_NEAR(Position(kWalker).x, 2.0f, 1e-4f);
  Frames(1);
  EXPECT_TRUE(Finished(distance));

  Start(CommandChr::kMoveForward, {"3", "-4.0", "1.0", "0", "0"});
  EXPECT_NEAR(Chara(kOther).moveController->target.z, 2.0f, 1e-4f);  // facing +z, four back
  tenvo::script::Thread* gone = Start(CommandChr::kWaitMove, {"3"});
  Frames(2);
  EXPECT_TRUE(Waiting(gone));
  Field().DestroyChara(&Chara(kOther), false);
  charas_.erase(kOther);
  RunLoadingJobs();
  Frames(1);
  ASSERT_EQ(Field().FindChara(kOther), nullptr);
  EXPECT_TRUE(Finished(gone));
}

// A stop without an animation mode only ends the move; with one the wait Ani takes over. A hidden
// chara is not stopped: the loaded guard's text is kept and nothing is logged. Braking to the end
// of the move lets the wait go on.
TEST_F(ChrMoveCommandTest, StopsEndTheMoveAndSkipAHiddenChara) {
  Actor& walker = Chara(kWalker);
  Start(CommandChr::kMove, {"1", "8.0", "0.0", "0.0", "2.0", "0", "0"});
  Frames(5);
  Start(CommandChr::kStopMove, {"1", "0.2"});
  EXPECT_FALSE(Moving(kWalker));
  EXPECT_FALSE(walker.IsAniRunning(Actor::ANI_THREAD_0, "AniWait"));
  const float stopped = Position(kWalker).x;
  Frames(5);
  EXPECT_FLOAT_EQ(Position(kWalker).x, stopped);

  Start(CommandChr::kMove, {"1", "8.0", "0.0", "0.0", "2.0", "1", "0"});
  Frames(2);
  Start(CommandChr::kStopMove, {"1", "0.2"});
  EXPECT_FALSE(Moving(kWalker));
  EXPECT_TRUE(walker.IsAniRunning(Actor::ANI_THREAD_0, "AniWait"));

  Start(CommandChr::kMove, {"1", "8.0", "0.0", "0.0", "2.0", "0", "0"});
  walker.SetCharaHidden(true);
  ClearLog();  // the bench links no UI, whose markers a hidden chara closes
  tenvo::script::Thread* hidden = Start(CommandChr::kStopMove, {"1", "0.2"});
  EXPECT_TRUE(Moving(kWalker));
  EXPECT_EQ(std::string(hidden->GetLastScriptError()),
            "ロードされていないキャラを操作しようとしてます(" + std::string(walker.GetDisplayName()) + ", chrid=1)");
  EXPECT_EQ(LogText(), "");
  walker.SetCharaHidden(false);

  tenvo::script::Thread* waiting = Start(CommandChr::kWaitMove, {"1"});
  Start(CommandChr::kBrakeMove, {"1", "0", "0.25"});
  EXPECT_TRUE(FramesUntilFinished(waiting, 30));
  EXPECT_FALSE(Moving(kWalker));
  // A curve move braked to a speed of 0 arrives there too.
  Start(CommandChr::kCurveBegin, {"1"});
  Start(CommandChr::kCurveAddPoint, {"1", "20.0", "0.0", "0.0"});
  Start(CommandChr::kCurveMove, {"1", "2.0", "0", "0"});
  tenvo::script::Thread* curve = Start(CommandChr::kWaitMove, {"1"});
  Frames(3);
  Start(CommandChr::kBrakeMove, {"1", "0", "0.25"});
  EXPECT_TRUE(FramesUntilFinished(curve, 30));
  EXPECT_LT(Position(kWalker).x, 19.0f);
  Start(CommandChr::kMove, {"1", "8.0", "0.0", "0.0", "2.0", "0", "0"});
  Start(CommandChr::kBrakeMove, {"1", "1", "0.0"});
  EXPECT_TRUE(walker.moveController->IsHalted());
}

// ---- Turns toward targets, random walks, jumps, steps and paths ----

constexpr float kDegree = 0.017453292f;

// The battle side answers the destination code for the walker (where it stands) and for the
// third chara (three units to its right), and for the second chara nothing.
bool ResolveDestinationOfTwo(uint32_t code, const Actor* relative, vmath::Vector3* position, vmath::Quat*) {
  if (code != 0xFFF0 || relative == nullptr || relative->chrId == kTarget) return false;
  const vmath::Vector3 at = relative->chrId == kWalker ? vmath::Vector3(0.0f, 0.0f, 0.0f)
                                                       : vmath::Vector3(13.0f, 0.0f, 6.0f);
  if (position != nullptr) *position = at;
  return true;
}

TEST_F(ChrMoveCommandTest, TurnsTowardATargetSkipTheCharaItMissesAndKeepTheYawOnIt) {
  tenvo::battle::FlowLink flow;
  flow.resolveTarget = &ResolveDestinationOfTwo;
  tenvo::battle::InstallFlowLink(&flow);
  Start(CommandChr::kTurn, {"1", "30.0", "0.0", "0", "0"});
  Start(CommandChr::kTurn, {"2", "45.0", "0.0", "0", "0"});
  Start(CommandChr::kTurnToChr, {"0xFFFC", "0xFFF0", "0.0", "0", "0"});
  tenvo::battle::InstallFlowLink(nullptr);
  EXPECT_NEAR(Chara(kWalker).GetYaw(), 30.0f * kDegree, 1e-5f);
  EXPECT_NEAR(Chara(kTarget).GetYaw(), 45.0f * kDegree, 1e-5f);
  EXPECT_NEAR(Chara(kOther).GetYaw(), 90.0f * kDegree, 1e-5f);  // after the chara that was skipped

  // A chr id target; the rate is in degrees a second.
  Start(CommandChr::kTurnToChr, {"1", "3", "90.0", "0x2", "0"});
  EXPECT_TRUE(Chara(kWalker).turnController->IsTurning());
  tenvo::script::Thread* wait = Start(CommandChr::kWaitTurn, {"1"});
  EXPECT_TRUE(FramesUntilFinished(wait, 120));
  EXPECT_NEAR(Chara(kWalker).GetYaw(), std::atan2(10.0f, 6.0f), 1e-3f);
}

// A wait for half a turn of one second goes on at its 30th frame; with no turn it goes on at once.
// A turn stopped keeps the rotation it has reached.
TEST_F(ChrMoveCommandTest, TurnRateWaitsEndAtTheFractionAndStoppedTurnsStayWhereTheyAre) {
  EXPECT_TRUE(Finished(Start(CommandChr::kWaitTurnRate, {"1", "0.5"})));
  Start(CommandChr::kTurn, {"1", "90.0", "1.0", "0xA", "0"});  // a time, no turn Ani
  tenvo::script::Thread* half = Start(CommandChr::kWaitTurnRate, {"1", "0.5"});
  Frames(28);
  EXPECT_TRUE(Waiting(half));
  Frames(3);
  EXPECT_TRUE(Finished(half));
  EXPECT_TRUE(Chara(kWalker).turnController->IsTurning());

  Start(CommandChr::kStopTurn, {"1"});
  EXPECT_FALSE(Chara(kWalker).turnController->IsTurning());
  const float stopped = Chara(kWalker).GetYaw();
  EXPECT_GT(stopped, 30.0f * kDegree);
  EXPECT_LT(stopped, 60.0f * kDegree);
  Frames(10);
  EXPECT_FLOAT_EQ(Chara(kWalker).GetYaw(), stopped);
}

// Steps go the ramps' distances plus 0.66666 along the facing (backwards for a negative speed);
// a negative deceleration time leaves 1000 for it.
TEST_F(ChrMoveCommandTest, StepsGoTheDistanceTheirRampsCover) {
  struct Case {
    const char* speed;
    const char* accel;
    const char* decel;
    float along;  // along the facing (+z)
  };
  const Case cases[] = {
      {"-2.0", "0.5", "0.5", -1.66666f},
      {"-2.0", "0.5", "-1.0", -1001.16666f},
      {"3.0", "1.0", "0.5", 2.91666f},
      {"2.0", "0.0", "0.0", 0.66666f},
  };
  const tenvo::chara::MoveController& mover = *Chara(kWalker).moveController;
  for (const Case& c : cases) {
    Start(CommandChr::kMoveStep, {"1", c.speed, c.accel, c.decel, "0", "0"});
    EXPECT_NEAR(mover.target.z - Position(kWalker).z, c.along, 1e-3f) << c.speed << " " << c.decel;
    EXPECT_NEAR(mover.target.x, Position(kWalker).x, 1e-5f);
    EXPECT_EQ(mover.flags & 0x4001u, 0x4001u);
    EXPECT_FLOAT_EQ(mover.decelTime, std::stof(c.decel));
    Start(CommandChr::kStopMove, {"1", "0.0"});
  }
  // The step backwards ends where its speed has ramped down, the ramps' distance back, short of
  // its target.
  Start(CommandChr::kMoveStep, {"1", "-2.0", "0.5", "0.5", "0", "0x440"});  // no turn, backwards
  EXPECT_TRUE(FramesUntilFinished(Start(CommandChr::kWaitMove, {"1"}), 120));
  EXPECT_NEAR(Position(kWalker).z, -1.0f, 0.05f);
}

// With radius 0 the walk goes to the ground under the centre; where 100 draws find no ground no
// move starts. A radius keeps the drawn point within it.
TEST_F(ChrMoveCommandTest, RandomWalksGoToGroundPointsAndNowhereWithoutGround) {
  const tenvo::chara::MoveController& mover = *Chara(kWalker).moveController;
  Start(CommandChr::kMoveRandom, {"1", "3.0", "5.0", "4.0", "0.0", "2.0", "0", "0"});
  EXPECT_TRUE(mover.IsMoving());
  EXPECT_NEAR(vmath::Length(mover.target - vmath::Vector3(3.0f, 0.0f, 4.0f)), 0.0f, 1e-4f);
  Start(CommandChr::kStopMove, {"1", "0.0"});

  Start(CommandChr::kMoveRandom, {"1", "500.0", "0.0", "500.0", "3.0", "2.0", "0", "0"});
  EXPECT_FALSE(mover.IsMoving());

  Field().random.seed(7);
  Start(CommandChr::kMoveRandomHome, {"1", "2.0", "2.0", "0", "0"});
  ASSERT_TRUE(mover.IsMoving());
  EXPECT_LE(vmath::Length(mover.target - Position(kWalker)), 2.0f + 1e-4f);
  EXPECT_NEAR(mover.target.y, 0.0f, 1e-4f);
}

// A jump without gravity moves flat to its point and ends there; with gravity the time to the apex
// is the rise time at first and 0 past the apex. Forward jumps and jumps to a chara's offset
// aim in the chara's frame.
TEST_F(ChrMoveCommandTest, JumpsRiseToTheirApexAndWithoutGravityMoveFlat) {
  Start(CommandChr::kJump, {"1", "3.0", "0.0", "0.0", "1.0", "0.0", "0", "0"});
  tenvo::script::Thread* wait = Start(CommandChr::kWaitMove, {"1"});
  float highest = 0.0f;
  for (int i = 0; i < 240 && !Finished(wait); ++i) {
    Frames(1);
    highest = std::max(highest, std::fabs(Position(kWalker).y));
  }
  EXPECT_TRUE(Finished(wait));
  EXPECT_FLOAT_EQ(highest, 0.0f);
  EXPECT_NEAR(Position(kWalker).x, 3.0f, 1e-3f);

  // From y 0 to y 0 with height 1 and gravity 10 the launch rises at sqrt(20).
  Start(CommandChr::kJump, {"1", "7.0", "0.0", "0.0", "1.0", "10.0", "0", "0"});
  EXPECT_NEAR(Result(Start(CommandChr::kGetJumpTime, {"1"})).GetFloat(), std::sqrt(20.0f) / 10.0f, 1e-4f);
  Frames(30);
  EXPECT_GT(Position(kWalker).y, 0.5f);  // still in the air
  EXPECT_FLOAT_EQ(Result(Start(CommandChr::kGetJumpTime, {"1"})).GetFloat(), 0.0f);
  EXPECT_TRUE(FramesUntilFinished(Start(CommandChr::kWaitMove, {"1"}), 120));
  EXPECT_NEAR(Position(kWalker).x, 7.0f, 1e-3f);
  EXPECT_NEAR(Position(kWalker).y, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(Result(Start(CommandChr::kGetJumpTime, {"999"})).GetFloat(), 0.0f);

  const tenvo::chara::MoveController& mover = *Chara(kWalker).moveController;
  Start(CommandChr::kTurn, {"1", "90.0", "0.0", "0", "0"});
  Start(CommandChr::kJumpForward, {"1", "2.0", "1.0", "10.0", "0", "0"});
  EXPECT_NEAR(mover.target.x, 9.0f, 1e-4f);
  EXPECT_EQ(mover.flags & 0x101u, 0x101u);
  Start(CommandChr::kStopMove, {"1", "0.0"});

  Start(CommandChr::kTurn, {"2", "90.0", "0.0", "0", "0"});  // forward is +x
  Frames(1);                                                  // its world matrix follows
  Start(CommandChr::kStopMove, {"1", "0.0"});
  Start(CommandChr::kJumpToChr, {"1", "2", "0.0", "0.0", "2.0", "1.0", "10.0", "0", "0"});
  EXPECT_NEAR(mover.target.x, 12.0f, 1e-3f);
  EXPECT_NEAR(mover.target.z, 0.0f, 1e-3f);
  Start(CommandChr::kStopMove, {"1", "0.0"});
  Start(CommandChr::kJumpNear, {"1", "2", "1.0", "1.0", "10.0", "0", "0"});
  EXPECT_NEAR(mover.target.x, 10.0f, 1e-4f);
  EXPECT_NEAR(mover.arriveTolerance, 1.0f + kRadii, 1e-4f);
}

class ChrPathMoveCommandTest : public ChrMoveCommandTest {
 protected:
  // A straight path "route" from (0, 0, -4) to (8, 0, -4), not yet in the field's list.
  void SetUp() override {
    ChrMoveCommandTest::SetUp();
    path_->Load(vrx::JSON{}, nullptr);
    path_->SetName("route");
    tenvo::Hermite& curve = *path_->GetCurve();
    curve.AddPoint(vmath::Vector3(0.0f, 0.0f, -4.0f));
    curve.AddPoint(vmath::Vector3(8.0f, 0.0f, -4.0f));
    curve.Build();
  }
  void AddPath() { Field().paths.PushBack(path_.get()); }

  // Freed after the field, which lists it.
  std::unique_ptr<tenvo::fieldmap::PathActor> path_ = std::make_unique<tenvo::fieldmap::PathActor>();
};

// Start 0.5 puts the chara at the middle of the path before it walks to its end.
TEST_F(ChrPathMoveCommandTest, APathMoveStartsAtItsFractionAndWalksToTheEnd) {
  AddPath();
  tenvo::script::Thread* thread = Start(CommandChr::kMoveOnPath, {"1", "\"route\"", "3.0", "0.5", "0", "0", "5.0", "0.0"});
  EXPECT_TRUE(Finished(thread));
  EXPECT_NEAR(Position(kWalker).x, 4.0f, 0.05f);
  EXPECT_NEAR(Position(kWalker).z, -4.0f, 0.05f);
  EXPECT_TRUE(Moving(kWalker));
  EXPECT_TRUE(FramesUntilFinished(Start(CommandChr::kWaitMove, {"1"}), 200));
  EXPECT_NEAR(Position(kWalker).x, 8.0f, 0.05f);
  // The start was this move's own: the chara's own curve starts where the chara stands.
  EXPECT_LT(Chara(kWalker).moveController->pathStartRatio, 0.0f);
}

// A path the map brings one frame later starts the move on the second run; a path that never
// comes lets the script go on after one frame, its message kept as the thread's script error.
TEST_F(ChrPathMoveCommandTest, AMissingPathIsAskedForOnceMore) {
  tenvo::script::Thread* late = Start(CommandChr::kMoveOnPath, {"1", "\"route\"", "3.0", "0.0", "0", "0", "5.0", "0.0"});
  EXPECT_TRUE(Waiting(late));
  EXPECT_STREQ(late->GetLastScriptError(), "移動パスが発見できません(name = route)");
  EXPECT_FALSE(Moving(kWalker));
  AddPath();
  Frames(1);
  EXPECT_TRUE(Finished(late));
  EXPECT_TRUE(Moving(kWalker));
  Start(CommandChr::kStopMove, {"1", "0.0"});

  tenvo::script::Thread* never = Start(CommandChr::kMoveOnPath, {"3", "\"nowhere\"", "3.0", "0.0", "0", "0", "5.0", "0.0"});
  EXPECT_TRUE(Waiting(never));
  Frames(1);
  EXPECT_TRUE(Finished(never));
  EXPECT_FALSE(Moving(kOther));
  EXPECT_STREQ(never->GetLastScriptError(), "移動パスが発見できません(name = nowhere)");
  EXPECT_EQ(LogText(), "");
}

// ---- Move-controller settings and ground fit ----

// The walker's slot 0 plays a looping clip, whose speed the settings drive.
class ChrMoveSettingTest : public ChrMoveCommandTest {
 protected:
  void SetUp() override {
    ChrMoveCommandTest::SetUp();
    chara_test::WriteClipFile("anim_walk", 1.0f);
    Chara(kWalker).AddClip(0, "anim_walk", "W", "", "", true);
    Start(CommandChr::kLoadAnimeClip, {"1", "\"anim_walk\"", "\"W\"", "\"\"", "\"\""});
    ASSERT_TRUE(Chara(kWalker).animationController->Play("W", 0.0f, 0, 0, true));
    Chara(kWalker).animationController->SetSpeed(0, 1.25f);
  }
  float ClipSpeed() { return Chara(kWalker).animationController->GetSpeed(0); }
  // A point move far along +x at `speed` units a second from the start (no ramp), without an Ani.
  void Walk(const std::string& speed) { Start(CommandChr::kMove, {"1", "40.0", "0.0", "0.0", speed, "0", "0x80"}); }
};

// With S1 = 1, S2 = 3 (per 1/60 s), R1 = 0.5, R2 = 1.5 and a move of 2 per 1/60 s, t = 0.5 and
// the clip plays at 0.5 + 0.5^1.5 = 0.8536; with S1 = S2 the clip speed is left alone; the
// setting given before a move is replaced by the move.
TEST_F(ChrMoveSettingTest, ClipSpeedFollowsTheMoveSpeed) {
  const std::string sixtieth = std::to_string(1.0f / 60.0f);
  const std::string threeSixtieths = std::to_string(3.0f / 60.0f);
  const std::string twoSixtieths = std::to_string(2.0f / 60.0f);
  Walk(twoSixtieths);
  Start(CommandChr::kSetMoveAniSpeed, {"1", sixtieth, threeSixtieths, "0.5", "1.5"});
  EXPECT_NE(Chara(kWalker).moveController->flags & tenvo::chara::MoveController::MoveFlags::CHR_MOVE_FLAG_SYNC_ANI_SPEED, 0u);
  Frames(1);
  EXPECT_NEAR(ClipSpeed(), 0.8536f, 1e-3f);

  Chara(kWalker).animationController->SetSpeed(0, 1.25f);
  Start(CommandChr::kSetMoveAniSpeed, {"1", sixtieth, sixtieth, "0.5", "1.5"});
  Frames(1);
  EXPECT_FLOAT_EQ(ClipSpeed(), 1.25f);

  Start(CommandChr::kSetMoveAniSpeed, {"1", sixtieth, threeSixtieths, "0.5", "1.5"});
  Walk(twoSixtieths);
  Frames(1);
  EXPECT_FLOAT_EQ(ClipSpeed(), 1.25f);
}

// The blocking box is made once and moved and resized after; the hold, retry and resume values
// and the two function names go to the move controller. A hidden chara takes none of them.
TEST_F(ChrMoveSettingTest, BlockBoxIsMadeOnceAndTheHoldValuesAreKept) {
  tenvo::chara::MoveController& mover = *Chara(kWalker).moveController;
  const uint64_t colliders = Chara(kWalker).modelInstance->GetColliders().GetCount();
  Start(CommandChr::kSetMoveBlockBox, {"1", "0.0", "0.5", "1.0", "0.4", "0.6", "1.5", "2.5", "0.75"});
  vrx::BoxCollider* box = mover.pushBox;
  ASSERT_NE(box, nullptr);
  Start(CommandChr::kSetMoveBlockBox, {"1", "0.0", "0.5", "2.0", "0.3", "0.8", "1.0", "4.0", "0.5"});
  EXPECT_EQ(mover.pushBox, box);
  EXPECT_EQ(Chara(kWalker).modelInstance->GetColliders().GetCount(), colliders + 1);
  chara_test::ExpectNear(box->size, vmath::Vector3(0.6f, 1.0f, 1.6f));
  chara_test::ExpectNear(box->localMatrix.GetTranslation(), vmath::Vector3(0.0f, 0.5f, 2.0f));
  EXPECT_FLOAT_EQ(mover.bumpDecelTime, 1.0f);
  EXPECT_FLOAT_EQ(mover.waitLimit, 4.0f);
  EXPECT_FLOAT_EQ(mover.resumeAccelTime, 0.5f);

  Start(CommandChr::kSetMoveBlockAni, {"1", "\"OnHold\"", "\"OnGo\""});
  EXPECT_STREQ(mover.bumpFunction.CStr(), "OnHold");
  EXPECT_STREQ(mover.resumeFunction.CStr(), "OnGo");

  Chara(kWalker).SetCharaHidden(true);
  Start(CommandChr::kSetMoveBlockAni, {"1", "\"Other\"", "\"\""});
  Start(CommandChr::kSetMoveBlockBox, {"1", "0.0", "0.5", "3.0", "0.3", "0.8", "9.0", "9.0", "9.0"});
  Chara(kWalker).SetCharaHidden(false);
  EXPECT_STREQ(mover.bumpFunction.CStr(), "OnHold");
  EXPECT_FLOAT_EQ(mover.waitLimit, 4.0f);
}

// The end turn of a move: when the move is stopped the chara turns to the stored yaw; a new move
// drops the setting.
TEST_F(ChrMoveSettingTest, EndTurnRunsWhenTheMoveIsCancelled) {
  Walk("1.0");
  Start(CommandChr::kSetMoveEndTurn, {"1", "180.0", "720.0", "0", "1.0"});
  const tenvo::chara::MoveController::SavedTurn& turn = Chara(kWalker).moveController->savedTurn;
  EXPECT_NEAR(turn.yaw, 3.1415926f, 1e-5f);
  EXPECT_NEAR(turn.speedOrTime, 12.566371f, 1e-4f);
  EXPECT_NEAR(turn.aniThreshold, 0.0174533f, 1e-6f);
  Start(CommandChr::kStopMove, {"1", "0.0"});
  EXPECT_TRUE(Chara(kWalker).turnController->IsTurning());
  Frames(30);
  EXPECT_NEAR(std::cos(Chara(kWalker).GetYaw()), -1.0f, 1e-4f);

  Start(CommandChr::kTurn, {"1", "0.0", "0.0", "0", "0"});
  Walk("1.0");
  Start(CommandChr::kSetMoveEndTurn, {"1", "180.0", "720.0", "0", "1.0"});
  Walk("1.0");
  Start(CommandChr::kStopMove, {"1", "0.0"});
  EXPECT_FALSE(Chara(kWalker).turnController->IsTurning());
}

// A ground slope of 20 degrees around (20, 0, 20), above the flat ground.
class ChrGroundFitTest : public script_test::CharaCommandFixture {
 protected:
  static constexpr float kSlope = 20.0f;
  void SetUp() override {
    CharaCommandFixture::SetUp();
    field_bench::MapDecl decl;
    decl.blocks.push_back({vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(10.0f, 1.0f, 10.0f),
                           field_bench::kGroundGroup, vmath::Vector3(kSlope, 0.0f, 0.0f)});
    LoadFlatMap(decl);
    Make({{.chrId = kWalker, .position = {20.0f, 0.6f, 20.0f}}});
  }
  // The angle in degrees between the up axis turned by `turn` and the world's up.
  static float TiltDegrees(const vmath::Quat& turn) {
    const vmath::Vector3 up = vmath::Rotate(turn, vmath::Vector3(0.0f, 1.0f, 0.0f));
    return std::acos(std::clamp(up.y, -1.0f, 1.0f)) / 0.017453292f;
  }
  void Fit(int mode, float yawDegrees) {
    Chara(kWalker).GetTransform()->rotation = vmath::Quat::RotationY(yawDegrees * 0.017453292f);
    Start(CommandChr::kSetGroundFit, {"1", std::to_string(mode), "0.3", "0.5"});
  }
};

// Mode 1 sets the chara on the slope's plane, tilted by the slope's 20 degrees, at the mean height
// of its four probes (the slope's height at its centre); mode 0 keeps it upright on the ground.
TEST_F(ChrGroundFitTest, PlaneFitTiltsTheCharaOntoTheSlope) {
  Fit(0, 0.0f);
  Frames(10);
  EXPECT_NEAR(TiltDegrees(Chara(kWalker).GetTransform()->rotation), 0.0f, 1e-3f);

  Fit(1, 30.0f);
  EXPECT_EQ(Chara(kWalker).moveMode, 1);
  EXPECT_FLOAT_EQ(Chara(kWalker).footprint[0], 0.3f);
  EXPECT_FLOAT_EQ(Chara(kWalker).footprint[1], 0.5f);
  Frames(2);
  EXPECT_NEAR(TiltDegrees(Chara(kWalker).GetTransform()->rotation), kSlope, 0.05f);
  // Fitted again every frame, the chara keeps its heading.
  const float heading = Chara(kWalker).GetYaw();
  Frames(20);
  EXPECT_NEAR(Chara(kWalker).GetYaw(), heading, 1e-4f);
  EXPECT_NEAR(Chara(kWalker).GetTransform()->position.y, 0.5f / std::cos(kSlope * 0.017453292f), 0.01f);
}

// Modes 2 and 3 lean the model toward the slope: mode 3 by the whole slope, mode 2 by 0.2 + 0.7 x
// how much the chara faces along it (the slope falls along z).
TEST_F(ChrGroundFitTest, TiltedFollowingLeansTheModelByTheSlope) {
  struct Case {
    int mode;
    float yaw;
    float lean;
  };
  for (const Case c : {Case{3, 0.0f, kSlope}, Case{2, 0.0f, kSlope * 0.9f}, Case{2, 90.0f, kSlope * 0.2f}}) {
    SCOPED_TRACE(c.mode * 1000 + static_cast<int>(c.yaw));
    Chara(kWalker).groundTilt = vmath::Quat::Identity();
    Fit(c.mode, c.yaw);
    Frames(60);
    EXPECT_NEAR(TiltDegrees(Chara(kWalker).groundTilt), c.lean, 0.2f);
    EXPECT_NEAR(TiltDegrees(Chara(kWalker).GetTransform()->rotation), 0.0f, 1e-3f);
  }
}

}  // namespace
}  // namespace script_command_chr_move_test
