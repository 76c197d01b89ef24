// The field monster's states from noticing the party to going home: waiting in Neutral, Notice,
// the chase (straight, along a route, to a safe point, looking at the player), the steps to the
// side and back around the target, and the way home with its warp after failed routes.
#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap::monster {
namespace {

// Runs the pursuit as a chain of states: Neutral spots the leader, Notice pauses, the chase closes
// in and hands over to Attack, and a chase that fails or is called off goes through
// ReturnAwayStart and ReturnAway back to Neutral. The states mostly translate result codes of the
// move helpers into the next state. workMove carries the target point, the chosen side and the
// failure counts from one state to another. approachTime has two uses: time without the leader in
// LookPlayer, and a countdown on the way home. After ChangeState a function must not go on with
// work meant for the old state.
constexpr int32_t kChaseBtlWaitFlags = 14;
constexpr float kChaseStopBlend = 0.3f;
constexpr int32_t kChaseNeutralPushPriority = 20;
constexpr uint32_t kChaseCharaFlagReturnFade = 0x4;
// The notice marker over the monster and how long Notice lasts.
constexpr int32_t kChaseNoticeMarker = 22;
constexpr float kChaseNoticeMarkerScale = 1.0f;
constexpr int32_t kChaseNoticeMarkerFlags = 8;
constexpr float kChaseNoticeTime = 0.35f;
constexpr int32_t kChaseStuckLimit = 11;
constexpr float kChaseRouteSightDelay = 0.5f;
// Stand-point sides: one side, the other, and the back of the target.
constexpr uint32_t kChaseSideA = 0xD000000;
constexpr uint32_t kChaseSideB = 0x1C0;
constexpr uint32_t kChaseBackMask = 0x38000;
constexpr uint32_t kChaseBackFlags = 0x400E;
constexpr float kChaseBackTurnSpeed = 5.0f;
constexpr int32_t kChaseBackAniMode = 5;
constexpr uint32_t kChaseBackMoveFlags = 0x51;
constexpr float kChaseBackTurnRate = 0.04f;
constexpr float kChaseNearTurnRate = 0.08f;
constexpr float kChaseTurnCap = 0.13962634f;
constexpr float kChaseSideSpeedScale = 0.5f;
constexpr float kChaseLookGiveUpBase = 2.0f;
constexpr float kChaseLookGiveUpSpread = 2.0f;
// ReturnAway: the warp after five failed ways home, the search window growing by 10 each time,
// the straight walk's move flags, the stand-point reach while leaving and the hold before giving
// up on a near leader.
constexpr int32_t kChaseReturnAttempts = 5;
constexpr float kChaseSearchExtentStep = 10.0f;
constexpr uint32_t kChaseHomeMoveFlags = 0x89;
constexpr float kChaseLeavingRangeScale = 0.4f;
constexpr float kChaseReturnHoldBase = 0.5f;
constexpr float kChaseNearLeaderShare = 0.5f;
// While the leader is away the walk home eases toward the move speed, 2 % of the way per 1/60 s.
constexpr float kChaseSpeedEaseKeep = 0.98f;
constexpr float kChaseFramesPerSecond = 60.0f;
constexpr float kChaseWarpFadeOut = 0.5f;
constexpr float kChaseWarpFadeIn = 0.2f;
constexpr uint32_t kChaseEveryCheck = 0xFFFFFFFFu;
// Neutral looks for the leader with range, cone and line.
constexpr uint32_t kChaseNeutralChecks = 0xF;
// MoveToTarget's other report of no way to the target.
constexpr int32_t kChaseMoveNoWay = 5;

bool ChaseThreadRuns(const script::Thread* thread) {
  const chara::ScriptLink& link = chara::GetScriptLink();
  return thread != nullptr && link.isRunning != nullptr && link.isRunning(thread);
}

// The wait Ani when a move runs, then the move ends.
void ChaseHaltMove(chara::Actor* chara, float blend) {
  chara::MoveController* mover = chara->moveController;
  if (mover == nullptr) return;
  if (mover->IsMoving()) chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniWait, blend, 1.0f, 0);
  // Runs for a standing monster too; only the wait Ani depends on a move being under way.
  mover->Cancel();
}

void ChasePlayBattleWait(chara::Actor* chara) {
  chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniBtlWait, 0.0f, 1.0f, kChaseBtlWaitFlags);
}

bool ChaseIsMoving(const chara::Actor* chara) {
  return chara->moveController != nullptr && chara->moveController->IsMoving();
}

chara::Actor* ChaseFieldLeader() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr ? field->player.chara : nullptr;
}

// Without a battle manager the draw is 0, which fixes the choices made from it: StateMoveSide and
// StateReturnAwayStart take kChaseSideA, and StateMoveBack without a point goes to Attack.
uint32_t ChaseBattleDraw() {
  battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr ? static_cast<uint32_t>(battles->random()) : 0u;
}

float ChaseStrollSpeed(const chara::Actor* chara) {
  return chara->statusParam != nullptr ? chara->statusParam->strollSpeed : 0.0f;
}

float ChaseTurnValue(const chara::Actor* chara) {
  return chara->statusParam != nullptr ? chara->statusParam->turnSpeed : 0.0f;
}

vmath::Vector3 ChaseWhere(chara::Actor* actor) { return actor->GetTransform()->position; }

// The steps around the target need one: without it the monster goes back to Attack, which
// decides again.
bool ChaseLostTarget(Monster* self) {
  if (self->target != nullptr) return false;
  self->ChangeState(Monster::kStateAttack);
  // True tells the caller to return at once, because the state has already changed.
  return true;
}

}  // namespace

// Gives the ramp's start, target and current one value and drops both ramp times, so the new speed
// holds at once. ReturnAwayUnderWay relies on this, as it works out its own easing from frame to
// frame.
void Monster::SetMoveSpeeds(float speed) {
  chara::MoveController* mover = chara->moveController;
  if (mover == nullptr) return;
  mover->speed = speed;
  mover->speedRamp.start = speed;
  mover->speedRamp.target = speed;
  mover->speedRamp.current = speed;
  mover->accelTime = 0.0f;
  mover->decelTime = 0.0f;
}

// True means the state has changed and the caller must return. A forced state that is already
// current gives false; otherwise it would be entered anew on each call and never get past its
// first frame.
bool Monster::TakeForcedState() {
  if (forcedState == kNoForcedState || forcedState == GetState()) return false;
  ChangeState(forcedState);
  return true;
}

void Monster::StateNeutral(Monster* self, float) {
  chara::Actor* chara = self->chara;
  if (self->stateObject->IsFirstFrame()) {
    const chara::ScriptLink& scripts = chara::GetScriptLink();
    script::Thread* main = chara->scriptThreads[chara::Actor::THREAD_0];
    const datatable::MonsterSettingParam* setting = chara->monsterSetting;
    // The neutral function is started only on an idle main thread, so a script that is still
    // running is not disturbed.
    if (setting != nullptr && setting->neutralFunction != nullptr && setting->neutralFunction[0] != '\0' &&
        main != nullptr && !ChaseThreadRuns(main) && scripts.findFunction != nullptr && scripts.call != nullptr) {
      uint32_t index = 0;
      if (vrx::script::Script* script = scripts.findFunction(setting->neutralFunction, main, &index)) {
        scripts.call(main, script, index, nullptr, 0);
      }
    }
    // Lifts the suspension that EnterTurnBattle puts on the script of a monster staying out of the
    // battle.
    if (ChaseThreadRuns(main) && scripts.setSuspended != nullptr) scripts.setSuspended(main, false);
    if (vrx::Collider* collider = chara->GetMainCollider()) collider->priority = kChaseNeutralPushPriority;
    self->ClearTargets();
    ChaseHaltMove(chara, kChaseStopBlend);
    if (chara->turnController != nullptr) chara->turnController->StopTurnAni();
    ChasePlayBattleWait(chara);
    chara->SetCharaFlags(chara->charaFlags & ~kChaseCharaFlagReturnFade);
  }
  if (self->TakeForcedState()) return;
  // Follows the monster while it is within its area and margin, so after it has left, anchorPos
  // still holds the last position inside.
  if (self->IsSelfInAreaWithMargin()) self->anchorPos = ChaseWhere(chara);
  if (chara->battleObject != nullptr && (chara->battleObject->flags & battle::Object::kFlagNoFieldHits) != 0) return;
  chara::Actor* leader = ChaseFieldLeader();
  if (leader == nullptr) return;
  if (self->CheckTargetInRange(leader, kChaseNeutralChecks, 0.0f, 0.0f, nullptr,
                               nullptr, nullptr)) {
    self->target = leader;
    // StateMoveSide finds other monsters after the same target by comparing targetId, so the
    // number has to be kept in step with the pointer.
    self->targetId = static_cast<int32_t>(leader->chrId);
    self->ChangeState(kStateNotice);
  }
}

void Monster::StateNotice(float dt) {
  if (stateObject->IsFirstFrame()) {
    alerted = true;
    ChaseHaltMove(chara, kChaseStopBlend);
    workAttack->Reset();
    ChasePlayBattleWait(chara);
    if (IsSelfInAreaWithMargin()) anchorPos = ChaseWhere(chara);
    chara->ShowMarker(kChaseNoticeMarker, vmath::Vector3(0.0f, 0.0f, 0.0f), kChaseNoticeMarkerScale, kChaseNoticeMarkerFlags);
  }
  if (TakeForcedState()) return;
  // Without a target the monster just does not turn; the clock runs on and the chase still
  // follows.
  if (target != nullptr) {
    vmath::Vector3 aim;
    TurnToward(*GetTargetPos(&aim), dt, 1.0f, false);
  }
  if (stateObject->GetTime() >= kChaseNoticeTime) {
    chara->HideEventMarker();
    ChangeState(kStateMoveChase);
  }
}

void Monster::StateMoveChase(Monster* self, float dt) {
  if (self->TakeForcedState()) return;
  // Tested before MoveToTarget, so a running event or a repel object near either side ends the
  // chase before new movement is asked for.
  if (scenario::GetFlag(kScenarioEventRunning) || scenario::GetFlag(kScenarioEventRunning2) ||
      self->IsNearRepelObject() || self->IsPlayerNearRepelObject()) {
    self->ChangeState(kStateReturnAwayStart);
    return;
  }
  switch (self->MoveToTarget(dt, self->stateObject->IsFirstFrame(), 0)) {
    case kMoveNothing:
      self->ChangeState(kStateReturnAwayStart);
      break;
    case kMoveDone:
      self->ChangeState(kStateAttack);
      break;
    case kMoveStarted:
    case kMoving:
      // The move is given up when CanKeepMoving refuses or stuckCount reaches 11; at 10 the chase
      // still goes on.
      if (!self->CanKeepMoving(dt) || self->workMove->stuckCount >= kChaseStuckLimit) {
        self->ChangeState(kStateReturnAwayStart);
      }
      break;
    case kChaseMoveNoWay:
    case kMoveNoRoute:
      self->ChangeState(kStateMoveSafePos);
      break;
    case kMoveSearchStarted:
      self->ChangeState(kStateMoveChaseRoute);
      break;
    default:
      break;
  }
}

void Monster::StateMoveChaseRoute(Monster* self, float dt) {
  if (self->TakeForcedState()) return;
  chara::Actor* chara = self->chara;
  WorkMoveMons* work = self->workMove;
  // Once the straight line to the target point is clear for the monster's radius, the route is
  // dropped for the direct chase.
  if (!self->IsHitLine(ChaseWhere(chara), work->targetPos, chara, chara->GetCollisionRadius(), 0, nullptr)) {
    self->ChangeState(kStateMoveChase);
    return;
  }
  const int32_t result = self->UpdateRouteSearch();
  if (result == kMoveWaiting) return;
  // From UpdateRouteSearch this code means that the search failed: StateReturnAway counts it among
  // its failures as well. kMoveNothing and kMoveDone let the walk go on.
  if (result == kMoveStarted) {
    self->ChangeState(kStateMoveSafePos);
    return;
  }
  if (result != kMoveNothing && result != kMoveDone) return;
  if (ChaseIsMoving(chara)) {
    // Sight counts only after 0.5 seconds in this state, so a route just begun is not broken off
    // at once by a target in range.
    if (self->CanSeeTarget(kCheckRange) && self->stateObject->GetTime() >= kChaseRouteSightDelay) {
      self->ChangeState(kStateAttack);
      return;
    }
    if (work->stuckCount < kChaseStuckLimit) {
      self->UpdateRouteAhead(dt, 0);
      // CanKeepMoving is asked only when targetPosValid is set; without a valid point the walk
      // goes on untested. A refusal, a repel object or a stuckCount of 11 ends in the way home
      // below.
      if ((!work->targetPosValid || self->CanKeepMoving(dt)) && !self->IsNearRepelObject() &&
          !self->IsPlayerNearRepelObject()) {
        return;
      }
    }
    self->ChangeState(kStateReturnAwayStart);
    return;
  }
  // The walk has ended by now. If the target is outside the area, SelectTarget(3) has to find
  // another one, or the monster goes home.
  if (!self->IsInArea(self->target)) {
    self->ChangeState(self->SelectTarget(3) ? kStateMoveChase : kStateReturnAwayStart);
  } else {
    self->ChangeState(kStateMoveChase);
  }
}

void Monster::StateMoveSafePos(Monster* self, float dt) {
  if (self->TakeForcedState()) return;
  const int32_t result = self->MoveSafePos(dt, self->stateObject->IsFirstFrame());
  if (result == kMoveDone) {
    self->ChangeState(kStateLookPlayer);
  } else if (result == kMoveWaiting) {
    // Here kMoveWaiting does not mean staying in this state: the target is chosen again and the
    // chase starts over.
    self->SelectTarget(2);
    self->ChangeState(kStateMoveChase);
  }
}

void Monster::StateLookPlayer(Monster* self, float dt) {
  chara::Actor* chara = self->chara;
  if (self->stateObject->IsFirstFrame()) {
    ChaseHaltMove(chara, kChaseStopBlend);
    self->approachTime = 0.0f;
    // The same length serves twice: how long the leader may be missing before the monster leaves,
    // and how long the monster stays in this state before it chases again. A UnitFromDraw result
    // of 0.5 gives 2 + 0.5 * 2 = 3 seconds.
    self->lookGiveUpTime = kChaseLookGiveUpBase + UnitFromDraw(ChaseBattleDraw()) * kChaseLookGiveUpSpread;
  }
  if (self->TakeForcedState()) return;
  chara::Actor* leader = ChaseFieldLeader();
  if (leader == nullptr) return;
  if (!ChaseThreadRuns(chara->scriptThreads[chara::Actor::ANI_THREAD_0])) ChasePlayBattleWait(chara);
  // Being in range or in the area is enough to count as present. approachTime adds up only while
  // both fail and drops to 0 once one holds: with a limit of 3 seconds, a leader who is missing
  // for 2.5 and then comes back has the full 3 again.
  if (!self->CheckTargetInRange(leader, kCheckRange, 0.0f, 0.0f, nullptr, nullptr, nullptr) &&
      !self->IsInArea(leader)) {
    if (self->approachTime >= self->lookGiveUpTime) {
      self->ChangeState(kStateReturnAwayStart);
      return;
    }
    self->approachTime += dt;
    return;
  }
  self->TurnToward(ChaseWhere(leader), dt, 1.0f, false);
  self->approachTime = 0.0f;
  if (self->stateObject->GetTime() >= self->lookGiveUpTime) self->ChangeState(kStateMoveChase);
}

void Monster::StateMoveSide(Monster* self, float dt) {
  chara::Actor* chara = self->chara;
  WorkMoveMons* work = self->workMove;
  if (self->stateObject->IsFirstFrame()) {
    if (ChaseLostTarget(self)) return;
    work->standDirMask = 0;
    battle::Manager* battles = battle::Manager::GetInstance();
    if (!self->isLeadAttacker && battles != nullptr) {
      Monster* near[battle::Manager::kMaxNearMonsters];
      const uint32_t count = battles->GetMonstersNearPlayer(near);
      chara::Actor* closest = nullptr;
      float closestDistance = 0.0f;
      for (uint32_t i = 0; i < count; ++i) {
        const AiChara* other = battle::GetMonsterAi(near[i]);
        // Skips the monster itself and those after another target, so the side is chosen only
        // against a direct companion.
        if (other == nullptr || other == self || other->chara == nullptr || other->targetId != self->targetId) continue;
        const float distance = other->chara->GetSurfaceDistance(*chara);
        if (closest == nullptr || distance < closestDistance) {
          closest = other->chara;
          closestDistance = distance;
        }
      }
      if (closest != nullptr) {
        const vmath::Vector3 centre = ChaseWhere(self->target);
        vmath::Vector3 a = ChaseWhere(chara) - centre;
        vmath::Vector3 b = ChaseWhere(closest) - centre;
        a.y = 0.0f;
        b.y = 0.0f;
        const float aLength = vmath::Length(a);
        const float bLength = vmath::Length(b);
        // A monster exactly on the target's centre has no direction; its vector stays zero instead
        // of being divided by 0.
        if (aLength > 0.0f) a = a / aLength;
        if (bLength > 0.0f) b = b / bLength;
        // The sign of the cross product on the ground plane tells on which side of the line from
        // target to monster the closest companion stands. With x and z of a = (1, 0) and b = (0,
        // 1) it is 1 * 1 - 0 * 0 = 1, which picks kChaseSideB. A result of 0, as when both stand
        // in one line with the target, picks it too.
        work->standDirMask = a.x * b.z - a.z * b.x < 0.0f ? kChaseSideA : kChaseSideB;
      }
    }
    // Still 0 for the lead attacker and for a monster without a companion nearby; remainders 0 to
    // 49 and 50 to 99 then split the sides evenly.
    if (work->standDirMask == 0) work->standDirMask = ChaseBattleDraw() % 100 < 50 ? kChaseSideA : kChaseSideB;
  }
  if (self->TakeForcedState()) return;
  switch (self->MoveToStandPos(dt, self->stateObject->IsFirstFrame(), self->GetMoveSpeed(nullptr) * kChaseSideSpeedScale,
                               1)) {
    case kMoveNothing:
      self->ChangeState(kStateAttack);
      break;
    case kMoveDone:
      // Arriving leads straight to the attack animation without another decision in Attack, unless
      // the player stands near a repel object.
      self->ChangeState(self->IsPlayerNearRepelObject() ? kStateReturnAwayStart : kStateAttackAnime);
      break;
    case kMoveWaiting:
      self->SelectTarget(2);
      self->ChangeState(kStateAttack);
      break;
    default:
      break;
  }
}

void Monster::StateMoveBack(Monster* self, float dt) {
  chara::Actor* chara = self->chara;
  WorkMoveMons* work = self->workMove;
  if (self->stateObject->IsFirstFrame()) {
    if (ChaseLostTarget(self)) return;
    // A stand radius already set in workMove wins. Otherwise it is the reach left over: an attack
    // range of 5 with a horizontal gap of 3 gives 2.
    const float radius = work->standRadius > 0.0f
                             ? work->standRadius
                             : self->GetAttackRange() - chara->GetHorizontalSurfaceDistance(*self->target, nullptr);
    vmath::Vector3 point;
    if (self->FindStandPosAround(&point, self->target, radius, kChaseBackMask, nullptr, nullptr, kChaseBackFlags, 0.0f)) {
      work->targetPos = point;
      work->targetPosValid = true;
      if (chara::MoveController* mover = chara->moveController) {
        // The destination has to be in the mover before Move sets it going.
        mover->target = point;
        mover->Move(ChaseStrollSpeed(chara), kChaseBackTurnSpeed, kChaseBackAniMode, kChaseBackMoveFlags);
      }
    } else {
      // No point was found: remainders 30 to 99, about 70 in 100, try the side, and 0 to 29 go
      // back to Attack.
      self->ChangeState(ChaseBattleDraw() % 100 > 29 ? kStateMoveSide : kStateAttack);
      return;
    }
  }
  vmath::Vector3 aim;
  self->GetTargetPos(&aim);
  if (self->CanTurn()) {
    // The monster is turned toward the target separately while the move carries it to its point. A
    // turnSpeed of 10 gives a rate of 0.4 and a cap of about 1.4.
    const float turn = ChaseTurnValue(chara);
    chara->TurnTowards(aim - ChaseWhere(chara), turn * kChaseBackTurnRate, dt, turn * kChaseTurnCap);
  }
  if (self->TakeForcedState()) return;
  // Catches a missing mover as well as a finished move, since ChaseIsMoving is false for both.
  if (!ChaseIsMoving(chara)) {
    self->SelectTarget(2);
    self->ChangeState(kStateAttack);
  } else if (self->IsPlayerNearRepelObject()) {
    self->ChangeState(kStateReturnAwayStart);
  } else if (self->CanSeeTarget(kChaseEveryCheck)) {
    self->ChangeState(kStateAttackAnime);
  }
}

void Monster::StateReturnAwayStart(float dt) {
  if (stateObject->IsFirstFrame()) {
    alerted = true;
    // One draw settles both questions: 0 to 29 steps to side A, 30 to 59 to side B, and 60 to 99
    // skips the step and walks home directly.
    const uint32_t draw = ChaseBattleDraw() % 100;
    if (draw >= 60) {
      ChangeState(kStateReturnAway);
      return;
    }
    workMove->standDirMask = draw < 30 ? kChaseSideA : kChaseSideB;
  }
  if (TakeForcedState()) return;
  workAttack->rangeScale = kChaseLeavingRangeScale;
  const int32_t result = MoveToStandPos(dt, stateObject->IsFirstFrame(), ChaseStrollSpeed(chara), 1);
  if (result == kMoveNothing || result == kMoveWaiting) {
    ChangeState(kStateReturnAway);
  } else if (result == kMoveDone && IsPlayerApproaching()) {
    workAttack->pursuitAttack = true;
    ChangeState(kStateAttack);
  }
}

void Monster::StateReturnAway(float dt) {
  chara::MoveController* mover = chara->moveController;
  if (stateObject->IsFirstFrame()) {
    moveStarted = 0;
    Manager* field = Manager::GetInstance();
    // Until this countdown runs out, ReturnAwayUnderWay treats the leader as near, so the way home
    // starts at stroll speed.
    approachTime = kChaseReturnHoldBase + (field != nullptr ? UnitFromDraw(field->random()) : 0.0f);
    alerted = true;
    if (IsHitLine(ChaseWhere(chara), spawnPos, chara, chara->GetCollisionRadius(), 0, nullptr)) {
      if (workMove->returnFailures >= kChaseReturnAttempts) {
        ChangeState(kStateReturnAwayWarp);
        return;
      }
      // The window widens with each failure: 10 after none, 20 after one, 50 after four. The fifth
      // failure is caught above and ends in the warp.
      workMove->searchExtent = kChaseSearchExtentStep * static_cast<float>(1 + workMove->returnFailures % kChaseReturnAttempts);
      if (!StartRouteSearch(spawnPos, 0)) {
        ++workMove->returnFailures;
        // ReturnAwayStart may step the monster aside first, so the next attempt can begin from
        // another place.
        ChangeState(kStateReturnAwayStart);
        return;
      }
    } else {
      if (mover != nullptr) mover->target = spawnPos;
      StartMove(kChaseHomeMoveFlags);
      workMove->searchExtent = 0.0f;
      // A clear line needs no search, so the walk is handled further down in this same call unless
      // a forced state takes over.
      moveStarted = 1;
    }
  }
  if (TakeForcedState()) return;
  if (moveStarted == 0) {
    const int32_t result = UpdateRouteSearch();
    if (result == kMoveNothing || result == kMoveDone) {
      moveStarted = 1;
    } else if (result == kMoveStarted) {
      ++workMove->returnFailures;
      ChangeState(kStateReturnAwayStart);
    }
    // Keeps ReturnAwayUnderWay from running before there is a walk; a monster still waiting for
    // its route is not moving, which would be taken for having arrived.
    return;
  }
  ReturnAwayUnderWay(dt, true);
}

void Monster::ReturnAwayUnderWay(float dt, bool chaseNearLeader) {
  chara::MoveController* mover = chara->moveController;
  workAttack->rangeScale = kChaseLeavingRangeScale;
  if (CanSeeTarget(kChaseEveryCheck) && IsPlayerApproaching()) {
    workAttack->pursuitAttack = true;
    ChangeState(kStateAttack);
    return;
  }
  chara::Actor* leader = ChaseFieldLeader();
  // True while the countdown lasts, wherever the leader is. Afterwards it takes the same level and
  // at most half of noticeRange, so 6 for a range of 12.
  bool near = approachTime > 0.0f;
  if (!near && leader != nullptr && chara->statusParam != nullptr) {
    bool sameLevel = false;
    const float distance = chara->GetSurfaceDistanceXZ(*leader, &sameLevel);
    near = sameLevel && distance <= chara->statusParam->noticeRange * kChaseNearLeaderShare;
  }
  if (mover != nullptr) {
    if (near) {
      SetMoveSpeeds(ChaseStrollSpeed(chara));
      // Turning is taken away from the mover so that TurnTowards below can keep the monster facing
      // the leader while it walks off.
      mover->flags |= chara::MoveController::MoveFlags::CHR_MOVE_FLAG_NO_TURN;
      mover->flags &= ~chara::MoveController::MoveFlags::CHR_MOVE_FLAG_BACKWARD;
    } else {
      const float current = mover->speedRamp.current;
      // The power makes the easing independent of the frame rate. A dt of 1/60 gives a share of
      // 0.02, so a speed of 2 heading for 6 becomes 2.08; a dt of 1/30 gives 0.0396, the same as
      // two short steps.
      const float share = 1.0f - std::pow(kChaseSpeedEaseKeep, kChaseFramesPerSecond * dt);
      SetMoveSpeeds(current + (GetMoveSpeed(nullptr) - current) * share);
      mover->flags &= ~(chara::MoveController::MoveFlags::CHR_MOVE_FLAG_NO_TURN |
                        chara::MoveController::MoveFlags::CHR_MOVE_FLAG_BACKWARD);
    }
  }
  if (near && leader != nullptr) {
    if (CanTurn()) {
      const float turn = ChaseTurnValue(chara);
      chara->TurnTowards(ChaseWhere(leader) - ChaseWhere(chara), turn * kChaseNearTurnRate, dt, turn * kChaseTurnCap);
    }
    if (chaseNearLeader && IsInArea(leader) && !IsNearRepelObject() && !IsPlayerNearRepelObject() &&
        CanSeeTarget(kCheckSweep)) {
      ChangeState(kStateMoveChase);
      return;
    }
  }
  approachTime -= dt;
  if (!ChaseIsMoving(chara)) {
    // A walk that ends with the leader near, or before the countdown is over, starts again from
    // ReturnAwayStart. Only an undisturbed end drops the targets and returns to Neutral.
    if (near) {
      ChangeState(kStateReturnAwayStart);
    } else {
      ClearTargets();
      ChangeState(kStateNeutral);
    }
  }
}

// Moves the monster only after the fade-out has finished, so the jump itself is not seen.
// forcedState is not looked at here; it waits for Neutral, which tests it on its first frame.
void Monster::StateReturnAwayWarp(Monster* self, float) {
  chara::Actor* chara = self->chara;
  vrx::Tween<float>& alpha = chara->colorLayers.alphaTween;
  if (self->stateObject->IsFirstFrame()) {
    alpha.Set(alpha.current);
    alpha.Start(0.0f, kChaseWarpFadeOut, 0);
    chara->SetCharaFlags(chara->charaFlags | kChaseCharaFlagReturnFade);
    self->alerted = false;
    return;
  }
  if (!alpha.IsFinished()) return;
  chara->SetCharaFlags(chara->charaFlags & ~kChaseCharaFlagReturnFade);
  alpha.Set(alpha.current);
  alpha.Start(1.0f, kChaseWarpFadeIn, 0);
  vrx::Transform* transform = chara->GetTransform();
  transform->position = self->spawnPos;
  // The previous position is set along with the current one, so no distance between the old place
  // and the spawn point remains in the transform.
  transform->previousPosition = self->spawnPos;
  self->ChangeState(kStateNeutral);
}

}  // namespace tenvo::fieldmap::monster
