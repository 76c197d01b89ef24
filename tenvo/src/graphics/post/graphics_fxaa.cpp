/*
 * Smooths edges in a finished image with a filter pass, preceded in the opaque form by a pass that
 * prepares the source in a pooled target. Both forms share the quad and the constants, which
 * Render rewrites on each call before it draws. The quad is owned here because its scale is
 * changed for each draw.
 */
#include "graphics/post/graphics_fxaa.h"

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// The filter's sub-pixel reach, in texels.
constexpr float kSubPixel = 0.75f;

}  // namespace

FXAARenderer::~FXAARenderer() { Release(); }

bool FXAARenderer::Initialize() {
  Release();
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  quad_ = vrx::CreateFullScreenQuad();
  constants_ = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
  if (IsReady()) return true;
  // One of the two may have been made; releasing both avoids a half-built state.
  Release();
  return false;
}

void FXAARenderer::Release() {
  vrx::ReleaseAndClear(quad_);
  vrx::ReleaseAndClear(constants_);
}

void FXAARenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::Texture* source, uint32_t width,
                          uint32_t height, float scaleX, float scaleY, bool transparent) {
  if (renderer == nullptr || !IsReady() || target == nullptr || width == 0 || height == 0) return;
  vrx::SetFullScreenQuadScale(quad_, renderer, scaleX, scaleY);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // The first pair is the reach and the second the size of one texel, both in texture coordinates:
  // at width 1920 they are about 0.00039 and 0.00052 in u.
  const float words[4] = {kSubPixel / w, kSubPixel / h, 1.0f / w, 1.0f / h};
  UploadConstants(renderer, constants_, words);
  const int32_t drawWidth = static_cast<int32_t>(width);
  const int32_t drawHeight = static_cast<int32_t>(height);
  // Shared by both forms, which differ only in program and input. The viewport is the unscaled
  // size, as the quad already carries the scale.
  const auto filter = [&](uint32_t program, vrx::Texture* input) {
    BeginFullScreenPass(renderer, target, program, drawWidth, drawHeight);
    renderer->SetPSResource(0, input);
    renderer->SetPSSampler(0, sp::kSamplerLinear);
    renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
    DrawFullScreenQuad(renderer, quad_);
    UnbindPixelTextures(renderer, 0, 1);
  };
  if (transparent) {
    filter(Manager::kPostFxaaTransparent, source);
    return;
  }
  sp::PooledTargets held;
  vrx::RenderTarget* prepared = sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM), width, height, false);
  // Without a pooled target the opaque form gives up before drawing, leaving the target as it was.
  if (prepared == nullptr) return;
  BeginFullScreenPassTargets(renderer, &prepared, 1, Manager::kPostFxaaPrepare, 0, static_cast<int32_t>(w * scaleX),
                             static_cast<int32_t>(h * scaleY));
  renderer->SetPSResource(0, source);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 1);
  // The filter reads the prepared image, so this must follow the prepare pass, and `held` must
  // live until it is drawn.
  filter(Manager::kPostFxaaOpaque, prepared->GetTexture());
}

}  // namespace tenvo::graphics
