/*
 * Traces reflections at the quality's working size into a temporary target, blurs them and copies
 * them into the kept result, which the next trace reads as history. Initialize must succeed first,
 * since the per-frame methods return early while IsReady is false. Each frame UpdateConstants
 * comes before Render, which binds the constants it uploaded. The scale arguments shrink the drawn
 * area inside fixed-size targets, so a scale change needs no new targets.
 */
#include "graphics/lighting/graphics_ssr.h"

#include <cstring>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

constexpr float kTraceConstant = 30.0f;


}  // namespace

// Writes no step count for a quality outside 1 to 3, so the caller must preset `steps`, as
// Initialize does with kDefaultSteps. At 1920x1080, quality 1 gives 960x540 with 8 steps, and
// quality 3 keeps the full size with 128.
void ScreenSpaceReflection::QualitySize(int32_t quality, uint32_t width, uint32_t height, uint32_t* outWidth,
                                        uint32_t* outHeight, int32_t* steps) {
  *outWidth = width;
  *outHeight = height;
  if (quality == 1 || quality == 2) {
    *steps = quality == 1 ? 8 : 64;
    *outWidth = width >> 1;
    *outHeight = height >> 1;
  } else if (quality == 3) {
    *steps = 128;
  }
}

ScreenSpaceReflection::~ScreenSpaceReflection() { Release(); }

bool ScreenSpaceReflection::Initialize(vrx::VertexBuffer* quad, uint32_t width, uint32_t height, int32_t quality) {
  Release();
  quad_ = quad;
  steps_ = kDefaultSteps;
  QualitySize(quality, width, height, &width_, &height_, &steps_);
  lastScaleX_ = lastScaleY_ = 1.0f;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  // Halving turns a one-pixel side into 0, so the size is checked after QualitySize. Nothing has
  // been created yet on this path.
  if (device == nullptr || width_ == 0 || height_ == 0) return false;
  blur_.Initialize(quad, GaussBlurRenderer::kKindSeven);
  blur_.width = static_cast<float>(width_);
  blur_.height = static_cast<float>(height_);
  blur_.sigma = kBlurSigma;
  blur_.rotation = 0.0f;
  blur_.scaleX = blur_.scaleY = 1.0f;
  blur_.dirty = true;
  vrx::RenderTargetDesc desc;
  desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
  desc.width = width_;
  desc.height = height_;
  result_ = device->CreateRenderTarget(desc);
  constants_ = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
  dirty_ = true;
  clearRequested_ = true;
  // The creation results are checked together here, and a partial set is released so that IsReady
  // stays false.
  if (IsReady()) return true;
  Release();
  return false;
}

void ScreenSpaceReflection::Release() {
  blur_.Finalize();
  vrx::ReleaseAndClear(constants_);
  vrx::ReleaseAndClear(result_);
  quad_ = nullptr;
}

void ScreenSpaceReflection::UpdateConstants(vrx::Renderer* renderer, const vmath::Matrix4& previousViewProjection,
                                            float scaleX, float scaleY) {
  if (renderer == nullptr || !IsReady()) return;
  const float dx = scaleX - lastScaleX_;
  const float dy = scaleY - lastScaleY_;
  // Compares a squared distance: a change of 0.001 on one axis gives 1e-6 and marks the blur
  // dirty, while 0.0003 gives 9e-8 and does not.
  if (dx * dx + dy * dy > kEpsilon) dirty_ = true;
  uint8_t bytes[kConstantBytes] = {};
  const int32_t steps = steps_;
  // Needs the previous call's scale, so lastScaleX_ and lastScaleY_ may only be overwritten at the
  // end of this method.
  const float values[3] = {kTraceConstant, sp::ScaleRatio(lastScaleX_, scaleX), sp::ScaleRatio(lastScaleY_, scaleY)};
  // The buffer layout is the step count at byte 0, three floats at 4 to 15 and the transposed
  // matrix at 16 to 79, which fills the 80 bytes exactly.
  std::memcpy(bytes, &steps, sizeof steps);
  std::memcpy(bytes + 4, values, sizeof values);
  float matrix[16];
  StoreTransposed(previousViewProjection, matrix);
  std::memcpy(bytes + 16, matrix, sizeof matrix);
  UploadConstants(renderer, constants_, bytes);
  if (dirty_) {
    blur_.scaleX = scaleX;
    blur_.scaleY = scaleY;
    blur_.dirty = true;
    dirty_ = false;
  }
  blur_.UpdateConstants(renderer);
  lastScaleX_ = scaleX;
  lastScaleY_ = scaleY;
}

void ScreenSpaceReflection::Render(vrx::Renderer* renderer, vrx::Texture* const* inputs, float scaleX, float scaleY) {
  if (renderer == nullptr || !IsReady() || inputs == nullptr) return;
  // The trace reads result_ before anything has been drawn into it, so the first frame needs
  // defined contents there.
  if (clearRequested_) {
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    renderer->ClearRenderTarget(result_, zero, 0);
    clearRequested_ = false;
  }
  sp::PooledTargets held;
  vrx::RenderTarget* trace = sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM), width_, height_, false);
  // Without a temporary target the frame is skipped and result_ keeps its contents.
  if (trace == nullptr) return;
  // A 960-wide target at scale 0.75 draws 720 pixels; the fraction is cut off.
  const int32_t drawnWidth = static_cast<int32_t>(static_cast<float>(width_) * scaleX);
  const int32_t drawnHeight = static_cast<int32_t>(static_cast<float>(height_) * scaleY);
  BeginFullScreenPass(renderer, trace, Manager::kPostSSR, drawnWidth, drawnHeight);
  // `inputs` must hold kInputCount entries, which take slots 0 to 3; the last result follows in
  // slot 4.
  for (uint32_t slot = 0; slot < kInputCount; ++slot) renderer->SetPSResource(slot, inputs[slot]);
  renderer->SetPSResource(kInputCount, result_->GetTexture());
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetPSSampler(1, sp::kSamplerPoint);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  DrawFullScreenQuad(renderer, quad_);
  // result_ was just read as a texture and is drawn to by the blur next, so its slot has to be
  // emptied first.
  UnbindPixelTextures(renderer, 0, kInputCount + 1);
  // Across into the result, down back into the trace, then the trace is kept.
  blur_.Render(renderer, result_, trace, trace->GetTexture(), scaleX, scaleY);
  renderer->CopyToTarget(quad_, result_, trace->GetTexture(), false, drawnWidth, drawnHeight, sp::kSamplerLinear,
                         false);
}

}  // namespace tenvo::graphics
