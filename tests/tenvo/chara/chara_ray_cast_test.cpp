// The charas' hit filters, fed hits directly in the order a scene cast would report them: the
// slope range, the first of equal distances, the attack line's pass-through walls, the ground
// classes and the stand test's margin, and the ignored actor for all four.
#include <gtest/gtest.h>

#include <memory>

#include "chara/motion/chara_ray_cast.h"
#include "core/collision/collision_collider.h"
#include "core/scene/scene_actor.h"

namespace chara_ray_cast_test {
namespace {

using tenvo::chara::CheckCanStandRayCastCallback;
using tenvo::chara::RayCastCallback;
using tenvo::chara::RayCastCallbackCheckAttack;
using tenvo::chara::RayCastCallbackGround;

// Every hit in these tests lies straight below this point, so a surface at distance d has height
// 10 - d.
const vmath::Vector3 kStart(0.0f, 10.0f, 0.0f);

// The hit points at the collider by raw pointer. Moving a Surface hands over the heap object
// without changing its address, so that pointer stays valid, but the Surface must outlive each use
// of what a filter kept from it.
struct Surface {
  std::unique_ptr<vrx::BoxCollider> collider = std::make_unique<vrx::BoxCollider>();
  vrx::collision::HitResult hit{};
};

// A collider of the group hit straight below the start at distance d, with the normal height.
Surface MakeSurface(uint32_t group, float d, float normalY = 1.0f, vrx::Actor* owner = nullptr, uint32_t flags = 0) {
  Surface surface;
  surface.collider->group = group;
  surface.collider->flags = flags;
  // Both fields are set together, since the kind says what the owner pointer refers to.
  if (owner != nullptr) {
    surface.collider->ownerKind = vrx::Collider::kOwnerActor;
    surface.collider->owner = owner;
  }
  // No distance is written into the hit, only a position: d = 3 gives a height of 7.
  surface.hit.position = kStart - vmath::Vector3(0.0f, d, 0.0f);
  // The normal is not unit length when normalY is below 1. These tests vary only its height, and a
  // wall's 0 makes it the zero vector.
  surface.hit.normal = vmath::Vector3(0.0f, normalY, 0.0f);
  surface.hit.collider = surface.collider.get();
  return surface;
}

// Only its address matters.
class BareActor : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "Bare"; }
  uint32_t GetTypeHash() const override { return 0; }
  uint32_t GetTypeId() const override { return 0; }
};

// With the default null actor, a filter can learn whose collider was hit only from the collider
// itself.
void Report(vrx::SceneRayCastCallback& callback, const Surface& surface, vrx::Actor* actor = nullptr) {
  callback.OnHit(actor, surface.collider.get(), surface.hit);
}

TEST(CharaRayCastTest, NearestFilterKeepsTheFloorOverACloserWallAndTheFirstOfEqualHits) {
  const Surface wall = MakeSurface(0x10, 1.0f, 0.0f);
  const Surface floor = MakeSurface(0x40, 3.0f, 0.9f);
  const Surface steep = MakeSurface(0x40, 2.0f, 0.69f);
  // Accepts normal heights from 0.7 to 1.0: the wall's 0 and the steep face's 0.69 fall below, the
  // floor's 0.9 is inside. Both refused hits are nearer and come first, so they must not lower the
  // nearest distance, or the floor at 3 would be shut out.
  RayCastCallback slope(kStart, nullptr, 0.7f, 1.0f);
  Report(slope, wall);
  Report(slope, steep);
  Report(slope, floor);
  ASSERT_TRUE(slope.hit);
  EXPECT_EQ(slope.kept.result.collider, floor.collider.get());
  EXPECT_FLOAT_EQ(slope.nearest, 3.0f);

  const Surface first = MakeSurface(0x40, 2.0f);
  const Surface second = MakeSurface(0x40, 2.0f);
  RayCastCallback any(kStart, nullptr);
  Report(any, first);
  // An equal distance must not replace the kept hit, so the comparison has to be strict.
  Report(any, second);
  EXPECT_EQ(any.kept.result.collider, first.collider.get());
}

TEST(CharaRayCastTest, AttackLinePassesOnlyUnflaggedGroup0x10Walls) {
  const Surface passable = MakeSurface(0x10, 1.0f);
  const Surface flagged = MakeSurface(0x10, 2.0f, 1.0f, nullptr, 0x10);
  // 0x50 is 0x10 with 0x40 added. The pass-through applies to a group of exactly 0x10, so this one
  // stops the line.
  const Surface mixed = MakeSurface(0x50, 1.5f);
  RayCastCallbackCheckAttack attack(kStart, nullptr);
  Report(attack, passable);
  EXPECT_FALSE(attack.hit);
  Report(attack, flagged);
  // Reported after the flagged wall at 2, the hit at 1.5 has to win by distance, not by order.
  Report(attack, mixed);
  ASSERT_TRUE(attack.hit);
  EXPECT_EQ(attack.kept.result.collider, mixed.collider.get());
  // The plain filter counts the passable wall.
  RayCastCallback plain(kStart, nullptr);
  Report(plain, passable);
  EXPECT_TRUE(plain.hit);
}

TEST(CharaRayCastTest, GroundFilterKeepsTheNearestHitOfEachClassInOrderOfTheBits) {
  const Surface ground = MakeSurface(0x40, 4.0f);
  const Surface nearGround = MakeSurface(0x60, 3.0f);  // ground and water bits: ground wins
  const Surface water = MakeSurface(0x20, 2.0f);
  const Surface third = MakeSurface(0x4, 5.0f);
  const Surface wall = MakeSurface(0x10, 1.0f);
  RayCastCallbackGround probe(kStart, nullptr);
  // The ground at 4 comes before the one at 3, so its slot must be replaced. The wall is nearest
  // of all and comes last, but has none of the three class bits and must disturb no slot. Pointers
  // are listed because a Surface cannot be copied.
  for (const Surface* surface : {&ground, &nearGround, &water, &third, &wall}) Report(probe, *surface);
  EXPECT_EQ(probe.slots[RayCastCallbackGround::kSlotGround].kept.result.collider, nearGround.collider.get());
  EXPECT_EQ(probe.slots[RayCastCallbackGround::kSlotWater].kept.result.collider, water.collider.get());
  EXPECT_EQ(probe.slots[RayCastCallbackGround::kSlotThird].kept.result.collider, third.collider.get());
}

TEST(CharaRayCastTest, StandTestToleratesObstaclesWithinTheMarginOfTheGround) {
  struct Case {
    float obstacleBefore;  // how far above the ground the obstacle is hit
    bool obstacleFirst;
    bool standable;
  };
  // With the ground at 5, obstacles at 4.96 and 4.94 put the margin between 0.04 and 0.06, and -1
  // puts one behind the ground at 6. Both orders are tried because the verdict must not depend on
  // whether the ground is already known.
  for (const Case& c : {Case{0.04f, true, true}, Case{0.04f, false, true}, Case{0.06f, true, false},
                        Case{0.06f, false, false}, Case{-1.0f, true, true}}) {
    const Surface ground = MakeSurface(0x40, 5.0f);
    const Surface obstacle = MakeSurface(0x10, 5.0f - c.obstacleBefore);
    CheckCanStandRayCastCallback stand(kStart, nullptr);
    if (c.obstacleFirst) Report(stand, obstacle);
    Report(stand, ground);
    if (!c.obstacleFirst) Report(stand, obstacle);
    EXPECT_EQ(stand.standable, c.standable) << c.obstacleBefore << " " << c.obstacleFirst;
    // The ground must be the kept hit even when a tolerated obstacle is slightly nearer.
    if (c.standable) {
      EXPECT_EQ(stand.kept.result.collider, ground.collider.get());
    }
  }
}

TEST(CharaRayCastTest, NoFilterKeepsAColliderOfTheIgnoredActor) {
  BareActor self;
  // Nearer than the other surface and in group 0x40, which all four filters accept, so only its
  // owner can rule it out.
  const Surface own = MakeSurface(0x40, 1.0f, 1.0f, &self);
  const Surface other = MakeSurface(0x40, 2.0f);
  RayCastCallback nearest(kStart, &self);
  RayCastCallbackCheckAttack attack(kStart, &self);
  RayCastCallbackGround ground(kStart, &self);
  CheckCanStandRayCastCallback stand(kStart, &self);
  vrx::SceneRayCastCallback* all[] = {&nearest, &attack, &ground, &stand};
  for (vrx::SceneRayCastCallback* callback : all) {
    Report(*callback, own);
    // Reported with the actor too, as the scene does.
    Report(*callback, own, &self);
    Report(*callback, other);
  }
  EXPECT_EQ(nearest.kept.result.collider, other.collider.get());
  EXPECT_EQ(attack.kept.result.collider, other.collider.get());
  // This filter keeps its results per class, so the check reads the ground slot.
  EXPECT_EQ(ground.slots[RayCastCallbackGround::kSlotGround].kept.result.collider, other.collider.get());
  EXPECT_EQ(stand.kept.result.collider, other.collider.get());
}

}  // namespace
}  // namespace chara_ray_cast_test
