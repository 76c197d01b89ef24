#include "core/vfx/vfx_emitter_instance.h"

#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter.h"

namespace vrx::vfx {

float EmitterInstance::GetAlpha(float ambientAlpha) const {
  const float product = alpha * fadeAlpha;
  if (!(ambientWeight > 0.0f)) return product;
  return product + (product * ambientAlpha - product) * ambientWeight;
}

void EmitterInstance::Reset() {
  instance = nullptr;
  emitter = nullptr;
  parentParticle = nullptr;
  parentNode = nullptr;
  cycleLength = 0.0f;
  startDelay = 0.0f;
  layerId = 0;
  layer = nullptr;
  name = "";
  particles.RemoveAll();
  flags = kFlagSpawnNow;
  elapsed = 0.0f;
  previousElapsed = 0.0f;
  alpha = 1.0f;
  fadeAlpha = 1.0f;
  ambientWeight = 0.0f;
  dataMode = 0;
  offsetRecord = nullptr;
  renderModules.RemoveAll();
}

// Waits on the emitter instance's transforms.
void EmitterInstance::UpdateTransform() {}

// Waits on the Event module.
void EmitterInstance::FireStopEvents() {}

bool EmitterInstance::IsLooping() const {
  if (emitter == nullptr) return false;
  if ((emitter->flags & Emitter::kFlagLoop) != 0) return true;
  const auto* spawn = static_cast<const module::Spawn*>(emitter->spawn);
  return spawn != nullptr && spawn->isLoop;
}

bool EmitterInstance::Update(float dt) {
  previousElapsed = elapsed;
  elapsed += dt;
  if (emitter == nullptr || IsLooping()) return true;
  return elapsed < startDelay + cycleLength || !particles.IsEmpty();
}

}  // namespace vrx::vfx
