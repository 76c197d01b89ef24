// The place names of the minimap scene: text items under its "place_names" root that the map menu
// shows once their region was visited, made from the place table's rows of the map, the field's
// map exits and a browsed map's event-box records.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Text;
}
namespace tenvo::fieldmap {
class EventBox;
}

namespace tenvo::minimap {

struct PlaceName {
  // Place flags of the row the name comes from.
  static constexpr int32_t kFlagOnMinimap = 0x4;
  static constexpr int32_t kFlagDetail = 0x10;

  vrx::ui::Text* text = nullptr;  // under the place-names root
  const fieldmap::EventBox* eventBox = nullptr;
  int32_t mapIndex = -1;
  int32_t placeFlags = 0;
  // The event-box node record's name hash; 0 otherwise.
  uint32_t nameHash = 0;
};

// Upright, world placed and scaled by the viewing distance (400 to 4000 between 0.6 and 2.6), its
// outline 100 thick, centred on `position`, at depth 5 and transparent until the menu shows it.
void SetupPlaceNameText(vrx::ui::Text* text, const char* name, const vmath::Vector3& position);

}  // namespace tenvo::minimap
