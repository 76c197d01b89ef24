// The light actors: a point, spot or directional light of the renderer placed in a scene and kept
// at the actor's transform. A scene environment embeds a directional light actor as its sun.
#pragma once

#include <cstdint>

#include "core/graphics/light.h"
#include "core/scene/scene_actor.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

// out = a + (b - a) * t for nine four-float vectors; out may be a.
void LerpVector4x9(vmath::Vector4* out, const vmath::Vector4* a, const vmath::Vector4* b, float t);

// What the point and spot light actors share: the light follows the world matrix, is active while
// the actor's scene is shown and fades by the scene camera's eye.
class FadingLightActor : public Actor {
 public:
  ~FadingLightActor() override { delete fadingLight_; }
  // Places the light, marks it active while the actor's scene is shown and steps its fade.
  void Update(float dt) override;
  // The base keys, the light's own keys, then the light placed at once.
  bool Load(const JSON& object, SceneDataStream* stream) override;
  // The base keys, then the light's own keys.
  bool Save(JSONImpl& writer) override;

 protected:
  // Owns the light; null when the allocator had none.
  explicit FadingLightActor(FadingLight* light) : fadingLight_(light) {}
  FadingLight* GetFadingLight() const { return fadingLight_; }
  // Moves the light to the actor's world matrix.
  virtual void PlaceLight() = 0;

 private:
  FadingLight* fadingLight_;
};

class PointLightActor : public FadingLightActor {
 public:
  static constexpr uint32_t kTypeHash = 0xCEDC18A5u;
  static constexpr uint32_t kTypeId = 1;
  static Actor* Create();

  PointLightActor();
  const char* GetTypeName() const override { return "PointLight"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  void Accumulate(SceneElementsAccumulator* accumulator) override;

  PointLight* light = nullptr;

 protected:
  void PlaceLight() override;
};

class SpotLightActor : public FadingLightActor {
 public:
  static constexpr uint32_t kTypeHash = 0x1EF37C34u;
  static constexpr uint32_t kTypeId = 2;
  static Actor* Create();

  SpotLightActor();
  const char* GetTypeName() const override { return "SpotLightActor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  void Accumulate(SceneElementsAccumulator* accumulator) override;

  SpotLight* light = nullptr;

 protected:
  // The world matrix without its scale.
  void PlaceLight() override;
};

class DirectionalLightActor : public Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x81EA02AFu;
  static constexpr uint32_t kTypeId = 3;
  static Actor* Create();

  // The light comes with the actor; null when the allocator had none.
  DirectionalLightActor();
  ~DirectionalLightActor() override { delete light; }
  const char* GetTypeName() const override { return "DirectionalLight"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // The light's direction becomes the world matrix's z column, as it is.
  void Update(float dt) override;
  void Accumulate(SceneElementsAccumulator* accumulator) override;
  // "intensity" and "r", "g", "b" (0 when missing, alpha 1); "specular_intensity" and
  // "glossiness" only when present.
  bool Load(const JSON& object, SceneDataStream* stream) override;
  bool Save(JSONImpl& writer) override;

  DirectionalLight* light = nullptr;
};

}  // namespace vrx
