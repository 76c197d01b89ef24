#include "core/vfx/vfx_gpu_particle_manager.h"

#include "core/debug/debug_print.h"

namespace vrx::vfx {

bool GPUParticleManager::Initialize(uint32_t trailCapacity, plat::RecursiveMutex* mutex) {
  Finalize();
  if (!trailPool_.Create(trailCapacity)) return false;
  for (uint32_t i = 0; i < trailCapacity; ++i) trailPool_.At(i) = GPUTrailWork{i};
  mutex_ = mutex;
  return true;
}

void GPUParticleManager::Finalize() {
  trailPool_.Destroy();
  mutex_ = nullptr;
  drawTrailsCount_ = 0;
  lastTrailsDrawn_ = nullptr;
}

GPUTrailWork* GPUParticleManager::AllocateTrailWork(const module::TrailRenderer* renderer, Particle* particle) {
  GPUTrailWork* work = nullptr;
  if (mutex_ != nullptr) {
    plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
    work = trailPool_.Take();
  }
  if (work == nullptr) {
    VRX_LOG(2, "GPUトレイルワークが確保できません");
    return nullptr;
  }
  work->renderer = renderer;
  work->particle = particle;
  work->pointsInUse = 0;
  return work;
}

void GPUParticleManager::ReleaseTrailWork(GPUTrailWork* work) {
  if (work == nullptr || mutex_ == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  if (!trailPool_.IsTaken(work)) return;
  work->renderer = nullptr;
  work->particle = nullptr;
  work->pointsInUse = 0;
  trailPool_.Return(work);
}

void GPUParticleManager::DrawTrails(MeshDrawContext&, EmitterInstance& emitterInstance) {
  ++drawTrailsCount_;
  lastTrailsDrawn_ = &emitterInstance;
}

}  // namespace vrx::vfx
