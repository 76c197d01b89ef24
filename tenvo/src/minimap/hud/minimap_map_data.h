// One minimap map: the minimap model of a field scene's (or a browsed scene's) MiniMap block with
// its instance, the scene's place row that keys its visited regions in the save data, its own
// fade, its node regions, a child scene's placement and the node records the markers read.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/scene/fieldmap_scene_settings.h"
#include "minimap/hud/minimap_node_region.h"
#include "minimap/scene/minimap_scene_data.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Model;
class ModelInstance;
}  // namespace vrx
namespace tenvo::datatable {
class NPCTable;
}

namespace tenvo::minimap {

// The MiniMap block of a scene. The field reads it (it sits below the minimap); `minimapId` is
// the map index the manager writes in.
using MapSettings = fieldmap::SceneMiniMapSettings;

struct MapData {
  MapData() = default;
  MapData(const MapData&) = delete;
  MapData& operator=(const MapData&) = delete;
  // Releases the model through the resource cache and deletes what the map owns.
  ~MapData();

  // The place row copy; its id keys the save data's minimap log. Without it nothing of the map
  // is written to or read from the save data.
  datatable::PlaceTableData place{};
  bool placeFound = false;
  MapSettings* settings = nullptr;  // owned
  vrx::StaticString<32> sceneName;
  vrx::Model* model = nullptr;                  // a reference of the resource cache
  vrx::ModelInstance* modelInstance = nullptr;  // owned
  // 1 shown, 0 hidden.
  vrx::Tween<float> alpha;
  vrx::Array<NodeRegion> nodes;
  // A child scene's map is placed by its node's matrix.
  bool hasPlacement = false;
  vmath::Matrix4 placement = vmath::Matrix4::Identity();
  // Browsed maps only; the data-table manager owns it.
  const datatable::NPCTable* npcTable = nullptr;
  vrx::Array<SceneNodeRecord> eventBoxes;
  vrx::Array<SceneNodeRecord> lookPoints;
  vrx::Array<SceneNodeRecord> treasureBoxes;
  vrx::Array<SceneNodeRecord> objects;

  // The map index written into the settings; -1 without settings.
  int32_t GetIndex() const { return settings != nullptr ? settings->minimapId : -1; }
  float GetScale() const { return settings != nullptr ? settings->scale : 1.0f; }
  float GetNorth() const { return settings != nullptr ? settings->northDir : 0.0f; }
  // Each region's fade at once: 1 when the save data has its node visited for the place, else 0.
  // Nothing without a place row.
  void RestoreVisitedNodes();
  // The first region of the number; null when none.
  NodeRegion* FindRegion(int32_t number);
};

// A map of the model `filename` loaded through the resource cache (which refuses a path that
// leaves the asset folders) with its instance and node regions; null when it does not load.
MapData* LoadMapData(const char* filename);

}  // namespace tenvo::minimap
