// Random bytes as the scene description of a map the map menu browses, read as its map-change
// request reads it on the loading thread: the "MiniMap" block into a minimap map (a model named
// "mm_fuzz" exists) whose records the actors and the system sub-scenes fill, "fuzz_sys" being the
// same bytes again. Whatever the file holds the request ends ready, every record has a terminated
// name of at most 127 characters, and the map joins the manager's list with the next index.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/file/json/json_impl_binary.h"
#include "core/file/pack/file_cache_manager.h"
#include "fuzz_support.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/minimap_manager.h"
#include "minimap/scene/minimap_map_change.h"
#include "minimap/scene/minimap_scene_data.h"
#include "tools/model_writer/model_writer_file.h"

namespace {

using fuzz::Require;

void CheckRecords(const vrx::Array<tenvo::minimap::SceneNodeRecord>& records) {
  for (const tenvo::minimap::SceneNodeRecord& record : records) {
    Require(std::strlen(record.name.CStr()) <= 127);
  }
}

void CheckMap(const tenvo::minimap::MapData& map) {
  CheckRecords(map.eventBoxes);
  CheckRecords(map.lookPoints);
  CheckRecords(map.treasureBoxes);
  CheckRecords(map.objects);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kResources);
  namespace mdl = tools::model;
  mdl::ModelFile file;
  mdl::NodeRecord root;
  root.name = "map0";
  file.nodes.push_back(root);
  const std::vector<uint8_t> bytes = mdl::WriteModelFile(file, mdl::FileDamage::None);
  fuzz::WriteFile("asset/common/model/mm_fuzz.mdl", bytes.data(), bytes.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("scene/fuzz.json", data, size);
  fuzz::WriteFile("scene/fuzz_sys.json", data, size);
  {
    vrx::JSONImplBinary document;
    if (document.Load("scene/fuzz.json", 0) == 0) {
      tenvo::minimap::MapData map;
      tenvo::minimap::ReadActors(document, nullptr, map);
      CheckMap(map);
    }
  }
  tenvo::minimap::Manager manager;
  tenvo::minimap::Menu::MapChangeHelper request(nullptr, &manager);
  request.Reset("fuzz");
  request.ReadSceneFile(false);
  Require(request.IsReady());
  if (request.loadedMap != nullptr) CheckMap(*request.loadedMap);
  const bool loaded = request.loadedMap != nullptr;
  Require(request.ApplyLoadedMap());
  Require(manager.maps.GetCount() == (loaded ? 1u : 0u));
  Require(!loaded || (request.mapIndex == 0 && manager.currentMap == 0));
  // The documents are read through the file cache: the next input is a new file under the same
  // names.
  vrx::FileCacheManager::GetInstance()->Clear();
  return 0;
}
