// The basic model actor: shows a model file placed in a scene ("model_path"). It holds the model
// from the resource cache and owns the model instance made from it.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/text/vrx_string.h"

namespace vrx {

class Model;
class ModelInstance;

class BasicActor : public Actor {
 public:
  static constexpr uint32_t kTypeHash = 0xAE47A5A8u;
  static constexpr uint32_t kTypeId = 0;
  static Actor* Create();

  ~BasicActor() override { Release(); }
  const char* GetTypeName() const override { return "Basic"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // The base keys, then "model_path": a non-empty one replaces the model (Release first); a model
  // the cache cannot load leaves the actor without one. True either way.
  bool Load(const JSON& object, SceneDataStream* stream) override;
  // The base keys, then "model_path".
  bool Save(JSONImpl& writer) override;
  // Base update, then the model instance's update at the actor's world matrix.
  void Update(float dt) override;
  // Adds the model instance to the frame's mesh batch, when the frame has one.
  void Accumulate(SceneElementsAccumulator* accumulator) override;
  // Empties the path, releases the colliders, deletes the instance and returns the model.
  void Release();

  Model* GetModel() const { return model_; }
  const char* GetModelPath() const { return modelPath_.CStr(); }

 private:
  Model* model_ = nullptr;
  ModelInstance* ownModelInstance_ = nullptr;
  StaticString<64> modelPath_;
};

}  // namespace vrx
