// How a map object is seen from outside: its bounds against a frustum, its visibility from a
// camera (the mirror choice reads it) and the icon its behaviour shows on the minimap.
#include <cmath>

#include "core/collision/collision_primitives.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/model_instance.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"

namespace tenvo::fieldmap {

bool ObjectActor::IsInFrustum(const vmath::Vector4 planes[6]) const {
  const vrx::ModelInstance* instance = modelInstance;
  if (instance == nullptr) return false;
  const vmath::Vector3 centre = (instance->boundsMin + instance->boundsMax) * 0.5f;
  const float radius = 0.5f * vmath::Length(instance->boundsMax - instance->boundsMin);
  for (int i = 0; i < 6; ++i) {
    if (vmath::Dot(planes[i].GetXYZ(), centre) + planes[i].w < -radius) return false;
  }
  return true;
}

bool ObjectActor::IsVisibleFrom(const vrx::Camera& camera) {
  const uint32_t actorFlags = GetFlags();
  if ((actorFlags & vrx::kActorDraw) == 0 || (actorFlags & vrx::kActorNoDraw) != 0) return false;
  if ((objectFlags & (kFlagHidden | kFlagDisabled | kFlagHiddenForBattle)) != 0) return false;
  vrx::collision::AABB box;
  if (ExpandBounds(box) && !box.IsEmpty()) {
    const vmath::Vector3 centre = (box.min + box.max) * 0.5f;
    return camera.IsSphereVisible(vmath::Vector4(centre, vmath::Length(box.max - centre)));
  }
  if (modelInstance != nullptr) return IsInFrustum(camera.frustumPlanes);
  return camera.IsSphereVisible(vmath::Vector4(GetTransform()->position, 0.0f));
}

int32_t ObjectActor::MiniMapIconAdapter::GetIconId() const {
  return object_->behavior != nullptr ? object_->behavior->GetMiniMapIconId() : kIconNone;
}

}  // namespace tenvo::fieldmap
