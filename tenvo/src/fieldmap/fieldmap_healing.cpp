/*
 * Runs a healing device as a small state machine that stays inert until Activate stores the
 * arguments, sets the label and enters the waiting state.
 */
#include "fieldmap/fieldmap_healing.h"

#include "datatable/datatable_manager.h"

namespace tenvo::fieldmap {
namespace {

void StateWait(HealMachineBehavior* device, float) {
  // The frame count is 0 only on the state's first update, so the animation is started once per
  // entry instead of every frame.
  if (device->states.GetFramesInState() == 0) device->PlayStateAnimation("recover.AniWait");
}

}  // namespace

HealMachineBehavior::HealMachineBehavior(ObjectActor* owner) : ObjectBehavior(owner) {
  states.user = this;
  states.states[kStateWait] = &StateWait;
  states.Reset(kStateInert);
}

void HealMachineBehavior::Update(float dt) { states.Update(dt); }

void HealMachineBehavior::OnFlagsChanged(uint32_t, uint32_t newFlags) { FollowDisabledFlag(lookPoint, newFlags); }

void HealMachineBehavior::Activate(int32_t first, uint32_t flag, int32_t second) {
  processArg1 = first;
  processArg2 = second;
  noticedFlag = flag;
  labelKeyHash = kLabelKeyHash;
  labelText = datatable::Manager::FindText(kLabelKeyHash);
  states.stateCounter = 0.0f;
  states.Reset(kStateWait);
}

}  // namespace tenvo::fieldmap
