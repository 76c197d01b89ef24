// Ray filters and the nearest-hit ray-cast callback.
#include "core/collision/collision_ray.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "core/collision/collision_collider.h"
#include "vrx/core/collision/collision_test_shapes.h"

namespace collision_test {
namespace {

using vrx::Collider;
using vrx::SceneRayCastCallbackGeneral;
using vrx::SphereCollider;
using vrx::collision::Ray;

// A collider is seen when it is not disabled, its group shares a bit with the mask, and the ray
// flags contain the bit numbered by its category. The number wraps at 32, so category 33 tests bit
// 33 - 32 = 1, the value 0x2.
TEST(CollisionRay, FilterHonoursDisabledCategoriesAndMasks) {
  SphereCollider collider;
  // Bits 1 and 2 are set, so masks 0x2 and 0x4 match while 0x1 does not.
  collider.group = 0x6;
  const struct {
    const char* name;
    uint32_t colliderFlags;
    uint32_t category;
    uint32_t mask;
    uint32_t rayFlags;
    bool seen;
  } cases[] = {
      {"actor with flag 2", 0, 1, 0x2, 0x2, true},
      {"disabled", Collider::kFlagDisabled, 1, ~0u, ~0u, false},
      {"mask misses group", 0, 1, 0x1, ~0u, false},
      {"category 2 under flags 1", 0, 2, ~0u, 0x1, false},
      {"category 2 under flags 4", 0, 2, ~0u, 0x4, true},
      {"static under flags 1", 0, 0, 0x4, 0x1, true},
      {"category 33 is bit 1", 0, 33, ~0u, 0x2, true},
      {"category 33 not bit 0", 0, 33, ~0u, 0x1, false},
  };
  for (const auto& c : cases) {
    collider.flags = c.colliderFlags;
    collider.category = c.category;
    const Ray ray(Vector3(0.0f), Vector3(1.0f), c.mask, c.rayFlags);
    EXPECT_EQ(ray.Filter(&collider), c.seen) << c.name;
  }
}

// A ray type of game code that sees only one collider.
class OnlyRay : public Ray {
 public:
  explicit OnlyRay(const Collider* only) : only_(only) {}
  // Identity alone decides here; the disabled flag, group and category are not consulted.
  bool Filter(const Collider* collider) const override { return collider == only_; }

 private:
  // Not owned: the pointer is just compared, never followed.
  const Collider* only_;
};

TEST(CollisionRay, DerivedFiltersReplaceTheDefault) {
  SphereCollider a;
  SphereCollider b;
  const OnlyRay ray(&a);
  // Calling through the base type checks that Filter is dispatched virtually, as it is for code
  // that knows just Ray.
  const Ray& base = ray;
  EXPECT_TRUE(base.Filter(&a));
  EXPECT_FALSE(base.Filter(&b));
}

TEST(CollisionRayCallback, KeepsTheNearestAndTheFirstOfEqualDistances) {
  const Vector3 origin(0.0f);
  SceneRayCastCallbackGeneral callback(origin);
  EXPECT_FALSE(callback.hit);
  EXPECT_EQ(callback.bestDistance, FLT_MAX);
  EXPECT_EQ(callback.actor, nullptr);

  // The addresses serve as three distinct actor identities, which the test compares but does not
  // read through.
  int actors[3];
  auto* first = reinterpret_cast<vrx::Actor*>(&actors[0]);
  auto* second = reinterpret_cast<vrx::Actor*>(&actors[1]);
  auto* third = reinterpret_cast<vrx::Actor*>(&actors[2]);
  SphereCollider colliders[3];
  HitResult hit;
  hit.position = Vector3(0.0f, 3.0f, 4.0f);
  hit.collider = &colliders[0];
  callback.OnHit(first, &colliders[0], hit);
  // The first hit is at sqrt(9 + 16) = 5 from the origin, the same as this one, so replacing needs
  // a strictly smaller distance.
  hit.position = Vector3(5.0f, 0.0f, 0.0f);  // as far: the first stays
  hit.collider = &colliders[1];
  callback.OnHit(second, &colliders[1], hit);
  EXPECT_TRUE(callback.hit);
  EXPECT_EQ(callback.actor, first);
  // The test has since changed hit, so this also requires the callback to hold its own copy.
  EXPECT_EQ(callback.result.collider, &colliders[0]);
  EXPECT_FLOAT_EQ(callback.bestDistance, 5.0f);

  hit.position = Vector3(0.0f, 0.0f, 2.0f);
  hit.normal = Vector3::ZAxis();
  hit.collider = &colliders[2];
  callback.OnHit(third, &colliders[2], hit);
  // A nearer hit must replace actor, result and distance together, or they would describe
  // different hits.
  EXPECT_EQ(callback.actor, third);
  EXPECT_EQ(callback.result.collider, &colliders[2]);
  EXPECT_TRUE(test::Near(callback.result.normal, Vector3::ZAxis()));
  EXPECT_FLOAT_EQ(callback.bestDistance, 2.0f);
}

}  // namespace
}  // namespace collision_test
