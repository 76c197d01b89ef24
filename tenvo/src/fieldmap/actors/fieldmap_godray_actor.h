// The god-ray source placed in a field scene: it owns the parameter block of its rays (with their
// three constant buffers, made for half the render size at construction) and adds it to the
// frame's god-ray list while the sky is visible. The scene renderer draws the first one gathered.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "graphics/lighting/graphics_godray.h"

namespace tenvo::fieldmap {

class GodRayActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x1F11AC29u;
  static constexpr uint32_t kTypeId = 37;

  static vrx::Actor* Create();

  GodRayActor();
  ~GodRayActor() override = default;

  const char* GetTypeName() const override { return "GodRayActor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The placement with the rays' settings (a missing one reads 0); the source stands at the
  // actor's world position.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  bool Save(vrx::JSONImpl& writer) override;

  graphics::GodRayParam& GetParam() { return param_; }

 private:
  graphics::GodRayParam param_;
};

}  // namespace tenvo::fieldmap
