// The model instance: one drawable occurrence of a model. So far it holds one mesh instance per
// mesh of the model and the material instances its mesh parts draw with; the node tree,
// animation, levels of detail and the rest of the instance come with the models subsystem.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace vrx {

class Material;
class MaterialInstance;
class MeshInstance;
class Model;

class ModelInstance {
 public:
  // Construction flags (also handed to every mesh instance).
  static constexpr uint32_t kFlagNoRenderData = 0x2;  // mesh instances without part instances
  static constexpr uint32_t kFlagSharedMaterialParameters = 0x4;

  // An empty instance for a null model; otherwise one mesh instance per mesh of the model,
  // through the installed mesh-instance factory when there is one.
  ModelInstance(Model* model, uint32_t flags);
  // Drops the mesh instances and then the material instances through the render device's
  // deferred release.
  ~ModelInstance();
  ModelInstance(const ModelInstance&) = delete;
  ModelInstance& operator=(const ModelInstance&) = delete;

  Model* GetModel() const { return model_; }
  const Array<MeshInstance*>& GetMeshInstances() const { return meshInstances_; }
  const Array<MaterialInstance*>& GetMaterialInstances() const { return materialInstances_; }
  // The material instance of this instance made for `material`, or null.
  MaterialInstance* FindMaterialInstance(const Material* material) const;
  // Takes over a material instance its mesh parts share; false (not taken) when it could not be
  // stored.
  bool AddMaterialInstance(MaterialInstance* instance);
  // Handed to new material instances: true gives each its own parameter values and constant
  // buffer, false lets them use their material's shared buffer.
  bool HasOwnMaterialParameters() const { return ownMaterialParameters_; }

 private:
  Model* model_;
  Array<MeshInstance*> meshInstances_;
  Array<MaterialInstance*> materialInstances_;
  bool ownMaterialParameters_;
};

}  // namespace vrx
