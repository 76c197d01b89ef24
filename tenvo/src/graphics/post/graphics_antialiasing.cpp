/*
 * Holds two anti-aliasing passes that share the full-screen quad and the scene pass helpers. The
 * temporal one blends the frame with a history target it owns, so each frame UpdateConstants comes
 * before Resolve, which ends by refilling that history. The morphological one keeps no image
 * between frames: it finds edges, turns them into weights and blends the source with them. Both
 * draw only the scaled part of full-size targets.
 */
#include "graphics/post/graphics_antialiasing.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/graphics/camera.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// Used for binding and unbinding alike; it must match the input list in Resolve, or a texture
// stays bound after the pass.
constexpr uint32_t kTaaInputs = 5;


vrx::ConstantBuffer* MakeAntiAliasingConstants(uint32_t bytes) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  return device != nullptr ? device->CreateConstantBuffer(bytes, 1, nullptr) : nullptr;
}

}  // namespace

// ---- Temporal resolve ----

TemporalAntiAliasing::~TemporalAntiAliasing() { Release(); }

// Can be called again, for instance for a new size: the old resources go first and the history is
// marked for a reset. On failure whichever resource was made is released again, so the object is
// never left half built.
bool TemporalAntiAliasing::Initialize(vrx::VertexBuffer* quad, uint32_t width, uint32_t height) {
  Release();
  quad_ = quad;
  resetHistory_ = true;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr || width == 0 || height == 0) return false;
  constants_ = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
  vrx::RenderTargetDesc desc;
  desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
  desc.width = width;
  desc.height = height;
  history_ = device->CreateRenderTarget(desc);
  if (IsReady()) return true;
  Release();
  return false;
}

void TemporalAntiAliasing::Release() {
  vrx::ReleaseAndClear(constants_);
  vrx::ReleaseAndClear(history_);
}

// Writes the constants both temporal passes read, then remembers this frame's view and scales for
// the next call. An early return leaves a pending reset pending.
void TemporalAntiAliasing::UpdateConstants(vrx::Renderer* renderer, const vrx::Camera& camera, float scaleX,
                                           float scaleY, float dt) {
  if (renderer == nullptr || !IsReady()) return;
  if (resetHistory_) {
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    renderer->ClearRenderTarget(history_, zero, 0);
  }
  // Elapsed time in units of a 60 Hz frame: a dt of 1/60 gives 1, and 1/30 gives 2.
  float frames = dt * 60.0f;
  std::memset(words_, 0, sizeof words_);
  // With no usable previous frame, or no time passed, the matrix is identity and words 20 and 21
  // keep the zero from the memset. Setting frames to 1 keeps the division for word 23's neighbour,
  // word 22, away from zero.
  if (resetHistory_ || frames <= kEpsilon) {
    StoreTransposed(vmath::Matrix4::Identity(), words_);
    frames = 1.0f;
  } else {
    // Goes from this frame's view space back to world space and on into the previous frame's view
    // space, which gives the camera's motion.
    StoreTransposed(previousView_ * vmath::Inverse(camera.view), words_);
    // Raising to the frame count makes the factors independent of frame rate: one frame gives 0.25
    // and 0.75, two give 0.0625 and 0.5625.
    words_[20] = std::pow(0.25f, frames);
    words_[21] = std::pow(0.75f, frames);
  }
  const vrx::Texture* history = history_->GetTexture();
  words_[18] = scaleX / static_cast<float>(history->GetDesc().width);
  words_[19] = scaleY / static_cast<float>(history->GetDesc().height);
  words_[22] = kFrameScale / frames;
  // Needs the scales of the previous call, so the last values may only be overwritten after this.
  words_[24] = sp::ScaleRatio(lastScaleX_, scaleX);
  words_[25] = sp::ScaleRatio(lastScaleY_, scaleY);
  UploadConstants(renderer, constants_, words_);
  previousView_ = camera.view;
  lastScaleX_ = scaleX;
  lastScaleY_ = scaleY;
  resetHistory_ = false;
}

// Draws camera velocity from depth, resolves into the destination, then copies the result into the
// history. Without a velocity target it returns before drawing, leaving destination and history
// untouched.
void TemporalAntiAliasing::Resolve(vrx::Renderer* renderer, vrx::RenderTarget* destination, vrx::Texture* current,
                                   vrx::Texture* depth, vrx::Texture* further, float scaleX, float scaleY) {
  const vrx::Texture* out = sp::TextureOf(destination);
  if (renderer == nullptr || !IsReady() || out == nullptr) return;
  const uint32_t width = out->GetDesc().width;
  const uint32_t height = out->GetDesc().height;
  sp::PooledTargets held;
  vrx::RenderTarget* velocity = sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R16G16_FLOAT), width, height, false);
  if (velocity == nullptr) return;
  BeginFullScreenPass(renderer, velocity, Manager::kPostTaaCameraVelocity, sp::Scaled(width, scaleX), sp::Scaled(height, scaleY));
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetPSResource(0, depth);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 1);

  BeginFullScreenPass(renderer, destination, Manager::kPostTaa, sp::Scaled(width, scaleX), sp::Scaled(height, scaleY));
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  // The array order fixes the shader's texture slots: current 0, depth 1, history 2, velocity 3,
  // further 4.
  vrx::Texture* inputs[kTaaInputs] = {current, depth, history_->GetTexture(), velocity->GetTexture(), further};
  for (uint32_t slot = 0; slot < kTaaInputs; ++slot) renderer->SetPSResource(slot, inputs[slot]);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  renderer->SetPSSampler(1, sp::kSamplerLinear);
  DrawFullScreenQuad(renderer, quad_);
  // The history was an input just now and is the target of the copy below; a texture cannot be
  // read and written at once, so it is unbound first.
  UnbindPixelTextures(renderer, 0, kTaaInputs);
  renderer->CopyToTarget(quad_, history_, destination->GetTexture(), false, sp::Scaled(width, scaleX),
                         sp::Scaled(height, scaleY), sp::kSamplerPoint, false);
}

// ---- Morphological anti-aliasing ----

SMAARenderer::~SMAARenderer() { Release(); }

bool SMAARenderer::Initialize(vrx::VertexBuffer* quad) {
  Release();
  quad_ = quad;
  constants_ = MakeAntiAliasingConstants(kConstantBytes);
  return constants_ != nullptr;
}

void SMAARenderer::Release() {
  vrx::ReleaseAndClear(constants_);
  // The remembered upload goes with its buffer, since a buffer made by a later Initialize starts
  // without those words.
  uploaded_.Forget();
}

void SMAARenderer::UpdateConstants(vrx::Renderer* renderer, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // For 1920 by 1080 this is about {0.00052, 0.00093, 1920, 1080}; the check above keeps a zero
  // size out of the divisions.
  const float words[4] = {1.0f / w, 1.0f / h, w, h};
  uploaded_.Upload(renderer, constants_, words);
}

// Both intermediate targets are acquired before anything is drawn, so a shortage leaves the output
// as it was. The source is read by the first and last pass and must not be the output's own
// texture.
void SMAARenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* output, vrx::Texture* source, float scaleX,
                          float scaleY) {
  const vrx::Texture* out = sp::TextureOf(output);
  Manager* manager = Manager::GetInstance();
  if (renderer == nullptr || !IsReady() || out == nullptr || manager == nullptr) return;
  const uint32_t width = out->GetDesc().width;
  const uint32_t height = out->GetDesc().height;
  sp::PooledTargets held;
  vrx::RenderTarget* edges = sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R8G8_UNORM), width, height, false);
  vrx::RenderTarget* weights = sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM), width, height, false);
  if (edges == nullptr || weights == nullptr) return;
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Pooled targets can hold an earlier user's image, and pixels a pass leaves unwritten have to
  // read as zero in the next one.
  renderer->ClearRenderTarget(edges, zero, 0);
  renderer->ClearRenderTarget(weights, zero, 0);
  const auto pass = [&](vrx::RenderTarget* target, uint32_t vertex, uint32_t pixel,
                        std::initializer_list<vrx::Texture*> inputs) {
    BeginFullScreenPassTargets(renderer, &target, 1, pixel, vertex, sp::Scaled(width, scaleX),
                               sp::Scaled(height, scaleY));
    // Slot 0 is linear and slot 1 point here, the reverse of the temporal resolve.
    renderer->SetPSSampler(0, sp::kSamplerLinear);
    renderer->SetPSSampler(1, sp::kSamplerPoint);
    renderer->SetVSConstantBuffer(sp::kSlotPassConstants, constants_);
    renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
    uint32_t slot = 0;
    for (vrx::Texture* input : inputs) renderer->SetPSResource(slot++, input);
    DrawFullScreenQuad(renderer, quad_);
    // The slot count ends at the number of inputs (1, 3 and 2 for the three passes), so exactly
    // what was bound is unbound.
    UnbindPixelTextures(renderer, 0, slot);
  };
  // Each pass reads what the one before it wrote, so the order is fixed.
  pass(edges, Manager::kVertexSmaaEdges, Manager::kPostSmaaEdges, {source});
  pass(weights, Manager::kVertexSmaaWeights, Manager::kPostSmaaWeights,
       {edges->GetTexture(), manager->smaaAreaTexture, manager->smaaSearchTexture});
  pass(output, Manager::kVertexSmaaFinal, Manager::kPostSmaaFinal, {source, weights->GetTexture()});
}

}  // namespace tenvo::graphics
