// What befalls the leader on the field and what a turn battle does with it: field hits and
// knock-downs, the knock-back at a battle contact, putting the weapon away, the incapacitated
// leader handing over to the next member, and the states in which the battle owns the leader or
// lets the player move it freely.
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"

namespace tenvo::fieldmap {
namespace {

using Chara = chara::Actor;

// Body animations run on thread 0 and the weapon's on thread 1, so a state can start, stop or test
// one without touching the other.
constexpr uint32_t kHurtBody = Chara::ANI_THREAD_0;
constexpr uint32_t kHurtWeapon = Chara::ANI_THREAD_1;

// Category masks for HandleFieldInput. A state passes the mask that says which groups of actions
// may cut it short.
constexpr uint32_t kInputHurtArmed = 0x1DF;
constexpr uint32_t kInputHurtField = 0x1BD;
constexpr uint32_t kInputAfterDisarm = 0x1BF;

constexpr float kHurtBlend = 0.1f;
// At this share of the maximum HP or below an armed leader flinches weakly.
constexpr float kWeakShare = 0.2f;
// The knock-back: from 6 units per second to rest over 0.8 s, cosine-eased (2.4 units in all).
constexpr float kKnockBackSpeed = 6.0f;
constexpr float kKnockBackTime = 0.8f;
// Compared with the state's own counter in StateDead, so the handover waits this long after the
// leader falls, whatever the length of the animation.
constexpr float kDeadTime = 1.2f;
constexpr float kHurtDisarmBlend = 0.3f;
// The battle's free movement: move value × 5 walking, × 7 dashing, reached over 0.1 s.
constexpr float kBattleWalkFactor = 5.0f;
constexpr float kBattleDashFactor = 7.0f;
constexpr float kBattleSpeedLeg = 0.1f;
constexpr float kBattleTurnFactor = 0.2f;
// The dash turns toward the input at this share of the turn value, half of it for a status row of
// the slow-turning kind; the turn toward the target eases out for other kinds.
constexpr float kBattleDashTurnFactor = 0.4f;
constexpr float kBattleDashSlowTurnFactor = 0.2f;
constexpr uint8_t kStatusKindSlowTurn = 2;
constexpr int32_t kBattleTurnEasing = vrx::kEasingQuadraticOut;
constexpr int32_t kBattleSlowTurnEasing = vrx::kEasingLinear;
// The move input must be longer than this before StateBattleWalk turns a run toward the target
// into a dash.
constexpr float kBattleRunInput = 0.8f;
constexpr uint32_t kBattleTurnFlags = chara::TurnController::TurnFlag::kAniThread1;

constexpr char kAniDamage[] = "AniDamage";
constexpr char kAniBtlFieldKnockDown[] = "AniBtlFieldKnockDown";
constexpr char kAniBtlKnockDown[] = "AniBtlKnockDown";
constexpr char kAniBtlKnockDownEnd[] = "AniBtlKnockDownEnd";
constexpr char kAniDead[] = "AniDead";

// The states a field hit interrupts.
bool TakesHits(int32_t state) {
  switch (state) {
    case Player::kStateWait:
    case Player::kStateRun:
    case Player::kStateDash:
    case Player::kStateBtlWait:
    case Player::kStateBtlWalk:
    case Player::kStateBtlRun:
    case Player::kStateBtlDash:
    case Player::kStateFieldAttack:
      return true;
    default:
      return false;
  }
}

// Without a battle manager the answer is false, so the callers take their field branch.
bool InTurnBattle() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

// A leader without a battle object counts as alive, so the states that test this carry on instead
// of stopping.
bool LeaderDead(const Chara* chara) { return chara->battleObject != nullptr && chara->battleObject->IsDead(); }

// The limit itself counts as weak: with a maximum of 500, 100 HP gives the weak flinch and 101 the
// normal one. Without a status the answer is false.
bool Weak(const Chara* chara) {
  const battle::Object* entity = chara->battleObject;
  const battle::Status* status = entity != nullptr ? entity->GetStatus() : nullptr;
  if (status == nullptr) return false;
  return static_cast<float>(status->hp) <= kWeakShare * static_cast<float>(status->maxHp);
}

bool PlaysOnBody(const Chara* chara, const char* name) { return chara->IsAniRunning(kHurtBody, name); }

// Drops the height and scales the rest to length 1: (3, 4, 4) becomes (0.6, 0, 0.8). A vector with
// no horizontal part gives zero instead of a division by zero, and callers test for that zero
// before using the direction.
vmath::Vector3 FlatUnit(const vmath::Vector3& v) {
  const vmath::Vector3 flat(v.x, 0.0f, v.z);
  const float length = vmath::Length(flat);
  return length > 0.0f ? flat * (1.0f / length) : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

// The target the battle side's cursor has locked, or null.
Chara* LockedTarget() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr ? battles->targetCursor.GetTarget() : nullptr;
}

// An opponent of the leader: a monster for a party member, a non-monster for a monster leader.
bool IsOpponent(const Chara* leader, const Chara* target) {
  const bool leaderMonster = leader->kind == chara::kCharaKindMonster;
  const bool targetMonster = target->kind == chara::kCharaKindMonster;
  return leaderMonster != targetMonster;
}

// Without a status row the value is 0, so the battle's movement states run but slide the leader
// nowhere.
float MoveValue(const Chara* chara) { return chara->statusParam != nullptr ? chara->statusParam->moveSpeed : 0.0f; }
float HurtTurnValue(const Chara* chara) { return chara->statusParam != nullptr ? chara->statusParam->turnSpeed : 0.0f; }
bool TurnsSlowly(const Chara* chara) {
  return chara->statusParam != nullptr && chara->statusParam->kind == kStatusKindSlowTurn;
}

void StopTurnAnimation(Chara* chara) {
  if (chara->turnController != nullptr) chara->turnController->StopTurnAni();
}

// With input in the battle's free movement: toward an opponent walking, else dashing.
void StartBattleMove(Player* self) {
  // No locked target counts as no opponent, so the leader dashes. StateBattleWalk can still move
  // on to the dash by itself.
  const Chara* target = LockedTarget();
  const bool opponent = target != nullptr && IsOpponent(self->chara, target);
  self->states.ChangeState(opponent ? Player::kStateBattleWalk : Player::kStateBattleDash);
}

// Adds the offset as it stands. Callers have already multiplied it by the time step, so a speed
// must not be passed here.
void SlideBy(Chara* chara, const vmath::Vector3& offset) {
  vrx::Transform* transform = chara->GetTransform();
  transform->position = transform->position + offset;
}

}  // namespace

// Returns true when a hit was accepted and a reaction state requested. The tests run from state to
// shield to hit, and the knock-down bit only chooses between the two reactions once a hit is
// certain.
bool Player::CheckFieldDamage() {
  battle::Object* entity = chara != nullptr ? chara->battleObject : nullptr;
  if (entity == nullptr) return false;
  const bool ignoresInvulnerability = (entity->avoidFlags & battle::Object::kHitIgnoresInvulnerability) != 0;
  // The bit is used up here, ahead of the refusals below. Clearing it later would let a refused
  // hit leave it set, and a later ordinary hit would then pass through the stagger time.
  entity->avoidFlags &= ~battle::Object::kHitIgnoresInvulnerability;
  const int32_t current = states.GetCurrentState();
  const int32_t requested = states.GetRequestedState();
  // The requested state is tested along with the current one, so a hit also counts while the
  // leader is about to enter a state that takes hits.
  if (!TakesHits(current) && !TakesHits(requested)) return false;
  // Once a battle contact has begun, hits are refused until StateKnockBackEnd clears
  // contactStarted. The combination attacks are shielded as well, even when a state that takes
  // hits is already requested.
  if (contactStarted || current == kStateCombiAttack || current == kStateCombiAttackFollow) return false;
  if (!ignoresInvulnerability && staggerTime > 0.0f) return false;
  if (entity->FindReceivedHit(battle::Object::kHitAttack) == nullptr) return false;
  const bool knockDown = (entity->frameFlags & battle::Object::kKnockDownHit) != 0;
  states.ChangeState(knockDown ? kStateFieldKnockDown : kStateDamage);
  return true;
}

void Player::SetProtectionTime(float seconds) {
  // Written as a negated comparison so that NaN ends the guard too, like zero and negative times.
  if (!(seconds > 0.0f)) {
    EndProtection();
    return;
  }
  // The new time replaces what is left and is not added to it: with 3 s remaining, a call with 1
  // leaves 1 s.
  protectionTime = seconds;
  if (chara != nullptr && chara->battleObject != nullptr) chara->battleObject->flags |= battle::Object::kFlagCannotBeHit;
}

void Player::UpdateProtection(float dt) {
  if (!(protectionTime > 0.0f)) return;
  // A remainder equal to the step ends the guard: 0.05 s left and a step of 0.05 go to
  // EndProtection. The time therefore stays above zero for as long as the guard runs, which
  // EndProtection relies on.
  if (protectionTime > dt) {
    protectionTime -= dt;
  } else {
    EndProtection();
  }
}

void Player::EndProtection() {
  // The bit is the guard's only while a guard runs: without one it is left to its other users.
  if (protectionTime > 0.0f && chara != nullptr && chara->battleObject != nullptr) {
    chara->battleObject->flags &= ~battle::Object::kFlagCannotBeHit;
  }
  // Zeroed last, because the test above needs the old time to tell whether a guard was running.
  protectionTime = 0.0f;
}

// ---- Hit reactions ----

void Player::StateDamage(Player* self, float) {
  // Serves the flinch and the field knock-down alike. The first frame picks and starts the
  // animation, and later frames wait for it to end or for input to cut it short.
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  const bool armed = self->mode != kModeField;
  if (self->states.GetFramesInState() == 0) {
    // HandleFieldInput refuses everything while the mask is 0, so the reaction cannot be cancelled
    // until the mask is set again.
    self->inputMask = 0;
    self->avoidWindow = 0.0f;
    const char* name = kAniDamage;
    // Only an armed leader gets the knock-down animation. In field mode both states play the plain
    // damage animation.
    if (armed && self->states.GetCurrentState() == kStateFieldKnockDown) {
      if (const battle::Object* entity = chara->battleObject) {
        vrx::Transform* transform = chara->GetTransform();
        // The turn is immediate, so the fall plays from its first frame in the direction stored
        // with the hit.
        transform->rotation = vmath::Quat::RotationY(entity->knockDownYaw);
      }
      name = kAniBtlFieldKnockDown;
    } else if (armed) {
      name = Weak(chara) ? kAniBtlDamageWeak : kAniBtlDamage;
    }
    chara->PlayAni(kHurtBody, name, kHurtBlend, 1.0f, 0);
    return;
  }
  // Every name the first frame can have chosen is tested, so a new reaction animation has to be
  // added here too or the state would end on its second frame.
  const bool playing = PlaysOnBody(chara, kAniDamage) || PlaysOnBody(chara, kAniBtlDamage) ||
                       PlaysOnBody(chara, kAniBtlDamageWeak) || PlaysOnBody(chara, kAniBtlFieldKnockDown);
  if (playing) {
    // The result is not needed: when an action is taken, HandleFieldInput has already requested
    // the next state.
    if (self->inputMask != 0) self->HandleFieldInput(armed ? kInputHurtArmed : kInputHurtField);
    return;
  }
  self->states.ChangeState(armed ? kStateBtlWait : kStateWait);
}

void Player::StateKnockBack(Player* self, float dt) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    const chara::ScriptLink& link = chara::GetScriptLink();
    // The thread's script is stopped so that a weapon motion begun before the contact does not run
    // on through the knock-back.
    if (link.stop != nullptr && chara->scriptThreads[kHurtWeapon] != nullptr) link.stop(chara->scriptThreads[kHurtWeapon]);
    if (chara->lookIK != nullptr) chara->lookIK->Reset(0.0f);
    // Set fixes the starting speed and Start eases from there to rest, so the two calls must stay
    // in this order.
    self->speed.Set(kKnockBackSpeed);
    self->speed.Start(0.0f, kKnockBackTime, vrx::kEasingCosineInOut);
    chara->PlayAni(kHurtBody, kAniBtlKnockDown, 0.0f, 1.0f, 0);
  }
  // The mean of the speed over the step: the slide adds up to the 2.4 units the battle's start
  // position assumes, whatever the frame rate.
  const float before = self->speed.current;
  self->speed.Update(dt);
  // If the speed falls from 6 to 5 within a step of 0.1 s, the leader slides 0.55 units. Using
  // only the new speed would give 0.5 and make the total depend on the step length.
  const float travelled = 0.5f * (before + self->speed.current) * dt;
  SlideBy(chara, chara->GetFacing() * -travelled);
  // The death animation also holds the state, so a leader who dies during the contact is not sent
  // on to the recovery while it plays.
  if (!PlaysOnBody(chara, kAniBtlKnockDown) && !PlaysOnBody(chara, kAniBtlDead)) {
    self->states.ChangeState(kStateKnockBackEnd);
  }
}

void Player::StateKnockBackEnd(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    self->inputMask = 0;
    // A dead leader does not get up. With no recovery animation started, the wait below does not
    // hold and the state is left in this same frame.
    if (!LeaderDead(chara)) chara->PlayAni(kHurtBody, kAniBtlKnockDownEnd, 0.0f, 1.0f, 0);
  }
  // The recovery can end early: a nonzero input mask releases the state although the animation
  // still plays.
  if (PlaysOnBody(chara, kAniBtlKnockDownEnd) && self->inputMask == 0) return;
  // From here on CheckFieldDamage accepts field hits again, as far as the state allows them.
  self->contactStarted = false;
  // In a turn battle the battle takes the leader over at once. Otherwise pending input gets the
  // first chance, and the armed wait follows only when it started nothing.
  if (InTurnBattle()) {
    self->mode = kModeTurnBattle;
    self->states.ChangeState(kStateBattleIdle);
  } else if (!self->HandleFieldInput(kInputHurtArmed)) {
    self->states.ChangeState(kStateBtlWait);
  }
}

// ---- The weapon put away ----

void Player::StateDisarm(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    // Clearing the bit lets the look control work again now that the leader leaves the armed
    // stance.
    if (chara->lookIK != nullptr) chara->lookIK->flags &= ~chara::LookIKController::kAutoDisabled;
    self->inputMask = 0;
    // The body already waits while the weapon thread plays the disarming, which is why the end of
    // this state is read from the weapon thread.
    chara->PlayAni(kHurtBody, kAniWait, kHurtDisarmBlend, 1.0f, 0);
    chara->PlayAni(kHurtWeapon, kAniBtlDisarm, kHurtDisarmBlend, 1.0f, 0);
    return;
  }
  if (!chara->IsAniRunning(kHurtWeapon, kAniBtlDisarm)) {
    self->states.ChangeState(kStateWait);
  } else if (self->inputMask != 0 && self->IsControlEnabled()) {
    // The leader need not wait for the weapon to be away: once the mask opens, an action from this
    // set can start while the disarming still plays.
    self->HandleFieldInput(kInputAfterDisarm);
  }
}

void Player::StateDisarmShort(Player* self, float) {
  // The short form plays on the body thread alone and takes no input, so it runs to its end before
  // the field wait.
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    if (chara->lookIK != nullptr) chara->lookIK->flags &= ~chara::LookIKController::kAutoDisabled;
    self->inputMask = 0;
    chara->PlayAni(kHurtBody, kAniBtlDisarmShort, kHurtDisarmBlend, 1.0f, 0);
    return;
  }
  if (!PlaysOnBody(chara, kAniBtlDisarmShort)) self->states.ChangeState(kStateWait);
}

// ---- The incapacitated leader ----

void Player::StateDead(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    const bool battle = self->mode == kModeArmed || self->mode == kModeTurnBattle;
    chara->PlayAni(kHurtBody, battle ? kAniBtlDead : kAniDead, kHurtDisarmBlend, 1.0f, 0);
    return;
  }
  if (self->states.stateCounter < kDeadTime) return;
  // The waiting state is requested before the handover and does not depend on its outcome, so a
  // leader nobody can replace still rests there.
  self->states.ChangeState(kStateDeadWait);
  // The next member that can lead takes over; without one the leader waits to be revived.
  if (!InTurnBattle()) {
    if (Manager* field = Manager::GetInstance()) field->SwitchLeaderToNext();
  }
}

void Player::StateDeadWait(Player* self, float) {
  Chara* chara = self->chara;
  // Leaves as soon as the leader no longer counts as dead. The mode then decides between the armed
  // and the plain wait.
  if (chara == nullptr || LeaderDead(chara)) return;
  self->states.ChangeState(self->mode == kModeArmed || self->mode == kModeTurnBattle ? kStateBtlWait : kStateWait);
}

// ---- The battle's states ----

void Player::StateBattleIdle(Player*, float) {}

void Player::StateBattleWait(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr || LeaderDead(chara)) return;
  if (self->states.GetFramesInState() == 0) {
    chara->PlayBtlWaitAni(kHurtDisarmBlend, 0);
    StopTurnAnimation(chara);
  }
  // Tested in the first frame too, so input already held starts the movement without a frame of
  // standing.
  if (self->hasMoveInput) StartBattleMove(self);
}

void Player::StateBattleWalk(Player* self, float dt) {
  Chara* chara = self->chara;
  if (chara == nullptr || LeaderDead(chara)) return;
  if (self->states.GetFramesInState() == 0) {
    // Each walk starts from rest. With a move value of 1 the speed climbs from 0 to 5 units per
    // second within 0.1 s.
    self->speed.Set(0.0f);
    self->speed.Start(MoveValue(chara) * kBattleWalkFactor, kBattleSpeedLeg, vrx::kEasingQuadraticIn);
    StopTurnAnimation(chara);
  }
  if (!self->hasMoveInput) {
    self->states.ChangeState(kStateBattleWait);
    return;
  }
  self->speed.Update(dt);
  // At the full 5 units per second and a step of 0.02 s, an input of length 1 moves the leader 0.1
  // units.
  SlideBy(chara, self->moveInput * (dt * self->speed.current));
  Chara* target = LockedTarget();
  // Measured after the slide, so the direction fits the new position. It is zero without a target
  // or when the two stand exactly above one another.
  const vmath::Vector3 toTarget =
      target != nullptr ? FlatUnit(target->GetTransform()->position - chara->GetTransform()->position)
                        : vmath::Vector3(0.0f, 0.0f, 0.0f);
  // With a usable target direction the leader keeps facing the target while moving any way.
  // Otherwise the leader faces along the movement.
  const vmath::Vector3 facing = vmath::LengthSqr(toTarget) > 0.0f ? toTarget : self->moveInput;
  chara->TurnTowards(facing, HurtTurnValue(chara) * kBattleTurnFactor, dt, vrx::kPi);
  const battle::Manager* battles = battle::Manager::GetInstance();
  // With a maximum of 8, an allowance of 2 keeps the walk and 2.5 switches to the dash. The slide
  // and the turn of this frame have already been applied, and only the walk animation is skipped.
  if (battles != nullptr && battles->freeMoveAllowance > 0.25f * battles->freeMoveAllowanceMax) {
    self->states.ChangeState(kStateBattleDash);
    return;
  }
  bool runToward = false;
  const char* name = self->StrafeAnimation(toTarget, &runToward);
  if (runToward && vmath::Length(self->moveInput) > kBattleRunInput) {
    self->states.ChangeState(kStateBattleDash);
    return;
  }
  chara->PlayAni(kHurtBody, name, kHurtDisarmBlend, 1.0f, 0);
}

void Player::StateBattleDash(Player* self, float dt) {
  Chara* chara = self->chara;
  if (chara == nullptr || LeaderDead(chara)) return;
  if (self->states.GetFramesInState() == 0) {
    StopTurnAnimation(chara);
    // There is no Set here, unlike in the walk, so the speed goes on from its present value.
    // Coming from a full walk with a move value of 1 it rises from 5 to 7 without a stop.
    self->speed.Start(MoveValue(chara) * kBattleDashFactor, kBattleSpeedLeg, vrx::kEasingQuadraticIn);
  }
  if (!self->hasMoveInput) {
    // The dash ignores the target, so stopping leads through the turn state, which faces the
    // leader back to it before the wait.
    self->states.ChangeState(kStateBattleTurn);
    return;
  }
  self->speed.Update(dt);
  const vmath::Vector3 scaled = self->GetScaledMoveInput();
  SlideBy(chara, scaled * (dt * self->speed.current));
  const float share = TurnsSlowly(chara) ? kBattleDashSlowTurnFactor : kBattleDashTurnFactor;
  chara->TurnTowards(scaled, share * HurtTurnValue(chara), dt, vrx::kPi);
  chara->PlayAni(kHurtBody, kAniBtlDash, kHurtDisarmBlend, 1.0f, 0);
}

void Player::StateBattleTurn(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr || LeaderDead(chara)) return;
  Chara* target = LockedTarget();
  if (self->states.GetFramesInState() == 0) {
    chara->PlayAni(kHurtBody, kAniBtlWait, 0.4f, 1.0f, 0);
    const vmath::Vector3 offset = target != nullptr
                                      ? FlatUnit(target->GetTransform()->position - chara->GetTransform()->position)
                                      : vmath::Vector3(0.0f, 0.0f, 0.0f);
    // A zero offset has no direction to turn to, so no turn is started and the test at the end
    // moves on to the wait.
    if (vmath::LengthSqr(offset) > 0.0f && chara->turnController != nullptr) {
      const int32_t easing = TurnsSlowly(chara) ? kBattleSlowTurnEasing : kBattleTurnEasing;
      // With x first and z second, yaw 0 points along +z: an offset of (1, 0, 0) gives a quarter
      // turn, pi / 2.
      chara->turnController->TurnToYaw(std::atan2(offset.x, offset.z), HurtTurnValue(chara) * vrx::kPi, kBattleTurnFlags,
                                       easing, 0.25f * vrx::kPi);
    }
  }
  if (self->hasMoveInput) {
    StartBattleMove(self);
    return;
  }
  const bool turning = chara->turnController != nullptr && chara->turnController->IsTurning();
  // Also true in the first frame when no turn could be started. Losing the target ends the state
  // early, and the wait state then stops the turn animation.
  if (target == nullptr || !turning) self->states.ChangeState(kStateBattleWait);
}

}  // namespace tenvo::fieldmap
