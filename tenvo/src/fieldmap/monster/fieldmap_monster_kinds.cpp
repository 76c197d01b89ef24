// What the throwing and escaping monster kinds do on their own: a throwing monster attacks from
// range and steps away from a target that comes too close; an escaping one runs away a while
// after it has noticed the party.
#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/scene/scene_navigation_path.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"

namespace tenvo::fieldmap::monster {

namespace {

constexpr float kKindTooCloseShare = 0.8f;
constexpr float kKindEscapeInactiveAfter = 0.5f;
constexpr uint32_t kKindCharaFlagGone = 0x2;
constexpr char kKindAniEscape[] = "AniBtlEscape";
// The way home: the hold before a near leader is given up.
constexpr float kKindReturnHoldBase = 0.5f;
// KeepDistance: the spot lies within the attack reach of the target and at least 2 from it,
// searched over the cells within 5 beyond the farther of the reach and the target.
constexpr float kKindSpotMinDistance = 2.0f;
constexpr float kKindSpotWindowMargin = 5.0f;
constexpr uint32_t kKindSpotMoveFlags = 0x89;
constexpr int32_t kKindSpotStuckLimit = 10;
// The turn to the target at the spot: its speed (rad/s), no turn Ani, the easing and the
// smallest angle turned.
constexpr float kKindFaceTurnSpeed = 4.0142574f;
constexpr uint32_t kKindFaceTurnFlags = 2;
constexpr int32_t kKindFaceTurnEasing = 3;
constexpr float kKindFaceTurnThreshold = 0.01f;
constexpr float kKindFaceWaitBlend = 0.5f;
// Steps of KeepDistance, kept in the AI chara's `moveStarted`.
enum KeepDistanceStep : int32_t {
  kSpotRequest = 0,
  kSpotPoll = 1,
  kSpotRoute = 2,
  kSpotWalk = 3,
  kSpotFace = 4,
  kSpotTurning = 5,
};

uint32_t KindBattleDraw() {
  battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr ? static_cast<uint32_t>(battles->random()) : 0u;
}

NaviManager* KindNaviManager() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? field->naviManager : nullptr;
}

}  // namespace

// ---- Throwing ----

bool Throwing::TargetTooClose() const {
  if (target == nullptr || chara->statusParam == nullptr) return false;
  return chara->GetSurfaceDistance(*target) < chara->statusParam->attackReach * kKindTooCloseShare;
}

void Throwing::StateNotice(float dt) {
  if (stateObject->IsFirstFrame()) Monster::StateNotice(dt);
  if (forcedState != kNoForcedState && forcedState != GetState()) {
    ChangeState(forcedState);
    return;
  }
  if (target == nullptr) return;
  vmath::Vector3 targetPos;
  TurnToward(*GetTargetPos(&targetPos), dt, 1.0f, false);
  ChangeState(TargetTooClose() ? kStateKeepDistance : kStateAttack);
}

void Throwing::StateAttack(float dt) {
  if (!AttackCommonSteps(dt)) return;
  if (!CanSeeTarget(kCheckRange)) {
    // A throwing monster does not chase: it gives up once its wait is over.
    if (stateObject->GetTime() >= approachTime) ChangeState(kStateReturnAwayStart);
    return;
  }
  const bool visible = CanSeeTarget(kCheckAngle | kCheckInterval);
  if (!TargetTooClose()) {
    if (visible) {
      ChangeState(kStateAttackAnime);
    } else {
      PickSideStep();
    }
    return;
  }
  battle::Manager* battles = battle::Manager::GetInstance();
  const uint32_t draw = battles != nullptr ? static_cast<uint32_t>(battles->random() % 100u) : 0u;
  ChangeState(draw < 50 || !visible ? kStateKeepDistance : kStateAttackAnime);
}

void Throwing::StateReturnAwayStart(float dt) {
  const bool first = stateObject->IsFirstFrame();
  // The entry is the normal kind's; a forced state or a target too close come before its steps.
  if (first) Monster::StateReturnAwayStart(dt);
  if (forcedState != kNoForcedState && forcedState != GetState()) {
    ChangeState(forcedState);
    return;
  }
  if (TargetTooClose()) {
    ChangeState(kStateKeepDistance);
    return;
  }
  if (!first) Monster::StateReturnAwayStart(dt);
}

void Throwing::StateReturnAway(float dt) {
  if (stateObject->IsFirstFrame()) {
    moveStarted = 0;
    Manager* field = Manager::GetInstance();
    approachTime = kKindReturnHoldBase + (field != nullptr ? UnitFromDraw(field->random()) : 0.0f);
    alerted = true;
    if (!StartRouteSearch(spawnPos, 0)) {
      ChangeState(kStateReturnAwayStart);
      return;
    }
  }
  if (TakeForcedState()) return;
  if (TargetTooClose()) {
    ChangeState(kStateKeepDistance);
    return;
  }
  if (moveStarted == 0) {
    const int32_t result = UpdateRouteSearch();
    if (result == kMoveNothing || result == kMoveDone) {
      moveStarted = 1;
    } else if (result == kMoveStarted) {
      ChangeState(kStateReturnAwayStart);
    }
    return;
  }
  // A throwing monster does not chase a leader that comes near on its way home: it only turns.
  ReturnAwayUnderWay(dt, false);
}

void Throwing::StateKeepDistance(Monster* monster, float) {
  Throwing* self = static_cast<Throwing*>(monster);
  chara::Actor* chara = self->chara;
  WorkMoveMons* work = self->workMove;
  if (self->stateObject->IsFirstFrame()) {
    self->CancelRoute();
    self->moveStarted = kSpotRequest;
  }
  if (self->TakeForcedState()) return;
  if (self->target == nullptr) {
    self->ChangeState(kStateAttack);
    return;
  }
  const float reach = chara->statusParam != nullptr ? chara->statusParam->attackReach : 0.0f;
  const vmath::Vector3 targetAt = self->target->GetTransform()->position;
  NaviManager* navi = KindNaviManager();
  switch (self->moveStarted) {
    case kSpotRequest: {
      // Without a mesh no spot can ever be found: Attack decides again rather than the monster
      // standing here for good.
      if (self->GetNavigationPath() == nullptr || navi == nullptr) {
        self->ChangeState(kStateAttack);
        return;
      }
      const float apart = vmath::Length(targetAt - chara->GetTransform()->position);
      work->routeRequest = self->RequestStandPoint(targetAt, reach, kKindSpotMinDistance,
                                                   std::max(reach, apart) + kKindSpotWindowMargin);
      if (work->routeRequest != kNoRequest) self->moveStarted = kSpotPoll;
      return;
    }
    case kSpotPoll: {
      NaviManager::Result result;
      if (navi == nullptr || work->routeRequest == kNoRequest) {
        self->ChangeState(kStateAttack);
        return;
      }
      if (!navi->GetResult(static_cast<uint32_t>(work->routeRequest), &result)) return;
      self->stateObject->SetTime(0.0f);
      if (result.result != 1 || result.context == nullptr || result.context->goal == nullptr ||
          result.path == nullptr) {
        // The change of state gives the work back.
        self->ChangeState(kStateAttack);
        return;
      }
      const vmath::Vector3 spot = result.path->GetNodePosition(*result.context->goal);
      self->CancelRoute();
      work->stuckCount = 0;
      if (self->IsHitLine(chara->GetTransform()->position, spot, chara, chara->GetCollisionRadius(), 0, nullptr)) {
        if (self->StartRouteSearch(spot, 0)) {
          self->moveStarted = kSpotRoute;
        } else {
          self->ChangeState(kStateAttack);
        }
        return;
      }
      if (chara->moveController != nullptr) chara->moveController->target = spot;
      self->StartMove(kKindSpotMoveFlags);
      self->moveStarted = kSpotWalk;
      return;
    }
    case kSpotRoute: {
      const int32_t result = self->UpdateRouteSearch();
      if (result == kMoveNothing || result == kMoveDone) {
        self->moveStarted = kSpotWalk;
      } else if (result == kMoveStarted) {
        self->ChangeState(kStateAttack);
      }
      return;
    }
    case kSpotWalk:
      if (chara->moveController != nullptr && chara->moveController->IsMoving()) {
        if (work->stuckCount > kKindSpotStuckLimit) {
          self->ChangeState(kStateAttack);
        } else {
          self->SetMoveSpeeds(chara->statusParam != nullptr ? chara->statusParam->moveSpeed : 0.0f);
        }
        return;
      }
      // Still too close: half of the time another spot is looked for.
      self->moveStarted = !self->TargetTooClose() || KindBattleDraw() % 100 < 50 ? kSpotFace : kSpotRequest;
      return;
    case kSpotFace:
      if (chara->turnController != nullptr) {
        chara->turnController->TurnToYaw(chara->GetYawTo(targetAt), kKindFaceTurnSpeed, kKindFaceTurnFlags,
                                         kKindFaceTurnEasing, kKindFaceTurnThreshold);
      }
      chara->PlayBtlWaitAni(kKindFaceWaitBlend, 0);
      self->moveStarted = kSpotTurning;
      return;
    default:
      if (chara->turnController == nullptr || !chara->turnController->IsTurning()) self->ChangeState(kStateAttack);
      return;
  }
}

// ---- Pom ----

void Pom::Update(float dt) {
  Monster::Update(dt);
  if (alerted) escapeArmed = true;
  if (!escapeArmed) return;
  const float delay = chara->statusParam != nullptr ? chara->statusParam->escapeDelay : 0.0f;
  if (escapeTime < delay && delay <= escapeTime + dt) forcedState = kStateEscape;
  escapeTime += dt;
}

bool Pom::IsActive() const {
  if (!Monster::IsActive()) return false;
  if (GetState() != kStateEscape) return true;
  return (chara->charaFlags & kKindCharaFlagGone) == 0 && stateObject->GetTime() <= kKindEscapeInactiveAfter;
}

void Pom::StateEscape(Monster* monster, float) {
  Pom* self = static_cast<Pom*>(monster);
  chara::Actor* chara = self->chara;
  if (self->stateObject->IsFirstFrame()) {
    self->StopMoving(0.2f);
    self->StopTurning();
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kKindAniEscape, 0.0f, 1.0f, 14);
    if (chara->battleObject != nullptr) chara->battleObject->flags |= kObjectEscaping;
    return;
  }
  if (self->AniIdle()) self->ChangeState(kStateWaitRelease);
}

}  // namespace tenvo::fieldmap::monster
