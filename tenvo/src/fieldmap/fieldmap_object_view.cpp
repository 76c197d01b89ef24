// How a map object is seen from outside: its visibility from a camera (the mirror choice reads it)
// and the icon its behaviour shows on the minimap.
#include <cmath>

#include "core/collision/collision_primitives.h"
#include "core/graphics/camera.h"
#include "fieldmap/fieldmap_object_actor.h"
#include "fieldmap/fieldmap_object_behavior.h"

namespace tenvo::fieldmap {

bool ObjectActor::IsVisibleFrom(const vrx::Camera& camera) {
  const uint32_t actorFlags = GetFlags();
  if ((actorFlags & vrx::kActorDraw) == 0 || (actorFlags & vrx::kActorNoDraw) != 0) return false;
  if ((objectFlags & (kFlagNoDraw | kFlagDisabled | kFlagRemoved)) != 0) return false;
  vrx::collision::AABB box;
  if (ExpandBounds(box) && !box.IsEmpty()) {
    const vmath::Vector3 centre = (box.min + box.max) * 0.5f;
    return camera.IsSphereVisible(vmath::Vector4(centre, vmath::Length(box.max - centre)));
  }
  return camera.IsSphereVisible(vmath::Vector4(GetTransform()->position, 0.0f));
}

int32_t ObjectActor::MiniMapIconAdapter::GetIconId() const {
  return object_->behavior != nullptr ? object_->behavior->GetMinimapIconId() : kIconNoMarker;
}

}  // namespace tenvo::fieldmap
