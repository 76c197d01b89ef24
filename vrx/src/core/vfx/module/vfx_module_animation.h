// The Animation module: five key curves over a particle's life (local offset, rotation, scale,
// orbit rotation about the emitter origin and the scale of its distance from it), random ranges
// drawn once per particle at birth, and the two matrices the particle builds its transform from.
#pragma once

#include <cstdint>

#include "core/animation/animation_curve.h"
#include "core/vfx/module/vfx_module.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class MersenneTwister;
}  // namespace vrx

namespace vrx::vfx::module {

class Animation : public Module {
 public:
  static constexpr const char* kTypeName = "Animation";
  // Bits of flags.
  static constexpr uint32_t kFlagApplyOrbitRotation = 0x1;  // its own rotation follows the orbit
  static constexpr uint32_t kFlagScaleRandomXYZ = 0x2;  // one scale draw per axis
  static constexpr uint32_t kFlagScaleSync = 0x10;  // kept for the editor
  // The curves, in file order.
  enum Curve : uint32_t { kPosition, kRotation, kScale, kOrbitRotation, kPositionScale, kCurveCount };

  // Every curve at its one-key default, scale_sync set.
  Animation();
  // An Animation module with its construction defaults; null without memory.
  static Module* Create();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // The particle's five random values, drawn from the effect manager's generator.
  void InitParticle(Particle& particle) const override;
  void SetupGPUParams(GPUEmitterParams& params) const override;
  // A missing curve takes its one-key default; a curve without keys evaluates as zero. Missing
  // ranges read as 0 and missing flags as false.
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;

  // The draws of InitParticle from `random`, in their order.
  void DrawRandoms(MersenneTwister& random, Particle& particle) const;
  // L = T(P) Rz Ry Rx diag(S) T(position offset) at the particle's normalised age (0 for a life of
  // 0 or less).
  vmath::Matrix4 ComputeLocalMatrix(const Particle& particle) const;
  // O = Rz Ry Rx of the orbit rotation x diag(position scale), which turns and scales the
  // particle's position about the emitter origin.
  vmath::Matrix4 ComputeOrbitMatrix(const Particle& particle) const;
  // The two matrices above through the particle's memos: made again only when what they are made
  // of (curve samples, the particle's draws, the offset) changed.
  const vmath::Matrix4& LocalMatrixFor(Particle& particle) const;
  const vmath::Matrix4& OrbitMatrixFor(Particle& particle) const;
  // The curve's first three components at t.
  vmath::Vector3 Sample(Curve curve, float t) const;
  static constexpr uint32_t kLocalInputCount = 4;
  static constexpr uint32_t kOrbitInputCount = 2;
  void LocalInputs(const Particle& particle, vmath::Vector3 (&out)[kLocalInputCount]) const;
  void OrbitInputs(const Particle& particle, vmath::Vector3 (&out)[kOrbitInputCount]) const;

  AnimationCurve curves[kCurveCount];
  vmath::Vector3 positionRandom;
  vmath::Vector3 positionOffset;
  vmath::Vector3 rotationRandom;  // degrees
  vmath::Vector3 scaleRandom;
  vmath::Vector3 orbitRotationRandom;  // degrees
  vmath::Vector3 positionScaleRandom;
  uint32_t flags = kFlagScaleSync;
};

}  // namespace vrx::vfx::module
