// The chara's answer when the field scene reports that its collider touched another actor's: its
// hit filters may ignore the contact, an event box pushes it and decides whether the contact
// blocks, an option never lets its parent push it, and a push against a fall or push under way
// stops it.
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_option_controller.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"

namespace tenvo::chara {
namespace {

// The type hash of the field's event boxes (the name hash of "EventBox").
constexpr uint32_t kEventBoxTypeHash = 0x21DBBEC8u;
// A push of more than this against the fall velocity stops the fall.
constexpr float kStoppingPush = 0.5f;

}  // namespace

bool Actor::OnActorHit(vrx::Actor* other, const vrx::collision::HitResult& hit) {
  // 1.
  for (const HitFilter& filter : hitFilters) {
    if (filter.accepts != nullptr && !filter.accepts(this, other, hit, filter.context)) return false;
  }
  // 2.
  if (other != nullptr && other->GetTypeHash() == kEventBoxTypeHash) {
    const FieldLink& field = GetFieldLink();
    if (field.eventBoxContact == nullptr) {
      ReportMissingLink("eventBoxContact");
    } else if (!field.eventBoxContact(this, other)) {
      return false;
    }
  }
  // 3.
  if (moveController != nullptr && moveController->IsMoving()) moveController->OnCollision(other, hit);
  // 4.
  if (optionController != nullptr && other != nullptr && other == optionController->parent) return false;
  // 5. The scene moves the other collider along the normal; a chara that owns the first collider
  // is pushed the opposite way.
  const float speed = vmath::Length(fallVelocity);
  if (speed > 0.0f) {
    vmath::Vector3 push = hit.normal * hit.depth;
    if (hit.collider != nullptr && hit.collider->owner == static_cast<void*>(this)) push = -push;
    if (vmath::Dot(push, -fallVelocity / speed) > kStoppingPush) fallVelocity = vmath::Vector3(0.0f, 0.0f, 0.0f);
  }
  // 6.
  return true;
}

}  // namespace tenvo::chara
