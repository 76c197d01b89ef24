// The Noise module: particles wander. At every period of its age (and at birth) a particle picks a
// new target direction that leans away from its current one by a random angle about a random
// axis, and turns towards it at a rate that makes small turns quick and large ones gradual.
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class MersenneTwister;
}  // namespace vrx

namespace vrx::vfx::module {

class Noise : public Module {
 public:
  static constexpr const char* kTypeName = "Noise";
  // The one kind simulated on the CPU; the others reach GPU particles only.
  static constexpr int32_t kTypeTurbulence = 0;

  // A Noise module with its construction defaults; null without memory.
  static Module* Create();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // The first target, picked at birth.
  void InitParticle(Particle& particle) const override;
  // A new target when the age enters a new period (every update while the previous age is 0; a
  // period of 0 or less picks only then).
  void UpdateParticle(Particle& particle) const override;
  // Bit 0x20, the type and the four parameters of the GPU record.
  void SetupGPUParams(GPUEmitterParams& params) const override;
  // Missing keys read as 0; a positive period of turbulence loads as at least 1/30 s.
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;

  // The particle's target and turn rate from its direction, drawn from `random`: a zero direction
  // gets a zero target and rate 0.
  void PickTarget(MersenneTwister& random, Particle& particle) const;

  int32_t noiseType = kTypeTurbulence;
  // Turbulence: x the period in seconds, y the largest turn in degrees; z and w reach the GPU only.
  float param[4] = {0.3f, 90.0f, 0.0f, 0.0f};
};

}  // namespace vrx::vfx::module
