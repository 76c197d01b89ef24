// The GPU particle renderer: the mesh renderer's settings and mesh, with the particles of its
// emitter instances spawned, simulated, sorted and drawn on the GPU by the GPU particle manager.
// A renderer whose shader is no GPU particle shader runs its emitter instances as CPU particles.
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module_mesh_renderer.h"

namespace vrx::vfx::module {

class GPUParticleRenderer : public MeshRenderer {
 public:
  static constexpr const char* kTypeName = "GPUParticleRenderer";

  // A GPU particle renderer with its construction defaults; null without memory.
  static Module* Create();

  // Kind 1 and the mesh renderer's defaults.
  GPUParticleRenderer();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // The mesh renderer's checks; then, for a GPU particle shader, an emitter-instance work and the
  // emitter's work (false, logged, when either pool is empty).
  bool SetupEmitterInstance(EmitterInstance& emitterInstance) const override;
  // The renderer block of the emitter's GPU record: its curves at eight ages and its material
  // values.
  void SetupGPUParams(GPUEmitterParams& params) const override;
  // The GPU particle manager draws the emitter instance's particles.
  void DrawEmitterInstance(EmitterInstance& emitterInstance, MeshDrawContext& context) const override;
};

}  // namespace vrx::vfx::module
