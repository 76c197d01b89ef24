/*
 * Draws each particle as the manager's box mesh. The constructor looks that mesh up,
 * SetupEmitterInstance hands it to the emitter instance, and the particle calls only refresh the
 * material.
 */
#include "core/vfx/module/vfx_module_decal_renderer.h"

#include <new>

#include "core/collision/collision_primitives.h"
#include "core/debug/debug_print.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/vfx/vfx_render_types.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx::module {

Module* DecalRenderer::Create() { return new (std::nothrow) DecalRenderer; }

// The box is looked up at construction, so the manager and its shapes must exist by then;
// otherwise the pointer stays null.
DecalRenderer::DecalRenderer() {
  kind = kKindDecal;
  cullMode = 1;
  flags &= ~(kFlagDepthEnable | kFlagBillboard);
  const Manager* manager = Manager::GetInstance();
  const Shape* box = manager != nullptr ? manager->FindShape(kBoxShapeName) : nullptr;
  boxMeshInstance = box != nullptr ? box->meshInstance : nullptr;
}

uint32_t DecalRenderer::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

bool DecalRenderer::SetupEmitterInstance(EmitterInstance& emitterInstance) const {
  if (materialInstance == nullptr) {
    VRX_LOG(2, "描画モジュールにシェーダーがセットされていません");
    return false;
  }
  emitterInstance.meshInstance = boxMeshInstance;
  return true;
}

void DecalRenderer::InitParticle(Particle& particle) const {
  particle.rendererVector = vmath::Vector4(1.0f, 1.0f, 0.0f, 1.0f);
  // Gives the particle its material values at birth, before its first frame update.
  UpdateParticle(particle);
}

void DecalRenderer::UpdateParticle(Particle& particle) const { UpdateParticleMaterial(particle); }

// Half the diagonal covers the box at any rotation: a unit cube gives about 0.866, not 0.5.
void DecalRenderer::GetLocalBounds(collision::AABB& out) const {
  SetCubeBounds(out, GetMeshDiagonal(boxMeshInstance) * 0.5f);
}

}  // namespace vrx::vfx::module
