/*
 * Draws outlines over an image in two passes: the first condenses depth and two scene buffers into
 * a two-channel texture, the second combines that texture with the colour into the destination.
 * Both cover the same drawn size, so their pixels line up. The constants for the second pass come
 * from UpdateConstants, which RenderOutline does not call; it has to run beforehand whenever the
 * scale, size or parameters change.
 */
#include "graphics/post/graphics_outline.h"

#include <cmath>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// 1 / span, with a span no wider than the epsilon counting as the epsilon.
float GuardedReciprocal(float span) {
  // The sign of a wide span survives: -4 gives -0.25. A span near zero gives the positive 1 /
  // kEpsilon, even when it is slightly negative.
  return 1.0f / (std::fabs(span) <= OutLineRenderer::kEpsilon ? OutLineRenderer::kEpsilon : span);
}

// The last texture coordinate of a drawn extent of `drawn` reference pixels.
float ReferenceLimit(float drawn, float reference) { return drawn > 0.0f ? drawn / reference - 1.0f / drawn : 0.0f; }

}  // namespace

// Fills kConstantRows * 4 floats, which `out` must have room for. The order of the rows is the
// layout the shader receives, so a row cannot move on one side alone.
void OutLineRenderer::WriteConstants(const Parameters& p, float width, float height, float scaleX, float scaleY,
                                     float* out) {
  // Half a pixel at the reference width, growing with the target: at twice that width it is 1
  // pixel. Dividing by each side below gives the same reach in pixels on both axes.
  const float reach = width / kReferenceWidth * 0.5f;
  const float ox = width > 0.0f ? reach / width * scaleX : 0.0f;
  const float oy = height > 0.0f ? reach / height * scaleY : 0.0f;
  // Whole reference pixels drawn, for ReferenceLimit. With a reference of 1000 and a scale of 0.5
  // that is 500, and the limit is 500 / 1000 - 1 / 500 = 0.498.
  const float fx = std::floor(scaleX * kReferenceWidth);
  const float fy = std::floor(scaleY * kReferenceHeight);
  // Axial neighbours weigh 1 and diagonal ones 0.5, over their sum of 6.
  const float axial = 1.0f / 6.0f;
  // Four axial and four diagonal weights add up to 4/6 + 2/6 = 1.
  const float diagonal = 0.5f / 6.0f;
  // Rows 0 and 1 belong together by column, a start above the reciprocal of its span: a0 = 2 and
  // a1 = 6 give 2 and 0.25. In row 3 fmax also lifts negative values to kEpsilon, unlike
  // GuardedReciprocal. The last eight rows each hold a neighbour's offset and its weight.
  const float rows[kConstantRows][4] = {
      {p.a0, p.d0, p.g0, p.j0},
      {GuardedReciprocal(p.a1 - p.a0), GuardedReciprocal(p.d1 - p.d0), GuardedReciprocal(p.g1 - p.g0),
       GuardedReciprocal(p.j1 - p.j0)},
      {p.b, p.c, p.e, p.f},
      {1.0f / std::fmax(OutLineRenderer::kEpsilon, p.h), 1.0f / std::fmax(OutLineRenderer::kEpsilon, p.i), ReferenceLimit(fx, kReferenceWidth),
       ReferenceLimit(fy, kReferenceHeight)},
      {-ox, 0.0f, axial, 0.0f},
      {ox, 0.0f, axial, 0.0f},
      {0.0f, -oy, axial, 0.0f},
      {0.0f, oy, axial, 0.0f},
      {ox, oy, diagonal, 0.0f},
      {ox, -oy, diagonal, 0.0f},
      {-ox, oy, diagonal, 0.0f},
      {-ox, -oy, diagonal, 0.0f},
  };
  for (uint32_t row = 0; row < kConstantRows; ++row) {
    for (uint32_t column = 0; column < 4; ++column) out[row * 4 + column] = rows[row][column];
  }
}

OutLineRenderer::~OutLineRenderer() { Finalize(); }

bool OutLineRenderer::Initialize(vrx::VertexBuffer* quad) {
  Finalize();
  quad_ = quad;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  constants_ = device != nullptr ? device->CreateConstantBuffer(kConstantBytes, 1, nullptr) : nullptr;
  // A new buffer has no content yet, so the first UpdateConstants must write it whatever the scale
  // is.
  dirty = true;
  lastScaleX_ = lastScaleY_ = 0.0f;
  return constants_ != nullptr;
}

void OutLineRenderer::Finalize() {
  vrx::ReleaseAndClear(constants_);
  // The quad belongs to the caller and is only forgotten, not released.
  quad_ = nullptr;
}

void OutLineRenderer::UpdateConstants(vrx::Renderer* renderer, uint32_t width, uint32_t height, uint32_t,
                                      uint32_t, float scaleX, float scaleY) {
  const float dx = scaleX - lastScaleX_;
  const float dy = scaleY - lastScaleY_;
  // Compares the squared distance between this call's scale and the last one's. Only the scale is
  // watched: whoever changes the parameters or the target size sets `dirty`.
  if (dx * dx + dy * dy > kEpsilon) dirty = true;
  if (dirty && constants_ != nullptr && renderer != nullptr) {
    float words[kConstantRows * 4];
    WriteConstants(parameters, static_cast<float>(width), static_cast<float>(height), scaleX, scaleY, words);
    UploadConstants(renderer, constants_, words);
    // Cleared only after an upload, so a call without a buffer or renderer leaves the write
    // pending.
    dirty = false;
  }
  lastScaleX_ = scaleX;
  lastScaleY_ = scaleY;
}

// The target is acquired into the caller's `held`, not a local one, because the caller still reads
// it after this returns. Null means nothing was drawn.
vrx::RenderTarget* OutLineRenderer::RenderSource(vrx::Renderer* renderer, sp::PooledTargets& held, uint32_t width,
                                                 uint32_t height, int32_t drawnWidth, int32_t drawnHeight,
                                                 vrx::Texture* depth, vrx::Texture* gbuffer1, vrx::Texture* gbuffer3) {
  if (renderer == nullptr) return nullptr;
  vrx::RenderTarget* source = sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R16G16_FLOAT), width, height, false);
  if (source == nullptr) return nullptr;
  BeginFullScreenPass(renderer, source, Manager::kPostOutlineExSource, drawnWidth, drawnHeight);
  renderer->SetPSResource(0, depth);
  renderer->SetPSResource(1, gbuffer1);
  renderer->SetPSResource(2, gbuffer3);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 3);
  return source;
}

void OutLineRenderer::RenderOutline(vrx::Renderer* renderer, vrx::RenderTarget* destination, vrx::Texture* color,
                                    vrx::Texture* depth, vrx::Texture* gbuffer1, vrx::Texture* gbuffer2,
                                    vrx::Texture* gbuffer3, float scaleX, float scaleY) {
  const vrx::Texture* target = sp::TextureOf(destination);
  if (renderer == nullptr || target == nullptr) return;
  // The size comes from the destination, so the source texture matches it pixel for pixel.
  const uint32_t width = target->GetDesc().width;
  const uint32_t height = target->GetDesc().height;
  const int32_t drawnWidth = static_cast<int32_t>(static_cast<float>(width) * scaleX);
  const int32_t drawnHeight = static_cast<int32_t>(static_cast<float>(height) * scaleY);
  sp::PooledTargets held;
  vrx::RenderTarget* source =
      RenderSource(renderer, held, width, height, drawnWidth, drawnHeight, depth, gbuffer1, gbuffer3);
  // Without the source texture the destination stays untouched.
  if (source == nullptr) return;
  vrx::RenderTarget* const targets[1] = {destination};
  BeginFullScreenPassTargets(renderer, targets, 1, Manager::kPostOutlineEx, 0, drawnWidth, drawnHeight);
  renderer->SetPSResource(0, color);
  renderer->SetPSResource(1, source->GetTexture());
  renderer->SetPSResource(2, gbuffer1);
  renderer->SetPSResource(3, gbuffer2);
  // The samplers differ from the source pass: slot 0 is linear here and point there, so both slots
  // are set again.
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetPSSampler(1, sp::kSamplerPoint);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  DrawFullScreenQuad(renderer, quad_);
  // Slot 1 holds the pooled source, which must be unbound before `held` gives it back.
  UnbindPixelTextures(renderer, 0, 4);
}

}  // namespace tenvo::graphics
