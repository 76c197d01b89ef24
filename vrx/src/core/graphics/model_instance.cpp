/*
 * Builds one mesh instance for each mesh of a model and keeps the material instances that those
 * meshes share. The constructor fills the mesh list, while material instances are added later and
 * looked up by their material. The destructor hands both lists to ReleaseGraphicsResource.
 */
#include "core/graphics/model_instance.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/material.h"
#include "core/graphics/mesh.h"
#include "core/graphics/model.h"
#include "core/graphics/render_device.h"

namespace vrx {

ModelInstance::ModelInstance(Model* model, uint32_t flags)
    : model_(model), ownMaterialParameters_((flags & kFlagSharedMaterialParameters) == 0) {
  if (model == nullptr || !meshInstances_.Reserve(model->GetMeshes().GetCount())) return;
  MeshInstanceFactory* factory = MeshInstanceFactory::GetInstalled();
  for (Mesh* mesh : model->GetMeshes()) {
    MeshInstance* instance = factory != nullptr ? factory->CreateMeshInstance(mesh, this, flags)
                                                : new (std::nothrow) MeshInstance(mesh, nullptr, this, flags);
    if (instance == nullptr) VRX_LOG(3, "model instance: a mesh instance of %s could not be made", model->GetName());
    // A failed instance is stored as null, which keeps the list in step with the model's meshes;
    // readers must expect null entries.
    meshInstances_.Add(instance);
  }
}

ModelInstance::~ModelInstance() {
  // Mesh instances go first because their parts draw with the material instances.
  for (MeshInstance* instance : meshInstances_) ReleaseGraphicsResource(instance);
  meshInstances_.Clear();
  for (MaterialInstance* instance : materialInstances_) ReleaseGraphicsResource(instance);
  materialInstances_.Clear();
}

MaterialInstance* ModelInstance::FindMaterialInstance(const Material* material) const {
  for (MaterialInstance* instance : materialInstances_) {
    if (instance != nullptr && instance->GetMaterial() == material) return instance;
  }
  return nullptr;
}

bool ModelInstance::AddMaterialInstance(MaterialInstance* instance) {
  const uint64_t before = materialInstances_.GetCount();
  // On false the caller still owns the instance.
  return instance != nullptr && materialInstances_.Add(instance) != before;
}

}  // namespace vrx
