// The per-map settings of a field scene that the scene itself reads every frame: the draw-control
// rules by which an active child scene hides or simplifies another. Reading them from the scene
// file and the rest of the settings come with the settings' own work.
#pragma once

#include <cstdint>

namespace tenvo::fieldmap {

class Scene;

// While `scene` is active, `flag` is or-ed into the draw flags of `ctrlScene`. The ids are
// scene-tree node ids (the root answers to 0); the pointers stay null until an id resolves.
struct SceneDrawControl {
  int32_t sceneId = 0;
  Scene* scene = nullptr;
  int32_t ctrlSceneId = 0;
  Scene* ctrlScene = nullptr;
  uint32_t flag = 0;
};

}  // namespace tenvo::fieldmap
