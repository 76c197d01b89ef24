// The chara's answer when the field scene reports that its collider touched another actor's:
// an event box pushes it and decides whether the contact blocks.
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "core/collision/collision_ray.h"

namespace tenvo::chara {
namespace {

// The type hash of the field's event boxes (the name hash of "EventBox").
constexpr uint32_t kEventBoxTypeHash = 0x21DBBEC8u;

}  // namespace

bool Actor::OnActorHit(vrx::Actor* other, const vrx::collision::HitResult& hit) {
  if (other != nullptr && other->GetTypeHash() == kEventBoxTypeHash) {
    const FieldLink& field = GetFieldLink();
    if (field.eventBoxContact == nullptr) {
      ReportMissingLink("eventBoxContact");
    } else if (!field.eventBoxContact(this, other)) {
      return false;
    }
  }
  if (moveController != nullptr) moveController->OnCollision(other, hit);
  // The hit filters, the option controller's parent and the fall velocity's stop against a push
  // come with them.
  return true;
}

}  // namespace tenvo::chara
