/*
 * Draws a glow over the scene image by way of half-size and smaller pooled targets. Initialize
 * makes the quads, blurs and constant buffer, Update fits them to the render scale and fills the
 * constants from the public parameters, and Render binds and draws what Update left. Update
 * therefore has to run before Render with the same scale, or the quads' texture range and the
 * drawn area disagree. Without a constant buffer both return at once.
 */
#include "graphics/post/graphics_glow.h"

#include <cmath>
#include <cstring>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// Fade start and end closer than this have no fade.
constexpr float kFadeEpsilon = 1.1920929e-7f;

// The drawn share of a side in whole pixels: 135 pixels at 0.75 give 101.25, so 101 / 135 = 0.748.
// Render truncates the same product for its high-pass area, so both end on the same pixel. A side
// of 0 gives 0 instead of dividing by zero.
float Extent(uint32_t size, float scale) {
  return size != 0 ? std::trunc(scale * static_cast<float>(size)) / static_cast<float>(size) : 0.0f;
}

}  // namespace

GlowRenderer::~GlowRenderer() { Finalize(); }

bool GlowRenderer::Initialize(vrx::VertexBuffer* sceneQuad, uint32_t renderWidth, uint32_t renderHeight) {
  Finalize();
  sceneQuad_ = sceneQuad;
  halfWidth_ = renderWidth / 2;
  halfHeight_ = renderHeight / 2;
  quad_ = vrx::CreateFullScreenQuad();
  bool made = quad_ != nullptr;
  for (uint32_t level = 0; level < kLevelCount; ++level) {
    levelQuads_[level] = vrx::CreateFullScreenQuad();
    // `made` stands last so that an earlier failure does not skip this level's blur; only its own
    // missing quad does.
    made = levelQuads_[level] != nullptr && levelBlurs_[level].Initialize(levelQuads_[level], GaussBlurRenderer::kKindFifteen) && made;
  }
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  constants_ = device != nullptr ? device->CreateConstantBuffer(kConstantBytes, 1, nullptr) : nullptr;
  if (made && constants_ != nullptr) return true;
  // IsReady tests constants_ alone, so a partial set is torn down; otherwise a failed level would
  // still count as ready.
  Finalize();
  return false;
}

void GlowRenderer::Finalize() {
  for (uint32_t level = 0; level < kLevelCount; ++level) {
    levelBlurs_[level].Finalize();
    vrx::ReleaseAndClear(levelQuads_[level]);
  }
  vrx::ReleaseAndClear(constants_);
  vrx::ReleaseAndClear(quad_);
  sceneQuad_ = nullptr;
  // New quads and a new buffer hold nothing from Update, so the next one must write them even at
  // an unchanged scale.
  written_ = false;
}

void GlowRenderer::ResetParameters() {
  scriptIntensity = 1.0f;
  scriptThreshold = kDefaultScriptThreshold;
}

void GlowRenderer::SetScriptParameters(const float* arguments, uint32_t count) {
  scriptIntensity = count > 0 && arguments != nullptr ? arguments[0] : 0.0f;
  // A single argument sets the threshold to 0, not to the 0.85 of ResetParameters.
  scriptThreshold = count > 1 && arguments != nullptr ? arguments[1] : 0.0f;
}

void GlowRenderer::Update(vrx::Renderer* renderer, float scaleX, float scaleY) {
  if (!IsReady() || renderer == nullptr) return;
  // The quads follow only the scale, and the constants only their words: each is written again
  // when what it follows changed since it was last written.
  const bool rescaled = !written_ || scaleX != writtenScale_[0] || scaleY != writtenScale_[1];
  float previous[kConstantWords];
  // Copied before the level loop, which already overwrites the limits in words_.
  std::memcpy(previous, words_, sizeof previous);
  if (rescaled) {
    vrx::SetFullScreenQuadScale(quad_, renderer, Extent(halfWidth_, scaleX), Extent(halfHeight_, scaleY));
  }
  for (uint32_t level = 0; level < kLevelCount; ++level) {
    const float u = Extent(LevelWidth(level), scaleX);
    const float v = Extent(LevelHeight(level), scaleY);
    if (rescaled) vrx::SetFullScreenQuadScale(levelQuads_[level], renderer, u, v);
    GaussBlurRenderer& blur = levelBlurs_[level];
    blur.width = static_cast<float>(LevelWidth(level));
    blur.height = static_cast<float>(LevelHeight(level));
    blur.sigma = kLevelSigma;
    blur.rotation = 0.0f;
    blur.scaleX = u;
    blur.scaleY = v;
    blur.dirty = true;
    blur.UpdateConstants(renderer);
    // Two words a level: level 2 writes words 4 and 5, and level 4 ends at 9, just before
    // kWordIntensity.
    words_[kWordLimits + 2 * level] = GaussBlurRenderer::Limit(static_cast<float>(LevelWidth(level)), scaleX);
    words_[kWordLimits + 2 * level + 1] = GaussBlurRenderer::Limit(static_cast<float>(LevelHeight(level)), scaleY);
  }
  words_[kWordIntensity] = environmentIntensity;
  words_[kWordThreshold] = environmentThreshold;
  words_[kWordScriptIntensity] = scriptIntensity;
  words_[kWordScriptThreshold] = scriptThreshold;
  words_[kWordFadeStart] = fadeStart;
  const float span = fadeEnd - fadeStart;
  // A fade from 80 to 120 gives 1 / 40 = 0.025. An end before the start gives a negative scale.
  words_[kWordFadeScale] = std::fabs(span) <= kFadeEpsilon ? 0.0f : 1.0f / span;
  words_[kWordAtmosphere] = atmosphereIntensity;
  if (rescaled || std::memcmp(previous, words_, sizeof previous) != 0) UploadConstants(renderer, constants_, words_);
  writtenScale_[0] = scaleX;
  writtenScale_[1] = scaleY;
  written_ = true;
}

void GlowRenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* output, vrx::Texture* color,
                          vrx::Texture* depth, vrx::Texture* gbuffer0, vrx::Texture* gbuffer1, float scaleX,
                          float scaleY) {
  if (!IsReady() || renderer == nullptr || output == nullptr || color == nullptr) return;
  sp::PooledTargets held;
  const uint32_t format = sp::Format(vrx::RenderDataFormat::R16G16B16A16_FLOAT);
  vrx::RenderTarget* bright = sp::Acquire(held, format, halfWidth_, halfHeight_, false);
  vrx::RenderTarget* levels[kLevelCount][2] = {};
  bool complete = bright != nullptr;
  for (uint32_t level = 0; level < kLevelCount; ++level) {
    for (vrx::RenderTarget*& target : levels[level]) {
      target = sp::Acquire(held, format, LevelWidth(level), LevelHeight(level), false);
      complete = complete && target != nullptr;
    }
  }
  // One missing target gives up the whole pass before anything is drawn, so the output keeps its
  // content.
  if (!complete) return;
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // At a scale below 1 the passes cover only part of a target; the clear leaves zeros in the rest.
  renderer->ClearRenderTarget(bright, zero, 0);
  for (auto& pair : levels) {
    for (vrx::RenderTarget* target : pair) renderer->ClearRenderTarget(target, zero, 0);
  }

  BeginFullScreenPass(renderer, bright, Manager::kPostGlowHighPass,
                      static_cast<int32_t>(static_cast<float>(halfWidth_) * scaleX),
                      static_cast<int32_t>(static_cast<float>(halfHeight_) * scaleY));
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetPSSampler(1, sp::kSamplerPoint);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  vrx::Texture* const inputs[4] = {color, gbuffer0, gbuffer1, depth};
  for (uint32_t slot = 0; slot < 4; ++slot) renderer->SetPSResource(slot, inputs[slot]);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 4);

  vrx::Texture* source = bright->GetTexture();
  for (uint32_t level = 0; level < kLevelCount; ++level) {
    levelBlurs_[level].Render(renderer, levels[level][0], levels[level][1], source, scaleX, scaleY);
    // The second target of the pair carries the result: it feeds the next smaller level and is
    // read again by the combine.
    source = levels[level][1]->GetTexture();
  }

  BeginScaledFullScreenPass(renderer, output, Manager::kPostGlowCombine, scaleX, scaleY);
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetPSSampler(1, sp::kSamplerPoint);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetPSResource(0, color);
  for (uint32_t level = 0; level < kLevelCount; ++level) renderer->SetPSResource(1 + level, levels[level][1]->GetTexture());
  DrawFullScreenQuad(renderer, sceneQuad_);
  // Slots 1 to 5 hold pooled textures, which must not stay bound once `held` gives them back.
  UnbindPixelTextures(renderer, 0, 1 + kLevelCount);
}

}  // namespace tenvo::graphics
