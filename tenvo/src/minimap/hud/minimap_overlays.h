// The minimap's overlays that belong to no marker: the fan showing where the field camera looks,
// the fading line through the player's last saved positions, and the party's icon on the map
// menu's overview maps. The manager creates them under its icons root at every map load and steps
// them every frame; the pieces here are what they compute.
#pragma once

#include <cstdint>

namespace vrx::ui {
class Item;
class Sprite;
class VertexSprite;
}  // namespace vrx::ui
namespace tenvo::savedata {
struct PositionTrail;
}

namespace tenvo::minimap {

inline constexpr uint32_t kTrailVertexCount = 100;
// The pairs (0,1) ... (98,99): every segment the 100 vertices can draw.
inline constexpr uint32_t kTrailIndexCount = 2 * (kTrailVertexCount - 1);
inline constexpr float kTrailColor[3] = {0.23137255f, 0.64705884f, 0.49411765f};
inline constexpr int32_t kFarPlayerIconCell = 433;
// A map whose place row carries this flag is an overview map.
inline constexpr uint32_t kPlaceFlagOverview = 0x20;
// The map menu's camera at this distance or farther shows an overview map from far away.
inline constexpr float kOverviewFarDistance = 1800.0f;
inline constexpr float kCameraFanAlphaCap = 0.7f;

// What the overlays read of the frame's map menu and map.
struct OverlayView {
  bool menuOpen = false;
  // The menu, in a state other than 15 and 16, shows an overview map.
  bool menuOnOverview = false;
  // The menu's camera is kOverviewFarDistance or more from its target.
  bool menuFar = false;
  // The menu camera's target height, divided by the map scale.
  float menuTargetHeight = 0.0f;
  // The current map is one the menu added for browsing and not the player's.
  bool browsingOther = false;
};

// The fan's alpha target at `height` (the player's), with the manager's height fade, capped at
// kCameraFanAlphaCap.
float CameraFanAlphaTarget(const OverlayView& view, float height, float fadeStartH, float fadeEndH);
// The trail's alpha target: 0 on another browsed map and on an overview map seen from far away.
float TrailAlphaTarget(const OverlayView& view);

// The fan copied from the HUD's "camera_dir": shown, world placed, scale 8, distance scaled.
void SetupCameraFan(vrx::ui::Item& fan);
// A line sprite of kTrailVertexCount vertices with colours and texture coordinates and the
// index list built once; null when the mesh cannot be made.
vrx::ui::VertexSprite* CreateTrail();
// Rewrites the trail's vertices from the ring (vertex i the point i records back from the newest,
// alpha 1 - (i / count)^3) and sets the indices drawn: 2 x count - 2, 0 below two points. A ring
// whose stored index or count is out of range reads as empty. Answers the drawn index count.
uint32_t WriteTrail(vrx::ui::VertexSprite& trail, const savedata::PositionTrail& ring);
// The far-player icon: cell 433 at 48 x 48, transparent, upright, world placed, distance scaled,
// named "far_player_icon"; hidden until the map menu opens.
vrx::ui::Sprite* CreateFarPlayerIconSprite();

}  // namespace tenvo::minimap
