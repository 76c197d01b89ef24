// A navigation grid and a battle area over it, installed in a battle manager as a turn battle
// would have them, for the tests of routes, areas and placements.
#pragma once

#include <memory>

#include "battle/manager/battle_manager.h"
#include "battle/field/battle_turn_area.h"
#include "battle/field/battle_turn_area_actor.h"
#include "core/scene/scene_navigation_path.h"
#include "platform/vectormath/vectormath.h"
#include "tenvo/support/field/navigation_grid.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace battleflow_test {

struct GridArea {
  // The grid becomes the manager's navigation path and a circle of `radius` around `centre`,
  // covering every cell, its battle area.
  void Install(tenvo::battle::Manager& manager, const tools::nav::Grid& layout, const vmath::Vector3& centre,
               float radius) {
    grid = navigation_test::LoadGrid(layout);
    manager.turnAreaInfo.path = grid.get();
    tenvo::battle::TurnAreaInfo info;
    info.matrix = vmath::Matrix4::Translation(centre);
    info.radius = radius;
    info.maxX = layout.width - 1;
    info.maxZ = layout.depth - 1;
    area.Setup(info, tenvo::battle::TurnAreaActor::kTypeBattleArea, -10.0f, 10.0f);
    manager.battleArea = &area;
  }
  static void Remove(tenvo::battle::Manager& manager) {
    manager.battleArea = nullptr;
    manager.turnAreaInfo.path = nullptr;
  }

  std::unique_ptr<vrx::SceneNavigationPath> grid;
  tenvo::battle::TurnAreaActor area;
};

}  // namespace battleflow_test
