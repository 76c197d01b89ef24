// The map menu's request to show another map: the scene file of a map the menu browses is read on
// the loading thread into a minimap map (its MiniMap block, model, place and placed nodes), which
// the update thread hands to the HUD manager once the request says it is ready.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/text/vrx_string.h"
#include "minimap/menu/minimap_menu.h"

namespace tenvo::minimap {

class Manager;
struct MapData;

// The map menu's map-change request.
class Menu::MapChangeHelper {
 public:
  MapChangeHelper(Menu* menu, Manager* manager) : menu_(menu), manager_(manager) {}
  MapChangeHelper(const MapChangeHelper&) = delete;
  MapChangeHelper& operator=(const MapChangeHelper&) = delete;
  // Deletes a loaded map that was never handed over.
  ~MapChangeHelper();

  // Loading thread. With `skip` only ready is set. Otherwise "scene/" + sceneName + ".json" is
  // read: its "Scene"/"MiniMap" block (north 0, scale 1, fade 3 to 8, index -1 by default)
  // makes a map through the manager's CreateMapData, whose record arrays the file's actors
  // fill. Ready is set last whatever the outcome; a name that is not a bare name or whose path
  // does not fit, a missing file or block, or a model that does not load leave no map.
  void ReadSceneFile(bool skip);
  // Update thread; nothing until ready. A loaded map joins the manager's list with the next
  // index, which the request keeps; then, with an index, the map becomes the menu's shown map
  // with its zoom limits, camera and place name, and the manager switches to it.
  // False before ready.
  bool ApplyLoadedMap();
  bool IsReady() const { return ready_.load(std::memory_order_acquire) != 0; }
  // Update thread: the map of the request's scene among the manager's maps is used at once (ready
  // set); else a loading job (group 4, priority 10000) reads the scene. Returns the job's id, 0
  // when none was queued.
  static uint32_t LoadMiniMap(const std::shared_ptr<MapChangeHelper>& request);
  // Before the job is queued: the request starts over for `name`.
  void Reset(const char* name);

  vrx::StaticString<32> sceneName;
  int32_t mapIndex = -1;
  // Built by the read until ApplyLoadedMap hands it over; owned meanwhile.
  MapData* loadedMap = nullptr;

 private:
  Menu* menu_;
  Manager* manager_;
  // The one field the update thread reads before the read has finished.
  std::atomic<uint8_t> ready_{0};
};

}  // namespace tenvo::minimap
