// The battle chara's queries over a field map: sight past walls and charas, the standing test and
// the navigation cell, the stand-point searches, warps, the knock-back motion, and the target
// set-up's answers that rest on them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/collision/collision_collider.h"
#include "core/vfx/vfx_instance.h"
#include "datatable/chara/datatable_battle.h"
#include "script/manager/script_thread.h"
#include "tenvo/battleflow/battleflow_fixture.h"
#include "tenvo/battleflow/battleflow_grid_area.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/field/navigation_grid.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace battleflow_queries_test {
namespace {

using field_bench::MapBox;
using field_bench::MapDecl;
using tenvo::battle::Chara;
using tenvo::datatable::SkillParam;

constexpr float kDegree = 0.017453292519943295f;

class BattleCharaQueriesTest : public field_bench::FieldBench {
 protected:
  void TearDown() override {
    battles_.RemoveAllCharas();
    FieldBench::TearDown();
  }

  // The map, then one battle chara per declaration.
  std::vector<Chara*> MakeBattle(const MapDecl& map, const std::vector<field_bench::CharaDecl>& decls) {
    LoadFlatMap(map);
    std::vector<Chara*> charas;
    for (tenvo::chara::Actor* actor : MakeCharas(decls)) {
      charas.push_back(actor != nullptr ? battles_.AddChara(actor, 0) : nullptr);
      EXPECT_NE(charas.back(), nullptr);
      if (actor != nullptr) GiveBody(actor);
    }
    // One frame places the charas' colliders and lists them with the scene's colliding actors.
    Step();
    return charas;
  }
  // The body the status row describes (radius 0.3, 1.7 tall, standing on the chara's position)
  // in place of the bench model's own, as the chara's collider.
  static void GiveBody(tenvo::chara::Actor* actor) {
    vrx::CapsuleCollider* body =
        actor->CreateCapsuleCollider(0.3f, 1.7f, vmath::Vector3(0.0f, 0.0f, 0.0f), Chara::kMaskCharas, 0xC0000010u);
    ASSERT_NE(body, nullptr);
    actor->SetMainCollider(body);
    actor->mapCollider = body;
  }
  static field_bench::CharaDecl At(uint32_t chrId, float x, float z, uint32_t kind = tenvo::chara::kCharaKindMonster) {
    field_bench::CharaDecl decl;
    decl.chrId = chrId;
    decl.kind = kind;
    decl.position = vmath::Vector3(x, 0.0f, z);
    return decl;
  }
  // The chara's own copy of its status row, to change its measures.
  tenvo::datatable::StatusParam& OwnRow(Chara* chara) {
    rows_.push_back(std::make_unique<tenvo::datatable::StatusParam>(*chara->actor->statusParam));
    chara->actor->statusParam = rows_.back().get();
    return *rows_.back();
  }
  static vmath::Vector3 Position(const Chara* chara) { return chara->actor->GetTransform()->position; }
  static SkillParam Skill(uint32_t sight, uint32_t letters = 0x200, uint16_t shape = 0x1, float reach = 0.0f) {
    return battleflow_test::MakeSkill(letters, shape, reach, 0.0f, 0.0f, sight);
  }

  std::vector<std::unique_ptr<tenvo::datatable::StatusParam>> rows_;
};

TEST_F(BattleCharaQueriesTest, SightFlagsLetWallsAndCharasThroughAsTheSkillSays) {
  MapDecl map;
  // A wall between the row at z = 10; a chara stands between the row at z = -10.
  map.walls.push_back(MapBox{vmath::Vector3(0.0f, 1.0f, 10.0f), vmath::Vector3(0.4f, 2.0f, 3.0f)});
  const std::vector<Chara*> charas =
      MakeBattle(map, {At(1, 20.0f, 0.0f), At(2, 3.0f, 10.0f), At(3, 3.0f, -10.0f), At(4, 0.0f, -10.0f)});
  Chara* user = charas[0];
  const Chara* behindWall = charas[1];
  const Chara* behindChara = charas[2];
  const vmath::Vector3 fromWall(-3.0f, 0.0f, 10.0f);
  const vmath::Vector3 fromChara(-3.0f, 0.0f, -10.0f);
  struct Case {
    const char* name;
    uint32_t skillSight;
    uint32_t sightFlags;
    bool wall;
    bool seen;
  };
  const Case cases[] = {
      {"wall blocks", 0, 3, true, false},
      {"skill sight 3 sees through walls", 3, 3, true, true},
      {"skill sight 2 still stopped by walls", 2, 3, true, false},
      {"world mask off passes the wall", 0, 2, true, true},
      {"chara blocks", 0, 3, false, false},
      {"skill sight 2 lets charas by", 2, 3, false, true},
      {"chara mask off passes the chara", 0, 1, false, true},
  };
  for (const Case& c : cases) {
    const SkillParam skill = Skill(c.skillSight);
    EXPECT_EQ(user->CanSeeTarget(&skill, c.wall ? fromWall : fromChara, c.wall ? behindWall : behindChara, nullptr,
                                 c.sightFlags),
              c.seen)
        << c.name;
  }
  // A move-line skill walks through the charas it aims along.
  const SkillParam moveLine = Skill(0, 0x200, 0x11E);
  EXPECT_TRUE(user->CanSeeTarget(&moveLine, fromChara, behindChara, nullptr, 3));
  // The target's own body and a point behind the wall.
  const vmath::Vector3 point(3.0f, 0.0f, 10.0f);
  EXPECT_FALSE(user->CanSeeTarget(nullptr, fromWall, nullptr, &point, 1));
  // A straight move short of the target passes the chara in between only when told to ignore it.
  const vmath::Vector3 shortOfTarget(2.0f, 0.0f, -10.0f);
  const uint32_t both = Chara::kMaskWorld | Chara::kMaskCharas;
  EXPECT_TRUE(user->CanMoveDirect(fromChara, shortOfTarget, charas[3]->actor, both));
  EXPECT_FALSE(user->CanMoveDirect(fromChara, shortOfTarget, nullptr, both));
  EXPECT_FALSE(user->CanMoveDirect(fromChara, Position(behindChara), charas[3]->actor, both));
  EXPECT_FALSE(user->CanMoveDirect(fromWall, point, nullptr, Chara::kMaskWorld));
}

// The sight runs from the user to the target and no further: an ally right behind the user, or a
// chara just past the target, is not in the way, as one on the line between them is. The direct
// move likewise ends where it is going.
TEST_F(BattleCharaQueriesTest, SightAndADirectMoveReachNoFurtherThanTheirEnds) {
  // The user at the origin aims at z = 4; Behind stands 0.45 behind it, Beyond 0.45 past the
  // target, Between halfway.
  const std::vector<Chara*> charas =
      MakeBattle(MapDecl{}, {At(1, 0.0f, 0.0f), At(2, 0.0f, 4.0f), At(3, 0.0f, -0.45f), At(4, 0.0f, 4.45f)});
  Chara* user = charas[0];
  const Chara* target = charas[1];
  const SkillParam skill = Skill(0);
  const vmath::Vector3 from = Position(user);
  EXPECT_TRUE(user->CanSeeTarget(&skill, from, target, nullptr, 3));
  EXPECT_TRUE(user->CanMoveDirect(from, vmath::Vector3(0.0f, 0.0f, 3.0f), nullptr, Chara::kMaskCharas));
  charas[2]->actor->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 2.0f);
  Step();
  EXPECT_FALSE(user->CanSeeTarget(&skill, from, target, nullptr, 3));
}

TEST_F(BattleCharaQueriesTest, SightAimsAtTheHigherCentreHeight) {
  MapDecl map;
  // A low wall whose top (1.8) is below the line to a tall chara's centre but above the user's.
  map.walls.push_back(MapBox{vmath::Vector3(0.0f, 0.9f, 0.0f), vmath::Vector3(0.4f, 1.8f, 3.0f)});
  const std::vector<Chara*> charas = MakeBattle(map, {At(1, -20.0f, 0.0f), At(2, 3.0f, 0.0f)});
  Chara* user = charas[0];
  Chara* tall = charas[1];
  tenvo::datatable::StatusParam& row = OwnRow(tall);
  row.height *= 3.0f;
  row.centerHeight *= 3.0f;
  const vmath::Vector3 from(-3.0f, 0.0f, 0.0f);
  const vmath::Vector3 foot = Position(tall);
  EXPECT_TRUE(user->CanSeeTarget(nullptr, from, tall, nullptr, 1));
  EXPECT_FALSE(user->CanSeeTarget(nullptr, from, nullptr, &foot, 1));
  // Seen from the tall chara the small one's centre is below the wall's top: the higher height
  // counts both ways.
  EXPECT_TRUE(tall->CanSeeTarget(nullptr, foot, user, nullptr, 1) ==
              tall->CanSeeTarget(nullptr, foot, nullptr, &from, 1));
}

TEST_F(BattleCharaQueriesTest, StandingNeedsRoomByTheCollidersKind) {
  MapDecl map;
  // The wall's face is at x = 9.
  map.walls.push_back(MapBox{vmath::Vector3(10.0f, 1.0f, 0.0f), vmath::Vector3(2.0f, 2.0f, 4.0f)});
  const std::vector<Chara*> charas = MakeBattle(map, {At(1, -10.0f, 0.0f)});
  Chara* user = charas[0];
  vrx::SphereCollider sphere;
  sphere.radius = 0.5f;
  sphere.localMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.85f, 0.0f));
  vrx::BoxCollider box;
  vrx::Collider* own = user->actor->mapCollider;
  struct Case {
    const char* name;
    vrx::Collider* collider;
    float x;
    bool stands;
  };
  const Case cases[] = {
      {"sphere 0.4 from the wall", &sphere, 8.6f, false},
      {"sphere 1.0 from the wall", &sphere, 8.0f, true},
      {"own capsule 0.2 from the wall", own, 8.8f, false},
      {"own capsule 0.5 from the wall", own, 8.5f, true},
  };
  for (const Case& c : cases) {
    user->actor->mapCollider = c.collider;
    EXPECT_EQ(user->CanStandPosition(vmath::Vector3(c.x, 0.0f, 0.0f), Chara::kMaskWorld, 0.0f, true, false), c.stands)
        << c.name;
  }
  ClearLog();
  user->actor->mapCollider = &box;
  EXPECT_FALSE(user->CanStandPosition(vmath::Vector3(0.0f, 0.0f, 0.0f), Chara::kMaskWorld, 0.0f, true, false));
  EXPECT_TRUE(Logged("battle::Chara::CanStandPosition collider type invalid!!")) << LogText();
  user->actor->mapCollider = own;
  // The battle area is asked only when wanted, and none is there.
  EXPECT_FALSE(user->CanStandPosition(vmath::Vector3(0.0f, 0.0f, 0.0f), Chara::kMaskWorld, 0.0f, true, true));
  // Another chara's body is in the way only with the chara mask.
  const vmath::Vector3 onSelf = Position(user);
  EXPECT_TRUE(user->CanStandPosition(onSelf, Chara::kMaskWorld | Chara::kMaskCharas, 0.0f, true, false));
}

TEST_F(BattleCharaQueriesTest, NavigationCellsAreFreeUnlessBlockedOrTaken) {
  const std::vector<Chara*> charas = MakeBattle({}, {At(1, 0.0f, 0.0f)});
  Chara* user = charas[0];
  tools::nav::Grid grid = tools::nav::FlatGrid(10, 10);
  std::unique_ptr<vrx::SceneNavigationPath> path = navigation_test::LoadGrid(grid);
  const vrx::SceneNavigationPath::Node* node = nullptr;
  EXPECT_FALSE(Chara::IsNavigationCellFree(vmath::Vector3(2.0f, 0.0f, 3.0f), &node));  // no grid yet
  battles_.turnAreaInfo.path = path.get();
  ASSERT_TRUE(Chara::IsNavigationCellFree(vmath::Vector3(2.2f, 0.0f, 2.9f), &node));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetCellX(), 2);
  EXPECT_EQ(node->GetCellZ(), 3);
  // Off the grid the nearest edge cell answers; a point far above the ground finds no node.
  EXPECT_TRUE(Chara::IsNavigationCellFree(vmath::Vector3(-5.0f, 0.0f, 40.0f), &node));
  EXPECT_EQ(node->GetCellZ(), 9);
  EXPECT_FALSE(Chara::IsNavigationCellFree(vmath::Vector3(2.0f, 30.0f, 3.0f), &node));
  EXPECT_EQ(node, nullptr);

  path->SetNodeBlocked(path->FindNode(4, 0.0f, 4, -1.0f)->id, true);
  EXPECT_FALSE(Chara::IsNavigationCellFree(vmath::Vector3(4.0f, 0.0f, 4.0f)));
  path->MarkNodesInRadius(battles_.routeContext, vmath::Vector3(6.0f, 0.0f, 6.0f), 0.1f);
  EXPECT_FALSE(Chara::IsNavigationCellFree(vmath::Vector3(6.0f, 0.0f, 6.0f)));
  EXPECT_TRUE(Chara::IsNavigationCellFree(vmath::Vector3(8.0f, 0.0f, 8.0f)));
  // The stand test asks the cell when the chara mask is given and the test is not skipped.
  EXPECT_FALSE(user->CanStandPosition(vmath::Vector3(6.0f, 0.0f, 6.0f), Chara::kMaskCharas, 0.0f, false, false));
  EXPECT_TRUE(user->CanStandPosition(vmath::Vector3(6.0f, 0.0f, 6.0f), Chara::kMaskCharas, 0.0f, true, false));
  battles_.turnAreaInfo.path = nullptr;
}

TEST_F(BattleCharaQueriesTest, StandPointsAroundATargetAreTriedStraightThenLeftAndRight) {
  MapDecl map;
  // Each target at x = 0, 20 and -20 faces +z; walls cover its straight point and, for the first,
  // also the point a fifth of the spread to its left.
  map.walls.push_back(MapBox{vmath::Vector3(-0.9f, 1.0f, 6.3f), vmath::Vector3(3.4f, 2.0f, 1.4f)});
  map.walls.push_back(MapBox{vmath::Vector3(20.0f, 1.0f, 6.4f), vmath::Vector3(1.2f, 2.0f, 1.4f)});
  const std::vector<Chara*> charas =
      MakeBattle(map, {At(1, 0.0f, -20.0f), At(2, 0.0f, 0.0f), At(3, 20.0f, 0.0f), At(4, -20.0f, 0.0f)});
  Chara* user = charas[0];
  const float spread = 90.0f * kDegree;
  struct Case {
    Chara* target;
    float degrees;
  };
  const Case cases[] = {{charas[1], 18.0f}, {charas[2], -18.0f}, {charas[3], 0.0f}};
  for (const Case& c : cases) {
    // A wide body puts the points 6.4 out (0.3 + 6.0 + 0.1).
    OwnRow(c.target).radius = 6.0f;
    vmath::Vector3 out(99.0f, 99.0f, 99.0f);
    ASSERT_TRUE(user->FindStandPositionAround(c.target, 0.0f, spread, 0.0f, out, Chara::kMaskWorld)) << c.degrees;
    const vmath::Vector3 centre = Position(c.target);
    EXPECT_NEAR(out.x - centre.x, 6.4f * std::sin(c.degrees * kDegree), 1e-3f) << c.degrees;
    EXPECT_NEAR(out.z - centre.z, 6.4f * std::cos(c.degrees * kDegree), 1e-3f) << c.degrees;
  }
  // Walled in on every side there is nowhere to stand.
  vmath::Vector3 out(99.0f, 99.0f, 99.0f);
  EXPECT_FALSE(user->FindStandPositionAround(charas[1], 0.0f, 0.0f, 0.0f, out, Chara::kMaskWorld));
  EXPECT_EQ(out.x, 99.0f);
}

TEST_F(BattleCharaQueriesTest, AWalkAlongStopsBeforeADropAndAtWalls) {
  MapDecl map;
  // Platforms 1.5 and 0.5 high whose far edges are at x = 12; a wall whose face is at x = 14.5.
  map.blocks.push_back(MapBox{vmath::Vector3(10.0f, 0.75f, 0.0f), vmath::Vector3(4.0f, 1.5f, 4.0f), 0x40});
  map.blocks.push_back(MapBox{vmath::Vector3(10.0f, 0.25f, 10.0f), vmath::Vector3(4.0f, 0.5f, 4.0f), 0x40});
  map.walls.push_back(MapBox{vmath::Vector3(15.0f, 1.0f, 10.0f), vmath::Vector3(1.0f, 2.0f, 4.0f)});
  const std::vector<Chara*> charas = MakeBattle(map, {At(1, -20.0f, 0.0f)});
  Chara* user = charas[0];
  const vmath::Vector3 east(1.0f, 0.0f, 0.0f);
  vmath::Vector3 out;
  ASSERT_TRUE(user->FindStandPositionAlong(vmath::Vector3(10.0f, 1.5f, 0.0f), east, 5.0f, out, Chara::kMaskWorld));
  EXPECT_GE(out.x, 11.85f);
  EXPECT_LE(out.x, 12.05f);
  EXPECT_FLOAT_EQ(out.y, 1.5f);
  // A step of 0.5 is walked down; the wall ends the walk a radius before its face.
  ASSERT_TRUE(user->FindStandPositionAlong(vmath::Vector3(10.0f, 0.5f, 10.0f), east, 5.0f, out, Chara::kMaskWorld));
  EXPECT_FLOAT_EQ(out.y, 0.0f);
  EXPECT_GE(out.x, 14.5f - 0.3f - 0.15f);
  EXPECT_LE(out.x, 14.5f - 0.3f);
  // Without room at the start there is no answer.
  EXPECT_FALSE(user->FindStandPositionAlong(vmath::Vector3(15.0f, 0.0f, 10.0f), east, 5.0f, out, Chara::kMaskWorld));
}

// A sweep from the chara's low body height stops a sweep radius before a wall at every height it
// is aimed, and runs on where nothing stands.
TEST_F(BattleCharaQueriesTest, ASweepTowardAPointStopsBeforeAWall) {
  MapDecl map;
  map.walls.push_back(MapBox{vmath::Vector3(15.0f, 1.0f, 0.0f), vmath::Vector3(1.0f, 2.0f, 4.0f)});
  const std::vector<Chara*> charas = MakeBattle(map, {At(1, 10.0f, 0.0f)});
  Chara* user = charas[0];
  for (const float height : {0.4f, 1.0f, 1.6f}) {
    vmath::Vector3 out;
    user->SweepToward(out, vmath::Vector3(20.0f, height, 0.0f));
    EXPECT_GE(out.x, 14.5f - 0.3f - 0.16f) << height;
    EXPECT_LE(out.x, 14.5f - 0.3f + 1e-3f) << height;
  }
  vmath::Vector3 out;
  user->SweepToward(out, vmath::Vector3(10.0f, 1.0f, 8.0f));
  EXPECT_FLOAT_EQ(out.z, 8.0f);
}

TEST_F(BattleCharaQueriesTest, WarpsCarryFollowersAndAFixedCharaComesBackExactly) {
  const std::vector<Chara*> charas = MakeBattle({}, {At(1, 1.0f, 2.0f), At(2, 4.0f, 2.0f)});
  Chara* leader = charas[0];
  Chara* follower = charas[1];
  leader->followers.PushBack(follower);
  leader->actor->charaFlags |= Chara::kCharaFlagFixedInPlace;
  leader->actor->GetTransform()->rotation = vmath::Quat::RotationY(0.7f);
  leader->homePos = vmath::Vector3(1.0f, 0.0f, 2.0f);
  const vmath::Vector3 start = Position(leader);
  const float yaw = leader->actor->GetYaw();
  // An effect the leader plays goes along with it.
  tenvo::EffectController effects(5000, 4);
  vrx::vfx::Instance played;
  played.farDistance = 1.0f;
  tenvo::EffectController::Instance slot;
  slot.key = 3;
  slot.effect = &played;
  effects.instances.PushBack(&slot);
  tenvo::EffectController* own = leader->actor->effectController;
  leader->actor->effectController = &effects;
  leader->actor->dynamicBoneReset.frames = 0;

  leader->WarpBy(vmath::Vector3(11.0f, 5.0f, -3.0f));
  EXPECT_EQ(played.positionOffset.x, 10.0f);
  EXPECT_EQ(played.positionOffset.z, -5.0f);
  EXPECT_EQ(leader->actor->dynamicBoneReset.frames, 1);
  effects.instances.Clear();
  leader->actor->effectController = own;
  EXPECT_EQ(Position(leader).x, 11.0f);
  EXPECT_EQ(Position(leader).y, 0.0f);  // on the ground
  EXPECT_EQ(Position(leader).z, -3.0f);
  EXPECT_EQ(Position(follower).x, 14.0f);
  EXPECT_EQ(Position(follower).z, -3.0f);
  EXPECT_EQ(leader->destinationOffset.x, 10.0f);
  EXPECT_EQ(leader->homePos.z, -3.0f);
  vmath::Vector3 destination;
  leader->targetPos = vmath::Vector3(4.0f, 0.0f, 4.0f);
  leader->GetDestinationPosition(destination);
  EXPECT_EQ(destination.x, 14.0f);
  EXPECT_EQ(destination.z, -1.0f);

  leader->UndoWarp();
  EXPECT_EQ(Position(leader).x, start.x);
  EXPECT_EQ(Position(leader).y, start.y);
  EXPECT_EQ(Position(leader).z, start.z);
  EXPECT_NEAR(leader->actor->GetYaw(), yaw, 1e-5f);
  EXPECT_EQ(leader->homePos.x, start.x);
  EXPECT_EQ(leader->destinationOffset.x, 0.0f);
  EXPECT_NEAR(Position(follower).x, 4.0f, 1e-3f);
  EXPECT_NEAR(Position(follower).z, 2.0f, 1e-3f);
  leader->GetDestinationPosition(destination);
  EXPECT_EQ(destination.x, 4.0f);
  leader->followers.Clear();
}

TEST_F(BattleCharaQueriesTest, KnockBackTurnsOnlyWithBothAnglesSet) {
  const std::vector<Chara*> charas = MakeBattle({}, {At(1, 0.0f, 0.0f)});
  Chara* chara = charas[0];
  struct Case {
    float startAngle;
    float endAngle;
    float x;
    float z;
  };
  // Source 10 ahead along +x, speed 2, a quarter second: 0.5 straight, or turned 90 degrees.
  const Case cases[] = {{0.0f, 45.0f, 0.5f, 0.0f}, {90.0f, 0.0f, 0.5f, 0.0f}, {90.0f, 90.0f, 0.0f, 0.5f}};
  for (const Case& c : cases) {
    chara->actor->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 0.0f);
    chara->knockBack = Chara::KnockBack{};
    chara->knockBack.duration = 1.0f;
    chara->knockBack.speed = 2.0f;
    chara->knockBack.startAngle = c.startAngle;
    chara->knockBack.endAngle = c.endAngle;
    chara->knockBack.source = vmath::Vector3(10.0f, 3.0f, 0.0f);
    chara->UpdateKnockBack(0.25f);
    EXPECT_NEAR(Position(chara).x, c.x, 1e-5f) << c.startAngle << " " << c.endAngle;
    EXPECT_NEAR(Position(chara).z, c.z, 1e-5f) << c.startAngle << " " << c.endAngle;
    EXPECT_EQ(Position(chara).y, 0.0f);
  }
  // The motion ends when its time is up, without a last step.
  chara->UpdateKnockBack(0.75f);
  EXPECT_EQ(chara->knockBack.duration, -1.0f);
  EXPECT_NEAR(Position(chara).z, 0.5f, 1e-5f);
  chara->UpdateKnockBack(0.25f);
  EXPECT_NEAR(Position(chara).z, 0.5f, 1e-5f);
}

TEST_F(BattleCharaQueriesTest, TargetSetUpAnswersNoTargetOutOfReachAndBlockedBehindAWall) {
  MapDecl map;
  map.walls.push_back(MapBox{vmath::Vector3(0.0f, 1.0f, 10.0f), vmath::Vector3(0.4f, 2.0f, 3.0f)});
  const std::vector<Chara*> charas =
      MakeBattle(map, {At(1, -1.5f, 0.0f, tenvo::chara::kCharaKindPartyMember), At(2, 1.5f, 0.0f),
                       At(3, -1.5f, 10.0f, tenvo::chara::kCharaKindPartyMember), At(4, 1.5f, 10.0f)});
  Chara* player = charas[0];
  Chara* monster = charas[1];
  Chara* walledPlayer = charas[2];
  Chara* walledMonster = charas[3];
  battles_.turnBattleActive = 1;
  const SkillParam playerSkill = Skill(0, 0x200, 0x1 | 0x800, 5.0f);
  const SkillParam monsterSkill = Skill(0, 0x200, 0x1 | 0x800, 5.0f);
  struct Case {
    const char* name;
    Chara* user;
    Chara* target;
    const SkillParam* skill;
    int32_t expected;
  };
  const Case cases[] = {
      {"player in sight", player, monster, &playerSkill, Chara::kTargetsUsable},
      {"player behind a wall", walledPlayer, walledMonster, &playerSkill, Chara::kTargetsBlocked},
      {"monster in reach", monster, player, &monsterSkill, Chara::kTargetsUsable},
  };
  for (const Case& c : cases) {
    c.user->targetActor = c.target->actor;
    c.user->targetPos = Position(c.target);
    EXPECT_EQ(c.user->SetupSkillTargets(c.skill), c.expected) << c.name;
    ASSERT_EQ(c.user->targets.GetCount(), 1u) << c.name;
    EXPECT_EQ(c.user->targets[0].chara, c.target) << c.name;
  }
  // The target walks out of reach.
  player->actor->GetTransform()->position = vmath::Vector3(-1.5f, 0.0f, -20.0f);
  player->actor->RefreshTransform();
  EXPECT_EQ(monster->SetupSkillTargets(&monsterSkill), Chara::kTargetsNone);
  // No skill, or a single-target skill without a target, has nothing to act on.
  EXPECT_EQ(monster->SetupSkillTargets(nullptr), Chara::kTargetsNone);
  EXPECT_TRUE(monster->targets.IsEmpty());
  monster->targetActor = nullptr;
  EXPECT_EQ(monster->SetupSkillTargets(&monsterSkill), Chara::kTargetsNone);
}

TEST_F(BattleCharaQueriesTest, SafetyPointSidePointAndElevation) {
  MapDecl map;
  // The wall's face is at x = 9.
  map.walls.push_back(MapBox{vmath::Vector3(10.0f, 1.0f, 0.0f), vmath::Vector3(2.0f, 2.0f, 4.0f)});
  const std::vector<Chara*> charas = MakeBattle(map, {At(1, 0.0f, 0.0f), At(2, 0.0f, -20.0f), At(3, 20.0f, -20.0f)});
  Chara* user = charas[0];
  vmath::Vector3 out(99.0f, 99.0f, 99.0f);
  EXPECT_FALSE(user->GetSafetyStandPosition(0.3f, out));
  EXPECT_EQ(out.x, 99.0f);
  user->actor->GetTransform()->position = vmath::Vector3(8.8f, 0.0f, 0.0f);
  ASSERT_TRUE(user->GetSafetyStandPosition(0.3f, out));
  EXPECT_NEAR(out.x, 8.7f, 1e-3f);
  EXPECT_EQ(out.y, 0.0f);

  user->actor->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 0.0f);
  // Beside the line from the target point, turned away from the other chara.
  user->targetPos = vmath::Vector3(0.0f, 0.0f, -10.0f);
  charas[1]->actor->GetTransform()->position = vmath::Vector3(5.0f, 0.0f, 0.0f);
  user->GetSidePosition(out, charas[1]);
  EXPECT_NEAR(out.x, -2.5f, 1e-4f);
  EXPECT_NEAR(out.z, 5.0f * std::cos(30.0f * kDegree), 1e-4f);
  charas[1]->actor->GetTransform()->position = vmath::Vector3(-5.0f, 0.0f, 0.0f);
  user->GetSidePosition(out, charas[1]);
  EXPECT_NEAR(out.x, 2.5f, 1e-4f);
  user->targetPos = Position(user);
  user->GetSidePosition(out, nullptr);
  EXPECT_NEAR(vmath::Length(out - Position(user)), 5.0f, 1e-4f);

  // The angle up to a higher chara is negative; the script's own chara without one is no answer.
  charas[2]->actor->GetTransform()->position = vmath::Vector3(10.0f, 10.0f, 0.0f);
  tenvo::script::Thread thread("elevation", charas[2]->actor);
  float angle = 0.0f;
  ASSERT_TRUE(user->GetElevationAngleTo(0xFFFE, angle, &thread));
  EXPECT_NEAR(angle, -0.25f * 3.14159265f, 1e-4f);
  tenvo::script::Thread ownerless("elevation", nullptr);
  EXPECT_FALSE(user->GetElevationAngleTo(0xFFFE, angle, &ownerless));
}

TEST_F(BattleCharaQueriesTest, LineSkillsEndPastTheTargetWhereTheUserCanStand) {
  // A wall stands just past the party member (x 0.8 to 1.2), where a line from the monster at
  // x = -4 through the member at 0 would first end (both radii 0.5 past it).
  MapDecl map;
  map.walls.push_back(MapBox{vmath::Vector3(1.0f, 1.0f, 0.0f), vmath::Vector3(0.4f, 2.0f, 4.0f)});
  const std::vector<Chara*> charas =
      MakeBattle(map, {At(1, -4.0f, 0.0f), At(2, 0.0f, 0.0f, tenvo::chara::kCharaKindPartyMember)});
  Chara* user = charas[0];
  Chara* member = charas[1];
  for (Chara* chara : charas) OwnRow(chara).radius = 0.5f;
  battleflow_test::GridArea ground;
  ground.Install(battles_, tools::nav::FlatGrid(20, 20), vmath::Vector3(0.0f, 0.0f, 0.0f), 30.0f);
  battles_.turnBattleActive = 1;
  user->GetObject()->mov = 10;

  // The AI's point: past the target when there is room, else along the line from the reach
  // inward; with no reach only the point past the target is tried.
  SkillParam line = Skill(0, 0x200, Chara::kShapeMoveLine, 6.0f);
  line.rangeRadius = 1.0f;
  vmath::Vector3 out(9.0f, 9.0f, 9.0f);
  ASSERT_TRUE(tenvo::battle::FindLineSkillPosition(user->actor, &line, member->actor, out));
  EXPECT_NEAR(out.x, 2.0f, 1e-4f);
  EXPECT_NEAR(out.z, 0.0f, 1e-4f);
  SkillParam noReach = line;
  noReach.value36 = 0.0f;
  EXPECT_FALSE(tenvo::battle::FindLineSkillPosition(user->actor, &noReach, member->actor, out));

  // The skill-position search of a move-line skill: of the line ends that hit the member, those
  // behind the wall stand, the nearest of them first.
  tenvo::chara::Actor* target = nullptr;
  vmath::Vector3 position(0.0f, 0.0f, 0.0f);
  ASSERT_TRUE(battles_.SearchSkillPositions(user->actor, &line, target, position));
  EXPECT_EQ(target, member->actor);
  EXPECT_NEAR(position.x, 2.0f, 1e-4f);
  EXPECT_NEAR(position.z, 0.0f, 1e-4f);
  battleflow_test::GridArea::Remove(battles_);
}

}  // namespace
}  // namespace battleflow_queries_test
