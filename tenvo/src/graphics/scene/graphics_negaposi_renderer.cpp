/*
 * Advances a fade and draws the source into the target through the nega-posi shader with that
 * intensity. Update has to run before Render, which does not check IsActive itself: once the
 * intensity is back at 0 the constants keep the last value above 0, so the caller should draw only
 * while the pass is active.
 */
#include "graphics/scene/graphics_negaposi_renderer.h"

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_manager.h"

namespace tenvo::graphics {

NegaPosiRenderer::~NegaPosiRenderer() { Finalize(); }

bool NegaPosiRenderer::Initialize(vrx::VertexBuffer* quad) {
  Finalize();
  quad_ = quad;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  const float zeros[kConstantBytes / sizeof(float)] = {};
  constants_ = device != nullptr ? device->CreateConstantBuffer(kConstantBytes, 0, nullptr) : nullptr;
  if (constants_ != nullptr && device->GetImmediateRenderer() != nullptr) {
    // Zeroes the buffer, which is created without data, so it holds an intensity of 0 until the
    // first active Update.
    constants_->Update(device->GetImmediateRenderer(), zeros);
  }
  return constants_ != nullptr;
}

void NegaPosiRenderer::Finalize() {
  vrx::ReleaseAndClear(constants_);
  quad_ = nullptr;
}

void NegaPosiRenderer::Update(vrx::Renderer* renderer, float dt) {
  // Runs before the check, or a fade starting from 0 would never begin.
  intensity.Update(dt);
  if (!IsActive() || constants_ == nullptr || renderer == nullptr) return;
  const float values[kConstantBytes / sizeof(float)] = {intensity.current, 0.0f, 0.0f, 0.0f};
  constants_->Update(renderer, values);
}

void NegaPosiRenderer::Render(vrx::Renderer* renderer, vrx::Texture* source, vrx::RenderTarget* target, float scaleX,
                              float scaleY) {
  if (renderer == nullptr || source == nullptr || target == nullptr || quad_ == nullptr) return;
  BeginScaledFullScreenPass(renderer, target, Manager::kPostNegaPosi, scaleX, scaleY);
  renderer->SetPSConstantBuffer(kConstantSlot, constants_);
  renderer->SetPSResource(0, source);
  renderer->SetPSSampler(0, 0);
  renderer->SetVertexBuffer(quad_, 16, 0);
  renderer->SetPrimitiveTopology(4);
  renderer->Draw(4);
  // Unbinds the source so that a later pass can draw into it.
  renderer->SetPSResource(0, static_cast<vrx::Texture*>(nullptr));
}

}  // namespace tenvo::graphics
