// Actors with colliders for the scene's collision pass and query tests: pushable spheres, static
// boxes (walls) and actors that record the hits the scene hands them.
#pragma once

#include <gtest/gtest.h>

#include "core/collision/collision_collider.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "platform/vectormath/vectormath.h"
#include "scene_fixture.h"

namespace scene_test {

inline constexpr uint32_t kGroup = 0x1;

template <typename T>
T* OwnedCollider(vrx::Actor* owner, uint32_t category) {
  auto* collider = new T();
  collider->category = category;
  collider->group = kGroup;
  collider->mask = kGroup;
  collider->ownerKind = vrx::Collider::kOwnerActor;
  collider->owner = owner;
  collider->transform = owner->GetTransform();
  return collider;
}

// Puts the actor at `position` (also its previous position) and brings its colliders there.
inline void Place(vrx::Actor* actor, const vmath::Vector3& position) {
  actor->GetTransform()->position = position;
  actor->GetTransform()->previousPosition = position;
  actor->Update(0.0f);
}

class CollisionSceneFixture : public ::testing::Test {
 protected:
  // An actor at `position` (also its previous position) with a sphere of radius 0.5.
  TestActor* AddSphereActor(const vmath::Vector3& position, uint32_t category = vrx::Collider::kCategoryActor) {
    auto* actor = new TestActor();
    actor->SetMainCollider(OwnedCollider<vrx::SphereCollider>(actor, category));
    Place(actor, position);
    scene_.AddActor(actor, vrx::kSceneAddNoNode);
    return actor;
  }

  // A static box actor centred at `center` with full edge lengths `size`.
  TestActor* AddWall(const vmath::Vector3& center, const vmath::Vector3& size) {
    auto* actor = new TestActor();
    auto* box = OwnedCollider<vrx::BoxCollider>(actor, vrx::Collider::kCategoryStatic);
    box->size = size;
    actor->SetMainCollider(box);
    Place(actor, center);
    scene_.AddActor(actor, vrx::kSceneAddNoNode);
    return actor;
  }

  vrx::Scene scene_;
};

}  // namespace scene_test
