/*
 * Filters scene ray hits as they are reported, keeping the nearest suitable one instead of a list.
 * A caller builds a filter with the ray's start, passes it to the cast and reads the kept hit once
 * the cast returns; RayCastGround does this for a vertical ray. Distances begin at FLT_MAX and
 * nothing here resets them, so a filter serves a single cast.
 */
#include "chara/motion/chara_ray_cast.h"

#include "core/collision/collision_collider.h"
#include "core/scene/scene.h"

namespace tenvo::chara {
namespace {

constexpr uint32_t kAttackPassGroup = 0x10;
constexpr uint32_t kAttackBlockFlag = 0x10;

float DistanceFrom(const vmath::Vector3& start, const vrx::collision::HitResult& hit) {
  return vmath::Length(hit.position - start);
}

}  // namespace

bool IsColliderOf(const vrx::Actor* actor, const vrx::Actor* hitActor, const vrx::Collider* collider) {
  if (actor == nullptr) return false;
  if (hitActor == actor) return true;
  return collider != nullptr && collider->ownerKind == vrx::Collider::kOwnerActor && collider->owner == actor;
}

// With p.y 10, up 1 and down 3 the ray runs from height 11 to 8, since down is measured from the
// raised start. On a miss *outHeight keeps the caller's value.
bool RayCastGround(const vrx::Scene* scene, const vmath::Vector3& p, float* outHeight,
                   vrx::collision::HitResult* outHit, float up, float down, uint32_t mask, const vrx::Actor* ignored) {
  if (outHit != nullptr) *outHit = vrx::collision::HitResult{};
  if (scene == nullptr) return false;
  const vmath::Vector3 start(p.x, p.y + up, p.z);
  const vrx::collision::Ray ray(start, vmath::Vector3(p.x, p.y + up - down, p.z), mask, kCharaRayFlags);
  RayCastCallback callback(start, ignored);
  scene->RayCast(ray, callback);
  if (outHit != nullptr) *outHit = callback.kept.result;
  if (!callback.hit) return false;
  if (outHeight != nullptr) *outHeight = callback.kept.result.position.y;
  return true;
}

void RayCastCallback::Consider(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& result) {
  const float normalY = result.normal.y;
  // Written as a negated range so that a NaN normal is rejected too.
  if (!(normalY >= minNormalY && normalY <= maxNormalY)) return;
  if (IsColliderOf(ignored, actor, collider)) return;
  const float d = DistanceFrom(start, result);
  if (!(d < nearest)) return;
  nearest = d;
  kept.result = result;
  kept.actor = actor;
  hit = true;
}

void RayCastCallback::OnHit(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& result) {
  Consider(actor, collider, result);
}

bool RayCastCallbackCheckAttack::LetsAttacksThrough(const vrx::Collider* collider) {
  return collider != nullptr && collider->group == kAttackPassGroup && (collider->flags & kAttackBlockFlag) == 0;
}

void RayCastCallbackCheckAttack::OnHit(vrx::Actor* actor, vrx::Collider* collider,
                                       const vrx::collision::HitResult& result) {
  if (LetsAttacksThrough(collider)) return;
  Consider(actor, collider, result);
}

void RayCastCallbackGround::OnHit(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& result) {
  // A hit without a collider has no group to sort by, so it is dropped.
  if (collider == nullptr || IsColliderOf(ignored, actor, collider)) return;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    if ((collider->group & kSlotGroups[i]) == 0) continue;
    SlotHit& slot = slots[i];
    const float d = DistanceFrom(start, result);
    if (d < slot.nearest) {
      slot.nearest = d;
      slot.kept.result = result;
      slot.kept.actor = actor;
      slot.hit = true;
    }
    // The first matching class takes the hit even when it is not nearer, so a collider with groups
    // 0x40 and 0x20 counts as ground and not as water.
    return;
  }
}

void CheckCanStandRayCastCallback::OnHit(vrx::Actor* actor, vrx::Collider* collider,
                                         const vrx::collision::HitResult& result) {
  if (collider == nullptr || IsColliderOf(ignored, actor, collider)) return;
  const float d = DistanceFrom(start, result);
  const bool ground = (collider->group & kGroundGroup) != 0;
  float& nearest = ground ? nearestGround : nearestObstacle;
  if (!(d < nearest)) return;
  nearest = d;
  // With ground at 2.00 an obstacle at 1.97 still passes (limit 1.95), while one at 1.90 does not.
  // Without ground the limit is FLT_MAX, so an obstacle alone gives false.
  standable = nearestObstacle > nearestGround - kObstacleMargin;
  if (!standable || !ground) return;
  kept.result = result;
  kept.actor = actor;
}

}  // namespace tenvo::chara
