/*
 * Runs a door's opening, waiting and closing states and can put it straight into an open state for
 * a chara in its opening. Opening and closing states move on when their animation ends, while the
 * open-wait states hold until something else changes them. OpenFor collects charas in
 * touchingCharas, and entering the closed state empties that list.
 */
#include "fieldmap/fieldmap_door.h"

#include "chara/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_pair_tests.h"
#include "fieldmap/fieldmap_object_actor.h"

namespace tenvo::fieldmap {
namespace {

using Door = DoorBehavior;

// The first frame plays `function`; once it has finished the door moves on to `next` (none for -1).
void Animate(Door* door, const char* function, int32_t next) {
  if (door->StepStateAnimation(door->states.GetFramesInState(), function) && next >= 0) door->states.ChangeState(next);
}

void StateClosed(Door* door, float) {
  if (door->states.GetFramesInState() != 0) return;
  door->PlayStateAnimation("door.AniWait");
  door->touchingCharas.RemoveAll();
}

// A short pause pushed before an opening state; it pops itself.
void StateOpenDelay(Door* door, float dt) {
  // The comparison is strict and the limit lies just above two steps of 1/60 s: 0.0333 does not
  // pass 0.03335, so at that rate the third step ends the pause.
  door->states.stateCounter += dt;
  if (door->states.stateCounter > Door::kOpenDelaySeconds) door->states.PopState();
}

void StateOpen1(Door* door, float) { Animate(door, "door.AniDoorOpen1", Door::kStateOpenWait1); }
void StateOpenWait1(Door* door, float) { Animate(door, "door.AniDoorWait1", -1); }
void StateClose1(Door* door, float) { Animate(door, "door.AniDoorClose1", Door::kStateClosed); }
void StateOpen2(Door* door, float) { Animate(door, "door.AniDoorOpen2", Door::kStateOpenWait2); }
void StateOpenWait2(Door* door, float) { Animate(door, "door.AniDoorWait2", -1); }
void StateClose2(Door* door, float) { Animate(door, "door.AniDoorClose2", Door::kStateClosed); }

}  // namespace

DoorBehavior::DoorBehavior(ObjectActor* owner) : ObjectBehavior(owner) {
  states.user = this;
  states.states[kStateClosed] = &StateClosed;
  states.states[kStateOpenDelay] = &StateOpenDelay;
  states.states[kStateOpen1] = &StateOpen1;
  states.states[kStateOpenWait1] = &StateOpenWait1;
  states.states[kStateClose1] = &StateClose1;
  states.states[kStateOpen2] = &StateOpen2;
  states.states[kStateOpenWait2] = &StateOpenWait2;
  states.states[kStateClose2] = &StateClose2;
  states.Reset(kStateClosed);
}

void DoorBehavior::Update(float dt) { states.Update(dt); }

bool DoorBehavior::OpenFor(chara::Actor* chara) {
  // A lock on one side refuses the chara whichever side it stands on.
  if (chara == nullptr || (owner_->objectFlags & (kFlagLockedFront | kFlagLockedBack)) != 0) return false;
  // The character's capsule; its own collider bits come with the character actor, so it meets
  // every collider of the opening.
  vrx::CapsuleCollider capsule;
  capsule.group = ~0u;
  capsule.mask = ~0u;
  const vmath::Vector3 at(chara->GetTransform()->position);
  // The ends almost coincide, so this is practically a sphere of radius 0.2 about the chara's
  // position, not a body of full height.
  capsule.worldCapsule = {at, at + vmath::Vector3(0.0f, 0.00002f, 0.0f), kCharaRadius};
  bool touches = false;
  for (vrx::Collider* collider : openingColliders) {
    vrx::collision::HitResult hit{};
    if (collider != nullptr && vrx::collision::HitTestColliders(&hit, &capsule, collider, false)) {
      touches = true;
      break;
    }
  }
  if (!touches) return false;
  const vmath::Matrix4& world = owner_->GetTransform()->worldMatrix;
  vmath::Vector3 toChara = at - world.GetTranslation();
  // With y at zero the dot product below ignores height, so a chara on a step above or below the
  // door is still judged by its side alone.
  toChara.y = 0.0f;
  vmath::Vector3 forward = world.col[2].GetXYZ();
  const float toLength = vmath::Length(toChara);
  const float forwardLength = vmath::Length(forward);
  float side = 0.0f;
  // Only the sign matters. With forward (0, 0, 1), a chara offset by (1, 0, 2) gives about 0.89
  // and state 3, and (1, 0, -2) gives -0.89 and state 6. A zero length would divide by zero, so
  // side stays 0 and state 6 is taken.
  if (toLength > 0.0f && forwardLength > 0.0f) side = vmath::Dot(toChara / toLength, forward / forwardLength);
  // Reset skips the opening animation. It runs on every successful call, so calling again from the
  // other side swaps the open state.
  states.Reset(side > 0.0f ? kStateOpenWait1 : kStateOpenWait2);
  // A chara that calls again while the door is open stays in the list once.
  bool known = false;
  for (const chara::Actor* held : touchingCharas) known = known || held == chara;
  if (!known) touchingCharas.PushBack(chara);
  states.Update(0.0f);
  return true;
}

}  // namespace tenvo::fieldmap
