/*
 * Finds the mesh a renderer module draws and hands it to emitter instances. The constructor and
 * Load pick names, ResolveMeshInstance turns them into meshInstance, and SetupEmitterInstance
 * refuses to run without a material and a mesh. The module holds at most one acquired model, given
 * back on reload and on destruction.
 */
#include "core/vfx/module/vfx_module_mesh_renderer.h"

#include <cstring>
#include <new>

#include "core/collision/collision_primitives.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/vfx/vfx_render_types.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx::module {

Module* MeshRenderer::Create() { return new (std::nothrow) MeshRenderer; }

// Takes the first registered shape when there is one, so a new module can have a mesh before Load.
MeshRenderer::MeshRenderer() {
  const Manager* manager = Manager::GetInstance();
  meshName = manager != nullptr && manager->GetShapeCount() > 0 ? manager->GetShapeAt(0).name.CStr()
                                                                 : kDefaultShapeName;
  ResolveMeshInstance();
}

MeshRenderer::~MeshRenderer() { ReleaseModel(); }

uint32_t MeshRenderer::GetTypeHash() const {
  // Hashes this class's own kTypeName; a derived module needs its own override, as
  // GPUParticleRenderer has.
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

void MeshRenderer::ReleaseModel() {
  Manager* manager = Manager::GetInstance();
  if (model != nullptr && manager != nullptr) manager->ReleaseModel(model);
  // Nulled in every case, so a second call does nothing.
  model = nullptr;
}

void MeshRenderer::ResolveMeshInstance() {
  // Cleared first: any name that cannot be resolved ends as null, which SetupEmitterInstance
  // rejects.
  meshInstance = nullptr;
  Manager* manager = Manager::GetInstance();
  const Shape* shape = manager != nullptr ? manager->FindShape(meshName.CStr()) : nullptr;
  if (shape == nullptr) return;
  // kModelShapeName stands for the acquired model, yet it must itself be a registered shape or the
  // lookup above has already returned.
  if (std::strcmp(meshName.CStr(), kModelShapeName) != 0) {
    meshInstance = shape->meshInstance;
  } else if (model != nullptr) {
    meshInstance = manager->FindModelMeshInstance(model);
  }
}

bool MeshRenderer::Load(const JSON& object) {
  // Done before a new model is acquired, or the old reference would be lost when the pointer is
  // overwritten.
  ReleaseModel();
  const bool loaded = Renderer::Load(object);
  // A missing name keeps the current one, here and for the model.
  if (const char* name = ReadJSONString(object, "mesh_name")) meshName = name;
  if (const char* name = ReadJSONString(object, "model_name")) modelName = name;
  Manager* manager = Manager::GetInstance();
  if (std::strcmp(meshName.CStr(), kModelShapeName) == 0 && !modelName.IsEmpty() && manager != nullptr) {
    model = manager->AcquireModel(modelName.CStr());
  }
  // Needs both the final mesh name and the acquired model, so it comes after them.
  ResolveMeshInstance();
  return loaded;
}

bool MeshRenderer::Save(JSONImpl& writer) const {
  const bool written = Renderer::Save(writer);
  int32_t failed = writer.WriteString("mesh_name", meshName.CStr());
  // Combined with |= so that both names are written and either failure counts.
  failed |= writer.WriteString("model_name", modelName.CStr());
  return written && failed == 0;
}

bool MeshRenderer::SetupEmitterInstance(EmitterInstance& emitterInstance) const {
  if (materialInstance == nullptr) {
    VRX_LOG(2, "描画モジュールにシェーダーがセットされていません");
    return false;
  }
  if (meshInstance == nullptr) {
    VRX_LOG(2, "描画モジュールにメッシュインスタンスがセットされていません");
    return false;
  }
  emitterInstance.meshInstance = meshInstance;
  return true;
}

void MeshRenderer::InitParticle(Particle& particle) const {
  // Copied once at birth; later changes to shapeParam do not reach living particles through this
  // line.
  particle.rendererVector = vmath::Vector4(shapeParam[0], shapeParam[1], shapeParam[2], shapeParam[3]);
  // Sets the material for the first frame too. The call is virtual, so a derived class's override
  // runs.
  UpdateParticle(particle);
}

void MeshRenderer::UpdateParticle(Particle& particle) const { UpdateParticleMaterial(particle); }

void MeshRenderer::GetLocalBounds(collision::AABB& out) const {
  // Half the diagonal is passed on, so a diagonal of 2 gives 1. Particle scale is not included.
  const float diagonal = meshInstance != nullptr ? GetMeshDiagonal(meshInstance) : GetModelDiagonal(model);
  SetCubeBounds(out, diagonal * 0.5f);
}

}  // namespace vrx::vfx::module
