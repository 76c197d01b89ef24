// The fog actors placed in a field scene: particle fog (an alpha and the request that creates or
// destroys its renderer when it is next gathered for drawing) and volume fog (a density and the
// 96-byte fog-box record the volume fog reads, gathered with its view depth while the camera sees
// the box). Their scene-file reading comes with the field map.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/vrx_tween.h"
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

  const char* GetTypeName() const override { return "ParticleFogActor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }

  vrx::Tween<float> alpha{1.0f, 1.0f, 1.0f};
  uint8_t rendererRequest = kRequestNone;
  // While set, an environment change does not create the renderer again.
  uint8_t disabled = 0;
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
