// The field's party application: the request a script makes, state 20 that runs it on the
// loading thread, and the battle HUD's plates set up again after it.
#include "core/debug/debug_print.h"
#include "fieldmap/fieldmap_manager.h"

namespace tenvo::fieldmap {

bool Manager::RequestPartyApplication(uint32_t flags) {
  if (busy != 0) return false;
  partyApplyArgument = flags;
  busy |= kBusyPartyApply;
  if (PushState(kStateApplyPartyCharas)) return true;
  // No state would ever clear the bit: the request is not made.
  busy &= ~kBusyPartyApply;
  return false;
}

void Manager::ApplyPartyCharas(uint32_t) { VRX_LOG(3, kMessageNotBuilt, "ApplyPartyCharas"); }

void Manager::StateApplyPartyCharas(Manager* self, const UpdateContext&) {
  self->StepJobState(
      kBusyPartyApply, [self] { self->ApplyPartyCharas(self->partyApplyArgument); }, &Manager::ClosePartyApplication);
}

void Manager::ClosePartyApplication() {
  if (setupPartyPlates != nullptr) setupPartyPlates(false);
}

}  // namespace tenvo::fieldmap
