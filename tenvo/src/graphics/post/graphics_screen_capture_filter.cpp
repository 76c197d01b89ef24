/*
 * Fades a captured frame in over the live image or in place of it. Update advances the fades, asks
 * the cross-fade renderer for captures and turns the fade values into tint and blur settings.
 * Render then takes the capture through the colour blur, the optional blur and the tint, using
 * pooled targets, into the destination. Render works from the values the last Update left, so
 * Update has to run first. The image and its captured flag live in the cross-fade renderer, and
 * the visibility tests follow that flag.
 */
#include "graphics/post/graphics_screen_capture_filter.h"

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

}  // namespace

ScreenCaptureFilter::ScreenCaptureFilter() { ResetParameters(); }

ScreenCaptureFilter::~ScreenCaptureFilter() { Release(); }

bool ScreenCaptureFilter::Initialize(CrossFadeRenderer* capture, uint32_t width, uint32_t height) {
  Release();
  capture_ = capture;
  width_ = width;
  height_ = height;
  quad_ = vrx::CreateFullScreenQuad();
  copyQuad_ = vrx::CreateFullScreenQuad();
  // The tests stop at the first failure, so the blur is not set up on a missing quad; Release then
  // drops whatever was made.
  if (quad_ == nullptr || copyQuad_ == nullptr || !blur_.Initialize(quad_, GaussBlurRenderer::kKindFifteen)) {
    Release();
    return false;
  }
  const Manager* manager = Manager::GetInstance();
  const uint32_t renderWidth = manager != nullptr ? manager->GetRenderWidth() : width;
  const uint32_t renderHeight = manager != nullptr ? manager->GetRenderHeight() : height;
  const bool made = colorBlur_.Initialize(quad_, renderWidth, renderHeight) && tint_.Initialize(quad_);
  tint_.color1 = vmath::Vector3(1.0f, 1.0f, 1.0f);
  tint_.color2 = vmath::Vector3(0.0f, 0.0f, 0.0f);
  tint_.strength = vrx::Tween<float>{};
  tint_.value = 1.0f;
  if (made && IsReady()) return true;
  Release();
  return false;
}

// The passes go before the quads because the colour blur and the tint keep plain pointers to
// quad_. The capture pointer, the sizes and the fades stay, so HasCapture can still be true
// afterwards while IsReady is false.
void ScreenCaptureFilter::Release() {
  blur_.Finalize();
  colorBlur_.Release();
  tint_.Release();
  vrx::ReleaseAndClear(quad_);
  vrx::ReleaseAndClear(copyQuad_);
}

void ScreenCaptureFilter::ResetParameters() {
  color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  colorBlurStrength.Set(1.0f);
  amount.Set(0.0f);
  blurAmount.Set(0.0f);
  cover.Set(0.0f);
  variant = previousVariant_ = 0;
  requestState = 0;
  blurActive_ = false;
}

bool ScreenCaptureFilter::HasCapture() const { return capture_ != nullptr && capture_->captured; }

// With the cover at 0.3 on its way to 1, this is true when no frames are being asked for. While
// requestState is 1 the scene must still be drawn to be captured, so it stays false until the
// cover itself reaches 1.
bool ScreenCaptureFilter::Covers() const {
  return cover.current >= 1.0f || (cover.target >= 1.0f && requestState == 0);
}

// Tests the variant latched by the last Update, not the public one, so a variant changed between
// updates cannot move the filter from the scene to the finished frame halfway through. The same
// latch keeps this and DrawsOverFrame from both being true.
bool ScreenCaptureFilter::IsDrawable() const { return cover.current > 0.0f && HasCapture() && previousVariant_ == 0; }

bool ScreenCaptureFilter::DrawsOverFrame() const {
  return cover.current > 0.0f && HasCapture() && previousVariant_ != 0;
}

void ScreenCaptureFilter::Update(vrx::Renderer* renderer, float dt) {
  // The request is raised again at each update of the fade-in, and clearing the flag makes
  // HasCapture false until the cross-fade renderer has taken the new frame. The test sees the
  // cover before it advances below, so the update that completes the fade still asks for one last
  // frame.
  if (requestState == kRequesting && cover.elapsed < cover.duration && cover.current < 1.0f && capture_ != nullptr) {
    capture_->hidden = variant;
    capture_->captureRequest = true;
    capture_->captured = false;
  }
  previousVariant_ = variant;
  color.Update(dt);
  amount.Update(dt);
  blurAmount.Update(dt);
  colorBlurStrength.Update(dt);
  cover.Update(dt);
  tint_.color1 = color.current;
  tint_.color2 = vmath::Vector3(0.0f, 0.0f, 0.0f);
  tint_.strength = vrx::Tween<float>{};
  // The tint runs opposite to the amount: an amount of 0.25 gives a strength of 0.75. The tween is
  // rebuilt at each update because the fading is already done by the amount.
  tint_.strength.Set(1.0f - amount.current);
  tint_.strength.easing = vrx::kEasingLinear;
  tint_.value = cover.current;
  blurActive_ = blurAmount.current > 0.0f;
  // The cover is also the tint's value, so inside this branch the tint's own early return is not
  // taken and its constants are written.
  if (cover.current > 0.0f) {
    colorBlur_.Update(renderer, colorBlurStrength.current);
    tint_.Update(renderer, dt);
  }
}

bool ScreenCaptureFilter::Render(vrx::Renderer* renderer, vrx::Texture* source, vrx::RenderTarget* destination,
                                 float copyScaleX, float copyScaleY, float sourceCopyScaleX, float sourceCopyScaleY,
                                 float tintScaleX, float tintScaleY) {
  const vrx::Texture* out = sp::TextureOf(destination);
  vrx::Texture* captured = capture_ != nullptr ? sp::TextureOf(capture_->GetCapture()) : nullptr;
  if (renderer == nullptr || !IsReady() || out == nullptr || captured == nullptr) return false;
  const float captureX = capture_->GetCaptureScaleX();
  const float captureY = capture_->GetCaptureScaleY();
  blur_.rotation = 0.0f;
  blur_.sigma = blurAmount.current;
  blur_.width = static_cast<float>(width_ >> 1);
  blur_.height = static_cast<float>(height_ >> 1);
  blur_.scaleX = captureX;
  blur_.scaleY = captureY;
  // The sigma and the capture scale can change between calls, so the constants are rewritten for
  // each one.
  blur_.dirty = true;
  blur_.UpdateConstants(renderer);
  // One scale serves the colour blur, the blur and the tint, since they all draw with quad_. It
  // has to be set before the first of them draws.
  vrx::SetFullScreenQuadScale(quad_, renderer, captureX, captureY);
  // The source and its copy hold an image over the part the source-copy scale gives; the capture
  // over the part its own scale gave when it was taken, whatever the render scale is now.
  if (source != nullptr) {
    vrx::SetFullScreenQuadScale(copyQuad_, renderer, sourceCopyScaleX, sourceCopyScaleY);
  } else {
    vrx::SetFullScreenQuadScale(copyQuad_, renderer, captureX, captureY);
  }

  const uint32_t format = sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM);
  sp::PooledTargets held;
  // Pooled targets are gathered before the destination is touched, so a failure here or below
  // leaves its image as it was.
  vrx::RenderTarget* image = sp::Acquire(held, format, width_, height_, false);
  if (image == nullptr) return false;
  // A destination is never read in the pass that writes it: its own texture is copied first, at
  // its own size, so a frame larger than the render size keeps its detail.
  if (source != nullptr && source == out) {
    const uint32_t sourceWidth = out->GetDesc().width;
    const uint32_t sourceHeight = out->GetDesc().height;
    vrx::RenderTarget* copy = sp::Acquire(held, format, sourceWidth, sourceHeight, false);
    if (copy == nullptr) return false;
    renderer->CopyToTarget(copyQuad_, copy, source, true, sp::Scaled(sourceWidth, sourceCopyScaleX),
                           sp::Scaled(sourceHeight, sourceCopyScaleY), sp::kSamplerLinear, false);
    source = copy->GetTexture();
  }
  vrx::RenderTarget* blurTargets[2] = {};
  // With no blur amount the two extra targets are not taken and the tint reads the
  // colour-corrected image directly.
  if (blurActive_) {
    blurTargets[0] = sp::Acquire(held, format, width_, height_, false);
    blurTargets[1] = sp::Acquire(held, format, width_, height_, false);
    if (blurTargets[0] == nullptr || blurTargets[1] == nullptr) return false;
  }
  colorBlur_.Render(renderer, image, captured, captureX, captureY);
  if (blurActive_) {
    blur_.Render(renderer, blurTargets[0], blurTargets[1], image->GetTexture(), captureX, captureY);
    // The second target holds the blurred result; the first is only the step between.
    image = blurTargets[1];
  }
  BeginFullScreenPass(renderer, destination, Manager::kPostCopy, sp::Scaled(out->GetDesc().width, copyScaleX),
                      sp::Scaled(out->GetDesc().height, copyScaleY));
  renderer->SetPSResource(0, source != nullptr ? source : captured);
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  DrawFullScreenQuad(renderer, copyQuad_);
  UnbindPixelTextures(renderer, 0, 1);
  // Comes last because it blends over the copy just drawn; the other way round, the copy would
  // cover it.
  tint_.Render(renderer, destination, image->GetTexture(), true, true, tintScaleX, tintScaleY);
  return true;
}

}  // namespace tenvo::graphics
