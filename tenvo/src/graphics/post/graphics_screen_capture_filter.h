// The screen-capture filter: a captured frame of the field, colour-corrected, optionally blurred
// and tinted, drawn over the live scene or in its place. Menus fade it in as their background;
// the frame cross-fade takes the capture, the colour blur corrects it, a fifteen-tap blur softens
// it and the monotone pass tints it. The filter owns the fades that steer all of this.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "graphics/post/graphics_gauss_blur.h"
#include "graphics/post/graphics_screen_filters.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class ScreenCaptureFilter {
 public:
  static constexpr int32_t kVariantCount = 3;
  // The request state while a fade-in asks the capture for frames.
  static constexpr int32_t kRequesting = 1;

  // The fades at rest (ResetParameters).
  ScreenCaptureFilter();
  ~ScreenCaptureFilter();
  ScreenCaptureFilter(const ScreenCaptureFilter&) = delete;
  ScreenCaptureFilter& operator=(const ScreenCaptureFilter&) = delete;

  // Keeps the capture (not owned) and makes its two quads, the fifteen-tap blur, the colour blur
  // (a quarter of the graphics manager's render size) and the tint. The fades are kept: a resize
  // makes only the GPU side again. False when something could not be made.
  bool Initialize(CrossFadeRenderer* capture, uint32_t width, uint32_t height);
  void Release();
  // The colour fades at 1 and every other fade, the variant and the request state at 0.
  void ResetParameters();
  // Advances the fades and drives the tint from them; while a fade-in is asked for, the capture
  // takes the next frame. The constants are written only while the filter covers anything.
  void Update(vrx::Renderer* renderer, float dt);
  // The filtered capture into the destination: `source` (or the capture itself) copied first,
  // then the colour-corrected, blurred and tinted capture over it. The copies read the part of
  // the source that the source-copy scale gives (of the capture, the part its capture scale
  // gives). False, with nothing drawn, when a pooled target could not be had.
  bool Render(vrx::Renderer* renderer, vrx::Texture* source, vrx::RenderTarget* destination, float copyScaleX,
              float copyScaleY, float sourceCopyScaleX, float sourceCopyScaleY, float tintScaleX, float tintScaleY);

  // The capture holds an image.
  bool HasCapture() const;
  // The filter hides the scene: fully faded in, or fading in to full without asking for frames.
  bool Covers() const;
  // The filter stands in for the scene: it holds a capture and covers the screen. No scene pass
  // runs then, and no shadow is drawn.
  bool HidesScene() const { return HasCapture() && Covers(); }
  // The scene renderer draws it: visible, with a capture, in variant 0.
  bool IsDrawable() const;
  // The application draws it over the finished frame: visible, with a capture, in variant 1 or 2.
  bool DrawsOverFrame() const;
  bool IsReady() const { return quad_ != nullptr && copyQuad_ != nullptr && blur_.IsReady() && colorBlur_.IsReady() && tint_.IsReady(); }
  bool IsBlurActive() const { return blurActive_; }
  int32_t GetPreviousVariant() const { return previousVariant_; }
  ColorBlurRenderer& GetColorBlur() { return colorBlur_; }
  MonotoneRenderer& GetTint() { return tint_; }
  GaussBlurRenderer& GetBlur() { return blur_; }

  vrx::Tween<vmath::Vector3> color;
  vrx::Tween<float> amount;
  vrx::Tween<float> blurAmount;
  vrx::Tween<float> colorBlurStrength;
  vrx::Tween<float> cover;
  int32_t variant = 0;
  int32_t requestState = 0;

 private:
  // The colour blur, the blur and the tint read the capture through the first; the copies of
  // the source through the second.
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::VertexBuffer* copyQuad_ = nullptr;
  CrossFadeRenderer* capture_ = nullptr;
  GaussBlurRenderer blur_;
  ColorBlurRenderer colorBlur_;
  MonotoneRenderer tint_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int32_t previousVariant_ = 0;
  bool blurActive_ = false;
};

}  // namespace tenvo::graphics
