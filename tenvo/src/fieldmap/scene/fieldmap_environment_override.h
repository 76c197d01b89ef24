// Script overrides of single values of the field's environment: each part (wind force, light
// colour, shadow colour, fog, atmosphere, rain, stars, ambient-occlusion intensity) eases from the
// value in force to a given one and stays in force, rewritten every frame over environment
// changes, until a reset eases it back to the map's own value. Owned by the field scene.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::fieldmap {

class Scene;

// The fog part: colour, near, far, intensity, height min and height max.
struct FogValues {
  vmath::Vector4 color{1.0f, 1.0f, 1.0f, 1.0f};
  float nearDistance = 0.0f;
  float farDistance = 0.0f;
  float intensity = 0.0f;
  float heightMin = 0.0f;
  float heightMax = 0.0f;
};

struct AtmosphereValues {
  float fadeStart = 0.0f;
  float fadeEnd = 0.0f;
  float intensity = 0.0f;
};

class EnvironmentOverride {
 public:
  // Override mask bits.
  static constexpr uint32_t kWindForce = 0x1;
  static constexpr uint32_t kLightColor = 0x2;
  static constexpr uint32_t kShadowColor = 0x4;
  static constexpr uint32_t kFog = 0x8;
  static constexpr uint32_t kAtmosphere = 0x10;
  static constexpr uint32_t kRainCountScale = 0x20;
  static constexpr uint32_t kStarCount = 0x40;
  static constexpr uint32_t kAOIntensity = 0x80;

  explicit EnvironmentOverride(Scene* owner) : owner_(owner) {}

  // Every setter does nothing unless the scene has an environment in force and a base one. A
  // value sets the part's bit and eases toward it; null (or a negative number where the argument
  // is one) clears the bit and eases back to the base value. Time 0 or less: at once; easing -1
  // is linear.
  void SetLightColor(const vmath::Vector3* color, float time, int32_t easing);
  // The generic four-float part: `inForce` is written at once with the tween's start.
  void SetVector4(vrx::Tween<vmath::Vector4>& tween, float time, int32_t easing, const vmath::Vector4* values,
                  vmath::Vector4& inForce, const vmath::Vector4& base, uint32_t bit);
  void SetShadowColor(const vmath::Vector3* color, float time, int32_t easing);
  void SetFog(const FogValues* values, float time, int32_t easing);
  void SetAtmosphere(const AtmosphereValues* values, float time, int32_t easing);
  void SetAOIntensity(float value, float time, int32_t easing);
  // Always with the cosine curve.
  void SetWindForce(float force, float time);
  // At once.
  void SetStarCount(int32_t count);
  void SetRainCountScale(float scale);

  // Stops every tween where it stands and clears the mask; the environment keeps its values.
  void Reset();
  // Advances every tween whose bit is set or which has not finished, and writes its value into
  // the environment in force (or the scene's ambient-occlusion intensity).
  void Update(float dt);

  uint32_t GetMask() const { return mask_; }

  vrx::Tween<float> windForce{-1.0f, -1.0f, -1.0f};
  vrx::Tween<vmath::Vector4> lightColor;
  vrx::Tween<vmath::Vector4> shadowColor;
  vrx::Tween<float> aoIntensity;
  vrx::Tween<vmath::Vector4> fogColor;
  vrx::Tween<float> fogNear;
  vrx::Tween<float> fogFar;
  vrx::Tween<float> fogIntensity;
  vrx::Tween<float> fogHeightMin;
  vrx::Tween<float> fogHeightMax;
  vrx::Tween<float> atmosphereFadeStart;
  vrx::Tween<float> atmosphereFadeEnd;
  vrx::Tween<float> atmosphereIntensity;
  vrx::TweenInt starCount;
  vrx::Tween<float> rainCountScale;

 private:
  bool Ready() const;
  void SetBit(uint32_t bit, bool on);

  Scene* owner_ = nullptr;
  uint32_t mask_ = 0;
};

}  // namespace tenvo::fieldmap
