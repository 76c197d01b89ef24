/*
 * Owns the minimap's maps, markers, UI items and map menu, and ties them to the field map. The
 * constructor installs callbacks in the field manager's minimapLink, and through these maps are
 * loaded, markers come and go, and the menu opens. AddFieldMap fills `maps`, SetupMapItems builds
 * the items under the scene layout's root, and ClearMapData takes it all down again. Drawing has
 * two steps: RenderViews prepares a frame and raises viewPrepared, then RenderView draws it, with
 * viewLock keeping that draw apart from teardown and rebuilding.
 */
#include "minimap/minimap_manager.h"

#include <cmath>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/model/model.h"
#include "core/scene/scene_tree.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_vertex_sprite.h"
#include "core/ui/ui_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_minimap_icon_adapter.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "minimap/hud/minimap_hud_frame.h"
#include "minimap/hud/minimap_renderer.h"
#include "savedata/savedata_manager.h"

namespace tenvo::minimap {

Manager::Manager() {
  scale.Set(1.0f);
  fadeStartH.Set(0.0f);
  fadeEndH.Set(0.0f);
  cameraDistance.Set(kCameraDistance);
  markers.Reserve(kMarkerCapacity);
  if (const datatable::Manager* tables = datatable::Manager::GetInstance()) {
    mapJumpSpots.BuildSpotLists(tables->GetMapJumpTable());
  }
  // The listener is a static slot shared by all adapters. It marks an adapter's markers as removed
  // when the adapter is destroyed, so that its pointer is not followed afterwards.
  IconAdapter::SetDestroyedListener(
      [](void* context, const IconAdapter* adapter) { static_cast<Manager*>(context)->RemoveAdapterMarkers(adapter); },
      this);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // Without a field manager no callback is installed, and the field map does not drive this
  // object.
  if (field == nullptr) return;
  field->mapJumpSpots = &mapJumpSpots;
  // The callbacks capture nothing and get the manager back from `context`, so the link must not
  // outlive this object; the destructor resets it.
  field->minimapLink.context = this;
  field->minimapLink.update = [](void* context, float dt) { static_cast<Manager*>(context)->Update(dt); };
  field->minimapLink.releaseMapData = [](void* context) { static_cast<Manager*>(context)->ClearMapData(); };
  field->minimapLink.setupMapItems = [](void* context) { static_cast<Manager*>(context)->SetupMapItems(); };
  // The scene and the event boxes are fetched when the call comes, not when the link is set up, so
  // they are those of the field manager's state at that time.
  field->minimapLink.mapLoaded = [](void* context) {
    if (const fieldmap::Manager* map = fieldmap::Manager::GetInstance()) {
      static_cast<Manager*>(context)->BuildMapItems(map->GetScene(), map->eventBoxes);
    }
  };
  field->minimapLink.addChara = [](void* context, chara::Actor* chara) {
    static_cast<Manager*>(context)->AddCharaMarker(chara);
  };
  field->minimapLink.removeChara = [](void* context, const chara::Actor* chara) {
    static_cast<Manager*>(context)->RemoveCharaMarkers(chara);
  };
  field->minimapLink.openMapMenu = [](void* context) { static_cast<Manager*>(context)->OpenMenu(); };
  field->minimapLink.hasMapMenu = [](void* context) { return static_cast<Manager*>(context)->mapMenu != nullptr; };
  // Reading takes the result: `jumped` is returned and set back to 0, while jumpSpotId keeps its
  // value. A caller that does not need the spot passes null.
  field->minimapLink.mapMenuResult = [](void* context, int32_t* spotId) {
    auto* self = static_cast<Manager*>(context);
    if (spotId != nullptr) *spotId = self->jumpSpotId;
    const int32_t result = self->jumped;
    self->jumped = 0;
    return result;
  };
  field->minimapLink.addAdapter = [](void* context, IconAdapter* adapter) {
    static_cast<Manager*>(context)->AddAdapterMarker(adapter);
  };
  field->minimapLink.removeAdapter = [](void* context, const IconAdapter* adapter) {
    static_cast<Manager*>(context)->RemoveAdapterMarkers(adapter);
  };
  field->minimapLink.revealsAll = [](void* context) { return static_cast<Manager*>(context)->revealAll; };
  field->minimapLink.clearPendingRefresh = [](void* context) { static_cast<Manager*>(context)->pendingRefresh = false; };
  field->minimapLink.showsIcon = [](void* context, const IconAdapter* adapter) {
    return static_cast<Manager*>(context)->ShowsAdapterIcon(adapter);
  };
  field->minimapLink.renderViews = [](void* context, vrx::Renderer* renderer) {
    static_cast<Manager*>(context)->RenderViews(renderer);
  };
  field->minimapLink.loadMapModel = [](void* context, const char* filename, const fieldmap::Scene* scene) {
    return static_cast<Manager*>(context)->AddFieldMap(filename, scene);
  };
  field->minimapLink.notifyNewMapJumpSpots = [](void* context) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    static_cast<Manager*>(context)->mapJumpSpots.NotifyNewMapJumpSpots(tables != nullptr ? tables->GetMapJumpTable()
                                                                                         : nullptr);
  };
}

// ClearMapData has to come first: it destroys arrows that hang under the HUD and may give the
// scene layout its own view back, so both must still exist.
Manager::~Manager() {
  ClearMapData();
  delete hud;
  hud = nullptr;
  delete renderer;
  renderer = nullptr;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // The camera is a member of this object, so the UI manager has to drop its address before the
    // object is gone.
    ui->UnregisterCamera(&camera);
    if (sceneLayout != nullptr) ui->ReleaseLayout(sceneLayout);
  }
  sceneLayout = nullptr;
  // The listener, the spot lists and the link are each reset only while they still refer to this
  // manager, so the registration of another manager is left in place.
  if (IconAdapter::GetDestroyedListenerContext() == this) IconAdapter::SetDestroyedListener(nullptr, nullptr);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  if (field->mapJumpSpots == &mapJumpSpots) field->mapJumpSpots = nullptr;
  if (field->minimapLink.context == this) field->minimapLink = fieldmap::Manager::MinimapLink{};
}

namespace {

// The target's side for the display scale; a scale that is not a positive number counts as 1.
uint32_t TargetSide(float displayScale) {
  // The finite test catches NaN and infinity, which have no defined conversion to an unsigned
  // integer. A scale of 1.5 gives one and a half times kTargetSize with any fraction cut off; 0 or
  // -2 gives kTargetSize itself.
  const float factor = std::isfinite(displayScale) && displayScale > 0.0f ? displayScale : 1.0f;
  return static_cast<uint32_t>(static_cast<float>(Manager::kTargetSize) * factor);
}

}  // namespace

// Can be called again: an existing renderer, HUD or layout is kept, and the renderer is
// initialised with the new side each time. Whatever could not be made stays null, so a later call
// tries it again.
void Manager::Initialize(float displayScale) {
  const uint32_t side = TargetSide(displayScale);
  if (renderer == nullptr) renderer = new (std::nothrow) Renderer();
  if (renderer != nullptr) renderer->Initialize(side, side);
  // The renderer comes before the HUD because the HUD is handed its texture, or null when there is
  // no renderer.
  if (hud == nullptr) hud = new (std::nothrow) HudFrame(renderer != nullptr ? renderer->GetTexture() : nullptr);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr || sceneLayout != nullptr) return;
  sceneLayout = ui->CreateLayout(0, kSceneLayoutGroupMask, true);
  if (sceneLayout == nullptr) return;
  sceneLayout->mode = 2;
  sceneLayout->root->flags |= vrx::ui::kItemFlag3DRoot;
  // The layout keeps the unscaled kTargetSize; the display scale affects the renderer's target
  // alone.
  sceneLayout->width = sceneLayout->designWidth = static_cast<int32_t>(kTargetSize);
  sceneLayout->height = sceneLayout->designHeight = static_cast<int32_t>(kTargetSize);
  sceneLayout->camera = &camera;
  sceneLayout->cameraSlot = ui->RegisterCamera(&camera, 1.0f, 1.0f);
  if (ui->FindRenderLayerIndex(kRenderLayer) >= 0) sceneLayout->root->SetRenderLayer(kRenderLayer);
  // Runs once the size, the camera and its slot are in place; OnMenuClosed keeps the same order.
  sceneLayout->SetupCamera();
}

void Manager::OnResize(float displayScale) {
  const uint32_t side = TargetSide(displayScale);
  // Nothing is done when both sides already match. After a successful resize the HUD is bound to
  // the renderer's texture again, so that it does not go on using the earlier one.
  if (renderer == nullptr || (renderer->GetWidth() == side && renderer->GetHeight() == side)) return;
  if (renderer->Resize(side, side) && hud != nullptr) hud->BindTexture(renderer->GetTexture());
}

// A region is drawn only if that is asked for and the save data has the node as visited, while
// `shown` records just the request. Showing an unvisited node therefore gives fade 0 and shown 1.
// The result tells whether a loaded map of the place has the region, not whether it can be seen.
bool Manager::SetNodeShown(int32_t placeId, uint32_t node, bool show) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  bool visited = false;
  // A node at or past the limit is logged and counts as unvisited, so the save data is not asked
  // about it and `drawn` stays false.
  if (node >= NodeRegion::kNodeLimit) {
    VRX_LOG(3, savedata::kMessageMiniMapBadNode, static_cast<int32_t>(node));
  } else {
    visited = save != nullptr && save->IsMiniMapNodeVisited(placeId, node);
  }
  const bool drawn = show && visited;
  // The clamp keeps a very large node from becoming a negative region number.
  const auto number = static_cast<int32_t>(std::min<uint32_t>(node, INT32_MAX));
  bool found = false;
  for (MapData* map : maps) {
    if (!map->placeFound || static_cast<int32_t>(map->place.id) != placeId) continue;
    NodeRegion* region = map->FindRegion(number);
    if (region == nullptr) continue;
    found = true;
    region->fade.Set(drawn ? 1.0f : 0.0f);
    region->shown = show ? 1 : 0;
    // Maps of the same model show the region alike.
    for (MapData* other : maps) {
      // This inner loop carries over the fade alone; `shown` of the other map's region is not
      // touched by it.
      if (other == map || other->model != map->model || !other->placeFound) continue;
      NodeRegion* shared = other->FindRegion(number);
      if (shared == nullptr) continue;
      if (drawn) {
        shared->fade.Set(1.0f);
      } else {
        shared->fade.start = shared->fade.current = 0.0f;
      }
    }
  }
  return found;
}

bool Manager::IsLoaded(int32_t placeId) const {
  for (const MapData* map : maps) {
    if (map->placeFound && static_cast<int32_t>(map->place.id) == placeId) return true;
  }
  return false;
}

// Returns the map's index in `maps`, or -1 on failure. The same number is stored as the map's
// minimapId, which fits the array because maps are appended here and ClearMapData removes them all
// together.
int32_t Manager::AddFieldMap(const char* filename, const fieldmap::Scene* scene) {
  if (scene == nullptr) return -1;
  MapData* map = LoadMapData(filename);
  if (map == nullptr) return -1;
  // Taken before the map is added, so it is the position the map will get.
  const auto index = static_cast<int32_t>(maps.GetCount());
  const vrx::SceneTreeChildSceneNode* node = scene->GetChildSceneNode();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PlaceTable* places = tables != nullptr ? tables->GetPlaceTable() : nullptr;
  if (node != nullptr) {
    // A child scene's place is its owner's map (the owner's own node name when it is a child
    // too) with the child's node name as the sub-area.
    const vrx::Scene* owner = scene->GetEnclosingScene();
    const vrx::SceneTreeChildSceneNode* ownerNode = owner != nullptr ? owner->GetChildSceneNode() : nullptr;
    const char* ownerName = ownerNode != nullptr ? ownerNode->GetName() : owner != nullptr ? owner->GetName() : "";
    map->placeFound = places != nullptr && places->FindPlaceParam(&map->place, ownerName, node->GetName());
    map->sceneName = node->GetName();
    map->hasPlacement = true;
    // Only a child scene gets a placement, the world matrix of its node. A scene without such a
    // node is looked up by its own name with an empty sub-area.
    map->placement = node->GetTransform().worldMatrix;
  } else {
    map->placeFound = places != nullptr && places->FindPlaceParam(&map->place, scene->GetName(), "");
    map->sceneName = scene->GetName();
  }
  // The map holds its own copy of the settings, so writing minimapId below leaves the scene's
  // settings as they are.
  map->settings = new (std::nothrow) MapSettings(scene->settings.minimap);
  const uint64_t before = maps.GetCount();
  // A map without settings is not added, as that test comes first. A PushBack result equal to the
  // old count is taken as a failure; the array does not hold the map then, so it is deleted here.
  if (map->settings == nullptr || maps.PushBack(map) == before) {
    delete map;
    return -1;
  }
  map->settings->minimapId = index;
  // Each added map selects map 0 again, so loading further maps does not move the view to them;
  // lastFieldMap remembers the newest.
  playerMap = 0;
  SwitchMap(0);
  lastFieldMap = index;
  return index;
}

// Makes a map from settings alone, without a field scene. The result is not put into `maps`, so
// ClearMapData does not free it and the caller has to keep track of it. Null means that the model
// or the settings copy could not be had.
MapData* Manager::CreateMapData(const char* mapName, const MapSettings& settings) {
  MapData* map = LoadMapData(settings.filename.CStr());
  if (map == nullptr) return nullptr;
  datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PlaceTable* places = tables != nullptr ? tables->GetPlaceTable() : nullptr;
  const char* name = mapName != nullptr ? mapName : "";
  map->placeFound = places != nullptr && places->FindPlaceParam(&map->place, name, "");
  map->settings = new (std::nothrow) MapSettings(settings);
  if (map->settings == nullptr) {
    delete map;
    return nullptr;
  }
  map->sceneName = name;
  // An empty name can still give a map, but no NPC table is asked for then.
  if (tables != nullptr && name[0] != '\0') map->npcTable = tables->LoadNpcTable(name);
  map->RestoreVisitedNodes();
  return map;
}

// Goes by each map's own index, not by the position in the array, so any number may be passed and
// an unknown one gives null.
MapData* Manager::FindMapByIndex(int32_t index) const {
  for (MapData* map : maps) {
    if (map->GetIndex() == index) return map;
  }
  return nullptr;
}

// Half a turn is added to the map's north, so without a current map the result is pi and not 0.
float Manager::GetNorthAngle() const {
  const MapData* map = GetCurrentMap();
  return (map != nullptr ? map->GetNorth() : 0.0f) + vrx::kPi;
}

void Manager::AddAdapterMarker(IconAdapter* adapter) {
  if (adapter == nullptr) return;
  const int32_t id = adapter->GetIconId();
  constexpr int32_t kTreasureClosed = 408;
  constexpr int32_t kTreasureOpened = 409;
  // Adapters with one of these three icon ids get no marker from this method.
  if (id == IconAdapter::kIconNoMarker || id == kTreasureClosed || id == kTreasureOpened) return;
  for (const Marker& marker : markers) {
    // A removed marker does not count, so an adapter that was taken out can be added again and
    // gets a new entry.
    if (marker.adapter == adapter && marker.state != Marker::kStateRemoved) return;
  }
  Marker marker;
  marker.iconId = id;
  marker.param = FindIconParam(id);
  marker.adapter = adapter;
  marker.mapIndex = currentMap;
  markers.PushBack(marker);
}

// A live marker is not enough: with an iconId of 0 or less it counts as showing no icon.
bool Manager::ShowsAdapterIcon(const IconAdapter* adapter) const {
  for (const Marker& marker : markers) {
    if (marker.adapter == adapter && marker.state != Marker::kStateRemoved && marker.iconId > 0) return true;
  }
  return false;
}

// Entries are marked and not erased, so the positions of the others do not change. The adapter
// pointer stays in the entry and may be dead from here on; check the state before following it.
void Manager::RemoveAdapterMarkers(const IconAdapter* adapter) {
  for (Marker& marker : markers) {
    if (marker.adapter == adapter) marker.state = Marker::kStateRemoved;
  }
}

// The current map's boxes and objects are emptied before they are collected, and the place names
// are cleared before both sources add theirs, so a second call does not list anything twice.
// Without a current map just the names and markers are built.
void Manager::BuildMapItems(const fieldmap::Scene* scene, const vrx::Array<fieldmap::EventBox*>& boxes) {
  if (MapData* map = GetCurrentMap()) {
    map->treasureBoxes.RemoveAll();
    map->objects.RemoveAll();
    CollectMapObjects(scene, nullptr, *map);
  }
  ClearPlaceNames();
  AddPlaceTableNames();
  AddEventBoxNames(boxes);
  PlaceMapEventMarkers(boxes);
  BuildSpotMarkers();
  // The treasure boxes' markers come through their adapters.
}

// A character has at most one live marker; adding it again changes nothing until that marker is
// removed.
void Manager::AddCharaMarker(const chara::Actor* chara) {
  if (chara == nullptr) return;
  for (const Marker& marker : markers) {
    if (marker.chara == chara && marker.state != Marker::kStateRemoved) return;
  }
  Marker marker;
  marker.chara = chara;
  marker.mapIndex = currentMap;
  markers.PushBack(marker);
}

void Manager::RemoveCharaMarkers(const chara::Actor* chara) {
  for (Marker& marker : markers) {
    if (marker.chara == chara) marker.state = Marker::kStateRemoved;
  }
}

// Does nothing while a menu object exists. The previous result is cleared first, so that a jump
// from an earlier menu is not read as coming from this one.
void Manager::OpenMenu() {
  if (mapMenu != nullptr) return;
  jumped = 0;
  jumpSpotId = 0;
  // The spots in force are enabled before the menu lists them.
  Menu::CallScript("system.MapJumpState", nullptr, 0, nullptr);
  // The menu is handed the minimap's own scene layout, so OnMenuClosed has to restore that
  // layout's size and camera. The callback may capture `this` because the manager owns the menu.
  mapMenu.reset(new (std::nothrow) Menu(sceneLayout, GetCurrentMap(), [this] { OnMenuClosed(); }, GetNorthAngle(), this));
  if (mapMenu == nullptr) {
    VRX_LOG(3, "minimap: the map menu could not be made");
    return;
  }
  // The markers made when the map loaded date from before the script call, so they are built anew
  // and then scaled.
  BuildSpotMarkers();
  ScaleSpotMarkers();
}

// Gives the scene layout back to the minimap. It is the menu's close callback, and ClearMapData
// calls it as well when it takes away a menu that has not closed.
void Manager::OnMenuClosed() {
  if (sceneLayout == nullptr) return;
  sceneLayout->width = sceneLayout->designWidth = static_cast<int32_t>(kTargetSize);
  sceneLayout->height = sceneLayout->designHeight = static_cast<int32_t>(kTargetSize);
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // Only a camera other than the manager's own is unregistered. This has to come before the
    // assignment below, which drops the layout's pointer to it.
    if (sceneLayout->camera != nullptr && sceneLayout->camera != &camera) ui->UnregisterCamera(sceneLayout->camera);
    sceneLayout->camera = &camera;
    sceneLayout->cameraSlot = ui->RegisterCamera(&camera, 1.0f, 1.0f);
  }
  sceneLayout->SetupCamera();
}

// Copies the result out once the menu has closed but keeps the object; ReleaseClosedMapMenu
// deletes it on the next RenderViews.
void Manager::UpdateMapMenu(float dt) {
  if (mapMenu == nullptr) return;
  mapMenu->Update(dt);
  if (!mapMenu->IsClosed()) return;
  jumpSpotId = mapMenu->jumpSpotId;
  jumped = mapMenu->jumped;
}

// Takes the pointer by reference so that the caller's variable ends up null. The item leaves its
// parent before it is deleted, or the parent would keep a dead child.
void Manager::DestroyItem(vrx::ui::Item*& item) {
  if (item == nullptr) return;
  if (item->parent != nullptr) item->parent->RemoveChild(item);
  delete item;
  item = nullptr;
  vrx::ui::NoteDrawChange();
}

// The lock is held for the whole teardown, so RenderView cannot draw from maps or items that are
// being deleted. With viewPrepared lowered under it, a draw that was waiting returns without
// rendering.
void Manager::ClearMapData() {
  plat::ScopedLock lock(viewLock);
  viewPrepared = false;
  for (MapData* map : maps) delete map;
  maps.RemoveAll();
  // The rim arrows hang under the HUD, which stays.
  for (Marker& marker : markers) {
    vrx::ui::Item* arrow = marker.outsideArrow;
    // DestroyItem nulls just this local copy; the marker holds the old address until the markers
    // are removed below, so nothing may use it in between.
    DestroyItem(arrow);
  }
  markers.RemoveAll();
  ClearPlaceNames();
  // The camera fan, the trail and the far-player icon hang under the icons root.
  DestroyItem(iconsRoot);
  DestroyItem(placeNamesRoot);
  spots.RemoveAll();
  DestroyItem(spotMarkerRoot);
  DestroyItem(lookFovTemplate);
  // These pointed at children that went with the icons root, so there is nothing left to delete,
  // only pointers to clear.
  cameraDir = nullptr;
  trail = nullptr;
  farPlayerIcon = nullptr;
  currentMap = -1;
  scale.Set(1.0f);
  trailHead = 0;
  trailCount = 0;
  ready = false;
  menuDrawing = false;
  // A menu taken away open leaves the scene layout its own view first.
  if (mapMenu != nullptr && mapMenu->GetState() != Menu::kStateClosed) OnMenuClosed();
  mapMenu.reset();
}

// Rebuilds the UI items but keeps the maps and markers, unlike ClearMapData. It holds the same
// lock, and `ready` is raised only at the end.
void Manager::SetupMapItems() {
  plat::ScopedLock lock(viewLock);
  viewPrepared = false;
  ClearPlaceNames();
  // The markers' icons go with the old icons root; the next update makes them again.
  for (Marker& marker : markers) ForgetMarkerIcon(marker);
  DestroyItem(iconsRoot);
  DestroyItem(placeNamesRoot);
  DestroyItem(lookFovTemplate);
  cameraDir = nullptr;
  trail = nullptr;
  farPlayerIcon = nullptr;
  // The new trail is written at its first update whatever the ring holds.
  trailHead = -1;
  trailCount = -1;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* root = sceneLayout != nullptr ? sceneLayout->root : nullptr;
  if (root != nullptr) {
    // Built whole before it joins the scene layout, which the render thread may be walking.
    auto* icons = new (std::nothrow) vrx::ui::NullItem();
    if (icons != nullptr) {
      icons->name = "icons";
      // The camera fan is optional: without a HUD template or when the clone fails, cameraDir
      // stays null and the rest is still built.
      if (ui != nullptr && hud != nullptr && hud->cameraDirTemplate != nullptr) {
        cameraDir = ui->CloneItem(hud->cameraDirTemplate, true);
        if (cameraDir != nullptr) {
          SetupCameraFan(*cameraDir);
          icons->AddChild(cameraDir, nullptr);
        }
      }
      iconsRoot = icons;
      trail = CreateTrail();
      if (trail != nullptr) icons->AddChild(trail, nullptr);
      CreateFarPlayerIcon();
      root->AddChild(icons, nullptr);
    }
    auto* names = new (std::nothrow) vrx::ui::NullItem();
    if (names != nullptr) {
      names->name = "place_names";
      names->SetHidden(true);
      root->AddChild(names, nullptr);
      placeNamesRoot = names;
    }
  }
  if (ui != nullptr && hud != nullptr && hud->lookFovTemplate != nullptr) {
    // This copy is not hung under a parent here, so it does not go with either root and needs a
    // DestroyItem of its own.
    lookFovTemplate = ui->CloneItem(hud->lookFovTemplate, true);
  }
  for (MapData* map : maps) map->RestoreVisitedNodes();
  ready = true;
}

// The result lives in the menu, so it is copied before the menu is deleted. A menu that is open or
// still closing is left alone.
void Manager::ReleaseClosedMapMenu() {
  if (mapMenu == nullptr || !mapMenu->IsClosed()) return;
  jumpSpotId = mapMenu->jumpSpotId;
  jumped = mapMenu->jumped;
  mapMenu.reset();
}

// Prepares a frame without drawing it. viewPrepared starts false and is raised only after
// PrepareFrame, so RenderView draws nothing while the menu is in front or when there is no
// renderer.
void Manager::RenderViews(vrx::Renderer* target) {
  viewPrepared = false;
  ReleaseClosedMapMenu();
  // A menu in kStateClose no longer holds the minimap back, so its view is prepared again although
  // the menu object still exists.
  if (mapMenu != nullptr && mapMenu->GetState() != Menu::kStateClose) {
    // Drawing the menu's view of its shown map waits on the minimap's render flow.
    menuDrawing = true;
    return;
  }
  menuDrawing = false;
  if (renderer == nullptr) return;
  // The current values of the animated scale and fades are handed over before PrepareFrame, so
  // that the frame is prepared with them.
  renderer->heightScale = scale.current;
  renderer->fadeStartH = fadeStartH.current;
  renderer->fadeEndH = fadeEndH.current;
  renderer->PrepareFrame(target, *this, &camera, false);
  viewPrepared = true;
}

void Manager::RenderView(vrx::Renderer* target) {
  // The map menu's renderer, drawn while `menuDrawing` is set, waits on the map menu's screens.
  plat::ScopedLock lock(viewLock);
  // Tested under the lock, because ClearMapData and SetupMapItems lower the flag while holding it.
  if (!viewPrepared || renderer == nullptr) return;
  renderer->Render(target);
}

}  // namespace tenvo::minimap
