// The scene's queries: ray casts, sphere sweeps and immediate hit tests against the static
// hierarchy and the colliders of the collision actor list.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "core/collision/collision_bounds_generation.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_pair_tests.h"
#include "core/collision/collision_shape_tests.h"
#include "core/collision/collision_vector_ops.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_collision_util.h"
#include "core/math/vrx_transform.h"

namespace vrx {

using collision::AABB;
using collision::HitResult;
using scene_collision::Collides;
using scene_collision::IsDisabled;
using scene_collision::OwnerActor;
using scene_collision::Overlap;
using vmath::Vector3;

namespace {

// The actors' part of a scene ray cast: the caller's ray with its own filter, static colliders
// excluded (the static hierarchy has answered for them).
class ActorRay : public collision::Ray {
 public:
  explicit ActorRay(const collision::Ray& ray) : Ray(ray.start, ray.end, ray.mask, ray.flags & ~1u), ray_(ray) {}
  bool Filter(const Collider* collider) const override {
    return collider->category != Collider::kCategoryStatic && ray_.Filter(collider);
  }

 private:
  const collision::Ray& ray_;
};

void PlaceAt(Transform& transform, const Vector3& position) {
  transform.position = position;
  transform.previousPosition = position;
  transform.UpdateLocalMatrix();
  transform.worldMatrix = transform.localMatrix;
}

// The box of the eight corners of `box` carried by `matrix`.
AABB CarryBox(const AABB& box, const vmath::Matrix4& matrix) {
  AABB out;
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner((i & 1) != 0 ? box.max.x : box.min.x, (i & 2) != 0 ? box.max.y : box.min.y,
                         (i & 4) != 0 ? box.max.z : box.min.z);
    const Vector3 moved = collision::TransformPoint(matrix, corner);
    out.min = collision::MinPerElem(out.min, moved);
    out.max = collision::MaxPerElem(out.max, moved);
  }
  return out;
}

// How far along `dir` from `from` a sphere of `radius` first touches `box`: a bound below its
// first touch of anything inside the box. 0 when it starts touching the box or the line never
// enters it, so that a caller stepping from there misses nothing.
float QueryBoxEntry(const AABB& box, float radius, const Vector3& from, const Vector3& dir) {
  const float start[3] = {from.x, from.y, from.z};
  const float step[3] = {dir.x, dir.y, dir.z};
  const float lo[3] = {box.min.x - radius, box.min.y - radius, box.min.z - radius};
  const float hi[3] = {box.max.x + radius, box.max.y + radius, box.max.z + radius};
  float enter = 0.0f;
  float leave = FLT_MAX;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(step[i]) <= collision::kEpsilon) {
      if (start[i] < lo[i] || start[i] > hi[i]) return 0.0f;
      continue;
    }
    float across = (lo[i] - start[i]) / step[i];
    float past = (hi[i] - start[i]) / step[i];
    if (across > past) std::swap(across, past);
    enter = std::max(enter, across);
    leave = std::min(leave, past);
  }
  return enter <= leave ? enter : 0.0f;
}

// The least distance along `dir` from `from` at which the sphere of the swept capsule may touch
// one of the mesh's triangles that the capsule meets; false when it meets none.
bool FirstMeshContact(const MeshCollider& mesh, const collision::Capsule& capsule, const AABB& box,
                      const Vector3& from, const Vector3& dir, float* best) {
  if (mesh.bvh == nullptr) return false;
  const vmath::Matrix4 world = mesh.meshMatrix != nullptr ? *mesh.meshMatrix : vmath::Matrix4::Identity();
  const vmath::Matrix4 inverse = vmath::Inverse(world);
  collision::Capsule local = capsule;
  local.Transform(inverse);
  const AABB localBox = CarryBox(box, inverse);
  bool contact = false;
  mesh.bvh->Walk(
      [&](const collision::BVH::Node* leaf) {
        for (const collision::BVH::Entry* entry : leaf->items) {
          if (entry->kind != collision::BVH::kEntryTriangle || entry->object == nullptr) continue;
          const auto& triangle = *static_cast<const collision::Triangle*>(entry->object);
          HitResult hit;
          if (!collision::IntersectCapsuleTriangle(&hit, local, triangle)) continue;
          AABB corners;
          for (int i = 0; i < 3; ++i) {
            const Vector3 corner = collision::TransformPoint(world, triangle.Vertex(i));
            corners.min = collision::MinPerElem(corners.min, corner);
            corners.max = collision::MaxPerElem(corners.max, corner);
          }
          *best = std::min(*best, QueryBoxEntry(corners, capsule.radius, from, dir));
          contact = true;
        }
        return true;
      },
      &localBox);
  return contact;
}

}  // namespace

void Scene::RayCast(const collision::Ray& ray, SceneRayCastCallback& callback) const {
  if ((ray.flags & 0x1u) != 0) {
    sceneBVH_.RayCast(ray, [&callback](const HitResult& hit) { callback.OnHit(OwnerActor(hit.collider), hit.collider, hit); });
  }
  if ((ray.flags & 0x6u) == 0) return;
  const ActorRay actorRay(ray);
  const AABB segment{collision::MinPerElem(ray.start, ray.end), collision::MaxPerElem(ray.start, ray.end)};
  const auto cast = [&](uint32_t index) {
    Actor* actor = collisionActors_[index];
    if (Collides(actor)) actor->RayCast(actorRay, callback);
  };
  if (actorIndex_.Query(segment, collision::BoundsGeneration(), cast)) return;
  for (Actor* actor : collisionActors_) {
    if (Collides(actor)) actor->RayCast(actorRay, callback);
  }
}

void Scene::GatherDynamicActorColliders(Array<Collider*>& out, const AABB* box) {
  auto near = [box](const Collider* collider) {
    return !IsDisabled(collider) && (box == nullptr || Overlap(collider->bounds, *box));
  };
  for (Actor* actor : collisionActors_) {
    if (!Collides(actor)) continue;
    Collider* main = actor->GetMainCollider();
    if (main != nullptr && !IsDisabled(main)) {
      if (near(main)) out.PushBack(main);
      for (Collider* extra : actor->GetExtraColliders()) {
        extra->parentCollider = main;
        if (near(extra)) out.PushBack(extra);
      }
    }
    for (Collider* collider : actor->GetModelColliders()) {
      if (near(collider)) out.PushBack(collider);
    }
  }
}

void Scene::GatherStaticActorColliders(Array<Collider*>& out, const AABB* box) {
  if (sceneBVH_.IsEmpty()) return;
  sceneBVH_.Walk(
      [&out, box](const collision::BVH::Node* leaf) {
        for (const collision::BVH::Entry* entry : leaf->items) {
          if (entry->kind != collision::BVH::kEntryCollider || entry->object == nullptr) continue;
          Collider* collider = static_cast<Collider*>(entry->object);
          if (box == nullptr || Overlap(collider->bounds, *box)) out.PushBack(collider);
        }
        return true;
      },
      box);
}

void Scene::GatherHitTestPairs(Collider* probe, Array<Collider*>& colliders, Array<HitTestPair>& pairs,
                               const AABB* box) {
  colliders.RemoveAll();
  colliders.Reserve(collisionActors_.GetCount());
  GatherDynamicActorColliders(colliders, box);
  GatherStaticActorColliders(colliders, box);
  pairs.RemoveAll();
  if (colliders.IsEmpty()) return;
  pairs.Reserve(colliders.GetCount());
  for (Collider* collider : colliders) {
    if (!scene_collision::MayMeet(probe, collider)) continue;
    HitTestPair pair;
    pair.first = probe;
    pair.second = collider;
    pairs.PushBack(pair);
  }
}

void Scene::HitTestImmediatelyInternal(Array<HitTestPair>& pairs, const ActorHitFunction& fn) {
  if (!fn) return;
  HitTestPairs(
      pairs,
      [&fn](Collider* a, Collider* b, const HitResult& hit, bool) {
        Actor* owner = OwnerActor(a);
        if (owner == nullptr) owner = OwnerActor(b);
        if (owner != nullptr) fn(owner, hit);
      },
      0, false);
}

void Scene::HitTestImmediately(Collider* probe, const AABB* box, const ActorHitFunction& fn) {
  if (probe == nullptr) return;
  GatherHitTestPairs(probe, queryColliders_, queryPairs_, box);
  HitTestImmediatelyInternal(queryPairs_, fn);
}

Vector3 Scene::SweepSphere(const Vector3& from, const Vector3& to, float radius, uint32_t mask, bool* hit,
                           uint32_t stepsPerRadius, const SweepFilter& filter, HitTestWork*, int32_t maxSteps) {
  bool stopped = false;
  if (hit != nullptr) *hit = false;
  // A sphere without size has no steps to take.
  if (!(radius > 0.0f)) return to;

  Transform sphereTransform;
  SphereCollider sphere;
  sphere.category = Collider::kCategoryActor;
  sphere.mask = mask;
  sphere.radius = radius;
  sphere.transform = &sphereTransform;
  Transform pathTransform;
  CapsuleCollider path(true);
  path.category = Collider::kCategoryActor;
  path.mask = mask;
  path.radius = radius;
  path.transform = &pathTransform;
  pathTransform.position = to;
  pathTransform.previousPosition = from;
  pathTransform.UpdateLocalMatrix();
  pathTransform.worldMatrix = pathTransform.localMatrix;
  path.Update();
  const AABB box = path.bounds;

  GatherHitTestPairs(&sphere, queryColliders_, queryPairs_, &box);
  if (queryPairs_.IsEmpty()) return to;

  const Vector3 back = from - to;
  const float distance = vmath::Length(back);
  const Vector3 backDir = distance > collision::kEpsilon ? back / distance : Vector3();
  const ActorHitFunction handler = [&](Actor*, const HitResult& contact) {
    if (contact.collider != nullptr && (contact.collider->flags & Collider::kFlagNoPush) != 0) return;
    const bool accepted = filter ? filter(contact.collider, contact) : vmath::Dot(contact.normal, backDir) > 0.0f;
    if (!accepted || contact.otherCollider != &sphere) return;
    sphere.SetPosition(sphereTransform.position + contact.normal * contact.depth);
    stopped = true;
  };
  // Without a path there is no direction to step back along: one test where the sphere stands.
  if (distance <= collision::kEpsilon) {
    PlaceAt(sphereTransform, from);
    sphere.Update();
    HitTestImmediatelyInternal(queryPairs_, handler);
    if (hit != nullptr) *hit = stopped;
    return from;
  }

  const Vector3 dir = -backDir;
  float best = distance;
  bool contact = false;
  for (Collider* collider : queryColliders_) {
    if (!scene_collision::MayMeet(&sphere, collider)) continue;
    if (collider->kind == Collider::kKindMesh) {
      contact = FirstMeshContact(*static_cast<const MeshCollider*>(collider), path.worldCapsule, box, from, dir,
                                 &best) ||
                contact;
      continue;
    }
    // The pair test's contact point may lie anywhere on the part of the collider the path
    // crosses, even its far side; the collider's bounds give where the sphere may first touch it.
    if (collision::HitTestColliders(nullptr, &path, collider, true)) {
      best = std::min(best, QueryBoxEntry(collider->bounds, radius, from, dir));
      contact = true;
    }
  }
  if (!contact) return to;

  // From a place touching nothing, with steps shorter than the radius, the first step that meets a
  // collider has its centre still outside it, so the push leads back out of the near face.
  const Vector3 start = from + dir * best;
  uint64_t steps = static_cast<uint64_t>(stepsPerRadius) *
                   static_cast<uint64_t>(std::ceil(vmath::Length(to - start) / radius));
  if (maxSteps >= 1 && static_cast<uint64_t>(maxSteps) < steps) steps = static_cast<uint64_t>(maxSteps);
  Vector3 p = start;
  for (uint64_t i = 1; i <= steps; ++i) {
    p = start + (to - start) * (static_cast<float>(i) / static_cast<float>(steps));
    PlaceAt(sphereTransform, p);
    sphere.Update();
    HitTestImmediatelyInternal(queryPairs_, handler);
    if (!stopped) continue;
    // The push measured along the path, never taking the result behind the start.
    const Vector3 push = sphereTransform.position - p;
    const float pushLength = vmath::Length(push);
    const float along = vmath::Length(p - start);
    float q = 0.0f;
    if (pushLength > collision::kEpsilon) {
      const float cosine = vmath::Dot(push / pushLength, backDir);
      if (cosine > collision::kEpsilon) {
        q = std::max(std::min(along, pushLength / cosine), 0.0f);
      } else if (cosine >= 0.0f) {
        q = along;  // a push across the path: its length along the path is unbounded
      }
    }
    if (hit != nullptr) *hit = true;
    return p + backDir * q;
  }
  return steps == 0 ? start : to;
}

}  // namespace vrx
