// The minimap manager: the part the field and the map commands use. The loaded minimap scenes,
// each with its map key, its minimap file and the display of its nodes (shown flag and alpha), and
// the switch of one node's display from the visited nodes of the save data; the minimap models
// the field scenes load, each registered for its scene; the fast-travel lists
// of map-jump spots; the markers of field actors that supply icons (map exits among them), whose
// icon each frame takes from the actor, and those of the field's charas; the map menu's record and
// its result. Made with the field HUD, it links itself to the field map manager, which sits below
// it. Drawing the minimap, its icons and the map menu's screens come with the minimap and travel
// subsystem.
#pragma once

#include <cstdint>
#include <memory>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "minimap/minimap_mapjump_spots.h"

namespace vrx {
class Renderer;
}
namespace tenvo::chara {
class Actor;
}
namespace tenvo::fieldmap {
class EventBox;
class Scene;
}
namespace vrx {
class Model;
class ModelInstance;
}  // namespace vrx

namespace tenvo::minimap {

class IconAdapter;

// An icon on the minimap and what owns it.
struct Marker {
  static constexpr int32_t kStateNew = 0;
  static constexpr int32_t kStateRemoved = 2;

  int32_t iconId = 0;  // shown now; 0 none
  IconAdapter* adapter = nullptr;  // the owning actor's adapter; not owned
  const chara::Actor* chara = nullptr;  // the field chara it marks instead; not owned
  int32_t state = kStateNew;
};

// The map menu (fast travel) while it is open. States 15 and 16 close it: in 16 it is deleted and
// its result kept for the field.
struct MapMenu {
  static constexpr int32_t kStateClosing = 15;
  static constexpr int32_t kStateClosed = 16;
  static constexpr int32_t kResultNone = 0;
  static constexpr int32_t kResultTravel = 1;

  int32_t state = 0;
  int32_t result = kResultNone;
  int32_t spotId = 0;  // the spot a travel result goes to
};

struct MiniMapScene {
  static constexpr uint32_t kNodeCount = 204;

  int32_t mapKey = 0;
  // Scenes that share a minimap file share their nodes' display.
  vrx::StaticString<64> file;
  bool loaded = false;
  uint8_t shown[kNodeCount] = {};
  float alpha[kNodeCount] = {};
};

// A minimap model loaded for a field scene, with its instance.
struct MapModel {
  int32_t id = -1;
  // Only compared: the scenes of a map go before its minimap data is cleared.
  const fieldmap::Scene* scene = nullptr;
  vrx::Model* model = nullptr;             // a reference of the resource cache
  vrx::ModelInstance* instance = nullptr;  // owned
};

class Manager : public vrx::Singleton<Manager> {
 public:
  // Links itself to the field map manager (its map-jump lists, its frame, the map's release and
  // load) and listens for destroyed icon adapters.
  Manager();
  // Undoes both links where they are still its own.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // In every loaded scene of the key, and every loaded scene sharing the file of one of them:
  // node shown flag = show, and alpha at once 1 when show is set and the save data has the node
  // visited, else 0. Node 204 or more is logged and refused.
  bool SetNodeShown(int32_t key, uint32_t node, bool show);
  // Whether a scene of the key is loaded.
  bool IsLoaded(int32_t key) const;

  // A marker for the adapter with its current icon: none for -1, 408 or 409, and none while a
  // marker of the adapter that is not being removed exists.
  void AddAdapterMarker(IconAdapter* adapter);
  // The adapter's markers are marked removed; the next Update erases them.
  void RemoveAdapterMarkers(const IconAdapter* adapter);
  // Releases the data of the map being left: its minimap scenes, models and markers. The map-jump
  // lists stay.
  void ClearMapData();
  // Loads the model `filename` through the resource cache (whose path check refuses a name that
  // leaves the asset folders), makes its instance and registers both for `scene`; the new id, or
  // -1 when the model does not load.
  int32_t LoadMapModel(const char* filename, const fieldmap::Scene* scene);
  // An adapter marker for every live map exit (event type 1) flagged to show its icon (0x80).
  void AddEventBoxIcons(const vrx::Array<fieldmap::EventBox*>& boxes);
  // A marker of a field chara, once; the chara's markers are marked removed (it is destroyed).
  void AddCharaMarker(const chara::Actor* chara);
  void RemoveCharaMarkers(const chara::Actor* chara);
  // Opens the map menu. Its screens are not built yet: nothing opens, and the result stays none
  // (logged), so that the field goes on at once.
  void OpenMapMenu();
  // The result of the last map menu that closed, taken once: the next read answers none.
  int32_t TakeMapMenuResult(int32_t* spotId);
  // One frame: removed markers are erased, and every other adapter marker takes its adapter's
  // current icon; a map menu in state 16 is deleted, its result kept.
  void Update(float dt);
  // The views of a frame the field draws: an open map menu's view (its flag set), else, with a
  // menu in state 16 deleted first, the HUD's own view (the flag cleared).
  void RenderViews(vrx::Renderer* renderer);

  vrx::Array<MiniMapScene> scenes;
  vrx::Array<Marker> markers;
  vrx::Array<MapModel> mapModels;
  // The fast-travel lists; the field map manager hands them to the map-jump commands.
  MapJumpSpots mapJumpSpots;
  // While open; null when closed.
  std::unique_ptr<MapMenu> mapMenu;
  int32_t mapMenuResult = MapMenu::kResultNone;
  int32_t mapMenuSpot = 0;
  // Set while the last drawn frame showed the map menu's view.
  bool mapMenuDrawn = false;

  // The adapter has a marker that is not being removed and shows an icon.
  bool ShowsAdapterIcon(const IconAdapter* adapter) const;
  // Reveal-all: every icon shows, found or not.
  bool revealAll = false;
  // A refresh of the markers is pending; the field clears it once it has laid the party's charas
  // out again.
  bool pendingRefresh = false;

 private:
  void ReleaseClosedMapMenu();
  void ReleaseMapModels();

  int32_t nextMapModelId_ = 0;
};

}  // namespace tenvo::minimap
