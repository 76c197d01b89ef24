/*
 * Decides whether a collider takes part in a query and keeps the nearest hit reported, measuring
 * each candidate from the callback's own origin.
 */
#include "core/collision/collision_ray.h"

#include "core/collision/collision_collider.h"

namespace vrx {
namespace collision {

bool Ray::Filter(const Collider* collider) const {
  if ((collider->flags & Collider::kFlagDisabled) != 0) return false;
  if ((collider->group & mask) == 0) return false;
  // Keeping the low five bits holds the shift within the 32-bit range: category 33 tests bit 1.
  return ((flags >> (collider->category & 31u)) & 1u) != 0;
}

}  // namespace collision

void SceneRayCastCallbackGeneral::OnHit(Actor* hitActor, Collider* /*collider*/,
                                        const collision::HitResult& hitResult) {
  const float distance = vmath::Length(hitResult.position - *origin);
  if (!(bestDistance > distance)) return;
  bestDistance = distance;
  result = hitResult;
  actor = hitActor;
  hit = true;
}

}  // namespace vrx
