// The model renderer: every CPU particle of its emitter owns an instance of one model file, with
// its own animation playing a sequence of named clips, and adds it to the frame's scene batch,
// where the scene's passes draw it with the model's own materials (so the renderer has no
// material keys and no render layer).
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module_renderer.h"
#include "core/text/vrx_string.h"

namespace vrx {
class Model;
}  // namespace vrx

namespace vrx::vfx::module {

class ModelRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "ModelRenderer";
  static constexpr uint32_t kMaxClips = 8;
  // Flags of a clip of the model's clip list.
  static constexpr int32_t kClipDefault = 0x1;
  static constexpr int32_t kClipLoop = 0x2;

  // A model renderer with its construction defaults; null without memory.
  static Module* Create();

  ModelRenderer() = default;
  // Gives its model reference back.
  ~ModelRenderer() override;

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // False, logged, without a model.
  bool SetupEmitterInstance(EmitterInstance& emitterInstance) const override;
  // The particle's model instance with every clip stopped; the model's first default clip starts
  // when the clip list is empty or its first name is no clip of the model, else the first
  // update starts the first listed clip.
  void InitParticle(Particle& particle) const override;
  // The particle's transform rebuilt as its frame update does, then UpdateParticle.
  void PostInitParticle(Particle& particle) const override;
  // The material, the clip sequence (each listed clip once the one before has stopped; the first
  // while the particle spawns) and the model instance's update with the particle's step, render
  // matrix and colour.
  void UpdateParticle(Particle& particle) const override;
  // Every live particle's model instance goes into the accumulator's mesh batch.
  void Accumulate(EmitterInstance& emitterInstance, SceneElementsAccumulator& accumulator) const override;
  // The base keys (curves and edge flags only), then "model_name", "Clip" (its first eight
  // names, each cut at 31 characters), "no_cull" and "play_speed"; the model is acquired again.
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;
  // A cube whose half-size is the diagonal of the model's box.
  void GetLocalBounds(collision::AABB& out) const override;

  StaticString<32> modelName;
  StaticString<32> clipNames[kMaxClips];
  // ComputeNameHash of each name, kept by Load: a particle looks its clip up every frame.
  uint32_t clipHashes[kMaxClips] = {};
  uint32_t clipCount = 0;
  Model* model = nullptr;  // one reference of the effect manager's model cache
  float playSpeed = 1.0f;  // given to every clip it starts

 private:
  void ReleaseModel();
  // Stops every clip and plays the clip of that name from the model's clip list with its loop
  // flag; nothing when the animation or the list lacks it.
  void PlayClip(Particle& particle, const char* name) const;
};

}  // namespace vrx::vfx::module
