#include "fieldmap/fieldmap_look_point.h"

namespace tenvo::fieldmap {

void LookPoint::SetLive(bool live) {
  const uint32_t before = live ? ChangeFlags(0, vrx::kActorNoUpdate) : ChangeFlags(vrx::kActorNoUpdate, 0);
  if (live) {
    lookPointFlags &= ~kFlagNotLive;
  } else {
    lookPointFlags |= kFlagNotLive;
  }
  OnVisibilityChanged(before, GetFlags());
}

}  // namespace tenvo::fieldmap
