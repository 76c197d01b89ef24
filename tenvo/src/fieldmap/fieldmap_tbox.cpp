/*
 * Runs a treasure box's lid as a small state machine: opening leads to opened and closing leads
 * back to waiting, each once its animation step reports true. Update drives the current state
 * function, which gets the box back through the machine's user pointer. Setup binds the table row
 * and may jump straight to opened, and CollectContents later reads that same row.
 */
#include "fieldmap/fieldmap_tbox.h"

#include "core/debug/debug_print.h"
#include "datatable/datatable_breakobject.h"
#include "fieldmap/fieldmap_look_point.h"
#include "fieldmap/fieldmap_object_actor.h"
#include "scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

void StateWait(TBoxBehavior* box, float) {
  if (box->states.GetFramesInState() == 0) box->PlayStateAnimation("tbox.AniWait");
}

void StateOpen(TBoxBehavior* box, float) {
  // Stepped on each update with the frame count of this state, so the animation starts on frame 0
  // and the state changes on the frame the step reports true.
  if (box->StepStateAnimation(box->states.GetFramesInState(), "tbox.AniOpen")) {
    box->states.ChangeState(TBoxBehavior::kStateOpened);
  }
}

void StateOpened(TBoxBehavior* box, float) {
  if (box->states.GetFramesInState() == 0) box->PlayStateAnimation("tbox.AniOpened");
}

void StateClose(TBoxBehavior* box, float) {
  if (box->StepStateAnimation(box->states.GetFramesInState(), "tbox.AniClose")) {
    box->states.ChangeState(TBoxBehavior::kStateWait);
  }
}

void AppendContents(vrx::Array<TBoxContent>& list, const uint16_t* values, uint32_t valueCount, int32_t mira) {
  // Testing i + 1 keeps a pair whole and copes with a count of 0: with 5 values the pairs are (0,
  // 1) and (2, 3), and the fifth value is left out.
  for (uint32_t i = 0; values != nullptr && i + 1 < valueCount; i += 2) {
    list.PushBack(TBoxContent{values[i], values[i + 1], 0});
  }
  if (mira != 0) list.PushBack(TBoxContent{0, 0, mira});
}

}  // namespace

TBoxBehavior::TBoxBehavior(ObjectActor* owner) : ObjectBehavior(owner) {
  states.user = this;
  states.states[kStateWait] = &StateWait;
  states.states[kStateOpen] = &StateOpen;
  states.states[kStateOpened] = &StateOpened;
  states.states[kStateClose] = &StateClose;
  // The function table is filled first, so the starting state already has its function.
  states.Reset(kStateWait);
}

void TBoxBehavior::Update(float dt) { states.Update(dt); }

void TBoxBehavior::OnFlagsChanged(uint32_t, uint32_t newFlags) {
  FollowDisabledFlag(lookPoint, newFlags);
}

void TBoxBehavior::Setup(const datatable::TBoxTable& table, const datatable::TBoxParam* row) {
  param = row;
  if (!table.GetFlags(row, openedFlag, foundFlag, takenFlag)) VRX_LOG(3, kMessageTBoxFlags, owner_->GetName());
  // Flag 0 is tested first, so the scenario flags are not asked about it. Resetting straight to
  // opened skips the opening animation; otherwise the current state is kept.
  if (openedFlag == 0 || scenario::GetFlag(openedFlag)) states.Reset(kStateOpened);
}

void TBoxBehavior::CollectContents(vrx::Array<TBoxContent>& list) const {
  if (param == nullptr) return;
  if (param->alternativeFlag != 0 && scenario::GetFlag(param->alternativeFlag)) {
    AppendContents(list, param->alternativeItems, param->alternativeValueCount, param->alternativeMoney);
  } else {
    AppendContents(list, param->items, param->itemValueCount, param->money);
  }
}

}  // namespace tenvo::fieldmap
