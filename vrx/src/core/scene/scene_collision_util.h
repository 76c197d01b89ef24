// Small rules the scene's collision pass, its queries and its actors share: which category a
// collider is treated as, whether two colliders may meet at all, box overlap, whose a collider is
// and whether an actor takes part in collision.
#pragma once

#include "core/collision/collision_collider.h"
#include "core/collision/collision_primitives.h"

namespace vrx {

class Actor;

namespace scene_collision {

// Neither static (0) nor tested-only (2): swept and pushed by the collision pass.
inline bool IsMovingCategory(const Collider* collider) {
  return collider->category != Collider::kCategoryStatic && collider->category != Collider::kCategoryNoPush;
}

// Not both static, a group meets the other's mask, and not both keep-inside volumes. Takes
// colliders, or copies of their category, flags, group and mask under the same names.
template <typename A, typename B>
inline bool MayMeet(const A* a, const B* b) {
  if (a->category == Collider::kCategoryStatic && b->category == Collider::kCategoryStatic) return false;
  if ((a->group & b->mask) == 0 && (a->mask & b->group) == 0) return false;
  return (a->flags & b->flags & Collider::kFlagKeepInside) == 0;
}

inline bool IsDisabled(const Collider* collider) { return (collider->flags & Collider::kFlagDisabled) != 0; }

// Touching counts as overlapping.
inline bool Overlap(const collision::AABB& a, const collision::AABB& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// The actor owning the collider; null for particle colliders and colliders without owner.
Actor* OwnerActor(const Collider* collider);

// Whom the collider counts as owned by: a particle collider by the owner of the effect that
// emitted the particle, any other by its owner. Colliders of one owner never meet.
const void* EffectiveOwner(const Collider* collider);

// Whether the actor collides and answers rays: `hidden` is 0, kActorCollide is set and
// kActorNoCollide is clear.
bool Collides(const Actor* actor);

}  // namespace scene_collision
}  // namespace vrx
