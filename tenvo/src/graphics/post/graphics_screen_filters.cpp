/*
 * Implements three full-screen passes that share one pattern: a per-frame call uploads a small
 * constant buffer, and Render binds it with the source, draws a quad and unbinds the textures
 * again. The monotone and colour-blur passes draw with a quad lent by their owner, who also sets
 * the part of the source it reads. The cross-fade owns its quads and a capture target, and passes
 * a request from flag to pending to captured across Prepare and Render.
 */
#include "graphics/post/graphics_screen_filters.h"

#include <cmath>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

constexpr float kStrengthEpsilon = 1.1920929e-7f;

// Gives null without a device, which the Initialize methods see as a failed creation.
vrx::ConstantBuffer* MakeConstants(uint32_t bytes) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  return device != nullptr ? device->CreateConstantBuffer(bytes, 1, nullptr) : nullptr;
}

}  // namespace

// ---- Monotone ----

MonotoneRenderer::~MonotoneRenderer() { Release(); }

// Only the constants decide readiness: the quad is kept unchecked and has to outlive this object's
// draws.
bool MonotoneRenderer::Initialize(vrx::VertexBuffer* quad) {
  Release();
  quad_ = quad;
  constants_ = MakeConstants(kConstantBytes);
  return constants_ != nullptr;
}

void MonotoneRenderer::Release() { vrx::ReleaseAndClear(constants_); }

void MonotoneRenderer::Update(vrx::Renderer* renderer, float dt) {
  strength.Update(dt);
  // When both are at 0 nothing is uploaded and the buffer keeps its earlier words.
  if (strength.current <= 0.0f && value <= 0.0f) return;
  // Eight floats fill the 32 bytes: each colour takes three, and the fourth place of each row
  // carries the value and then the strength.
  const float words[8] = {color1.x, color1.y, color1.z, value, color2.x, color2.y, color2.z, strength.current};
  UploadConstants(renderer, constants_, words);
}

void MonotoneRenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::Texture* source, bool blend,
                              bool linear, float scaleX, float scaleY) {
  if (renderer == nullptr || !IsReady() || target == nullptr) return;
  BeginScaledFullScreenPass(renderer, target, Manager::kPostMonotone, scaleX, scaleY);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetPSResource(0, source);
  renderer->SetBlendState(blend ? sp::kBlendAlpha : sp::kBlendOpaque);
  renderer->SetPSSampler(0, linear ? sp::kSamplerLinear : sp::kSamplerPoint);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 1);
  // Puts the opaque state back so that the blending does not carry over into the next pass.
  if (blend) renderer->SetBlendState(sp::kBlendOpaque);
}

// ---- Cross-fade ----

CrossFadeRenderer::~CrossFadeRenderer() { Release(); }

bool CrossFadeRenderer::Initialize() {
  Release();
  drawQuad_ = vrx::CreateFullScreenQuad();
  captureQuad_ = vrx::CreateFullScreenQuad();
  constants_ = MakeConstants(kConstantBytes);
  // A new buffer holds no alpha yet, so the first Prepare has to upload even if the alpha has not
  // changed since the last one.
  alphaChanged_ = true;
  if (!IsReady()) {
    Release();
    return false;
  }
  // Without a back buffer yet, the capture target is made at the first capture.
  FollowBackBuffer();
  return true;
}

// The captured flag falls together with the target, so nothing tries to draw a capture that is
// gone. The alpha, the hidden value and an unread captureRequest survive, and the next Prepare
// still picks that request up.
void CrossFadeRenderer::Release() {
  vrx::ReleaseAndClear(drawQuad_);
  vrx::ReleaseAndClear(captureQuad_);
  vrx::ReleaseAndClear(constants_);
  vrx::ReleaseAndClear(capture_);
  captured = false;
  capturePending_ = false;
}

bool CrossFadeRenderer::FollowBackBuffer() {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  const vrx::Texture* back = device != nullptr ? sp::TextureOf(device->GetMainColorTarget()) : nullptr;
  // Without a back buffer to measure against, a target already held is good enough.
  if (back == nullptr) return capture_ != nullptr;
  const vrx::Texture* held = sp::TextureOf(capture_);
  if (held != nullptr && held->GetDesc().width == back->GetDesc().width &&
      held->GetDesc().height == back->GetDesc().height) {
    return true;
  }
  vrx::RenderTargetDesc desc;
  desc.format = back->GetDesc().format;
  desc.width = back->GetDesc().width;
  desc.height = back->GetDesc().height;
  desc.mipLevels = 1;
  desc.arraySize = 1;
  // The new target is made before the old one is let go, so a failure keeps the old capture.
  // Render then leaves the request pending and tries again at its next call.
  vrx::RenderTarget* made = device->CreateRenderTarget(desc);
  if (made == nullptr) return false;
  // A frame in flight may still read the old capture: it goes through the deferred release.
  vrx::ReleaseAndClear(capture_);
  capture_ = made;
  return true;
}

void CrossFadeRenderer::Start() {
  hidden = 0;
  captured = false;
  captureRequest = true;
  SetAlpha(1.0f);
}

// Only raises the flag. Going from 1 to 0.5 and back to 1 before a Prepare costs one upload of the
// same value but cannot lose a change.
void CrossFadeRenderer::SetAlpha(float alpha) {
  if (alpha != alpha_) alphaChanged_ = true;
  alpha_ = alpha;
}

void CrossFadeRenderer::Prepare(vrx::Renderer* renderer) {
  if (alphaChanged_) {
    // Render tests this copy, so its decision to draw matches the alpha in the buffer even if
    // SetAlpha is called after Prepare.
    appliedAlpha_ = alpha_;
    const float words[4] = {alpha_, 0.0f, 0.0f, 0.0f};
    UploadConstants(renderer, constants_, words);
    alphaChanged_ = false;
  }
  appliedHidden_ = hidden;
  // The request becomes private state here. One raised after this point waits for the next
  // Prepare, while a pending one lasts until Render has really taken the image.
  if (captureRequest) capturePending_ = true;
  captureRequest = false;
}

bool CrossFadeRenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* target, float scaleX, float scaleY) {
  const vrx::Texture* targetTexture = sp::TextureOf(target);
  if (renderer == nullptr || !IsReady() || targetTexture == nullptr) return false;
  if (capturePending_ && FollowBackBuffer()) {
    const vrx::Texture* held = capture_->GetTexture();
    // The capture and the draw below can both happen in one call with different scales, hence a
    // quad for each.
    vrx::SetFullScreenQuadScale(captureQuad_, renderer, scaleX, scaleY);
    renderer->CopyToTarget(captureQuad_, capture_, target->GetTexture(), false, sp::Scaled(held->GetDesc().width, scaleX),
                           sp::Scaled(held->GetDesc().height, scaleY), sp::kSamplerLinear, false);
    // The scale is kept with the image because later frames may be drawn at another one. A capture
    // taken at 0.5 fills half the target's width and height, and that half is what gets stretched
    // over a frame drawn at 1.0.
    captureScaleX_ = scaleX;
    captureScaleY_ = scaleY;
    capturePending_ = false;
    captured = true;
  }
  // False reports only that nothing was drawn: with the alpha at 0 a capture may still have been
  // taken just above.
  if (appliedAlpha_ <= 0.0f || !captured) return false;
  vrx::SetFullScreenQuadScale(drawQuad_, renderer, captureScaleX_, captureScaleY_);
  BeginScaledFullScreenPass(renderer, target, Manager::kPostCopyBlend, scaleX, scaleY);
  renderer->SetBlendState(sp::kBlendAlpha);
  renderer->SetPSResource(0, capture_->GetTexture());
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  DrawFullScreenQuad(renderer, drawQuad_);
  UnbindPixelTextures(renderer, 0, 1);
  renderer->SetBlendState(sp::kBlendOpaque);
  return true;
}

// ---- Colour blur ----

ColorBlurRenderer::~ColorBlurRenderer() { Release(); }

bool ColorBlurRenderer::Initialize(vrx::VertexBuffer* quad, uint32_t width, uint32_t height) {
  Release();
  quad_ = quad;
  if (!blur_.Initialize(quad, GaussBlurRenderer::kKindSeven)) return false;
  // A render size of 1920 x 1080 gives the blur 480 x 270.
  blur_.width = static_cast<float>(width >> 2);
  blur_.height = static_cast<float>(height >> 2);
  blur_.sigma = kBlurSigma;
  blur_.rotation = 0.0f;
  blur_.scaleX = blur_.scaleY = 1.0f;
  blur_.dirty = true;
  strength_ = 1.0f;
  // Makes the first Update upload even when it brings the strength of 1 already stored.
  dirty_ = true;
  constants_ = MakeConstants(kConstantBytes);
  if (IsReady()) return true;
  Release();
  return false;
}

void ColorBlurRenderer::Release() {
  blur_.Finalize();
  vrx::ReleaseAndClear(constants_);
}

void ColorBlurRenderer::Update(vrx::Renderer* renderer, float newStrength) {
  // Compares with the last strength accepted, so steps too small to count add up until together
  // they pass the threshold.
  if (std::fabs(newStrength - strength_) >= kStrengthEpsilon) {
    strength_ = newStrength;
    dirty_ = true;
  }
  if (dirty_ && constants_ != nullptr) {
    const float words[4] = {strength_, 0.0f, 0.0f, 0.0f};
    UploadConstants(renderer, constants_, words);
    dirty_ = false;
  }
  blur_.UpdateConstants(renderer);
}

// The quad's scale is not set here: the caller does it first, as ScreenCaptureFilter::Render does
// with its capture scale. The quarter size follows the target passed in.
void ColorBlurRenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::Texture* source, float scaleX,
                               float scaleY) {
  const vrx::Texture* targetTexture = sp::TextureOf(target);
  if (renderer == nullptr || !IsReady() || targetTexture == nullptr) return;
  const uint32_t quarterWidth = targetTexture->GetDesc().width >> 2;
  const uint32_t quarterHeight = targetTexture->GetDesc().height >> 2;
  sp::PooledTargets held;
  const uint32_t format = sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM);
  vrx::RenderTarget* intermediate = sp::Acquire(held, format, quarterWidth, quarterHeight, false);
  vrx::RenderTarget* blurred = sp::Acquire(held, format, quarterWidth, quarterHeight, false);
  // Both targets are needed before any drawing starts, so the target is left untouched when one is
  // missing.
  if (intermediate == nullptr || blurred == nullptr) return;
  BeginScaledFullScreenPass(renderer, blurred, Manager::kPostCopy, scaleX, scaleY);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  renderer->SetPSResource(0, source);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 1);
  // The shrunken copy is both the blur's input and its final output, so two quarter-size targets
  // are enough for the whole pass.
  blur_.Render(renderer, intermediate, blurred, blurred->GetTexture(), scaleX, scaleY);
  BeginScaledFullScreenPass(renderer, target, Manager::kPostColorCorrect, scaleX, scaleY);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  renderer->SetPSSampler(1, sp::kSamplerLinear);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetPSResource(0, source);
  // Slot 0 keeps the sharp source and slot 1 adds the blurred copy, which is why two slots are
  // unbound afterwards.
  renderer->SetPSResource(1, blurred->GetTexture());
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 2);
}

}  // namespace tenvo::graphics
