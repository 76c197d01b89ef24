/*
 * Steps a breakable object or switch through its states and records the result in a scenario flag.
 * Breaking and switching on both raise the flag on their first frame, then move on when their
 * animation ends. Setup reads the same flag, so an object recorded as broken starts out in its
 * broken state.
 */
#include "fieldmap/fieldmap_break_object.h"

#include "fieldmap/fieldmap_object_actor.h"
#include "scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

using Break = BreakObjectBehavior;

// The first frame plays `function`; once it has finished the object moves on to `next` (none
// for -1).
void Animate(Break* object, const char* function, int32_t next) {
  // The step stands first in the condition so that it runs on every update, even when `next` is
  // -1.
  if (object->StepStateAnimation(object->states.GetFramesInState(), function) && next >= 0) {
    object->states.ChangeState(next);
  }
}

void SetBrokenFlag(const Break* object) {
  if (object->flagBit != 0) scenario::SetFlag(object->flagBit);
}

void StateWait(Break* object, float) {
  if (object->states.GetFramesInState() != 0) return;
  object->broken = false;
  object->PlayStateAnimation("brk_obj.AniWait");
}

void StateBreak(Break* object, float) {
  // Collision and flag change as the break begins, not when the animation ends, so the object is
  // recorded broken even if the animation never finishes.
  if (object->states.GetFramesInState() == 0) {
    object->GetOwner()->ChangeObjectFlags(ObjectActor::kFlagNoCollision, 0);
    SetBrokenFlag(object);
  }
  Animate(object, "brk_obj.AniBreak", Break::kStateBroken);
}

void StateSwitchOn(Break* object, float) {
  if (object->states.GetFramesInState() == 0) SetBrokenFlag(object);
  Animate(object, "brk_obj.AniSwitchOn", Break::kStateSwitchOnWait);
}

void StateSwitchOnWait(Break* object, float) { Animate(object, "brk_obj.AniSwitchOnWait", -1); }

}  // namespace

BreakObjectBehavior::BreakObjectBehavior(ObjectActor* owner) : ObjectBehavior(owner) {
  states.user = this;
  states.states[kStateWait] = &StateWait;
  states.states[kStateBreak] = &StateBreak;
  states.states[kStateBroken] = nullptr;  // coming back comes with the field battle
  states.states[kStateSwitchOn] = &StateSwitchOn;
  states.states[kStateSwitchOnWait] = &StateSwitchOnWait;
  states.Reset(kStateWait);
}

void BreakObjectBehavior::Update(float dt) { states.Update(dt); }

void BreakObjectBehavior::Setup(const datatable::BreakObjectTableData* row, uint32_t flag) {
  breakRow = row;
  flagBit = flag;
  broken = false;
  // Leaves the state machine alone, so a newly built object stays in kStateWait.
  if (flag == 0 || !scenario::GetFlag(flag)) return;
  broken = true;
  owner_->ChangeObjectFlags(ObjectActor::kFlagDisabled, 0);
  // Jumps past kStateBreak, so the break animation is not played and the flag is not written
  // again.
  states.Reset(kStateBroken);
}

}  // namespace tenvo::fieldmap
