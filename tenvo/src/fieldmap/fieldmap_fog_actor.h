// The fog actors placed in a field scene: particle fog (an alpha and the request that creates or
// destroys its renderer when it is next gathered for drawing) and volume fog (a density). Their
// scene-file reading and drawing come with the field map and the scene renderer.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/vrx_tween.h"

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

  // Enabling asks for the renderer and lets an environment change create it again; disabling
  // asks for its release and keeps it released.
  void SetEnabled(bool enable) {
    rendererRequest = enable ? kRequestCreate : kRequestDestroy;
    disabled = enable ? 0 : 1;
  }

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

  vrx::Tween<float> density{1.0f, 1.0f, 1.0f};
};

}  // namespace tenvo::fieldmap
