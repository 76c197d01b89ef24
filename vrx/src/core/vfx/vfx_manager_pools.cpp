// The effect manager's fixed pools: instances with their user-data slices, emitter instances with
// their two-step release, particles, trail works (with the GPU side's) and the point and spot
// lights. Sized once by the configuration; a take from an empty pool logs the work's message and
// yields null.
#include <cstdint>

#include "core/debug/debug_print.h"
#include "core/vfx/vfx_manager.h"
#include "core/memory/vrx_memory.h"

namespace vrx::vfx {

// Rebuilds the pools from capacities_ as they stand now. Whatever an earlier call made is released
// first, so a second call neither leaks nor mixes sizes, but pointers handed out before it are
// dead. On any failure everything is released again and the result is false, so the manager never
// keeps half a set of pools.
bool Manager::CreatePools() {
  ReleasePools();
  autoIdFirst_ = capacities_[kCapacityAutoIdFirst];
  autoIdLast_ = capacities_[kCapacityAutoIdLast];
  const uint32_t instances = capacities_[kCapacityInstances];
  const uint32_t userDataSize = capacities_[kCapacityUserDataSize];
  // Rounds the slice size up to a multiple of 16: 20 bytes give (20 + 15) & ~15 = 32, while 16
  // stays 16. Each slice thus begins at a multiple of 16 from the start of the block.
  const uint32_t stride = (userDataSize + 15u) & ~15u;
  if (userDataSize != 0 && instances != 0) {
    userDataBlock_ = static_cast<uint8_t*>(AllocateMemory(uint64_t{stride} * instances));
  }
  // The chain stops at the first failure, leaving the later pools uncreated. A null user-data
  // block counts as a failure only when one was wanted: a size of 0 or no instances goes on
  // without it.
  const bool created = (userDataSize == 0 || instances == 0 || userDataBlock_ != nullptr) &&
                       instancePool_.Create(instances) && emitterPool_.Create(capacities_[kCapacityEmitterInstances]) &&
                       particlePool_.Create(capacities_[kCapacityParticles]) &&
                       trailPool_.Create(capacities_[kCapacityTrailWorks]) &&
                       pointLightPool_.Create(capacities_[kCapacityLights]) &&
                       spotLightPool_.Create(capacities_[kCapacityLights]) &&
                       gpuParticles_.Initialize(capacities_[kCapacityEmitterInstances], capacities_[kCapacityGpuParticles],
                                                capacities_[kCapacityTrailWorks], &mutex_) &&
                       instances_.Reserve(instances) &&
                       releasedEmitters_.Reserve(capacities_[kCapacityEmitterInstances]);
  if (!created) {
    VRX_LOG(3, "vfx::Manager: no memory for the effect pools");
    ReleasePools();
    return false;
  }
  // A slice belongs to a pool slot for the life of the pools, not to one use of it. The size
  // stored is the configured one, without the padding: 20 in the case above, with slices 32 bytes
  // apart.
  if (userDataBlock_ != nullptr) {
    for (uint32_t i = 0; i < instances; ++i) {
      Instance& instance = instancePool_.At(i);
      instance.userDataSlice_ = userDataBlock_ + uint64_t{stride} * i;
      instance.userDataSize_ = userDataSize;
    }
  }
  return true;
}

// The lists are cleared before the pools because they point into them, and the user-data block
// goes after the instance pool whose slots point into it. CreatePools also runs this after a
// partial failure.
void Manager::ReleasePools() {
  instances_.Clear();
  releasedEmitters_.Clear();
  gpuParticles_.Finalize();
  spotLightPool_.Destroy();
  pointLightPool_.Destroy();
  trailPool_.Destroy();
  particlePool_.Destroy();
  emitterPool_.Destroy();
  instancePool_.Destroy();
  FreeMemory(userDataBlock_);
  userDataBlock_ = nullptr;
}

EmitterInstance* Manager::AllocateEmitterInstance() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  EmitterInstance* emitter = emitterPool_.Take();
  if (emitter == nullptr) {
    VRX_LOG(2, "エミッターインスタンスワークが確保できません");
    return nullptr;
  }
  emitter->Reset();
  return emitter;
}

// First step of the release: the emitter instance is only queued and stays taken in its pool, so
// its slot cannot be handed out again yet. A pointer that is not taken, or is queued already, is
// ignored; a second entry would make the second step return the slot twice.
void Manager::ReleaseEmitterInstance(EmitterInstance* emitter) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  if (!emitterPool_.IsTaken(emitter)) return;
  for (const EmitterInstance* released : releasedEmitters_) {
    if (released == emitter) return;
  }
  releasedEmitters_.PushBack(emitter);
}

// Second step, run by Update once the instances of released data have detached. Each emitter
// instance gives up what it holds while its slot is still taken, and only then does the slot go
// back.
void Manager::DestroyReleasedEmitterInstances() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (EmitterInstance* emitter : releasedEmitters_) {
    emitter->Destroy(this);
    emitter->Reset();
    emitterPool_.Return(emitter);
  }
  releasedEmitters_.RemoveAll();
}

Particle* Manager::AllocateParticle() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  Particle* particle = particlePool_.Take();
  if (particle == nullptr) {
    VRX_LOG(2, "パーティクルワークが確保できません");
    return nullptr;
  }
  particle->Reset();
  return particle;
}

void Manager::ReleaseParticle(Particle* particle) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // A particle this pool did not hand out (one its owner made) is not the pool's to recycle.
  if (!particlePool_.IsTaken(particle)) return;
  // Comes before the return to the pool, while the slot still belongs to this particle.
  particle->Release(this);
  // Whoever still follows it now sees a stranger and lets go.
  ++particle->generation;
  particlePool_.Return(particle);
}

TrailWork* Manager::AllocateTrailWork() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  TrailWork* work = trailPool_.Take();
  if (work == nullptr) {
    VRX_LOG(2, "トレイルワークが確保できません");
    return nullptr;
  }
  // Only the count is reset here; the other fields keep what the previous user left.
  work->pointCount = 0;
  return work;
}

void Manager::ReleaseTrailWork(TrailWork* work) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  trailPool_.Return(work);
}

// A kind other than point or spot yields null without a log, whereas an empty pool logs. The slot
// is overwritten with a default light, so no setting of its previous user carries over.
Light* Manager::AllocateLight(int32_t kind) {
  if (kind != kLightPoint && kind != kLightSpot) return nullptr;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  Light* light = nullptr;
  if (kind == kLightPoint) {
    if (PointLight* point = pointLightPool_.Take()) {
      *point = PointLight();
      light = point;
    }
  } else if (SpotLight* spot = spotLightPool_.Take()) {
    *spot = SpotLight();
    light = spot;
  }
  if (light == nullptr) VRX_LOG(2, "光源ワークが確保できません");
  return light;
}

void Manager::ReleaseLight(Light* light) {
  if (light == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // The light's own type picks the pool, and the cast relies on it, so the type must still be the
  // one it was allocated with.
  if (light->GetType() == kLightPoint) {
    pointLightPool_.Return(static_cast<PointLight*>(light));
  } else if (light->GetType() == kLightSpot) {
    spotLightPool_.Return(static_cast<SpotLight*>(light));
  } else {
    VRX_LOG(2, "vfx: a light of type %d has no pool; dropped", light->GetType());
  }
}

}  // namespace vrx::vfx
