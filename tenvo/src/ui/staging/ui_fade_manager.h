// Full-screen fades to and from black or white. One empty UI layout holds three full-screen
// sprites, one per fade layer, each on its own UI render layer (90, 96 and 5) so that a fade can
// sit above or below other UI; the UI items' own colour and alpha tweens animate them. A fourth
// kind of fade drives the field renderer's fade parameter from 1 to 0 instead.
#pragma once

#include <cstdint>

#include "core/templates/vrx_singleton.h"
#include "core/math/vrx_tween.h"

namespace vrx::ui {
class Layout;
class Sprite;
}  // namespace vrx::ui

namespace tenvo {

namespace fieldmap {
struct FadeParameter;
}
namespace graphics {
class CrossFadeRenderer;
}

// Fade types: sprite layers to black or white, or the field renderer's parameter.
inline constexpr int32_t kFadeBlack = 0;
inline constexpr int32_t kFadeWhite = 1;
inline constexpr int32_t kFadeField = 2;

class FadeManager : public vrx::Singleton<FadeManager> {
 public:
  static constexpr int32_t kLayerCount = 3;
  // The UI render layer of each fade layer.
  static constexpr int32_t kRenderLayers[kLayerCount] = {90, 96, 5};
  // The size a sprite takes for a layout dimension of 0.
  static constexpr float kUnboundedSize = 10000.0f;

  struct Layer {
    vrx::ui::Sprite* sprite = nullptr;  // owned by the layout
    int32_t type = kFadeBlack;           // the last fade type given
  };

  FadeManager() = default;
  // Releases the layout, which destroys the sprites.
  ~FadeManager() override;
  FadeManager(const FadeManager&) = delete;
  FadeManager& operator=(const FadeManager&) = delete;

  // Creates the layout (visible, group mask 2) and one transparent black sprite per layer with
  // the render device's white texture, then sizes them.
  void Initialize();
  // Sizes every sprite to the layout (also on every resize).
  void UpdateSizes();
  // Type 2: the field parameter goes from 1 to 0 over `duration`, or to 0 at once for 0 or less
  // (layer and value unused; nothing without a fade target), and the capture record takes a new
  // frame: its captured flag is cleared at once. Other types, layer 0-2: types 0 and 1 set the colour at once, and
  // the alpha goes from its current value to `value` over `duration` (at once for 0 or less).
  void SetFade(int32_t layer, int32_t type, float duration, float value);
  // The per-frame step of the field parameter's fade.
  void Update(float dt);
  // True when every layer's alpha tween has finished and no layer covers anything (alpha <= 0).
  bool AreLayersClear() const;
  // Whether the type-2 fade still runs.
  bool IsCaptureFading() const { return fadeTween.elapsed < fadeTween.duration; }
  // Whether the layer's alpha tween still runs; false for a layer outside 0-2 or without sprite.
  bool IsLayerFading(int32_t layer) const;
  // The capture record a type-2 fade fades from: the field renderer's cross-fade while a fade
  // target is given, else null.
  graphics::CrossFadeRenderer* GetCaptureRecord() const;

  Layer layers[kLayerCount];
  vrx::ui::Layout* layout = nullptr;
  // The field renderer's fade parameter, given by the application's load state.
  fieldmap::FadeParameter* fadeTarget = nullptr;
  vrx::Tween<float> fadeTween;
};

}  // namespace tenvo
