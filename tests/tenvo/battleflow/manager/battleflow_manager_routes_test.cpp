// The battle manager's route set-ups and free-spot search over small navigation grids: the reach
// of an attack, the answers that need no search, the cuts of the move routes, the rings of the
// free-spot search and its choice, and the answers outside a turn battle.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_navigation_path.h"
#include "datatable/chara/datatable_skill.h"
#include "tenvo/battleflow/battleflow_grid_area.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace {

using tenvo::battle::Chara;
using tenvo::battle::FindRouteResult;
using tenvo::datatable::SkillParam;

// Distance on the ground plane, with y left out, so a height that a route takes from the grid
// cannot upset the range checks.
float RoutesTestPlanar(const vmath::Vector3& a, const vmath::Vector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// Each test starts on a flat 20 by 20 grid with plain monsters placed on it, and may swap the grid
// through UseGrid. The grid belongs to ground_; grid_ only borrows it.
class BattleRoutesTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    LoadSkills({{61}});
    UseGrid(tools::nav::FlatGrid(20, 20), vmath::Vector3(10.0f, 0.0f, 10.0f), 30.0f);
  }
  void TearDown() override {
    // The area is taken out of battles_ first, while the base fixture's battle state is still up.
    battleflow_test::GridArea::Remove(battles_);
    TurnFixture::TearDown();
  }
  // The grid and a battle area of `radius` around `centre` covering it.
  void UseGrid(const tools::nav::Grid& grid, const vmath::Vector3& centre, float radius) {
    ground_.Install(battles_, grid, centre, radius);
    // Read again after each Install, because the pointer is valid only for the grid that ground_
    // holds at the moment.
    grid_ = ground_.grid.get();
  }
  // Places a monster on the ground and gives it a move range. The position is written straight
  // into the transform, so RefreshTransform has to follow before the actor is used in a search.
  Chara* At(uint32_t chrId, float x, float z, int32_t mov = 5) {
    Chara* chara = MakePlain(chrId, kMonster);
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, z);
    chara->actor->RefreshTransform();
    chara->GetObject()->mov = mov;
    return chara;
  }
  static vmath::Vector3 Pos(const Chara* chara) { return chara->actor->GetTransform()->position; }

  battleflow_test::GridArea ground_;
  vrx::SceneNavigationPath* grid_ = nullptr;
};

TEST_F(BattleRoutesTest, TheAttackReachFollowsTheShape) {
  Chara* attacker = At(1, 0.0f, 0.0f);
  Chara* target = At(2, 1.0f, 0.0f);
  const float a = attacker->GetCollisionRadius();
  const float t = target->GetCollisionRadius();
  struct Case {
    uint16_t shape;
    float reach;
    float area;
    float expected;
  };
  // The expected values show which inputs each shape counts. Around the user the area is the
  // reach, so 9 is ignored and 4 - 0.5 + t remains; a line takes the reach of 6 in the same way.
  // The single shape adds both collision radii and loses no half unit. The last row has nothing to
  // reach with, so only what the target's radius has above 0.5 is left, and not less than 0.
  const Case cases[] = {
      {Chara::kShapeAroundUser, 9.0f, 4.0f, 4.0f - 0.5f + t},
      {Chara::kShapeLine, 6.0f, 4.0f, 6.0f - 0.5f + t},
      {Chara::kShapeSingle, 6.0f, 4.0f, 6.0f + a + t},
      {Chara::kShapeLine, 0.0f, 0.0f, std::max(0.0f, t - 0.5f)},
  };
  for (const Case& c : cases) {
    const SkillParam skill = battleflow_test::MakeSkill(0, c.shape, c.reach, c.area);
    EXPECT_FLOAT_EQ(tenvo::battle::GetAttackReach(&skill, attacker, target), c.expected) << c.shape;
  }
  // A reach of -5 would give a negative distance, which is held at 0. The target may be null here.
  const SkillParam negative = battleflow_test::MakeSkill(0, Chara::kShapeLine, -5.0f);
  EXPECT_EQ(tenvo::battle::GetAttackReach(&negative, attacker, nullptr), 0.0f);
}

TEST_F(BattleRoutesTest, AnAttackerInReachStaysAndOneThatMayNotWalkFails) {
  Chara* attacker = At(1, 2.0f, 2.0f);
  Chara* target = At(2, 6.0f, 2.0f);
  // The two stand 4 apart, so a reach of 4 already covers the target and the route ends where the
  // attacker stands, at x = 2.
  const SkillParam longReach = battleflow_test::MakeSkill(0, Chara::kShapeSubSingle, 4.0f);
  const FindRouteResult stay = battles_.SetupAttackRoute(&longReach, attacker, target, nullptr, nullptr, true);
  EXPECT_EQ(stay.kind, FindRouteResult::kSamePosition);
  EXPECT_FLOAT_EQ(stay.end.x, 2.0f);
  EXPECT_EQ(battles_.routeContext.start, nullptr);  // no search ran
  // Half a unit does not cover the gap of 4, so the attacker would have to walk. With no move
  // range the answer is a failure, given before a search starts, as the context without a start
  // shows.
  const SkillParam shortReach = battleflow_test::MakeSkill(0, Chara::kShapeSubSingle, 0.5f);
  attacker->GetObject()->mov = 0;
  StatusOf(attacker).mov = 0;
  EXPECT_EQ(battles_.SetupAttackRoute(&shortReach, attacker, target, nullptr, nullptr, true).kind,
            FindRouteResult::kFailed);
  EXPECT_EQ(battles_.routeContext.start, nullptr);
  // A chara fixed in place may not walk either.
  attacker->GetObject()->mov = 5;
  attacker->actor->charaFlags |= Chara::kCharaFlagFixedInPlace;
  EXPECT_EQ(battles_.SetupAttackRoute(&shortReach, attacker, target, nullptr, nullptr, true).kind,
            FindRouteResult::kFailed);
}

TEST_F(BattleRoutesTest, MoveRoutesAreCutAtThirtyAndAtTheMoveRange) {
  // The default grid is too short for this test: the walker needs 45 units of free ground ahead to
  // meet the cut at 30.
  UseGrid(tools::nav::FlatGrid(60, 5), vmath::Vector3(30.0f, 0.0f, 2.0f), 40.0f);
  Chara* walker = At(1, 1.0f, 2.0f, 3);
  // From x = 1 to x = 46 is 45 units, so the route stops partway, between 25 and 30 units out. The
  // exact end depends on the path, hence the two bounds. The goal keeps the place that was asked
  // for, not the cut end.
  const FindRouteResult far = battles_.SetupMoveRoute(walker->actor, vmath::Vector3(46.0f, 0.0f, 2.0f), nullptr);
  EXPECT_EQ(far.kind, FindRouteResult::kPartway);
  EXPECT_LE(RoutesTestPlanar(far.end, Pos(walker)), 30.0f);
  EXPECT_GT(RoutesTestPlanar(far.end, Pos(walker)), 25.0f);
  EXPECT_FLOAT_EQ(far.goal.x, 46.0f);
  // The close move is cut by the walker's own range of 3 instead: 19 units are asked for, and the
  // end lies between 2 and 3 units away.
  const FindRouteResult close = battles_.SetupCloseMoveRoute(walker, vmath::Vector3(20.0f, 0.0f, 2.0f));
  EXPECT_EQ(close.kind, FindRouteResult::kPartway);
  EXPECT_LE(RoutesTestPlanar(close.end, Pos(walker)), 3.0f);
  EXPECT_GT(RoutesTestPlanar(close.end, Pos(walker)), 2.0f);
  // Within reach of its move range the close move arrives.
  const FindRouteResult near = battles_.SetupCloseMoveRoute(walker, vmath::Vector3(3.0f, 0.0f, 2.0f));
  EXPECT_EQ(near.kind, FindRouteResult::kSuccess);
  EXPECT_FLOAT_EQ(near.end.x, 3.0f);
  // A walker at its destination needs no route.
  EXPECT_EQ(battles_.SetupMoveRoute(walker->actor, Pos(walker), nullptr).kind, FindRouteResult::kSamePosition);
}

TEST_F(BattleRoutesTest, TheFreeSpotSearchTakesTheFirstFreeNodeOfItsFirstRing) {
  Chara* mover = At(1, 3.0f, 3.0f);
  const vmath::Vector3 centre(10.0f, 0.0f, 10.0f);
  vmath::Vector3 spot;
  // Both ring limits are 0, yet the answer lies one unit from the centre, on the +z side, although
  // the centre node is free too.
  ASSERT_TRUE(battles_.FindMovePosition(mover, 0.0f, centre, 0.0f, 0.0f, &spot, 0));
  EXPECT_FLOAT_EQ(spot.x, 10.0f);
  EXPECT_FLOAT_EQ(spot.z, 11.0f);
  // Taken by another chara: the next free node along the same ring.
  Chara* other = At(2, 10.0f, 11.0f);
  ASSERT_TRUE(battles_.FindMovePosition(mover, 0.0f, centre, 0.0f, 0.0f, &spot, 0));
  EXPECT_NEAR(RoutesTestPlanar(spot, centre), 1.0f, 1e-4f);
  // The new spot has to clear the other chara's collision radius, not merely differ from its node.
  EXPECT_GT(RoutesTestPlanar(spot, Pos(other)), other->GetCollisionRadius());
  EXPECT_LT(spot.x, 10.0f);  // the ring turns towards -x first
}

TEST_F(BattleRoutesTest, TheFlagsChooseNearestFarthestOrADraw) {
  Chara* mover = At(1, 3.0f, 3.0f);
  const vmath::Vector3 centre(10.0f, 0.0f, 10.0f);
  // A fixed source makes the draw repeatable; without it the row with flags 0 could end on ring 2,
  // 3 or 4.
  battles_.randomSource = [] { return 0u; };
  struct Case {
    uint32_t flags;
    float distance;
  };
  // Rings 2, 3 and 4; the draw 0 takes the first candidate, on ring 2.
  for (const Case& c : {Case{1, 2.0f}, Case{3, 2.0f}, Case{2, 4.0f}, Case{0, 2.0f}}) {
    vmath::Vector3 spot;
    ASSERT_TRUE(battles_.FindMovePosition(mover, 0.0f, centre, 2.0f, 4.0f, &spot, c.flags)) << c.flags;
    EXPECT_NEAR(RoutesTestPlanar(spot, centre), c.distance, 1e-4f) << c.flags;
  }
  // Flag 1 asks for the nearest and flag 2 for the farthest. With both set the nearest wins, and
  // it is the same node as with flag 1 alone, not just one at the same distance.
  vmath::Vector3 nearest;
  vmath::Vector3 both;
  battles_.FindMovePosition(mover, 0.0f, centre, 2.0f, 4.0f, &nearest, 1);
  battles_.FindMovePosition(mover, 0.0f, centre, 2.0f, 4.0f, &both, 3);
  EXPECT_FLOAT_EQ(nearest.x, both.x);
  EXPECT_FLOAT_EQ(nearest.z, both.z);
  // A caller that only wants to know whether a free spot exists may pass null for the result.
  EXPECT_TRUE(battles_.FindMovePosition(mover, 0.0f, centre, 2.0f, 4.0f, nullptr, 1));
  battles_.randomSource = nullptr;
}

TEST_F(BattleRoutesTest, NoFreeNodeAndNoTurnBattleLeaveTheSpotUntouched) {
  Chara* mover = At(1, 3.0f, 3.0f);
  Chara* target = At(2, 15.0f, 3.0f);
  // A place off the grid that no search could return, so a write to the spot on failure would
  // show.
  const vmath::Vector3 untouched(-7.0f, -7.0f, -7.0f);
  vmath::Vector3 spot = untouched;
  grid_->SetAllNodesBlocked(true);
  EXPECT_FALSE(battles_.FindMovePosition(mover, 0.0f, vmath::Vector3(10.0f, 0.0f, 10.0f), 0.0f, 3.0f, &spot, 1));
  EXPECT_FLOAT_EQ(spot.x, untouched.x);
  // The nodes are opened again so that the next failures come from the lack of a grid and an area,
  // not from blocked nodes.
  grid_->SetAllNodesBlocked(false);
  // Outside a turn battle: no grid, no area.
  battles_.turnAreaInfo.path = nullptr;
  battles_.battleArea = nullptr;
  EXPECT_FALSE(battles_.FindMovePosition(mover, 0.0f, vmath::Vector3(10.0f, 0.0f, 10.0f), 0.0f, 3.0f, &spot, 1));
  EXPECT_FLOAT_EQ(spot.x, untouched.x);
  // The target is 12 units away and the reach is 1, so the attacker cannot be answered with its
  // own position and the missing grid decides.
  const SkillParam skill = battleflow_test::MakeSkill(0, Chara::kShapeSubSingle, 1.0f);
  EXPECT_EQ(battles_.SetupAttackRoute(&skill, mover, target, nullptr, nullptr, true).kind, FindRouteResult::kFailed);
  EXPECT_EQ(battles_.SetupCloseMoveRoute(mover, Pos(target)).kind, FindRouteResult::kFailed);
  EXPECT_EQ(battles_.SetupMoveRoute(mover->actor, Pos(target), nullptr).kind, FindRouteResult::kFailed);
  // These two return nothing to check; they only have to come back without a grid to work on.
  battles_.PrepareMoveSearch(mover, -1.0f);
  battles_.MarkBattleObstacles();
}

}  // namespace
