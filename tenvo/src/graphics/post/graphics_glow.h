// The glow pass: extracts the bright parts of the image at half the render size, blurs them into a
// chain of five levels (half to 1/32 of the render size) and adds them back over the image. The
// environment gives its glow intensity and threshold and the atmosphere's fade each frame; scripts
// set their own intensity and threshold.
#pragma once

#include <cstdint>

#include "graphics/post/graphics_gauss_blur.h"

namespace vrx {
class ConstantBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class GlowRenderer {
 public:
  static constexpr uint32_t kLevelCount = 5;
  static constexpr uint32_t kTargetCount = 2 * kLevelCount + 1;
  static constexpr uint32_t kConstantBytes = 80;
  static constexpr uint32_t kConstantWords = kConstantBytes / sizeof(float);
  static constexpr float kLevelSigma = 2.5f;
  static constexpr float kDefaultScriptThreshold = 0.85f;
  // Where the values sit in the constants, in words.
  static constexpr uint32_t kWordLimits = 0;
  static constexpr uint32_t kWordIntensity = 10;
  static constexpr uint32_t kWordThreshold = 11;
  static constexpr uint32_t kWordScriptIntensity = 12;
  static constexpr uint32_t kWordScriptThreshold = 13;
  static constexpr uint32_t kWordFadeStart = 14;
  static constexpr uint32_t kWordFadeScale = 15;
  static constexpr uint32_t kWordAtmosphere = 16;

  GlowRenderer() = default;
  ~GlowRenderer();
  GlowRenderer(const GlowRenderer&) = delete;
  GlowRenderer& operator=(const GlowRenderer&) = delete;

  // Keeps the scene's quad (not owned), takes half the render size and makes its own quad, the five
  // level quads with their fifteen-tap blurs and the constants. Run again after Finalize when the
  // render size changes. False when something could not be made (the pass then draws nothing).
  bool Initialize(vrx::VertexBuffer* sceneQuad, uint32_t renderWidth, uint32_t renderHeight);
  void Finalize();
  // The script's intensity 1.0 and threshold 0.85.
  void ResetParameters();
  // The screen command's form: intensity and threshold from the first two arguments, 0 for one
  // that is absent.
  void SetScriptParameters(const float* arguments, uint32_t count);
  // Points the quads and the level blurs at the drawn part of each level and rewrites the
  // constants (every frame, changed or not).
  void Update(vrx::Renderer* renderer, float scaleX, float scaleY);
  // From the colour into the output target: the high pass with the colour, scene targets 0 and 1
  // and the depth, the blur chain and the combine. Its eleven pooled targets go back before it
  // returns.
  void Render(vrx::Renderer* renderer, vrx::RenderTarget* output, vrx::Texture* color, vrx::Texture* depth,
              vrx::Texture* gbuffer0, vrx::Texture* gbuffer1, float scaleX, float scaleY);
  // The words Update wrote last.
  const float* GetConstantWords() const { return words_; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }
  uint32_t GetHalfWidth() const { return halfWidth_; }
  uint32_t GetHalfHeight() const { return halfHeight_; }
  bool IsReady() const { return constants_ != nullptr; }

  // From the environment each frame.
  float environmentIntensity = 1.0f;
  float environmentThreshold = 1.0f;
  float fadeStart = 80.0f;
  float fadeEnd = 120.0f;
  float atmosphereIntensity = 0.0f;
  // From scripts.
  float scriptIntensity = 1.0f;
  float scriptThreshold = kDefaultScriptThreshold;

 private:
  uint32_t LevelWidth(uint32_t level) const { return halfWidth_ >> level; }
  uint32_t LevelHeight(uint32_t level) const { return halfHeight_ >> level; }

  vrx::VertexBuffer* sceneQuad_ = nullptr;
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::VertexBuffer* levelQuads_[kLevelCount] = {};
  vrx::ConstantBuffer* constants_ = nullptr;
  uint32_t halfWidth_ = 0;
  uint32_t halfHeight_ = 0;
  GaussBlurRenderer levelBlurs_[kLevelCount];
  float words_[kConstantWords] = {};
  // The scale the quads were last written for, once they were.
  bool written_ = false;
  float writtenScale_[2] = {};
};

}  // namespace tenvo::graphics
