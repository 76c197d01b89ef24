// The field's wind: the map's steady wind from the environment in force, plus local sources that
// scripts add for a while (pushes and swirls, optionally following a character). Each source fades
// in, holds, fades out and is removed. Map objects and the swaying bones of characters sample the
// wind at their positions as a gust pattern of sines over the position and the time; the renderer
// takes the sources that are not keyed. A map release clears the sources and the time.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

class Environment;
class Scene;

struct WindSource {
  // Modes: push away from the source; swirl at -45 (1) or +45 (2) degrees in the horizontal
  // plane; any other mode blows along the raw offset from the source.
  static constexpr int32_t kModePush = 0;
  static constexpr int32_t kModeSwirlLeft = 1;
  static constexpr int32_t kModeSwirlRight = 2;
  // Flags: the source follows its character; it moves only samples of its own key.
  static constexpr uint32_t kFlagFollow = 0x1;
  static constexpr uint32_t kFlagOwnKeyOnly = 0x2;
  // Stages.
  static constexpr uint32_t kStageFadeIn = 1;
  static constexpr uint32_t kStageFull = 2;
  static constexpr uint32_t kStageFadeOut = 3;

  int32_t key = 0;
  int32_t mode = kModePush;
  // From the followed character, in its frame.
  vmath::Vector3 offset;
  float radius = 0.0f;
  // Exponent of the distance falloff.
  float power = 0.0f;
  float strength = 0.0f;
  // Spatial frequency (scale of the sampled position) and phase speed of the gusts.
  float waveScale = 0.0f;
  float waveSpeed = 0.0f;
  // Factor of the upward component.
  float lift = 0.0f;
  float fadeInTime = 0.0f;
  float fullTime = 0.0f;
  float fadeOutTime = 0.0f;
  uint32_t flags = 0;
  chara::Actor* chara = nullptr;  // not owned
  vmath::Vector3 position;
  float phase = 0.0f;
  float weight = 0.0f;
  uint32_t stage = kStageFadeIn;
  // The clocks of the three stages: the fade-in's fraction is the weight, the hold only counts,
  // and the fade-out's value is the weight.
  vrx::Tween<float> fadeIn;
  vrx::Tween<float> hold;
  vrx::Tween<float> fadeOut;
  // What the renderer reads: position x, y, z; radius; weight x 0.2; 80 x phase x speed.
  float renderData[6] = {};
};

class WindManager {
 public:
  // The key map objects sample with: no keyed source moves them.
  static constexpr int32_t kKeyMapObjects = 0xFFFF;

  // The scene whose environment in force drives the steady wind (null: no steady wind).
  void SetScene(const Scene* scene) { scene_ = scene; }
  // The environment in force; null without a scene or before its environments exist.
  const Environment* GetEnvironment() const;

  // Appends the source, fading in from weight 0: its first Update gives it its first weight (full
  // for a fade-in time of 0 or less), and a stage whose time is used up hands over to the next in
  // the same Update. A radius that is not above 0 is refused with a log (false).
  bool AddSource(const WindSource& source);
  // Time 0 or less removes every source of the key at once. A positive time fades the key's
  // sources out from their current weight: over that time when their own fade-out is longer,
  // else over their own fade-out. Sources of other keys are left alone.
  void RemoveSource(int32_t key, float time);
  // Advances the time and the global phase, then each source's phase, its followed position, its
  // render data and its fade (each stage's clock stepped by dt); removes the sources whose
  // fade-out has ended.
  void Update(float dt);
  // The phase advanced by dt with the environment's wave speed, slowed where the gusts calm;
  // 0 without an environment.
  float AdvancePhase(float phase, float dt) const;
  // The wind at `position` for one frame: every source that reaches it (a keyed one only for its
  // own key) plus the steady wind, scaled by dt x 60. Map objects pass kKeyMapObjects and the
  // global phase as phaseA; swaying bones their chara id and phases of their own.
  vmath::Vector3 Sample(float dt, const vmath::Vector3& position, float phaseA, float phaseB, int32_t key) const;
  // The environment's steady wind at `position` (null: the origin); 0 without an environment.
  vmath::Vector3 EnvironmentWind(float phaseA, float phaseB, const vmath::Vector3* position) const;
  // Empties the sources and restarts the time (a map release).
  void Clear();
  // The sources that follow the chara lose it (it is being destroyed) and stay where they are.
  void ForgetChara(const chara::Actor* chara);

  const vrx::Array<WindSource>& GetSources() const { return sources_; }

  // Seconds of wind since the map was loaded, and the global phase the map objects sway with.
  float time = 0.0f;
  float phase = 0.0f;

 private:
  vrx::Array<WindSource> sources_;
  const Scene* scene_ = nullptr;
};

}  // namespace tenvo::fieldmap
