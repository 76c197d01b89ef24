// The tone-map pass: measures the scene's luminance into a half-size image, builds a luminance
// histogram on the GPU, adapts the exposure from it, and maps the high-range scene colour into the
// display range with that exposure. The scene renderer fills its constants each frame and resets
// its adaptation when a map loads or an event ends; the exposure texture also reaches every scene
// shader.
#pragma once

#include <cstdint>

#include "graphics/manager/graphics_manager.h"

namespace vrx {
class ConstantBuffer;
class GPUBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class ToneMapping {
 public:
  static constexpr uint32_t kConstantBytes = 64;
  static constexpr uint32_t kConstantWords = kConstantBytes / sizeof(float);
  static constexpr uint32_t kHistogramBytes = 512;
  static constexpr uint32_t kHistogramStride = 4;
  static constexpr uint32_t kExposureSlot = 4;
  static constexpr float kDefaultLowPercentile = 70.0f;
  static constexpr float kDefaultHighPercentile = 99.0f;
  // Word 13 of the constants: 1 on the first frame after a reset.
  static constexpr uint32_t kWordReset = 13;

  // What a map's scene settings give the adaptation: the exposure range (powers of 2) and the
  // further values the mapping reads at words 11, 14 and 15.
  struct Values {
    float minExposure = 0.0f;
    float maxExposure = 0.0f;
    float further[3] = {};
  };

  // The histogram's groups along one side of a luminance image: one per 32 texels, rounded up.
  static uint32_t HistogramGroups(uint32_t size);

  ToneMapping() = default;
  ~ToneMapping();
  ToneMapping(const ToneMapping&) = delete;
  ToneMapping& operator=(const ToneMapping&) = delete;

  // Keeps the quad (not owned) and makes the constants, the histogram and the 1 x 1 exposure
  // texture (an exposure of 1 until the first adaptation). False when one could not be made.
  bool Initialize(vrx::VertexBuffer* quad);
  void Finalize();
  // The next frame restarts the adaptation (word 13 is 1 for one frame).
  void RequestReset() { resetRequested_ = true; }
  // Percentiles 70 and 99.
  void ResetPercentiles();
  // Writes the constants for the frame: the luminance size is half the graphics manager's size.
  void UpdateConstants(vrx::Renderer* renderer);
  // Luminance, histogram clear, histogram and exposure update.
  void Measure(vrx::Renderer* renderer, vrx::Texture* color);
  // Maps the colour into the destination over its size times the scale with the exposure.
  void Apply(vrx::Renderer* renderer, vrx::RenderTarget* destination, vrx::Texture* color, float scaleX, float scaleY);

  bool IsReady() const { return constants_ != nullptr && histogram_ != nullptr && exposure_ != nullptr; }
  vrx::Texture* GetExposureTexture() const;
  vrx::GPUBuffer* GetHistogram() const { return histogram_; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }
  const float* GetConstantWords() const { return words_; }
  uint32_t GetLuminanceWidth() const { return luminanceWidth_; }
  uint32_t GetLuminanceHeight() const { return luminanceHeight_; }

  bool enabled = true;
  float lowPercentile = kDefaultLowPercentile;
  float highPercentile = kDefaultHighPercentile;
  Values values;
  // Word 12 of the constants.
  float toneValue = 0.0f;

 private:
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
  vrx::GPUBuffer* histogram_ = nullptr;
  vrx::RenderTarget* exposure_ = nullptr;
  uint32_t luminanceWidth_ = 0;
  uint32_t luminanceHeight_ = 0;
  bool resetRequested_ = true;
  float words_[kConstantWords] = {};
  UploadedConstants<kConstantBytes> uploaded_;
};

}  // namespace tenvo::graphics
