/*
 * Creates, looks up and frees the data of one minimap map. LoadMapData takes a model reference
 * from the resource cache, builds an instance on it and collects the node regions from the
 * instance's tree; the destructor gives these back. RestoreVisitedNodes does nothing until a place
 * row has been set, which LoadMapData does not do.
 */
#include "minimap/hud/minimap_map_data.h"

#include <new>

#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "savedata/savedata_manager.h"

namespace tenvo::minimap {

MapData::~MapData() {
  // The instance was built on the model, so it goes before the model's reference is released.
  delete modelInstance;
  delete settings;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (cache != nullptr && model != nullptr) cache->Release(model);
}

void MapData::RestoreVisitedNodes() {
  if (!placeFound) return;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  for (NodeRegion& region : nodes) {
    // A number the log cannot hold counts as not visited (the accessor logs it).
    const bool visited = save != nullptr && region.number >= 0 &&
                         save->IsMiniMapNodeVisited(static_cast<int32_t>(place.id), static_cast<uint32_t>(region.number));
    region.fade.Set(visited ? 1.0f : 0.0f);
  }
}

NodeRegion* MapData::FindRegion(int32_t number) {
  for (NodeRegion& region : nodes) {
    if (region.number == number) return &region;
  }
  return nullptr;
}

MapData* LoadMapData(const char* filename) {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (filename == nullptr || filename[0] == '\0' || cache == nullptr) return nullptr;
  vrx::Model* model = cache->LoadModel(filename, 0);
  if (model == nullptr) return nullptr;
  auto* map = new (std::nothrow) MapData();
  if (map == nullptr) {
    cache->Release(model);
    return nullptr;
  }
  map->model = model;
  map->modelInstance = new (std::nothrow) vrx::ModelInstance(model, 0);
  if (map->modelInstance == nullptr) {
    // The map already holds the model, so its destructor releases it; a Release here would be a
    // second one.
    delete map;
    return nullptr;
  }
  CollectNodeRegions(map->modelInstance->GetRoot(), map->nodes);
  return map;
}

}  // namespace tenvo::minimap
