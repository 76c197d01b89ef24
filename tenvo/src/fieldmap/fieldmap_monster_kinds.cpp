// What the throwing and escaping monster kinds do on their own: a throwing monster attacks from
// range and steps away from a target that comes too close; an escaping one runs away a while
// after it has noticed the party.
#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "chara/chara_actor.h"
#include "datatable/datatable_battle.h"
#include "fieldmap/fieldmap_monster.h"

namespace tenvo::fieldmap::monster {

namespace {

constexpr float kKindTooCloseShare = 0.8f;
constexpr float kKindEscapeInactiveAfter = 0.5f;
constexpr uint32_t kKindCharaFlagGone = 0x2;
constexpr char kKindAniEscape[] = "AniBtlEscape";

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
