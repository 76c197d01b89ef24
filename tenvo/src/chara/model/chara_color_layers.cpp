/*
 * Advances a chara's timed colour layers, multipliers and alpha by dt and folds them into
 * mixedColor, mixedWeight and tint, which Update rebuilds from neutral values each time it runs. A
 * layer switches itself off once its colour has settled at zero, so it stops counting toward the
 * mean weight. Reset stops the layers and returns their tweens to neutral.
 */
#include "chara/model/chara_color_layers.h"

#include "chara/actor/chara_actor.h"

namespace tenvo::chara {
namespace {

void ResetLayer(ColorLayer& layer) {
  layer.weightTween.Set(2.0f);
  layer.colorTween.Set(vmath::Vector3());
  layer.active = 0;
}

}  // namespace

void ColorLayerSet::Reset() {
  for (ColorLayer& layer : layers) ResetLayer(layer);
  ResetLayer(baseLayer);
  for (vrx::Tween<vmath::Vector3>& multiplier : multiplierTweens) multiplier.Set(vmath::Vector3(1.0f));
  mixedColor = vmath::Vector3();
  mixedWeight = 0.0f;
  alphaTween.Set(1.0f);
  flags = 0;
}

void ColorLayerSet::Update(float dt) {
  mixedColor = vmath::Vector3();
  mixedWeight = 0.0f;
  uint32_t count = 0;
  for (ColorLayer& layer : layers) {
    layer.colorTween.Update(dt);
    layer.weightTween.Update(dt);
    if (layer.active == 0) continue;
    // Tested before the layer is counted, so weights 2 and 1 beside a spent layer average 1.5 over
    // two. A layer that finishes on a non-zero colour stays active.
    if (layer.colorTween.IsFinished() && vmath::LengthSqr(layer.colorTween.current) <= 0.0f) {
      layer.active = 0;
      continue;
    }
    mixedColor += layer.colorTween.current;
    mixedWeight += layer.weightTween.current;
    ++count;
  }
  bool baseContributes = false;
  if (baseLayer.active != 0) {
    baseLayer.colorTween.Update(dt);
    baseLayer.weightTween.Update(dt);
    if (baseLayer.colorTween.IsFinished() && vmath::LengthSqr(baseLayer.colorTween.current) <= 0.0f) {
      baseLayer.active = 0;
    } else {
      mixedColor += baseLayer.colorTween.current;
      mixedWeight = baseLayer.weightTween.current;
      baseContributes = true;
    }
  }
  if (!baseContributes && count > 1) mixedWeight /= static_cast<float>(count);
  tint = vmath::Vector3(1.0f);
  for (vrx::Tween<vmath::Vector3>& multiplier : multiplierTweens) {
    multiplier.Update(dt);
    tint = vmath::MulPerElem(tint, multiplier.current);
  }
  // Tested before the tween advances, so the step that completes the fade still marks the part
  // set.
  if (!alphaTween.IsFinished() && owner != nullptr) owner->partSetDirty |= kPartDirtyAlphaFade;
  alphaTween.Update(dt);
}

}  // namespace tenvo::chara
