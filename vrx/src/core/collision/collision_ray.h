// The records every collision query reports through: the segment query `Ray` with its collider
// filter, the contact record `HitResult`, and the sinks of scene ray casts, among them the one
// that keeps the nearest hit.
#pragma once

#include <cfloat>
#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {

class Actor;
class Collider;
class MeshInstance;

namespace collision {

struct Triangle;

// One contact. Whoever runs a test zeroes (value-initialises) the record first.
struct HitResult {
  // Ray hits: the entry point. Pair tests: the contact point.
  vmath::Vector3 position;
  // Unit normal. Ray hits: the surface normal at the entry. Pair tests: the direction in which
  // `otherCollider` is pushed out of `collider`, flattened when that collider asks for it.
  vmath::Vector3 normal;
  // Pair tests: the normal before flattening.
  vmath::Vector3 contactNormal;
  // Penetration depth along `normal`.
  float depth = 0.0f;
  // Ray hits: the collider hit. Pair tests: the obstacle.
  Collider* collider = nullptr;
  // Pair tests: the collider to push.
  Collider* otherCollider = nullptr;
  // Pair tests: the second collider given became `otherCollider`.
  bool swapped = false;
  // Mesh and hierarchy hits: the triangle hit.
  const Triangle* triangle = nullptr;
  // Mesh-collider ray hits: the mesh instance hit.
  MeshInstance* meshInstance = nullptr;
  // Triangle tests: the contact was found on the triangle's back side.
  bool backFace = false;
};

// A finite segment query and the colliders it may see. Callers build it on the stack and may
// derive their own filters.
class Ray {
 public:
  Ray() = default;
  Ray(const vmath::Vector3& start_, const vmath::Vector3& end_, uint32_t mask_, uint32_t flags_)
      : start(start_), end(end_), mask(mask_), flags(flags_) {}
  virtual ~Ray() = default;

  // False for a disabled collider or one whose group shares no bit with `mask`; otherwise the
  // bit of `flags` numbered by the collider's category (modulo 32).
  virtual bool Filter(const Collider* collider) const;

  vmath::Vector3 start;
  vmath::Vector3 end;
  uint32_t mask = 0;
  // Bit n admits colliders of category n.
  uint32_t flags = 0;
};

}  // namespace collision

// Receives every hit of a scene ray cast, with the actor that owns the collider hit.
class SceneRayCastCallback {
 public:
  virtual ~SceneRayCastCallback() = default;
  virtual void OnHit(Actor* actor, Collider* collider, const collision::HitResult& hit) = 0;
};

// Keeps the hit nearest to `*origin` (usually the ray's start); of hits at the same distance the
// first reported stays.
class SceneRayCastCallbackGeneral : public SceneRayCastCallback {
 public:
  // `origin` must outlive the callback.
  explicit SceneRayCastCallbackGeneral(const vmath::Vector3& origin_) : origin(&origin_) {}

  void OnHit(Actor* actor, Collider* collider, const collision::HitResult& hit) override;

  bool hit = false;
  Actor* actor = nullptr;
  collision::HitResult result;
  const vmath::Vector3* origin;
  float bestDistance = FLT_MAX;
};

}  // namespace vrx
