// The field's wind sources: pushes and swirls around characters that scripts add for a while.
// Each source fades in, holds, fades out and is removed; the field samples them for dynamic bones
// and map objects (the sampling comes with the field map). A map load clears them.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

struct WindSource {
  // Modes: push away from the source, swirl at -45 or +45 degrees in the horizontal plane.
  static constexpr int32_t kModePush = 0;
  // Flags: the source follows its character; it moves only its own key's character.
  static constexpr uint32_t kFlagFollow = 0x1;
  static constexpr uint32_t kFlagOwnKeyOnly = 0x2;
  // Stages.
  static constexpr uint32_t kStageFadeIn = 1;
  static constexpr uint32_t kStageFull = 2;
  static constexpr uint32_t kStageFadeOut = 3;

  int32_t key = 0;
  int32_t mode = kModePush;
  vmath::Vector3 offset;
  float radius = 0.0f;
  float power = 0.0f;
  float strength = 0.0f;
  float waveScale = 0.0f;
  float waveSpeed = 0.0f;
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
  // Time in the current stage; the fade-out runs from fadeFrom to 0 over fadeDuration.
  float stageTime = 0.0f;
  float fadeFrom = 1.0f;
  float fadeDuration = 0.0f;
};

class WindManager {
 public:
  // Appends the source, fading in; a fade-in time of 0 or less starts it at full weight, and a
  // full-strength time of 0 or less starts its fade-out right after.
  void AddSource(const WindSource& source);
  // Time 0 or less removes every source of the key at once. A positive time fades the key's
  // sources out from their current weight: over that time when their own fade-out is longer,
  // else over their own fade-out. Sources of other keys are left alone.
  void RemoveSource(int32_t key, float time);
  // Steps the stages and weights; removes the sources whose fade-out has ended.
  void Update(float dt);
  void Clear() { sources_.RemoveAll(); }
  // The sources that follow the chara lose it (it is being destroyed).
  void ForgetChara(const chara::Actor* chara);

  const vrx::Array<WindSource>& GetSources() const { return sources_; }

  // The wind of the whole scene, handed to the renderer with the sources.
  float globalValue = 0.0f;

 private:
  vrx::Array<WindSource> sources_;
};

}  // namespace tenvo::fieldmap
