// The battle manager's monster areas: the list a map load builds through the field's link, the
// turn area's fitting with its failure report, the battle's end that frees the mesh, and the
// route-search manager's cancel at a map change.
#include <gtest/gtest.h>

#include "battle/manager/battle_manager.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "tenvo/support/field/monster_area_fixture.h"
#include "tenvo/support/field/navigation_grid.h"
#include "platform/plat_thread.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace battle_monster_areas_test {
namespace {

using tenvo::fieldmap::MonsterAreaActor;
namespace nav = tools::nav;

// Areas carry only a path name, given to them as JSON text; the tie to a path actor is made later,
// when the battle manager's map load runs. A test therefore places its paths and areas first and
// calls OnMapLoaded after.
class BattleMonsterAreas : public monster_area_test::MonsterAreaFixture {
 protected:
  MonsterAreaActor* Area(const char* navi, const vmath::Vector3& position) {
    // The lambda copies the pointer, not the characters, so the name has to live until the area's
    // JSON is written; the string literals passed here do.
    return AddArea(position, vmath::Vector3(1.0f), [navi](vrx::JSONImpl& w) {
      w.WriteString("navi_name", navi);
      w.WriteString("btl_radius", "S");
    });
  }
};

TEST_F(BattleMonsterAreas, AMapLoadListsAndBindsEveryArea) {
  auto* path = AddPath("navi", nav::FlatGrid(40, 40), vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(40.0f));
  MonsterAreaActor* first = Area("navi", vmath::Vector3(10.0f, 0.0f, 10.0f));
  // No path bears this name: the area is still listed, but its naviPath stays null.
  MonsterAreaActor* second = Area("elsewhere", vmath::Vector3(30.0f, 0.0f, 30.0f));
  battles_.OnMapLoaded();
  ASSERT_EQ(battles_.monsterAreas.GetCount(), 2u);
  EXPECT_EQ(battles_.monsterAreas[0].area, first);
  EXPECT_EQ(battles_.monsterAreas[1].area, second);
  EXPECT_TRUE(battles_.monsterAreas[0].monsters.IsEmpty());
  EXPECT_EQ(first->naviPath, path);
  EXPECT_EQ(second->naviPath, nullptr);
  // A second load starts the list anew.
  battles_.OnMapLoaded();
  // Two again and not four, so the list is rebuilt and not appended to.
  EXPECT_EQ(battles_.monsterAreas.GetCount(), 2u);
  battles_.ReleaseMonsterAreas();
  EXPECT_TRUE(battles_.monsterAreas.IsEmpty());
}

TEST_F(BattleMonsterAreas, TheTurnAreaIsFittedAndFreedByTheBattle) {
  auto* path = AddPath("navi", nav::FlatGrid(40, 40), vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(40.0f));
  MonsterAreaActor* area = Area("navi", vmath::Vector3(20.0f, 0.0f, 20.0f));
  battles_.OnMapLoaded();
  // Marks and ends left over from an earlier search do not reach the fitting.
  path->navigationPath->MarkNodesInRadius(battles_.routeContext, vmath::Vector3(20.0f, 0.0f, 20.0f), 10.0f);
  // A raised cancel flag would stand for a search already called off; the fitting has to lower it
  // itself, which the load of 0 below shows.
  battles_.routeContext.cancel.store(1);
  ASSERT_TRUE(battles_.FitTurnArea(area, vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), true));
  EXPECT_EQ(battles_.turnAreaInfo.path, path->navigationPath);
  EXPECT_EQ(battles_.routeContext.cancel.load(), 0);
  const vrx::SceneNavigationPath& mesh = *path->navigationPath;
  // The corner cell lies far from the area's centre at (20, 20), so the fitting blocks it. The
  // block is written into the path's own mesh, not a copy, and lasts until EndTurnArea lifts it.
  EXPECT_TRUE(mesh.FindNode(0, 0.0f, 0, -1.0f)->IsBlocked());
  battles_.EndTurnArea();
  EXPECT_FALSE(mesh.FindNode(0, 0.0f, 0, -1.0f)->IsBlocked());

  ClearLog();
  MonsterAreaActor* lost = Area("none", vmath::Vector3(20.0f, 0.0f, 20.0f));
  EXPECT_FALSE(battles_.FitTurnArea(lost, vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), true));
  EXPECT_TRUE(Logged("MonsterArea::ClipTurnBattleArea failed(area)"));
  ClearLog();
  // The last argument decides only whether the failure is logged; the result is false either way.
  EXPECT_FALSE(battles_.FitTurnArea(lost, vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), false));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(BattleMonsterAreas, AMapChangeResetsTheRouteWorksAndListsTheNewAreas) {
  const auto path = navigation_test::LoadGrid(nav::FlatGrid(10, 10));
  tenvo::fieldmap::NaviManager* navi = Field().naviManager;
  ASSERT_NE(navi, nullptr);
  const uint32_t work = navi->RequestRoute(path.get(), nullptr, 0.0f, 0.0f, vmath::Vector3(1.0f, 0.0f, 1.0f),
                                           vmath::Vector3(8.0f, 0.0f, 8.0f), 0, -1, -1, -1, -1);
  tenvo::fieldmap::NaviManager::Result result;
  while (!navi->GetResult(work, &result)) plat::YieldThread();
  EXPECT_EQ(result.result, vrx::SceneNavigationPath::kPathFound);
  // Listed before the jump, so that the empty list at the end proves a rebuild.
  Area("navi", vmath::Vector3(10.0f, 0.0f, 10.0f));
  battles_.OnMapLoaded();
  // A fatal assertion inside JumpTo would leave only that helper; the macro ends this test too.
  ASSERT_NO_FATAL_FAILURE(JumpTo("next"));
  EXPECT_EQ(navi->GetWork(work).state, tenvo::fieldmap::NaviManager::kStateFree);
  // The bench map holds no area: the old one went with its scene.
  EXPECT_TRUE(battles_.monsterAreas.IsEmpty());
}

TEST(BattleRouteWork, AResetKeepsTheMarksOnly) {
  const auto path = navigation_test::LoadGrid(nav::FlatGrid(10, 10));
  vrx::SceneNavigationPath::Context context;
  path->MarkNodesInRadius(context, vmath::Vector3(5.0f, 0.0f, 5.0f), 1.0f);
  context.start = path->GetNode(0);
  context.goal = path->GetNode(1);
  // Both bounds differ from their reset values, -1 and INT32_MAX, between which every valid cell
  // index falls: a reset window shuts out no cell.
  context.minCellX = 3;
  context.maxCellZ = 4;
  context.cancel.store(1);
  tenvo::battle::Manager::ResetRouteWork(context);
  EXPECT_EQ(context.start, nullptr);
  EXPECT_EQ(context.goal, nullptr);
  EXPECT_EQ(context.result, nullptr);
  EXPECT_EQ(context.minCellX, -1);
  EXPECT_EQ(context.maxCellZ, INT32_MAX);
  EXPECT_EQ(context.cancel.load(), 0);
  // Marks are read through the context, so a reset that wiped them would give 0 here, at the cell
  // where the marked circle is centred.
  EXPECT_NE(vrx::SceneNavigationPath::GetMark(context, *path->FindNode(5, 0.0f, 5, -1.0f)), 0);
}

}  // namespace
}  // namespace battle_monster_areas_test
