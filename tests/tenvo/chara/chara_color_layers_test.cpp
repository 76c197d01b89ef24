// A chara's colour layers: the mixed weight and colour of the active layers and the base layer,
// layers ending at a zero colour, the tint, and the part-set mark of a running alpha fade.
#include <gtest/gtest.h>

#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_color_layers.h"

namespace chara_color_layers_test {
namespace {

using tenvo::chara::ColorLayer;
using tenvo::chara::ColorLayerSet;

// Gives the layer constant values with no fade started, so the length of the next Update step does
// not affect what it mixes.
void SetLayer(ColorLayer& layer, float weight, const vmath::Vector3& color) {
  layer.weightTween.Set(weight);
  layer.colorTween.Set(color);
  layer.active = 1;
}

TEST(CharaColorLayersTest, TheWeightIsTheMeanUnlessTheBaseLayerReplacesIt) {
  // Two layers of 0.5 and 1.5 average to 1.0, and no layers at all give 0. A base layer of 3.0
  // overrides the mean instead of joining it, which would give about 1.67.
  const struct {
    std::vector<float> weights;
    float base;  // 0: no base layer
    float weight;
  } cases[] = {
      {{0.5f, 1.5f}, 0.0f, 1.0f}, {{1.5f}, 0.0f, 1.5f}, {{}, 0.0f, 0.0f}, {{0.5f, 1.5f}, 3.0f, 3.0f},
  };
  for (const auto& c : cases) {
    // The trace number is unique per case: 20, 10, 0 and 23.
    SCOPED_TRACE(c.weights.size() * 10 + static_cast<size_t>(c.base));
    tenvo::chara::Actor chara;
    ColorLayerSet& set = chara.colorLayers;
    vmath::Vector3 sum;
    for (size_t i = 0; i < c.weights.size(); ++i) {
      const vmath::Vector3 color(0.1f * static_cast<float>(i + 1), 0.0f, 0.2f);
      SetLayer(set.layers[i * 2], c.weights[i], color);  // the slots need not be the first ones
      sum += color;
    }
    if (c.base > 0.0f) {
      SetLayer(set.baseLayer, c.base, vmath::Vector3(0.0f, 0.5f, 0.0f));
      // The base layer replaces only the weight; its colour is still added, so the last case sums
      // to (0.3, 0.5, 0.4).
      sum += vmath::Vector3(0.0f, 0.5f, 0.0f);
    }
    set.Update(0.1f);
    EXPECT_FLOAT_EQ(set.mixedWeight, c.weight);
    EXPECT_FLOAT_EQ(set.mixedColor.x, sum.x);
    EXPECT_FLOAT_EQ(set.mixedColor.y, sum.y);
    EXPECT_FLOAT_EQ(set.mixedColor.z, sum.z);
  }
}

TEST(CharaColorLayersTest, ALayerFadingToZeroStopsInTheFrameItEnds) {
  tenvo::chara::Actor chara;
  ColorLayerSet& set = chara.colorLayers;
  SetLayer(set.layers[1], 1.0f, vmath::Vector3(1.0f, 0.0f, 0.0f));
  set.layers[1].colorTween.Start(vmath::Vector3(), 0.5f, vrx::kEasingLinear);
  set.Update(0.25f);
  EXPECT_FLOAT_EQ(set.mixedColor.x, 0.5f);
  EXPECT_FLOAT_EQ(set.mixedWeight, 1.0f);
  // This step completes the 0.5 fade. The layer is dropped before the weight is mixed, so the
  // weight is already 0 in this frame.
  set.Update(0.25f);
  EXPECT_EQ(set.layers[1].active, 0);
  EXPECT_FLOAT_EQ(set.mixedWeight, 0.0f);
  // The multipliers' product is the tint.
  set.multiplierTweens[0].Set(vmath::Vector3(0.5f, 1.0f, 2.0f));
  // Multiplied per component: x is 0.5 * 0.5 = 0.25. Slots left unset must count as 1.
  set.multiplierTweens[3].Set(vmath::Vector3(0.5f, 3.0f, 1.0f));
  set.Update(0.1f);
  EXPECT_FLOAT_EQ(set.tint.x, 0.25f);
  EXPECT_FLOAT_EQ(set.tint.y, 3.0f);
  EXPECT_FLOAT_EQ(set.tint.z, 2.0f);
}

TEST(CharaColorLayersTest, ARunningAlphaFadeMarksThePartSetEveryFrameAndResetClearsTheFlags) {
  tenvo::chara::Actor chara;
  ColorLayerSet& set = chara.colorLayers;
  set.alphaTween.Start(0.0f, 0.5f, vrx::kEasingLinear);
  for (int frame = 0; frame < 4; ++frame) {
    // Cleared each frame so that a mark left by an earlier Update cannot pass for a new one.
    chara.partSetDirty = 0;
    set.Update(0.2f);
    // Steps of 0.2 pass the 0.5 duration in the third Update, which still marks; the fourth finds
    // no fade running.
    EXPECT_EQ(chara.partSetDirty, frame < 3 ? ColorLayerSet::kPartDirtyAlphaFade : 0u) << frame;
  }
  EXPECT_FLOAT_EQ(set.alphaTween.current, 0.0f);
  set.flags = ColorLayerSet::kFlagTintAttachObjects | ColorLayerSet::kFlagMixedAttachObjects;
  set.Reset();
  EXPECT_EQ(set.flags, 0u);
  EXPECT_FLOAT_EQ(set.alphaTween.current, 1.0f);
  // A reset layer rests at weight 2.0, not 0; it is the active mark that keeps it out of the mix.
  EXPECT_FLOAT_EQ(set.layers[0].weightTween.current, 2.0f);
}

}  // namespace
}  // namespace chara_color_layers_test
