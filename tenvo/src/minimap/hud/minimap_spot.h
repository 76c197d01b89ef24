// The map-jump spot markers of the map menu's maps: one per area and spot the scripts enabled in
// the shown region (an area only while it can be chosen), with its icon, label and event icons on
// the current map, the event rows it carries, and its fade with the menu camera's distance.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class NullItem;
}
namespace tenvo::datatable {
class MapJumpTable;
class MarkerTable;
struct MarkerTableData;
}  // namespace tenvo::datatable

namespace tenvo::minimap {

class MapJumpSpots;

struct SpotMarker {
  static constexpr int32_t kKindArea = 0;
  static constexpr int32_t kKindSpot = 1;
  // Shown only from the far view (the menu camera 1800 or more from its target), only from the
  // near view, or a spot whose area cannot be chosen.
  static constexpr int32_t kViewFar = 0x1;
  static constexpr int32_t kViewNear = 0x2;
  static constexpr int32_t kViewAreaNotSelectable = 0x4;

  // The marker's items under the spot_marker root, which owns them; null when the area or spot
  // lies on another map.
  vrx::ui::NullItem* root = nullptr;
  int32_t kind = kKindSpot;
  int32_t viewFlags = 0;
  int32_t id = 0;  // area id or spot id
  const char* name = "";
  bool visible = false;
  bool hasItems = false;
  // Drawn at half brightness; the map menu refuses to choose it.
  bool locked = false;
  // Event rows shown on the marker, one per quest id.
  vrx::Array<const datatable::MarkerTableData*> rows;
  // A counting row shows the main-event (426) or the quest-event (427) icon.
  bool mainEvent = false;
  bool questEvent = false;
  // Where the items stand and whether they carry the label (set for markers on the current map).
  vmath::Vector3 position{0.0f};
  bool labelled = false;
};

// The cells of the markers' icons.
inline constexpr uint32_t kAreaMarkerCell = 431;
inline constexpr uint32_t kSpotMarkerCell = 432;

// True when the area row exists with bit 0 clear, or when more than one of its spots is enabled;
// false for ids of 19 or more.
bool IsAreaSelectable(const MapJumpSpots& states, const datatable::MapJumpTable* table, int32_t areaId);

// The markers of the region (without items yet): the areas with an enabled spot that can be chosen,
// then each spot that is enabled in the region or is always listed (row bit 3); `hasItems` for the
// rows on `sceneName`; the valid marker rows of each marker's spot or area, the first of a quest.
void CollectSpotMarkers(const MapJumpSpots& states, const datatable::MapJumpTable* table,
                        const datatable::MarkerTable* markerRows, uint32_t region, const char* sceneName,
                        vrx::Array<SpotMarker>& out);

// At least one marker is an area or a spot whose row lacks bit 3.
bool HasSelectableSpots(const vrx::Array<SpotMarker>& markers, const datatable::MapJumpTable* table);
// The first spot marker of the id; null when none.
const SpotMarker* FindSpotMarker(const vrx::Array<SpotMarker>& markers, int32_t spotId);

// The alpha a marker fades to for the menu camera's distance, and whether it is visible there.
float SpotViewAlpha(int32_t viewFlags, float distance, bool& visible);

}  // namespace tenvo::minimap
