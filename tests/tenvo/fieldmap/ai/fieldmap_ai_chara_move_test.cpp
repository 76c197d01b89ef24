// The AI charas' movement: route requests and their search window, route results taken over as
// the move controller's curve, the release of every search work, and the stand-point search.
#include <gtest/gtest.h>

#include <cmath>

#include "datatable/chara/datatable_battle.h"

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/scene/scene_navigation_path.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace fieldmap_ai_chara_move_test {
namespace {

using tenvo::fieldmap::AiChara;
using tenvo::fieldmap::NaviManager;
using tenvo::fieldmap::NavigationPathActor;

// The least AI chara: its own move work and the navigation path the test gives it.
class TestAi : public AiChara {
 public:
  class Attack : public WorkAttack {
   public:
    void Reset() override {}
  };

  tenvo::fieldmap::EventBox* GetLadder() const override { return nullptr; }
  bool IsOnLadder() const override { return false; }
  void Disarm(bool) override {}
  bool IsArmed() const override { return false; }
  WorkMove* GetWorkMove() override { return &move; }
  WorkAttack* GetWorkAttack() override { return &attack; }
  float GetMoveSpeed(const vmath::Vector3*) const override { return 4.0f; }
  NavigationPathActor* GetNavigationPath() const override { return path; }
  bool CanTurn() const override { return canTurn; }
  int32_t GetStaggerTick() const override { return tick; }

  WorkMove move;
  Attack attack;
  NavigationPathActor* path = nullptr;
  bool canTurn = true;
  int32_t tick = 1;
};

class FieldAiMove : public field_bench::FieldBench {
 protected:
  // The flat map with its 64 x 64 navigation grid (1-unit cells from -32), searched on demand,
  // and an AI chara at `position`.
  void SetUpMap(const vmath::Vector3& position, const field_bench::MapDecl& extra = {}) {
    field_bench::MapDecl decl = extra;
    decl.navigation = true;
    ASSERT_NO_FATAL_FAILURE(LoadFlatMap(decl));
    delete Field().naviManager;
    Field().naviManager = new NaviManager(false);
    navi_ = Field().naviManager;
    ai_.chara = MakeCharas({{.chrId = 100, .position = position}})[0];
    Field().GetScene()->ForEachActor(
        [this](vrx::Actor* actor) {
          if (actor->GetTypeHash() == NavigationPathActor::kTypeHash) ai_.path = static_cast<NavigationPathActor*>(actor);
          return ai_.path == nullptr;
        },
        0);
    ASSERT_NE(ai_.path, nullptr);
  }

  void TearDown() override {
    ai_.CancelRoute();
    ai_.move.Reset();
    FieldBench::TearDown();
  }

  bool AllWorksFree() {
    navi_->RunQueuedWorks();
    for (uint32_t i = 0; i < NaviManager::kWorkCount; ++i) {
      if (navi_->GetWork(i).state != NaviManager::kStateFree) return false;
    }
    return true;
  }

  TestAi ai_;
  NaviManager* navi_ = nullptr;
};

TEST_F(FieldAiMove, RoutesAreAskedOnlyForEndsUnder400Apart) {
  ASSERT_NO_FATAL_FAILURE(SetUpMap(vmath::Vector3(0.0f)));
  const vmath::Vector3 from(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(ai_.RequestRoute(from, vmath::Vector3(400.0f, 0.0f, 0.0f), 0), AiChara::kNoRequest);
  EXPECT_EQ(ai_.RequestRoute(from, vmath::Vector3(240.0f, 0.0f, 320.0f), 0), AiChara::kNoRequest);
  const int32_t near = ai_.RequestRoute(from, vmath::Vector3(399.9f, 0.0f, 0.0f), 0);
  EXPECT_NE(near, AiChara::kNoRequest);
  navi_->ReleaseWork(static_cast<uint32_t>(near));
  // Without a mesh nothing is asked.
  NavigationPathActor* path = ai_.path;
  ai_.path = nullptr;
  EXPECT_EQ(ai_.RequestRoute(from, vmath::Vector3(5.0f, 0.0f, 0.0f), 0), AiChara::kNoRequest);
  ai_.path = path;
  EXPECT_TRUE(AllWorksFree());
}

TEST_F(FieldAiMove, TheWindowRadiiAndSearchFlagsFollowTheWork) {
  ASSERT_NO_FATAL_FAILURE(SetUpMap(vmath::Vector3(0.0f)));
  struct Case {
    float extent;
    float searchRadius;
    float searchMinRadius;
    uint32_t flags;
    int32_t low, high;  // the window on both axes, as the manager keeps it
    float keepAway, minKeepAway;
    int32_t avoidFlags;
  };
  // Ends (-5, 0) and (5, 0): half-distance 5, centre cell 32.
  const float radius = ai_.chara->GetCollisionRadius();
  const Case cases[] = {
      {-1.0f, -1.0f, 0.0f, 0x1, 17, 47, radius, 0.0f, 0x1},   // 5 + 10 cells
      {3.0f, 2.0f, 0.5f, 0x10, 24, 40, 2.0f, 0.5f, 0x2},      // 5 + 3
      {0.2f, 2.0f, 3.0f, 0x2, 26, 38, 2.0f, 2.0f, 0x4},       // the extent at least 1; min radius at most r
      {100.0f, 1.0f, -1.0f, 0x4, 0, 63, 1.0f, 0.0f, 0x8},     // at most 50, then kept on the mesh
      {-1.0f, 1.0f, 0.0f, 0x17, 17, 47, 1.0f, 0.0f, 0xF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extent);
    ai_.move.searchExtent = c.extent;
    ai_.move.searchRadius = c.searchRadius;
    ai_.move.searchMinRadius = c.searchMinRadius;
    const int32_t id = ai_.RequestRoute(vmath::Vector3(-5.0f, 0.0f, 0.0f), vmath::Vector3(5.0f, 0.0f, 0.0f), c.flags);
    ASSERT_NE(id, AiChara::kNoRequest);
    const NaviManager::Worker& work = navi_->GetWork(static_cast<uint32_t>(id));
    EXPECT_EQ(work.minX, c.low);
    EXPECT_EQ(work.maxX, c.high);
    EXPECT_EQ(work.minZ, c.low);
    EXPECT_EQ(work.maxZ, c.high);
    EXPECT_FLOAT_EQ(work.keepAway, c.keepAway);
    EXPECT_FLOAT_EQ(work.minKeepAway, c.minKeepAway);
    EXPECT_EQ(work.avoidFlags, c.avoidFlags);
    navi_->ReleaseWork(static_cast<uint32_t>(id));
  }
}

TEST_F(FieldAiMove, ARequestWithoutFreeWorkIsRefusedWithTheManagersWarning) {
  ASSERT_NO_FATAL_FAILURE(SetUpMap(vmath::Vector3(0.0f)));
  for (uint32_t i = 0; i < NaviManager::kWorkCount; ++i) {
    ASSERT_NE(ai_.RequestRoute(vmath::Vector3(0.0f), vmath::Vector3(5.0f, 0.0f, 5.0f), 0), AiChara::kNoRequest);
  }
  ClearLog();
  EXPECT_EQ(ai_.RequestRoute(vmath::Vector3(0.0f), vmath::Vector3(5.0f, 0.0f, 5.0f), 0), AiChara::kNoRequest);
  EXPECT_TRUE(Logged(tenvo::fieldmap::kMessageNoRouteWork));
  EXPECT_FALSE(ai_.StartRouteSearch(vmath::Vector3(5.0f, 0.0f, 5.0f), 0));
  for (uint32_t i = 0; i < NaviManager::kWorkCount; ++i) navi_->ReleaseWork(i);
}

TEST_F(FieldAiMove, RouteResultsBecomeStatusesAndTheCurveStartsAtTheChara) {
  const vmath::Vector3 start(0.3f, 0.0f, 0.2f);
  ASSERT_NO_FATAL_FAILURE(SetUpMap(start));
  tenvo::chara::MoveController& mover = *ai_.chara->moveController;
  using Flags = tenvo::chara::MoveController::MoveFlags;

  // Start and goal on one node: finished, and nothing moves.
  ASSERT_TRUE(ai_.StartRouteSearch(vmath::Vector3(0.1f, 0.0f, -0.1f), 0));
  EXPECT_EQ(ai_.UpdateRouteSearch(), AiChara::kMoveWaiting);
  navi_->RunQueuedWorks();
  EXPECT_EQ(ai_.UpdateRouteSearch(), AiChara::kMoveDone);
  EXPECT_FALSE(mover.IsMoving());
  EXPECT_EQ(ai_.move.routeRequest, AiChara::kNoRequest);
  EXPECT_EQ(ai_.UpdateRouteSearch(), AiChara::kMoveNothing);

  // A goal off the mesh: no route, the request is given back.
  ASSERT_TRUE(ai_.StartRouteSearch(vmath::Vector3(100.0f, 0.0f, 100.0f), 0));
  navi_->RunQueuedWorks();
  EXPECT_EQ(ai_.UpdateRouteSearch(), AiChara::kMoveStarted);
  EXPECT_EQ(ai_.move.routeRequest, AiChara::kNoRequest);
  EXPECT_FALSE(mover.IsMoving());

  // A route: the curve from the chara to the goal's node, followed at once.
  const vmath::Vector3 goal(10.0f, 0.0f, 6.0f);
  ASSERT_TRUE(ai_.StartRouteSearch(goal, 0));
  navi_->RunQueuedWorks();
  EXPECT_EQ(ai_.UpdateRouteSearch(), AiChara::kMoveDone);
  EXPECT_EQ(ai_.move.routeRequest, AiChara::kNoRequest);
  ASSERT_GE(mover.path.CtrlPoints.GetCount(), 2u);
  const vmath::Vector3 first = mover.path.CtrlPoints[0].Position();
  const vmath::Vector3 last = mover.path.CtrlPoints[mover.path.CtrlPoints.GetCount() - 1].Position();
  EXPECT_FLOAT_EQ(first.x, start.x);
  EXPECT_FLOAT_EQ(first.z, start.z);
  EXPECT_FLOAT_EQ(last.x, goal.x);
  EXPECT_FLOAT_EQ(last.z, goal.z);
  EXPECT_EQ(mover.currentPath, &mover.path);
  EXPECT_NE(mover.flags & Flags::CHR_MOVE_FLAG_CURVE, 0u);
  EXPECT_EQ(ai_.move.stuckCount, 0);
  EXPECT_TRUE(AllWorksFree());
}

TEST_F(FieldAiMove, ResetsAndCancelsGiveEverySearchWorkBack) {
  ASSERT_NO_FATAL_FAILURE(SetUpMap(vmath::Vector3(0.0f)));
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(ai_.StartRouteSearch(vmath::Vector3(8.0f, 0.0f, 3.0f), 0));
    ai_.move.aheadRequest = ai_.RequestRoute(vmath::Vector3(1.0f), vmath::Vector3(9.0f, 0.0f, 9.0f), 0);
    ASSERT_NE(ai_.move.aheadRequest, AiChara::kNoRequest);
    ai_.move.routePoints.PushBack(vmath::Vector4(1.0f, 0.0f, 1.0f, 0.0f));
    if (round == 1) navi_->RunQueuedWorks();  // released after their results are in, too
    if (round == 0) {
      EXPECT_TRUE(ai_.CancelRoute());
      EXPECT_FALSE(ai_.CancelRoute());
    } else {
      ai_.move.targetPosValid = true;
      ai_.move.Reset();
      EXPECT_TRUE(ai_.move.targetPosValid);
    }
    EXPECT_EQ(ai_.move.routeRequest, AiChara::kNoRequest);
    EXPECT_EQ(ai_.move.aheadRequest, AiChara::kNoRequest);
    EXPECT_EQ(ai_.move.routePoints.GetCount(), 0u);
    EXPECT_TRUE(AllWorksFree()) << round;
  }
}

class FieldAiStandPos : public FieldAiMove {
 protected:
  // Searches around `around` toward the point 10 ahead of it along z.
  bool Find(tenvo::chara::Actor* around, vmath::Vector3* out, uint32_t dirMask) {
    const vmath::Vector3 centre = around->GetTransform()->position + vmath::Vector3(0.0f, 0.0f, 10.0f);
    return ai_.FindStandPosAround(out, around, 2.0f, dirMask, &centre, nullptr, 0, 0.0f);
  }
};

TEST_F(FieldAiStandPos, NoDirectionGivesTheCharasOwnPlace) {
  const vmath::Vector3 position(3.0f, 0.0f, -4.0f);
  ASSERT_NO_FATAL_FAILURE(SetUpMap(position));
  vmath::Vector3 out(9.0f);
  EXPECT_FALSE(Find(ai_.chara, &out, 0));
  EXPECT_FLOAT_EQ(out.x, position.x);
  EXPECT_FLOAT_EQ(out.y, position.y);
  EXPECT_FLOAT_EQ(out.z, position.z);
}

TEST_F(FieldAiStandPos, TheStraightWayToTheCentreWinsAndChoicesRepeat) {
  struct Case {
    // Search around the chara with a thin post on its straight way, 1.8 ahead: the swept test
    // (the chara's radius) keeps its 22.5-degree neighbours clear of it.
    bool wall;
    uint32_t mask;
    float x, z;  // the point chosen (radius 2), from the chara
  };
  const float side = 2.0f * std::sin(0.39269908f);
  const float ahead = 2.0f * std::cos(0.39269908f);
  const Case cases[] = {
      {false, 0xFFFFFFFFu, 0.0f, 2.0f},
      // Blocked: of the two equal neighbours the first tried, the one turned to the left of the way.
      {true, 0xFFFFFFFFu, -side, ahead},
      {true, 0xC0000000u, side, ahead},  // only the right neighbour allowed
      {false, 0x00030000u, 0.0f, -2.0f},  // only the way back
  };
  field_bench::MapDecl decl;
  decl.walls.push_back({vmath::Vector3(20.0f, 1.0f, 1.8f), vmath::Vector3(0.1f, 2.0f, 0.1f)});
  ASSERT_NO_FATAL_FAILURE(SetUpMap(vmath::Vector3(0.0f), decl));
  const vmath::Vector3 walled(20.0f, 0.0f, 0.0f);
  tenvo::chara::Actor* behindWall = MakeCharas({{.chrId = 101, .position = walled}})[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    tenvo::chara::Actor* around = c.wall ? behindWall : ai_.chara;
    const vmath::Vector3 origin = around->GetTransform()->position;
    for (int repeat = 0; repeat < 2; ++repeat) {
      vmath::Vector3 out;
      ASSERT_TRUE(Find(around, &out, c.mask));
      EXPECT_NEAR(out.x - origin.x, c.x, 1e-4f);
      EXPECT_NEAR(out.y, 0.0f, 1e-4f);
      EXPECT_NEAR(out.z - origin.z, c.z, 1e-4f);
    }
  }
}

// The AI chara facing a second chara `gap` ahead along x, with a copy of its status row whose
// turn value the test sets.
class FieldAiApproach : public FieldAiMove {
 protected:
  void SetUpPair(float gap, const field_bench::MapDecl& extra = {}) {
    ASSERT_NO_FATAL_FAILURE(SetUpMap(vmath::Vector3(0.0f), extra));
    other_ = MakeCharas({{.chrId = 101, .position = vmath::Vector3(gap, 0.0f, 0.0f)}})[0];
    ASSERT_NE(ai_.chara->statusParam, nullptr);
    row_ = *ai_.chara->statusParam;
    row_.turnSpeed = 0.5f;
    ai_.chara->statusParam = &row_;
    ai_.chara->TurnTowards(vmath::Vector3(1.0f, 0.0f, 0.0f), 1.0f, 1.0f, 10.0f);
    ai_.target = other_;
    ai_.attack.rangeScale = 1.0f;
  }

  // The approach radius as the target's and the chara's sizes and the attack reach give it.
  float ApproachRadius() const {
    return std::max(ai_.chara->GetCollisionRadius() + other_->GetCollisionRadius() + 0.3f,
                    ai_.GetAttackRange() * ai_.move.approachScale);
  }

  tenvo::chara::Actor* other_ = nullptr;
  tenvo::datatable::StatusParam row_{};
};

TEST_F(FieldAiApproach, MovesStartWithEightTimesTheTurnValueWhenTheCharaMayTurn) {
  ASSERT_NO_FATAL_FAILURE(SetUpPair(10.0f));
  for (const bool canTurn : {true, false}) {
    ai_.canTurn = canTurn;
    ai_.chara->moveController->target = vmath::Vector3(0.0f, 0.0f, 5.0f);
    ai_.move.stuckCount = 3;
    ai_.StartMove(tenvo::chara::MoveController::MoveFlags::CHR_MOVE_FLAG_POINT);
    EXPECT_FLOAT_EQ(ai_.chara->moveController->turnSpeed, canTurn ? 4.0f : 0.0f);
    EXPECT_EQ(ai_.move.stuckCount, 0);
    ai_.chara->moveController->Cancel();
  }
}

TEST_F(FieldAiApproach, TheApproachPointLiesOnTheStraightWayAtTheApproachRadius) {
  ASSERT_NO_FATAL_FAILURE(SetUpPair(10.0f));
  vmath::Vector3 out;
  ASSERT_TRUE(ai_.GetApproachPos(&out, 0.0f));
  EXPECT_NEAR(out.x, 10.0f - ApproachRadius(), 1e-4f);
  EXPECT_NEAR(out.z, 0.0f, 1e-4f);
  ASSERT_TRUE(ai_.GetApproachPos(&out, 1.5f));
  EXPECT_NEAR(out.x, 10.0f - ApproachRadius() - 1.5f, 1e-4f);
  ai_.target = nullptr;
  EXPECT_FALSE(ai_.GetApproachPos(&out, 0.0f));
}

TEST_F(FieldAiApproach, MoveToTargetWalksWhileClearAndSearchesARouteWhenBlocked) {
  field_bench::MapDecl decl;
  // A wall across the way, 3 ahead, wide enough that the straight line meets it.
  decl.walls.push_back({vmath::Vector3(3.0f, 1.0f, 0.0f), vmath::Vector3(0.2f, 2.0f, 6.0f)});
  ASSERT_NO_FATAL_FAILURE(SetUpPair(10.0f, decl));
  const float dt = 1.0f / 60.0f;

  // Blocked: a route search starts; without a mesh none can.
  EXPECT_EQ(ai_.MoveToTarget(dt, true, 0), AiChara::kMoveSearchStarted);
  EXPECT_NE(ai_.move.routeRequest, AiChara::kNoRequest);
  EXPECT_TRUE(ai_.move.targetPosValid);
  EXPECT_EQ(ai_.MoveToTarget(dt, false, 0), AiChara::kMoving);
  ai_.CancelRoute();
  NavigationPathActor* path = ai_.path;
  ai_.path = nullptr;
  EXPECT_EQ(ai_.MoveToTarget(dt, true, 0), AiChara::kMoveNoRoute);
  ai_.path = path;
  EXPECT_TRUE(AllWorksFree());

  // Clear (the target moved round the wall's end): the chara walks straight at the move speed.
  other_->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, -10.0f);
  ai_.chara->GetTransform()->position = vmath::Vector3(0.0f);
  EXPECT_EQ(ai_.MoveToTarget(dt, true, 0), AiChara::kMoveStarted);
  const vmath::Vector3 walked = ai_.chara->GetTransform()->position;
  EXPECT_NEAR(vmath::Length(walked), 4.0f * dt, 1e-4f);
  EXPECT_EQ(ai_.MoveToTarget(dt, false, 0), AiChara::kMoving);

  // In reach: stopped and done.
  other_->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, -0.5f);
  EXPECT_EQ(ai_.MoveToTarget(dt, false, 0), AiChara::kMoveDone);
  EXPECT_EQ(ai_.move.routeRequest, AiChara::kNoRequest);
}

TEST_F(FieldAiApproach, StandAndSafeMovesGoToAFreePointBesideTheChara) {
  ASSERT_NO_FATAL_FAILURE(SetUpPair(10.0f));
  tenvo::chara::MoveController& mover = *ai_.chara->moveController;
  const float dt = 1.0f / 60.0f;

  // The stand point: 2 from the chara, straight toward the target of all directions.
  ai_.move.standDirMask = 0xFFFFFFFFu;
  EXPECT_EQ(ai_.MoveToStandPos(dt, true, 3.0f, 1), AiChara::kMoveStarted);
  EXPECT_TRUE(mover.IsMoving());
  EXPECT_NEAR(ai_.move.targetPos.x, 2.0f, 1e-4f);
  EXPECT_NEAR(mover.target.x, 2.0f, 1e-4f);
  EXPECT_EQ(ai_.MoveToStandPos(dt, false, 3.0f, 1), AiChara::kMoving);
  mover.Cancel();
  EXPECT_EQ(ai_.MoveToStandPos(dt, false, 3.0f, 1), AiChara::kMoveWaiting);
  ai_.move.standDirMask = 0;
  EXPECT_EQ(ai_.MoveToStandPos(dt, true, 3.0f, 1), AiChara::kMoveNothing);
  ai_.target = nullptr;
  ai_.move.standDirMask = 0xFFFFFFFFu;
  EXPECT_EQ(ai_.MoveToStandPos(dt, true, 3.0f, 1), AiChara::kMoveNothing);
  ai_.target = other_;

  // The safe point: only on ticks that are multiples of 11, first on the target's side.
  ai_.tick = 12;
  EXPECT_EQ(ai_.MoveSafePos(dt, true), AiChara::kMoveNothing);
  ai_.tick = 22;
  EXPECT_EQ(ai_.MoveSafePos(dt, false), AiChara::kMoveStarted);
  EXPECT_TRUE(mover.IsMoving());
  const float radius = ai_.chara->GetCollisionRadius();
  EXPECT_NEAR(ai_.move.targetPos.x, radius + 1.5f, 1e-3f);
  EXPECT_NEAR(ai_.move.targetPos.z, 0.0f, 1e-3f);
  ai_.tick = 23;
  EXPECT_EQ(ai_.MoveSafePos(dt, false), AiChara::kMoveStarted);
  mover.Cancel();
  EXPECT_EQ(ai_.MoveSafePos(dt, false), AiChara::kMoveWaiting);
}

TEST_F(FieldAiApproach, AWalledInCharaFindsNoSafePoint) {
  field_bench::MapDecl decl;
  decl.walls.push_back({vmath::Vector3(0.0f, 1.0f, 0.0f), vmath::Vector3(6.0f, 2.0f, 6.0f)});
  ASSERT_NO_FATAL_FAILURE(SetUpPair(10.0f, decl));
  ai_.tick = 0;
  EXPECT_EQ(ai_.MoveSafePos(1.0f / 60.0f, true), AiChara::kMoveDone);
  EXPECT_FALSE(ai_.chara->moveController->IsMoving());
}

TEST_F(FieldAiApproach, TurningStepsByTheTurnValueAndNotAtAllWhenTheCharaMayNot) {
  ASSERT_NO_FATAL_FAILURE(SetUpPair(10.0f));
  const vmath::Vector3 behind(-10.0f, 0.0f, 1.0f);
  ai_.canTurn = false;
  ai_.TurnToward(behind, 1.0f / 30.0f, 1.0f, true);
  EXPECT_NEAR(ai_.chara->GetFacing().x, 1.0f, 1e-4f);
  ai_.canTurn = true;
  // The step is capped at 0.13962634 x the turn value per 1/30 s.
  ai_.TurnToward(behind, 1.0f / 30.0f, 100.0f, true);
  EXPECT_NEAR(ai_.chara->GetAngleTo(vmath::Vector3(1.0f, 0.0f, 0.0f), true), 0.13962634f * 0.5f, 1e-3f);
}

TEST_F(FieldAiApproach, TheLookAheadRouteBecomesTheRestOfTheCurveOnTheNextSegment) {
  ASSERT_NO_FATAL_FAILURE(SetUpPair(10.0f));
  tenvo::chara::MoveController& mover = *ai_.chara->moveController;
  other_->GetTransform()->position = vmath::Vector3(12.0f, 0.0f, 12.0f);
  // A bent curve of five points, followed as a found route is.
  mover.ResetPath(false);
  for (const vmath::Vector3& p : {vmath::Vector3(3.0f, 0.0f, 0.0f), vmath::Vector3(6.0f, 0.0f, 3.0f),
                                  vmath::Vector3(9.0f, 0.0f, 3.0f), vmath::Vector3(12.0f, 0.0f, 6.0f)}) {
    mover.path.AddPoint(p);
  }
  mover.currentPath = &mover.path;
  ai_.StartMove(10);
  const auto& points = mover.path.CtrlPoints;
  ASSERT_EQ(points.GetCount(), 5u);
  // Travelled to the middle of a segment of the curve.
  const auto travelTo = [&](uint32_t segment) {
    float along = 0.0f;
    for (uint32_t i = 0; i < segment; ++i) along += points[i].curve_dist;
    mover.pathPosition = along + 0.5f * points[segment].curve_dist;
  };
  travelTo(2);
  ai_.UpdateRouteAhead(0.25f, 0);  // a new segment, nothing to splice yet
  EXPECT_EQ(ai_.move.aheadRequest, AiChara::kNoRequest);
  ClearLog();
  ai_.UpdateRouteAhead(0.1f, 0);  // asks from point 3 to the target's approach point
  EXPECT_TRUE(Logged(tenvo::fieldmap::kMessageTargetPosInvalid));
  ASSERT_NE(ai_.move.aheadRequest, AiChara::kNoRequest);
  EXPECT_EQ(ai_.move.requestedSegment, 3);
  navi_->RunQueuedWorks();
  ai_.UpdateRouteAhead(0.1f, 0);
  EXPECT_EQ(ai_.move.aheadRequest, AiChara::kNoRequest);
  ASSERT_FALSE(ai_.move.routePoints.IsEmpty());
  const vmath::Vector4 end = ai_.move.routePoints[ai_.move.routePoints.GetCount() - 1];

  const vmath::Vector3 at = ai_.chara->GetTransform()->position;
  travelTo(3);
  ai_.UpdateRouteAhead(0.1f, 0);
  ASSERT_GE(points.GetCount(), 2u);
  EXPECT_FLOAT_EQ(points[0].Position().x, at.x);
  EXPECT_FLOAT_EQ(points[0].Position().z, at.z);
  EXPECT_FLOAT_EQ(points[points.GetCount() - 1].Position().x, end.x);
  EXPECT_FLOAT_EQ(points[points.GetCount() - 1].Position().z, end.z);
  EXPECT_TRUE(ai_.move.targetPosValid);
  EXPECT_FLOAT_EQ(ai_.move.targetPos.x, end.x);
  EXPECT_TRUE(ai_.move.routePoints.IsEmpty());
  EXPECT_NE(mover.flags & tenvo::chara::MoveController::MoveFlags::CHR_MOVE_FLAG_CURVE, 0u);
  EXPECT_TRUE(AllWorksFree());
}

}  // namespace
}  // namespace fieldmap_ai_chara_move_test
