// What the field map hands the application's frame besides its scene renderer: the pictures
// assigned to the scene composition stages (the post-process output and the sub-screen), the
// overlay element, and the second renderer, whose square output a circle element of the HUD
// shows. The application composes them into the back buffer between its UI layers.
#pragma once

#include <cstdint>

namespace vrx {
class RenderFlow;
class RenderTarget;
class Renderer;
}  // namespace vrx
namespace vrx::ui {
class Sprite;
}

namespace tenvo::fieldmap {

// A picture the field draws over the bound target when the application composes a stage.
class StageImage {
 public:
  virtual ~StageImage() = default;
  // Draws over the bound target, scaled by (scaleX, scaleY).
  virtual void Draw(vrx::Renderer* renderer, float scaleX, float scaleY) = 0;
};

// The field renderer's outputs and the composition stage (1 or 2; 0 none) each is assigned to.
// The pictures stay their makers'.
struct FieldComposition {
  static constexpr int32_t kOverlayMode = 2;

  StageImage* postProcess = nullptr;
  bool postProcessActive = false;
  int32_t postProcessStage = 0;
  StageImage* subScreen = nullptr;
  bool subScreenActive = false;
  int32_t subScreenStage = 0;
  // Drawn between UI layers 21 and 85 while active in mode 2.
  StageImage* overlay = nullptr;
  bool overlayActive = false;
  int32_t overlayMode = 0;
  // The post-process output was drawn on the last composition of its stage.
  bool postProcessWasActive = false;
};

// The back-buffer size remembered when the post-process output became active; 0 until then.
struct RememberedSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Draws the pictures assigned to `stage`: the post-process output as it is, remembering the
// back-buffer size on the composition where it became active; the active sub-screen scaled by
// the back-buffer size over the remembered size (1 on an axis where nothing is remembered).
void ComposeStage(FieldComposition& composition, int32_t stage, vrx::Renderer* renderer, uint32_t backBufferWidth,
                  uint32_t backBufferHeight, RememberedSize* remembered);
// The overlay element, when it is active in mode 2.
void DrawOverlay(const FieldComposition& composition, vrx::Renderer* renderer);

// The field's second view: its render flow (or, without one, a render hook) draws into an
// output target of 256 times its factors, which the circle element shows.
class SecondRenderer {
 public:
  static constexpr uint32_t kBaseSize = 256;
  using RenderHook = void (*)(void* context, vrx::Renderer* renderer);

  SecondRenderer() = default;
  SecondRenderer(const SecondRenderer&) = delete;
  SecondRenderer& operator=(const SecondRenderer&) = delete;
  ~SecondRenderer() { Finalize(); }

  // The render flow when there is one, else the hook.
  void Render(vrx::Renderer* renderer);
  // With something to draw: re-creates the output at 256 x factors and points the circle at it
  // with the texel scale 256 / width and 256 / height. Without an output the circle's texture
  // is cleared.
  void Resize();
  // Gives the output back to the render device.
  void Finalize();
  vrx::RenderTarget* GetOutput() const { return output_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }

  vrx::RenderFlow* flow = nullptr;  // not owned
  RenderHook hook = nullptr;
  void* hookContext = nullptr;
  float factorX = 1.0f;
  float factorY = 1.0f;
  vrx::ui::Sprite* circle = nullptr;  // the HUD's element; not owned

 private:
  vrx::RenderTarget* output_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

}  // namespace tenvo::fieldmap
