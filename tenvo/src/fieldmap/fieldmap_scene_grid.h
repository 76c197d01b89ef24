// The field's grid cell: the framework's streamed cell with the field's range in the root
// scene's static batch and the draw flags of the scenes whose actors it holds, snapshot when it
// loads. The staged loading and unloading on the loading thread come with grid streaming.
#pragma once

#include <cstdint>

#include "core/scene/scene_grid.h"
#include "core/vrx_array.h"
#include "fieldmap/fieldmap_static_mesh_batch.h"

namespace tenvo::fieldmap {

class Scene;

class SceneGrid : public vrx::SceneGrid {
 public:
  struct SceneFlags {
    Scene* scene = nullptr;
    uint32_t drawFlags = 0;
  };

  // Lists, without repeats, the field scenes the root scene's record of the cell names; an
  // entry whose scene does not exist is skipped.
  SceneGrid(Scene* root, int32_t cellIndex);

  // Takes the draw flags of every listed scene now.
  void RefreshSceneFlags();

  StaticMeshBatchMergeResult mergeResult;
  vrx::Array<SceneFlags> sceneFlags;
  vrx::Array<Scene*> scenes;
};

}  // namespace tenvo::fieldmap
