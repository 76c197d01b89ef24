// The GPU side of the effects, owned by the effect manager (made by its initialisation, freed by
// its finalisation): for now the pool of GPU trail works, one per trailing particle, and the
// draw of an emitter instance's trails. Every pool operation runs under the effect manager's
// recursive lock, which the manager lends at initialisation.
#pragma once

#include <cstdint>

#include "core/vfx/vfx_pool.h"
#include "core/vfx/vfx_trail_work.h"
#include "platform/plat_sync.h"

namespace vrx {
struct MeshDrawContext;
}  // namespace vrx

namespace vrx::vfx {

class EmitterInstance;

class GPUParticleManager {
 public:
  GPUParticleManager() = default;
  GPUParticleManager(const GPUParticleManager&) = delete;
  GPUParticleManager& operator=(const GPUParticleManager&) = delete;

  // Makes the pool of `trailCapacity` GPU trail works, each with its slot index, guarded by
  // `mutex`; false without memory.
  bool Initialize(uint32_t trailCapacity, plat::RecursiveMutex* mutex);
  void Finalize();

  // A free GPU trail work for the particle of `renderer`, counted live; null, logged, when every
  // work is taken.
  GPUTrailWork* AllocateTrailWork(const module::TrailRenderer* renderer, Particle* particle);
  // Back to the free works; a pointer the pool did not hand out changes nothing.
  void ReleaseTrailWork(GPUTrailWork* work);
  uint32_t GetLiveTrailCount() const { return trailPool_.GetInUse(); }
  uint32_t GetTrailCapacity() const { return trailPool_.GetCapacity(); }

  // Draws the emitter instance's trails. Building and drawing the ribbons waits on the GPU
  // trails; until then the call is only counted, with the emitter instance it was made for.
  void DrawTrails(MeshDrawContext& context, EmitterInstance& emitterInstance);
  uint64_t GetDrawTrailsCount() const { return drawTrailsCount_; }
  const EmitterInstance* GetLastTrailsDrawn() const { return lastTrailsDrawn_; }

 private:
  plat::RecursiveMutex* mutex_ = nullptr;
  WorkPool<GPUTrailWork> trailPool_;
  uint64_t drawTrailsCount_ = 0;
  const EmitterInstance* lastTrailsDrawn_ = nullptr;
};

}  // namespace vrx::vfx
