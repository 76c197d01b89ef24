// The running emitter: one emitter of a playing effect inside its instance, with the particles it
// emitted, its alpha and placement, and the render modules that draw it. Emitter instances come
// from the effect manager's pool and go back to it in two steps (released, then destroyed at the
// next render preparation).
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::vfx {

class Instance;
class Particle;
class RenderModule;

class EmitterInstance {
 public:
  // Bits of flags. Spawn-now asks the Spawn module for a burst whatever its interval says.
  static constexpr uint32_t kFlagSpawnNow = 0x1;
  static constexpr uint32_t kFlagHidden = 0x20000;

  // Back to the state of a fresh emitter, for its reuse from the effect manager's pool.
  void Reset();

  // alpha x fadeAlpha, dimmed towards the effect ambient alpha s by the ambient weight w
  // (alpha + (alpha s - alpha) w) when w is above 0.
  float GetAlpha(float ambientAlpha) const;

  Instance* instance = nullptr;
  StaticString<32> name;  // from the emitter's data
  Array<Particle*> particles;  // not owned
  uint32_t flags = kFlagSpawnNow;
  // Seconds into the current cycle, now and at the previous update.
  float elapsed = 0.0f;
  float previousElapsed = 0.0f;
  float alpha = 1.0f;
  float fadeAlpha = 1.0f;
  float ambientWeight = 0.0f;  // from the emitter's data
  // The data's placement mode: 1 places particles in the world, so a shift of the world moves
  // them through offsetRecord (or one by one without it).
  int32_t dataMode = 0;
  vmath::Vector3* offsetRecord = nullptr;  // not owned; null for none
  Array<RenderModule*> renderModules;  // not owned
};

}  // namespace vrx::vfx
