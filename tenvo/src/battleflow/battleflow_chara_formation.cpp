// How a battle chara takes the place the turn battle's formation gives it: walking there, put
// there at once, or staying where it stands; the run, the fade warp where the run fails and the
// check before the chara stands ready.
#include <cfloat>
#include <cmath>

#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kFormationLookHoldBit = 0x80;
// A run that has not arrived after this long warps; closer than this it has arrived; a place more
// than this above or below the run's end is warped to.
constexpr float kFormationRunTime = 1.0f;
constexpr float kFormationArrived = 0.1f;
constexpr float kFormationHeightGap = 1.0f;
// The run's speed: min(d / 10, 1) x (max(2h, 5) - 5) + 5 for d still to go of h in all.
constexpr float kFormationSpeedSpan = 10.0f;
constexpr float kFormationMinSpeed = 5.0f;
constexpr float kFormationTurnRate = 0.2f;
constexpr float kFormationRunBlend = 0.1f;
constexpr uint32_t kFormationAniThread = 0;
constexpr uint32_t kFormationRunMask = 0x80000010;
// Chara flag the run clears: the chara does not collide while it takes its place.
constexpr uint32_t kFormationNoCollision = 0x4;
// The warp fades out and in over this long each.
constexpr float kFormationFadeTime = 0.2f;
// The facing turn: none within 5 degrees, the turn animation beyond 50; the turn controller's
// speed, flags (no animation of its own), easing and animation threshold.
constexpr float kFormationTurnMin = 0.08726646f;
constexpr float kFormationTurnAni = 0.87266463f;
constexpr float kFormationTurnSpeed = 5.0f;
constexpr uint32_t kFormationTurnFlags = 2;
constexpr int32_t kFormationTurnEasing = 3;
constexpr float kFormationTurnAniThreshold = 3.14159265358979f / 180.0f;
constexpr float kFormationTurnAniBlend = 0.1f;
constexpr uint32_t kFormationTurnAniFlags = 64;
constexpr int32_t kFormationTurnAniThread = 2;

bool FormationIsMonster(const Chara* chara) {
  return chara->actor != nullptr && chara->actor->kind == chara::kCharaKindMonster;
}

float FormationFlatDistance(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

void Chara::InstallFormationStates() {
  stateMachine.states[kStateFormationRun] = &StateFormationRun;
  stateMachine.states[kStateFormationWarp] = &StateFormationWarp;
  stateMachine.states[kStateFormationCheck] = &StateFormationCheck;
  stateMachine.states[kStateFormationTurn] = &StateFormationTurn;
}

void Chara::ChooseInitialTarget() {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || actor == nullptr) return;
  chara::Actor* target = manager->targetCursor.GetTarget();
  if (target == nullptr || target->battleChara == nullptr) {
    target = nullptr;
    manager->ShowMoveArea(this);
    vmath::Vector3 unused(0.0f, 0.0f, 0.0f);
    if (const datatable::SkillParam* attack = GetAttackSkill()) {
      manager->CollectSkillTargets(actor, attack, FLT_MAX, target, unused, false);
    }
    if (target == nullptr) {
      target = manager->FindLockOnTarget(actor, kTargetOtherSide, 0, FLT_MAX, false);
    }
  }
  if (target == nullptr) {
    targetPos = actor->GetTransform()->position + actor->GetFacing();
    return;
  }
  targetActor = target;
  targetPos = target->GetTransform()->position;
  manager->targetCursor.SetTarget(target);
  const bool sameSide = (target->kind == chara::kCharaKindMonster) == (actor->kind == chara::kCharaKindMonster);
  (sameSide ? lastAllyChrId : lastOpponentChrId) = target->chrId;
}

const Chara* Chara::FindFormationOpponent() const {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || actor == nullptr) return nullptr;
  // On the field: the player's cursor target, else what the chara aims at there.
  const chara::Actor* aimed = nullptr;
  if (actor->kind == chara::kCharaKindPlayer) aimed = manager->targetCursor.GetTarget();
  const FieldAiLink* field = GetFieldAiLink();
  if (aimed == nullptr && field != nullptr && field->fieldTargetOf != nullptr &&
      (actor->kind == chara::kCharaKindPlayer || actor->kind == chara::kCharaKindPartyMember ||
       actor->kind == chara::kCharaKindMonster)) {
    aimed = field->fieldTargetOf(actor);
  }
  const vmath::Vector3 here = actor->GetTransform()->position;
  const Chara* nearest = nullptr;
  float nearestAngle = 0.0f;
  for (const Chara* other : manager->charas) {
    if (other == nullptr || other == this || other->actor == nullptr) continue;
    if (aimed != nullptr && other->actor->chrId == aimed->chrId) return other;
    if (FormationIsMonster(other) == FormationIsMonster(this)) continue;
    if (other->IsPlayerSide(true) && other->aiControlled == 0 && other->actor->kind == chara::kCharaKindReserve) continue;
    const vmath::Vector3 at = other->hasFormationPos != 0 ? other->formationPos : other->actor->GetTransform()->position;
    const float angle = std::fabs(actor->GetAngleTo(vmath::Vector3(at.x - here.x, 0.0f, at.z - here.z), true));
    if (nearest == nullptr || angle < nearestAngle) {
      nearest = other;
      nearestAngle = angle;
    }
  }
  return nearest;
}

void Chara::StateFormationTurn(Chara* chara, float) {
  chara::Actor* actor = chara->actor;
  if (actor == nullptr) return;
  if (chara->stateMachine.stack[chara->stateMachine.depth].framesInState != 0) {
    if (actor->turnController == nullptr || !actor->turnController->IsTurning()) {
      chara->stateMachine.ChangeState(kStateIdle);
    }
    return;
  }
  const Object* object = chara->GetObject();
  const Manager* manager = Manager::GetInstance();
  if (chara->IsStunned() || !chara->CanTakeTurn() || (object != nullptr && object->IsDead()) ||
      (manager != nullptr && (manager->startFlags & TurnBattleStartFlag::kEventBattle) != 0)) {
    return;
  }
  const Chara* opponent = chara->FindFormationOpponent();
  if (opponent == nullptr || actor->turnController == nullptr) return;
  const vmath::Vector3 here = actor->GetTransform()->position;
  const vmath::Vector3 at =
      opponent->hasFormationPos != 0 ? opponent->formationPos : opponent->actor->GetTransform()->position;
  vmath::Vector3 d(at.x - here.x, 0.0f, at.z - here.z);
  if (!(vmath::LengthSqr(d) > 0.0f)) return;
  d = vmath::Normalize(d);
  const float angle = std::fabs(actor->GetAngleTo(d, true));
  if (angle <= kFormationTurnMin) return;
  const float yaw = std::atan2(d.x, d.z);
  actor->turnController->TurnToYaw(yaw, kFormationTurnSpeed, kFormationTurnFlags, kFormationTurnEasing,
                                   kFormationTurnAniThreshold);
  if (angle > kFormationTurnAni) {
    chara::TurnController::PlayTurnAni(actor, vmath::Vector3(std::sin(yaw), 0.0f, std::cos(yaw)),
                                       kFormationTurnAniBlend, 0.0f, kFormationTurnAniFlags,
                                       kFormationTurnAniThread, nullptr);
  }
}

void Chara::StateFormationRun(Chara* chara, float dt) {
  chara::Actor* actor = chara->actor;
  if (actor == nullptr) return;
  const bool first = chara->stateMachine.stack[chara->stateMachine.depth].framesInState == 0;
  if (first) {
    chara->homePos = actor->GetTransform()->position;
    actor->SetCharaFlags(actor->charaFlags & ~kFormationNoCollision);
  }
  const vmath::Vector3 here = actor->GetTransform()->position;
  const float d = FormationFlatDistance(here, chara->formationPos);
  const float h = FormationFlatDistance(chara->homePos, chara->formationPos);
  if (chara->stateMachine.stateCounter > kFormationRunTime || chara->formationSkip != 0) {
    chara->stateMachine.ChangeState(kStateFormationWarp);
    return;
  }
  const float speed =
      std::fmin(d / kFormationSpeedSpan, 1.0f) * (std::fmax(2.0f * h, kFormationMinSpeed) - kFormationMinSpeed) +
      kFormationMinSpeed;
  // The back-step style of a chara whose formation class asks for it (no turn, its own animation)
  // comes with the status record's formation class.
  actor->MoveTowards(chara->formationPos, speed, kFormationTurnRate, dt, true);
  const vmath::Vector3 moved = actor->GetTransform()->position;
  if (FormationFlatDistance(moved, chara->formationPos) <= kFormationArrived) {
    const bool level = std::fabs(moved.y - chara->formationPos.y) <= kFormationHeightGap;
    chara->stateMachine.ChangeState(level ? kStateFormationTurn : kStateFormationWarp);
  } else if (d <= kFormationArrived) {
    chara->stateMachine.ChangeState(kStateFormationTurn);
  } else if (first) {
    const Object* object = chara->GetObject();
    if (object == nullptr || !object->IsDead()) {
      actor->PlayAni(kFormationAniThread, actor->HasAniFunction("AniBtlDash") ? "AniBtlDash" : "AniRun",
                     kFormationRunBlend, 1.0f, 0);
    }
  } else if (!chara->CanMoveDirect(moved, chara->formationPos, nullptr, kFormationRunMask)) {
    chara->stateMachine.ChangeState(kStateFormationWarp);
  }
}

void Chara::StateFormationWarp(Chara* chara, float) {
  chara::Actor* actor = chara->actor;
  if (actor == nullptr) return;
  auto& fade = actor->colorLayers.alphaTween;
  if (chara->stateMachine.stack[chara->stateMachine.depth].framesInState == 0) {
    fade.Start(0.0f, kFormationFadeTime, 0);
    return;
  }
  if (!fade.IsFinished()) return;
  vrx::Transform* transform = actor->GetTransform();
  transform->position = chara->formationPos;
  transform->previousPosition = chara->formationPos;
  actor->RefreshTransform();
  // Settling the swaying bones at the new place comes with the actor's bone reset.
  chara->ResetFollowers(true);
  fade.Start(1.0f, kFormationFadeTime, 0);
  chara->stateMachine.ChangeState(kStateFormationTurn);
}

void Chara::StateFormationCheck(Chara* chara, float) {
  // Waiting while the field player's controller still drives this chara comes with the player's
  // battle entry.
  Object* object = chara->GetObject();
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  if (status != nullptr && status->IsStunFull()) {
    object->StartStun(nullptr);
    chara->stateMachine.ChangeState(kStateStun);
    return;
  }
  const script::Manager* scripts = script::Manager::GetInstance();
  const script::Thread* system =
      scripts != nullptr ? scripts->GetNamedThread(static_cast<uint32_t>(script::ThreadId::kBtlSys)) : nullptr;
  if (system == nullptr || system->GetRunState() == 0) chara->stateMachine.ChangeState(kStateIdle);
}

void Chara::StartFormation(const vmath::Vector3& position, bool move, bool immediate) {
  formationPos = position;
  hasFormationPos = 1;
  if (actor == nullptr) return;
  actor->GetTransform()->previousPosition = actor->GetTransform()->position;
  if (lookAtDriver != nullptr) lookAtDriver->Stop();
  if (actor->lookIK != nullptr) actor->lookIK->flags |= kFormationLookHoldBit;
  if (IsPlayerSide(true) && aiControlled == 0 && actor->kind == chara::kCharaKindReserve) {
    stateMachine.ChangeState(kStateReserve);
    return;
  }
  // The player's own entry (its back step or expand and its first target) comes with the battle
  // entry states; until then the player takes its place as every other chara does.
  if (move) {
    if (!immediate) {
      stateMachine.ChangeState(kStateFormationRun);
      return;
    }
    vrx::Transform* transform = actor->GetTransform();
    transform->position = position;
    transform->previousPosition = position;
    actor->RefreshTransform();
    ResetFollowers(true);
    stateMachine.ChangeState(kStateFormationCheck);
    return;
  }
  const Object* object = GetObject();
  const Manager* manager = Manager::GetInstance();
  if (IsStunned()) {
    stateMachine.ChangeState(kStateStun);
  } else if (object != nullptr && object->IsDead()) {
    stateMachine.ChangeState(kStateDying);
  } else if (manager == nullptr || (manager->startFlags & TurnBattleStartFlag::kEventBattle) == 0) {
    stateMachine.ChangeState(kStateFormationTurn);
  } else {
    stateMachine.ChangeState(kStateFormationCheck);
  }
}

}  // namespace tenvo::battle
