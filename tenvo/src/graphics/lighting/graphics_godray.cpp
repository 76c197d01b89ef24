/*
 * Draws light shafts at half size and combines them with the image. UpdateConstants projects the
 * source for the frame's camera and fills one constant buffer per blur step; Render then only
 * binds those buffers, so it has to follow in the same frame and with the same scales. Within
 * Render the mask goes into one pooled target, the blur steps bounce between two of them, and the
 * last result is combined with the colour into the output. Both calls do nothing until Create has
 * made all the buffers.
 */
#include "graphics/lighting/graphics_godray.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/graphics/camera.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/post/graphics_gauss_blur.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// The size is floored to whole pixels before it is inverted: 960 at scale 0.75 gives 1 / 720. When
// nothing is drawn the result is 0, not a division by zero.
float InverseDrawn(int32_t size, float scale) {
  const float drawn = std::floor(static_cast<float>(size) * scale);
  return drawn > 0.0f ? 1.0f / drawn : 0.0f;
}

}  // namespace

bool GodRayParam::Create(int32_t renderHalfWidth, int32_t renderHalfHeight) {
  Release();
  halfWidth = renderHalfWidth;
  halfHeight = renderHalfHeight;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  for (vrx::ConstantBuffer*& buffer : constants) buffer = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
  return IsReady();
}

void GodRayParam::Release() {
  for (vrx::ConstantBuffer*& buffer : constants) vrx::ReleaseAndClear(buffer);
}

// Fills kConstantWords floats, so out must have room for 16.
void GodRayParam::WriteConstants(const vrx::Camera& camera, float scaleX, float scaleY, uint32_t step,
                                 float* out) const {
  vmath::Vector4 screen;
  if (isBackground != 0) {
    // Seen from the origin with the camera's orientation, the position acts as a direction.
    vmath::Matrix4 view = camera.view;
    // Replacing the translation column leaves only the camera's rotation, so moving the camera
    // does not shift a background source on screen.
    view.col[3] = vmath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    screen = vrx::Camera::ProjectPoint(camera.projection, view, position);
  } else {
    screen = camera.WorldToScreen(position);
  }
  // Both axes divide by the half height. A blurScale of 30 at half height 540 gives 0.0556, and
  // step 2 widens it by 2.25 to 0.125, before the render scale is applied.
  const float radius = halfHeight > 0 ? blurScale / static_cast<float>(halfHeight) : 0.0f;
  const float factor = kStepRadius[std::min(step, kStepCount - 1)];
  out[0] = screen.x;
  out[1] = screen.y;
  out[2] = radius * scaleX * factor;
  out[3] = radius * scaleY * factor;
  out[4] = zThreshold;
  // Only the sign of w is passed on, and a w of 0 counts as positive.
  out[5] = screen.w < 0.0f ? -1.0f : 1.0f;
  out[6] = brightThreshold;
  out[7] = std::max(sharpness, kMinSharpness);
  out[8] = color[0];
  out[9] = color[1];
  out[10] = color[2];
  out[11] = 0.0f;
  out[12] = InverseDrawn(halfWidth, scaleX);
  out[13] = InverseDrawn(halfHeight, scaleY);
  out[14] = GaussBlurRenderer::Limit(static_cast<float>(halfWidth), scaleX);
  out[15] = GaussBlurRenderer::Limit(static_cast<float>(halfHeight), scaleY);
}

void GodRayParam::UpdateConstants(vrx::Renderer* renderer, const vrx::Camera& camera, float scaleX,
                                  float scaleY) const {
  if (renderer == nullptr || !IsReady()) return;
  for (uint32_t step = 0; step < kStepCount; ++step) {
    float words[kConstantWords];
    WriteConstants(camera, scaleX, scaleY, step, words);
    UploadConstants(renderer, constants[step], words);
  }
}

void GodRayParam::Render(vrx::Renderer* renderer, vrx::VertexBuffer* quad, vrx::Texture* color, vrx::Texture* depth,
                         vrx::RenderTarget* output, float scaleX, float scaleY) const {
  if (renderer == nullptr || !IsReady() || output == nullptr || color == nullptr || halfWidth <= 0 ||
      halfHeight <= 0) {
    return;
  }
  sp::PooledTargets held;
  const uint32_t format = sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM);
  vrx::RenderTarget* a = sp::Acquire(held, format, static_cast<uint32_t>(halfWidth), static_cast<uint32_t>(halfHeight), false);
  vrx::RenderTarget* b = sp::Acquire(held, format, static_cast<uint32_t>(halfWidth), static_cast<uint32_t>(halfHeight), false);
  // This return, like the one above, comes before the clear, so the output keeps its old content.
  if (a == nullptr || b == nullptr) return;
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (vrx::RenderTarget* target : {output, a, b}) renderer->ClearRenderTarget(target, zero, 0);
  // The cast drops the fraction just as InverseDrawn floors it, so the viewport agrees with the
  // inverse size in the constants.
  const int32_t width = static_cast<int32_t>(static_cast<float>(halfWidth) * scaleX);
  const int32_t height = static_cast<int32_t>(static_cast<float>(halfHeight) * scaleY);

  BeginFullScreenPass(renderer, a, Manager::kPostGodRayMask, width, height);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants[0]);
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetPSResource(0, color);
  renderer->SetPSResource(1, depth);
  DrawFullScreenQuad(renderer, quad);
  UnbindPixelTextures(renderer, 0, 2);

  // A -> B, B -> A, A -> B, each step wider than the last.
  vrx::RenderTarget* from = a;
  vrx::RenderTarget* to = b;
  for (uint32_t step = 0; step < kStepCount; ++step) {
    BeginFullScreenPass(renderer, to, Manager::kPostGodRayBlur, width, height);
    renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants[step]);
    renderer->SetPSSampler(0, sp::kSamplerLinear);
    renderer->SetPSResource(0, from->GetTexture());
    DrawFullScreenQuad(renderer, quad);
    // The texture read in this step is the target of the next one, so it must not stay bound.
    UnbindPixelTextures(renderer, 0, 1);
    std::swap(from, to);
  }

  BeginScaledFullScreenPass(renderer, output, Manager::kPostGodRayCombine, scaleX, scaleY);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  renderer->SetPSSampler(1, sp::kSamplerLinear);
  renderer->SetPSResource(0, color);
  // An odd number of steps ends in b. An even kStepCount would leave the widest blur in a, and
  // this line would have to change with it.
  renderer->SetPSResource(1, b->GetTexture());
  DrawFullScreenQuad(renderer, quad);
  UnbindPixelTextures(renderer, 0, 2);
}

}  // namespace tenvo::graphics
