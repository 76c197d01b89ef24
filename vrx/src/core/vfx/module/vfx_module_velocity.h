// The Velocity module: a newborn particle's unit direction (any direction, a hemisphere or a cone
// turned to one of six axes), its start speed and gravity factor, and the acceleration that
// changes its speed every frame.
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class MersenneTwister;
}  // namespace vrx

namespace vrx::vfx::module {

class Velocity : public Module {
 public:
  static constexpr const char* kTypeName = "Velocity";
  static constexpr int32_t kShapeAll = 0;
  static constexpr int32_t kShapeHemisphere = 1;
  static constexpr int32_t kShapeCone = 2;  // half-angle shapeParam[0] in degrees

  // A Velocity module with its construction defaults; null without memory.
  static Module* Create();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // Direction, speed and gravity factor, drawn from the effect manager's generator.
  void InitParticle(Particle& particle) const override;
  // speed += acceleration x the particle's last frame time x 30, held to [0, FLT_MAX].
  void UpdateParticle(Particle& particle) const override;
  void SetupGPUParams(GPUEmitterParams& params) const override;
  // Missing keys read as 0 ("axis" too: +X).
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;

  // The start direction for one particle from `random`.
  vmath::Vector3 DrawDirection(MersenneTwister& random) const;

  int32_t shape = kShapeAll;
  float shapeParam[4] = {};  // x the cone's half-angle; the rest only reach the GPU
  int32_t axis = 2;
  float minSpeed = 0.0f;
  float maxSpeed = 0.0f;
  float acceleration = 0.0f;  // speed change per 1/30 s
  float gravity = 0.0f;
  int32_t flags = 1;  // kept for the editor
};

}  // namespace vrx::vfx::module
