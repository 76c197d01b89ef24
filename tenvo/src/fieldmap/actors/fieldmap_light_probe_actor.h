// A light probe placed in a field scene: baked ambient lighting (nine spherical-harmonic
// coefficients per environment of its scene) with a cube map per environment. A global probe
// lights the whole view; a local one is listed for the renderer with its sphere while it is in
// view, fading in and out with whether its scene is the one shown.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Texture;
}  // namespace vrx

namespace tenvo::fieldmap {

class LightProbeActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x4A4A149Cu;
  static constexpr uint32_t kTypeId = 35;
  static constexpr uint32_t kShCount = 9;
  // Seconds a probe takes to fade in or out when its scene is shown or hidden.
  static constexpr float kFadeTime = 0.5f;

  struct Probe {
    int32_t env_id = 0;
    vmath::Vector4 sh[kShCount];
  };

  static vrx::Actor* Create();

  LightProbeActor() = default;
  // Releases the held cube map.
  ~LightProbeActor() override;

  const char* GetTypeName() const override { return "LightProbe"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // Shows or hides the probe, then holds the cube map of the scene's current environment (only
  // while the probe is drawn) and takes that environment's coefficients.
  void ApplyEnvironmentVisibility(uint32_t environmentId) override;
  // Advances the fade towards 1 while the probe's scene is the one shown, towards 0 otherwise.
  void Update(float dt) override;
  // A global probe lights the view; a local one in view joins the frame's light-probe list.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The placement, then the sphere from the world matrix and the current environment's
  // coefficients. Keys of the wrong type read as missing.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  bool Save(vrx::JSONImpl& writer) override;
  // A child scene's override replaces the probe list when it has one.
  bool LoadChildSceneInfo(const vrx::JSON& object) override;
  bool SaveChildSceneInfo(vrx::JSONImpl& writer) override;
  bool HasChildSceneInfo() const override { return true; }

  // The first probe entry of the scene's current environment, times the weight, becomes the
  // coefficients in use; without such an entry they stay as they are.
  void SelectProbe(float weight);
  // "cb_" [root "_" child "_" | scene "_"] Cubemap "_" id. False (out unusable) without a base
  // name, for an unnamed top-level scene, and when the name does not fit.
  bool BuildCubemapName(vrx::StaticString<64>& out, int32_t environmentId);
  // The record the renderer reads of a local probe, brought up to date.
  const graphics::LightProbeRecord& GetRecord();
  vrx::Texture* GetCubemap() const { return cubemap; }
  // Whether the placement lists any probe entry: one without has nothing to light a scene with.
  bool HoldsProbeData() const { return probes.GetCount() != 0; }
  // The coefficients in use: the global ones for a global probe, else the local ones.
  const vmath::Vector4* GetCoefficients() const { return IsGlobal ? globalSH : localSH; }

  vrx::StaticString<32> Cubemap;
  vrx::Array<Probe> probes;
  vmath::Vector4 globalSH[kShCount];
  vmath::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  float radius = 1.0f;
  float invRadius = 1.0f;
  float Attenuation = 1.0f;
  vmath::Vector4 localSH[kShCount];
  int32_t Resolution = 0;
  vrx::Tween<float> fade;
  bool IsGlobal = false;

 private:
  void ReleaseCubemap();
  // Reads the "LightProbes" array when present: the list takes its length, new entries zeroed.
  void LoadProbes(const vrx::JSON& object);
  bool SaveProbes(vrx::JSONImpl& writer) const;

  vrx::Texture* cubemap = nullptr;  // a cache reference of its own
  graphics::LightProbeRecord record_;
};

}  // namespace tenvo::fieldmap
