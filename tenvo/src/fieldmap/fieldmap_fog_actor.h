// The fog actors placed in a field scene: particle fog (an alpha and the request that creates or
// destroys its renderer when it is next gathered for drawing) and volume fog (a density and the
// 96-byte fog-box record the volume fog reads, gathered with its view depth while the camera sees
// the box). Their scene-file reading comes with the field map.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/vrx_tween.h"
#include "graphics/graphics_particlefogrenderer.h"
#include "graphics/graphics_volume_fog.h"

namespace tenvo::fieldmap {

class ParticleFogActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x341D43EEu;
  static constexpr uint32_t kTypeId = 44;
  // Renderer requests.
  static constexpr uint8_t kRequestNone = 0;
  static constexpr uint8_t kRequestCreate = 1;
  static constexpr uint8_t kRequestDestroy = 2;

  // The settings the fog's renderer is configured from.
  struct Settings {
    int32_t resolution = 64;
    int32_t count = 512;
    float roughness = 0.0f;
    float density = 1.0f;
    float color[3] = {1.0f, 1.0f, 1.0f};
    float shadowColor[3] = {0.0f, 0.0f, 0.0f};
    float nearFadeBegin = 0.0f;
    float nearFadeEnd = 0.0f;
    float farFadeBegin = 0.0f;
    float farFadeEnd = 0.0f;
    float depthFadeWidth = 0.0f;
    float velocityMin[3] = {};
    float velocityMax[3] = {};
    float lifeMin = 1.0f;
    float lifeMax = 1.0f;
    float scaleMin = 1.0f;
    float scaleMax = 1.0f;
    float scaleVelocityMin = 0.0f;
    float scaleVelocityMax = 0.0f;
    bool useVolumeFog = false;
    float renderPriority = 0.0f;
  };

  ParticleFogActor() = default;
  // The renderer goes with the actor (its slot back to the manager, which outlives the field's
  // scenes).
  ~ParticleFogActor() override;
  ParticleFogActor(const ParticleFogActor&) = delete;
  ParticleFogActor& operator=(const ParticleFogActor&) = delete;

  const char* GetTypeName() const override { return "ParticleFogActor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // Carries out a pending renderer request with the accumulator's particle-fog manager, then adds
  // a ready renderer to the fog list when its bounds are in view.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The renderer's settings from the actor's, with the box from the world transform scaled by 0.5.
  void Configure(graphics::ParticleFogRenderer& renderer, const vmath::Matrix4& world) const;
  graphics::ParticleFogRenderer* GetRenderer() const { return renderer_; }

  // Enabling asks for the renderer and lets an environment change create it again; disabling
  // asks for its release and keeps it released.
  void SetEnabled(bool enable) {
    rendererRequest = enable ? kRequestCreate : kRequestDestroy;
    disabled = enable ? 0 : 1;
  }

  Settings settings;
  vrx::Tween<float> alpha{1.0f, 1.0f, 1.0f};
  uint8_t rendererRequest = kRequestNone;
  // While set, an environment change does not create the renderer again.
  uint8_t disabled = 0;

 private:
  graphics::ParticleFogRenderer* renderer_ = nullptr;
};

class VolumeFogActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x8CA5DB0Fu;
  static constexpr uint32_t kTypeId = 45;

  const char* GetTypeName() const override { return "VolumeFogActor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }

  // Record layout: floats 0-15 the world-to-box matrix (transposed; the box is the unit cube of
  // edge 1 around the origin), 16-18 the colour, 19 the density, 20 the edge fade, 21-23 zero.
  static constexpr uint32_t kMatrixFloat = 0;
  static constexpr uint32_t kColorFloat = 16;
  static constexpr uint32_t kDensityFloat = 19;
  static constexpr uint32_t kFadeFloat = 20;

  // Writes the record from the world transform, then adds it with its view depth to the game
  // accumulator's fog list when the box's bounding sphere is in view.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The record from a world matrix and the current settings.
  void WriteRecord(const vmath::Matrix4& world);

  vrx::Tween<float> density{1.0f, 1.0f, 1.0f};
  float color[3] = {1.0f, 1.0f, 1.0f};
  float edgeFade = 0.0f;
  graphics::VolumeFogRecord record;
};

}  // namespace tenvo::fieldmap
