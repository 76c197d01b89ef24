// Lights: small value objects describing a point, spot or directional light, owned by whatever
// places them and handed to the renderer each frame through the frame's light lists. A point or
// spot light fades in and out as the eye crosses its far clip and may flicker.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Camera;
class JSONImpl;
class ModelInstance;
struct JSON;

inline constexpr int32_t kLightPoint = 0;
inline constexpr int32_t kLightSpot = 1;
inline constexpr int32_t kLightDirectional = 2;

class Light {
 public:
  // Lights come from the framework allocator; `new` yields null when it has none.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  Light() = default;
  virtual ~Light() = default;

  // A new light of the same kind with the same authored parameters, faded out.
  virtual Light* Clone() const = 0;
  // The fade and flicker step; a negative fadeTime uses the light's own fade time.
  virtual void Update(float dt, const vmath::Vector3& eye, float fadeTime) = 0;
  virtual bool Load(const JSON& object) = 0;
  virtual bool Save(JSONImpl& writer) const = 0;
  virtual void SetFade(float value) = 0;
  virtual float GetFade() const = 0;
  virtual void SetFadeTime(float seconds) = 0;
  virtual float GetFadeTime() const = 0;
  virtual void SetFarClip(float distance) = 0;
  virtual float GetFarClip() const = 0;
  virtual void SetOutSceneClipDisable(bool value) = 0;
  virtual bool IsOutSceneClipDisable() const = 0;
  virtual void SetActive(bool active) = 0;
  virtual float GetIntensityScale() const = 0;
  virtual void SetDisabled(bool value) = 0;
  virtual bool IsDisabled() const = 0;
  virtual int32_t GetType() const = 0;

  // The game's light-distance scale of every far clip (1 until the graphics options set it). The
  // options set it on the update thread while the render thread's light fades read it.
  static std::atomic<float> distanceScale;

 protected:
  // Clone copies the authored values of its own kind.
  Light(const Light&) = default;
  Light& operator=(const Light&) = default;
};

// What point and spot lights share: colour, fade and flicker.
class FadingLight : public Light {
 public:
  // The fade towards the eye's side of the far clip (nothing while disabled), then the flicker.
  void Update(float dt, const vmath::Vector3& eye, float fadeTime) override;
  void SetFade(float value) override;
  float GetFade() const override { return fade.current; }
  void SetFadeTime(float seconds) override { fadeTime = seconds; }
  float GetFadeTime() const override { return fadeTime; }
  void SetFarClip(float distance) override { farClip = distance; }
  float GetFarClip() const override { return farClip; }
  void SetOutSceneClipDisable(bool value) override { outSceneClipDisable = value; }
  bool IsOutSceneClipDisable() const override { return outSceneClipDisable; }
  void SetActive(bool value) override { active = value; }
  float GetIntensityScale() const override { return intensityScale; }
  void SetDisabled(bool value) override { disable = value; }
  bool IsDisabled() const override { return disable; }

  vmath::Vector4 color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  float attenuation = 1.0f;
  float translucency = 0.0f;
  float specularIntensity = 1.0f;
  float glossiness = 1.0f;
  float scatterIntensity = 1.0f;
  float scatterAnisotropy = 0.25f;
  float scatterDensity = 0.0f;
  float farClip = 50.0f;
  float fadeTime = 0.5f;
  Tween<float> fade;
  float charaIntensity = -1.0f;
  float fadeBand = 0.0f;
  float intensityScale = 0.0f;
  float animeSpeed = 0.0f;
  float phase = 0.0f;
  bool animeRandomShift = false;
  bool active = false;
  bool outSceneClipDisable = false;
  bool disable = false;

  // A random start phase in [0, 1) when animeRandomShift is set.
  void DrawPhase();

 protected:
  virtual vmath::Vector3 GetPosition() const = 0;
  // The flicker's sine of this frame (0 without flicker).
  virtual void OnFlicker(float) {}
  // False when disabled.
  bool UpdateFade(float dt, const vmath::Vector3& position, const vmath::Vector3& eye, float fadeTime);
  // The keys both kinds read and write, in their order.
  void LoadCommon(const JSON& object, bool spot);
  bool SaveCommon(JSONImpl& writer, bool spot, float spotAttenuation, float scatterOffset) const;
};

class PointLight : public FadingLight {
 public:
  Light* Clone() const override;
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;
  int32_t GetType() const override { return kLightPoint; }

  vmath::Vector3 position;
  float radius = 1.0f;
  float radiusBand = 0.0f;
  float animatedRadius = 1.0f;
  bool dimmedByOthers = false;

 protected:
  vmath::Vector3 GetPosition() const override { return position; }
  void OnFlicker(float swing) override;
};

class SpotLight : public FadingLight {
 public:
  Light* Clone() const override;
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;
  int32_t GetType() const override { return kLightSpot; }

  // Axis columns and the translation; the light shines along the z axis.
  vmath::Matrix4 matrix = vmath::Matrix4::Identity();
  float distance = 1.0f;
  float spotAngle = 0.7853982f;
  float attenuationSpotAngle = 4.0f;
  float scatterOffset = 0.0f;
  int32_t shadowMode = 0;
  float shadowNear = 0.1f;

 protected:
  vmath::Vector3 GetPosition() const override { return matrix.GetTranslation(); }
};

class DirectionalLight : public Light {
 public:
  Light* Clone() const override;
  void Update(float, const vmath::Vector3&, float) override {}
  // Its owner reads its values: it has no keys of its own.
  bool Load(const JSON&) override { return false; }
  bool Save(JSONImpl&) const override { return false; }
  void SetFade(float) override {}
  float GetFade() const override { return 1.0f; }
  void SetFadeTime(float) override {}
  float GetFadeTime() const override { return 0.0f; }
  void SetFarClip(float) override {}
  float GetFarClip() const override { return -1.0f; }
  void SetOutSceneClipDisable(bool) override {}
  bool IsOutSceneClipDisable() const override { return false; }
  void SetActive(bool) override {}
  float GetIntensityScale() const override { return 1.0f; }
  void SetDisabled(bool) override {}
  bool IsDisabled() const override { return false; }
  int32_t GetType() const override { return kLightDirectional; }

  vmath::Vector3 direction{0.0f, -1.0f, 0.0f};
  vmath::Vector4 color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  float specularIntensity = 1.0f;
  float glossiness = 1.0f;
};

// The intensity of a light of any kind.
float LightIntensity(const Light& light);

// The frame's light lists, filled while the scene accumulates and read by the render flow. The
// lists do not own the lights; the point and spot entries carry the view depth SortByDepth wrote.
struct LightList {
  struct PointEntry {
    PointLight* light = nullptr;
    float depth = 0.0f;
    uint32_t padding = 0;
  };
  struct SpotEntry {
    SpotLight* light = nullptr;
    float depth = 0.0f;
    uint32_t padding = 0;
  };

  LightList();

  Array<DirectionalLight*> directionalLights;
  Array<PointEntry> pointLights;
  Array<SpotEntry> spotLights;

  void AddSpotLight(SpotLight* light) { spotLights.PushBack({light, 0.0f, 0}); }
  // The enabled lights of the instance whose intensity is above 1e-6 and which are not disabled:
  // point lights to the point list, spot lights to the spot list.
  void AddModelLights(const ModelInstance& modelInstance);
  // Both lists by view depth, nearest first (not stable); entries of no depth (NaN) last, in the
  // order they had.
  void SortByDepth(const Camera& camera);
  // Writes each entry's view depth under the view matrix and sorts both lists.
  void SortByDepth(const vmath::Matrix4& view);
  void Clear();
};

// Second-order spherical harmonics of a light probe's irradiance: nine rows (r, g, b in x, y, z)
// in the order constant, x, y, z, zx, yz, yx, 3z^2 - 1, x^2 - y^2.
struct LightProbeSH {
  vmath::Vector4 coefficients[9];

  // The irradiance towards n (not normalised), each channel at least 0.
  vmath::Vector3 Evaluate(const vmath::Vector3& n) const;
  // The luminance of the average over the six axis directions.
  float GetAverageLuminance() const;
};

}  // namespace vrx
