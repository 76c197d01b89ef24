/*
 * Carries a scene's minimap from its file to the map menu across two threads. ReadSceneFile builds
 * the map on the loading thread and sets ready as its last act; ApplyLoadedMap then gives the map
 * to the manager on the update thread and shows it. Until that handover the request owns the map,
 * so Reset and the destructor delete it.
 */
#include "minimap/scene/minimap_map_change.h"

#include "core/file/json/json_impl.h"
#include "core/file/json/json_impl_binary.h"
#include "core/file/path/file_path_check.h"
#include "core/file/stream/file_stream.h"
#include "core/scene/scene_json.h"
#include "fieldmap/scene/fieldmap_scene_settings.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/minimap_manager.h"
#include "minimap/scene/minimap_scene_data.h"

namespace tenvo::minimap {

Menu::MapChangeHelper::~MapChangeHelper() { delete loadedMap; }

void Menu::MapChangeHelper::Reset(const char* name) {
  delete loadedMap;
  loadedMap = nullptr;
  mapIndex = -1;
  sceneName = name != nullptr ? name : "";
  ready_.store(0, std::memory_order_release);
}

void Menu::MapChangeHelper::ReadSceneFile(bool skip) {
  if (!skip && manager_ != nullptr && vrx::CheckBareName(sceneName.CStr())) {
    // The Part's own capacity: a name that leaves no room for the path is refused, not cut.
    vrx::StaticString<32> path;
    vrx::JSONImplBinary document;
    if (MakeScenePath(sceneName.CStr(), path) &&
        document.Load(path.CStr(), vrx::kFileOpenUseCache | vrx::kFileOpenUsePacks) == 0) {
      const vrx::JSON scene = document.Find("Scene");
      vrx::JSON block;
      if (scene.impl != nullptr && vrx::FindSceneMember(scene, "MiniMap", vrx::kJSONTypeObject, &block)) {
        // The field's reader of the block, with its defaults and its cut names.
        fieldmap::SceneSettings read;
        read.Load(scene);
        MapSettings settings = read.minimap;
        // The block's own index is dropped because this map has no place in the manager's list
        // yet; ApplyLoadedMap writes the real one.
        settings.minimapId = -1;
        if (MapData* map = manager_->CreateMapData(sceneName.CStr(), settings)) {
          ReadActors(document, nullptr, *map);
          loadedMap = map;
        }
      }
    }
  }
  ready_.exchange(1, std::memory_order_acq_rel);
}

bool Menu::MapChangeHelper::ApplyLoadedMap() {
  if (!IsReady() || manager_ == nullptr) return false;
  if (loadedMap != nullptr) {
    // Taken before the push, the count is the new map's index: with 3 maps in the list it joins as
    // 3. A push that returns the old count has failed, and the map is deleted here.
    const auto index = static_cast<int32_t>(manager_->maps.GetCount());
    const uint64_t before = manager_->maps.GetCount();
    if (loadedMap->settings != nullptr && manager_->maps.PushBack(loadedMap) != before) {
      loadedMap->settings->minimapId = index;
      mapIndex = index;
    } else {
      delete loadedMap;
    }
    loadedMap = nullptr;
  }
  // Without a map the request still counts as finished, and the menu and the current map stay as
  // they are.
  if (mapIndex == -1) return true;
  if (menu_ != nullptr) {
    menu_->shownMap = manager_->FindMapByIndex(mapIndex);
    menu_->SetZoomLimits();
    menu_->ResetCamera();
    menu_->UpdatePlaceName();
  }
  manager_->SwitchMap(mapIndex);
  return true;
}

}  // namespace tenvo::minimap
