// What the map menu asks of the markers: the event markers of the current map by kind, and the
// markers and spot markers its view lists.
#include "core/ui/ui_sprite.h"
#include "datatable/world/datatable_place.h"
#include "minimap/hud/minimap_marker.h"
#include "minimap/hud/minimap_spot.h"
#include "minimap/minimap_manager.h"

namespace tenvo::minimap {
namespace {

// The NPC talk icons the menu lists beside the events.
constexpr int32_t kFirstTalkIcon = 405;
constexpr int32_t kLastTalkIcon = 407;

}  // namespace

bool Manager::HasEventMarker(int32_t icon) const {
  for (const Marker& marker : markers) {
    if (marker.state == Marker::kStateRemoved || marker.mapIndex != currentMap) continue;
    if (marker.rows.IsEmpty()) {
      if (marker.chara != nullptr && marker.iconId == icon) return true;
      continue;
    }
    for (const datatable::MarkerTableData* row : marker.rows) {
      if (row->iconId == icon && IsMarkerRowValid(*row)) return true;
    }
  }
  return false;
}

bool Manager::HasMainEventMarker() const { return HasEventMarker(datatable::kMarkerIconMainEvent); }
bool Manager::HasQuestEventMarker() const { return HasEventMarker(datatable::kMarkerIconQuestEvent); }
bool Manager::HasSubEventMarker() const { return HasEventMarker(datatable::kMarkerIconSubEvent); }

void Manager::ListMenuMarkers(vrx::Array<MenuMarker>& out) const {
  out.RemoveAll();
  for (const Marker& marker : markers) {
    if (marker.state == Marker::kStateRemoved || marker.icon == nullptr || marker.icon->IsHidden()) continue;
    const int32_t id = marker.iconId;
    const bool listed = id == datatable::kMarkerIconMainEvent || id == datatable::kMarkerIconQuestEvent ||
                        (id >= kFirstTalkIcon && id <= kLastTalkIcon);
    if (listed) out.PushBack(MenuMarker{nullptr, &marker});
  }
  for (const SpotMarker& spot : spots) out.PushBack(MenuMarker{&spot, nullptr});
}

}  // namespace tenvo::minimap
