// The character group's moves and turns on bench charas: moves up to a chara by its stop distance
// and radii or by a walked distance, curves that skip a repeated point, turns in degrees, move
// waits that end with the move or the chara, and stops that honour the loaded guard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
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

}  // namespace
}  // namespace script_command_chr_move_test
