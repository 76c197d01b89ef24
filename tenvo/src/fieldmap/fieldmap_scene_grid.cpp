/*
 * Collects the field scenes that have actors in one grid cell, then takes a copy of their draw
 * flags on request.
 */
#include "fieldmap/fieldmap_scene_grid.h"

#include "core/scene/scene.h"
#include "fieldmap/fieldmap_scene.h"

namespace tenvo::fieldmap {

SceneGrid::SceneGrid(Scene* root, int32_t cellIndex) : vrx::SceneGrid(root, cellIndex) {
  // A null root or an index outside the records leaves the scene list empty.
  if (root == nullptr || cellIndex < 0) return;
  vrx::Array<vrx::SceneGridCellRecord>& records = root->GetGridCellRecords();
  if (static_cast<uint64_t>(cellIndex) >= records.GetCount()) return;
  for (const vrx::SceneGridCellRecord::ActorList& list : records[static_cast<uint64_t>(cellIndex)].actorLists) {
    // Every scene of a field map is a field scene (CreateChildScene).
    auto* scene = dynamic_cast<Scene*>(root->FindSceneByNodeHash(list.sceneNodeHash));
    if (scene == nullptr) continue;
    bool listed = false;
    // Several actor lists may name the same scene; it is kept once.
    for (const Scene* known : scenes) listed = listed || known == scene;
    if (!listed) scenes.Add(scene);
  }
}

// Rebuilt from nothing, so the copy holds the flags as of this call.
void SceneGrid::RefreshSceneFlags() {
  sceneFlags.RemoveAll();
  for (Scene* scene : scenes) sceneFlags.Add(SceneFlags{scene, scene->drawFlags});
}

}  // namespace tenvo::fieldmap
