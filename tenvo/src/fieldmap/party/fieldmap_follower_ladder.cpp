// A follower on a ladder, in single file behind the member ahead: lining up at the ladder,
// mounting from the bottom or the top, climbing while keeping its spacing, and stepping off.
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/script/script_value.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"

namespace tenvo::fieldmap {
namespace {

// Heights within this of each other count as one level.
constexpr float kLadderLevel = 0.25f;
// The member ahead this far above or below has cleared the way; this near, the follower may
// already walk to the attach point itself.
constexpr float kLadderMountGap = 2.5f;
constexpr float kLadderCloseGap = 1.0f;
// Added to the distance passed to StepToward. A formation place 1.2 from the attach point passes
// 1.7, the attach point itself 0.5.
constexpr float kLadderApproachMargin = 0.5f;
constexpr float kLadderWaitBlend = 0.3f;
// The spacing on the ladder: climb toward the member ahead beyond the far gap, away within the near.
constexpr float kLadderFarGap = 3.0f;
// Between the two gaps the follower hangs still. The band keeps it from climbing up and down in
// turn when the member ahead moves a little.
constexpr float kLadderNearGap = 1.5f;
// A climb ends at the top this near it, at the bottom when the foot is this near below.
constexpr float kLadderTopReach = 2.75f;
constexpr float kLadderBottomReach = 0.75f;
// Ladders of this many rungs or more take hold a little higher.
constexpr int32_t kLadderHighRungs = 9;
constexpr float kLadderHighStep = 0.25f;
// The up-end animation's height argument: what is left above the chara's reach, in thousandths.
constexpr float kLadderEndReach = 2.0f;
constexpr float kLadderThousandths = 1000.0f;
// The glide to an attach point and the turn toward the ladder share this duration, so both finish
// together however far the follower stood.
constexpr float kLadderMoveTime = 1.0f / 3.0f;
constexpr uint32_t kLadderMoveFlags = 0x841;
constexpr float kLadderOneDegree = 0.017453292f;
constexpr int32_t kLadderAniFlags = 14;
// Both bits are set and cleared as a pair by SetClimbing.
constexpr uint32_t kLadderClimbFlags = 0x4 | 0x8;


float LadderHeightOf(chara::Actor* chara) { return chara->GetTransform()->position.y; }

float LadderBottomHeight(const EventBox& box) {
  vmath::Vector3 point;
  vmath::Quat rotation;
  box.GetLadderBottom(point, rotation);
  return point.y;
}

float LadderTopHeight(const EventBox& box) {
  vmath::Vector3 point;
  vmath::Quat rotation;
  box.GetLadderTop(point, rotation);
  return point.y;
}

bool LadderAniRuns(chara::Actor* chara, const char* name) {
  return chara->IsAniRunning(chara::Actor::ANI_THREAD_0, name);
}

void LadderPlay(chara::Actor* chara, const char* name) {
  chara->PlayAni(chara::Actor::ANI_THREAD_0, name, 0.0f, 1.0f, kLadderAniFlags);
}

// A chara without a controller counts as done, so a state waiting on the move cannot hang on it.
bool LadderMoveEnded(chara::Actor* chara) {
  return chara->moveController == nullptr || !chara->moveController->IsMoving();
}

bool LadderTurnEnded(chara::Actor* chara) {
  return chara->turnController == nullptr || !chara->turnController->IsTurning();
}

// Without a turn controller nothing turns, and LadderTurnEnded reports the turn as over at once.
void LadderTurnTo(chara::Actor* chara, vmath::Quat rotation) {
  if (chara->turnController == nullptr) return;
  chara->turnController->StartTurn(rotation, kLadderMoveTime, chara::TurnController::TurnFlag::kDuration, 0,
                                   kLadderOneDegree);
}

}  // namespace

// Picks the end to mount from, and the end the member ahead left by. With the bottom at 0 and the
// top at 10, height 4 gives true; the exact middle, 5, gives false and so counts as the top. No
// ladder counts as the bottom.
bool Follower::IsNearerLadderBottom(float height) const {
  if (ladder == nullptr) return true;
  return std::fabs(height - LadderBottomHeight(*ladder)) < std::fabs(height - LadderTopHeight(*ladder));
}

void Follower::MoveOnLadder(const vmath::Vector3& point) {
  chara::MoveController* mover = chara->moveController;
  if (mover == nullptr) return;
  mover->target = point;
  mover->Move(vmath::Length(point - chara->GetTransform()->position) / kLadderMoveTime, 0.0f,
              chara::MoveController::kAniModeNone, kLadderMoveFlags);
}

// Touches just the two climb bits and keeps the chara's other flags. The link needs the ladder's
// id, so the ladder must be set before climbing is switched on; switching it off works with the
// ladder already null.
void Follower::SetClimbing(bool climbing) {
  chara->SetCharaFlags(climbing ? chara->charaFlags | kLadderClimbFlags : chara->charaFlags & ~kLadderClimbFlags);
  if (climbing && ladder != nullptr) chara->ladderLink = chara::Actor::LadderLink{ladder->GetId(), 0};
}

// Runs until the follower may mount or has no more need to. It works out where the member ahead
// is, walks to a waiting place or to the attach point, and then either gives up to idle or hands
// over to one of the two start states.
void Follower::StateLadderApproach(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  Manager* field = Manager::GetInstance();
  if (chara == nullptr || field == nullptr) return;
  const Player& leader = field->player;
  CharaInterface* ahead = self->GetMemberAhead();
  const bool aheadIsLeader = ahead == &leader;
  const auto* aheadFollower = aheadIsLeader ? nullptr : static_cast<const Follower*>(ahead);
  if (self->stateMachine.GetFramesInState() == 0) {
    if (chara->moveController != nullptr) chara->moveController->Stop(0.0f);
    chara->PlayAni(chara::Actor::ANI_THREAD_0, self->IsArmed() ? kAniBtlWait : kAniWait, kLadderWaitBlend, 1.0f, 0);
    // The ladder is taken from the member ahead, which may leave it while this follower is still
    // walking up. With the leader ahead, this first value is kept; with a follower ahead it is
    // read again in later frames.
    self->ladder = ahead->GetLadder();
    self->gaitSpeed = 0.0f;
    self->actionMode = kActionField;
  } else if (aheadFollower != nullptr) {
    self->ladder = aheadFollower->GetLadder();
  }
  const float height = LadderHeightOf(chara);
  // Once the leader is off the ladder and on this follower's level, there is nothing left to
  // climb. A leader still bound to the ladder does not count as off it.
  if (leader.chara != nullptr && !leader.IsOnLadder() && leader.GetLadderState() != Player::kLadderStillBound &&
      std::fabs(height - LadderHeightOf(leader.chara)) <= kLadderLevel) {
    self->stateMachine.ChangeState(kStateIdle);
    return;
  }
  if (self->ladder == nullptr) {
    self->stateMachine.ChangeState(kStateIdle);
    return;
  }
  chara::Actor* aheadChara = ahead->GetChara();
  // Positive when the member ahead is higher. Without a chara to measure, the gap counts as zero
  // and cannot open the way by itself.
  const float f = aheadChara != nullptr ? LadderHeightOf(aheadChara) - height : 0.0f;
  // Whether this follower still has to use the ladder. A follower ahead that is itself lining up
  // keeps this one in the queue, although neither has mounted yet.
  bool climbing = ahead->IsOnLadder() || (aheadFollower != nullptr && aheadFollower->GetCurrentState() == kStateLadderApproach);
  bool gone = false;
  if (!ahead->IsOnLadder()) {
    if (std::fabs(f) > kLadderLevel) climbing = true;
    // The member ahead has finished with the ladder. That holds for the leader as soon as it is
    // off; a follower must also stand on the level of a leader who is off, since otherwise it may
    // be at the near end, still waiting to mount.
    gone = aheadIsLeader || (!leader.IsOnLadder() && aheadChara != nullptr && leader.chara != nullptr &&
                             std::fabs(LadderHeightOf(aheadChara) - LadderHeightOf(leader.chara)) <= kLadderLevel);
  }

  const bool fromBottom = self->IsNearerLadderBottom(height);
  vmath::Vector3 attach;
  vmath::Quat rotation;
  if (fromBottom) {
    self->ladder->GetLadderBottom(attach, rotation);
  } else {
    self->ladder->GetLadderTop(attach, rotation);
  }
  vmath::Vector3 approach;
  // The waiting place is a formation place laid out from the attach point along the ladder's
  // facing, so that the queue does not crowd onto the point itself.
  self->CalcFormationPos(&approach, attach, vmath::Rotate(rotation, vmath::Vector3(0.0f, 0.0f, 1.0f)));
  bool arrived = false;
  // The attach point becomes the goal once the member ahead is on the ladder and more than 1.0
  // above or below; until then the follower heads for its waiting place.
  if (ahead->IsOnLadder() && (std::fabs(f) > kLadderCloseGap || gone)) {
    arrived = self->StepToward(attach, attach, 0.0f, 0.0f, kLadderApproachMargin, dt);
  } else {
    arrived = self->StepToward(approach, attach, 0.0f, 0.0f, vmath::Length(approach - attach) + kLadderApproachMargin,
                               dt);
  }
  if (arrived) {
    const char* wait = self->IsArmed() ? kAniBtlWait : kAniWait;
    // Started only when not yet running; otherwise it would restart from its beginning in each
    // frame spent waiting.
    if (!LadderAniRuns(chara, wait)) chara->PlayAni(chara::Actor::ANI_THREAD_0, wait, kLadderWaitBlend, 1.0f, 0);
    self->gaitSpeed = 0.0f;
  }
  if (!climbing) {
    // Mounting needs arrival and room. With the member ahead 2.0 up, the follower waits; at 2.6 it
    // mounts. Once that member is gone, no gap is asked for, as it may stand level with either
    // end.
    self->stateMachine.ChangeState(kStateIdle);
  } else if (arrived && (std::fabs(f) > kLadderMountGap || gone) &&
             leader.GetLadderState() != Player::kLadderStillBound) {
    self->stateMachine.ChangeState(fromBottom ? kStateLadderUpStart : kStateLadderDownStart);
  }
}

// The first frame starts animation, glide and turn together; later frames wait until all three are
// over, so that climbing begins from the attach point and facing the ladder.
void Follower::StateLadderUpStart(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->ladder == nullptr) {
      self->stateMachine.ChangeState(kStateIdle);
      return;
    }
    chara->groundHit.materialOverride = self->ladder->attr;
    LadderPlay(chara, kAniLadderUpStart);
    vmath::Vector3 point;
    vmath::Quat rotation;
    self->ladder->GetLadderBottom(point, rotation);
    // A ladder of 8 rungs is gripped at its bottom point, one of 9 at 0.25 above it.
    if (self->ladder->steps >= kLadderHighRungs) point.y += kLadderHighStep;
    self->MoveOnLadder(point);
    LadderTurnTo(chara, rotation);
    self->SetClimbing(true);
    self->ladderPhase = kLadderClimbing;
    return;
  }
  if (!LadderAniRuns(chara, kAniLadderUpStart) && LadderTurnEnded(chara) && LadderMoveEnded(chara)) {
    self->stateMachine.ChangeState(kStateLadderWait);
  }
}

// Plays the step onto the top and lets go of the ladder when the animation is over. The climb
// flags stay set until then.
void Follower::StateLadderUpEnd(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->chainSignal = 0;
    if (!LadderAniRuns(chara, kAniLadderUpEnd)) {
      // Without a ladder the chara's own height stands in for the top, which leaves a fixed
      // argument of -2000.
      const float top = self->ladder != nullptr ? LadderTopHeight(*self->ladder) : LadderHeightOf(chara);
      // With the top at 10 and the chara at 7.5, reach ends at 9.5 and 0.5 is left, passed as 500.
      // The cast drops any fraction.
      const auto left = static_cast<int32_t>((top - (LadderHeightOf(chara) + kLadderEndReach)) * kLadderThousandths);
      chara->PlayLadderUpEndAni(vrx::script::Value::FromFloat(0.0f).GetWord(),
                                vrx::script::Value::FromFloat(1.0f).GetWord(),
                                vrx::script::Value::FromInt(left).GetWord());
    }
    // StateLadderWait looks for this phase in the member ahead, and a follower below then keeps
    // climbing to the top.
    self->ladderPhase = kLadderLeavingTop;
    return;
  }
  if (!LadderAniRuns(chara, kAniLadderUpEnd)) {
    self->ladder = nullptr;
    self->SetClimbing(false);
    self->stateMachine.ChangeState(kStateIdle);
  }
}

// The counterpart of the start from the bottom, but it waits for the animation alone before
// climbing goes on.
void Follower::StateLadderDownStart(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->ladder == nullptr) {
      self->stateMachine.ChangeState(kStateIdle);
      return;
    }
    chara->groundHit.materialOverride = self->ladder->attr;
    LadderPlay(chara, kAniLadderDownStart);
    self->SetClimbing(true);
    vmath::Vector3 point;
    vmath::Quat rotation;
    self->ladder->GetLadderTop(point, rotation);
    self->MoveOnLadder(point);
    LadderTurnTo(chara, rotation);
    self->ladderPhase = kLadderClimbing;
    return;
  }
  if (!LadderAniRuns(chara, kAniLadderDownStart)) self->stateMachine.ChangeState(kStateLadderWait);
}

// Glides to the exit point at the foot while the animation plays, and idles after both have ended.
// With no ladder there is no glide and the animation alone decides.
void Follower::StateLadderDownEnd(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->chainSignal = 0;
    LadderPlay(chara, kAniLadderDownEnd);
    if (self->ladder != nullptr) {
      vmath::Vector3 point;
      vmath::Quat rotation;
      self->ladder->GetLadderBottomExit(point, rotation);
      self->MoveOnLadder(point);
    }
    self->ladderPhase = kLadderLeavingBottom;
    return;
  }
  if (LadderMoveEnded(chara) && !LadderAniRuns(chara, kAniLadderDownEnd)) {
    self->ladder = nullptr;
    self->SetClimbing(false);
    self->stateMachine.ChangeState(kStateIdle);
  }
}

// The hub of the climb: the start states and each single climbing step come back here, and the
// next step is chosen from where the member ahead is now.
void Follower::StateLadderWait(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr || self->ladder == nullptr) return;
  CharaInterface* ahead = self->GetMemberAhead();
  chara::Actor* aheadChara = ahead != nullptr ? ahead->GetChara() : nullptr;
  if (ahead == nullptr || aheadChara == nullptr) return;
  const float height = LadderHeightOf(chara);
  const float aheadHeight = LadderHeightOf(aheadChara);
  if (ahead->IsOnLadder() && ahead->GetLadder() == self->ladder) {
    const float c = aheadHeight - height;
    if (std::fabs(c) > kLadderFarGap) {
      // Signed gaps, worked through: 3.5 climbs up, 2.0 waits, 1.0 backs down, and -1.0 moves up
      // away from a member below. At a gap of exactly 0 the follower goes up.
      self->stateMachine.ChangeState(c > 0.0f ? kStateLadderUp : kStateLadderDown);
    } else if (std::fabs(c) < kLadderNearGap) {
      self->stateMachine.ChangeState(c > 0.0f ? kStateLadderDown : kStateLadderUp);
    }
    return;
  }
  // The member ahead is off this ladder, so spacing no longer matters and the follower heads for
  // the end that member used.
  switch (ahead->GetLadderState()) {
    case kLadderLeavingTop:
      self->stateMachine.ChangeState(kStateLadderUp);
      break;
    case kLadderLeavingBottom:
    case Player::kLadderStillBound:
      self->stateMachine.ChangeState(kStateLadderDown);
      break;
    default:
      // With no leaving phase to go by, the height of the member ahead tells which end it went to.
      self->stateMachine.ChangeState(self->IsNearerLadderBottom(aheadHeight) ? kStateLadderDown : kStateLadderUp);
      break;
  }
}

// One entry is one climbing step: the first frame tests for the top and plays the animation, and
// its end returns to the wait state, where spacing is judged again.
void Follower::StateLadderUp(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    // With the top at 10, a chara at 7.25 still takes a step and one at 7.3 goes on to the top
    // end. A missing ladder also takes that way, which leads back to idle.
    if (self->ladder == nullptr || LadderHeightOf(chara) + kLadderTopReach > LadderTopHeight(*self->ladder)) {
      self->stateMachine.ChangeState(kStateLadderUpEnd);
    } else {
      LadderPlay(chara, kAniLadderUp);
    }
    return;
  }
  if (!LadderAniRuns(chara, kAniLadderUp)) self->stateMachine.ChangeState(kStateLadderWait);
}

void Follower::StateLadderDown(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    // With the bottom at 0, a chara at 1.0 takes another step, while one at 0.75 or lower steps
    // off.
    if (self->ladder == nullptr || LadderBottomHeight(*self->ladder) >= LadderHeightOf(chara) - kLadderBottomReach) {
      self->stateMachine.ChangeState(kStateLadderDownEnd);
    } else {
      LadderPlay(chara, kAniLadderDown);
    }
    return;
  }
  if (!LadderAniRuns(chara, kAniLadderDown)) self->stateMachine.ChangeState(kStateLadderWait);
}

}  // namespace tenvo::fieldmap
