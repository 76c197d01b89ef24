#include "core/vfx/vfx_emitter_instance.h"

namespace vrx::vfx {

float EmitterInstance::GetAlpha(float ambientAlpha) const {
  const float product = alpha * fadeAlpha;
  if (!(ambientWeight > 0.0f)) return product;
  return product + (product * ambientAlpha - product) * ambientWeight;
}

void EmitterInstance::Reset() {
  instance = nullptr;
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

}  // namespace vrx::vfx
