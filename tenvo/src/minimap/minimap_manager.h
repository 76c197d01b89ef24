// The field's minimap HUD manager: the minimap maps of the field's scenes (and those the map menu
// browses), the camera that looks down on the player at 45 degrees, the switch between maps as
// the player walks into a scene with a minimap of its own, the HUD frame with its show and hide,
// the minimap scene's layout drawn on UI render layer 80, the fast-travel lists of map-jump spots,
// the markers of field actors that supply icons and of the field's charas, and the map menu's
// record and result. Made with the field HUD, it links itself to the field map manager, which sits
// below it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/graphics/camera.h"
#include "core/math/vrx_tween.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/hud/minimap_marker.h"
#include "minimap/hud/minimap_overlays.h"
#include "minimap/hud/minimap_place_name.h"
#include "minimap/hud/minimap_spot.h"
#include "minimap/menu/minimap_menu.h"
#include "minimap/minimap_mapjump_spots.h"
#include "platform/plat_sync.h"

namespace vrx {
class Renderer;
}
namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct MarkerTableData;
}
namespace tenvo::fieldmap {
class EventBox;
class Scene;
}
namespace vrx::ui {
class Item;
class Layout;
class NullItem;
class Sprite;
class VertexSprite;
}  // namespace vrx::ui

namespace tenvo::minimap {

class HudFrame;
class IconAdapter;
class Renderer;
struct MapData;

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr int32_t kMarkerCapacity = 256;
  static constexpr float kCameraDistance = 550.0f;
  static constexpr float kCameraFov = 0.1f;
  static constexpr float kCrossFadeSeconds = 0.3f;
  // The side of the HUD's render target at a display scale of 1.
  static constexpr uint32_t kTargetSize = 256;
  // The minimap's UI render layer.
  static constexpr int32_t kRenderLayer = 80;
  static constexpr uint32_t kSceneLayoutGroupMask = 8;
  // Markers stop following their actors while set (the HUD hides too).
  static constexpr uint32_t kFlagHidden = 11;

  // Links itself to the field map manager (its map-jump lists, its frame, the map's release and
  // load) and listens for destroyed icon adapters; reads the map-jump states from the table.
  Manager();
  // Clears the map data, destroys the renderer, the HUD frame and the scene layout, and undoes
  // both links where they are still its own.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // The renderer for a target of trunc(256 x displayScale) per side, the HUD frame showing its
  // texture, and the minimap scene's layout (mode 2, 256 x 256, the manager's camera, layer 80).
  void Initialize(float displayScale);
  // After the window's resize: the target remade at trunc(256 x displayScale) per side and the
  // HUD's disc bound to it again (uv scale 256 / its size). A target that cannot be made leaves
  // the old one shown.
  void OnResize(float displayScale);

  // A map for the scene's MiniMap block from the model `filename`: its place row (a child scene's
  // by its owner's name and its own), its settings copy with the new index, its placement and
  // node regions; it becomes map 0's switch target and the last field map. -1, nothing changed,
  // when the model does not load.
  int32_t AddFieldMap(const char* filename, const fieldmap::Scene* scene);
  // A map for the map menu to browse: the block's model, the place row of `mapName`, a copy of
  // the block, the map's NPC table and its regions restored from the save data; null when the
  // model does not load. The caller appends it.
  MapData* CreateMapData(const char* mapName, const MapSettings& settings);
  // The map whose settings carry the index; null when none.
  MapData* FindMapByIndex(int32_t index) const;
  MapData* GetCurrentMap() const { return FindMapByIndex(currentMap); }
  // North of the current map + pi; pi with no maps.
  float GetNorthAngle() const;
  // Makes the map current: a cross-fade of 0.3 s between maps of different models, at once
  // otherwise; "system.MapJumpState" runs.
  void SwitchMap(int32_t index);
  // On the loading thread while the field's update is stopped: the icons root with the camera-fan
  // copy, the sight-fan template, the place-names root, the regions restored from the save data;
  // `ready` last.
  void SetupMapItems();

  // For the place id and node: each map of the place sets that region's fade at once (1 when
  // `show` and the save data has it visited, else 0) and its shown flag; other maps of the same
  // model show or hide the region alike. False when no map had the region. Node 204 or more is
  // logged and counts as not visited.
  bool SetNodeShown(int32_t placeId, uint32_t node, bool show);
  // Whether a map of the place id is loaded.
  bool IsLoaded(int32_t placeId) const;

  // A marker for the adapter with its current icon: none for -1, 408 or 409, and none while a
  // marker of the adapter that is not being removed exists.
  void AddAdapterMarker(IconAdapter* adapter);
  // The adapter's markers are marked removed; the next Update erases them.
  void RemoveAdapterMarkers(const IconAdapter* adapter);
  // Releases the data of the map being left: its maps, markers and the minimap scene's roots. The
  // HUD, the renderer, the camera and the map-jump lists stay.
  void ClearMapData();
  // In the map-load job, once the map's actors are registered: the current map's map objects from
  // the scene files, then the place-table names and the map exits' names and icons. Again for the
  // same map, it builds the same (what it built before goes first).
  void BuildMapItems(const fieldmap::Scene* scene, const vrx::Array<fieldmap::EventBox*>& boxes);
  // The "MapObject" actors of the scene's document (and of its child scenes, placed by their
  // nodes) with "obj_type" 5 into the map's treasure boxes and 3 into its objects.
  void CollectMapObjects(const fieldmap::Scene* scene, const vmath::Matrix4* parent, MapData& map);
  // A name for every place row of the current map's scene flagged for the minimap (bit 2), at the
  // row's position.
  void AddPlaceTableNames();
  // For every live map exit (event type 1): an adapter marker when it is flagged to show its icon
  // (0x80); a name at the box when it does not hide its name (0x8) and its place's last row is
  // flagged for the minimap.
  void AddEventBoxNames(const vrx::Array<fieldmap::EventBox*>& boxes);
  // A browsed map's names: its place rows, then its event-box records whose place is flagged and
  // whose name is not shown yet.
  void AddBrowsingMapNames();
  // Each name shown unless the first shown region of the current map holding it is not visited
  // (a box that never shows its name is hidden), at 4 / scale for detail names, else 5 / scale.
  void UpdatePlaceNameVisibility();
  // While the map menu is open (the names' root shown): another map's names transparent, the
  // outline 100 x d / 400 for the menu camera's distance d, detail names fading out from 1800 on
  // and every other name in, over 0.1 s.
  void UpdatePlaceNames();
  // Every map's instance under its placement and scale, each region's bounds from its meshes (y
  // widened by half the scale) and its fade stepped.
  void UpdateMapModels(float dt);
  // On the player's or a field map: each shown, unvisited region of the current map that holds the
  // player (scaled) is marked visited for the map's place and fades in over 0.2 s; maps of the same
  // model mark and show it at once.
  void UpdateVisitedNodes();
  // A marker of a field chara, once; the chara's markers are marked removed (it is destroyed).
  void AddCharaMarker(const chara::Actor* chara);
  void RemoveCharaMarkers(const chara::Actor* chara);
  // The event markers (minimap_event_marker.cpp): for the current map's place, each row not shown
  // yet placed by its kind (at its position, at the live event box of its name plus its position,
  // at the live look point of its name; on a browsed map at their node records), logging a box or
  // look point the player's map lacks; a row without a radius within 0.5 on every axis of an
  // event marker joins it.
  void PlaceMapEventMarkers(const vrx::Array<fieldmap::EventBox*>& boxes);
  void PlaceEventMarkers(const vrx::Array<const datatable::MarkerTableData*>& rows,
                         const vrx::Array<fieldmap::EventBox*>& boxes);

  // What the map menu lists (minimap_menu_markers.cpp): a marker or a spot marker; valid until the
  // next update or rebuild.
  struct MenuMarker {
    const SpotMarker* spot;
    const Marker* marker;
  };
  // Whether a marker made for the current map has a valid row of the event icon (426 main, 427
  // quest, 428 sub), or without rows is a chara marker showing that icon.
  bool HasMainEventMarker() const;
  bool HasQuestEventMarker() const;
  bool HasSubEventMarker() const;
  // The shown markers of icons 426, 427 and 405 to 407, then every spot marker.
  void ListMenuMarkers(vrx::Array<MenuMarker>& out) const;

  // The spot markers of the current map's region (minimap_spot.cpp): rebuilt under a new hidden
  // "spot_marker" root by the map load, SwitchMap and OpenMenu (nothing without a current map).
  void BuildSpotMarkers();
  // While the map menu is open: each marker with items fades over 0.1 s to what the menu camera's
  // distance shows, its label's outline 100 x d / 400; the root shows with the menu only.
  void UpdateSpotMarkers();
  // Every marker with items at scale 6 / map scale.
  void ScaleSpotMarkers();
  bool IsAreaSelectable(int32_t areaId) const;
  bool HasSelectableSpots() const;
  const SpotMarker* FindSpotMarker(int32_t spotId) const;

  // Opens the map menu over the current map (nothing while one is open); the last result is
  // cleared.
  void OpenMenu();
  // The menu's close has begun: the HUD's scene layout gets back its own size and camera.
  void OnMenuClosed();
  // Steps an open menu and copies {jumpSpotId, jumped} in the frame it has finished.
  void UpdateMapMenu(float dt);
  // One frame (nothing before SetupMapItems): the HUD frame, a closed map menu let go, the map of
  // the scene under the player, the maps' fades, the camera and the markers.
  void Update(float dt);
  // The views of a frame the field draws, before that frame's update: a menu in state 16 is
  // deleted; an open menu's view (its flag set) in other states than 15 and 16, else the HUD's
  // renderer prepared with the scale and height fades (the flag cleared).
  void RenderViews(vrx::Renderer* renderer);
  // The application's render step, after the field scene: the view RenderViews prepared.
  void RenderView(vrx::Renderer* renderer);

  // Owned; the index in this list is the map index.
  vrx::Array<MapData*> maps;
  Renderer* renderer = nullptr;  // owned
  HudFrame* hud = nullptr;       // owned
  // While open; null when closed.
  std::unique_ptr<Menu> mapMenu;
  int32_t currentMap = -1;
  int32_t playerMap = 0;
  // Maps above it were added by the map menu for browsing.
  int32_t lastFieldMap = 0;
  vrx::ui::Layout* sceneLayout = nullptr;  // given back to the UI manager by the destructor
  vrx::ui::Item* iconsRoot = nullptr;
  vrx::Array<Marker> markers;
  vrx::ui::Item* placeNamesRoot = nullptr;
  vrx::Array<PlaceName> placeNames;
  vrx::ui::Item* spotMarkerRoot = nullptr;
  vrx::Array<SpotMarker> spots;
  vrx::ui::Sprite* farPlayerIcon = nullptr;
  vrx::ui::Item* cameraDir = nullptr;
  // Detached; the sight fans of monsters are copied from it. Owned.
  vrx::ui::Item* lookFovTemplate = nullptr;
  vrx::ui::VertexSprite* trail = nullptr;
  // The fast-travel lists; the field map manager hands them to the map-jump commands.
  MapJumpSpots mapJumpSpots;
  int32_t currentRegion = 1;
  vrx::Tween<float> scale;
  vrx::Tween<float> fadeStartH;
  vrx::Tween<float> fadeEndH;
  vrx::Tween<float> cameraDistance;
  vrx::Camera camera;
  int32_t trailHead = 0;
  int32_t trailCount = 0;
  bool ready = false;
  // Set while the last drawn frame showed the map menu's view.
  bool menuDrawing = false;
  // The render step draws the HUD's view (its batch over the maps' meshes and UI layer 80) on the
  // main thread while the frame's update runs: the update's releases of the maps and the layer's
  // items wait for that draw under this lock, and the draw happens only for a frame RenderViews
  // prepared.
  plat::Mutex viewLock;
  bool viewPrepared = false;
  // The map menu's travel result, copied in the frame its menu reaches state 16; the field's
  // map-menu state reads it once the menu is gone.
  int32_t jumpSpotId = 0;
  int32_t jumped = 0;

  // The adapter has a marker that is not being removed and shows an icon.
  bool ShowsAdapterIcon(const IconAdapter* adapter) const;
  // Reveal-all: every icon shows, found or not.
  bool revealAll = false;
  // A refresh of the markers is pending; the field clears it once it has laid the party's charas
  // out again.
  bool pendingRefresh = false;

 private:
  void ReleaseClosedMapMenu();
  // The map index of the MiniMap block that applies to the player's ground (or the main scene);
  // -1 without one.
  int32_t FindPlayerMapIndex() const;
  void UpdateCamera();
  // The markers (minimap_marker.cpp): those marked removed erased with their icons; each icon
  // made and hung under the icons root, following its owner, its id, scale, turn and fades.
  void EraseRemovedMarkers();
  void UpdateMarkers();
  static void ForgetMarkerIcon(Marker& marker);
  // The 0.6-scale quest icon under a main-event icon while both rows hold; gone when they do not.
  void UpdateDualEventIcon(Marker& marker);
  // With the map menu closed or closing an event icon (426 to 428) shows as its rim arrow on the
  // HUD, at the point's projection kept within the disc, fading to `alpha` over 0.2 s, and its 3D
  // icon goes transparent (true); otherwise the arrow hides.
  bool UpdateOutsideMarker(Marker& marker, const vmath::Vector3& position, float alpha);
  bool HasEventMarker(int32_t icon) const;
  // An event marker shows only on a map its first row lists (always when there are no maps).
  bool ShowsEventMarkerHere(const Marker& marker) const;
  // The overlays (minimap_overlays.cpp): what they read of the menu and map this frame, the fan at
  // the player turned with the field camera, the trail rewritten when the save data's ring moved,
  // and the far-player icon, made at map load and shown on overview maps of the open menu.
  OverlayView GetOverlayView() const;
  void UpdateCameraDirection(const OverlayView& view);
  void UpdateTrail(const OverlayView& view);
  void CreateFarPlayerIcon();
  void UpdateFarPlayerIcon(const OverlayView& view);
  // The current map's settings into the scale and height tweens at once.
  void ApplyMapSettings(const MapData& map);
  bool AddPlaceName(const char* name, const vmath::Vector3& position, int32_t flags, const fieldmap::EventBox* box,
                    uint32_t nameHash);
  void ClearPlaceNames();
  // Deletes the item where it hangs; the pointer is null afterwards.
  static void DestroyItem(vrx::ui::Item*& item);
};

}  // namespace tenvo::minimap
