// The small full-screen filters of the scene and the menu background: the monotone tint toward
// two colours, the frame cross-fade that keeps a captured frame and blends it over later frames,
// and the colour correction that mixes the image with a quarter-size blurred copy.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/math/vrx_tween.h"
#include "graphics/post/graphics_gauss_blur.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class ConstantBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class MonotoneRenderer {
 public:
  static constexpr uint32_t kConstantBytes = 32;

  MonotoneRenderer() = default;
  ~MonotoneRenderer();
  MonotoneRenderer(const MonotoneRenderer&) = delete;
  MonotoneRenderer& operator=(const MonotoneRenderer&) = delete;

  // Keeps the quad (not owned) and makes the constants; false when they could not be made.
  bool Initialize(vrx::VertexBuffer* quad);
  void Release();
  // Advances the strength; the constants are written while the strength or the value is above 0.
  void Update(vrx::Renderer* renderer, float dt);
  // Tints the source into the target over its size times the scale, blended over it when
  // `blend` is set, with filtered sampling when `linear` is set.
  void Render(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::Texture* source, bool blend, bool linear,
              float scaleX, float scaleY);
  bool IsReady() const { return constants_ != nullptr; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }

  vmath::Vector3 color1{1.0f, 1.0f, 1.0f};
  vmath::Vector3 color2{0.0f, 0.0f, 0.0f};
  vrx::Tween<float> strength;
  float value = 1.0f;

 private:
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
};

class CrossFadeRenderer {
 public:
  static constexpr uint32_t kConstantBytes = 16;

  CrossFadeRenderer() = default;
  ~CrossFadeRenderer();
  CrossFadeRenderer(const CrossFadeRenderer&) = delete;
  CrossFadeRenderer& operator=(const CrossFadeRenderer&) = delete;

  // Makes its two quads, the constants and a capture target of the back buffer's format and size
  // (at the first capture when there is no back buffer yet); false when something could not be
  // made.
  bool Initialize();
  void Release();
  // The fade manager's start of a cross-fade: shown, nothing captured, a capture asked for and
  // the alpha at 1.
  void Start();
  // A new alpha, uploaded at the next Prepare when it changed.
  void SetAlpha(float alpha);
  // Per frame: the alpha when it changed, the hidden value, and the capture request made pending.
  void Prepare(vrx::Renderer* renderer);
  // Takes the pending capture from the target (the capture target follows the back buffer's
  // size), then draws the capture over the target while the alpha is above 0. True when it drew.
  bool Render(vrx::Renderer* renderer, vrx::RenderTarget* target, float scaleX, float scaleY);
  bool IsReady() const { return drawQuad_ != nullptr && captureQuad_ != nullptr && constants_ != nullptr; }

  vrx::RenderTarget* GetCapture() const { return capture_; }
  float GetCaptureScaleX() const { return captureScaleX_; }
  float GetCaptureScaleY() const { return captureScaleY_; }
  int32_t GetAppliedHidden() const { return appliedHidden_; }
  float GetAlpha() const { return alpha_; }
  float GetAppliedAlpha() const { return appliedAlpha_; }
  bool IsCapturePending() const { return capturePending_; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }

  // Non-zero: the scene renderer does not draw the cross-fade (the screen-capture filter's
  // variant while it asks for a capture).
  int32_t hidden = 0;
  // Written by the update thread's fades and script commands while the frame before draws and
  // marks its capture taken: both are atomic.
  std::atomic<bool> captureRequest{false};
  std::atomic<bool> captured{false};

 private:
  // A capture target of the back buffer's size when the one held has another; false without one.
  bool FollowBackBuffer();

  vrx::VertexBuffer* drawQuad_ = nullptr;
  vrx::VertexBuffer* captureQuad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
  vrx::RenderTarget* capture_ = nullptr;
  int32_t appliedHidden_ = 0;
  float captureScaleX_ = 1.0f;
  float captureScaleY_ = 1.0f;
  float alpha_ = 0.0f;
  float appliedAlpha_ = 0.0f;
  bool alphaChanged_ = true;
  bool capturePending_ = false;
};

class ColorBlurRenderer {
 public:
  static constexpr uint32_t kConstantBytes = 16;
  static constexpr float kBlurSigma = 4.5f;

  ColorBlurRenderer() = default;
  ~ColorBlurRenderer();
  ColorBlurRenderer(const ColorBlurRenderer&) = delete;
  ColorBlurRenderer& operator=(const ColorBlurRenderer&) = delete;

  // Keeps the quad (not owned), sets up the seven-tap blur for a quarter of the size given and
  // makes the colour-correction constants; false when something could not be made.
  bool Initialize(vrx::VertexBuffer* quad, uint32_t width, uint32_t height);
  void Release();
  // Takes the strength (dirty when it moved by at least 1.1920929e-7) and writes the constants
  // when dirty; the blur updates its own.
  void Update(vrx::Renderer* renderer, float newStrength);
  void Render(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::Texture* source, float scaleX, float scaleY);
  bool IsReady() const { return constants_ != nullptr && blur_.IsReady(); }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }
  GaussBlurRenderer& GetBlur() { return blur_; }
  float GetStrength() const { return strength_; }

 private:
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
  GaussBlurRenderer blur_;
  float strength_ = 1.0f;
  bool dirty_ = true;
};

}  // namespace tenvo::graphics
