// The field scene: the map's scene with what the field reads of it besides the framework's
// scene: its own place row (found from the map name when the map loads) and the unarmed-area
// flag of its scene file. Its child scenes are field scenes too, so the armed-area test can ask
// each of them.
#pragma once

#include <cstdint>

#include "core/scene/scene.h"
#include "datatable/datatable_place.h"

namespace tenvo::fieldmap {

class Scene : public vrx::Scene {
 public:
  Scene() = default;

  // A new, empty field scene for a child-scene node.
  vrx::Scene* CreateChildScene(vrx::SceneTreeChildSceneNode* node) override;
  // False when this scene and every child scene, depth first, carry the unarmed-area flag.
  bool IsArmedArea() const;
  // The place id of the scene's own place row; 0 when the map has none.
  uint32_t GetPlaceId() const { return placeFound ? place.id : 0; }

  datatable::PlaceTableData place{};
  bool placeFound = false;
  bool unarmedArea = false;
};

}  // namespace tenvo::fieldmap
