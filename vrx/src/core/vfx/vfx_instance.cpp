#include "core/vfx/vfx_instance.h"

#include <cstring>

namespace vrx::vfx {

Instance::Instance() { Reset(); }

void Instance::Reset() {
  stateFlags = 0;
  parentTransform = nullptr;
  positionOffset = vmath::Vector3();
  color.Start(vmath::Vector3(1.0f), 0.0f, kEasingLinear);
  alpha.Start(1.0f, 0.0f, kEasingLinear);
  specular.Start(vmath::Vector3(), 0.0f, kEasingLinear);
  hsv.Start(vmath::Vector3(0.0f, 1.0f, 1.0f), 0.0f, kEasingLinear);
  spawnRate.Start(1.0f, 0.0f, kEasingLinear);
  distanceFade = 1.0f;
}

void Instance::Play(const PlayParam& param) {
  playFlags = param.flags;
  attachedActor = param.attachedActor;
  groupId = param.groupId;
  playSpeed = param.playSpeed;
  startTime = param.startTime;
  layerOffset = param.layerOffset;
  layerOverride = param.layerOverride;
  farDistance = param.farDistance;
  userData_ = nullptr;
  if (param.userData != nullptr && userDataSlice_ != nullptr) {
    std::memcpy(userDataSlice_, param.userData, userDataSize_);
    userData_ = userDataSlice_;
  }
}

void Instance::Stop(int32_t) { farDistance = 0.0f; }

}  // namespace vrx::vfx
