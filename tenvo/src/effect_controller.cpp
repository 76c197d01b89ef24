// The suspension of a controller's effects.
#include "effect_controller.h"

namespace tenvo {

void EffectController::Suspend(bool suspend) {
  if (!suspend) {
    flags &= ~kFlagSuspended;
    // Resuming does not look at keepRunning: clearing the bits on an instance that was never
    // frozen changes nothing, so no state is remembered.
    for (Instance& instance : instances) instance.flags &= ~kInstanceFrozenHidden;
    return;
  }
  flags |= kFlagSuspended;
  for (Instance& instance : instances) {
    if (!instance.keepRunning) instance.flags |= kInstanceFrozenHidden;
  }
}

}  // namespace tenvo
