#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/collision/collision_bounds_generation.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "platform/vectormath/vectormath.h"
#include "scene_collision_fixture.h"

namespace scene_actor_index_test {

namespace {

using scene_test::TestActor;
using vmath::Vector3;
using vrx::Collider;
using vrx::collision::HitResult;

struct Hit {
  vrx::Actor* actor;
  Collider* collider;
  float x, y, z;
  bool operator==(const Hit& other) const {
    return actor == other.actor && collider == other.collider && x == other.x && y == other.y && z == other.z;
  }
};

// Every hit in the order reported.
class HitList : public vrx::SceneRayCastCallback {
 public:
  void OnHit(vrx::Actor* actor, Collider* collider, const HitResult& hit) override {
    hits.push_back({actor, collider, hit.position.x, hit.position.y, hit.position.z});
  }
  std::vector<Hit> hits;
};

struct Case {
  uint32_t seed;
  uint32_t actors;
  uint32_t rays;
};

class SceneActorIndexTest : public scene_test::CollisionSceneFixture {
 protected:
  // Actors spread over a square as a crowd: spheres, capsules and boxes, some with an extra
  // collider beside them, some that do not collide or whose collider is disabled, a few with a
  // plane (which has no bounds to index) or a collider never placed.
  void AddCrowd(std::mt19937& random, uint32_t count) {
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_real_distribution<float> lift(0.0f, 2.0f);
    std::uniform_int_distribution<int> percent(0, 99);
    for (uint32_t i = 0; i < count; ++i) {
      auto* actor = new TestActor();
      const int shape = percent(random);
      Collider* main = nullptr;
      if (shape < 40) {
        main = scene_test::OwnedCollider<vrx::SphereCollider>(actor, Collider::kCategoryActor);
      } else if (shape < 80) {
        main = scene_test::OwnedCollider<vrx::CapsuleCollider>(actor, Collider::kCategoryActor);
      } else if (shape < 97) {
        main = scene_test::OwnedCollider<vrx::BoxCollider>(actor, Collider::kCategoryNoPush);
      } else {
        main = scene_test::OwnedCollider<vrx::PlaneCollider>(actor, Collider::kCategoryNoPush);
      }
      actor->SetMainCollider(main);
      if (percent(random) < 30) {
        auto* extra = scene_test::OwnedCollider<vrx::SphereCollider>(actor, Collider::kCategoryActor);
        extra->localMatrix = vmath::Matrix4::Translation(Vector3(1.5f, 0.5f, 0.0f));
        actor->AddExtraCollider(extra);
      }
      const int odd = percent(random);
      scene_test::Place(actor, Vector3(place(random), lift(random), place(random)));
      if (odd < 3) {
        // Never placed: no bounds, tested wherever the ray goes.
        auto* unplaced = scene_test::OwnedCollider<vrx::SphereCollider>(actor, Collider::kCategoryActor);
        unplaced->transform = nullptr;
        actor->AddExtraCollider(unplaced);
      } else if (odd < 8) {
        main->flags |= Collider::kFlagDisabled;
      }
      scene_.AddActor(actor, vrx::kSceneAddNoNode);
      if (odd >= 8 && odd < 12) actor->ChangeFlags(vrx::kActorNoCollide, 0);
    }
  }

  // Ground probes, short and long level rays and rays across the square.
  static std::vector<vrx::collision::Ray> Rays(std::mt19937& random, uint32_t count) {
    std::uniform_real_distribution<float> place(-24.0f, 24.0f);
    std::uniform_real_distribution<float> reach(-3.0f, 3.0f);
    std::uniform_int_distribution<int> kind(0, 3);
    std::vector<vrx::collision::Ray> rays;
    for (uint32_t i = 0; i < count; ++i) {
      const Vector3 start(place(random), 3.0f, place(random));
      Vector3 end = start;
      switch (kind(random)) {
        case 0: end.y = -1.0f; break;
        case 1: end = start + Vector3(reach(random), -2.0f, reach(random)); break;
        case 2: end = Vector3(place(random), 0.5f, place(random)); break;
        default: end = Vector3(start.x, 3.0f, start.z); break;  // a ray without length
      }
      rays.emplace_back(start, end, scene_test::kGroup, 0x6u);
    }
    return rays;
  }

  std::vector<std::vector<Hit>> CastAll(const std::vector<vrx::collision::Ray>& rays) {
    std::vector<std::vector<Hit>> all;
    for (const vrx::collision::Ray& ray : rays) {
      HitList list;
      scene_.RayCast(ray, list);
      all.push_back(list.hits);
    }
    return all;
  }
};

// The index's answers against testing every actor, over random crowds: the same hits in the
// same order.
TEST_F(SceneActorIndexTest, RayCastsReportWhatTestingEveryActorReports) {
  const Case cases[] = {{1, 0, 20}, {2, 1, 50}, {3, 10, 200}, {4, 60, 300}, {5, 150, 300}, {6, 300, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " actors " << c.actors);
    scene_.Cleanup();
    std::mt19937 random(c.seed);
    AddCrowd(random, c.actors);
    scene_.Update(0.0f);
    const std::vector<vrx::collision::Ray> rays = Rays(random, c.rays);
    ASSERT_TRUE(scene_.GetActorIndex().Holds(vrx::collision::BoundsGeneration()));
    const std::vector<std::vector<Hit>> indexed = CastAll(rays);
    // Any change of an actor collider makes the scene test every actor again.
    vrx::collision::NoteBoundsChange();
    ASSERT_FALSE(scene_.GetActorIndex().Holds(vrx::collision::BoundsGeneration()));
    const std::vector<std::vector<Hit>> everyActor = CastAll(rays);
    EXPECT_EQ(indexed, everyActor);
    size_t hits = 0;
    for (const std::vector<Hit>& list : indexed) hits += list.size();
    if (c.actors >= 60) {
      EXPECT_GT(hits, 0u);
    }
  }
}

// What happens to an actor after the collision pass built the index is seen by the next ray:
// a move, a new extra collider, a removal.
TEST_F(SceneActorIndexTest, ChangesAfterThePassAreSeenByTheNextRay) {
  TestActor* mover = AddSphereActor(Vector3(0.0f));
  TestActor* grower = AddSphereActor(Vector3(10.0f, 0.0f, 0.0f));
  TestActor* leaver = AddSphereActor(Vector3(-10.0f, 0.0f, 0.0f));
  scene_.Update(0.0f);
  const auto probe = [this](float x) {
    HitList list;
    scene_.RayCast(vrx::collision::Ray(Vector3(x, 3.0f, 0.0f), Vector3(x, -3.0f, 0.0f), scene_test::kGroup, 0x6u),
                   list);
    return list.hits.empty() ? nullptr : list.hits.front().actor;
  };
  EXPECT_EQ(probe(0.0f), mover);
  EXPECT_EQ(probe(5.0f), nullptr);

  scene_test::Place(mover, Vector3(5.0f, 0.0f, 0.0f));
  EXPECT_EQ(probe(5.0f), mover);
  EXPECT_EQ(probe(0.0f), nullptr);

  // Placed before the pass, held by the actor only after it.
  auto* extra = scene_test::OwnedCollider<vrx::SphereCollider>(grower, Collider::kCategoryActor);
  extra->localMatrix = vmath::Matrix4::Translation(Vector3(4.0f, 0.0f, 0.0f));
  extra->Update();
  scene_.Update(0.0f);
  EXPECT_EQ(probe(14.0f), nullptr);
  grower->AddExtraCollider(extra);
  EXPECT_EQ(probe(14.0f), grower);

  scene_.Update(0.0f);
  scene_.RemoveActor(leaver, false);
  EXPECT_EQ(probe(-10.0f), nullptr);
  delete leaver;
}

}  // namespace

}  // namespace scene_actor_index_test
