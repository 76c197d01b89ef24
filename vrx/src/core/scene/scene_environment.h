// Scene environments: named sets of lighting and fog values a scene selects by id. The sun is a
// directional light actor; the rest are plain values the renderer reads from the root scene's
// output environment, which blends towards the values composed from the shown scene's chain.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"
#include "core/scene/scene_light_actor.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Texture;

// Inherit flags of the lighting block: keep the enclosing scene's sun direction (bit 0) and its
// other lighting values (bit 1).
inline constexpr uint32_t kEnvironmentInheritSunDirection = 0x1;
inline constexpr uint32_t kEnvironmentInheritLighting = 0x2;
inline constexpr uint32_t kEnvironmentShCount = 9;

class SceneEnvironment : public GraphicsResource {
 public:
  SceneEnvironment() = default;
  SceneEnvironment(const SceneEnvironment&) = delete;
  SceneEnvironment& operator=(const SceneEnvironment&) = delete;
  // Releases the cubemap only when this environment holds it (see holdsCubemap).
  ~SceneEnvironment() override;

  // Unless flags has kEnvironmentInheritLighting: the shadow colours, effect ambient colour,
  // cubemap pointer (not its name), coefficients, the sun's colour and strengths and both biases.
  // The destinations are working environments, which hold no cubemap of their own.
  // Unless flags has kEnvironmentInheritSunDirection: the sun's transform, then the sun updates.
  static void CopyLighting(SceneEnvironment* dest, const SceneEnvironment* src, uint32_t flags);
  // The same values blended at t (the cubemap and biases taken from `to`; the sun's rotation by
  // slerp).
  static void LerpLighting(SceneEnvironment* out, const SceneEnvironment* from, const SceneEnvironment* to, float t,
                           uint32_t flags);
  // The fog colour, near, far, intensity and the inherit flag.
  static void CopyFog(SceneEnvironment* dest, const SceneEnvironment* src);

  // Releases the held cubemap (when held) and loads `globalCubemapName` (when not empty).
  void ReloadCubemap();

  uint32_t id = 0;
  vmath::Vector4 fogColor{1.0f, 1.0f, 1.0f, 1.0f};
  float fogNear = 100.0f;
  float fogFar = 200.0f;
  float fogIntensity = 0.0f;
  bool inheritParentFog = false;
  StaticString<256> globalCubemapName;
  Texture* globalCubemap = nullptr;
  // Set on the environments a scene lists: they hold a cache reference to their cubemap; the
  // working environments only point at one.
  bool holdsCubemap = false;
  vmath::Vector4 sh[kEnvironmentShCount];
  DirectionalLightActor sun;
  vmath::Vector4 shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
  vmath::Vector3 shadowEdgeColor{0.0f, 0.0f, 0.0f};
  int32_t shadowBias = 0;
  int32_t shadowBias2 = 0;
  vmath::Vector4 vfxAmbientColor{1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t inheritFlags = 0;
};

}  // namespace vrx
