// The route-search manager: its pool of eight works, the route retries with a shrinking keep-away
// distance, the release of a work still being searched, the escape search, and the threads under
// requests, releases, fittings and destruction.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "battle/field/battle_turn_area.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "tenvo/support/field/monster_area_fixture.h"
#include "tenvo/support/field/navigation_grid.h"
#include "platform/plat_thread.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace fieldmap_navi_manager_test {
namespace {

using tenvo::fieldmap::NaviManager;
namespace nav = tools::nav;

// A corridor along x, 40 cells long, whose walkable rows are first..last (the others holes).
nav::Grid Corridor(int32_t first, int32_t last) {
  nav::Grid grid = nav::FlatGrid(40, 7);
  for (int32_t x = 0; x < 40; ++x) {
    for (int32_t z = 0; z < 7; ++z) {
      if (z < first || z > last) grid.At(0, x, z) = nav::Grid::kHole;
    }
  }
  return grid;
}

class FieldNaviManager : public monster_area_test::MonsterAreaFixture {
 protected:
  uint32_t Route(NaviManager& navi, const vrx::SceneNavigationPath* path, float keepAway, float minKeepAway,
                 const vmath::Vector3& start, const vmath::Vector3& goal) {
    return navi.RequestRoute(path, nullptr, keepAway, minKeepAway, start, goal, 0, -1, -1, -1, -1);
  }
};

TEST_F(FieldNaviManager, ANinthRequestFindsNoWork) {
  const auto path = navigation_test::LoadGrid(nav::FlatGrid(10, 10));
  NaviManager navi(false);
  for (uint32_t i = 0; i < NaviManager::kWorkCount; ++i) {
    EXPECT_EQ(Route(navi, path.get(), 0.0f, 0.0f, vmath::Vector3(1.0f, 0.0f, 1.0f), vmath::Vector3(8.0f, 0.0f, 8.0f)), i);
  }
  ClearLog();
  EXPECT_EQ(Route(navi, path.get(), 0.0f, 0.0f, vmath::Vector3(1.0f, 0.0f, 1.0f), vmath::Vector3(8.0f, 0.0f, 8.0f)), NaviManager::kNoWork);
  EXPECT_TRUE(Logged(tenvo::fieldmap::kMessageNoRouteWork));
  // Every queued work gets its result; a released one makes room again.
  navi.RunQueuedWorks();
  NaviManager::Result result;
  ASSERT_TRUE(navi.GetResult(3, &result));
  EXPECT_EQ(result.result, vrx::SceneNavigationPath::kPathFound);
  EXPECT_EQ(result.path, path.get());
  ASSERT_NE(result.context, nullptr);
  EXPECT_NE(result.context->result, nullptr);
  navi.ReleaseWork(3);
  EXPECT_EQ(Route(navi, path.get(), 0.0f, 0.0f, vmath::Vector3(1.0f, 0.0f, 1.0f), vmath::Vector3(8.0f, 0.0f, 8.0f)), 3u);
  // Beyond the pool: done, with nothing.
  result.result = 5;
  ASSERT_TRUE(navi.GetResult(NaviManager::kWorkCount, &result));
  EXPECT_EQ(result.context, nullptr);
  EXPECT_EQ(result.path, nullptr);
  EXPECT_EQ(result.result, 0);
  navi.ReleaseWork(NaviManager::kNoWork);
}

TEST_F(FieldNaviManager, ARouteRetriesWithTheKeepAwayLoweredByOneCell) {
  struct Case {
    int32_t firstRow;
    int32_t lastRow;
    int32_t result;
  };
  // 3.0 down to a minimum of 1.5 tries 3.0, 2.0 and 1.0. Three rows leave the middle one 1.5 from
  // the holes, free at 1.0 only; two rows are 0.5 from them, never free.
  const Case cases[] = {{2, 4, vrx::SceneNavigationPath::kPathFound}, {2, 3, vrx::SceneNavigationPath::kPathNoEnds}};
  for (const Case& c : cases) {
    const auto path = navigation_test::LoadGrid(Corridor(c.firstRow, c.lastRow));
    NaviManager navi(false);
    const uint32_t work = Route(navi, path.get(), 3.0f, 1.5f, vmath::Vector3(2.0f, 0.0f, 3.0f),
                                vmath::Vector3(37.0f, 0.0f, 3.0f));
    navi.RunQueuedWorks();
    NaviManager::Result result;
    ASSERT_TRUE(navi.GetResult(work, &result));
    EXPECT_EQ(result.result, c.result) << c.lastRow;
    EXPECT_EQ(navi.GetWork(work).keepAway, 1.0f) << c.lastRow;
  }
}

TEST_F(FieldNaviManager, CharasOfTheAvoidedKindsStandInTheWay) {
  ASSERT_NO_FATAL_FAILURE(LoadFlatMap());
  std::vector<tenvo::chara::Actor*> charas = MakeCharas({{.chrId = 100, .position = vmath::Vector3(20.0f, 0.0f, 3.0f)},
                                                         {.chrId = 101, .position = vmath::Vector3(2.0f, 0.0f, 3.0f)}});
  const auto path = navigation_test::LoadGrid(Corridor(3, 3));
  struct Case {
    int32_t avoidFlags;
    bool hidden;
    int32_t result;
  };
  // The NPC fills the one-cell corridor; the requester itself (chara 101, at the start) never
  // blocks, nor a hidden chara.
  const Case cases[] = {{NaviManager::kAvoidNpc, false, vrx::SceneNavigationPath::kPathNone},
                        {NaviManager::kAvoidMonster | NaviManager::kAvoidPlayer, false, vrx::SceneNavigationPath::kPathFound},
                        {0, false, vrx::SceneNavigationPath::kPathFound},
                        {NaviManager::kAvoidNpc, true, vrx::SceneNavigationPath::kPathFound}};
  for (const Case& c : cases) {
    charas[0]->hidden = c.hidden;
    NaviManager navi(false);
    const uint32_t work = navi.RequestRoute(path.get(), charas[1], 0.0f, 0.0f, vmath::Vector3(2.0f, 0.0f, 3.0f),
                                            vmath::Vector3(37.0f, 0.0f, 3.0f), c.avoidFlags, -1, -1, -1, -1);
    navi.RunQueuedWorks();
    NaviManager::Result result;
    ASSERT_TRUE(navi.GetResult(work, &result));
    EXPECT_EQ(result.result, c.result) << c.avoidFlags << " " << c.hidden;
  }
}

// The turn battle's own route search: the NPCs within its radius of its centre stand in its way,
// those farther off or fighting in the battle do not.
TEST_F(FieldNaviManager, TheBattlesObstacleMarksTakeTheNpcsAroundItsCentreThatDoNotFight) {
  ASSERT_NO_FATAL_FAILURE(LoadFlatMap());
  std::vector<tenvo::chara::Actor*> charas = MakeCharas({{.chrId = 100, .position = vmath::Vector3(20.0f, 0.0f, 3.0f)}});
  const auto path = navigation_test::LoadGrid(Corridor(3, 3));
  const vrx::SceneNavigationPath::Node* under = path->FindNode(20, 0.0f, 3, -1.0f);
  ASSERT_NE(under, nullptr);
  // Only whether the NPC has a battle chara matters.
  char stand = 0;
  auto* fighting = reinterpret_cast<tenvo::battle::Chara*>(&stand);
  struct Case {
    const char* name;
    float centreX;
    tenvo::battle::Chara* battleChara;
    bool marked;
  };
  const Case cases[] = {{"near, not fighting", 18.0f, nullptr, true},
                        {"beyond the radius", 2.0f, nullptr, false},
                        {"fighting", 18.0f, fighting, false}};
  for (const Case& c : cases) {
    charas[0]->battleChara = c.battleChara;
    vrx::SceneNavigationPath::Context context;
    NaviManager::MarkObstacleNodes(*path, context, vmath::Vector3(c.centreX, 0.0f, 3.0f), 5.0f);
    EXPECT_EQ(vrx::SceneNavigationPath::GetMark(context, *under) != 0, c.marked) << c.name;
  }
  charas[0]->battleChara = nullptr;
}

TEST_F(FieldNaviManager, AWorkReleasedWhileQueuedIsFreedAfterItsSearch) {
  const auto path = navigation_test::LoadGrid(nav::FlatGrid(10, 10));
  NaviManager navi(false);
  const uint32_t work = Route(navi, path.get(), 0.0f, 0.0f, vmath::Vector3(1.0f, 0.0f, 1.0f), vmath::Vector3(8.0f, 0.0f, 8.0f));
  navi.ReleaseWork(work);
  NaviManager::Result result;
  EXPECT_FALSE(navi.GetResult(work, &result));
  EXPECT_EQ(navi.GetWork(work).state, NaviManager::kStateTaken);
  navi.RunQueuedWorks();
  EXPECT_EQ(navi.GetWork(work).state, NaviManager::kStateFree);
  ASSERT_TRUE(navi.GetResult(work, &result));
  EXPECT_EQ(result.result, 0);
}

TEST_F(FieldNaviManager, AMapChangeEndsQueuedWorksAndResetsDoneOnes) {
  const auto path = navigation_test::LoadGrid(nav::FlatGrid(10, 10));
  NaviManager navi(false);
  const uint32_t done = Route(navi, path.get(), 0.0f, 0.0f, vmath::Vector3(1.0f, 0.0f, 1.0f), vmath::Vector3(8.0f, 0.0f, 8.0f));
  navi.RunQueuedWorks();
  const uint32_t queued = Route(navi, path.get(), 0.0f, 0.0f, vmath::Vector3(1.0f, 0.0f, 1.0f), vmath::Vector3(8.0f, 0.0f, 8.0f));
  navi.CancelAll();
  EXPECT_EQ(navi.GetWork(done).state, NaviManager::kStateFree);
  NaviManager::Result result;
  ASSERT_TRUE(navi.GetResult(queued, &result));
  EXPECT_EQ(result.result, 0);
  navi.RunQueuedWorks();  // nothing left to run on the old mesh
  EXPECT_EQ(navi.GetWork(queued).context.start, nullptr);
  navi.WaitIdle();
}

TEST_F(FieldNaviManager, AMonsterEscapesToTheFarthestNodeOutsideItsClearance) {
  ASSERT_NO_FATAL_FAILURE(LoadFlatMap());
  tenvo::chara::Actor* monster =
      MakeCharas({{.chrId = 100, .position = vmath::Vector3(20.0f, 0.0f, 10.0f)}})[0];
  monster->kind = tenvo::chara::kCharaKindMonster;
  const auto path = navigation_test::LoadGrid(nav::FlatGrid(40, 40));
  const vmath::Vector3 centre(20.0f, 0.0f, 20.0f);
  struct Case {
    float searchRadius;
    float clearance;
    bool found;
  };
  // Body radius 0.3: clearance 7.3 keeps every node of a 6 radius out.
  const Case cases[] = {{6.0f, 3.0f, true}, {6.0f, 7.3f, false}};
  for (const Case& c : cases) {
    NaviManager navi(false);
    const uint32_t work = navi.RequestEscape(path.get(), monster, centre, 0.0f, c.searchRadius, c.clearance, -1, -1, -1, -1);
    ASSERT_NE(work, NaviManager::kNoWork);
    navi.RunQueuedWorks();
    NaviManager::Result result;
    ASSERT_TRUE(navi.GetResult(work, &result));
    ASSERT_EQ(result.result, c.found ? 1 : 0) << c.clearance;
    if (!c.found) continue;
    const vmath::Vector3 goal = path->GetNodePosition(*result.context->goal);
    EXPECT_NEAR(vmath::Length(goal - centre), 6.0f, 1e-4f);
    EXPECT_LE(goal.z, centre.z);  // never beyond the centre as seen from the monster
  }
  // Anyone else flees the engaged monsters; with none there is nothing to do.
  monster->kind = tenvo::chara::kCharaKindNpc;
  NaviManager navi(false);
  EXPECT_EQ(navi.RequestEscape(path.get(), monster, centre, 0.0f, 6.0f, 1.0f, -1, -1, -1, -1), NaviManager::kNoWork);
  EXPECT_EQ(navi.GetWork(0).state, NaviManager::kStateFree);
}

TEST_F(FieldNaviManager, ThreadsServeRequestsReleasesFittingsAndDestruction) {
  tenvo::fieldmap::NavigationPathActor* navigation =
      AddPath("navi", nav::FlatGrid(40, 40), vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(40.0f));
  tenvo::fieldmap::MonsterAreaActor* area =
      AddArea(vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(1.0f), [](vrx::JSONImpl& w) {
        w.WriteString("navi_name", "navi");
        w.WriteString("btl_radius", "S");
      });
  area->BindNavigationPath();
  NaviManager* navi = Field().naviManager;
  ASSERT_NE(navi, nullptr);
  const vrx::SceneNavigationPath* mesh = navigation->navigationPath;
  vrx::SceneNavigationPath::Context context;
  tenvo::battle::TurnAreaInfo info;
  for (int round = 0; round < 20; ++round) {
    std::vector<uint32_t> works;
    for (int i = 0; i < 8; ++i) {
      const uint32_t work = navi->RequestRoute(mesh, nullptr, i % 3 == 0 ? 2.0f : 0.0f, 0.0f,
                                               vmath::Vector3(1.0f + i, 0.0f, 2.0f), vmath::Vector3(35.0f, 0.0f, 37.0f - i),
                                               0, -1, -1, -1, -1);
      ASSERT_NE(work, NaviManager::kNoWork);
      if (i % 4 == 1) {
        navi->ReleaseWork(work);
      } else {
        works.push_back(work);
      }
    }
    if (round % 2 == 0) {
      ASSERT_TRUE(area->ClipTurnBattleArea(vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f),
                                           context, info, true, false));
      // The battle's end frees the mesh again.
      const_cast<vrx::SceneNavigationPath*>(mesh)->SetAllNodesBlocked(false);
    }
    for (uint32_t work : works) {
      NaviManager::Result result;
      while (!navi->GetResult(work, &result)) plat::YieldThread();
      EXPECT_EQ(result.path, mesh);
      navi->ReleaseWork(work);
    }
    // A work released while its search runs goes back to the pool when the search stops, which
    // can be after the others are done: the next round needs all eight.
    navi->WaitIdle();
  }
  // Managers destroyed with works still queued and running.
  for (int round = 0; round < 10; ++round) {
    NaviManager local;
    for (int i = 0; i < 8; ++i) {
      local.RequestRoute(mesh, nullptr, 1.0f, 0.0f, vmath::Vector3(1.0f), vmath::Vector3(38.0f), 0, -1, -1, -1, -1);
    }
    if (round % 2 == 0) local.ReleaseWork(0);
  }
}

// A recorded run's frames must not see a search done or not by how fast the threads ran: on the
// thread that asked for it, GetResult waits for the work's search to end.
TEST_F(FieldNaviManager, ResultsAskedOnTheSettlingThreadWaitForTheirSearch) {
  tenvo::fieldmap::NavigationPathActor* navigation =
      AddPath("navi", nav::FlatGrid(40, 40), vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(40.0f));
  const vrx::SceneNavigationPath* mesh = navigation->navigationPath;
  NaviManager navi;
  navi.SettleResultsOfThisThread();
  for (int i = 0; i < 8; ++i) {
    const uint32_t work = navi.RequestRoute(mesh, nullptr, 0.0f, 0.0f, vmath::Vector3(1.0f + i, 0.0f, 2.0f),
                                            vmath::Vector3(35.0f, 0.0f, 37.0f - i), 0, -1, -1, -1, -1);
    ASSERT_NE(work, NaviManager::kNoWork);
    NaviManager::Result result;
    EXPECT_TRUE(navi.GetResult(work, &result)) << i;
    EXPECT_EQ(result.path, mesh);
    navi.ReleaseWork(work);
  }
}

}  // namespace
}  // namespace fieldmap_navi_manager_test
