#include "fieldmap/fieldmap_look_point.h"

#include "fieldmap/fieldmap_event_box.h"
#include "fieldmap/fieldmap_object_actor.h"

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

bool LookPoint::Bind(vrx::Actor* actor) {
  uint32_t required = 0;
  if (lookPointType == kTypeHealMachine || lookPointType == kTypeTBox) required = ObjectActor::kTypeHash;
  if (lookPointType == kTypeClimb) required = EventBox::kTypeHash;
  if (required != 0 && (actor == nullptr || actor->GetTypeHash() != required)) {
    boundActor = nullptr;
    return false;
  }
  boundActor = actor;
  return true;
}

}  // namespace tenvo::fieldmap
