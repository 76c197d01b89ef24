// The fog actors placed in a field scene. Volume fog is a sphere or box of fog that fills the
// 96-byte record the volumetric fog pass reads and hands it, with its view depth, to the frame.
// Particle fog owns a particle-fog renderer that drifts sprites inside the actor's box and hands it
// to the frame. Both fade in and out with their scene's activity; a script tween scales each.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/math/vrx_tween.h"
#include "graphics/lighting/graphics_volume_fog.h"

namespace tenvo::graphics {
class ParticleFogManager;
class ParticleFogRenderer;
}  // namespace tenvo::graphics

namespace tenvo::fieldmap {

// How long the fade between shown and hidden takes, in seconds.
inline constexpr float kFogFadeTime = 0.25f;

class ParticleFogActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x341D43EEu;
  static constexpr uint32_t kTypeId = 36;
  // Renderer requests of the enable command, carried out at the next gathering.
  static constexpr uint32_t kRequestNone = 0;
  static constexpr uint32_t kRequestCreate = 1;
  static constexpr uint32_t kRequestDestroy = 2;

  static vrx::Actor* Create();

  // The renderer comes with the actor, configured with the defaults a description replaces.
  ParticleFogActor();
  ~ParticleFogActor() override;
  ParticleFogActor(const ParticleFogActor&) = delete;
  ParticleFogActor& operator=(const ParticleFogActor&) = delete;

  const char* GetTypeName() const override { return "ParticleFogActor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // Shown by the environment (and not disabled): the renderer's GPU side is made unless it
  // exists; hidden: it is released.
  void ApplyEnvironmentVisibility(uint32_t environmentId) override;
  // Steps both tweens; a finished fade starts again towards 1 while the scene is active (or the
  // actor ignores that), else towards 0, so the target is looked at again every fade time.
  void Update(float dt) override;
  // Carries out the pending request; then, in the scene's own draw and while the renderer is
  // ready and alpha x fade is above 0, sets its density and hands it to the frame when its bounds
  // are in view.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The renderer's settings from the keys, then its box from the world matrix (the actor's unit
  // cube) and its bounds.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  bool Save(vrx::JSONImpl& writer) override;

  // Enabling asks for the GPU side and lets an environment change make it again; disabling asks
  // for its release and keeps it released.
  void SetEnabled(bool enable) {
    rendererRequest = enable ? kRequestCreate : kRequestDestroy;
    disabled = enable ? 0 : 1;
  }

  // Null only when it could not be allocated.
  graphics::ParticleFogRenderer* GetRenderer() const { return renderer_; }

  vrx::Tween<float> fade{};
  vrx::Tween<float> alpha{1.0f, 1.0f, 1.0f};
  uint32_t rendererRequest = kRequestNone;
  float density = 1.0f;
  uint8_t out_scene_clip_disable = 0;
  // While set, an environment change does not make the GPU side again.
  uint8_t disabled = 0;

 private:
  // Makes the renderer's GPU side unless it is ready, with `manager`'s slots; when that is null,
  // with the manager the renderer last used, else the running field's; nothing without one.
  void CreateResources(graphics::ParticleFogManager* manager);

  graphics::ParticleFogRenderer* renderer_ = nullptr;
};

class VolumeFogActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x8CA5DB0Fu;
  static constexpr uint32_t kTypeId = 38;
  static constexpr uint32_t kShapeSphere = 0;
  static constexpr uint32_t kShapeBox = 1;

  // Record layout, in floats: 0-15 the matrix (transposed: translation at 3, 7 and 11), 16-18 the
  // colour times the intensity, 19 the shadow ratio, 20 1 / radius, 21 the attenuation, 22 the
  // density, 23 the shape (a u32).
  static constexpr uint32_t kColorFloat = 16;
  static constexpr uint32_t kShadowRatioFloat = 19;
  static constexpr uint32_t kInverseRadiusFloat = 20;
  static constexpr uint32_t kAttenuationFloat = 21;
  static constexpr uint32_t kDensityFloat = 22;
  static constexpr uint32_t kShapeFloat = 23;

  static vrx::Actor* Create();

  VolumeFogActor();

  const char* GetTypeName() const override { return "VolumeFogActor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // Steps both tweens; once the fade has finished its target is 1 while the scene is active (or
  // the actor ignores that) and the camera is within the far clip, else 0, and a target that
  // differs from the value starts a new fade.
  void Update(float dt) override;
  // Skipped without intensity, fade, a positive radius or a known shape; else the record's colour
  // and density are brought up to date and it joins the frame's list when the culling sphere is
  // in view.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  bool Save(vrx::JSONImpl& writer) override;

  // The matrix from the world transform (sphere: the translation to the position; box: the inverse
  // of the world matrix; other shapes keep it) and the parts of the record that do not change per
  // frame.
  void UpdateFogRecord();
  const graphics::VolumeFogRecord& GetRecord() const { return record_; }

  vrx::Tween<float> fade{};
  // Driven by the density script command.
  vrx::Tween<float> densityFactor{1.0f, 1.0f, 1.0f};
  float color[3] = {1.0f, 1.0f, 1.0f};
  float radius = 10.0f;
  float intensity = 1.0f;
  float density = 1.0f;
  float attenuation = 1.0f;
  float shadow_ratio = 1.0f;
  // 0: never clipped by distance.
  float far_clip_dist = 0.0f;
  uint32_t shape = kShapeSphere;
  uint8_t out_scene_clip_disable = 0;

 private:
  graphics::VolumeFogRecord record_;
};

}  // namespace tenvo::fieldmap
