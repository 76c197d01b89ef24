#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/scene/scene_broad_phase.h"
#include "core/scene/scene_collision_util.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace scene_broad_phase_test {

namespace {

using vmath::Vector3;
using vrx::Collider;

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The pairs in which the collision pass can find a hit, testing every pair in order: swept movers
// apart by their swept bounds, and two colliders that stand still through the pass apart by their
// bounds, never meet.
Pairs BruteForcePairs(const vrx::Array<Collider*>& colliders) {
  Pairs pairs;
  const uint32_t count = static_cast<uint32_t>(colliders.GetCount());
  for (uint32_t i = 0; i < count; ++i) {
    const Collider* a = colliders[i];
    for (uint32_t j = i + 1; j < count; ++j) {
      const Collider* b = colliders[j];
      if (!vrx::scene_collision::MayMeet(a, b) || a->owner == b->owner) continue;
      const bool aSwept = vrx::scene_collision::IsMovingCategory(a) && (a->flags & Collider::kFlagNeverPushed) == 0;
      const bool bSwept = vrx::scene_collision::IsMovingCategory(b) && (b->flags & Collider::kFlagNeverPushed) == 0;
      if (aSwept && bSwept && !vrx::scene_collision::Overlap(a->sweptBounds, b->sweptBounds)) continue;
      if (!aSwept && !bSwept && !vrx::scene_collision::Overlap(a->bounds, b->bounds)) continue;
      pairs.emplace_back(i, j);
    }
  }
  return pairs;
}

Pairs BroadPhasePairs(vrx::SceneBroadPhase& phase, const vrx::Array<Collider*>& colliders) {
  Pairs pairs;
  for (const uint64_t key : phase.FindPairs(colliders)) {
    pairs.emplace_back(vrx::SceneBroadPhase::First(key), vrx::SceneBroadPhase::Second(key));
  }
  return pairs;
}

// How the random colliders lie: spread over a square as a crowd on a map, strung along one line
// (every box shares the sweep's first axis), or on whole metres so that many boxes just touch.
enum class Layout { kSquare, kLine, kTouching };

struct Case {
  uint32_t seed;
  uint32_t count;
  Layout layout;
  // The share of colliders made movers; the rest take a random category.
  int moverPercent = 70;
  // Groups and masks are drawn up to this; below 7 there are no keep-inside volumes either, so
  // that few kinds of collider are swept kind against kind.
  uint32_t maxBits = 7;
  // The share of colliders made alike (no-push, one group and mask), as the particles of one
  // effect; the few others then make small runs that are tested each with each.
  int crowdPercent = 0;
};

// Colliders of every category, with shared owners, random groups and masks, some never pushed
// or keep-inside, a few with empty or NaN swept bounds or bounds.
struct RandomScene {
  explicit RandomScene(const Case& c) : random(c.seed) {
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<uint32_t> category(0, 2);
    std::uniform_int_distribution<uint32_t> bits(0, c.maxBits);
    std::uniform_int_distribution<size_t> owner(0, kOwners - 1);
    std::uniform_real_distribution<float> place(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.1f, 2.0f);
    std::uniform_int_distribution<int> metre(-6, 6);
    std::uniform_int_distribution<int> metres(0, 2);
    for (uint32_t i = 0; i < c.count; ++i) {
      auto collider = std::make_unique<vrx::SphereCollider>();
      // Mostly movers, as on a crowded map, or mostly colliders standing still, as particles.
      collider->category = percent(random) < c.moverPercent ? Collider::kCategoryActor : category(random);
      collider->group = bits(random);
      collider->mask = bits(random);
      if (percent(random) < 10) collider->flags |= Collider::kFlagNeverPushed;
      if (percent(random) < 5 && c.maxBits == 7) collider->flags |= Collider::kFlagKeepInside;
      if (percent(random) < c.crowdPercent) {
        collider->category = Collider::kCategoryNoPush;
        collider->group = 0;
        collider->mask = 0x7;
        collider->flags = 0;
      }
      collider->ownerKind = Collider::kOwnerActor;
      collider->owner = &owners[owner(random)];
      Vector3 low;
      Vector3 high;
      if (c.layout == Layout::kTouching) {
        low = Vector3(static_cast<float>(metre(random)), 0.0f, static_cast<float>(metre(random)));
        high = low + Vector3(static_cast<float>(metres(random)), 1.0f, static_cast<float>(metres(random)));
      } else {
        const Vector3 centre(c.layout == Layout::kLine ? 0.0f : place(random), size(random), place(random));
        const Vector3 half(size(random), size(random), size(random));
        low = centre - half;
        high = centre + half;
      }
      collider->sweptBounds = vrx::collision::AABB{low, high};
      collider->bounds = collider->sweptBounds;
      const int odd = percent(random);
      if (odd < 3) collider->sweptBounds = vrx::collision::AABB();
      if (odd == 3) collider->sweptBounds.max.y = std::numeric_limits<float>::quiet_NaN();
      if (odd == 4 || odd == 5) collider->bounds = vrx::collision::AABB();
      if (odd == 6) collider->bounds.min.z = std::numeric_limits<float>::quiet_NaN();
      colliders.PushBack(collider.get());
      held.push_back(std::move(collider));
    }
  }

  std::mt19937 random;
  static constexpr size_t kOwners = 24;
  int owners[kOwners] = {};
  std::vector<std::unique_ptr<Collider>> held;
  vrx::Array<Collider*> colliders;
};

TEST(SceneBroadPhaseTest, FindsThePairsOfTestingEveryPairInTheSameOrder) {
  const Case cases[] = {
      {1, 0, Layout::kSquare},     {2, 1, Layout::kSquare},    {3, 2, Layout::kTouching},
      {4, 40, Layout::kSquare},    {5, 150, Layout::kSquare},  {6, 300, Layout::kSquare},
      {7, 120, Layout::kLine},     {8, 250, Layout::kLine},    {9, 80, Layout::kTouching},
      {10, 260, Layout::kTouching}, {2026, 200, Layout::kSquare}, {77, 300, Layout::kTouching},
      {13, 150, Layout::kTouching, 5}, {14, 200, Layout::kLine, 10}, {15, 90, Layout::kSquare, 0},
      {16, 150, Layout::kTouching, 70, 1}, {17, 200, Layout::kLine, 10, 1}, {18, 120, Layout::kTouching, 0, 1},
      {19, 250, Layout::kSquare, 30, 2},
      {20, 40, Layout::kSquare, 0, 7, 90}, {21, 120, Layout::kTouching, 0, 3, 95},
      {22, 200, Layout::kLine, 30, 2, 80}, {23, 60, Layout::kTouching, 70, 1, 60},
  };
  // One broad phase for every case, as the scene keeps one from frame to frame.
  vrx::SceneBroadPhase phase;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " count " << c.count);
    RandomScene scene(c);
    const Pairs expected = BruteForcePairs(scene.colliders);
    EXPECT_EQ(BroadPhasePairs(phase, scene.colliders), expected);
    if (c.count >= 40) {
      EXPECT_FALSE(expected.empty());
    }
  }
}

// Groups and masks over all 32 bits, on more colliders than one word of bits holds.
TEST(SceneBroadPhaseTest, GroupAndMaskBitsAnywhereInTheWordFindTheSamePairs) {
  vrx::SceneBroadPhase phase;
  for (const Case& c : {Case{11, 130, Layout::kSquare}, Case{12, 70, Layout::kTouching}}) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed);
    RandomScene scene(c);
    for (uint64_t i = 0; i < scene.colliders.GetCount(); ++i) {
      Collider* collider = scene.colliders[i];
      collider->group <<= i % 30;
      collider->mask <<= (i * 7) % 30;
    }
    const Pairs expected = BruteForcePairs(scene.colliders);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(BroadPhasePairs(phase, scene.colliders), expected);
  }
}

// A mover far from every other mover is paired with none of them, but a never-pushed or
// no-push collider meets every mover it may, however far; two such colliders meet only when their
// bounds touch.
TEST(SceneBroadPhaseTest, FarMoversMeetOnlyTheCollidersPairedWhateverTheDistance) {
  int owners[4] = {};
  vrx::SphereCollider colliders[4];
  const float places[4] = {0.0f, 100.0f, -100.0f, 200.0f};
  for (int i = 0; i < 4; ++i) {
    colliders[i].group = 1;
    colliders[i].mask = 1;
    colliders[i].owner = &owners[i];
    colliders[i].sweptBounds = {Vector3(places[i]), Vector3(places[i] + 1.0f)};
    colliders[i].bounds = colliders[i].sweptBounds;
  }
  colliders[2].flags |= Collider::kFlagNeverPushed;
  colliders[3].category = Collider::kCategoryNoPush;
  vrx::Array<Collider*> list;
  for (Collider& collider : colliders) list.PushBack(&collider);
  vrx::SceneBroadPhase phase;
  EXPECT_EQ(BroadPhasePairs(phase, list), (Pairs{{0, 2}, {0, 3}, {1, 2}, {1, 3}}));

  // Brought next to the never-pushed one, the no-push collider meets it too.
  colliders[3].bounds = {Vector3(-99.0f), Vector3(-98.0f)};
  EXPECT_EQ(BroadPhasePairs(phase, list), (Pairs{{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
}

}  // namespace

}  // namespace scene_broad_phase_test
