/*
 * Steers the head of a battle chara through its actor's look controller. A three-state machine
 * picks the source of the look: the cursor state follows a point, the opponent state follows an
 * actor found by a search over the manager's charas. The driver remembers the last target and the
 * last point, so that the controller gets a new order when one of them changes rather than on each
 * update. Stop ends any look and returns the machine to idle.
 */
#include "battleflow/chara/battleflow_look_at.h"

#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_target_cursor.h"
#include "core/scene/scene_actor.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/graphics/model/dag_node.h"

namespace tenvo::battle {
namespace {

constexpr float kLookResetTime = 0.2f;
// The chara flag of a chara whose head the driver turns.
constexpr uint32_t kCharaFlagLooking = 0x100;
// Chara flags of actors never looked at.
constexpr uint32_t kCharaFlagsNotLookedAt = 0x40003;
// Turn states in which only a knock-down, a fall, a charged art or a stun stops the look.
constexpr int32_t kLookCalmTurnStates[] = {1, 6, 7, 10};

// Yaw 0 faces along +Z and a quarter turn faces along +X; the vector is flat and of length 1,
// which LookAngle relies on.
vmath::Vector3 LookFacing(const chara::Actor& actor) {
  const float yaw = actor.GetYaw();
  return vmath::Vector3(std::sin(yaw), 0.0f, std::cos(yaw));
}

// The angle between the flat direction `d` (not zero) and the facing.
float LookAngle(const chara::Actor& actor, const vmath::Vector3& d) {
  // Rounding can push the cosine slightly past 1 or -1, where acos gives NaN, hence the clamp.
  // With yaw 0 and d = (1, 0, 1) the length is 1.414 and the cosine 0.707, which is 45 degrees.
  // The result has no sign, so left and right count alike.
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  const vmath::Vector3 facing = LookFacing(actor);
  const float cosine = (d.x * facing.x + d.z * facing.z) / length;
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine)));
}

// A null chara, or one without an object, counts as not dead.
bool LookIsDead(const Chara* chara) {
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  return object != nullptr && object->IsDead();
}

}  // namespace

// The machine hands `user` to the state functions as their driver, so it is set before the first
// state is chosen. The idle state gets no function here.
LookAtDriver::LookAtDriver(chara::Actor* owner) : actor(owner) {
  states.user = this;
  states.states[kStateCursor] = &StateCursor;
  states.states[kStateOpponent] = &StateOpponent;
  states.Reset(kStateIdle);
}

// Resets the controller even when no opponent is held, since the cursor state looks at a point
// without setting `target`.
void LookAtDriver::Stop() {
  if (actor != nullptr) {
    if (actor->lookIK != nullptr) actor->lookIK->Reset(kLookResetTime);
    actor->SetCharaFlags(actor->charaFlags & ~kCharaFlagLooking);
  }
  target = nullptr;
  states.Reset(kStateIdle);
}

// Uses the actor and its look controller unchecked, so the caller must have checked both, as
// StateOpponent does. Of the old flags kAngles alone survives, and kActor is set before the reset
// blends the head back.
void LookAtDriver::StopLooking() {
  if (target == nullptr) return;
  target = nullptr;
  chara::LookIKController* look = actor->lookIK;
  look->flags = (look->flags & chara::LookIKController::kAngles) | chara::LookIKController::kActor;
  look->Reset(kBlendTime);
}

// Opponents are told apart by one test: exactly one of the two actors is of the monster kind.
// Distance and angle are measured flat, so height plays no part, and of two opponents equally far
// away the one listed first wins.
chara::Actor* LookAtDriver::FindFrontOpponent() const {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || actor == nullptr) return nullptr;
  const bool monster = actor->kind == chara::kCharaKindMonster;
  const vmath::Vector3 position = actor->GetTransform()->position;
  chara::Actor* best = nullptr;
  float bestDistance = FLT_MAX;
  for (const Chara* listed : manager->charas) {
    chara::Actor* other = listed != nullptr ? listed->actor : nullptr;
    if (other == nullptr || other == actor || (other->charaFlags & kCharaFlagsNotLookedAt) != 0) continue;
    if (LookIsDead(listed) || (other->kind == chara::kCharaKindMonster) == monster) continue;
    const vmath::Vector3 d = other->GetTransform()->position - position;
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    // Written as a negated comparison so that a distance of zero, which LookAngle would divide by,
    // is skipped, and a NaN as well.
    if (!(distance > 0.0f) || LookAngle(*actor, d) > kLookArc) continue;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = other;
    }
  }
  return best;
}

// Turns the head towards the cursor's place on the ground, raised by the chara's own head height
// so that the look stays level on even ground. With the chara at y 2 and its head at y 3.6, the
// height is 1.6, and a marker at y 2 gives a point at y 3.6.
void LookAtDriver::StateCursor(LookAtDriver* driver, float) {
  const Manager* manager = Manager::GetInstance();
  chara::Actor* actor = driver->actor;
  chara::LookIKController* look = actor != nullptr ? actor->lookIK : nullptr;
  // The marker's point while the cursor has placed it (its update on), else its target.
  MarkerActor* marker = manager != nullptr ? manager->targetCursor.marker : nullptr;
  if (marker != nullptr && (marker->GetFlags() & vrx::kActorNoUpdate) != 0) marker = nullptr;
  chara::Actor* cursor = manager != nullptr ? manager->targetCursor.target : nullptr;
  if ((marker == nullptr && cursor == nullptr) || look == nullptr) return;
  const vmath::Vector3 position = actor->GetTransform()->position;
  const float height = actor->headNode != nullptr ? vrx::PositionOf(actor->headNode).y - position.y
                                                  : kDefaultHeadHeight;
  const vmath::Vector3 aimed = marker != nullptr ? marker->GetTransform()->position
                                                 : cursor->GetTransform()->position;
  const vmath::Vector3 point = aimed + vmath::Vector3(0.0f, height, 0.0f);
  // Compares squared lengths, so the limit is squared too: a move of less than 0.1 leaves the
  // present look running.
  if (vmath::LengthSqr(point - driver->lastPoint) < kMinCursorMove * kMinCursorMove) return;
  const vmath::Vector3 d(point.x - position.x, 0.0f, point.z - position.z);
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  if (!(length > 0.0f)) return;
  // A point outside the arc, or almost directly above or below the chara, lets the head go back
  // instead of twisting it.
  if (LookAngle(*actor, d) > kLookArc || length < kMinCursorMove) {
    look->Reset(kBlendTime);
  } else {
    look->flags |= chara::LookIKController::kPosition;
    look->LookAtPosition(point, kBlendTime);
  }
  // Stored after a reset as well, so that a cursor resting outside the arc does not restart the
  // blend on each update.
  driver->lastPoint = point;
}

void LookAtDriver::StateOpponent(LookAtDriver* driver, float) {
  chara::Actor* actor = driver->actor;
  const Chara* self = actor != nullptr ? actor->battleChara : nullptr;
  chara::LookIKController* look = actor != nullptr ? actor->lookIK : nullptr;
  if (self == nullptr || look == nullptr) return;
  const Manager* manager = Manager::GetInstance();
  // Without a manager or turn state the value is -1, which is not in the calm list.
  const int32_t turn = manager != nullptr && manager->turnState != nullptr ? manager->turnState->state : -1;
  bool calm = false;
  for (const int32_t state : kLookCalmTurnStates) calm = calm || state == turn;
  const int32_t reaction = self->reactionMachine.GetCurrentState();
  const bool chargingArts = self->chargedSkill != nullptr && self->chargedSkill->kind == Chara::kKindArts;
  bool stop = LookIsDead(self) || chargingArts || self->IsStunned() || reaction == Chara::kReactionKnockDown ||
              reaction == Chara::kReactionGetUp;
  bool hold = false;
  // A damage reaction in a calm turn state, such as 6, keeps the present look as it is; in another
  // state, such as 3, it ends the look.
  if (reaction == Chara::kReactionDamage) (calm ? hold : stop) = true;
  if (hold) return;
  chara::Actor* opponent = stop ? nullptr : driver->FindFrontOpponent();
  if (driver->enabled != 0 && opponent != nullptr && opponent != actor) {
    // The look at the same opponent is already running, and ordering it again would start a new
    // blend.
    if (opponent == driver->target) return;
    driver->target = opponent;
    look->LookAtActor(opponent, kBlendTime);
    look->flags = (look->flags & ~chara::LookIKController::kAutoDisabled) | chara::LookIKController::kActor;
    return;
  }
  driver->StopLooking();
}

}  // namespace tenvo::battle
