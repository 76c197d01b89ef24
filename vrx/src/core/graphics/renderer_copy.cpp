// The full-screen copies of the renderer: colour (with the 16:9 crop) and depth.
#include <cmath>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"

namespace vrx {
namespace {

constexpr float kWideAspect = 1.7777778f;
// Sources between these aspects count as 16:9 and are copied unscaled.
constexpr float kWideAspectLow = 1.7777678f;
// The narrow band absorbs rounding in a computed aspect, so that a 16:9 source is not stretched by
// a stray pixel.
constexpr float kWideAspectHigh = 1.7777878f;
constexpr uint32_t kDepthOff = 1;
constexpr uint32_t kBlendOpaque = 0;
constexpr uint32_t kBlendNoColor = 2;
constexpr uint32_t kRasterizerDefault = 0;
constexpr uint32_t kTriangleStrip = 4;
constexpr uint32_t kQuadStride = 16;
constexpr uint32_t kPointSampler = 0;

// Four vertices of 16 bytes each, drawn as a strip, make the two triangles of the quad; shaders,
// states and targets must be bound beforehand.
void DrawQuad(Renderer* renderer, VertexBuffer* quad) {
  renderer->SetVertexBuffer(quad, kQuadStride, 0);
  renderer->SetPrimitiveTopology(kTriangleStrip);
  renderer->Draw(4);
}

}  // namespace

// The aspect must be above zero, as the narrow case divides by it. For a 1920x1080 area, a
// 2560x1080 source gives width 2560 and x -320, while a 4:3 source gives height 1440 and y -180.
Renderer::Viewport Renderer::CropToWide(float sourceAspect, int32_t width, int32_t height) {
  Viewport viewport{0, 0, width, height};
  if (sourceAspect > kWideAspectHigh) {
    viewport.width = static_cast<int32_t>(std::lround(sourceAspect / kWideAspect * static_cast<float>(width)));
    viewport.x = -(viewport.width - width) / 2;
  } else if (sourceAspect < kWideAspectLow) {
    viewport.height = static_cast<int32_t>(std::lround(kWideAspect / sourceAspect * static_cast<float>(height)));
    viewport.y = -(viewport.height - height) / 2;
  }
  return viewport;
}

void Renderer::CopyToTarget(VertexBuffer* quad, RenderTarget* target, Texture* source, bool alphaOne, int32_t width,
                            int32_t height, uint32_t sampler, bool crop) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr || target == nullptr || source == nullptr || quad == nullptr) return;
  Viewport viewport{0, 0, width, height};
  const TextureDesc& desc = source->GetDesc();
  // A source with a zero dimension has no aspect to compute, so it fills the plain viewport.
  if (crop && desc.width != 0 && desc.height != 0) {
    viewport = CropToWide(static_cast<float>(desc.width) / static_cast<float>(desc.height), width, height);
  }
  SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  SetPSSampler(0, sampler);
  SetDepthStencilState(kDepthOff);
  SetBlendState(kBlendOpaque);
  SetRasterizerState(kRasterizerDefault);
  SetVertexShader(device->GetCopyTargetVS(), 0);
  SetPixelShader(alphaOne ? device->GetCopyTargetAlpha1PS() : device->GetCopyTargetPS());
  // The target is bound before the source, because Direct3D 11 refuses a shader input that is
  // still bound for output.
  SetRenderTargets(1, &target, nullptr, false, nullptr, 0);
  SetPSResource(0, source);
  DrawQuad(this, quad);
  // Unbinding lets the source become a render target later without a conflict. The cast picks the
  // texture overload, since a bare nullptr would fit the buffer one as well.
  SetPSResource(0, static_cast<Texture*>(nullptr));
}

void Renderer::CopyDepth(VertexBuffer* quad, Texture* source, RenderTarget* destination, float scaleX, float scaleY,
                         const DepthCopyPass& pass) {
  const Texture* to = destination != nullptr ? destination->GetTexture() : nullptr;
  if (to == nullptr || source == nullptr || quad == nullptr || pass.color == nullptr) return;
  // Only widths are compared; a differing height alone still takes the same-width program.
  PixelShader* program = source->GetDesc().width == to->GetDesc().width ? pass.sameWidth : pass.downsample;
  SetRenderTargets(1, &pass.color, destination, false, nullptr, 0);
  // The scaled size is cut to whole pixels: a width of 1920 at scale 0.5 covers 960.
  SetViewport(0, 0, static_cast<int32_t>(static_cast<float>(to->GetDesc().width) * scaleX),
              static_cast<int32_t>(static_cast<float>(to->GetDesc().height) * scaleY));
  SetDepthStencilState(pass.depthState);
  SetBlendState(kBlendNoColor);
  SetRasterizerState(kRasterizerDefault);
  SetVertexShader(pass.vertexShader, 0);
  SetPixelShader(program);
  SetPSSampler(0, kPointSampler);
  SetPSResource(0, source);
  DrawQuad(this, quad);
  SetPSResource(0, static_cast<Texture*>(nullptr));
  // Only the blend state is put back to opaque; the other states, shaders and targets stay as this
  // copy set them.
  SetBlendState(kBlendOpaque);
}

}  // namespace vrx
