// Screen-space reflections: traces reflections in screen space ("post_ssr") from four inputs the
// scene renderer draws and the last frame's result, blurs them with the seven-tap Gaussian blur
// and keeps them in a result target that the lighting passes bind and the next frame reads again.
// Its step count and working size follow the SSR quality; the scene renderer owns one only while
// the option is on.
#pragma once

#include <cstdint>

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

class ScreenSpaceReflection {
 public:
  static constexpr uint32_t kConstantBytes = 80;
  static constexpr uint32_t kInputCount = 4;
  static constexpr int32_t kDefaultSteps = 64;
  static constexpr float kBlurSigma = 0.25f;
  static constexpr float kEpsilon = 1.1920929e-7f;

  // The working size and step count of an SSR quality for a render size.
  static void QualitySize(int32_t quality, uint32_t width, uint32_t height, uint32_t* outWidth, uint32_t* outHeight,
                          int32_t* steps);

  ScreenSpaceReflection() = default;
  ~ScreenSpaceReflection();
  ScreenSpaceReflection(const ScreenSpaceReflection&) = delete;
  ScreenSpaceReflection& operator=(const ScreenSpaceReflection&) = delete;

  // Keeps the quad (not owned), takes the quality's size and steps, sets up the blur and makes
  // the result target and the constants; the first Render clears the result. False when
  // something could not be made (the pass then draws nothing).
  bool Initialize(vrx::VertexBuffer* quad, uint32_t width, uint32_t height, int32_t quality);
  void Release();
  // Every frame: the constants with the last frame's view-projection and the scale ratio, and the
  // blur's constants when the scale moved.
  void UpdateConstants(vrx::Renderer* renderer, const vmath::Matrix4& previousViewProjection, float scaleX,
                       float scaleY);
  // Traces from the inputs and the last result into a pooled target, blurs it and keeps it in
  // the result target.
  void Render(vrx::Renderer* renderer, vrx::Texture* const* inputs, float scaleX, float scaleY);

  vrx::RenderTarget* GetResult() const { return result_; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  int32_t GetSteps() const { return steps_; }
  bool IsReady() const { return result_ != nullptr && constants_ != nullptr && blur_.IsReady(); }

 private:
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
  vrx::RenderTarget* result_ = nullptr;
  GaussBlurRenderer blur_;
  float lastScaleX_ = 1.0f;
  float lastScaleY_ = 1.0f;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int32_t steps_ = kDefaultSteps;
  bool dirty_ = false;
  bool clearRequested_ = false;
};

}  // namespace tenvo::graphics
