// The minimap's markers: one record per icon on the minimap (a field chara, or an actor that
// supplies its icon through an adapter), the built-in table of how each icon id is drawn (its
// turn, depth, scale, cell size, distance fade and switches), and the icon's sprite set up from
// its row.
#pragma once

#include <cstdint>

#include "core/math/vrx_math.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct MarkerTableData;
}
namespace vrx::ui {
class Item;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::minimap {

class IconAdapter;

// One row of the icon table.
struct IconParam {
  int32_t id;
  float rotationX;  // radians, the icon's static turn about x, then about y
  float rotationY;
  float depth;
  float scale;  // divided by the map scale every frame
  int32_t width;  // in icon cells of 48 pixels
  int32_t height;
  float fadeStart;  // world units from the player; -1 no distance fade
  float fadeEnd;
  bool turn;        // T: turned with the owner's yaw
  bool upright;     // U: faces the camera, else lies flat
  bool nodeOnly;    // N: shown only once its node region is visited
  bool overviewFar;  // Z: hidden on an overview map seen from 1800 or more
};

inline constexpr uint32_t kIconParamCount = 20;
extern const IconParam kIconParams[kIconParamCount];

// The first row of the id; null when the table has none.
const IconParam* FindIconParam(int32_t id);

// The alpha of the row's distance fade at the squared distance from the player: 1 inside the fade
// start, 0 beyond its end, linear in the squared distance between; 1 without a fade.
float DistanceFadeAlpha(const IconParam& param, float squaredDistance);
// The height band's factor: 1 - clamp((|height - reference| - fadeStart) / band, 0, 1); 1 without
// a positive band.
float HeightBandAlpha(float height, float reference, float fadeStart, float band);

// A marker-table row counts while its scenario-flag condition holds and its quest id is 0, above
// 255, or names a quest that is not over (cleared, reported or failed).
bool IsMarkerRowValid(const datatable::MarkerTableData& row);

// An icon on the minimap and what owns it.
struct Marker {
  static constexpr int32_t kStateNew = 0;
  static constexpr int32_t kStateAttached = 1;
  static constexpr int32_t kStateRemoved = 2;

  int32_t iconId = 0;  // shown now; 0 none
  // The icon sprite placed in the minimap scene, made and hung under the icons root by the first
  // update after the marker is made; the icons root owns it from then on.
  vrx::ui::Sprite* icon = nullptr;
  // The flat copy of an event icon (426 to 428) on the HUD, on its disc's rim while the event lies
  // outside it; made with the icon, hung under the HUD's outside_marker_root by the next update,
  // which owns it from then on.
  vrx::ui::Sprite* outsideArrow = nullptr;
  const IconParam* param = nullptr;  // the row of `iconId`
  IconAdapter* adapter = nullptr;  // the owning actor's adapter; not owned
  const chara::Actor* chara = nullptr;  // the field chara it marks instead; not owned
  int32_t state = kStateNew;
  // The map index current when the marker was made; -1 none.
  int32_t mapIndex = -1;
  // An event marker's marker-table rows, in the order they joined it, and where it stands.
  vrx::Array<const datatable::MarkerTableData*> rows;
  vmath::Vector3 position{0.0f};
  // The small quest-event icon hangs under the main-event icon.
  bool dualIcon = false;
};

// Where the rim arrow of a point projected to (x, y) on a disc of half size (w, h) sits (screen
// units of 256): the point itself while within w of the centre (w, h), else on the rim in its
// direction.
vrx::Vector2 OutsideArrowPosition(float x, float y, float w, float h);

// Event markers placed within this of another's position on every axis join it.
inline constexpr float kEventMarkerMergeDistance = 0.5f;

// The icon an event marker shows: the lowest id among its valid rows (0 none).
int32_t EventMarkerIcon(const Marker& marker);
// Both a main-event and a quest-event row of the marker are valid.
bool HasDualEventRows(const Marker& marker);

// The marker's icon sprite: pivot centre, world placed, scaled with the viewing distance,
// transparent and hidden until its id is set. Null without the UI manager.
vrx::ui::Sprite* CreateMarkerSprite();
// Shows the id's cell on the marker's sprite as its row says (upright or flat, its depth and
// turn), and on its rim arrow (made for 426 to 428 when missing) at half size, 100 above the row's
// depth; id 0 hides both. An id the table lacks keeps the previous row, and without one the id is
// not stored.
void SetMarkerIcon(Marker& marker, int32_t id);

}  // namespace tenvo::minimap
