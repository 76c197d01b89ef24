/*
 * Measures the brightness of the scene on the GPU and applies the resulting exposure to the image.
 * UpdateConstants fixes the luminance size and the shared constants, Measure reduces the colour to
 * a histogram and from it writes a 1 x 1 exposure texture, and Apply reads that texture while
 * drawing the final image. UpdateConstants has to come before Measure, which does nothing while
 * the luminance size is 0. The exposure stays on the GPU between calls, so Apply uses the last one
 * written when no new measurement was made.
 */
#include "graphics/post/graphics_tone_mapping.h"

#include <algorithm>
#include <cmath>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

constexpr uint32_t kClearGroups = 8;

// Unbinds both unordered-access slots because the clear pass writes through slot 0 and the later
// ones through slot 1. A buffer still bound for writing could not be read by the next pass. The
// casts pick the overload, which a bare nullptr would leave open.
void ClearComputeBindings(vrx::Renderer* renderer) {
  renderer->SetCSResource(0, static_cast<vrx::Texture*>(nullptr));
  for (uint32_t slot = 0; slot < 2; ++slot) {
    renderer->SetCSUnorderedAccess(slot, static_cast<vrx::GPUBuffer*>(nullptr), nullptr);
  }
  renderer->SetCSConstantBuffer(sp::kSlotPassConstants, nullptr);
  renderer->SetComputeShader(nullptr);
}

}  // namespace

uint32_t ToneMapping::HistogramGroups(uint32_t size) {
  // One group for every 32 texels, rounded up so the remainder at the edge is counted too: 960
  // gives 30, and 540 gives 16.875 and so 17.
  return static_cast<uint32_t>(std::ceil(static_cast<float>(size) * 0.5f * 0.0625f));
}

ToneMapping::~ToneMapping() { Finalize(); }

bool ToneMapping::Initialize(vrx::VertexBuffer* quad) {
  Finalize();
  // Set after Finalize, which clears the quad pointer as well.
  quad_ = quad;
  resetRequested_ = true;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  constants_ = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
  vrx::GPUBufferDesc histogram;
  histogram.size = kHistogramBytes;
  histogram.stride = kHistogramStride;
  histogram.shaderResource = 1;
  histogram.structured = 1;
  histogram.unorderedAccess = 1;
  histogram_ = device->CreateGPUBuffer(histogram, nullptr, nullptr);
  vrx::RenderTargetDesc exposure;
  exposure.format = vrx::RenderDataFormat::R32G32_FLOAT;
  exposure.width = exposure.height = 1;
  exposure.arraySize = exposure.mipLevels = 1;
  exposure.unorderedAccess = 1;
  exposure_ = device->CreateRenderTarget(exposure);
  // Starts both channels at 1, so Apply has a defined exposure to read before the first
  // measurement.
  if (exposure_ != nullptr && device->GetImmediateRenderer() != nullptr) {
    const float one[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    device->GetImmediateRenderer()->ClearRenderTarget(exposure_, one, 0);
  }
  if (IsReady()) return true;
  Finalize();
  return false;
}

void ToneMapping::Finalize() {
  vrx::ReleaseAndClear(constants_);
  // The record of what was uploaded goes with its buffer, as a new buffer has received none of
  // those words.
  uploaded_.Forget();
  vrx::ReleaseAndClear(histogram_);
  vrx::ReleaseAndClear(exposure_);
  quad_ = nullptr;
}

vrx::Texture* ToneMapping::GetExposureTexture() const { return sp::TextureOf(exposure_); }

// Takes effect at the next UpdateConstants, which is where the percentiles are read.
void ToneMapping::ResetPercentiles() {
  lowPercentile = kDefaultLowPercentile;
  highPercentile = kDefaultHighPercentile;
}

void ToneMapping::UpdateConstants(vrx::Renderer* renderer) {
  const Manager* manager = Manager::GetInstance();
  // Half the render size, such as 960 x 540 for 1920 x 1080. Measure sizes its target and its
  // dispatch from the same two members, so they agree with the words sent to the shaders. Without
  // a manager both are 0.
  luminanceWidth_ = manager != nullptr ? manager->GetRenderWidth() / 2 : 0;
  luminanceHeight_ = manager != nullptr ? manager->GetRenderHeight() / 2 : 0;
  words_[0] = static_cast<float>(luminanceWidth_);
  words_[1] = static_cast<float>(luminanceHeight_);
  words_[2] = 1.0f / 18.0f;
  words_[3] = 0.5f;
  // Percentages become fractions, and the low end is held just under the high one: a low of 98
  // with a high of 95 is cut to 94.99 and sent as 0.9499.
  words_[4] = std::min(std::max(lowPercentile, 1.0f), highPercentile - 0.01f) * 0.01f;
  words_[5] = std::min(std::max(highPercentile, 1.01f), 99.0f) * 0.01f;
  // The limits are given as powers of two: -1 becomes a factor of 0.5 and 3 a factor of 8.
  words_[6] = std::exp2(values.minExposure);
  words_[7] = std::exp2(values.maxExposure);
  words_[8] = 2.0f;
  words_[9] = 1.0f;
  words_[10] = 1.0f / 60.0f;
  words_[11] = values.further[0];
  words_[12] = toneValue;
  // A reset request is sent by one call only; the next writes 0 here unless it was asked for
  // again.
  words_[kWordReset] = resetRequested_ ? 1.0f : 0.0f;
  words_[14] = values.further[1];
  words_[15] = values.further[2];
  resetRequested_ = false;
  if (constants_ != nullptr && renderer != nullptr) uploaded_.Upload(renderer, constants_, words_);
}

// Runs four steps in a fixed order, each reading what the one before wrote: luminance draw,
// histogram clear, histogram fill, exposure update. Returning early leaves the previous exposure
// in place.
void ToneMapping::Measure(vrx::Renderer* renderer, vrx::Texture* color) {
  if (renderer == nullptr || !IsReady() || color == nullptr || luminanceWidth_ == 0 || luminanceHeight_ == 0) return;
  sp::PooledTargets held;
  vrx::RenderTarget* luminance =
      sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R32_FLOAT), luminanceWidth_, luminanceHeight_, false);
  if (luminance == nullptr) return;
  BeginFullScreenPass(renderer, luminance, Manager::kPostToneMapLum, static_cast<int32_t>(luminanceWidth_),
                      static_cast<int32_t>(luminanceHeight_));
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetPSResource(0, color);
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetPSSampler(1, sp::kSamplerPoint);
  DrawFullScreenQuad(renderer, quad_);
  renderer->SetPSResource(0, static_cast<vrx::Texture*>(nullptr));
  // The exposure texture is written by the last compute step, so it must not stay bound for
  // reading from an earlier pass.
  renderer->SetPSResource(kExposureSlot, static_cast<vrx::Texture*>(nullptr));
  // Releases the luminance target from output, since the histogram pass reads it as a texture.
  renderer->SetRenderTargets(0, nullptr, nullptr, false, nullptr, 0);

  renderer->SetComputeShader(Manager::ComputeProgram(Manager::kToneMapClear));
  renderer->SetCSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetCSUnorderedAccess(0, histogram_, nullptr);
  // The histogram keeps its counts on the GPU, so without this step the new frame would be added
  // to the old one.
  renderer->Dispatch(kClearGroups, 1, 1);
  ClearComputeBindings(renderer);

  renderer->SetComputeShader(Manager::ComputeProgram(Manager::kToneMapHistogram));
  renderer->SetCSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetCSResource(0, luminance->GetTexture());
  renderer->SetCSSampler(0, sp::kSamplerLinear);
  renderer->SetCSUnorderedAccess(1, histogram_, nullptr);
  renderer->Dispatch(HistogramGroups(luminanceWidth_), HistogramGroups(luminanceHeight_), 1);
  ClearComputeBindings(renderer);

  renderer->SetComputeShader(Manager::ComputeProgram(Manager::kToneMapUpdate));
  renderer->SetCSConstantBuffer(sp::kSlotPassConstants, constants_);
  // The histogram changes from output to input here, which works only because its write binding
  // was removed after the fill.
  renderer->SetCSResource(0, histogram_);
  renderer->SetCSUnorderedAccess(1, exposure_->GetTexture(), nullptr, 0);
  renderer->Dispatch(1, 1, 1);
  // The histogram was bound as a buffer, so it is unbound through the buffer overload before the
  // shared cleanup clears the slot as a texture.
  renderer->SetCSResource(0, static_cast<vrx::GPUBuffer*>(nullptr));
  ClearComputeBindings(renderer);
}

// Draws with the constants and the exposure as they stand and changes neither.
void ToneMapping::Apply(vrx::Renderer* renderer, vrx::RenderTarget* destination, vrx::Texture* color, float scaleX,
                        float scaleY) {
  if (renderer == nullptr || !IsReady() || destination == nullptr || color == nullptr) return;
  BeginScaledFullScreenPass(renderer, destination, Manager::kPostToneMap, scaleX, scaleY);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetPSResource(0, color);
  renderer->SetPSResource(kExposureSlot, GetExposureTexture());
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetPSSampler(1, sp::kSamplerPoint);
  DrawFullScreenQuad(renderer, quad_);
  renderer->SetPSResource(0, static_cast<vrx::Texture*>(nullptr));
  // Frees the exposure texture for the next Measure to write.
  renderer->SetPSResource(kExposureSlot, static_cast<vrx::Texture*>(nullptr));
}

}  // namespace tenvo::graphics
