// The mesh renderer: every CPU particle of its emitter is one instance of a shape mesh of the
// effect manager (a plane, box, sphere, cylinder and so on) or of the first mesh of a model file,
// drawn in the renderer's render layer with its material and the particle's draw data.
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module_renderer.h"
#include "core/text/vrx_string.h"

namespace vrx {
class MeshInstance;
class Model;
}  // namespace vrx

namespace vrx::vfx::module {

class MeshRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";
  // The shape name that draws the model named by model_name.
  static constexpr const char* kModelShapeName = "Model";
  static constexpr const char* kDefaultShapeName = "PlaneXY";

  // A mesh renderer with its construction defaults; null without memory.
  static Module* Create();

  // mesh_name is the effect manager's first shape (kDefaultShapeName without a manager) and the
  // mesh instance is resolved from it.
  MeshRenderer();
  // Gives its model reference back.
  ~MeshRenderer() override;

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // False, logged, without a material instance or a mesh instance; else the emitter instance
  // draws its particles with the mesh instance.
  bool SetupEmitterInstance(EmitterInstance& emitterInstance) const override;
  // The particle's renderer vector becomes shape_param, then its first material update.
  void InitParticle(Particle& particle) const override;
  void UpdateParticle(Particle& particle) const override;
  // The base keys, then "mesh_name" and "model_name" (each cut at 31 characters); the model of
  // the "Model" shape is acquired and the mesh instance resolved again.
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;
  // A cube of half the diagonal of the mesh's box (of the model's without a mesh instance).
  void GetLocalBounds(collision::AABB& out) const override;

  StaticString<32> meshName;
  StaticString<32> modelName;  // used when meshName is "Model"
  MeshInstance* meshInstance = nullptr;  // not owned
  Model* model = nullptr;  // one reference of the effect manager's model cache

 protected:
  // The shape of meshName by exact name: its mesh instance, or for "Model" that of the cached
  // model's first mesh; null when there is no such shape or model.
  void ResolveMeshInstance();
  // Drops the model reference.
  void ReleaseModel();
};

}  // namespace vrx::vfx::module
