// The model instance's occluder: made from the model information and placed every frame.
#include <new>

#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/occluder.h"

namespace vrx {

// Keeps at most one occluder. CreateOccluder replaces it with the plane or box the model
// information asks for, or leaves none, and UpdateOccluder moves it with the world matrix the
// frame update passes in.
void ModelInstance::DeleteOccluder() {
  delete occluder_;
  occluder_ = nullptr;
}

void ModelInstance::CreateOccluder() {
  DeleteOccluder();
  if (model_ == nullptr) return;
  const ModelInfo::OccluderInfo& info = model_->GetModelInfo().occluder;
  if (!info.is_valid) return;
  if (info.type == Occluder::kTypePlane) {
    occluder_ = new (std::nothrow) OccluderPlane;
  } else if (info.type == Occluder::kTypeBox) {
    occluder_ = new (std::nothrow) OccluderBox;
  }
}

void ModelInstance::UpdateOccluder(const vmath::Matrix4& world) {
  if (occluder_ == nullptr || model_ == nullptr) return;
  const ModelInfo::OccluderInfo& info = model_->GetModelInfo().occluder;
  const vmath::Matrix4 placement = world * vmath::Matrix4::Translation(info.translation) *
                                   vmath::Matrix4::RotationZYX(info.rotation) * vmath::Matrix4::Scale(info.scale);
  if (occluder_->GetType() == Occluder::kTypeBox) {
    static_cast<OccluderBox*>(occluder_)->SetMatrix(placement);
    return;
  }
  // Only planes and boxes are made here, so whatever is not a box can be cast to a plane.
  auto* plane = static_cast<OccluderPlane*>(occluder_);
  static constexpr float kCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  // The corners form a unit square: a scale of 4 along x puts them at x -2 and 2.
  for (int i = 0; i < 4; ++i) plane->corners[i] = placement * vmath::Vector4(kCorners[i][0], kCorners[i][1], 0.0f, 1.0f);
  const vmath::Vector3 a = plane->corners[0].GetXYZ();
  // With an identity placement this is (1, 0, 0) cross (1, 1, 0), so the normal is +Z.
  const vmath::Vector3 normal =
      vmath::Normalize(vmath::Cross(plane->corners[1].GetXYZ() - a, plane->corners[2].GetXYZ() - a));
  plane->plane = {normal, vmath::Dot(normal, a)};
}

}  // namespace vrx
