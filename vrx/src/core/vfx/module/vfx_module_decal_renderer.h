// The decal renderer: every CPU particle of its emitter is a box of the effect manager's "Box"
// shape that projects the renderer's texture onto the scene inside it; the particle's draw data
// carries the inverse of its placement for the decal shaders.
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module_renderer.h"

namespace vrx {
class MeshInstance;
}  // namespace vrx

namespace vrx::vfx::module {

class DecalRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "DecalRenderer";
  static constexpr const char* kBoxShapeName = "Box";

  // A decal renderer with its construction defaults; null without memory.
  static Module* Create();

  // Kind 3, cull mode 1, neither depth test nor billboard (the effect file's material keys
  // replace these), and the mesh instance of the manager's box.
  DecalRenderer();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // False, logged, without a material instance; else the emitter instance draws the box.
  bool SetupEmitterInstance(EmitterInstance& emitterInstance) const override;
  // The particle's renderer vector becomes (1, 1, 0, 1) whatever shape_param holds, then its
  // first material update.
  void InitParticle(Particle& particle) const override;
  void UpdateParticle(Particle& particle) const override;
  // A cube of half the diagonal of the box mesh.
  void GetLocalBounds(collision::AABB& out) const override;

  MeshInstance* boxMeshInstance = nullptr;  // not owned
};

}  // namespace vrx::vfx::module
