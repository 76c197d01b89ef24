// The running emitter: one emitter of a playing effect inside its instance, with the particles it
// emitted, its alpha and placement, and the render modules that draw it. Emitter instances come
// from the effect manager's pool and go back to it in two steps (released, then destroyed at the
// next render preparation). Its clock, spawning, transforms and end rules wait on the emitter
// instance's own step; until then it runs its cycle and ends when a one-shot cycle is over.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class DAGNode;
}  // namespace vrx

namespace vrx::vfx {

class Emitter;
class Instance;
class Particle;
class RenderModule;
struct RenderLayerInfo;

class EmitterInstance {
 public:
  // Bits of flags. Spawn-now asks the Spawn module for a burst whatever its interval says.
  static constexpr uint32_t kFlagSpawnNow = 0x1;
  static constexpr uint32_t kFlagHidden = 0x20000;

  // Back to the state of a fresh emitter, for its reuse from the effect manager's pool.
  void Reset();
  // Places the emitter instance at its parent (the instance's transform, a parent particle or a
  // parent node); waits on the emitter instance's transforms.
  void UpdateTransform();
  // Runs the Event modules' stop events; waits on the Event module.
  void FireStopEvents();
  // Advances the clock by dt; false once the emitter instance has ended: a one-shot emitter
  // (neither its flag 0x2 nor its Spawn module's is_loop) after its start delay and one cycle,
  // with no particle left. An emitter instance its owner filled (no emitter) never ends here.
  bool Update(float dt);
  // Whether its emitter repeats its cycle: the emitter's loop flag or its Spawn module's is_loop.
  bool IsLooping() const;

  // alpha x fadeAlpha, dimmed towards the effect ambient alpha s by the ambient weight w
  // (alpha + (alpha s - alpha) w) when w is above 0.
  float GetAlpha(float ambientAlpha) const;

  Instance* instance = nullptr;
  const Emitter* emitter = nullptr;  // null for one its owner filled
  Particle* parentParticle = nullptr;  // the particle a child emitter follows, or null
  DAGNode* parentNode = nullptr;  // the model node it follows instead, or null
  float cycleLength = 0.0f;  // seconds, the emitter's duration
  float startDelay = 0.0f;  // seconds before the first cycle
  // The render layer its renderer draws in: the id, and the registered row or null.
  int32_t layerId = 0;
  const RenderLayerInfo* layer = nullptr;
  StaticString<32> name;  // from the emitter's data
  Array<Particle*> particles;  // not owned
  uint32_t flags = kFlagSpawnNow;
  // Seconds into the current cycle, now and at the previous update.
  float elapsed = 0.0f;
  float previousElapsed = 0.0f;
  float alpha = 1.0f;  // its alpha factor: a child's follows its parent particle
  float fadeAlpha = 1.0f;
  float ambientWeight = 0.0f;  // from the emitter's data
  // The data's placement mode: 1 places particles in the world, so a shift of the world moves
  // them through offsetRecord (or one by one without it).
  int32_t dataMode = 0;
  vmath::Vector3* offsetRecord = nullptr;  // not owned; null for none
  Array<RenderModule*> renderModules;  // not owned
};

}  // namespace vrx::vfx
