// The minimap manager's node regions: the maps' models placed and their regions' bounds and fades
// stepped every frame, and the regions the player stands in marked visited in the save data.
#include <algorithm>
#include <cfloat>

#include "chara/actor/chara_actor.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/minimap_manager.h"
#include "savedata/savedata_manager.h"

namespace tenvo::minimap {

namespace {

constexpr float kVisitFadeSeconds = 0.2f;

// The world bounds of every mesh node in the node's subtree.
void GrowByMeshes(const vrx::DAGNode* node, const vrx::ModelInstance& instance, NodeRegion& region) {
  if (node == nullptr) return;
  const vrx::Array<vrx::MeshInstance*>& meshes = instance.GetMeshInstances();
  if (node->kind == vrx::DAGNode::kKindMesh && node->meshIndex >= 0 &&
      static_cast<uint64_t>(node->meshIndex) < meshes.GetCount() && meshes[node->meshIndex] != nullptr) {
    const vrx::BoundingBox& bounds = meshes[node->meshIndex]->worldBounds;
    region.boundsMin = vmath::Vector3(std::min(region.boundsMin.x, bounds.minimum.x), std::min(region.boundsMin.y, bounds.minimum.y),
                                      std::min(region.boundsMin.z, bounds.minimum.z));
    region.boundsMax = vmath::Vector3(std::max(region.boundsMax.x, bounds.maximum.x), std::max(region.boundsMax.y, bounds.maximum.y),
                                      std::max(region.boundsMax.z, bounds.maximum.z));
  }
  for (const vrx::DAGNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    GrowByMeshes(child, instance, region);
  }
}

bool MarkVisited(savedata::Manager* save, const MapData& map, NodeRegion& region) {
  if (save == nullptr || !map.placeFound || !region.HasSavableNumber()) return false;
  return save->SetMiniMapNodeVisited(static_cast<int32_t>(map.place.id), static_cast<uint32_t>(region.number));
}

}  // namespace

void Manager::UpdateMapModels(float dt) {
  for (MapData* map : maps) {
    if (map->modelInstance == nullptr) continue;
    const vmath::Matrix4 world = (map->hasPlacement ? map->placement : vmath::Matrix4::Identity()) *
                                 vmath::Matrix4::Scale(vmath::Vector3(map->GetScale()));
    map->modelInstance->Update(0.0f, world, nullptr, nullptr);
    const float halfScale = map->GetScale() * 0.5f;
    for (NodeRegion& region : map->nodes) {
      region.boundsMin = vmath::Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
      region.boundsMax = vmath::Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
      region.fade.Update(dt);
      GrowByMeshes(region.node, *map->modelInstance, region);
      region.boundsMin.y -= halfScale;
      region.boundsMax.y += halfScale;
    }
  }
}

void Manager::UpdateVisitedNodes() {
  MapData* current = GetCurrentMap();
  if (current == nullptr || (currentMap != playerMap && currentMap > lastFieldMap)) return;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* player = field != nullptr ? field->player.chara : nullptr;
  if (player == nullptr || !current->placeFound) return;
  savedata::Manager* save = savedata::Manager::GetInstance();
  const vmath::Vector3 point = player->GetTransform()->position * scale.current;
  for (NodeRegion& region : current->nodes) {
    if (region.shown == 0 || region.fade.target >= 1.0f || !region.Contains(point)) continue;
    // A number the log cannot hold is never written, and so never shown as visited.
    if (!region.HasSavableNumber()) continue;
    // Faded in even when a full log refused it (logged), so that it is asked once, not every frame.
    MarkVisited(save, *current, region);
    region.fade.Start(1.0f, kVisitFadeSeconds, vrx::kKeepEasing);
    for (MapData* other : maps) {
      if (other == current || other->model != current->model || !other->placeFound) continue;
      NodeRegion* shared = other->FindRegion(region.number);
      if (shared == nullptr) continue;
      MarkVisited(save, *other, *shared);
      if (shared->shown != 0) shared->fade.Set(1.0f);
    }
  }
}

}  // namespace tenvo::minimap
