// The chara's queries against a field map: the ground probe's classes and record, the stand
// test, the capsule sweep, the blocked line tests and the monster's avoid collider.
#include <gtest/gtest.h>

#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/model_instance.h"
#include "tenvo/support/field/field_bench.h"

namespace chara_probes_test {
namespace {

using field_bench::MapBox;
using field_bench::MapDecl;
using tenvo::chara::Actor;

constexpr uint32_t kWaterClass = 0x20;

class CharaProbesTest : public field_bench::FieldBench {
 protected:
  Actor* MakeProbe(const MapDecl& map, uint32_t kind = tenvo::chara::kCharaKindNpc) {
    LoadFlatMap(map);
    field_bench::CharaDecl decl;
    decl.chrId = 10;
    decl.kind = kind;
    return MakeCharas({decl})[0];
  }
};

TEST_F(CharaProbesTest, GroundProbeFindsWaterAboveTheGroundAndTheThirdClassNearIt) {
  MapDecl map;
  // Water whose surface lies at 2 over the ground at 0; a third-class plate 0.3 above the ground
  // elsewhere.
  map.blocks.push_back(MapBox{vmath::Vector3(5.0f, 1.5f, 5.0f), vmath::Vector3(4.0f, 1.0f, 4.0f), kWaterClass});
  map.water.push_back(MapBox{vmath::Vector3(-5.0f, 0.2f, -5.0f), vmath::Vector3(4.0f, 0.2f, 4.0f)});
  Actor* chara = MakeProbe(map);
  ASSERT_NE(chara, nullptr);

  Actor::GroundHit record;
  float height = -99.0f;
  ASSERT_TRUE(chara->ProbeGround(vmath::Vector3(5.0f, 2.3f, 5.0f), &height, 0.0f, &record));
  EXPECT_FLOAT_EQ(height, 0.0f);
  EXPECT_TRUE(record.onGround);
  EXPECT_TRUE(record.inWater);
  EXPECT_NEAR(record.waterPosition.y, 2.0f, 1e-4f);
  EXPECT_NE(record.waterCollider, nullptr);
  EXPECT_NE(record.groundCollider, nullptr);
  EXPECT_EQ(record.materialOverride, -1);
  EXPECT_FALSE(record.nearThirdClass);

  // Without a record only the ground counts.
  height = -99.0f;
  EXPECT_TRUE(chara->ProbeGround(vmath::Vector3(5.0f, 2.3f, 5.0f), &height, 0.0f, nullptr));
  EXPECT_FLOAT_EQ(height, 0.0f);

  ASSERT_TRUE(chara->ProbeGround(vmath::Vector3(-5.0f, 1.0f, -5.0f), &height, 0.0f, &record));
  EXPECT_TRUE(record.nearThirdClass);
  EXPECT_FALSE(record.inWater);

  // Off the map: nothing below, the height stays and the record is reset.
  height = -99.0f;
  EXPECT_FALSE(chara->ProbeGround(vmath::Vector3(100.0f, 1.0f, 0.0f), &height, 0.0f, &record));
  EXPECT_FLOAT_EQ(height, -99.0f);
  EXPECT_FALSE(record.onGround);
  EXPECT_EQ(record.groundCollider, nullptr);
}

TEST_F(CharaProbesTest, StandTestRefusesAPointUnderAnObstacle) {
  MapDecl map;
  map.walls.push_back(MapBox{vmath::Vector3(3.0f, 0.5f, 0.0f), vmath::Vector3(1.0f, 1.0f, 1.0f)});
  Actor* chara = MakeProbe(map);
  ASSERT_NE(chara, nullptr);
  float height = -99.0f;
  EXPECT_TRUE(chara->CheckCanStand(vmath::Vector3(0.0f, 0.0f, 0.0f), &height, 2.0f, 4.0f));
  EXPECT_FLOAT_EQ(height, 0.0f);
  EXPECT_FALSE(chara->CheckCanStand(vmath::Vector3(3.0f, 0.0f, 0.0f), &height, 2.0f, 4.0f));
}

TEST_F(CharaProbesTest, SweepStopsAtWallsWithOutClearFalseAndAtDropsWithOutClearTrue) {
  MapDecl map;
  // Its face at 0.5: the first step of 0.3 brings the capsule of radius 0.3 against it.
  map.walls.push_back(MapBox{vmath::Vector3(0.6f, 1.0f, 0.0f), vmath::Vector3(0.2f, 2.0f, 4.0f)});
  Actor* chara = MakeProbe(map);
  ASSERT_NE(chara, nullptr);
  vmath::Vector3 out;
  bool clear = true;
  const vmath::Vector3 from(0.0f, 0.0f, 0.0f);
  chara->Sweep(&out, from, vmath::Vector3(3.0f, 0.0f, 0.0f), 1, 0x10, &clear);
  EXPECT_FALSE(clear);
  EXPECT_FLOAT_EQ(out.x, from.x);
  EXPECT_FLOAT_EQ(out.z, from.z);

  // Away from the wall the sweep reaches its end.
  clear = false;
  chara->Sweep(&out, from, vmath::Vector3(-3.0f, 0.0f, 2.0f), 2, 0x10, &clear);
  EXPECT_TRUE(clear);
  EXPECT_NEAR(out.x, -3.0f, 1e-4f);
  EXPECT_NEAR(out.z, 2.0f, 1e-4f);

  // Over the edge of the map there is no ground: the last point on it, still clear.
  clear = false;
  chara->Sweep(&out, vmath::Vector3(-30.0f, 0.0f, 0.0f), vmath::Vector3(-40.0f, 0.0f, 0.0f), 1, 0x10, &clear);
  EXPECT_TRUE(clear);
  EXPECT_LE(out.x, -31.0f);
  EXPECT_GE(out.x, -32.0f);
}

TEST_F(CharaProbesTest, LineTestsAnswerBlockedAndLetAttacksThroughUnflaggedWalls) {
  MapDecl map;
  map.walls.push_back(MapBox{vmath::Vector3(0.0f, 1.0f, 0.0f), vmath::Vector3(0.2f, 2.0f, 4.0f)});
  // A wall of group 0x10 with ground bit too stops attacks.
  map.blocks.push_back(MapBox{vmath::Vector3(0.0f, 1.0f, 10.0f), vmath::Vector3(0.2f, 2.0f, 4.0f), 0x50});
  Actor* chara = MakeProbe(map);
  ASSERT_NE(chara, nullptr);
  const vmath::Vector3 a(-2.0f, 1.0f, 0.0f);
  const vmath::Vector3 b(2.0f, 1.0f, 0.0f);
  const vmath::Vector3 c(-2.0f, 1.0f, 10.0f);
  const vmath::Vector3 d(2.0f, 1.0f, 10.0f);
  for (float radius : {0.0f, 0.3f}) {
    EXPECT_FALSE(chara->CanAttackBetweenPoints(a, b, radius)) << radius;
    EXPECT_TRUE(chara->CanTurnBattleBetweenPoints(a, b, radius)) << radius;
    EXPECT_TRUE(chara->CanAttackBetweenPoints(c, d, radius)) << radius;
    const vmath::Vector3 open(-2.0f, 1.0f, 20.0f);
    EXPECT_FALSE(chara->CanTurnBattleBetweenPoints(open, open + vmath::Vector3(4.0f, 0.0f, 0.0f), radius)) << radius;
  }
}

// Model colliders of the monster: an unflagged one first, then the flagged shape.
template <typename Shape>
Shape* AddModelCollider(Actor* chara, uint32_t flags) {
  auto* collider = new Shape;
  collider->flags = flags;
  collider->transform = chara->GetTransform();
  EXPECT_TRUE(chara->modelInstance->AddCollider(collider));
  return collider;
}

TEST_F(CharaProbesTest, MonsterAvoidColliderGrowsItsFirstFlaggedRoundColliderOnly) {
  Actor* monster = MakeProbe({}, tenvo::chara::kCharaKindMonster);
  ASSERT_NE(monster, nullptr);
  ASSERT_NE(monster->modelInstance, nullptr);
  auto* plain = AddModelCollider<vrx::SphereCollider>(monster, 0);
  plain->radius = 5.0f;
  monster->CreateAvoidCollider();
  EXPECT_EQ(monster->monsterCollider, nullptr);  // nothing flagged
  auto* body = AddModelCollider<vrx::CapsuleCollider>(monster, 0x20);
  body->radius = 0.3f;
  body->localMatrix.col[3] = vmath::Vector4(0.0f, 0.8f, 0.0f, 1.0f);
  AddModelCollider<vrx::SphereCollider>(monster, 0x20)->radius = 2.0f;
  monster->CreateAvoidCollider();
  ASSERT_NE(monster->monsterCollider, nullptr);
  ASSERT_EQ(monster->monsterCollider->kind, vrx::Collider::kKindSphere);
  EXPECT_FLOAT_EQ(static_cast<vrx::SphereCollider*>(monster->monsterCollider)->radius, 1.3f);
  EXPECT_STREQ(monster->monsterCollider->name.CStr(), "avoid");
  EXPECT_EQ(monster->monsterCollider->group, 0x800000u);
  EXPECT_EQ(monster->monsterCollider->mask, 0u);
  EXPECT_FLOAT_EQ(monster->monsterCollider->localMatrix.col[3].y, 0.8f);
  EXPECT_EQ(monster->monsterCollider->transform, monster->GetTransform());
  const uint64_t extras = monster->GetExtraColliders().GetCount();
  monster->CreateAvoidCollider();
  EXPECT_EQ(monster->GetExtraColliders().GetCount(), extras);
}

TEST_F(CharaProbesTest, MonsterWhoseFirstFlaggedColliderIsABoxGetsNoAvoidCollider) {
  Actor* monster = MakeProbe({}, tenvo::chara::kCharaKindMonster);
  ASSERT_NE(monster, nullptr);
  ASSERT_NE(monster->modelInstance, nullptr);
  AddModelCollider<vrx::BoxCollider>(monster, 0x20);
  AddModelCollider<vrx::SphereCollider>(monster, 0x20);
  monster->CreateAvoidCollider();
  EXPECT_EQ(monster->monsterCollider, nullptr);
}

}  // namespace
}  // namespace chara_probes_test
