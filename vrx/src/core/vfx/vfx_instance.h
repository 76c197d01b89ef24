// The live content of the effect manager that the scene's collision pass walks: effect instances,
// their emitters and the emitters' particles, of which some carry a collider. Effect data, playing
// and drawing arrive with the effect subsystem; the manager lists the live instances.
#pragma once

#include "core/vrx_array.h"

namespace vrx {
class Collider;
namespace collision {
struct HitResult;
}  // namespace collision
}  // namespace vrx

namespace vrx::vfx {

class Emitter;
class Instance;

class Particle {
 public:
  // Runs the particle's end-of-life or hit events, once: later calls do nothing. The particle
  // records that they ran and the hit that ran them (when given).
  static void FireEndEvents(Particle* particle, const collision::HitResult* hit);

  // Optional; its owner kind is 2 and its owner this particle. Not owned.
  Collider* collider = nullptr;
  // The emitter that emitted the particle.
  Emitter* emitter = nullptr;
  bool endEventsFired = false;
  bool endedByHit = false;
};

class Emitter {
 public:
  Instance* instance = nullptr;
  Array<Particle*> particles;  // not owned
};

class Instance {
 public:
  // Who placed the effect (an actor, or null); the owner its particles' colliders count as.
  void* owner = nullptr;
  Array<Emitter*> emitters;  // not owned
};

// The owner of the effect that emitted the particle; null when there is none.
inline void* GetParticleEffectOwner(const Particle* particle) {
  if (particle == nullptr || particle->emitter == nullptr || particle->emitter->instance == nullptr) return nullptr;
  return particle->emitter->instance->owner;
}

}  // namespace vrx::vfx
