/*
 * Switches a look point on and off, keeping its own not-live bit and the base actor's no-update
 * bit in step, and ties it to the actor it acts for.
 */
#include "fieldmap/fieldmap_look_point.h"

#include "fieldmap/fieldmap_event_box.h"
#include "fieldmap/fieldmap_object_actor.h"

namespace tenvo::fieldmap {

void LookPoint::SetLive(bool live) {
  const uint32_t before = live ? ChangeFlags(0, vrx::kActorNoUpdate) : ChangeFlags(vrx::kActorNoUpdate, 0);
  if (live) {
    flag &= ~kFlagNotLive;
  } else {
    flag |= kFlagNotLive;
  }
  OnVisibilityChanged(before, GetFlags());
}

bool LookPoint::Bind(vrx::Actor* actor) {
  uint32_t required = 0;
  if (lp_type == kTypeHealMachine || lp_type == kTypeTBox) required = ObjectActor::kTypeHash;
  if (lp_type == kTypeClimb) required = EventBox::kTypeHash;
  // A null actor fails here too for types 2, 3 and 4; the other types accept null and return true.
  if (required != 0 && (actor == nullptr || actor->GetTypeHash() != required)) {
    boundActor = nullptr;
    return false;
  }
  boundActor = actor;
  return true;
}

}  // namespace tenvo::fieldmap
