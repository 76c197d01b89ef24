#include "fieldmap/fieldmap_scene.h"

namespace tenvo::fieldmap {

vrx::Scene* Scene::CreateChildScene(vrx::SceneTreeChildSceneNode*) { return new Scene(); }

bool Scene::IsArmedArea() const {
  if (!unarmedArea) return true;
  for (const vrx::Scene* child : GetChildScenes()) {
    // A child made outside CreateChildScene carries no flag of its own: it counts as armed.
    const auto* field = dynamic_cast<const Scene*>(child);
    if (field == nullptr || field->IsArmedArea()) return true;
  }
  return false;
}

}  // namespace tenvo::fieldmap
