// The scene's per-frame collision pass and its static collision hierarchies.
#include <algorithm>
#include <cmath>

#include "core/collision/collision_bounds_generation.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_pair_tests.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_collision_util.h"
#include "core/scene/scene_grid.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/math/vrx_transform.h"

namespace vrx {

using collision::HitResult;
using scene_collision::IsMovingCategory;
using vmath::Vector3;

namespace {

// The finest sub-step length, the sub-step limit, and the margin of the swept bounds.
constexpr float kMinStepLength = 0.05f;
// At 0.05 a step, this limit is reached at 50 units of motion. Beyond that the steps grow instead:
// 100 units are covered in 1000 steps of 0.1.
constexpr uint32_t kMaxSubSteps = 1000;
constexpr float kSweptMargin = 0.1f;

// The collider must have a transform. The result is the frame's motion only until HitTest()
// rewinds the transforms, so whatever needs it runs before that.
Vector3 MotionOf(const Collider* collider) {
  return collider->transform->position - collider->transform->previousPosition;
}

// The world matrix is taken straight from the local one, so the position is a world position and
// no parent transform is applied. previousPosition is left to the caller.
void PlaceTransform(Transform& transform, const Vector3& position) {
  transform.position = position;
  transform.UpdateLocalMatrix();
  transform.worldMatrix = transform.localMatrix;
}

float SmallestExtent(const collision::AABB& box) {
  const Vector3 size = box.max - box.min;
  return std::min({size.x, size.y, size.z});
}

}  // namespace

Actor* scene_collision::OwnerActor(const Collider* collider) {
  return collider != nullptr && collider->ownerKind == Collider::kOwnerActor ? static_cast<Actor*>(collider->owner)
                                                                            : nullptr;
}

// The broad phase drops a pair whose effective owners are equal. A particle is therefore compared
// by the owner of its effect, not by the particle itself, while other colliders are compared by
// their own owner pointer.
const void* scene_collision::EffectiveOwner(const Collider* collider) {
  if (collider->ownerKind == Collider::kOwnerParticle) {
    return vfx::GetParticleEffectOwner(static_cast<const vfx::Particle*>(collider->owner));
  }
  return collider->owner;
}

// kActorNoCollide wins over kActorCollide when both are set.
bool scene_collision::Collides(const Actor* actor) {
  const uint32_t flags = actor->GetFlags();
  return actor->GetHidden() == 0 && (flags & kActorCollide) != 0 && (flags & kActorNoCollide) == 0;
}

void Scene::CollectStaticActorColliders(collision::BVH& bvh) {
  for (Actor* actor : actors_) {
    // Only actors with grid index -1 are collected here; loaded grids add hierarchies of their own
    // in RebuildSceneBVH().
    if (actor->GetGridIndex() == -1) actor->CollectStaticColliders(bvh);
  }
  for (Scene* child : childScenes_) child->CollectStaticActorColliders(bvh);
}

// The actor hierarchy has to be complete before RebuildSceneBVH(), which tests whether it is empty
// and enters it as one node of the scene's hierarchy.
void Scene::BuildBVH() {
  actorColliderBVH_.Clear();
  CollectStaticActorColliders(actorColliderBVH_);
  actorColliderBVH_.Build();
  RebuildSceneBVH();
}

// Builds a hierarchy of hierarchies: one entry for the static actors and one for each loaded grid
// that has colliders. Grids that are not loaded are passed over, so a change of a grid's state
// shows here only after another call.
void Scene::RebuildSceneBVH() {
  sceneBVH_.Clear();
  if (!actorColliderBVH_.IsEmpty()) sceneBVH_.AddEntry(&actorColliderBVH_, collision::BVH::kEntryBVH);
  for (SceneGrid* grid : grids_) {
    if (grid->GetState() != kSceneGridLoaded) continue;
    // A dirty grid is rebuilt first, so that the emptiness test and the entry below see its
    // present colliders.
    if (grid->IsBVHDirty()) grid->BuildBVH();
    if (!grid->GetBVH().IsEmpty()) {
      sceneBVH_.AddEntry(const_cast<collision::BVH*>(&grid->GetBVH()), collision::BVH::kEntryBVH);
    }
  }
  sceneBVH_.Build();
}

// Fills the list whose indices the broad phase works with. A main collider is placed before its
// extras, an order the stepping in HitTest() relies on, and a missing or disabled main collider
// leaves its extras out as well. Model colliders are taken independently of it.
void Scene::CollectFrameColliders() {
  frameColliders_.RemoveAll();
  frameColliders_.Reserve(collisionActors_.GetCount());
  for (Actor* actor : collisionActors_) {
    if (!scene_collision::Collides(actor)) continue;
    Collider* main = actor->GetMainCollider();
    if (main != nullptr && !scene_collision::IsDisabled(main)) {
      frameColliders_.PushBack(main);
      for (Collider* extra : actor->GetExtraColliders()) {
        // Marks the extra as sharing the main collider's transform, so that the sub-steps move
        // that transform once and not once per collider.
        extra->parentCollider = main;
        if (!scene_collision::IsDisabled(extra)) frameColliders_.PushBack(extra);
      }
    }
    for (Collider* collider : actor->GetModelColliders()) {
      if (!scene_collision::IsDisabled(collider)) frameColliders_.PushBack(collider);
    }
  }
  if (vfx::Manager* effects = vfx::Manager::GetInstance()) {
    effects->GatherParticleColliders(frameColliders_);
  }
}

// Turns the index pairs back into colliders, so frameColliders_ must not change between the search
// and this loop. The pairs are made anew each frame, and their hit counts and settled flags last
// for one pass.
void Scene::BuildFramePairs() {
  framePairs_.RemoveAll();
  const Array<uint64_t>& found = broadPhase_.FindPairs(frameColliders_);
  framePairs_.Reserve(found.GetCount());
  for (const uint64_t key : found) {
    HitTestPair pair;
    pair.first = frameColliders_[SceneBroadPhase::First(key)];
    pair.second = frameColliders_[SceneBroadPhase::Second(key)];
    framePairs_.PushBack(pair);
  }
}

// Sub-step lengths: 0.05 at the finest; a collider moving more than one unit whose path a probe
// sweep finds clear of other actors' colliders takes about ten steps of at most one unit.
void Scene::PlanSubSteps() {
  for (Collider* collider : frameColliders_) {
    // A zero normal means "no contact yet this frame" to AdjustContact(), which records the first
    // contact in its place.
    collider->contactNormal = Vector3();
    const bool sweeps = IsMovingCategory(collider) && (collider->flags & Collider::kFlagNeverPushed) == 0 &&
                        collider->transform != nullptr;
    const Vector3 motion = sweeps ? MotionOf(collider) : Vector3();
    const float length = sweeps ? vmath::Length(motion) : 0.0f;
    if (length > 0.0f) {
      // A motion shorter than 0.05 is one step. A motion of 0.12 makes ceil(2.4) = 3 steps of
      // 0.04.
      float step = std::min(kMinStepLength, length);
      if (length > 1.0f) {
        const Transform& transform = *collider->transform;
        // Half the diagonal of the bounds, so the probe sphere encloses the whole box whichever
        // way it moves.
        const float radius = 0.5f * vmath::Length(collider->bounds.max - collider->bounds.min);
        // Only obstacles of other actors: a collider is never stopped by its own actor.
        const SweepFilter filter = [collider](Collider* obstacle, const HitResult&) {
          return obstacle->ownerKind == Collider::kOwnerActor && obstacle->owner != collider->owner;
        };
        bool hit = false;
        SweepSphere(transform.previousPosition, transform.position, radius, collider->mask, &hit, 2, filter, nullptr,
                    0);
        if (!hit) {
          // With a clear path, a motion of 5 takes 10 steps of 0.5 instead of 100 of 0.05, and a
          // motion of 30 is held to one unit a step, making 30 steps.
          float wanted = length / 10.0f;
          const Actor* actor = scene_collision::OwnerActor(collider);
          // A main collider with extras also steps by at most a third of its smallest extent: with
          // an extent of 0.75, a motion of 5 takes 20 steps of 0.25.
          if (collider->parentCollider == nullptr && actor != nullptr && !actor->GetExtraColliders().IsEmpty()) {
            wanted = std::min(wanted, SmallestExtent(collider->bounds) / 3.0f);
          }
          step = std::max(kMinStepLength, std::min(wanted, 1.0f));
        }
      }
      const uint32_t steps = static_cast<uint32_t>(std::min(std::ceil(length / step), static_cast<float>(kMaxSubSteps)));
      // Divided by the rounded-up count, so that the steps add up to the whole motion.
      collider->stepDelta = motion / static_cast<float>(steps);
      collider->stepCount = steps;
      // Negative marks are read by the static test in HitTest(): -1 keeps a mover tested every
      // round until a contact stamps it, and -2 has a still collider tested in round 0 only,
      // unless a contact stamps it.
      collider->lastStep = -1;
    } else {
      collider->stepDelta = Vector3();
      collider->stepCount = 0;
      collider->lastStep = -2;
    }
    if (collider->transform != nullptr) collider->savedPosition = collider->transform->previousPosition;
  }
}

// Runs the pass: gather the colliders, pair them, plan their steps, rewind the movers to where the
// frame began, then alternate testing and stepping. Pairing and planning both come before the
// rewind because they need the frame's motion, which the rewind erases.
void Scene::HitTest() {
  // Particle colliders may be used only while the effect manager's mutex is held, so it is held
  // for the whole pass; hit handlers must not take it.
  vfx::Manager* effects = vfx::Manager::GetInstance();
  if (effects != nullptr) effects->GetMutex().Lock();
  CollectFrameColliders();
  for (Collider* collider : frameColliders_) {
    if (!IsMovingCategory(collider) || (collider->flags & Collider::kFlagNeverPushed) != 0 ||
        collider->transform == nullptr) {
      continue;
    }
    // The bounds are those at the end of the motion, so growing them by its length on every side
    // also covers the start. A motion of 2 grows them by 2.1.
    const float grow = vmath::Length(MotionOf(collider)) + kSweptMargin;
    collider->sweptBounds.min = collider->bounds.min - Vector3(grow);
    collider->sweptBounds.max = collider->bounds.max + Vector3(grow);
  }
  BuildFramePairs();
  PlanSubSteps();

  uint32_t subSteps = 1;
  for (Collider* collider : frameColliders_) {
    subSteps = std::max(subSteps, collider->stepCount);
    if (collider->stepCount == 0 || collider->transform == nullptr) continue;
    // Back to the start of the frame; the sub-steps below carry the collider forward again from
    // here.
    PlaceTransform(*collider->transform, collider->transform->previousPosition);
    if (IsMovingCategory(collider)) collider->Update();
  }
  for (Collider* collider : frameColliders_) {
    if (IsMovingCategory(collider) && (collider->flags & Collider::kFlagNeverPushed) == 0 &&
        collider->transform != nullptr) {
      collider->transform->previousPosition = collider->transform->position;
    }
  }

  const PairHitFunction pairHit = [this](Collider* a, Collider* b, const HitResult& hit, bool first) {
    OnColliderPairHit(a, b, hit, first);
  };
  const collision::BVH::HitFunction bvhHit = [this](Collider* collider, const HitResult& hit, int step) {
    OnColliderBVHHit(collider, hit, step);
  };
  // Each round tests first and steps afterwards, so two rounds are left to test the final
  // positions and settle the last pushes. With 3 sub-steps, rounds 0 to 2 end in a move and rounds
  // 3 and 4 only test.
  for (int32_t i = 0; i < static_cast<int32_t>(subSteps) + 2; ++i) {
    // The pairs go before the static hierarchy because a pair hit stamps lastStep with this round,
    // which makes the collider due for the static test below.
    HitTestPairs(framePairs_, pairHit, i, true);
    if (!sceneBVH_.IsEmpty()) {
      for (Collider* collider : frameColliders_) {
        if (collider->category == Collider::kCategoryStatic) continue;
        if (collider->stepCount != 0 || collider->lastStep == i || collider->lastStep == -1 ||
            (collider->lastStep == -2 && i == 0)) {
          // Passing i + 1 makes a hit stamp a moving collider for the next round, so it is tested
          // again after being pushed even when it has no steps left.
          sceneBVH_.HitTest(0, bvhHit, collider, i + 1);
        }
      }
    }
    for (Collider* collider : frameColliders_) {
      if (collider->stepCount == 0) continue;
      --collider->stepCount;
      Transform* transform = collider->transform;
      if (transform == nullptr) continue;
      if (collider->parentCollider != nullptr) {
        // The transform is shared with the main collider, which moves it.
        collider->savedPosition = collider->parentCollider->savedPosition;
      } else {
        // Keeps the place before this step, pushes included; AdjustContact() uses it as the way
        // back out of a corner.
        collider->savedPosition = transform->position;
        transform->previousPosition = transform->position + collider->stepDelta;
        PlaceTransform(*transform, transform->previousPosition);
      }
      if (IsMovingCategory(collider)) collider->Update();
    }
  }
  // The colliders stand where the frame leaves them: ray casts from now on ask the index.
  actorIndex_.Build(collisionActors_, collision::BoundsGeneration());
  // The lock is taken and released by hand, so a return added anywhere above would have to release
  // it too.
  if (effects != nullptr) effects->GetMutex().Unlock();
}

// Marks all overlaps before testing any shape, so pushes made by the callback do not change which
// pairs are tested this round. With `dynamic`, a pair found apart with no steps left on either
// side is settled and skipped in later rounds.
void Scene::HitTestPairs(Array<HitTestPair>& pairs, const PairHitFunction& fn, int32_t step, bool dynamic) {
  bool any = false;
  for (HitTestPair& pair : pairs) {
    if (dynamic && (pair.flags & HitTestPair::kSettled) != 0) continue;
    if (scene_collision::Overlap(pair.first->bounds, pair.second->bounds)) {
      pair.flags |= HitTestPair::kOverlap;
      any = true;
    } else {
      pair.flags &= ~HitTestPair::kOverlap;
      if (dynamic && pair.first->stepCount == 0 && pair.second->stepCount == 0) pair.flags |= HitTestPair::kSettled;
    }
  }
  if (!any) return;
  for (HitTestPair& pair : pairs) {
    if ((pair.flags & HitTestPair::kOverlap) == 0) continue;
    HitResult hit;
    if (!collision::HitTestColliders(&hit, pair.first, pair.second, false)) continue;
    // The callback's last argument is true only for the pair's first hit.
    if (fn) fn(pair.first, pair.second, hit, pair.hitCount == 0);
    ++pair.hitCount;
    if (dynamic) {
      pair.first->lastStep = step;
      pair.second->lastStep = step;
    }
  }
}

void Scene::OnColliderBVHHit(Collider* collider, const HitResult& hit, int32_t step) {
  if (IsMovingCategory(collider)) collider->lastStep = step;
  // Contacts with the static hierarchy have no pair to count hits in, so they are never reported
  // as first.
  OnColliderPairHit(collider, hit.collider, hit, false);
}

// Works on a copy of the hit, corrected before any handler sees it. The colliders are exchanged
// when the hit is marked swapped, then the two owner kinds choose the handler; a combination not
// listed is ignored.
void Scene::OnColliderPairHit(Collider* a, Collider* b, const HitResult& hit, bool first) {
  HitResult adjusted = hit;
  AdjustContact(adjusted);
  if (adjusted.swapped) std::swap(a, b);
  const uint32_t kindA = a->ownerKind;
  const uint32_t kindB = b->ownerKind;
  if (kindA == Collider::kOwnerActor && kindB == Collider::kOwnerActor) {
    OnActorHit(static_cast<Actor*>(a->owner), static_cast<Actor*>(b->owner), adjusted, first);
  } else if (kindA == Collider::kOwnerActor && kindB == Collider::kOwnerParticle) {
    OnParticleHit(static_cast<Actor*>(a->owner), static_cast<vfx::Particle*>(b->owner), adjusted, first);
  } else if (kindA == Collider::kOwnerParticle && kindB == Collider::kOwnerActor) {
    OnParticleHit(static_cast<Actor*>(b->owner), static_cast<vfx::Particle*>(a->owner), adjusted, first);
  } else if (kindA == Collider::kOwnerParticle && kindB == Collider::kOwnerParticle) {
    OnParticlePairHit(static_cast<vfx::Particle*>(a->owner), static_cast<vfx::Particle*>(b->owner), adjusted, first);
  }
}

// Moves only the hit's otherCollider, along the normal by the depth: a depth of 0.2 with normal
// (0, 1, 0) lifts it by 0.2. A kFlagNoPush on the other side leaves the contact without a push.
void Scene::OnActorHit(Actor*, Actor*, const HitResult& hit, bool) {
  Collider* pushed = hit.otherCollider;
  if (pushed == nullptr || pushed->transform == nullptr || !IsMovingCategory(pushed) ||
      (pushed->flags & Collider::kFlagNeverPushed) != 0) {
    return;
  }
  if (hit.collider != nullptr && (hit.collider->flags & Collider::kFlagNoPush) != 0) return;
  pushed->SetPosition(pushed->transform->position + hit.normal * hit.depth);
}

void Scene::OnParticleHit(Actor*, vfx::Particle* particle, const HitResult& hit, bool) {
  vfx::Particle::FireEndEvents(particle, &hit);
}

void Scene::OnParticlePairHit(vfx::Particle* a, vfx::Particle* b, const HitResult& hit, bool) {
  vfx::Particle::FireEndEvents(a, &hit);
  vfx::Particle::FireEndEvents(b, &hit);
}

// Softens contacts between movers and keeps a collider from being pushed back and forth between
// two surfaces of a corner. The first contact of the frame is only recorded; a later one is
// compared with it, and its normal and depth may be turned towards the position before the step.
void Scene::AdjustContact(HitResult& hit) {
  Collider* pushed = hit.otherCollider;
  const Collider* obstacle = hit.collider;
  if (pushed == nullptr || pushed->transform == nullptr || !IsMovingCategory(pushed)) return;
  if (obstacle != nullptr && IsMovingCategory(obstacle)) {
    // Between two movers one hit pushes by at most an eighth of the smallest extent, 0.1 for a box
    // 0.8 wide.
    hit.depth = std::min(hit.depth, 0.125f * SmallestExtent(pushed->bounds));
  }
  if (vmath::LengthSqr(pushed->contactNormal) == 0.0f) {
    pushed->contactPosition = hit.position;
    pushed->contactNormal = hit.normal;
    pushed->contactNormal2 = hit.contactNormal;
    return;
  }
  const float facing = vmath::Dot(hit.normal, pushed->contactNormal);
  if (facing >= 0.999f) return;  // the same surface
  const Vector3 away = hit.position - pushed->contactPosition;
  const float awayLength = vmath::Length(away);
  // Goes on only when the new normal points back towards the first contact, as in an inside
  // corner. Coinciding contact points give no direction and would divide by zero.
  if (awayLength == 0.0f || vmath::Dot(away / awayLength, hit.normal) >= 0.0f) return;
  float g = -1.0f;
  const float stepLength = vmath::Length(pushed->stepDelta);
  if (stepLength != 0.0f) {
    const Vector3 half = vmath::Slerp(0.5f, pushed->contactNormal, hit.normal);
    const float halfLength = vmath::Length(half);
    // Opposite normals have no half-way direction: the corner is then taken as head-on.
    g = halfLength > collision::kEpsilon ? vmath::Dot(half / halfLength, pushed->stepDelta / stepLength) : -1.0f;
    // The collider is already moving out of the corner, so the plain push is enough.
    if (g >= 0.0f) return;
  }
  const float s = -g;
  const float k = std::min(std::max(-facing, 0.0f), 1.0f);
  const float a = (1.0f - k) * (1.0f - k) * (1.0f - k);
  // The weight of the way back, from above 0 to 1. At a right angle (facing 0) it equals s; for
  // opposite walls (facing -1) it is 1 whatever s is; with k = 0.5 and s = 0.5 it is 0.875 * 0.5 +
  // 0.5 = 0.9375.
  const float e = (1.0f - a) * (1.0f - s) + s;
  const Vector3 back = pushed->savedPosition - pushed->transform->position;
  const float backLength = vmath::Length(back);
  const Vector3 direction = backLength > 0.0f ? back / backLength : Vector3(0.0f, 0.0f, 1.0f);
  // Blends the depth towards the distance back: depth 0.1, distance 0.5 and e = 0.5 give 0.3. At e
  // = 1 the push leads exactly to savedPosition.
  hit.depth += (backLength - hit.depth) * e;
  const Vector3 bent = vmath::Slerp(e, hit.normal, direction);
  const float bentLength = vmath::Length(bent);
  // A blend too short to normalize falls back to the way back itself.
  hit.normal = bentLength > collision::kEpsilon ? bent / bentLength : direction;
}

}  // namespace vrx
