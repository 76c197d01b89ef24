#include "core/vfx/vfx_instance.h"

namespace vrx::vfx {

void Particle::FireEndEvents(Particle* particle, const collision::HitResult* hit) {
  if (particle == nullptr || particle->endEventsFired) return;
  particle->endEventsFired = true;
  particle->endedByHit = hit != nullptr;
}

}  // namespace vrx::vfx
