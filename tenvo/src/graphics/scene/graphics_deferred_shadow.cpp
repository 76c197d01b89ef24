/*
 * Draws the directional light's shadow term from the depth into a pooled target and blurs it into
 * the mask. Initialize makes the blur's own quad and constants, Update fits them to the current
 * sizes and scale, and Render uses both, so Update has to run before Render whenever a size or the
 * scale changes. The term is drawn with the scene's shared quad and the blur with the quad that
 * Update scales.
 */
#include "graphics/scene/graphics_deferred_shadow.h"

#include <cmath>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

constexpr float kBlurRadius = 10.0f;

float Reciprocal(float value) { return value != 0.0f ? 1.0f / value : 0.0f; }

}  // namespace

DeferredShadowRenderer::~DeferredShadowRenderer() { Release(); }

// Releases first, so it can be called again, and a failure leaves neither the quad nor the
// constants behind.
bool DeferredShadowRenderer::Initialize(vrx::VertexBuffer* sceneQuad) {
  Release();
  sceneQuad_ = sceneQuad;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  quad_ = vrx::CreateFullScreenQuad();
  constants_ = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
  if (IsReady()) return true;
  Release();
  return false;
}

void DeferredShadowRenderer::Release() {
  vrx::ReleaseAndClear(quad_);
  vrx::ReleaseAndClear(constants_);
  uploaded_.Forget();
}

void DeferredShadowRenderer::Update(vrx::Renderer* renderer, uint32_t renderWidth, uint32_t renderHeight,
                                    float managerWidth, float managerHeight, float scaleX, float scaleY) {
  if (!IsReady() || renderWidth == 0 || renderHeight == 0) return;
  const float width = static_cast<float>(renderWidth);
  const float height = static_cast<float>(renderHeight);
  // Whole pixels: a width of 1921 at a scale of 0.5 draws 960, and the quad is scaled by 960 /
  // 1921 rather than by 0.5.
  const float drawnWidth = std::trunc(width * scaleX);
  const float drawnHeight = std::trunc(height * scaleY);
  vrx::SetFullScreenQuadScale(quad_, renderer, drawnWidth / width, drawnHeight / height);
  // The manager's width cancels out: any width other than 0 gives 1 / 1920, and 0 gives 0 through
  // Reciprocal.
  words_[0] = Reciprocal(managerWidth) * (managerWidth / 1920.0f);
  words_[1] = Reciprocal(managerHeight) * (managerHeight / 1080.0f);
  words_[2] = 0.0f;
  words_[3] = 0.0f;
  // Half a texel inside the drawn area's far edge: 1920 at a scale of 0.5 gives (960 - 0.5) / 1920
  // = 0.4997, a limit that keeps samples off the undrawn part.
  words_[4] = (drawnWidth - 0.5f) / width;
  words_[5] = (drawnHeight - 0.5f) / height;
  words_[6] = kBlurRadius * Reciprocal(managerWidth);
  uploaded_.Upload(renderer, constants_, words_);
}

void DeferredShadowRenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* mask, vrx::Texture* depth,
                                    vrx::Texture* halfDepth, float scaleX, float scaleY) {
  const vrx::Texture* maskTexture = sp::TextureOf(mask);
  if (renderer == nullptr || !IsReady() || maskTexture == nullptr || depth == nullptr) return;
  const uint32_t format = static_cast<uint32_t>(maskTexture->GetDesc().format);
  const uint32_t maskWidth = maskTexture->GetDesc().width;
  const uint32_t maskHeight = maskTexture->GetDesc().height;
  // Only the widths are compared. When they match, the term is blurred directly; otherwise it is
  // first resized to the mask's size and the blur reads the half-size depth.
  const bool sameWidth = maskWidth == depth->GetDesc().width;
  sp::PooledTargets held;
  vrx::RenderTarget* term = sp::Acquire(held, format, depth->GetDesc().width, depth->GetDesc().height, false);
  vrx::RenderTarget* scaled = sameWidth ? term : sp::Acquire(held, format, maskWidth, maskHeight, false);
  if (term == nullptr || scaled == nullptr) return;
  const auto samplers = [&] {
    renderer->SetPSSampler(0, sp::kSamplerPoint);
    renderer->SetPSSampler(1, sp::kSamplerLinear);
  };
  BeginFullScreenPassTargets(renderer, &term, 1, Manager::kPostDeferredShadow, 0, sp::Scaled(depth->GetDesc().width, scaleX),
                             sp::Scaled(depth->GetDesc().height, scaleY));
  renderer->SetPSResource(0, depth);
  samplers();
  DrawFullScreenQuad(renderer, sceneQuad_);
  // The term is read as a texture next, and the depth must not stay bound where a later pass may
  // write it.
  UnbindPixelTextures(renderer, 0, 1);
  if (!sameWidth) {
    renderer->CopyToTarget(sceneQuad_, scaled, term->GetTexture(), false, sp::Scaled(maskWidth, scaleX),
                           sp::Scaled(maskHeight, scaleY), sp::kSamplerLinear, false);
  }
  BeginFullScreenPassTargets(renderer, &mask, 1, Manager::kPostDeferredShadowDiskBlur, 0, sp::Scaled(maskWidth, scaleX),
                             sp::Scaled(maskHeight, scaleY));
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetPSResource(0, scaled->GetTexture());
  renderer->SetPSResource(1, sameWidth ? depth : halfDepth);
  samplers();
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 2);
}

}  // namespace tenvo::graphics
