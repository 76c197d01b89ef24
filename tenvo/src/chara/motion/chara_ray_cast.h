// The hit filters of the charas' scene ray casts: each receives every hit of one cast and keeps
// the hits its query wants (the nearest within a slope range, the nearest per surface class, or
// whether a point can be stood on). Callers build one on the stack per cast.
#pragma once

#include <cfloat>
#include <cstdint>

#include "core/collision/collision_ray.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Scene;
}

namespace tenvo::chara {

// A hit kept by a filter: the whole hit record and the actor that owns the collider hit.
struct KeptHit {
  vrx::collision::HitResult result;
  vrx::Actor* actor = nullptr;
};

// Keeps the hit nearest to the ray start whose normal height lies in [minNormalY, maxNormalY];
// of hits at the same distance the first reported stays. The ignored actor's colliders never count.
class RayCastCallback : public vrx::SceneRayCastCallback {
 public:
  RayCastCallback(const vmath::Vector3& start_, const vrx::Actor* ignored_, float minNormalY_ = -1.0f,
                  float maxNormalY_ = 1.0f)
      : start(start_), ignored(ignored_), minNormalY(minNormalY_), maxNormalY(maxNormalY_) {}

  void OnHit(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& hit) override;

  vmath::Vector3 start;
  KeptHit kept;
  const vrx::Actor* ignored = nullptr;
  float nearest = FLT_MAX;
  float minNormalY = -1.0f;
  float maxNormalY = 1.0f;
  bool hit = false;

 protected:
  // The slope, ignored-actor and nearest rules.
  void Consider(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& hit);
};

// The attack line's filter: as RayCastCallback, and a collider whose group is exactly 0x10 without
// flag 0x10 (a wall that lets attacks through) is not a hit.
class RayCastCallbackCheckAttack : public RayCastCallback {
 public:
  using RayCastCallback::RayCastCallback;

  void OnHit(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& hit) override;

  // Whether an attack line passes through the collider.
  static bool LetsAttacksThrough(const vrx::Collider* collider);
};

// Keeps the nearest hit of each surface class: ground (group bit 0x40), water (0x20) and the third
// class (0x4), tested in that order; colliders of none of them are not hits.
class RayCastCallbackGround : public vrx::SceneRayCastCallback {
 public:
  enum Slot : uint32_t { kSlotGround = 0, kSlotWater = 1, kSlotThird = 2, kSlotCount = 3 };
  static constexpr uint32_t kSlotGroups[kSlotCount] = {0x40, 0x20, 0x4};

  struct SlotHit {
    KeptHit kept;
    float nearest = FLT_MAX;
    bool hit = false;
  };

  RayCastCallbackGround(const vmath::Vector3& start_, const vrx::Actor* ignored_) : start(start_), ignored(ignored_) {}

  void OnHit(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& hit) override;

  vmath::Vector3 start;
  SlotHit slots[kSlotCount];
  const vrx::Actor* ignored = nullptr;
};

// The stand test: ground is a collider with group bit 0x40, anything else an obstacle. The point
// is standable while the nearest obstacle lies more than 0.05 beyond the nearest ground; the
// ground hit is kept only while it is.
class CheckCanStandRayCastCallback : public vrx::SceneRayCastCallback {
 public:
  static constexpr uint32_t kGroundGroup = 0x40;
  static constexpr float kObstacleMargin = 0.05f;

  CheckCanStandRayCastCallback(const vmath::Vector3& start_, const vrx::Actor* ignored_)
      : start(start_), ignored(ignored_) {}

  void OnHit(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& hit) override;

  vmath::Vector3 start;
  KeptHit kept;
  const vrx::Actor* ignored = nullptr;
  float nearestGround = FLT_MAX;
  float nearestObstacle = FLT_MAX;
  bool standable = false;
};

// The vertical ground ray: from `up` above p down over `down`, with the mask and ray flags 5,
// nearest hit ignoring `ignored`. *outHit (when given) always receives the kept hit (zero when
// none); on a hit *outHeight gets its height and the answer is true. False without a scene.
bool RayCastGround(const vrx::Scene* scene, const vmath::Vector3& p, float* outHeight,
                   vrx::collision::HitResult* outHit, float up, float down, uint32_t mask, const vrx::Actor* ignored);

// The ray flags of every chara query: the static hierarchy and the actors' colliders.
inline constexpr uint32_t kCharaRayFlags = 5;

// Whether the collider belongs to the actor (or is the actor's hit); a null actor owns nothing.
bool IsColliderOf(const vrx::Actor* actor, const vrx::Actor* hitActor, const vrx::Collider* collider);

}  // namespace tenvo::chara
