// How a battle chara takes the place the turn battle's formation gives it: walking there, put
// there at once, or staying where it stands; the run, the fade warp where the run fails and the
// check before the chara stands ready; the player's own entry (a back step away from a near
// opponent or its expand) and first target; and the retreat of a chara that leaves the battle.
#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

// OR-ed into the look IK's flags when a formation starts, right after the look-at driver is
// stopped.
constexpr uint32_t kFormationLookHoldBit = 0x80;
// A run that has not arrived after this long warps; closer than this it has arrived; a place more
// than this above or below the run's end is warped to.
constexpr float kFormationRunTime = 1.0f;
constexpr float kFormationArrived = 0.1f;
constexpr float kFormationHeightGap = 1.0f;
// The run's speed: min(d / 10, 1) x (max(2h, 5) - 5) + 5 for d still to go of h in all.
constexpr float kFormationSpeedSpan = 10.0f;
// Both the floor and the offset of the speed formula, so the run never drops below 5 and cannot
// stall as the distance still to go shrinks to nothing.
constexpr float kFormationMinSpeed = 5.0f;
constexpr float kFormationTurnRate = 0.2f;
constexpr float kFormationRunBlend = 0.1f;
constexpr uint32_t kFormationAniThread = chara::Actor::ANI_THREAD_0;
// A chara of this formation class steps back to its place: it keeps its facing.
constexpr uint8_t kFormationClassBackStep = 2;
constexpr uint32_t kFormationRunMask = 0x80000010;
// The run lets the chara collide on its way; the retreating chara passes through the others.
constexpr uint32_t kFormationNoCollision = chara::CharaFlags::kNoCollision;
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
// The player's entry: an opponent this near makes it step back this far, at this speed and turn
// speed, with the move flags (point, no collision, no turn, by vector, timed slow-down) and the
// slow-down time; otherwise it expands. Its turn area is a circle of this radius about it.
constexpr float kEntryOpponentNear = 3.0f;
constexpr float kEntryBackStep = 3.0f;
constexpr float kEntryBackStepSpeed = 7.0f;
constexpr float kEntryBackStepTurnSpeed = 5.0f;
constexpr uint32_t kEntryBackStepMoveFlags = 0x6049;
constexpr float kEntryBackStepDecel = 0.6f;
constexpr float kEntryWaitBlend = 0.3f;
constexpr float kEntryBlend = 0.1f;
constexpr float kEntryAreaRadius = 15.0f;
constexpr float kEntryBackStepTurnRate = 1.0f;
constexpr float kEntryExpandTurnRate = 0.2f;
constexpr float kEntryTurnLimit = 3.14159265358979f;
// The field camera neither follows the look position nor writes its record while the player
// expands.
constexpr uint32_t kEntryExpandCameraFlags = 0x2 | 0x8;
// The retreat: a back step to this far from the field player, at this speed with the move flags
// (point, backward), while the chara fades out over this long.
constexpr float kRetreatDistance = 4.0f;
constexpr float kRetreatSpeed = 12.0f;
constexpr uint32_t kRetreatMoveFlags = 1025;
constexpr int32_t kRetreatAniFlags = 14;
constexpr float kRetreatWaitBlend = 0.2f;
constexpr float kRetreatFadeTime = 1.0f;

// A chara without an actor counts as no monster. FindFormationOpponent compares two of these
// results to tell the sides apart.
bool FormationIsMonster(const Chara* chara) {
  return chara->actor != nullptr && chara->actor->kind == chara::kCharaKindMonster;
}

// Height is left out on purpose: the run tests it separately against kFormationHeightGap, so a
// chara right above or below its place reads as distance 0 here.
float FormationFlatDistance(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Without an object or status the class is 0, which the run treats as an ordinary forward run.
uint8_t FormationClass(const Chara* chara) {
  const Object* object = chara->GetObject();
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  return status != nullptr ? status->formationClass : 0;
}

// A chara without an object counts as alive.
bool FormationDead(const Chara* chara) {
  const Object* object = chara->GetObject();
  return object != nullptr && object->IsDead();
}

// The chara is put at its place at once: its swaying bones settle there in one frame and its
// followers come along.
void FormationPutAt(Chara* chara, const vmath::Vector3& place) {
  // The actor is used without a test, so callers must have checked it.
  chara::Actor* actor = chara->actor;
  vrx::Transform* transform = actor->GetTransform();
  transform->position = place;
  // Both positions are written, so nothing blends the chara across the gap from its old place.
  transform->previousPosition = place;
  actor->RefreshTransform();
  actor->dynamicBoneReset.frames = 1;
  actor->dynamicBoneReset.mode = 1;
  chara->ResetFollowers(true);
}

// The field player's controller still finishes something with this chara.
bool FormationPlayerBusy(const chara::Actor* actor) {
  // A null actor asks whether the controller is busy with anyone; otherwise the busy chara must be
  // this very actor. Without a field manager the answer is no.
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && field->player.busy != 0 && (actor == nullptr || field->player.chara == actor);
}

// The direction the chara's body takes to face `point`; zero when it stands on it.
vmath::Vector3 FormationFlatTo(const chara::Actor* actor, const vmath::Vector3& point) {
  // The result is not normalized and its y is 0. Callers test its squared length before
  // normalizing it or turning by it.
  const vmath::Vector3 here = const_cast<chara::Actor*>(actor)->GetTransform()->position;
  return vmath::Vector3(point.x - here.x, 0.0f, point.z - here.z);
}

// No move controller counts as stopped, so a state that waits for the move to end still finishes
// for such a chara.
bool FormationMoverStopped(const chara::Actor* actor) {
  return actor->moveController == nullptr ||
         (actor->moveController->flags & chara::MoveController::MoveFlags::kMoving) == 0;
}

}  // namespace

// StartFormation, StartPlayerEntry and the handlers themselves switch to these states by index, so
// the table has to be filled before the first of those switches is run.
void Chara::InstallFormationStates() {
  stateMachine.states[kStateFormationRun] = &StateFormationRun;
  stateMachine.states[kStateFormationWarp] = &StateFormationWarp;
  stateMachine.states[kStateFormationCheck] = &StateFormationCheck;
  stateMachine.states[kStateFormationTurn] = &StateFormationTurn;
  stateMachine.states[kStateEntryBackStep] = &StateEntryBackStep;
  stateMachine.states[kStateEntryExpand] = &StateEntryExpand;
  stateMachine.states[kStateRetreat] = &StateRetreat;
}

// Tries the cursor's target, then one the attack skill can reach, then a lock-on target of the
// other side. If all fail, only targetPos is set, so that the entry states still have a point to
// turn to.
void Chara::ChooseInitialTarget() {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || actor == nullptr) return;
  chara::Actor* target = manager->targetCursor.GetTarget();
  if (target == nullptr || target->battleChara == nullptr) {
    // A cursor target with no battle chara takes no part in the battle. It is cleared because the
    // searches below run, and are accepted, on the strength of this pointer being null or not.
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
    // The point lies one facing vector ahead of the chara; targetActor and the cursor keep what
    // they held.
    targetPos = actor->GetTransform()->position + actor->GetFacing();
    return;
  }
  targetActor = target;
  // A snapshot of the position: targetPos does not follow the target if it moves afterwards.
  targetPos = target->GetTransform()->position;
  manager->targetCursor.SetTarget(target);
  // Sides are told by monster or not. A player aiming at a monster compares true with false and
  // records lastOpponentChrId; a monster aiming at a monster compares true with true and records
  // lastAllyChrId.
  const bool sameSide = (target->kind == chara::kCharaKindMonster) == (actor->kind == chara::kCharaKindMonster);
  (sameSide ? lastAllyChrId : lastOpponentChrId) = target->chrId;
}

// Finds whom the chara should face in formation. The aimed chara wins if it is in the battle;
// otherwise it is the opponent needing the smallest turn, not the closest one: an opponent 20 away
// at 10 degrees beats one 3 away at 40 degrees. Returns null without a manager, an actor or a
// candidate.
const Chara* Chara::FindFormationOpponent() const {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || actor == nullptr) return nullptr;
  // On the field: the player's cursor target, else what the chara aims at there.
  const chara::Actor* aimed = nullptr;
  if (actor->kind == chara::kCharaKindPlayer) aimed = manager->targetCursor.GetTarget();
  const FieldAiLink* field = GetFieldAiLink();
  // The field's own aim is asked only when the cursor gave nothing, and only for these three
  // kinds.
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
    // Matched by chrId rather than by pointer, and ahead of the side and reserve tests, so an
    // aimed chara is returned even if those would have skipped it.
    if (aimed != nullptr && other->actor->chrId == aimed->chrId) return other;
    if (FormationIsMonster(other) == FormationIsMonster(this)) continue;
    // The same condition by which StartFormation sends a chara to the reserve state; such a chara
    // is not worth facing.
    if (other->IsPlayerSide(true) && other->aiControlled == 0 && other->actor->kind == chara::kCharaKindReserve) continue;
    // The assigned place is preferred to the current position, because the other chara may still
    // be running there and the facing should fit where it ends up.
    const vmath::Vector3 at = other->hasFormationPos != 0 ? other->formationPos : other->actor->GetTransform()->position;
    const float angle = std::fabs(actor->GetAngleTo(vmath::Vector3(at.x - here.x, 0.0f, at.z - here.z), true));
    // The strict comparison keeps the earlier chara in the list when two angles are equal.
    if (nearest == nullptr || angle < nearestAngle) {
      nearest = other;
      nearestAngle = angle;
    }
  }
  return nearest;
}

// The first frame decides whether to turn and starts it; later frames only wait for the turn to
// end and then go idle. A first frame that returns without starting a turn therefore normally
// leads to idle one frame later.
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
  // A chara that cannot act, and any chara in an event battle, keeps the facing it has.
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
  // Standing on the same spot gives no direction to normalize. Written as a negated test, it also
  // turns away a NaN length.
  if (!(vmath::LengthSqr(d) > 0.0f)) return;
  d = vmath::Normalize(d);
  const float angle = std::fabs(actor->GetAngleTo(d, true));
  if (angle <= kFormationTurnMin) return;
  // The x component comes first, so yaw 0 looks along +z and a direction of (1, 0, 0) gives a
  // quarter turn. The sine and cosine below turn the yaw back into that same direction.
  const float yaw = std::atan2(d.x, d.z);
  actor->turnController->TurnToYaw(yaw, kFormationTurnSpeed, kFormationTurnFlags, kFormationTurnEasing,
                                   kFormationTurnAniThreshold);
  // At 3 degrees nothing happens, at 30 the controller turns the chara alone, and at 90 the turn
  // animation plays as well.
  if (angle > kFormationTurnAni) {
    chara::TurnController::PlayTurnAni(actor, vmath::Vector3(std::sin(yaw), 0.0f, std::cos(yaw)),
                                       kFormationTurnAniBlend, 0.0f, kFormationTurnAniFlags,
                                       kFormationTurnAniThread, nullptr);
  }
}

// Moves the chara a step each frame and leaves for the turn state on arrival, or for the warp when
// time runs out, the way is blocked or the height is wrong. The tests run in a fixed order, and
// the first that applies decides the frame.
void Chara::StateFormationRun(Chara* chara, float dt) {
  chara::Actor* actor = chara->actor;
  if (actor == nullptr) return;
  const bool first = chara->stateMachine.stack[chara->stateMachine.depth].framesInState == 0;
  if (first) {
    // The start of the run is kept so that the whole length h stays constant while d shrinks.
    chara->homePos = actor->GetTransform()->position;
    actor->SetCharaFlags(actor->charaFlags & ~kFormationNoCollision);
  }
  const vmath::Vector3 here = actor->GetTransform()->position;
  const float d = FormationFlatDistance(here, chara->formationPos);
  const float h = FormationFlatDistance(chara->homePos, chara->formationPos);
  // Tested before the move, so a chara with formationSkip set warps from its first frame without
  // taking a step or playing a run animation.
  if (chara->stateMachine.stateCounter > kFormationRunTime || chara->formationSkip != 0) {
    chara->stateMachine.ChangeState(kStateFormationWarp);
    return;
  }
  // For h = 10 the speed is 20 while d is 10 or more, and 12.5 at d = 5. For h of 2.5 or less the
  // middle factor is 0 and the speed stays at 5 throughout.
  const float speed =
      std::fmin(d / kFormationSpeedSpan, 1.0f) * (std::fmax(2.0f * h, kFormationMinSpeed) - kFormationMinSpeed) +
      kFormationMinSpeed;
  const bool backStep = FormationClass(chara) == kFormationClassBackStep;
  actor->MoveTowards(chara->formationPos, speed, backStep ? 0.0f : kFormationTurnRate, dt, true);
  // Read again because MoveTowards has just changed the position; `here` and `d` still describe
  // the start of the frame.
  const vmath::Vector3 moved = actor->GetTransform()->position;
  if (FormationFlatDistance(moved, chara->formationPos) <= kFormationArrived) {
    // Arriving on the flat is not enough: a chara 0.05 away but 1.5 below its place, such as under
    // a ledge, is warped up instead of being left there.
    const bool level = std::fabs(moved.y - chara->formationPos.y) <= kFormationHeightGap;
    chara->stateMachine.ChangeState(level ? kStateFormationTurn : kStateFormationWarp);
  } else if (d <= kFormationArrived) {
    // The frame began within reach of the place but the step carried the chara out of it again. It
    // counts as arrived, so that it does not swing back and forth across the place. Height is not
    // tested on this path.
    chara->stateMachine.ChangeState(kStateFormationTurn);
  } else if (first) {
    // A dead chara is still moved to its place, but without a run animation.
    if (!FormationDead(chara)) {
      // The back step is used only for its class and only if the script has it; the dash comes
      // next, and AniRun is the fallback, taken without a test.
      const char* run = backStep && actor->HasAniFunction("AniBtlStartBackStep") ? "AniBtlStartBackStep"
                        : actor->HasAniFunction("AniBtlDash")                    ? "AniBtlDash"
                                                                                 : "AniRun";
      actor->PlayAni(kFormationAniThread, run, kFormationRunBlend, 1.0f, 0);
    }
  } else if (!chara->CanMoveDirect(moved, chara->formationPos, nullptr, kFormationRunMask)) {
    // Reached from the second frame on, since the branch above takes the first one: with no direct
    // way left from the new position, the chara warps without waiting for the time limit.
    chara->stateMachine.ChangeState(kStateFormationWarp);
  }
}

// Fades out, moves the chara once it is invisible, then starts the fade in and hands over at once,
// so the chara turns to its opponent while it is still appearing.
void Chara::StateFormationWarp(Chara* chara, float) {
  chara::Actor* actor = chara->actor;
  if (actor == nullptr) return;
  auto& fade = actor->colorLayers.alphaTween;
  if (chara->stateMachine.stack[chara->stateMachine.depth].framesInState == 0) {
    fade.Start(0.0f, kFormationFadeTime, 0);
    return;
  }
  if (!fade.IsFinished()) return;
  FormationPutAt(chara, chara->formationPos);
  fade.Start(1.0f, kFormationFadeTime, 0);
  chara->stateMachine.ChangeState(kStateFormationTurn);
}

// Holds the chara until the field player's controller and the battle system script are done with
// it. Nothing here times out: the state lasts as long as either of them does. A full stun gauge is
// handled before the script is waited for.
void Chara::StateFormationCheck(Chara* chara, float) {
  if (FormationPlayerBusy(chara->actor)) return;
  Object* object = chara->GetObject();
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  // A status is only found through an object, so the object needs no test of its own here.
  if (status != nullptr && status->IsStunFull()) {
    object->StartStun(nullptr);
    chara->stateMachine.ChangeState(kStateStun);
    return;
  }
  const script::Manager* scripts = script::Manager::GetInstance();
  const script::Thread* system =
      scripts != nullptr ? scripts->GetNamedThread(static_cast<uint32_t>(script::ThreadId::kBtlSys)) : nullptr;
  // A missing script manager or thread counts as finished.
  if (system == nullptr || system->GetRunState() == 0) chara->stateMachine.ChangeState(kStateIdle);
}

// Picks the first state by case, in this order: reserve, player, moving, staying. The reserve and
// the player ignore `move` and `immediate`, yet their place is recorded first, and
// FindFormationOpponent reads it when others look for whom to face.
void Chara::StartFormation(const vmath::Vector3& position, bool move, bool immediate) {
  formationPos = position;
  hasFormationPos = 1;
  if (actor == nullptr) return;
  // No blend from where the chara stood before the battle to where it stands now.
  actor->GetTransform()->previousPosition = actor->GetTransform()->position;
  if (lookAtDriver != nullptr) lookAtDriver->Stop();
  if (actor->lookIK != nullptr) actor->lookIK->flags |= kFormationLookHoldBit;
  if (IsPlayerSide(true) && aiControlled == 0 && actor->kind == chara::kCharaKindReserve) {
    stateMachine.ChangeState(kStateReserve);
    return;
  }
  if (actor->kind == chara::kCharaKindPlayer) {
    StartPlayerEntry();
    return;
  }
  if (move) {
    // A chara put there at once goes straight to the check and makes no facing turn, unlike one
    // that runs or warps.
    if (!immediate) {
      stateMachine.ChangeState(kStateFormationRun);
      return;
    }
    FormationPutAt(this, position);
    stateMachine.ChangeState(kStateFormationCheck);
    return;
  }
  const Manager* manager = Manager::GetInstance();
  // For a chara that stays, stun is tested before death. Only an event battle skips the turn
  // state; a missing manager counts as an ordinary battle.
  if (IsStunned()) {
    stateMachine.ChangeState(kStateStun);
  } else if (FormationDead(this)) {
    stateMachine.ChangeState(kStateDying);
  } else if (manager == nullptr || (manager->startFlags & TurnBattleStartFlag::kEventBattle) == 0) {
    stateMachine.ChangeState(kStateFormationTurn);
  } else {
    stateMachine.ChangeState(kStateFormationCheck);
  }
}

// The player does not walk to its formation place; it enters from where it stands. The dead, busy
// and event cases return early, so no first target is chosen for them, and the first two leave the
// move area as it was.
void Chara::StartPlayerEntry() {
  if (actor == nullptr) return;
  if (FormationDead(this)) {
    stateMachine.ChangeState(kStateDead);
    return;
  }
  if (FormationPlayerBusy(nullptr)) {
    stateMachine.ChangeState(kStateFormationCheck);
    return;
  }
  if (script::Thread* thread = actor->scriptThreads[chara::Actor::ANI_THREAD_1]) thread->Stop();
  actor->PlayAni(kFormationAniThread, "AniBtlWait", kEntryWaitBlend, 1.0f, 0);
  Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->moveArea != nullptr) {
    TurnAreaInfo area;
    area.kind = TurnAreaInfo::kKindCircle;
    area.matrix = vmath::Matrix4::Translation(actor->GetTransform()->position);
    area.radius = kEntryAreaRadius;
    manager->moveArea->Setup(area, TurnAreaActor::kTypeMoveArea, -FLT_MAX, FLT_MAX);
  }
  const uint32_t startFlags = manager != nullptr ? manager->startFlags : 0;
  if ((startFlags & TurnBattleStartFlag::kEventBattle) != 0) {
    stateMachine.ChangeState(kStateIdle);
    return;
  }
  // The near opponent is tested before the touch flag: with an opponent 2 away the player steps
  // back even in a battle started by touch, and only without one does touch lead straight to idle.
  if (manager != nullptr && manager->FindLockOnTarget(actor, kTargetOtherSide, 0, kEntryOpponentNear, false) != nullptr) {
    stateMachine.ChangeState(kStateEntryBackStep);
  } else if ((startFlags & TurnBattleStartFlag::kTouch) != 0) {
    stateMachine.ChangeState(kStateIdle);
  } else {
    stateMachine.ChangeState(kStateEntryExpand);
  }
  // The back step takes its direction from targetPos on its first frame, and both entry states
  // turn by it, so it has to be set before that frame runs.
  ChooseInitialTarget();
}

// Starts the move away from the target on the first frame, keeps turning the player to the target,
// and ends once both the animation and the move are over.
void Chara::StateEntryBackStep(Chara* chara, float dt) {
  chara::Actor* actor = chara->actor;
  if (actor == nullptr) return;
  const bool first = chara->stateMachine.GetFramesInState() == 0;
  if (first) {
    const vmath::Vector3 away = -FormationFlatTo(actor, chara->targetPos);
    chara::MoveController* mover = actor->moveController;
    if (mover != nullptr && vmath::LengthSqr(away) > 0.0f) {
      // With the target 2 ahead, the player goes 3 backward and ends 5 from it. The offset is
      // flat, so the end point keeps the player's height; on top of the target there is no
      // direction and no move.
      mover->target = actor->GetTransform()->position + vmath::Normalize(away) * kEntryBackStep;
      mover->Move(kEntryBackStepSpeed, kEntryBackStepTurnSpeed, chara::MoveController::kAniModeNone,
                  kEntryBackStepMoveFlags);
      mover->SetAccelDecel(0.0f, kEntryBackStepDecel);
    }
    actor->SetModelYaw(0.0f, 0.0f, 0.0f);
    const char* step = actor->HasAniFunction("AniBtlStartBackStep") ? "AniBtlStartBackStep" : "AniRun";
    actor->PlayAni(kFormationAniThread, step, kEntryBlend, 1.0f, 0);
    const Manager* manager = Manager::GetInstance();
    fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    // Used only when the battle has no camera of its own. The field camera is given the address of
    // targetPos, not a copy, so it sees later changes, and the chara must outlive the lock.
    if ((manager == nullptr || manager->camera == nullptr) && field != nullptr) {
      field->fieldCamera.lockPoint = &chara->targetPos;
    }
  }
  const vmath::Vector3 toTarget = FormationFlatTo(actor, chara->targetPos);
  if (vmath::LengthSqr(toTarget) > 0.0f) actor->TurnTowards(toTarget, kEntryBackStepTurnRate, dt, kEntryTurnLimit);
  // The first frame is left out because the animation and move have only just been started. Where
  // AniRun stood in for the back step, the animation test passes at once and the move alone
  // decides the end.
  if (!first && !actor->IsAniRunning(kFormationAniThread, "AniBtlStartBackStep") && FormationMoverStopped(actor)) {
    chara->stateMachine.ChangeState(kStateIdle);
  }
}

void Chara::StateEntryExpand(Chara* chara, float dt) {
  chara::Actor* actor = chara->actor;
  if (actor == nullptr) return;
  if (chara->stateMachine.GetFramesInState() == 0) {
    actor->PlayAni(kFormationAniThread, "AniBtlStartExpand", kEntryBlend, 1.0f, 0);
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
      field->fieldCamera.controlFlags |= kEntryExpandCameraFlags;
    }
    // Leaves before the end test below, which would otherwise be asked in the same frame the
    // animation was started.
    return;
  }
  const vmath::Vector3 toTarget = FormationFlatTo(actor, chara->targetPos);
  if (vmath::LengthSqr(toTarget) > 0.0f) actor->TurnTowards(toTarget, kEntryExpandTurnRate, dt, kEntryTurnLimit);
  if (!actor->IsAniRunning(kFormationAniThread, "AniBtlStartExpand")) chara->stateMachine.ChangeState(kStateIdle);
}

// The first frame starts the back step and the fade; later frames wait for both and then disable
// the chara. A chara already disabled has nothing to show and is retreated at once.
void Chara::StateRetreat(Chara* chara, float) {
  chara::Actor* actor = chara->actor;
  if (actor == nullptr) return;
  auto& fade = actor->colorLayers.alphaTween;
  if (chara->stateMachine.GetFramesInState() == 0) {
    if ((actor->charaFlags & chara::Actor::kCharaFlagDisable) != 0) {
      chara->stateMachine.ChangeState(kStateRetreated);
      return;
    }
    // A back step already playing is left alone together with its move; only the collision flag
    // and the fade are still applied.
    if (!actor->IsAniRunning(kFormationAniThread, "AniBackStep")) {
      if (actor->turnController != nullptr) actor->turnController->StopTurnAni();
      chara::MoveController* mover = actor->moveController;
      // Asked before Cancel, which ends the move this test looks for.
      if (mover != nullptr && mover->IsMoving()) {
        actor->PlayAni(kFormationAniThread, actor->IsArmed() ? "AniBtlWait" : "AniWait", kRetreatWaitBlend, 1.0f, 0);
      }
      if (mover != nullptr) mover->Cancel();
      actor->PlayAni(kFormationAniThread, "AniBackStep", 0.0f, 1.0f, kRetreatAniFlags);
      const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
      chara::Actor* player = field != nullptr ? field->player.chara : nullptr;
      // The player itself, or a chara with no field player to back away from, fades where it
      // stands.
      if (mover != nullptr && player != nullptr && player != actor) {
        const vmath::Vector3 from = player->GetTransform()->position;
        vmath::Vector3 line = actor->GetTransform()->position - from;
        // Standing on the player, the chara backs away from where it faces.
        line = vmath::LengthSqr(line) > 0.0f ? vmath::Normalize(line) : -actor->GetFacing();
        // The distance is counted from the player, not from the chara: with the player at the
        // origin and the chara at z = 2, the end point is z = 4, so it travels 2.
        mover->target = from + line * kRetreatDistance;
        mover->Move(kRetreatSpeed, 0.0f, chara::MoveController::kAniModeNone, kRetreatMoveFlags);
      }
    }
    actor->SetCharaFlags(actor->charaFlags | kFormationNoCollision);
    fade.Start(0.0f, kRetreatFadeTime, 0);
    return;
  }
  // Whichever of the two takes longer decides: the chara is not disabled in mid-step, nor while it
  // is still partly visible.
  if (fade.IsFinished() && FormationMoverStopped(actor)) {
    actor->SetCharaFlags(actor->charaFlags | chara::Actor::kCharaFlagDisable);
    chara->stateMachine.ChangeState(kStateRetreated);
  }
}

}  // namespace tenvo::battle
