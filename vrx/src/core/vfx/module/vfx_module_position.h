// The Position module: where a newborn particle starts, on or inside a sphere, a hemisphere or a
// cylinder turned to one of six axes, or at a point, plus an offset. Also the random cone
// direction and the axis turn it shares with the Velocity module.
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class MersenneTwister;
}  // namespace vrx

namespace vrx::vfx {

// A unit vector at most `maxAngle` radians from +Y: a random turn about +Y picks the tilt axis, a
// uniform angle in [0, maxAngle] the tilt (so directions are denser near the axis). Draws two
// outputs of `random`.
vmath::Vector3 RandomConeDirection(MersenneTwister& random, float maxAngle);
// The point turned so that +Y goes to axis 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z or 5 -Z, with
// single-precision quarter and half turns; another axis leaves it as it is.
vmath::Vector3 TurnToAxis(const vmath::Vector3& point, int32_t axis);

}  // namespace vrx::vfx

namespace vrx::vfx::module {

class Position : public Module {
 public:
  static constexpr const char* kTypeName = "Position";
  static constexpr int32_t kShapeSphere = 0;
  static constexpr int32_t kShapeHemisphere = 1;
  static constexpr int32_t kShapeCylinder = 2;
  static constexpr int32_t kShapePoint = 3;  // GPU particles take points of the scene instead

  // A Position module with its construction defaults; null without memory.
  static Module* Create();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // The particle's start position, drawn from the effect manager's generator.
  void InitParticle(Particle& particle) const override;
  void SetupGPUParams(GPUEmitterParams& params) const override;
  // Missing keys read as 0 ("axis" too: +X).
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;

  // The start position for one particle from `random`.
  vmath::Vector3 DrawPosition(MersenneTwister& random) const;

  int32_t shape = kShapeSphere;
  // x outer and y inner radius (sphere, hemisphere); x and y bound the drawn radius value and z is
  // the height (cylinder); w only reaches the GPU.
  float shapeParam[4] = {};
  int32_t axis = 2;
  vmath::Vector3 offset;
  int32_t flags = 1;  // kept for the editor
};

}  // namespace vrx::vfx::module
