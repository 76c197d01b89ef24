// The map menu's map kinds: the zoom limits of a region map and of any other map. The map change
// between them and the world map wait on "Map menu: map change, world map, windows, legend,
// outside-event arrows and key help".
#include "minimap/hud/minimap_map_data.h"
#include "minimap/hud/minimap_overlays.h"
#include "minimap/menu/minimap_menu.h"

namespace tenvo::minimap {

void Menu::SetZoomLimits() {
  const bool region = shownMap != nullptr && shownMap->placeFound && (shownMap->place.letters & kPlaceFlagOverview) != 0;
  defaultDistance = region ? kRegionDefaultDistance : kDefaultDistance;
  maxDistance = region ? kRegionMaxDistance : kMaxDistance;
  minDistance = region ? kRegionMinDistance : kMinDistance;
}

}  // namespace tenvo::minimap
