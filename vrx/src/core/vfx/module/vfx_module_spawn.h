// The Spawn module: when an emitter instance bursts (every interval of its clock, or when it asks
// for a burst), how many particles a burst holds, the random wait before it, and how long each
// particle lives. Loaded with every effect file; the emitter instances' spawn step reads it.
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module.h"

namespace vrx::vfx::module {

class Spawn : public Module {
 public:
  static constexpr const char* kTypeName = "Spawn";
  // The shortest interval: effect settings are tied to 30 frames per second.
  static constexpr float kMinInterval = 1.0f / 30.0f;

  // A Spawn module with its construction defaults; null without memory.
  static Module* Create();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  uint32_t GetSpawnCount(EmitterInstance& emitterInstance, float& delay) const override;
  // The particle's life: uniform between minTime and maxTime.
  void InitParticle(Particle& particle) const override;
  void SetupGPUParams(GPUEmitterParams& params) const override;
  // Missing or wrong-typed keys read as absent; counts below 0 read as 0. Then a positive
  // interval is raised to at least kMinInterval and the delay held to [0, interval].
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;

  float interval = 1.0f;  // seconds between bursts; 0 or less: only when asked for one
  float delay = 0.0f;     // upper bound of the random wait before each burst
  int32_t count = 1;      // one end of the burst size range
  int32_t maxCount = 1;   // the other end
  float minTime = 1.0f;   // shortest particle life
  float maxTime = 1.0f;   // longest particle life
  bool isLoop = false;    // particles never die of age: their age wraps around their life
  int32_t flags = 3;      // kept for the editor
};

}  // namespace vrx::vfx::module
