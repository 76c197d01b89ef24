// A chara's colour layers: up to five timed colour offsets with weights mixed into one colour and
// weight, four timed multipliers giving one tint, and the chara's alpha tween. Scripts write the
// layers; the chara's drawing and its attach objects read the results.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {

class Actor;

struct ColorLayer {
  vrx::Tween<float> weightTween;
  vrx::Tween<vmath::Vector3> colorTween;
  int32_t active = 0;
};

class ColorLayerSet {
 public:
  static constexpr uint32_t kLayerCount = 4;
  static constexpr uint32_t kMultiplierCount = 4;
  // Bits of flags.
  static constexpr uint32_t kFlagTintAttachObjects = 0x1;
  static constexpr uint32_t kFlagMixedAttachObjects = 0x2;
  // The bit of the owner's part-set dirty word a running alpha fade sets.
  static constexpr uint32_t kPartDirtyAlphaFade = 0x20;

  // Weights 2, colours 0, multipliers 1, alpha 1, every layer inactive, flags 0.
  void Reset();
  // Advances the tweens by dt and mixes: the mean weight of the contributing layers (the base
  // layer's weight replaces it while it contributes), the sum of their colours, the product of the
  // multipliers.
  void Update(float dt);

  Actor* owner = nullptr;
  ColorLayer layers[kLayerCount];
  ColorLayer baseLayer;
  vmath::Vector3 mixedColor;
  float mixedWeight = 0.0f;
  vrx::Tween<vmath::Vector3> multiplierTweens[kMultiplierCount];
  vmath::Vector3 tint{1.0f, 1.0f, 1.0f};
  vrx::Tween<float> alphaTween;
  uint32_t flags = 0;
};

}  // namespace tenvo::chara
