// The description of a turn-battle area's navigation cells: what the battle-area mask the field
// draws over the area is built from.
#pragma once

#include <cstdint>

namespace vrx {
class SceneNavigationPath;
}

namespace tenvo::battle {

// The scene's navigation grid, the area's ground height and its inclusive cell range.
struct TurnAreaInfo {
  const vrx::SceneNavigationPath* path = nullptr;
  float height = 0.0f;
  int32_t minColumn = 0;
  int32_t minRow = 0;
  int32_t maxColumn = 0;
  int32_t maxRow = 0;
};

}  // namespace tenvo::battle
