#include "minimap/minimap_manager.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "savedata/savedata_manager.h"

namespace tenvo::minimap {

bool Manager::SetNodeShown(int32_t key, uint32_t node, bool show) {
  if (node >= MiniMapScene::kNodeCount) {
    VRX_LOG(3, "不正なミニマップノード番号でセーブデータにアクセスしようとしています(%d)", static_cast<int32_t>(node));
    return false;
  }
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const bool visited = save != nullptr && save->miniMapLog.IsVisited(key, node);
  const auto sharesFile = [this, key](const MiniMapScene& scene) {
    if (scene.file.CStr()[0] == '\0') return false;
    for (const MiniMapScene& other : scenes) {
      if (other.loaded && other.mapKey == key && std::strcmp(other.file.CStr(), scene.file.CStr()) == 0) return true;
    }
    return false;
  };
  for (MiniMapScene& scene : scenes) {
    if (!scene.loaded || (scene.mapKey != key && !sharesFile(scene))) continue;
    scene.shown[node] = show ? 1 : 0;
    scene.alpha[node] = show && visited ? 1.0f : 0.0f;
  }
  return true;
}

bool Manager::IsLoaded(int32_t key) const {
  for (const MiniMapScene& scene : scenes) {
    if (scene.loaded && scene.mapKey == key) return true;
  }
  return false;
}

}  // namespace tenvo::minimap
