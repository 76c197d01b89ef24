/*
 * Reduces the frame's depth into a chain of ever smaller mips by drawing a full-screen quad once
 * per level. Initialize makes one render target with a mip chain, plus a single-mip view and a
 * constant buffer per level; Build then draws into one mip while sampling the view of the mip
 * before it. A render scale below 1 uses just the upper left part of each mip, and the sizes of
 * that part are kept for callers. ClearIfRequested does its work once per request, and Initialize
 * raises the first one.
 */
#include "graphics/visibility/graphics_hiz.h"

#include <algorithm>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// Clamped to 1 because the shorter side runs out first: 540 >> 10 is 0, yet a mip is still one
// texel high.
uint32_t Shifted(uint32_t size, int32_t level) { return std::max(size >> level, 1u); }

}  // namespace

// A half width of 100 gives 100, 50, 25, 12, 6, 3, 1: seven levels. At 1920 the cap ends the chain
// at level 9, which is 3 texels wide. The height plays no part.
int32_t HiZRenderer::LevelCountFor(uint32_t halfWidth) {
  int32_t levels = 0;
  for (uint32_t size = halfWidth; size > 0 && levels < kMaxLevels; size >>= 1) ++levels;
  return levels;
}

// The words describe the source a level reads, not the mip it writes. With a 1920x1080 depth,
// level 0 gets 1919, 1079 as last texel indices and 1920, 1080 as size; level 1 gets 959, 539 and
// 960, 540, which is the size of mip 0.
void HiZRenderer::WriteLevelConstants(uint32_t sourceWidth, uint32_t sourceHeight, int32_t level, uint32_t* words) {
  const uint32_t width = Shifted(sourceWidth, level);
  const uint32_t height = Shifted(sourceHeight, level);
  words[0] = width - 1;
  words[1] = height - 1;
  words[2] = 0;
  words[3] = 0;
  words[4] = width;
  words[5] = height;
  words[6] = 0;
  words[7] = 0;
}

vrx::Texture* HiZRenderer::GetTexture() const { return sp::TextureOf(pyramid_); }

bool HiZRenderer::Initialize(uint32_t renderWidth, uint32_t renderHeight, vrx::VertexBuffer* quad) {
  Finalize();
  quad_ = quad;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  const uint32_t halfWidth = renderWidth >> 1;
  const uint32_t halfHeight = renderHeight >> 1;
  if (device == nullptr || halfWidth == 0 || halfHeight == 0) return false;
  levelCount_ = LevelCountFor(halfWidth);
  vrx::RenderTargetDesc desc;
  desc.format = vrx::RenderDataFormat::R32_FLOAT;
  desc.width = halfWidth;
  desc.height = halfHeight;
  desc.mipLevels = static_cast<uint32_t>(levelCount_);
  pyramid_ = device->CreateRenderTarget(desc);
  vrx::Texture* texture = GetTexture();
  if (texture == nullptr) {
    Finalize();
    return false;
  }
  for (int32_t level = 0; level < levelCount_; ++level) {
    vrx::TextureDesc view;
    view.format = vrx::RenderDataFormat::R32_FLOAT;
    view.width = Shifted(halfWidth, level);
    view.height = Shifted(halfHeight, level);
    view.mipLevels = 1;
    view.source = texture;
    view.sourceMip = level;
    view.shaderResource = 1;
    levelViews_[level] = device->CreateTexture(view);
    levelConstants_[level] = device->CreateConstantBuffer(kLevelConstantBytes, 1, nullptr);
  }
  // A new target has no defined content, so the levels are to be cleared before something reads
  // them.
  clearRequested_ = true;
  return true;
}

void HiZRenderer::Finalize() {
  for (vrx::Texture*& view : levelViews_) vrx::ReleaseAndClear(view);
  for (vrx::ConstantBuffer*& constants : levelConstants_) vrx::ReleaseAndClear(constants);
  // The remembered words go with the buffers; otherwise new buffers at an unchanged size would
  // count as already written.
  for (UploadedConstants<kLevelConstantBytes>& uploads : levelUploads_) uploads.Forget();
  vrx::ReleaseAndClear(pyramid_);
  levelCount_ = 0;
  levelsBuilt_ = 0;
  level0Width_ = 0;
  level0Height_ = 0;
}

void HiZRenderer::ClearIfRequested(vrx::Renderer* renderer) {
  // Without a renderer the request stays for a later call; without a pyramid it is dropped.
  if (!clearRequested_ || renderer == nullptr) return;
  clearRequested_ = false;
  if (pyramid_ == nullptr) return;
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t level = 0; level < levelCount_; ++level) {
    renderer->ClearRenderTarget(pyramid_, zero, static_cast<uint32_t>(level));
  }
}

void HiZRenderer::Build(vrx::Renderer* renderer, vrx::Texture* depth, float scaleX, float scaleY) {
  const vrx::Texture* texture = GetTexture();
  Manager* manager = Manager::GetInstance();
  if (renderer == nullptr || texture == nullptr || depth == nullptr) return;
  // With a 1920 wide depth, a 960 wide mip 0 and a scale of 0.5, level 0 covers 480 texels and its
  // source 960. The fractions are cut off.
  level0Width_ = static_cast<int32_t>(static_cast<float>(texture->GetDesc().width) * scaleX);
  level0Height_ = static_cast<int32_t>(static_cast<float>(texture->GetDesc().height) * scaleY);
  const auto sourceWidth = static_cast<uint32_t>(static_cast<float>(depth->GetDesc().width) * scaleX);
  const auto sourceHeight = static_cast<uint32_t>(static_cast<float>(depth->GetDesc().height) * scaleY);
  renderer->SetDepthStencilState(sp::kDepthOff);
  renderer->SetBlendState(sp::kBlendOpaque);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  renderer->SetRasterizerState(sp::kRasterizerDefault);
  vrx::Texture* source = depth;
  // Stops where the scaled width reaches 0, so a scaled width of 480 draws nine levels (480 >> 8
  // is 1, 480 >> 9 is 0) even if the pyramid has ten. A level view that could not be made also
  // ends the chain, as the next level would have no source.
  for (int32_t level = 0; level < levelCount_ && level0Width_ > 0 && (level0Width_ >> level) != 0 && source != nullptr;
       ++level) {
    uint32_t words[kLevelConstantBytes / sizeof(uint32_t)];
    WriteLevelConstants(sourceWidth, sourceHeight, level, words);
    levelUploads_[level].Upload(renderer, levelConstants_[level], words);
    const auto viewIndex = static_cast<uint32_t>(level);
    // The view index picks the mip to draw into, while the source is a view of another mip.
    renderer->SetRenderTargets(1, &pyramid_, nullptr, false, &viewIndex, 0);
    renderer->SetViewport(0, 0, std::max(level0Width_ >> level, 1), std::max(level0Height_ >> level, 1));
    renderer->SetPSResource(0, source);
    renderer->SetVertexShader(manager != nullptr ? manager->vertexShaders[0] : nullptr, 0);
    renderer->SetPixelShader(manager != nullptr ? manager->pixelShaders[Manager::kPostHiZ] : nullptr);
    renderer->SetPSConstantBuffer(kPixelConstantSlot, levelConstants_[level]);
    DrawFullScreenQuad(renderer, quad_);
    levelsBuilt_ = level + 1;
    // The level just drawn is the next one's source; it leaves pixel slot 0 before it is a target.
    UnbindPixelTextures(renderer, 0, 1);
    source = levelViews_[level];
  }
}

}  // namespace tenvo::graphics
