// The move controller's locomotion clips (start and turn-walk clips, the clip by Ani mode and
// speed, end clips) and its reactions to other charas: blocking hits, the wait state, pausing and
// resuming with the charas that follow and are followed, and the push box.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_file.h"

namespace tenvo::chara {
namespace {

using MoveFlag = MoveController::MoveFlags;

constexpr float kClipBlend = 0.3f;
constexpr float kEndClipBlend = 0.5f;
constexpr float kWaitBlend = 0.4f;
constexpr float kDegreesPerRadian = 57.2957764f;
// One degree in radians: a smaller change of facing since the start does not count as a turn in
// PlayEndAni().
constexpr float kEndAniTurnLimit = 0.0174532924f;
constexpr int32_t kEndAniTurned = 0x40;
constexpr int32_t kEndAniOption = 0x4000;
constexpr uint32_t kPushBoxMask = 0x40000000u;
// Followers a leader takes along in one chain step; a party has far fewer.
constexpr uint32_t kMaxFollowers = 16;

// The order matters, as SelectLocomotionAni() picks by index: 0 for nearly straight ahead, 1 and 2
// for negative angles, 3 and 4 for positive ones.
const char* const kStartClips[] = {"AniWalkStart", "AniTurnL70Walk", "AniTurnL140Walk", "AniTurnR70Walk",
                                   "AniTurnR140Walk"};

vmath::Vector3 Horizontal(const vmath::Vector3& v) { return vmath::Vector3(v.x, 0.0f, v.z); }

bool IsShownChara(const Actor* chara) { return chara->loaded.load() && !chara->hidden; }

// The loaded, shown charas whose controller follows `leader`.
struct FollowerScan {
  const Actor* leader;
  // Pointers to controllers of charas on the list, not owned; they are used under the same lock
  // that covered the scan.
  MoveController* found[kMaxFollowers] = {};
  uint32_t count = 0;
};

void VisitFollower(Actor* chara, void* context) {
  auto* scan = static_cast<FollowerScan*>(context);
  MoveController* mover = chara->moveController;
  // A seventeenth follower is passed over without a message. Hidden or still loading charas are
  // left out too, so a chain step does not reach them.
  if (chara == scan->leader || mover == nullptr || !IsShownChara(chara) || scan->count >= kMaxFollowers) return;
  if ((mover->flags & MoveFlag::CHR_MOVE_FLAG_FOLLOW) == 0 || mover->followTarget == nullptr ||
      mover->followTarget->target != scan->leader) {
    return;
  }
  scan->found[scan->count++] = mover;
}

// Under the chara-list lock, which the caller holds.
void FindFollowers(FollowerScan& scan) {
  const FieldLink& field = GetFieldLink();
  if (field.forEachChara == nullptr) {
    ReportMissingLink("chara list");
    return;
  }
  field.forEachChara(&VisitFollower, &scan);
}

// Restarts a ramp from 0 toward its target (at least 0.2) over `time`, or stands at once at it.
void RampUpAgain(vrx::Tween<float>& ramp, float time) {
  // A ramp with a target of 0 or less stays as it is, so a resume does not give speed to a move
  // that had none.
  if (!(ramp.target > 0.0f)) return;
  const float goal = std::max(0.2f, ramp.target);
  if (time <= 0.0f) {
    ramp.Set(goal);
  } else {
    ramp.Set(0.0f);
    ramp.Start(goal, time, vrx::kEasingLinear);
  }
}

}  // namespace

// ---- Locomotion clips --------------------------------------------------------------------------

void MoveController::SelectLocomotionAni(int32_t mode, float moveSpeed, bool allowStartAni) {
  const bool armed = owner->IsArmed();
  // 1. A start or turn-walk clip by the angle between the facing and the way.
  if (allowStartAni && (mode == kAniModeWalk || (mode == kAniModeBySpeed && moveSpeed < 3.0f)) &&
      (flags & MoveFlag::CHR_MOVE_FLAG_NO_START_ANI) == 0 && !armed) {
    // Stays zero for a move with neither a point nor a current curve; no start clip is chosen then
    // and step 2 decides.
    vmath::Vector3 way(0.0f, 0.0f, 0.0f);
    if ((flags & MoveFlag::CHR_MOVE_FLAG_CURVE) != 0 && currentPath != nullptr) {
      // Looks 0.5 ahead in path position, not at the end of the curve, so the clip fits the way
      // the chara sets off.
      way = Horizontal(currentPath->GetPosition(pathPosition + 0.5f, nullptr) - Position());
    } else if ((flags & MoveFlag::CHR_MOVE_FLAG_POINT) != 0) {
      way = Horizontal(target - Position());
    }
    if (vmath::LengthSqr(way) > 0.0f) {
      const vmath::Vector3 facing = owner->GetFacing();
      const vmath::Vector3 unit = vmath::Normalize(way);
      // Rounding can carry the dot product of two unit vectors just past 1, where acos() gives
      // NaN; the clamp prevents that.
      float angle = std::acos(std::clamp(vmath::Dot(facing, unit), -1.0f, 1.0f)) * kDegreesPerRadian;
      // The horizontal cross product gives the side. Facing (0, 0, 1) with the way (1, 0, 0) gives
      // 0 * 0 - 1 * 1 = -1, so 90 becomes -90 and AniTurnL70Walk is chosen below. A way straight
      // behind counts as -180.
      if (!(facing.x * unit.z - facing.z * unit.x > 0.0f)) angle = -angle;
      const char* clip = kStartClips[0];
      if (angle < -105.0f) {
        clip = kStartClips[2];
      } else if (angle < -35.0f) {
        clip = kStartClips[1];
      } else if (angle > 105.0f) {
        clip = kStartClips[4];
      } else if (angle > 35.0f) {
        clip = kStartClips[3];
      }
      owner->PlayAni(Actor::ANI_THREAD_0, clip, kClipBlend, 1.0f, 0);
      return;
    }
  }
  // 2. By speed, with hysteresis: a choice holds while the speed stays within 1 of its mark.
  int32_t type = mode;
  if (mode == kAniModeBySpeed) {
    // Lets a start clip play out; going on would replace it with a walk or run clip.
    if (IsStartAniPlaying()) return;
    type = lastAutoAni;
    // -1 means nothing chosen yet. Example: at 3.5 the chara runs and the mark is 3; at 2.5 the
    // difference is 0.5 and it keeps running; at 1.9 it is 1.1, so it walks and the mark becomes
    // 0. At speed 0 no branch applies and the last choice stays.
    if (lastAutoAni == -1 || std::fabs(lastAutoSpeed - moveSpeed) > 1.0f) {
      if (moveSpeed > 8.0f) {
        type = kAniModeDash;
        lastAutoSpeed = 8.0f;
      } else if (moveSpeed > 3.0f) {
        type = kAniModeRun;
        lastAutoSpeed = 3.0f;
      } else if (moveSpeed > 0.0f) {
        type = kAniModeWalk;
        lastAutoSpeed = 0.0f;
      }
    }
    lastAutoAni = type;
  }
  // 3.
  const char* clip = nullptr;
  switch (type) {
    case kAniModeWalk: {
      if (armed) {
        clip = "AniBtlWalk";
        break;
      }
      const vmath::Vector3 slope = Horizontal(owner->groundHit.normal);
      const vmath::Vector3 way = Horizontal(direction);
      // The horizontal part of the ground normal points downhill, so a dot above 0.5 means a way
      // within 60 degrees of straight down. The length checks keep zero vectors, as on level
      // ground, out of Normalize(), and a chara without the stair clip falls back to AniWalk.
      const bool downStairs = owner->groundHit.nearThirdClass && vmath::LengthSqr(slope) > 0.0f &&
                              vmath::LengthSqr(way) > 0.0f &&
                              vmath::Dot(vmath::Normalize(slope), vmath::Normalize(way)) > 0.5f &&
                              owner->HasAniFunction("AniDownStair");
      clip = downStairs ? "AniDownStair" : "AniWalk";
      break;
    }
    case kAniModeRun:
      clip = armed ? "AniBtlRun" : "AniRun";
      break;
    case kAniModeDash:
      clip = armed ? "AniBtlDash" : "AniDash";
      break;
    case kAniModeSprint:
      clip = armed ? "AniBtlDash" : "AniSprint";
      break;
    case kAniModeWalkBack:
      clip = "AniWalkBack";
      break;
    // Modes without a clip, among them a choice by speed still at -1, leave the running clip
    // alone.
    default:
      break;
  }
  if (clip != nullptr) owner->PlayAni(Actor::ANI_THREAD_0, clip, kClipBlend, 1.0f, 0);
}

bool MoveController::IsStartAniPlaying() const {
  // The result goes straight into strcmp(), so RunningAni() has to return a valid string even when
  // no clip runs.
  const char* running = RunningAni();
  for (const char* clip : kStartClips) {
    if (std::strcmp(running, clip) == 0) return true;
  }
  return false;
}

bool MoveController::PlayEndAni() {
  if ((flags & MoveFlag::CHR_MOVE_FLAG_NO_END_ANI) != 0) return false;
  const char* running = RunningAni();
  const char* clip = nullptr;
  // A start or turn-walk clip still running ends like a walk. Clips outside both groups, such as
  // AniDownStair, AniWalkBack and the battle clips, have no end clip: nothing is played and the
  // caller gets false.
  if (std::strcmp(running, "AniWalk") == 0 || IsStartAniPlaying()) {
    clip = "AniWalkEnd";
  } else if (std::strcmp(running, "AniRun") == 0 || std::strcmp(running, "AniDash") == 0 ||
             std::strcmp(running, "AniSprint") == 0) {
    clip = "AniRunEnd";
  } else {
    return false;
  }
  // The clip blends differently while the chara still turns.
  int32_t aniFlags = 0;
  // startYaw as a direction; yaw 0 faces +Z.
  const vmath::Vector3 previousFacing(std::sin(startYaw), 0.0f, std::cos(startYaw));
  if ((flags & MoveFlag::CHR_MOVE_FLAG_CURVE) != 0 || owner->GetAngleTo(previousFacing, true) > kEndAniTurnLimit) {
    aniFlags = kEndAniTurned;
  }
  if ((flags & MoveFlag::CHR_MOVE_FLAG_END_ANI_OPTION) != 0) aniFlags |= kEndAniOption;
  return owner->PlayAni(Actor::ANI_THREAD_0, clip, kEndClipBlend, 1.0f, aniFlags);
}

// ---- Hits and blocking -------------------------------------------------------------------------

bool MoveController::Follows(const Actor* chara) const {
  return chara != nullptr && (flags & MoveFlag::CHR_MOVE_FLAG_FOLLOW) != 0 && followTarget != nullptr &&
         followTarget->target == chara;
}

Actor* MoveController::FollowedChara() const {
  return (flags & MoveFlag::CHR_MOVE_FLAG_FOLLOW) != 0 && followTarget != nullptr ? followTarget->target : nullptr;
}

float MoveController::WorldPushBoxHalfX() const {
  if (pushBox == nullptr) return 0.0f;
  float scale = 1.0f;
  if (pushBox->transform != nullptr) {
    const vmath::Matrix4 world = pushBox->transform->worldMatrix * pushBox->localMatrix;
    // The length of the first column is the scale along the box's X axis, whatever its rotation. A
    // size.x of 3 under scale 2 gives 3 * 0.5 * 2 = 3.
    scale = vmath::Length(world.col[0].GetXYZ());
  }
  return pushBox->size.x * 0.5f * scale;
}

void MoveController::OnCollision(vrx::Actor* other, const vrx::collision::HitResult& hit) {
  // 1.
  if (!IsMoving() || owner->battleChara != nullptr) return;
  // 2. The normal points away from the other collider.
  vmath::Vector3 normal = hit.normal;
  // The own main collider can be on either side of the hit. Turning the normal here gives the push
  // and the dot test below the same meaning in both cases.
  if (hit.collider != nullptr && hit.collider == owner->GetMainCollider()) normal = -normal;
  // Gathered before the filters below, so the push counts even with CHR_MOVE_FLAG_NO_COLLISION and
  // for charas that do not block.
  pushAccumulator += normal * hit.depth;
  if ((flags & MoveFlag::CHR_MOVE_FLAG_NO_COLLISION) != 0) return;
  Actor* chara = other != nullptr && other->GetTypeHash() == Actor::kTypeHash ? static_cast<Actor*>(other) : nullptr;
  // 3.
  if (pushBox != nullptr) {
    // With a push box, contacts of the body itself no longer block. Only a chara touching the box
    // can, and only while there is a curve to measure it against.
    const bool onBox = hit.collider == pushBox || hit.otherCollider == pushBox;
    if (!onBox || chara == nullptr || currentPath == nullptr) return;
    const vmath::Vector3 where = chara->GetTransform()->position;
    float along = 0.0f;
    currentPath->GetClosestPosition(where, 0, &along, nullptr);
    const vmath::Vector3 onCurve = currentPath->GetPosition(along, nullptr);
    // On a bend the box also reaches charas standing beside the way. With a world half width of
    // 1.5, a chara 2 from the curve is ignored and one 1 away blocks.
    if (vmath::Length(Horizontal(where - onCurve)) > WorldPushBoxHalfX()) return;
  } else {
    const vrx::Collider* theirs = hit.collider != nullptr && hit.collider->owner == static_cast<void*>(owner)
                                      ? hit.otherCollider
                                      : hit.collider;
    if (theirs != nullptr && (theirs->flags & vrx::Collider::kFlagNoPush) != 0) return;
    if (chara != nullptr) {
      // Leader and follower touch while walking together; without this test and the reverse one
      // below, they would stop each other.
      if (Follows(chara)) return;
      // Inside the scene's hit pass: the list only if it is free; while another thread holds it (a
      // chara being set up), this hit leaves the other's follow check out.
      CharaListTryLock lock;
      if (lock.Held() && chara->moveController != nullptr && chara->moveController->Follows(owner)) return;
    }
    // Only a contact against the way blocks. Moving along +Z, an obstacle ahead has the normal (0,
    // 0, -1) and a dot of -1; one touching from behind or exactly from the side gives 0 or more
    // and is ignored.
    if (!(vmath::Dot(normal, direction) < 0.0f)) return;
  }
  // 4.
  if ((flags & MoveFlag::CHR_MOVE_FLAG_STOP_ON_HIT) != 0) {
    if ((flags & (MoveFlag::CHR_MOVE_FLAG_POINT | MoveFlag::CHR_MOVE_FLAG_CURVE)) != 0 && aniMode != kAniModeNone) {
      PlayWaitAni(kClipBlend);
    }
    Cancel();
    return;
  }
  // 5.
  if (chara == nullptr || resumed) return;
  if (bumpDecelTime > 0.0f) {
    // While the slow-down runs, further hits neither restart it nor call the script function
    // again. This path stays in the move state, which is why OnStateChanged() leaves the bump
    // function out when bumpDecelTime is set.
    if (stateMachine.GetCurrentState() == kStateMove && speedFactor.IsFinished()) {
      speedFactor.Start(0.0f, bumpDecelTime, vrx::kEasingLinear);
      if (!bumpFunction.IsEmpty()) RunScriptFunction(bumpFunction.CStr());
    }
    return;
  }
  // Also reached while already waiting, so a new blocking hit starts the count again and replaces
  // the blocker.
  waitTimer = 0.0f;
  blocker = chara;
  if (stateMachine.GetCurrentState() == kStateMove) RestartState(kStateWait);
}

bool MoveController::IsBlockedBy(Actor* other) const {
  if (other == nullptr) return false;
  const vmath::Vector3 theirs = other->GetTransform()->position;
  const vmath::Vector3 ours = Position();
  // 1.
  const vmath::Vector3 delta = Horizontal(theirs - ours);
  // Standing on the same spot leaves no direction to normalize, so it counts as blocked.
  if (!(vmath::LengthSqr(delta) > 0.0f)) return true;
  // 2.
  if (!(vmath::Dot(vmath::Normalize(delta), owner->GetFacing()) > 0.0f)) return false;
  // 3.
  const vrx::Collider* main = owner->GetMainCollider();
  const vmath::Vector3 closest = main != nullptr ? main->GetClosestPoint(theirs) : ours;
  // Height counts here, unlike in the facing test. With radii of 0.4 and 0.3 the other chara
  // blocks while it is less than 1.2 from the closest point.
  return vmath::Length(theirs - closest) < other->GetCollisionRadius() + owner->GetCollisionRadius() + 0.5f;
}

// ---- The wait state ----------------------------------------------------------------------------

void MoveController::StateWait(float dt) {
  // Held for the whole state, since the follower found below is used down to the last step.
  CharaListLock lock;
  // 1.
  FollowerScan scan{owner};
  FindFollowers(scan);
  MoveController* follower = nullptr;
  for (uint32_t i = 0; i < scan.count && follower == nullptr; ++i) {
    // Halted followers are skipped: they wait for Resume(), and ending this wait must not set them
    // moving.
    if (!scan.found[i]->IsHalted()) follower = scan.found[i];
  }
  // 2. The chara followed and the first follower wait too.
  if (stateMachine.GetFramesInState() == 0) {
    waitTimer = 0.0f;
    if (aniMode != kAniModeNone) PlayWaitAni(kWaitBlend);
    if (Actor* leader = FollowedChara(); leader != nullptr && leader->moveController != nullptr) {
      // The wait spreads one link each way from here; the neighbours pass it on when their own
      // first frame in this state runs.
      leader->moveController->ChangeState(kStateWait);
    }
    if (follower != nullptr) follower->ChangeState(kStateWait);
    blockPosition = Position();
  }
  // A halted controller stays here without counting until Resume() clears the flag.
  if (IsHalted()) return;
  // 3.
  if ((flags & MoveFlag::CHR_MOVE_FLAG_YIELD) != 0 && vmath::Length(Position() - blockPosition) > 1.0f) {
    // Being shoved more than 1 from where the wait began ends it at once; setting resumed also
    // skips the blocker check below.
    waitTimer = waitLimit;
    resumed = true;
  }
  // A follower does not count for itself. It is released by its leader, which changes it to the
  // move state at the end of its own wait.
  if (FollowedChara() == nullptr) waitTimer += dt;
  // 4.
  if (waitTimer < waitLimit && !resumed) return;
  // Other kinds, and NPCs with a push box, walk on once the time is up, whether or not the way is
  // free.
  if (owner->kind == kCharaKindNpc && pushBox == nullptr && !resumed) {
    bool waitsOn = IsBlockedBy(blocker);
    if (follower != nullptr) {
      // Leader and follower set off together, so each is tested against both blockers. A null
      // blocker counts as not blocking.
      waitsOn = waitsOn || follower->IsBlockedBy(blocker);
      if (follower->blocker != nullptr) {
        waitsOn = waitsOn || IsBlockedBy(follower->blocker) || follower->IsBlockedBy(follower->blocker);
      }
    }
    if (waitsOn) {
      // Still blocked: a full waitLimit passes before the next check.
      waitTimer = 0.0f;
      return;
    }
  }
  RampUpAgain(speedRamp, resumeAccelTime > 0.0f ? resumeAccelTime : accelTime);
  if (follower != nullptr) follower->ChangeState(kStateMove);
  blocker = nullptr;
  ChangeState(kStateMove);
}

void MoveController::RunScriptFunction(const char* name) {
  const ScriptLink& link = GetScriptLink();
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script =
      link.findFunction != nullptr ? link.findFunction(name, owner->scriptThreads[Actor::THREAD_0], &index) : nullptr;
  // The function found through the script link wins; the chara's own animation script is the
  // fallback. A script without a valid index counts as not found.
  if ((script == nullptr || index == vrx::script::kNoFunction) && owner->aniScript != nullptr) {
    index = owner->aniScript->FindFunctionIndex(name);
    script = index != vrx::script::kNoFunction ? owner->aniScript : nullptr;
  }
  if (script == nullptr) {
    VRX_LOG(3, kMessageMoveFunctionMissing, name);
    return;
  }
  if (link.callSync == nullptr) {
    ReportMissingLink("script call");
    return;
  }
  link.callSync(owner, script, index, nullptr, 0);
}

void MoveController::OnStateChanged(int32_t oldState, int32_t newState) {
  if (oldState == kStateMove && newState == kStateWait) {
    // Pause() sets kHalted before it changes the state, so a pause does not run the bump function.
    if (bumpDecelTime <= 0.0f && !IsHalted() && !bumpFunction.IsEmpty()) RunScriptFunction(bumpFunction.CStr());
  } else if (oldState == kStateWait && newState == kStateMove) {
    if (!resumeFunction.IsEmpty()) RunScriptFunction(resumeFunction.CStr());
  }
}

// ---- Pause and resume --------------------------------------------------------------------------

void MoveController::Pause(float time) {
  // 1.
  if (IsHalted() || !IsMoving()) return;
  // 2.
  if (time > 0.0f) {
    // A timed pause only starts the slow-down and marks it; the halt, the wait clip and the chain
    // belong to the immediate path below.
    speedFactor.Start(0.0f, time, vrx::kEasingLinear);
    flags |= MoveFlag::kStopping;
    return;
  }
  // 3. Halted first, so the chains do not come back to this one.
  flags |= MoveFlag::kHalted;
  constexpr uint32_t kAnimated =
      MoveFlag::CHR_MOVE_FLAG_POINT | MoveFlag::CHR_MOVE_FLAG_CURVE | MoveFlag::CHR_MOVE_FLAG_FOLLOW;
  if ((flags & kAnimated) != 0 && aniMode != kAniModeNone) PlayWaitAni(kWaitBlend);
  {
    CharaListLock lock;
    if (Actor* leader = FollowedChara(); leader != nullptr && leader->moveController != nullptr &&
                                         !leader->moveController->IsHalted()) {
      // Time is 0 or less here, so the whole chain halts at once. With B following A, pausing A
      // pauses B, and B finds A halted already and does not call back. The nested calls take the
      // list lock again, so it has to be re-entrant.
      leader->moveController->Pause(time);
    }
    FollowerScan scan{owner};
    FindFollowers(scan);
    for (uint32_t i = 0; i < scan.count; ++i) {
      if (!scan.found[i]->IsHalted()) scan.found[i]->Pause(time);
    }
  }
  ChangeState(kStateWait);
}

// Clears its own flags before it goes through the chain, which ends the recursion as in Pause(),
// since only halted neighbours are resumed. Without restart the state stays as it is, and a
// waiting controller goes on through StateWait() with its timer counting again.
void MoveController::Resume(float accel, bool restart) {
  // 1.
  flags &= ~(MoveFlag::kHalted | MoveFlag::kStopping);
  // 2.
  RampUpAgain(speedRamp, accel);
  // 3.
  {
    CharaListLock lock;
    if (Actor* leader = FollowedChara(); leader != nullptr && leader->moveController != nullptr &&
                                         leader->moveController->IsHalted()) {
      leader->moveController->Resume(accel, restart);
    }
    FollowerScan scan{owner};
    FindFollowers(scan);
    for (uint32_t i = 0; i < scan.count; ++i) {
      if (scan.found[i]->IsHalted()) scan.found[i]->Resume(accel, restart);
    }
  }
  // 4.
  if (restart && IsMoving()) RestartState(kStateMove);
}

void MoveController::SetPushBox(const vmath::Vector3& offset, const vmath::Vector3& halfExtents) {
  vrx::ModelInstance* model = owner->modelInstance;
  if (model == nullptr) return;
  // 1. A trigger: it reports hits and pushes nothing.
  if (pushBox == nullptr) {
    auto* box = new vrx::BoxCollider();
    box->ownerKind = vrx::Collider::kOwnerActor;
    box->owner = owner;
    box->category = vrx::Collider::kCategoryNoPush;
    box->group = 0;
    box->mask = kPushBoxMask;
    box->flags = vrx::Collider::kFlagNoPush;
    // The box is deleted here only if the model refuses it; otherwise later calls find it in
    // pushBox and just move and resize it.
    if (!model->AddCollider(box)) {
      delete box;
      return;
    }
    pushBox = box;
  }
  // 2.
  pushBox->transform = owner->GetTransform();
  pushBox->localMatrix = vmath::Matrix4::Translation(offset);
  // Colliders hold full sizes: a half extent of 1.5 is stored as 3, and WorldPushBoxHalfX() halves
  // it again.
  pushBox->size = halfExtents * 2.0f;
  pushBox->Update();
}

}  // namespace tenvo::chara
