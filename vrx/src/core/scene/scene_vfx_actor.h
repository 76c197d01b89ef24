// The effect actor: a looping visual effect placed in a scene ("vfx/<path>.vfx"), played at the
// actor's transform while the scene camera is within its far clip, faded out over a band beyond
// it, and tinted by the colour, additive colour and HSV of the scene file. The effect manager owns
// the data and the instance; the actor holds the data while it is shown and an instance while
// the camera is near.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

namespace vfx {
class Instance;
}

class VFXActor : public Actor {
 public:
  static constexpr uint32_t kTypeHash = 0xAB1C45AAu;
  static constexpr uint32_t kTypeId = 5;
  // Play flags of its instance: follow the actor, with its rotation and scale.
  static constexpr uint32_t kPlayFlags = 0x40030;

  static Actor* Create();

  VFXActor();
  // Destroys the instance, releases the data and frees the user parameters.
  ~VFXActor() override;

  const char* GetTypeName() const override { return "VFX"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // While drawn: steps the alpha, measures the camera distance, starts or destroys the instance
  // by it ("VFXActor::Play failed" when the pool is empty: retried next update) and keeps the
  // instance's alpha up to date. Nothing plays without a scene camera.
  void Update(float dt) override;
  // Reads "path", "far_clip", "far_fade_range", "alpha", "play_speed", "start_time", "Color",
  // "AddColor" and "HSV", then loads the effect data unless hidden.
  bool Load(const JSON& object, SceneDataStream* stream) override;
  bool Save(JSONImpl& writer) override;
  // Hiding destroys the instance and releases the data; showing loads the data again.
  void SetHidden(uint32_t hidden) override;
  // Not drawn any more: the instance goes (the data stays).
  void OnVisibilityChanged(uint32_t oldFlags, uint32_t newFlags) override;

  // Pushes the settings into the playing instance; nothing without one.
  void ApplyParams();
  // Copies the block handed to the effect at each start (null or 0 bytes clears it). A block
  // shorter than the effect manager's user-data size is not handed over.
  bool SetUserParams(const void* data, uint32_t size);

  uint32_t dataId = 0;
  StaticString<128> path;
  vfx::Instance* instance = nullptr;
  float farClip = 50.0f;
  Tween<float> alpha{1.0f, 1.0f, 1.0f};
  float farFadeRange = 5.0f;
  float distanceFade = 1.0f;
  vmath::Vector4 color{1.0f, 1.0f, 1.0f, 1.0f};
  vmath::Vector3 addColor;
  vmath::Vector3 hsv{0.0f, 1.0f, 1.0f};
  float playSpeed = 1.0f;
  float startTime = 0.0f;
  // Set by game code after changing the settings: the next update applies them.
  uint8_t refresh = 0;

 private:
  bool IsDrawn() const;
  void LoadData();
  void DestroyInstance();
  float GetInstanceAlpha() const { return color.w * alpha.current * distanceFade; }

  uint8_t* userParams_ = nullptr;
  uint32_t userParamsSize_ = 0;
};

}  // namespace vrx
