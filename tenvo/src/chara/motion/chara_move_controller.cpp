// The move controller's moves and their steps: set-up, the frame update, point, curve, body and
// follow steps, arrival, cancelling and the embedded curve.
#include "chara/motion/chara_move_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/world/datatable_npc.h"

namespace tenvo::chara {
namespace {

using Flag = MoveController::MoveFlags;

// Compared with speeds and radii directly, but with squared distances too, where it stands for
// about 0.000345 units.
constexpr float kEpsilon = 1.1920929e-7f;
// The acceleration and braking time that Move gives a move unless its flags refuse acceleration.
constexpr float kRampTime = 0.2f;
constexpr float kArriveBlend = 0.4f;
constexpr float kProbeUp = 1.5f;
constexpr float kProbeDown = 1000.0f;
// 60 degrees in radians; a point move does not take over the height of ground that rises or falls
// more steeply in one step.
constexpr float kMaxSlope = 1.0471976f;
constexpr uint32_t kGroundMask = 0x40;
constexpr float kPathNudge = 0.1f;

// A rotation about Y with heading 0 along +Z; the height of d plays no part. For (1, 0, 0) the
// angle is 90 degrees, so y and w are both about 0.707.
vmath::Quat HeadingQuat(const vmath::Vector3& d) {
  const float angle = std::atan2(d.x, d.z);
  return vmath::Quat(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
}

vmath::Vector3 Flat(const vmath::Vector3& v) { return vmath::Vector3(v.x, 0.0f, v.z); }

// The unit vector, or zero for a zero vector.
vmath::Vector3 UnitOrZero(const vmath::Vector3& v) {
  const float length = vmath::Length(v);
  return length > 0.0f ? v * (1.0f / length) : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

void SetRamp(vrx::Tween<float>& ramp, float value) { ramp.Set(value); }

// The nearest chara ahead on the same curve (convoys), under the chara-list lock.
struct ConvoyScan {
  const MoveController* self;
  float forward;  // sign of the current speed, 0 at rest
  float spacing;
  const MoveController* nearest = nullptr;
  float gap = 0.0f;
};

// Called for one chara at a time and keeps the closest match in the scan. Being on the same curve
// means the same Hermite object, not equal points; hidden charas and those still loading are
// passed over.
void VisitConvoyChara(Actor* chara, void* context) {
  auto* scan = static_cast<ConvoyScan*>(context);
  const MoveController* other = chara->moveController;
  if (other == nullptr || other == scan->self || !chara->loaded.load() || chara->hidden) return;
  if ((other->flags & Flag::CHR_MOVE_FLAG_CURVE) == 0 || other->currentPath != scan->self->currentPath) return;
  const float ours = scan->self->pathPosition;
  const float theirs = other->pathPosition;
  // A chara at the same curve position counts as ahead, and at rest those on both sides do.
  const bool ahead = scan->forward > 0.0f ? theirs >= ours : (scan->forward < 0.0f ? theirs <= ours : true);
  const float gap = std::fabs(theirs - ours);
  if (!ahead || gap > scan->spacing) return;
  if (scan->nearest == nullptr || gap < scan->gap) {
    scan->nearest = other;
    scan->gap = gap;
  }
}

}  // namespace

MoveController::MoveController(Actor* chara) : owner(chara) {
  // One sample per segment: after Build the embedded path's table holds one straight chord for
  // each pair of points, so its curve length equals its straight length.
  path.div = 1;
  stateMachine.user = this;
  stateMachine.states[kStateIdle] = nullptr;
  stateMachine.states[kStateMove] = &MoveController::RunStateMove;
  stateMachine.states[kStateWait] = &MoveController::RunStateWait;
  stateMachine.onEnter = &MoveController::RunStateChanged;
  stateMachine.Reset(kStateIdle);
}

// The follow record is owned here; currentPath may point to a curve that belongs to someone else
// and is left alone.
MoveController::~MoveController() { delete followTarget; }

vmath::Vector3 MoveController::Position() const { return owner->GetTransform()->position; }

void MoveController::SetPosition(const vmath::Vector3& position, bool warp) {
  vrx::Transform* transform = owner->GetTransform();
  transform->position = position;
  // A warp moves the previous position along, so code that derives a speed from the two, as the
  // interaction sphere does, sees no sudden jump.
  if (warp) transform->previousPosition = position;
}

void MoveController::PlayWaitAni(float blend) {
  owner->PlayAni(Actor::ANI_THREAD_0, owner->IsArmed() ? "AniBtlWait" : "AniWait", blend, 1.0f, 0);
}

const char* MoveController::RunningAni() const {
  const script::Thread* thread = owner->scriptThreads[Actor::ANI_THREAD_0];
  const ScriptLink& link = GetScriptLink();
  // An empty string stands for no running Ani, so that callers can compare the result without a
  // null check.
  if (thread == nullptr || link.isRunning == nullptr || link.currentFunctionName == nullptr) return "";
  if (!link.isRunning(thread)) return "";
  const char* name = link.currentFunctionName(thread);
  return name != nullptr ? name : "";
}

// ---- Move ----------------------------------------------------------------------------------------

vmath::Vector3 MoveController::Destination() const {
  // The curve is tested before the point, because a path move can carry both flags. A negative
  // speed runs towards the first point.
  if ((flags & Flag::CHR_MOVE_FLAG_CURVE) != 0) {
    const uint64_t count = currentPath != nullptr ? currentPath->CtrlPoints.GetCount() : 0;
    if (count == 0) return Position();
    return (speed < 0.0f ? currentPath->CtrlPoints[0] : currentPath->CtrlPoints[count - 1]).Position();
  }
  if ((flags & Flag::CHR_MOVE_FLAG_POINT) != 0) return target;
  return Position();
}

void MoveController::Move(float moveSpeed, float moveTurnSpeed, int32_t mode, uint32_t moveFlags) {
  // 1. and 2. A running end clip is cut (inMove keeps re-entrant calls from its OnEnd out).
  if (inMove) return;
  if ((moveFlags & Flag::CHR_MOVE_FLAG_KEEP_END_ANI) == 0) {
    const char* running = RunningAni();
    if (std::strcmp(running, "AniRunEnd") == 0 || std::strcmp(running, "AniWalkEnd") == 0) {
      inMove = true;
      const ScriptLink& link = GetScriptLink();
      if (link.stop != nullptr) {
        link.stop(owner->scriptThreads[Actor::ANI_THREAD_0]);
      } else {
        ReportMissingLink("script stop");
      }
      inMove = false;
    }
  }
  // 3. A delay-loaded NPC walks with ground and map collision.
  if (owner->kind == kCharaKindNpc && owner->npcPlacement != nullptr && owner->delayLoadMode) {
    uint32_t next = owner->charaFlags;
    // Ground is switched back on unless the placement itself asks for none or the model is set to
    // update at all times.
    if ((next & CharaFlags::kNoGround) != 0 && (next & CharaFlags::kAlwaysUpdateModel) == 0 &&
        (owner->npcPlacement->lettersA & CharaFlags::kNoGround) == 0) {
      next &= ~CharaFlags::kNoGround;
    }
    next &= ~CharaFlags::kMainColliderNoBit30;
    // A curve or body move leaves the map collider bit as it is, unless it yields; other moves
    // clear the bit.
    const bool keepsMapCollider = (moveFlags & (Flag::CHR_MOVE_FLAG_CURVE | Flag::CHR_MOVE_FLAG_BODY)) != 0 &&
                                  (moveFlags & Flag::CHR_MOVE_FLAG_YIELD) == 0;
    if (!keepsMapCollider) next &= ~CharaFlags::kMapColliderOff;
    if (next != owner->charaFlags) owner->SetCharaFlags(next);
  }
  // 4.
  lastPosition = Position();
  speed = moveSpeed;
  turnSpeed = moveTurnSpeed;
  // Both ramps stand at their full values from here; step 9 restarts them from 0 unless the move
  // has no acceleration.
  SetRamp(speedRamp, moveSpeed);
  SetRamp(turnRamp, moveTurnSpeed);
  pathPosition = 0.0f;
  vectorDistance = 0.0f;
  arriveTolerance = 0.0f;
  verticalSpeed = 0.0f;
  timeToApex = 0.0f;
  pathSpeedScale = 1.0f;
  aniMode = mode;
  direction = vmath::Vector3(0.0f, 0.0f, 0.0f);
  startYaw = owner->GetYaw();
  endAniPlayed = false;
  flags = moveFlags;
  // 5.
  if (currentPath == nullptr) currentPath = &path;
  // A single point has no segment to walk along, so the curve move becomes a point move to that
  // point.
  if ((flags & Flag::CHR_MOVE_FLAG_CURVE) != 0 && currentPath->CtrlPoints.GetCount() == 1) {
    target = currentPath->CtrlPoints[0].Position();
    flags = (flags & ~Flag::CHR_MOVE_FLAG_CURVE) | Flag::CHR_MOVE_FLAG_POINT;
  }
  // 6.
  if ((flags & Flag::CHR_MOVE_FLAG_CURVE) != 0) StartCurve();
  // 7.
  if ((flags & Flag::CHR_MOVE_FLAG_USE_FACING) != 0) flags |= Flag::CHR_MOVE_FLAG_USE_VECTOR;
  if ((flags & Flag::CHR_MOVE_FLAG_USE_VECTOR) != 0) {
    if ((flags & (Flag::CHR_MOVE_FLAG_JUMP | Flag::CHR_MOVE_FLAG_CURVE)) != 0) {
      VRX_LOG(2, kMessageMoveVectorRefused, static_cast<int>(owner->chrId), owner->GetDisplayName());
    } else {
      const vmath::Vector3 toTarget = target - Position();
      const vmath::Vector3 way = UnitOrZero(Flat(toTarget));
      if (vmath::LengthSqr(way) > 0.0f) direction = way;
      // The direction is flat, but the distance to cover includes the height: a target 3 ahead and
      // 4 up gives 5.
      vectorDistance = (flags & Flag::CHR_MOVE_FLAG_POINT) != 0 ? vmath::Length(toTarget) : 0.0f;
    }
  }
  // 8.
  const vmath::Vector3 destination = Destination();
  // Has to come before the speed test below, since it replaces the speed with the horizontal part
  // of the jump.
  if ((flags & Flag::CHR_MOVE_FLAG_JUMP) != 0) SetUpJump(destination);
  // 9.
  if (std::fabs(speed) > kEpsilon || (flags & Flag::CHR_MOVE_FLAG_JUMP) != 0) {
    RestartState(kStateMove);
    if ((flags & Flag::CHR_MOVE_FLAG_NO_ACCEL) == 0) SetAccelDecel(kRampTime, kRampTime);
  } else {
    // Without speed there is nothing to walk: the chara is set down at the destination as a warp
    // and the state machine goes idle.
    SetPosition(destination, true);
    lastPosition = destination;
    flags &= ~(Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_CURVE);
    RestartState(kStateIdle);
  }
  // 10.
  if ((flags & Flag::CHR_MOVE_FLAG_TIMED) != 0 && (flags & Flag::CHR_MOVE_FLAG_CURVE) == 0) {
    // A timed move runs by duration, so 6 units at speed 3 take 2 seconds. A speed of 0 or below
    // gives no usable duration, and the move goes on as an ordinary one.
    if (speed > 0.0f) {
      const vmath::Vector3 from = Position();
      timedMove.Set(from);
      timedMove.Start(target, vmath::Length(target - from) / speed, vrx::kEasingLinear);
    } else {
      flags &= ~Flag::CHR_MOVE_FLAG_TIMED;
    }
  }
  // 11. Movers push standing NPCs aside; a yielding one gives way to everyone.
  if (owner->kind == kCharaKindNpc) {
    if (vrx::Collider* main = owner->GetMainCollider()) {
      const bool following = (flags & Flag::CHR_MOVE_FLAG_FOLLOW) != 0;
      if ((flags & Flag::CHR_MOVE_FLAG_YIELD) != 0) {
        main->priority = following ? -2 : -1;
      } else {
        // In both branches a follower gets a priority one below that of another mover.
        main->priority = following ? 299 : 300;
      }
    }
  }
  // 12.
  speedFactor.Set(1.0f);
}

void MoveController::StartCurve() {
  Hermite& curve = *currentPath;
  // The embedded path is rebuilt on each start because its points may have changed. Any other
  // curve is used as it stands and must have been built already.
  if (currentPath == &path) {
    if ((flags & Flag::CHR_MOVE_FLAG_LOOP) != 0) {
      path.flag |= Hermite::kFlagLoop;
    } else {
      path.flag &= ~Hermite::kFlagLoop;
    }
    path.Build();
  }
  const float length = curve.curve_dist;
  const bool closed = (curve.flag & Hermite::kFlagLoop) != 0;
  // A ratio of 0.25 on a curve of length 40 starts at 10 and warps the chara there. A negative
  // ratio joins at the nearest point and leaves the chara where it stands.
  if (pathStartRatio >= 0.0f) {
    pathPosition = pathStartRatio * length;
    const vmath::Vector3 start = curve.GetPosition(pathPosition, nullptr);
    SetPosition(start, true);
    lastPosition = start;
  } else {
    const vmath::Vector3 here = Position();
    curve.GetClosestPosition(here, 0, &pathPosition, nullptr);
    const vmath::Vector3 p0 = curve.GetPosition(pathPosition, nullptr);
    const vmath::Vector3 p1 = curve.GetPosition(pathPosition + kPathNudge, nullptr);
    // Already past the nearest point: start a little further so the chara does not turn back.
    if (vmath::Dot(UnitOrZero(Flat(here - p0)), UnitOrZero(Flat(here - p1))) < 0.0f) pathPosition += kPathNudge;
    // The end of a closed curve is also its beginning. Joining just before the end would make
    // UpdatePathMove finish the loop almost at once.
    if (closed && pathPosition >= length - kPathNudge) pathPosition = 0.0f;
  }
  // A closed curve makes the move a loop even if the caller did not ask for one.
  if (closed) flags |= Flag::CHR_MOVE_FLAG_LOOP;
  // Set here because Move decides on the acceleration ramps after this call.
  if ((flags & Flag::CHR_MOVE_FLAG_LOOP) != 0) flags |= Flag::CHR_MOVE_FLAG_NO_ACCEL;
}

// Solves the arc from lastPosition to the destination and leaves it as a horizontal and a vertical
// speed, which UpdatePointMove integrates frame by frame. lastPosition must already be the
// take-off point, as Move sees to.
void MoveController::SetUpJump(const vmath::Vector3& destination) {
  // The ceiling test lowers the arc under anything above the way.
  if ((flags & Flag::CHR_MOVE_FLAG_JUMP_CEILING) != 0) {
    const FieldLink& field = GetFieldLink();
    if (field.rayCastGround == nullptr) {
      ReportMissingLink("rayCastGround");
    } else {
      const vmath::Vector3 way = destination - lastPosition;
      // About one ray for each 0.1 units with both ends included: a way of 2.05 units gives n = 20
      // and 21 rays.
      const int32_t n = static_cast<int32_t>(vmath::Length(way) / 0.1f);
      bool hit = false;
      float lowest = 0.0f;
      for (int32_t i = 0; i <= n; ++i) {
        const vmath::Vector3 sample = n > 0 ? lastPosition + way * (static_cast<float>(i) / static_cast<float>(n)) : lastPosition;
        float height = 0.0f;
        if (field.rayCastGround(sample, kProbeUp, -10000.0f, kGroundMask, owner, &height)) {
          lowest = hit ? std::min(lowest, height) : height;
          hit = true;
        }
      }
      if (hit) {
        const datatable::StatusParam* row = owner->statusParam;
        const float body = row != nullptr ? row->height * owner->GetTransform()->scale.y + row->centerHeight : 0.0f;
        // The room left above the body limits the jump: a lowest hit 3 above the take-off and a
        // body of 1.8 reduce a jump height of 2 to 1.2. The result can fall below 0, which the max
        // calls further down catch before the roots are taken.
        jumpHeight = std::min(jumpHeight, lowest - lastPosition.y - body);
      }
    }
  }
  const float g = gravity;
  // Written as a negation so that a gravity that is not a number also ends here, before it is
  // divided by.
  if (!(g > 0.0f)) {
    verticalSpeed = 0.0f;
    timeToApex = 0.0f;
    return;
  }
  const float dy = lastPosition.y - destination.y;
  // h is the fall from the apex to the landing and h - dy the rise from the take-off. Landing 1
  // lower with a jump height of 1 gives a rise of 1 and a fall of 2; landing 1 higher gives a rise
  // of 3 and a fall of 2.
  const float h = std::fabs(dy) + jumpHeight;
  const float l = vmath::Length(Flat(destination - lastPosition));
  const float vDown = std::sqrt(std::max(2.0f * g * h, 0.0f));
  const float a = 2.0f * g * (h - dy);
  const float vUp = std::sqrt(std::max(a, 0.0f));
  const float t = (vDown + vUp) / g;
  float angle = vrx::kPi * 0.5f;
  float launch = 0.0f;
  if (t > 0.0f) {
    // Speed and angle are chosen so that the horizontal part comes out as l / t and the vertical
    // part as vUp. With no horizontal way the angle stays at 90 degrees and the jump goes straight
    // up.
    launch = std::sqrt((l / t) * (l / t) + a);
    if (l > 0.0f) angle = std::atan(std::sqrt(std::max(a, 0.0f)) * t / l);
  }
  const float horizontal = launch * std::cos(angle);
  SetRamp(speedRamp, horizontal);
  speed = horizontal;
  verticalSpeed = launch * std::sin(angle);
  timeToApex = verticalSpeed / g;
}

void MoveController::Stop(float blendTime) {
  // Tested before Cancel, which clears the flags that show whether a point or curve move was
  // running.
  if ((flags & (Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_CURVE)) != 0 && aniMode != kAniModeNone) {
    PlayWaitAni(blendTime);
  }
  Cancel();
}

void MoveController::Cancel() {
  // The saved turn is handed back first, because its flag is cleared with all the others below.
  if ((flags & Flag::CHR_MOVE_FLAG_RESTORE_TURN) != 0 && owner->turnController != nullptr) {
    owner->turnController->TurnToYaw(savedTurn.yaw, savedTurn.speedOrTime, 0, savedTurn.easing, savedTurn.aniThreshold);
  }
  direction = vmath::Vector3(0.0f, 0.0f, 0.0f);
  flags = 0;
  speedRamp = vrx::Tween<float>{};
  turnRamp = vrx::Tween<float>{};
  decelTime = 0.0f;
  vectorDistance = 0.0f;
  resumed = false;
  if (followTarget != nullptr) {
    // The reset wipes the whole record, so its owner is carried across; the object itself stays
    // allocated for the next follow.
    MoveController* keep = followTarget->owner;
    *followTarget = FollowTarget{};
    followTarget->owner = keep;
  }
  RestartState(kStateIdle);
}

void MoveController::SetAccelDecel(float accel, float decel) {
  // Without an acceleration time the ramp begins at its full value instead of 0.
  speedRamp.Set(accel <= 0.0f ? speed : 0.0f);
  speedRamp.Start(speed, accel, vrx::kEasingLinear);
  turnRamp.Set(accel <= 0.0f ? turnSpeed : 0.0f);
  turnRamp.Start(turnSpeed, accel, vrx::kEasingLinear);
  accelTime = accel;
  decelTime = decel;
}

void MoveController::Decelerate(float time) {
  if (!IsMoving()) return;
  // Tells Update to brake by time instead of by remaining distance, and lets a ramp that has run
  // out count as an arrival short of the target.
  flags |= Flag::CHR_MOVE_FLAG_TIMED_DECEL;
  decelTime = std::max(time, 0.0f);
  if (decelTime > 0.0f) {
    speedRamp.Start(0.0f, decelTime, vrx::kEasingCosineInOut);
  } else {
    SetRamp(speedRamp, 0.0f);
  }
}

void MoveController::ResetPath(bool snapToGround) {
  path.CtrlPoints.Clear();
  path.arcLengths.Clear();
  path.dist = 0.0f;
  path.curve_dist = 0.0f;
  path.endDirection = vmath::Vector3(0.0f, 0.0f, 0.0f);
  vmath::Vector3 start = Position();
  if (snapToGround) {
    const FieldLink& field = GetFieldLink();
    float height = 0.0f;
    if (field.rayCastGround == nullptr) {
      ReportMissingLink("rayCastGround");
    } else if (field.rayCastGround(start, kProbeUp, kProbeDown, kGroundMask, owner, &height)) {
      start.y = height;
    }
  }
  // The chara's own place becomes the first point, so points added afterwards lead away from where
  // it stands.
  path.AddPoint(start);
  currentPath = &path;
}

bool MoveController::PickRandomPointNear(const vmath::Vector3& centre, float radius) {
  if (inMove) return false;
  const FieldLink& field = GetFieldLink();
  if (field.drawRandom == nullptr || field.rayCastGround == nullptr) {
    ReportMissingLink("drawRandom");
    return false;
  }
  for (int i = 0; i < 100; ++i) {
    // Maps a 32-bit draw to -pi..pi: the divisor is about 2^32 / (2 pi), so a draw of 2^31 gives
    // an angle near 0.
    const float angle = static_cast<float>(field.drawRandom()) / 683565248.0f - vrx::kPi;
    const uint32_t r2 = field.drawRandom();
    // Uniform in distance and not in area, so candidates lie denser near the centre. Half the draw
    // range at radius 10 gives 5; a radius near 0 skips the division and tries the centre itself.
    const float distance = radius > kEpsilon ? static_cast<float>(r2) / (4294967296.0f / radius) : 0.0f;
    const vmath::Vector3 candidate = centre + vmath::Vector3(std::sin(angle) * distance, 0.0f, std::cos(angle) * distance);
    float height = 0.0f;
    // The target is written on a hit alone, so after 100 misses it still holds its old value.
    if (field.rayCastGround(candidate, kProbeUp, kProbeDown, kGroundMask, owner, &height)) {
      target = vmath::Vector3(candidate.x, height, candidate.z);
      return true;
    }
  }
  return false;
}

void MoveController::MoveAlongPath(Hermite* curve, float start, float spacing, float moveSpeed, float moveTurnSpeed,
                                   int32_t mode, uint32_t moveFlags) {
  currentPath = curve;
  // A path move is a point move too: it ends where its target lies, which is the path's end in the
  // direction it runs (a stale target would keep it from ever ending).
  const uint64_t count = curve->CtrlPoints.GetCount();
  // While inMove is set, Move below returns at once, so the target of the move in progress is left
  // untouched.
  if (!inMove && count > 0) target = (moveSpeed < 0.0f ? curve->CtrlPoints[0] : curve->CtrlPoints[count - 1]).Position();
  pathStartRatio = start;
  convoySpacing = spacing;
  Move(moveSpeed, moveTurnSpeed, mode, moveFlags);
  // The ratio holds for this one start; -1 lets a later plain Move join its curve at the nearest
  // point.
  pathStartRatio = -1.0f;
}

float MoveController::GetRemainingDistance() const {
  if ((flags & Flag::CHR_MOVE_FLAG_CURVE) != 0 && currentPath != nullptr) return currentPath->curve_dist - pathPosition;
  if ((flags & Flag::CHR_MOVE_FLAG_POINT) != 0) return vmath::Length(target - Position());
  return 0.0f;
}

void MoveController::OnActorRemoved(const Actor* removed) {
  // Both the blocker and the follow target are plain pointers to charas and have to be dropped
  // before the removed one goes away.
  if (blocker == removed) blocker = nullptr;
  if (followTarget != nullptr && followTarget->target == removed) {
    MoveController* keep = followTarget->owner;
    *followTarget = FollowTarget{};
    followTarget->owner = keep;
    flags &= ~Flag::CHR_MOVE_FLAG_FOLLOW;
  }
  // A convoy on the removed chara's own curve would read freed points.
  const MoveController* theirs = removed != nullptr ? removed->moveController : nullptr;
  if (theirs != nullptr && currentPath == &theirs->path) {
    currentPath = &path;
    if ((flags & Flag::CHR_MOVE_FLAG_CURVE) != 0) Cancel();
  }
}

// ---- The frame ---------------------------------------------------------------------------------

void MoveController::Update(float dt) {
  // 1.
  if ((flags & Flag::kHalted) != 0) return;
  // The ramps advance before the state runs, so the step uses this frame's speeds.
  speedRamp.Update(dt);
  turnRamp.Update(dt);
  // 2.
  stateMachine.Update(dt);
  // A decelerated curve move arrives where its speed has run out, as a point move does (the
  // curve's own step never reaches its end at a speed of 0).
  if ((flags & Flag::CHR_MOVE_FLAG_TIMED_DECEL) != 0 && (flags & Flag::CHR_MOVE_FLAG_CURVE) != 0 &&
      speedRamp.current == 0.0f && speedRamp.IsFinished()) {
    if (aniMode != kAniModeNone) PlayWaitAni(kArriveBlend);
    Cancel();
  }
  // 3.
  if (IsMoving() && decelTime > 0.0f) {
    if ((flags & Flag::CHR_MOVE_FLAG_TIMED_DECEL) != 0) {
      if (speedRamp.IsFinished()) speedRamp.Start(0.0f, decelTime, vrx::kEasingCosineInOut);
    } else {
      const float r = vectorDistance > 0.0f ? vectorDistance : GetRemainingDistance();
      const float v = speedRamp.current;
      // The way covered while slowing evenly from v to 0. At speed 6 with a decel time of 0.2 it
      // is 0.6, so with 0.3 left the speed becomes 0.3 / 0.6 * 6 = 3. The floor of 0.5 keeps the
      // chara from creeping to a halt before the target.
      const float l = v * decelTime * 0.5f;
      if (l != 0.0f && r <= l) SetRamp(speedRamp, std::max(0.5f, std::min(v, r / l * speed)));
    }
  }
  // 4.
  if (IsMoving()) startYaw = owner->GetYaw();
  // The curve step reads the pushes, so they are cleared after the state has run.
  pushAccumulator = vmath::Vector3(0.0f, 0.0f, 0.0f);
}

void MoveController::StateMove(float dt) {
  // 1.
  if (stateMachine.GetFramesInState() == 0) {
    speedFactor.Set(1.0f);
    endAniPlayed = false;
    lastAutoAni = -1;
    SelectLocomotionAni(aniMode, pathSpeedScale * speedRamp.current, true);
  }
  // 2.
  const bool following = (flags & Flag::CHR_MOVE_FLAG_FOLLOW) != 0 && followTarget != nullptr &&
                         (flags & (Flag::CHR_MOVE_FLAG_CURVE | Flag::CHR_MOVE_FLAG_POINT)) == 0;
  // A move with both the curve and the point flag runs along the curve; the body flag matters for
  // curves alone.
  if ((flags & Flag::CHR_MOVE_FLAG_CURVE) != 0) {
    if ((flags & Flag::CHR_MOVE_FLAG_BODY) != 0) {
      UpdateBodyPathMove(dt);
    } else {
      UpdatePathMove(dt);
    }
  } else if ((flags & Flag::CHR_MOVE_FLAG_POINT) != 0) {
    UpdatePointMove(dt);
  } else if (following) {
    UpdateFollow(dt);
  }
  // 3. Only while the move runs: an arrival in this frame has played the wait Ani.
  if (!following && IsMoving()) {
    if (aniMode == kAniModeBySpeed) SelectLocomotionAni(kAniModeBySpeed, pathSpeedScale * speedRamp.current, false);
    const float remaining = GetRemainingDistance();
    const bool near = (aniMode == kAniModeWalk && remaining <= 1.0f) ||
                      (aniMode >= kAniModeRun && aniMode <= kAniModeSprint && remaining <= 2.0f);
    // The mark is set only if the end clip really started, so a failed attempt is repeated in the
    // next frame. Once set, it keeps the arrival from cutting the clip with the wait Ani, unless
    // the flags say otherwise.
    if (near && !endAniPlayed && (flags & Flag::CHR_MOVE_FLAG_LOOP) == 0 && PlayEndAni()) {
      endAniPlayed = true;
    }
  }
  // 4.
  if ((flags & Flag::CHR_MOVE_FLAG_SYNC_ANI_SPEED) != 0) SyncAniSpeed();
  // 5.
  speedFactor.Update(dt);
  // A speed factor faded to 0 sends the move into the wait state with its flags still set. If a
  // stop was under way it is halted as well, and Update then returns at once.
  if (speedFactor.current <= 0.0f) {
    if ((flags & Flag::kStopping) != 0) {
      flags = (flags & ~Flag::kStopping) | Flag::kHalted;
      PlayWaitAni(kArriveBlend);
    }
    RestartState(kStateWait);
  }
}

void MoveController::SyncAniSpeed() {
  float v = speedFactor.current * speedRamp.current;
  if ((flags & Flag::CHR_MOVE_FLAG_CURVE) != 0) v *= pathSpeedScale;
  const float low = aniSpeedSync[0];
  const float high = aniSpeedSync[1];
  // Equal bounds give no range to divide by.
  if (!(std::fabs(high - low) > 0.0f)) return;
  // The power of 1.5 holds the playback rate closer to its low end: halfway through the speed
  // range k is about 0.35, not 0.5.
  const float k = std::pow(std::clamp((v * 60.0f - low) / (high - low), 0.0f, 1.0f), 1.5f);
  if (owner->animationController == nullptr) {
    VRX_LOG(3, kMessageBadAnimationSlot, 0);
    return;
  }
  if (owner->animationController->GetSlot(0) == nullptr) return;
  owner->animationController->SetSpeed(0, aniSpeedSync[2] + k * (aniSpeedSync[3] - aniSpeedSync[2]));
}

void MoveController::FinishStep() {
  const vmath::Vector3 now = Position();
  const vmath::Vector3 moved = UnitOrZero(now - lastPosition);
  // A chara that did not move keeps its last direction instead of getting a zero vector.
  if (vmath::LengthSqr(moved) > 0.0f) direction = moved;
  lastPosition = now;
}

// ---- Point moves -------------------------------------------------------------------------------

void MoveController::UpdatePointMove(float dt) {
  const bool free = (owner->charaFlags & CharaFlags::kNoGround) != 0;
  const bool byVector = (flags & Flag::CHR_MOVE_FLAG_USE_VECTOR) != 0;
  vmath::Vector3 position = Position();
  // 1.
  if ((flags & Flag::CHR_MOVE_FLAG_USE_FACING) != 0) {
    direction = owner->GetFacing();
    // The target is projected anew from the facing each frame, so turning the chara steers the
    // move.
    target = position + direction * vectorDistance;
  }
  // 2.
  vmath::Vector3 delta = target - position;
  if (!free) delta.y = 0.0f;
  // The delta is now a direction and not the way to the target, so its length says nothing about
  // arrival; vectorDistance is counted down for that.
  if (byVector) delta = direction;
  bool arrived = false;
  const bool timed = (flags & Flag::CHR_MOVE_FLAG_TIMED) != 0;
  if (timed) {
    timedMove.Update(dt);
    position = timedMove.current;
    arrived = timedMove.IsFinished();
  }
  if ((flags & Flag::CHR_MOVE_FLAG_JUMP) != 0) delta.y = 0.0f;
  const float dist = vmath::Length(delta);
  // 3.
  if (!timed) {
    const float step = speedRamp.current * speedFactor.current * dt;
    if (!byVector) {
      // Arrival is decided before the step is taken: a step of 0.15 with 0.1 left would overshoot.
      arrived = step > dist || arriveTolerance > dist;
      if (free) arrived = arrived && step > std::fabs(target.y - position.y);
    }
    if ((flags & Flag::CHR_MOVE_FLAG_TIMED_DECEL) != 0 && speedRamp.current <= 0.0f && speedRamp.IsFinished()) {
      arrived = true;
    }
    if (vectorDistance > 0.0f) {
      // The distance runs down by each step: with 0.2 left, a step of 0.3 ends the move.
      if (step >= vectorDistance) {
        vectorDistance = 0.0f;
        arrived = true;
      } else {
        vectorDistance -= step;
      }
    }
    if (dist > 0.0f && !arrived) position += delta * (step / dist);
    if (vmath::LengthSqr(target - position) <= kEpsilon) arrived = true;
    // Puts the chara exactly on the target. A move with an arrival tolerance or a timed
    // deceleration is meant to end short of it, so snapping would make a visible jump.
    if (!byVector && (flags & Flag::CHR_MOVE_FLAG_TIMED_DECEL) == 0 && arrived && arriveTolerance <= 0.0f) {
      position.x = target.x;
      position.z = target.z;
      if (free) position.y = target.y;
    }
  }
  // 4.
  if (dist > 0.0f && (flags & Flag::CHR_MOVE_FLAG_NO_TURN) == 0) {
    const vmath::Quat wanted = HeadingQuat((flags & Flag::CHR_MOVE_FLAG_BACKWARD) != 0 ? -delta : delta);
    vrx::Transform* transform = owner->GetTransform();
    // The fraction is capped at 1 so that a long frame cannot turn past the wanted heading: a turn
    // speed of 10 and dt 0.05 cover half the angle.
    transform->rotation =
        vmath::Normalize(vmath::Slerp(std::min(dt * turnRamp.current, 1.0f), transform->rotation, wanted));
  }
  // 5.
  const FieldLink& field = GetFieldLink();
  if ((flags & Flag::CHR_MOVE_FLAG_GROUND) != 0) {
    float height = 0.0f;
    if (owner->ProbeGround(vmath::Vector3(position.x, lastPosition.y, position.z), &height, kProbeUp, nullptr)) {
      const vmath::Vector3 hitPoint(position.x, height, position.z);
      const float span = vmath::Length(hitPoint - lastPosition);
      // span is the full distance including height, hence the arc sine: a rise of 1 over a span of
      // 1.414 is 45 degrees and is accepted.
      const float slope = span > 0.0f ? std::asin(std::clamp((height - lastPosition.y) / span, -1.0f, 1.0f)) : 0.0f;
      if (std::fabs(slope) < kMaxSlope) position.y = height;
    }
  }
  // 6. The flight of a jump; it lands on the first falling frame that meets the ground. Without
  // gravity there is no arc: the jump travels flat and lands where it arrives (it would never fall,
  // and a gravity below 0 would carry it up for good).
  if ((flags & Flag::CHR_MOVE_FLAG_JUMP) != 0 && !(gravity > 0.0f)) {
    if (arrived) {
      flags &= ~Flag::CHR_MOVE_FLAG_JUMP;
      verticalSpeed = 0.0f;
    }
  } else if ((flags & Flag::CHR_MOVE_FLAG_JUMP) != 0) {
    // The speed is reduced first, so the height below already uses the new speed.
    verticalSpeed -= dt * gravity;
    timeToApex = std::max(timeToApex - dt, 0.0f);
    position.y += dt * verticalSpeed;
    // Ground is looked for only while falling; otherwise the ground at the take-off could end the
    // jump in its first frame.
    if (verticalSpeed < 0.0f) {
      float height = 0.0f;
      bool ground = false;
      if (field.rayCastGround == nullptr) {
        ReportMissingLink("rayCastGround");
      } else {
        ground = field.rayCastGround(vmath::Vector3(position.x, lastPosition.y, position.z), kProbeUp, kProbeDown,
                                     kGroundMask, owner, &height);
      }
      bool landed = false;
      if (!ground) {
        // With no ground below, the chara keeps its last height and counts as landed, so it does
        // not fall without end.
        position.y = lastPosition.y;
        landed = true;
      } else if (height >= position.y) {
        position.y = height;
        landed = true;
      }
      if (landed) {
        flags &= ~Flag::CHR_MOVE_FLAG_JUMP;
        verticalSpeed = 0.0f;
      }
    }
  }
  // 7.
  SetPosition(position, false);
  // In a vector move the direction is an input of the next step and must not be replaced by the
  // movement just made.
  if (!byVector) {
    FinishStep();
  } else {
    lastPosition = position;
  }
  // 8.
  if (arrived && (flags & Flag::CHR_MOVE_FLAG_JUMP) == 0) {
    // A wait Ani would cut off an end clip that is already playing.
    if (aniMode != kAniModeNone && (!endAniPlayed || (flags & Flag::CHR_MOVE_FLAG_NO_END_ANI) != 0)) {
      PlayWaitAni(kArriveBlend);
    }
    flags &= ~(Flag::CHR_MOVE_FLAG_POINT | Flag::CHR_MOVE_FLAG_JUMP);
    Cancel();
  }
}

// ---- Curve moves -------------------------------------------------------------------------------

bool MoveController::CheckPathEnd(float tolerance) {
  const Hermite* curve = currentPath;
  const uint64_t count = curve != nullptr ? curve->CtrlPoints.GetCount() : 0;
  const float current = speedRamp.current;
  vmath::Vector3 end = Position();
  // The target of a path move outranks the curve's last point as the place to arrive at.
  if ((flags & Flag::CHR_MOVE_FLAG_POINT) != 0) {
    end = target;
  } else if (count > 0) {
    end = (current < 0.0f ? curve->CtrlPoints[0] : curve->CtrlPoints[count - 1]).Position();
  }
  const vmath::Vector3 here = Position();
  vmath::Vector3 delta = here - end;
  // A height difference of up to 0.5 is treated as uneven ground: it does not count towards the
  // distance for charas on the ground, and the chara keeps its own height when it is placed on the
  // end.
  const bool flatEnough = std::fabs(delta.y) <= 0.5f;
  if (flatEnough && (owner->charaFlags & CharaFlags::kNoGround) == 0) delta.y = 0.0f;
  const float length = curve != nullptr ? curve->curve_dist : 0.0f;
  // The curve position runs ahead of the body, so reaching the end of the curve is not enough; the
  // body must also lie within the tolerance.
  const bool atEnd = current >= 0.0f ? pathPosition >= length : pathPosition <= 0.0f;
  if (!atEnd || tolerance * tolerance < vmath::LengthSqr(delta)) return false;
  flags &= ~(Flag::CHR_MOVE_FLAG_CURVE | Flag::CHR_MOVE_FLAG_JUMP);
  if (aniMode != kAniModeNone && (!endAniPlayed || (flags & Flag::CHR_MOVE_FLAG_NO_END_ANI) != 0)) {
    PlayWaitAni(kArriveBlend);
  }
  if (flatEnough) end.y = here.y;
  SetPosition(end, false);
  lastPosition = end;
  // Clears the flags and the ramps, so a caller that gets true has to leave its step at once.
  Cancel();
  return true;
}

// The chara chases a point that runs ahead on the curve instead of being placed on the curve
// itself. That way a chara pushed aside walks back to the line without a jump.
void MoveController::UpdatePathMove(float dt) {
  Hermite& curve = *currentPath;
  // 1.
  if (curve.CtrlPoints.GetCount() < 2) return;
  const float current = speedRamp.current;
  const float sign = current > 0.0f ? 1.0f : -1.0f;
  const bool startAni = IsStartAniPlaying();
  const bool loop = (flags & Flag::CHR_MOVE_FLAG_LOOP) != 0;
  // 2.
  if (!loop && CheckPathEnd(arriveTolerance)) return;
  // 3.
  vmath::Vector3 position = Position();
  vmath::Vector3 p = curve.GetPosition(pathPosition, &pathSpeedScale);
  vmath::Vector3 delta = p - position;
  if (std::fabs(delta.y) < 0.5f) delta.y = 0.0f;
  // 4. and 5.
  if (vmath::Length(delta) <= std::fabs(current) * dt + kPathNudge) {
    // The body is keeping up, so the point advances by this frame's way plus a lead of 0.1: at
    // speed 6 and dt 1/60 that is 0.2.
    pathPosition += current * dt + sign * kPathNudge;
  } else {
    float nearest = 0.0f;
    const vmath::Vector3 c = curve.GetClosestPosition(position, 0, &nearest, nullptr);
    const float ahead = nearest + sign * vmath::Length(c - position);
    // A body left behind resumes from its nearest curve point plus its distance from the curve,
    // but the point is not allowed to move back against the way.
    pathPosition = sign > 0.0f ? std::max(ahead, pathPosition) : std::min(ahead, pathPosition);
    // Pushed back against the way: the curve position still moves on.
    if (vmath::LengthSqr(pushAccumulator) > 0.0f && vmath::LengthSqr(delta) > 0.0f &&
        vmath::Dot(UnitOrZero(pushAccumulator), UnitOrZero(delta)) < 0.0f) {
      pathPosition += current * dt;
    }
  }
  // 6.
  pathPosition = std::clamp(pathPosition, 0.0f, curve.curve_dist);
  // Read again, because the curve position has changed since the first call.
  p = curve.GetPosition(pathPosition, &pathSpeedScale);
  // 7. Convoys keep their spacing on a shared curve.
  if (convoySpacing > 0.0f) {
    ConvoyScan scan{this, current > 0.0f ? 1.0f : (current < 0.0f ? -1.0f : 0.0f), convoySpacing};
    float wanted = speed;
    {
      // The scan holds pointers into other charas' controllers, so the result is also read before
      // the lock is released.
      CharaListLock lock;
      const FieldLink& field = GetFieldLink();
      if (field.forEachChara != nullptr) {
        field.forEachChara(&VisitConvoyChara, &scan);
        if (scan.nearest != nullptr) wanted = vmath::Length(scan.nearest->direction) * (1.0f - scan.gap / convoySpacing);
      }
    }
    // Waits for the ramp to finish, so the convoy does not disturb an acceleration. The difference
    // shrinks by 0.96 per 1/60 second whatever the frame rate: a frame of 1/30 second leaves
    // 0.9216 of it.
    if (wanted >= 0.0f && speedRamp.IsFinished()) {
      SetRamp(speedRamp, std::pow(0.96f, dt * 60.0f) * (speedRamp.current - wanted) + wanted);
    }
  }
  // 8.
  delta = p - position;
  if ((owner->charaFlags & CharaFlags::kNoGround) == 0) delta.y = 0.0f;
  float s = std::fabs(speedRamp.current * speedFactor.current * pathSpeedScale);
  // While the start Ani plays, the chara moves at 1 unit per second at most.
  if (startAni) s = std::min(s, 1.0f);
  const float step = s * dt;
  resumed = false;
  // 9.
  bool ended = false;
  // A loop ends as soon as the curve position reaches the end, without the body distance test of
  // CheckPathEnd.
  if (loop && ((current > 0.0f && pathPosition >= curve.curve_dist) || (current < 0.0f && pathPosition <= 0.0f))) {
    ended = true;
  }
  // 10.
  const float length = vmath::Length(delta);
  if (length > 0.0f) {
    // On an open curve the step stops at the chased point. A loop takes its full step, so the pace
    // stays even when that point is close.
    const float along = loop && !ended ? step : std::min(length, step);
    position += delta * (along / length);
    SetPosition(position, false);
    // The step may just have closed the distance; the move is over then and its flags are gone, so
    // nothing below may run.
    if (!loop && CheckPathEnd(arriveTolerance)) return;
    if ((flags & Flag::CHR_MOVE_FLAG_NO_TURN) == 0) {
      const vmath::Vector3 way = (flags & Flag::CHR_MOVE_FLAG_BACKWARD) != 0 ? -delta : delta;
      const vmath::Quat wanted = HeadingQuat(way);
      float r = turnRamp.current;
      // A negative turn speed derives the rate from the walking speed: at 7.5 units per second it
      // is 0.5 * 36 + 4 = 22.
      if (r < 0.0f && dt > 0.0f) r = std::min(step / dt / 15.0f, 1.0f) * 36.0f + 4.0f;
      if (startAni) r = std::min(r, 5.0f);
      const float w = std::min(r / 60.0f, 1.0f);
      vrx::Transform* transform = owner->GetTransform();
      // The fraction is the share of the old rotation that remains. At a rate of 22, w is about
      // 0.37, so 0.63 remains after 1/60 second and 0.40 after 1/30, independent of the frame
      // rate.
      transform->rotation = vmath::Normalize(vmath::Slerp(std::pow(1.0f - w, dt * 60.0f), wanted, transform->rotation));
    }
  }
  // 11.
  FinishStep();
  if (ended) {
    const bool forward = current > 0.0f;
    Cancel();
    if (forward && aniMode != kAniModeNone) PlayWaitAni(kArriveBlend);
  }
}

// Unlike UpdatePathMove, this places the chara on the curve directly. Two curve points half a body
// ahead and behind give the heading, and the body is centred behind the front one.
void MoveController::UpdateBodyPathMove(float dt) {
  Hermite& curve = *currentPath;
  // The minimum keeps the two points apart on a chara with a very short footprint, so that the
  // line between them has a direction.
  const float half = std::max(0.1f, owner->footprint[1] * 0.5f);
  if (curve.CtrlPoints.GetCount() < 2) return;
  const float current = speedRamp.current;
  const float length = curve.curve_dist;
  // The move ends when the front reaches the end: on a curve of length 20 with a half length of 2
  // that is at position 18.
  if ((current >= 0.0f && pathPosition + half >= length) || (current < 0.0f && pathPosition - half <= 0.0f)) {
    Cancel();
    return;
  }
  const vmath::Vector3 front = curve.GetPosition(pathPosition + half, &pathSpeedScale);
  const vmath::Vector3 back = curve.GetPosition(pathPosition - half, nullptr);
  pathPosition = std::min(pathPosition + speedFactor.current * current * pathSpeedScale * dt, length);
  const vmath::Vector3 u = UnitOrZero(front - back);
  vmath::Vector3 position = front - u * half;
  float height = 0.0f;
  if (owner->ProbeGround(position, &height, kProbeUp, nullptr)) position.y = height;
  SetPosition(position, false);
  // If the two points coincide there is no heading, and the rotation stays as it is.
  if (vmath::LengthSqr(u) > 0.0f) owner->GetTransform()->rotation = HeadingQuat(u);
  FinishStep();
}

// ---- Follow moves ------------------------------------------------------------------------------

void MoveController::UpdateFollow(float dt) {
  FollowTarget& f = *followTarget;
  Actor* leader = f.target;
  // 1.
  if (leader == nullptr || !leader->loaded.load() || leader->hidden) return;
  // 2.
  const vmath::Vector3 position = Position();
  // The offset is in the leader's space, so the goal turns with the leader.
  const vmath::Vector3 goal = (leader->GetTransform()->worldMatrix * f.offset).GetXYZ();
  const float gap = owner->GetSurfaceDistance(*leader);
  const float toGoal = vmath::Length(goal - position) - owner->GetCollisionRadius();
  const float targetSpeed = dt > 0.0f ? vmath::Length(leader->frameMove) / dt : 0.0f;
  // 3. A slight wobble keeps a line of followers from moving in lockstep.
  const float wobble = (std::sin(f.phase) * 0.5f + 0.5f) * 0.0599999428f + 0.98f;
  // The factor just computed lies between 0.98 and 1.04, and advancing the phase makes it swing
  // slowly between them.
  f.phase += dt;
  // At the goal the follower wants the leader's speed, and from 2 units away the full catch-up
  // speed. With the leader at 3, a wobble of 1 and 1 unit to go it is (6.4 - 3) * 0.5 + 3 = 4.7.
  // Inside the goal radius the factor turns negative and the follower drops back.
  const float wanted =
      (std::max(6.4f, targetSpeed) * wobble - targetSpeed) * std::min(1.0f, toGoal * 0.5f) + targetSpeed;
  // Closes about a tenth of the difference per 1/60 second, capped so that a long frame does not
  // overshoot.
  f.speed += (wanted - f.speed) * std::min(1.0f, dt * 0.1f * 60.0f);
  const float offsetLength = vmath::Length(f.offset.GetXYZ());
  // A follower well inside its offset distance waits: with an offset of length 5, a gap of 2.5
  // stands still and a gap of 3.5 walks.
  if (gap + 2.0f > offsetLength) {
    // 4.
    const vmath::Vector3 delta = Flat(goal - position);
    // The first value is a squared length, so the chara stops within about 0.16 units of the goal.
    if (vmath::LengthSqr(delta) > 0.025f && wanted > 0.025f) {
      SetPosition(position + UnitOrZero(delta) * (dt * f.speed), false);
      owner->TurnTowards(delta, wobble * 0.3f, dt, vrx::kPi);
      SetRamp(speedRamp, wanted);
      SelectLocomotionAni(aniMode, wanted, false);
    } else {
      f.speed = 0.0f;
      resumed = false;
      owner->PlayAni(Actor::ANI_THREAD_0, "AniWait", kArriveBlend, 1.0f, 0);
    }
    // lastGap holds the gap expected for this frame from both speeds. A gap more than 0.01 above
    // it means the follower was held up, and the time adds up; one frame that goes as expected
    // resets it.
    f.stuckTime = f.lastGap > 0.0f && gap - f.lastGap > 0.01f ? f.stuckTime + dt : 0.0f;
    f.lastGap = gap - dt * f.speed + dt * targetSpeed;
  } else {
    // 5.
    f.speed = 0.0f;
    resumed = false;
    owner->PlayAni(Actor::ANI_THREAD_0, "AniWait", kArriveBlend, 1.0f, 0);
  }
  // 6.
  FinishStep();
}

}  // namespace tenvo::chara
