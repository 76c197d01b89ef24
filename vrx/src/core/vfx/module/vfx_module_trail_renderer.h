// The trail renderer: every CPU particle of its emitter drags a ribbon of up to 64 points behind
// it. The CPU keeps the points (the head at the particle, each later point following the one
// before it, the tail lagging most at high frame rates); the GPU particle manager builds the
// ribbon's mesh from them and draws an emitter instance's trails at once.
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module_renderer.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::vfx::module {

class TrailRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "TrailRenderer";
  // Bit of trailFlag: the width grows with the length of the particle's x axis (its scale).
  static constexpr int32_t kTrailWidthByScale = 0x1;

  // A trail renderer with its construction defaults; null without memory.
  static Module* Create();

  // Kind 2 and cull mode 0.
  TrailRenderer();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // False, logged, without a material instance.
  bool SetupEmitterInstance(EmitterInstance& emitterInstance) const override;
  // The first material update, then the particle's trail: a GPU trail work and a trail work,
  // both or neither (each pool logs its own exhaustion; the particle then flies without one).
  void InitParticle(Particle& particle) const override;
  // Lays the trail out: point_count points (none for a count outside 0 to 64) at the particle,
  // spread along its axis, the head weighing 1 and the rest 0.
  void PostInitParticle(Particle& particle) const override;
  // The head moves to the particle; every later point follows its predecessor by
  // k = min(1, f x dt x 30), f from 1.5 at the tail growing by 1 / (n - 1) per point towards
  // the head. Then the material.
  void UpdateParticle(Particle& particle) const override;
  // The GPU particle manager draws the emitter instance's trails.
  void DrawEmitterInstance(EmitterInstance& emitterInstance, MeshDrawContext& context) const override;
  // The base keys, then "point_count", "subdiv_count", "width", "width_axis", "trail_flag"
  // (0 when missing) and "width_bias" (0.5 when missing).
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;
  // A cube of half the width.
  void GetLocalBounds(collision::AABB& out) const override;

  // The particle's world axis of number width_axis (x for a number outside 0 to 2), normalised;
  // the unit axis of that number when it has no length.
  vmath::Vector3 GetWidthAxis(const Particle& particle) const;

  int32_t pointCount = 16;  // points per trail, at most 64
  int32_t subdivCount = 1;  // subdivisions per segment of the GPU mesh
  float width = 0.5f;
  float widthBias = 0.5f;  // the ribbon's offset across its width
  int32_t widthAxis = 0;  // 0 x, 1 y, 2 z
  int32_t trailFlag = 0;
};

}  // namespace vrx::vfx::module
