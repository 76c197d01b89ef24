// The move controller on the field bench: warps and jumps, braking, arrival and end clips, start
// and turn-walk clips, the clip by speed, blocking between charas, the wait state, pausing and
// resuming chains, the push box and the removal of a followed chara.
#include "chara/motion/chara_move_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "tenvo/support/field/field_bench.h"
#include "script/manager/script_thread.h"

namespace chara_move_controller_test {
namespace {

using tenvo::chara::Actor;
using tenvo::chara::MoveController;
using Flag = MoveController::MoveFlags;
using field_bench::kFrame;
using vrx::script::Value;

// Every clip the controller plays: each keeps its blend and flags and counts its starts, then
// runs until the bench ends the Ani functions.
const std::vector<std::string> kClips = {"AniWait",        "AniWalk",         "AniRun",         "AniBtlWait",
                                         "AniWalkStart",   "AniTurnL70Walk",  "AniTurnL140Walk", "AniTurnR70Walk",
                                         "AniTurnR140Walk", "AniWalkEnd",     "AniRunEnd",      "AniDash",
                                         "AniBtlWalk",     "AniBtlDash"};

// Builds one script with a recording function per clip. Global 0 is is_armed; clip i then owns
// three globals, blend at 1 + 3i, flags at 2 + 3i and starts at 3 + 3i, so AniWalk (i = 1) has 4,
// 5 and 6. Each function stores two of its arguments, adds 1 to its starts and loops until the end
// flag is set. Because it loops, the clip chosen last remains the thread's current function, which
// Running reads.
std::string ClipScript(const std::vector<std::string>& clips) {
  std::string text = "global is_armed\n";
  // The declaration order fixes the global numbers that the function bodies and the C++ readers
  // compute, so the three must stay in this order.
  for (const std::string& clip : clips) text += "global " + clip + "_blend\nglobal " + clip + "_flags\nglobal " + clip + "_starts\n";
  for (size_t i = 0; i < clips.size(); ++i) {
    const std::string& clip = clips[i];
    const std::string base = std::to_string(1 + 3 * i);
    // The label carries the clip's name because all functions share one script text.
    const std::string loop = "loop_" + clip;
    text += "function " + clip + "\n  param pa\n  param pb\n  param pf\n  push_local -4\n  pop_global " + base +
            "\n  push_local -12\n  pop_global " + std::to_string(2 + 3 * i) + "\n  push_global " +
            std::to_string(3 + 3 * i) + "\n  push 1\n  add\n  pop_global " + std::to_string(3 + 3 * i) + "\n" + loop +
            ":\n  push 1.0\n  command 0 7 1\n  drop_values 1\n  push " + std::to_string(field_bench::kAniEndFlag) +
            "\n  command 0 0 1\n  drop_values 1\n  push_reg 0\n  jump_if_false " + loop + "\n  return\n";
  }
  return text;
}

// The defaults are also the answer for a clip the script does not have: zero starts.
struct Played {
  float blend = 0.0f;
  int32_t flags = 0;
  int32_t starts = 0;
};

class MoveControllerTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // A ground block whose top stands 2 high, from x 18 to 22.
    field_bench::MapDecl map;
    // The block is given by centre and full size: x 20 +/- 2, y 1 +/- 1, z +/- 2. Tests at other
    // places have flat ground at height 0.
    map.blocks.push_back({vmath::Vector3(20.0f, 1.0f, 0.0f), vmath::Vector3(4.0f, 2.0f, 4.0f), field_bench::kGroundGroup});
    LoadFlatMap(map);
    EnterField();
  }

  // NPCs at the positions, facing +z, with every recording clip (or all but `without`).
  std::vector<Actor*> Make(const std::vector<vmath::Vector3>& positions, const std::string& without = "",
                           uint32_t firstId = 500) {
    std::vector<field_bench::CharaDecl> decls;
    std::vector<std::string> clips;
    for (const std::string& clip : kClips) {
      if (clip != without) clips.push_back(clip);
    }
    // Clip finds its globals by position in this list. Leaving a clip out shifts those after it:
    // without AniWalkEnd, AniRunEnd moves from 10 to 9. So Clip fits only charas whose script was
    // built from the latest list.
    clips_ = clips;
    for (size_t i = 0; i < positions.size(); ++i) {
      field_bench::CharaDecl decl;
      // Ids count up from firstId, 500 by default, which the test of the logged message relies on.
      decl.chrId = firstId + static_cast<uint32_t>(i);
      decl.position = positions[i];
      decl.aniScript = ClipScript(clips);
      decls.push_back(decl);
    }
    std::vector<Actor*> charas = MakeCharas(decls);
    for (Actor* chara : charas) {
      EXPECT_NE(chara, nullptr);
      EXPECT_NE(chara->moveController, nullptr);
      // Whatever clips started while the charas were made is not to count in a test.
      ResetClips(chara);
    }
    return charas;
  }

  // Zeroes every global of the script, is_armed included, so SetArmed has to come after it. A
  // running clip is not stopped and its starts stay 0 until it is started afresh, which lets a
  // test count only what comes later.
  void ResetClips(Actor* chara) {
    auto* values = const_cast<uint32_t*>(chara->aniScript->GetGlobalValues());
    for (uint32_t i = 0; i < chara->aniScript->GetGlobalCount(); ++i) values[i] = Value::FromInt(0).GetWord();
  }

  // Global 0 is is_armed, ahead of the clips' own globals.
  void SetArmed(Actor* chara) { const_cast<uint32_t*>(chara->aniScript->GetGlobalValues())[0] = Value::FromInt(1).GetWord(); }

  // Reads back what the clip's function last stored, by the numbering of ClipScript.
  Played Clip(Actor* chara, const std::string& clip) const {
    for (size_t i = 0; i < clips_.size(); ++i) {
      if (clips_[i] != clip) continue;
      const uint32_t* values = chara->aniScript->GetGlobalValues();
      return {Value(values[1 + 3 * i]).AsFloat(), Value(values[2 + 3 * i]).AsInt(), Value(values[3 + 3 * i]).AsInt()};
    }
    return {};
  }

  // Name of the function the main animation thread is in, or an empty string when there is no
  // thread, it is not running or it has no name.
  static std::string Running(Actor* chara) {
    auto* thread = static_cast<tenvo::script::Thread*>(chara->scriptThreads[Actor::ANI_THREAD_0]);
    if (thread == nullptr || thread->GetRunState() == 0) return "";
    const char* name = thread->GetCurrentFunctionName();
    return name != nullptr ? name : "";
  }

  // Returned by value, so a position kept before some steps does not move with the chara.
  static vmath::Vector3 Pos(Actor* chara) { return chara->GetTransform()->position; }

  // A hit of `other` against the chara's main collider, its normal pointing along `normal`.
  static vrx::collision::HitResult HitFrom(Actor* other, const vmath::Vector3& normal) {
    // Only the fields these tests need are filled in. The push box test sets otherCollider itself,
    // to say which of the mover's colliders was hit.
    vrx::collision::HitResult hit;
    hit.normal = normal;
    hit.depth = 0.1f;
    hit.collider = other->GetMainCollider();
    return hit;
  }

  // Starts a follow move of `follower` after `leader`, at the offset in the leader's space.
  static void Follow(Actor* follower, Actor* leader, const vmath::Vector3& offset = vmath::Vector3(0.0f, 0.0f, -1.0f)) {
    MoveController* mover = follower->moveController;
    // The follow target is made once and reused if the mover already has one; leader and offset
    // are filled in before Move starts the following.
    if (mover->followTarget == nullptr) mover->followTarget = new MoveController::FollowTarget{mover};
    mover->followTarget->target = leader;
    // With w = 1 the offset transforms as a point, so the leader's position is added as well as
    // its rotation.
    mover->followTarget->offset = vmath::Vector4(offset, 1.0f);
    mover->Move(2.0f, 10.0f, MoveController::kAniModeWalk, Flag::CHR_MOVE_FLAG_FOLLOW);
  }

  // The clips in the script of the latest Make, in the order that gives their global numbers.
  std::vector<std::string> clips_;
};

TEST_F(MoveControllerTest, ASpeedOfZeroPutsTheCharaAtItsDestinationAndLeavesTheControllerIdle) {
  struct Case {
    const char* name;
    uint32_t flags;
    float speed;
    vmath::Vector3 expected;
  };
  const Case cases[] = {
      {"point", Flag::CHR_MOVE_FLAG_POINT, 0.0f, vmath::Vector3(3.0f, 0.0f, 4.0f)},
      {"curve end", Flag::CHR_MOVE_FLAG_CURVE, 0.0f, vmath::Vector3(5.0f, 0.0f, 5.0f)},
      {"curve start backwards", Flag::CHR_MOVE_FLAG_CURVE, -1e-8f, vmath::Vector3(0.0f, 0.0f, 0.0f)},
  };
  Actor* chara = Make({vmath::Vector3(0.0f, 0.0f, 0.0f)})[0];
  MoveController* mover = chara->moveController;
  for (const Case& c : cases) {
    // The curve's expected start is the origin although neither point added below lies there: the
    // path begins where the chara stands. So the chara goes back before the path is reset.
    chara->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 0.0f);
    mover->ResetPath(false);
    mover->path.AddPoint(vmath::Vector3(5.0f, 0.0f, 0.0f));
    mover->path.AddPoint(vmath::Vector3(5.0f, 0.0f, 5.0f));
    mover->target = vmath::Vector3(3.0f, 0.0f, 4.0f);
    // The tiny negative speed of the last case still counts as zero, yet its sign picks the start
    // of the curve instead of its end.
    mover->Move(c.speed, 10.0f, MoveController::kAniModeWalk, c.flags);
    EXPECT_NEAR(Pos(chara).x, c.expected.x, 1e-5f) << c.name;
    EXPECT_NEAR(Pos(chara).z, c.expected.z, 1e-5f) << c.name;
    EXPECT_FALSE(mover->IsMoving()) << c.name;
    // The warp is done inside Move, but the state machine needs a frame to reach idle; the
    // position has to survive that frame.
    Step();
    EXPECT_EQ(mover->stateMachine.GetCurrentState(), MoveController::kStateIdle) << c.name;
    EXPECT_NEAR(Pos(chara).x, c.expected.x, 1e-5f) << c.name;
  }
}

TEST_F(MoveControllerTest, AJumpFliesItsArcAndLandsOnTheFirstFallingFrameThatMeetsTheGround) {
  // The block's top stands 2 above the ground at x 18 to 22.
  Actor* chara = Make({vmath::Vector3(16.0f, 0.0f, 0.0f)})[0];
  MoveController* mover = chara->moveController;
  mover->target = vmath::Vector3(20.0f, 2.0f, 0.0f);
  mover->jumpHeight = 1.0f;
  mover->gravity = 10.0f;
  // The chara starts at height 0 and the landing lies 4 away and 2 up. The speed of 4 passed here
  // is replaced by the one that fits the flight time.
  mover->Move(4.0f, 10.0f, MoveController::kAniModeNone,
              Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_JUMP | Flag::CHR_MOVE_FLAG_NO_ACCEL);
  // H = 3 above the landing, a = 2g(H + 2) = 100: the launch rises at sqrt(a) = 10.
  EXPECT_NEAR(mover->verticalSpeed, 10.0f, 1e-4f);
  EXPECT_NEAR(mover->timeToApex, 1.0f, 1e-5f);
  // Rising at 10 against gravity 10 takes 1 s and reaches 5. Falling the 3 down to the block takes
  // sqrt(2 x 3 / 10) = 0.775 s, the sqrt(60) / 10 here. The flight lasts 1.775 s, so the 4 units
  // need a speed of about 2.25.
  const float flight = (std::sqrt(60.0f) + 10.0f) / 10.0f;
  EXPECT_NEAR(mover->speed, 4.0f / flight, 1e-4f);
  float apex = 0.0f;
  float before = 0.0f;
  int frames = 0;
  // The jump flag is cleared on landing, which ends the loop; the frame limit keeps a jump that
  // never lands from hanging the test.
  while ((mover->flags & Flag::CHR_MOVE_FLAG_JUMP) != 0 && frames < 200) {
    // Taken before the step, so after the loop it holds the last height in the air.
    before = Pos(chara).y;
    Step();
    ++frames;
    apex = std::max(apex, Pos(chara).y);
  }
  // The frame before it landed the arc was still above the block.
  EXPECT_GT(before, 2.0f);
  // Compared exactly: landing sets the ground's height rather than leaving the chara where the arc
  // had dipped to.
  EXPECT_EQ(Pos(chara).y, 2.0f);
  // The heights are sampled once a frame and can miss the peak a little.
  EXPECT_NEAR(apex, 5.0f, 0.1f);
  EXPECT_NEAR(frames * kFrame, flight, 2.0f * kFrame);
}

TEST_F(MoveControllerTest, BrakingStartsAtTheBrakingDistanceAndKeepsHalfAUnitASecond) {
  Actor* chara = Make({vmath::Vector3(0.0f, 0.0f, 0.0f)})[0];
  MoveController* mover = chara->moveController;
  mover->target = vmath::Vector3(10.0f, 0.0f, 0.0f);
  mover->Move(4.0f, 10.0f, MoveController::kAniModeNone, Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_NO_ACCEL);
  // Stopping from 4 in 1 s covers 4 x 1 / 2 = 2 units, the distance from the target at which
  // braking is expected to begin.
  mover->SetAccelDecel(0.0f, 1.0f);
  // Negative means that no braking has been seen yet.
  float brakeAt = -1.0f;
  float slowest = 4.0f;
  for (int i = 0; i < 600 && mover->IsMoving(); ++i) {
    // Measured before the step, since the controller decides on braking from where the chara stood
    // then.
    const float remaining = 10.0f - Pos(chara).x;
    Step();
    // On arrival the loop ends before the speed is read, so the halt itself does not count as the
    // slowest speed.
    if (!mover->IsMoving()) break;
    if (brakeAt < 0.0f && mover->speedRamp.current < 4.0f) brakeAt = remaining;
    slowest = std::min(slowest, mover->speedRamp.current);
  }
  EXPECT_FALSE(mover->IsMoving());
  EXPECT_NEAR(Pos(chara).x, 10.0f, 1e-5f);
  // The mark can be passed by up to one frame's travel, 4 x kFrame, before braking sets in.
  EXPECT_NEAR(brakeAt, 2.0f, 4.0f * kFrame + 1e-3f);
  // Without this floor the speed would near 0 just short of the target and the chara would creep
  // instead of arriving.
  EXPECT_GE(slowest, 0.5f);
}

TEST_F(MoveControllerTest, AWalkPlaysItsEndClipOnceOneUnitBeforeArrivalElseTheWaitAni) {
  struct Case {
    const char* name;
    const char* without;
    bool endClip;
  };
  const Case cases[] = {{"with an end clip", "", true}, {"without one", "AniWalkEnd", false}};
  uint32_t id = 510;
  for (const Case& c : cases) {
    // The clip is left out of the script itself, so the controller finds no such function and has
    // to fall back to the wait clip.
    Actor* chara = Make({vmath::Vector3(0.0f, 0.0f, 0.0f)}, c.without, id++)[0];
    MoveController* mover = chara->moveController;
    mover->target = vmath::Vector3(0.0f, 0.0f, 3.0f);
    mover->Move(2.0f, 10.0f, MoveController::kAniModeWalk,
                Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_NO_START_ANI);
    // The walk clip starts in this first frame; clearing the counts after it leaves only the clips
    // of the arrival.
    Step();
    ResetClips(chara);
    float endAt = -1.0f;
    for (int i = 0; i < 300 && mover->IsMoving(); ++i) {
      // The clip starts during the step, so the distance before it is the one that triggered it.
      const float remaining = 3.0f - Pos(chara).z;
      Step();
      if (endAt < 0.0f && Clip(chara, "AniWalkEnd").starts > 0) endAt = remaining;
    }
    EXPECT_EQ(mover->stateMachine.GetRequestedState(), MoveController::kStateIdle) << c.name;
    // The end clip is still running at the stop and the wait clip has not replaced it; the count
    // of 0 for AniWait below confirms that.
    EXPECT_EQ(Running(chara), c.endClip ? "AniWalkEnd" : "AniWait") << c.name;
    if (c.endClip) {
      EXPECT_EQ(Clip(chara, "AniWalkEnd").starts, 1) << c.name;
      EXPECT_NEAR(endAt, 1.0f, 2.0f * kFrame + 0.2f) << c.name;
      EXPECT_FLOAT_EQ(Clip(chara, "AniWalkEnd").blend, 0.5f) << c.name;
      EXPECT_EQ(Clip(chara, "AniWait").starts, 0) << c.name;
    } else {
      EXPECT_EQ(Clip(chara, "AniWait").starts, 1) << c.name;
      EXPECT_FLOAT_EQ(Clip(chara, "AniWait").blend, 0.4f) << c.name;
    }
    // The next case begins at the same spot, so this chara is removed first and a frame lets the
    // removal go through.
    field_->DestroyChara(chara);
    Step();
  }
}

TEST_F(MoveControllerTest, ASecondMoveRestartsTheMoveStateWithItsFirstFrameWork) {
  Actor* chara = Make({vmath::Vector3(0.0f, 0.0f, 0.0f)})[0];
  MoveController* mover = chara->moveController;
  mover->target = vmath::Vector3(0.0f, 0.0f, 10.0f);
  mover->Move(2.0f, 10.0f, MoveController::kAniModeWalk, Flag::CHR_MOVE_FLAG_POINT);
  Step(3);
  EXPECT_EQ(Clip(chara, "AniWalkStart").starts, 1);
  // Slowing over 10 s leaves the walker only just below full speed after three frames, so it is
  // still in the move state when the second Move comes.
  mover->Pause(10.0f);
  Step(3);
  EXPECT_LT(mover->speedFactor.current, 1.0f);
  mover->Move(2.0f, 10.0f, MoveController::kAniModeWalk, Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_KEEP_END_ANI);
  Step();
  // A restart has to undo the pause; otherwise the new move would go on slowing to a halt.
  EXPECT_EQ(mover->speedFactor.current, 1.0f);
  EXPECT_EQ(mover->stateMachine.GetCurrentState(), MoveController::kStateMove);
  // The start clip is chosen anew; it was running, so the thread keeps it rather than starting it.
  EXPECT_EQ(Running(chara), "AniWalkStart");
}

TEST_F(MoveControllerTest, StartClipsFollowTheAngleAndSideOfTheWay) {
  // A target at 90 degrees gets a 70 clip, one at 180 or about 169 degrees, as (-1, 0, -5) is, a
  // 140 clip. Straight behind counts as the left side.
  struct Case {
    vmath::Vector3 target;
    const char* clip;
  };
  // Facing +z: +x is on the left of the chara (negative angles), -x on its right.
  const Case cases[] = {
      {vmath::Vector3(0.0f, 0.0f, 5.0f), "AniWalkStart"},
      {vmath::Vector3(5.0f, 0.0f, 0.0f), "AniTurnL70Walk"},
      {vmath::Vector3(0.0f, 0.0f, -5.0f), "AniTurnL140Walk"},
      {vmath::Vector3(-5.0f, 0.0f, 0.0f), "AniTurnR70Walk"},
      {vmath::Vector3(-1.0f, 0.0f, -5.0f), "AniTurnR140Walk"},
  };
  Actor* chara = Make({vmath::Vector3(0.0f, 0.0f, 0.0f)})[0];
  MoveController* mover = chara->moveController;
  for (const Case& c : cases) {
    ResetClips(chara);
    // The flags are set by hand and Move is not called, so the chara stays at the origin facing +z
    // and each case measures its angle from the same pose.
    mover->flags = Flag::CHR_MOVE_FLAG_POINT;
    mover->target = c.target;
    mover->SelectLocomotionAni(MoveController::kAniModeWalk, 2.0f, true);
    Step();
    EXPECT_EQ(Running(chara), c.clip);
    // The counts were cleared for this case, so one start means the clip was chosen here and not
    // left from the case before.
    EXPECT_EQ(Clip(chara, c.clip).starts, 1) << c.clip;
    EXPECT_FLOAT_EQ(Clip(chara, c.clip).blend, 0.3f) << c.clip;
  }
  // An armed chara gets no start clip: it walks armed, and sprints with the armed dash.
  SetArmed(chara);
  mover->target = vmath::Vector3(5.0f, 0.0f, 0.0f);
  mover->SelectLocomotionAni(MoveController::kAniModeWalk, 2.0f, true);
  Step();
  EXPECT_EQ(Running(chara), "AniBtlWalk");
  mover->SelectLocomotionAni(MoveController::kAniModeSprint, 9.0f, true);
  Step();
  EXPECT_EQ(Running(chara), "AniBtlDash");
}

TEST_F(MoveControllerTest, TheClipBySpeedHoldsItsChoiceWithinOneOfItsMark) {
  Actor* chara = Make({vmath::Vector3(0.0f, 0.0f, 0.0f)})[0];
  MoveController* mover = chara->moveController;
  // At speed 0 the first choice plays nothing.
  Step();
  // Whatever plays after the first frame must still play after a choice at speed 0.
  const std::string before = Running(chara);
  mover->SelectLocomotionAni(MoveController::kAniModeBySpeed, 0.0f, false);
  Step();
  EXPECT_EQ(Running(chara), before);
  // -1 means no clip by speed has been chosen yet, so the first case below starts without a choice
  // to hold on to.
  EXPECT_EQ(mover->lastAutoAni, -1);
  struct Case {
    float speed;
    const char* clip;
  };
  // The order matters, as each case starts from the clip of the one before. 3.5 picks the run and
  // 2.0 keeps it, but 1.9 falls to the walk: with a hold of one, the run's mark is 3. In the same
  // way 8.5 picks the dash and 7.6 keeps it.
  const Case cases[] = {{3.5f, "AniRun"}, {2.0f, "AniRun"}, {1.9f, "AniWalk"}, {8.5f, "AniDash"}, {7.6f, "AniDash"}};
  for (const Case& c : cases) {
    mover->SelectLocomotionAni(MoveController::kAniModeBySpeed, c.speed, false);
    Step();
    EXPECT_EQ(Running(chara), c.clip) << c.speed;
  }
}

TEST_F(MoveControllerTest, OnlyAHitAgainstTheWayBlocksAndAFollowerAndItsLeaderNeverBlockEachOther) {
  std::vector<Actor*> charas =
      Make({vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 0.0f, -3.0f), vmath::Vector3(6.0f, 0.0f, 0.0f)});
  Actor* leader = charas[0];
  Actor* follower = charas[1];
  Actor* stranger = charas[2];
  leader->moveController->target = vmath::Vector3(0.0f, 0.0f, 20.0f);
  leader->moveController->Move(2.0f, 10.0f, MoveController::kAniModeWalk, Flag::CHR_MOVE_FLAG_POINT);
  Follow(follower, leader);
  // Ten frames bring both into the move state, since blocking is judged against the way a chara is
  // moving.
  Step(10);
  ASSERT_EQ(follower->moveController->stateMachine.GetCurrentState(), MoveController::kStateMove);
  // Both walk toward +z: a normal toward -z stands against the way.
  const vmath::Vector3 against(0.0f, 0.0f, -1.0f);
  // The hits are passed in by hand. With the way along +z, a normal of (0, 0, -1) has a negative
  // dot product with it and counts as against the way; the negated normal further down does not.
  leader->moveController->OnCollision(follower, HitFrom(follower, against));
  follower->moveController->OnCollision(leader, HitFrom(leader, against));
  EXPECT_EQ(leader->moveController->blocker, nullptr);
  EXPECT_EQ(follower->moveController->blocker, nullptr);
  // The leader's requested state shows that the follower's hit did not even ask for a wait.
  EXPECT_EQ(leader->moveController->stateMachine.GetRequestedState(), MoveController::kStateMove);
  // A hit from behind does not count; the stranger's hit against the way does.
  leader->moveController->OnCollision(stranger, HitFrom(stranger, -against));
  EXPECT_EQ(leader->moveController->blocker, nullptr);
  // This hit comes last because it sets the blocker and asks for the wait state, which would spoil
  // the checks for no blocker above.
  leader->moveController->OnCollision(stranger, HitFrom(stranger, against));
  EXPECT_EQ(leader->moveController->blocker, stranger);
  EXPECT_EQ(leader->moveController->stateMachine.GetRequestedState(), MoveController::kStateWait);
}

TEST_F(MoveControllerTest, BlockedByACharaInFrontTheWaitGoesOnUntilTheWayIsFree) {
  // The reach is 0.3 + 0.3 + 0.5 = 1.1, so 1.0 blocks and 2.5 does not. At -1.0 the other is
  // within reach but behind, and at the same spot it blocks.
  struct Case {
    vmath::Vector3 other;
    bool blocks;
  };
  // Radii 0.3 + 0.3 + 0.5 in front of the chara, which faces +z.
  const Case cases[] = {{vmath::Vector3(0.0f, 0.0f, 0.0f), true},
                        {vmath::Vector3(0.0f, 0.0f, 1.0f), true},
                        {vmath::Vector3(0.0f, 0.0f, -1.0f), false},
                        {vmath::Vector3(0.0f, 0.0f, 2.5f), false}};
  std::vector<Actor*> charas = Make({vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 0.0f, 1.0f)});
  Actor* npc = charas[0];
  Actor* other = charas[1];
  MoveController* mover = npc->moveController;
  for (const Case& c : cases) {
    other->GetTransform()->position = c.other;
    EXPECT_EQ(mover->IsBlockedBy(other), c.blocks) << c.other.z;
  }
  // The blocker stands in front: after the wait limit the NPC waits again.
  other->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 1.0f);
  // The other chara no longer collides, so the hit passed to OnCollision below is what starts the
  // wait, and the two do not push each other apart.
  other->charaFlags |= tenvo::chara::CharaFlags::kNoCollision;
  other->ApplyCharaFlags(0, other->charaFlags);
  mover->target = vmath::Vector3(0.0f, 0.0f, 20.0f);
  mover->Move(2.0f, 10.0f, MoveController::kAniModeWalk, Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_NO_START_ANI);
  Step();
  // The walk has begun by now; from here on only the wait clip is to be counted.
  ResetClips(npc);
  mover->OnCollision(other, HitFrom(other, vmath::Vector3(0.0f, 0.0f, -1.0f)));
  Step(2);
  ASSERT_EQ(mover->stateMachine.GetCurrentState(), MoveController::kStateWait);
  EXPECT_EQ(Clip(npc, "AniWait").starts, 1);
  EXPECT_FLOAT_EQ(Clip(npc, "AniWait").blend, 0.4f);
  // A few frames past the limit, so the check at its end has certainly run once.
  Step(static_cast<int>(mover->waitLimit / kFrame) + 5);
  EXPECT_EQ(mover->stateMachine.GetCurrentState(), MoveController::kStateWait);
  // The state alone would look the same if the limit had never been reached; the small timer shows
  // that it ran out and started over.
  EXPECT_LT(mover->waitTimer, 0.2f);
  // Stepped aside, the way is free after the next wait limit.
  other->GetTransform()->position = vmath::Vector3(5.0f, 0.0f, 1.0f);
  // The way is looked at again only when the limit runs out, so a whole limit has to pass after
  // the step aside.
  Step(static_cast<int>(mover->waitLimit / kFrame) + 5);
  EXPECT_EQ(mover->stateMachine.GetCurrentState(), MoveController::kStateMove);
  EXPECT_EQ(mover->blocker, nullptr);
}

TEST_F(MoveControllerTest, AYieldingNpcPushedAwayFromWhereItStoppedWalksOnAtOnce) {
  std::vector<Actor*> charas = Make({vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 0.0f, 1.0f)});
  Actor* npc = charas[0];
  Actor* other = charas[1];
  other->charaFlags |= tenvo::chara::CharaFlags::kNoCollision;
  other->ApplyCharaFlags(0, other->charaFlags);
  MoveController* mover = npc->moveController;
  mover->target = vmath::Vector3(0.0f, 0.0f, 20.0f);
  mover->Move(2.0f, 10.0f, MoveController::kAniModeWalk, Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_YIELD);
  // The yield flag lowers the collider's priority inside Move, before any frame has run.
  EXPECT_EQ(npc->GetMainCollider()->priority, -1);
  Step();
  mover->OnCollision(other, HitFrom(other, vmath::Vector3(0.0f, 0.0f, -1.0f)));
  Step(3);
  ASSERT_EQ(mover->stateMachine.GetCurrentState(), MoveController::kStateWait);
  // The blocker still stands in front, yet the push goes past 1.
  npc->GetTransform()->position = mover->blockPosition + vmath::Vector3(1.1f, 0.0f, 0.0f);
  Step(2);
  EXPECT_EQ(mover->stateMachine.GetCurrentState(), MoveController::kStateMove);
}

TEST_F(MoveControllerTest, PauseAndResumeTakeTheFollowersAlong) {
  std::vector<Actor*> charas =
      Make({vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(-3.0f, 0.0f, -3.0f), vmath::Vector3(3.0f, 0.0f, -3.0f)});
  Actor* leader = charas[0];
  leader->moveController->target = vmath::Vector3(0.0f, 0.0f, 30.0f);
  leader->moveController->Move(2.0f, 10.0f, MoveController::kAniModeWalk, Flag::CHR_MOVE_FLAG_POINT);
  // Offsets to both sides of the leader keep the two followers out of each other's way.
  Follow(charas[1], leader, vmath::Vector3(-1.5f, 0.0f, -1.0f));
  Follow(charas[2], leader, vmath::Vector3(1.5f, 0.0f, -1.0f));
  Step(10);
  for (Actor* chara : charas) ResetClips(chara);
  // Only the leader is told to pause; the followers' halt and wait clips below have to come
  // through it. Time 0 halts at once instead of slowing down.
  leader->moveController->Pause(0.0f);
  Step();
  for (Actor* chara : charas) {
    MoveController* mover = chara->moveController;
    EXPECT_TRUE(mover->IsHalted()) << chara->chrId;
    EXPECT_EQ(mover->stateMachine.GetRequestedState(), MoveController::kStateWait) << chara->chrId;
    EXPECT_EQ(Clip(chara, "AniWait").starts, 1) << chara->chrId;
    EXPECT_FLOAT_EQ(Clip(chara, "AniWait").blend, 0.4f) << chara->chrId;
  }
  const vmath::Vector3 held = Pos(leader);
  Step(5);
  EXPECT_EQ(Pos(leader).z, held.z);
  // Again only the leader is told, and the followers get the same 0.5 s ramp.
  leader->moveController->Resume(0.5f, true);
  for (Actor* chara : charas) {
    MoveController* mover = chara->moveController;
    EXPECT_FALSE(mover->IsHalted()) << chara->chrId;
    EXPECT_EQ(mover->stateMachine.GetRequestedState(), MoveController::kStateMove) << chara->chrId;
    EXPECT_EQ(mover->speedRamp.duration, 0.5f) << chara->chrId;
    // Checked before any further frame, which would already raise the speed from 0.
    EXPECT_EQ(mover->speedRamp.current, 0.0f) << chara->chrId;
  }
  Step();
  EXPECT_GT(Pos(leader).z, held.z);
}

TEST_F(MoveControllerTest, PauseWithATimeSlowsTheWalkerToAHalt) {
  Actor* chara = Make({vmath::Vector3(0.0f, 0.0f, 0.0f)})[0];
  MoveController* mover = chara->moveController;
  mover->target = vmath::Vector3(0.0f, 0.0f, 30.0f);
  mover->Move(2.0f, 10.0f, MoveController::kAniModeWalk, Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_NO_ACCEL);
  Step(5);
  ResetClips(chara);
  mover->Pause(1.0f);
  // Half of the pause time has passed, so the factor has fallen evenly from 1 to 0.5, and the
  // walker is slower but not yet halted.
  Step(30);
  EXPECT_NEAR(mover->speedFactor.current, 0.5f, 0.02f);
  EXPECT_FALSE(mover->IsHalted());
  // 63 frames in all, a few more than the one second needs, so rounding of the frame time cannot
  // leave the factor just above 0.
  Step(33);
  EXPECT_TRUE(mover->IsHalted());
  // The wait clip comes with the halt and starts only once, not again on the halted frames.
  EXPECT_EQ(Clip(chara, "AniWait").starts, 1);
  EXPECT_FLOAT_EQ(Clip(chara, "AniWait").blend, 0.4f);
  const vmath::Vector3 held = Pos(chara);
  Step(10);
  EXPECT_EQ(Pos(chara).z, held.z);
}

TEST_F(MoveControllerTest, WithAPushBoxOnlyACharaOnTheCurveStopsTheMover) {
  std::vector<Actor*> charas = Make({vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(1.0f, 0.0f, 3.0f)});
  Actor* mover = charas[0];
  Actor* other = charas[1];
  MoveController* controller = mover->moveController;
  controller->ResetPath(false);
  // The chara stands at the origin, so the curve runs straight along +z and a chara's distance
  // from it is its x.
  controller->path.AddPoint(vmath::Vector3(0.0f, 0.0f, 20.0f));
  controller->SetPushBox(vmath::Vector3(0.0f, 0.0f, 1.0f), vmath::Vector3(0.5f, 1.0f, 0.5f));
  // The box is put into the hit below, so the test cannot go on without it.
  ASSERT_NE(controller->pushBox, nullptr);
  controller->Move(2.0f, 10.0f, MoveController::kAniModeNone, Flag::CHR_MOVE_FLAG_CURVE);
  Step();
  vrx::collision::HitResult hit = HitFrom(other, vmath::Vector3(0.0f, 0.0f, -1.0f));
  // Marks the hit as one of the push box rather than of the mover's main collider, which is what
  // brings in the check against the curve.
  hit.otherCollider = controller->pushBox;
  // Beside the curve by 1, farther than the half extent 0.5.
  controller->OnCollision(other, hit);
  EXPECT_EQ(controller->blocker, nullptr);
  // 0.3 beside the curve is within the half extent of 0.5, so the same hit now blocks.
  other->GetTransform()->position = vmath::Vector3(0.3f, 0.0f, 3.0f);
  controller->OnCollision(other, hit);
  EXPECT_EQ(controller->blocker, other);
}

TEST_F(MoveControllerTest, AVectorIsRefusedForCurvesAndJumps) {
  Actor* chara = Make({vmath::Vector3(0.0f, 0.0f, 0.0f)})[0];
  MoveController* mover = chara->moveController;
  mover->target = vmath::Vector3(3.0f, 0.0f, 0.0f);
  mover->gravity = 10.0f;
  mover->Move(2.0f, 10.0f, MoveController::kAniModeNone,
              Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_JUMP | Flag::CHR_MOVE_FLAG_USE_VECTOR);
  // The message names the chara by its id, 500 from Make's default, and its display name.
  EXPECT_TRUE(Logged("moveコマンド：CHR_MOVE_FLAG_USE_VECTOR は jump, curve には使えません。(500:" +
                     std::string(chara->GetDisplayName()) + ")"));
  // The rest of the move goes without the vector: its distance stays 0.
  EXPECT_EQ(mover->vectorDistance, 0.0f);
}

TEST_F(MoveControllerTest, ADestroyedLeaderIsForgottenByItsFollower) {
  std::vector<Actor*> charas = Make({vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 0.0f, -3.0f)});
  Follow(charas[1], charas[0]);
  // The leader is entered as blocker too, so one removal has to clear both references to it.
  charas[1]->moveController->blocker = charas[0];
  Step(2);
  field_->DestroyChara(charas[0]);
  Step(3);
  MoveController* mover = charas[1]->moveController;
  // The follow target object itself stays with the follower; only its pointer to the leader is
  // cleared, and the follow flag goes with it.
  EXPECT_EQ(mover->followTarget->target, nullptr);
  EXPECT_EQ(mover->flags & Flag::CHR_MOVE_FLAG_FOLLOW, 0u);
  EXPECT_EQ(mover->blocker, nullptr);
}

TEST_F(MoveControllerTest, ARandomPointNearIsOnTheGroundWithinTheRadius) {
  Actor* chara = Make({vmath::Vector3(0.0f, 0.0f, 0.0f)})[0];
  MoveController* mover = chara->moveController;
  // Within 3 of this centre x stays below -2, far from the raised block at 18 to 22, so the ground
  // height is 0 wherever the point falls.
  const vmath::Vector3 centre(-5.0f, 0.0f, 5.0f);
  ASSERT_TRUE(mover->PickRandomPointNear(centre, 3.0f));
  const vmath::Vector3 first = mover->target;
  EXPECT_LE(vmath::Length(first - centre), 3.0f);
  EXPECT_EQ(first.y, 0.0f);
  // A second pick has to draw a new point instead of repeating the first.
  ASSERT_TRUE(mover->PickRandomPointNear(centre, 3.0f));
  EXPECT_NE(mover->target.x, first.x);
}

}  // namespace
}  // namespace chara_move_controller_test
