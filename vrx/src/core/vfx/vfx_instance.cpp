#include "core/vfx/vfx_instance.h"

#include <cmath>
#include <cstring>

namespace vrx::vfx {

void Particle::FireEndEvents(Particle* particle, const collision::HitResult* hit) {
  if (particle == nullptr || particle->endEventsFired) return;
  particle->endEventsFired = true;
  particle->endedByHit = hit != nullptr;
}

Instance::Instance() { Reset(); }

void Instance::Reset() {
  stateFlags = 0;
  stepFlags = 0;
  parentTransform = nullptr;
  positionOffset = vmath::Vector3();
  color.Start(vmath::Vector3(1.0f), 0.0f, kEasingLinear);
  alpha.Start(1.0f, 0.0f, kEasingLinear);
  specular.Start(vmath::Vector3(), 0.0f, kEasingLinear);
  hsv.Start(vmath::Vector3(0.0f, 1.0f, 1.0f), 0.0f, kEasingLinear);
  spawnRate.Start(1.0f, 0.0f, kEasingLinear);
  countScale.Set(1.0f);
  distanceFade = 1.0f;
}

void Instance::Play(const PlayParam& param) {
  playFlags = param.flags;
  attachedActor = param.attachedActor;
  groupId = param.groupId;
  ownerOption = param.ownerOption;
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

bool Instance::Update(float, bool) { return true; }

void Instance::UpdatePaused() {}

void Instance::Step(float dt) {
  if ((stepFlags & kStepPaused) != 0) {
    UpdatePaused();
    return;
  }
  if (!(startTime > 0.0f)) {
    Update(dt, true);
    return;
  }
  // A count past the int range (a corrupt time) is held at its end rather than overflowing.
  const float count = std::ceil(startTime * 30.0f);
  const int32_t steps = count < 2147483520.0f ? static_cast<int32_t>(count) : INT32_MAX;
  startTime = 0.0f;
  stepFlags |= kStepCatchingUp;
  bool ended = false;
  for (int32_t i = 0; i < steps && !ended; ++i) ended = !Update(kCatchUpStep, false);
  stepFlags &= ~kStepCatchingUp;
  if (!ended) Update(dt, true);
}

}  // namespace vrx::vfx
