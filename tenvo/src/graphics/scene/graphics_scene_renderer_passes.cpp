// The pieces of the scene renderer that several passes share: the common resources of every
// scene shader, the mirror passes, the deferred lighting and the effect layers.
#include <algorithm>

#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/vfx/vfx_manager.h"
#include "graphics/scene/graphics_deferred_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/visibility/graphics_mesh_instance.h"
#include "graphics/scene/graphics_scene_pass.h"
#include "graphics/post/graphics_outline.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/lighting/graphics_sky.h"
#include "graphics/post/graphics_tone_mapping.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// Lit colour first, then sceneTarget1 and sceneTarget2, in the order RenderDeferredLighting lists
// them in its target array.
constexpr uint32_t kDeferredTargetCount = 3;
// One more than the highest slot below. Slots 0 to 5 take the G-buffer colour, its three other
// images, depth and ambient occlusion, and 6 to 10 are named here. The loop that empties the slots
// after the draw stops at this count, so a new slot 11 would need it raised to 12.
constexpr uint32_t kDeferredTextureSlots = 11;
constexpr uint32_t kSlotMaterialTable = 6;
constexpr uint32_t kSlotTurnAreas = 7;
constexpr uint32_t kSlotAreaMask = 8;
constexpr uint32_t kSlotShadowMask = 9;
constexpr uint32_t kSlotOutline = 10;

vrx::Texture* Or(vrx::Texture* texture, vrx::Texture* fallback) { return texture != nullptr ? texture : fallback; }

}  // namespace

// Returns null without a render device, so a fallback through Or can still end in a null binding.
vrx::Texture* SceneRenderer::White() const {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  return device != nullptr ? device->GetWhiteTexture() : nullptr;
}

vrx::Texture* SceneRenderer::Black() const {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  return device != nullptr ? device->GetBlackTexture() : nullptr;
}

// Swaps the camera for all five shader stages at once. The frame and mirror buffers share slot 0
// and one layout, so passing mirrorConstants_ redirects later draws to the mirror camera until
// frameConstants_ is bound again.
void SceneRenderer::BindFrameConstants(vrx::Renderer* renderer, vrx::ConstantBuffer* constants) {
  renderer->SetCSConstantBuffer(0, constants);
  renderer->SetVSConstantBuffer(0, constants);
  renderer->SetHSConstantBuffer(0, constants);
  renderer->SetDSConstantBuffer(0, constants);
  renderer->SetPSConstantBuffer(0, constants);
}

// The arguments are not in slot order: the reflection comes first, then mirror, refraction and
// scene depth. This overload uses the frame's clustered lights; the mirror passes call the other
// one with an empty light index.
void SceneRenderer::BindCommonResources(vrx::Renderer* renderer, vrx::Texture* slot24, vrx::Texture* slot21,
                                        vrx::Texture* slot22, vrx::Texture* slot23) {
  BindCommonResourcesWith(renderer, clusterLightIndex_, slot24, slot21, slot22, slot23);
}

// A null among the four textures becomes black, so a pass hands over just the images that exist at
// its point of the frame. Light probes and the light index also go to the vertex stage, so a
// change to either has to be made for both stages, here and in UnbindCommonResources.
void SceneRenderer::BindCommonResourcesWith(vrx::Renderer* renderer, vrx::GPUBuffer* lightIndex,
                                            vrx::Texture* slot24, vrx::Texture* slot21, vrx::Texture* slot22,
                                            vrx::Texture* slot23) {
  renderer->SetPSResource(sp::kSlotLightProbes, lightProbes_);
  renderer->SetVSResource(sp::kSlotLightProbes, lightProbes_);
  renderer->SetPSResource(sp::kSlotLightIndex, lightIndex);
  renderer->SetVSResource(sp::kSlotLightIndex, lightIndex);
  // Materials apply the sky's atmosphere with its constants and look-up volumes. The volume-fog
  // resources join when their pass exists.
  if (sky_ != nullptr) {
    renderer->SetPSConstantBuffer(sp::kSlotSkyConstants, sky_->GetConstants());
    renderer->SetPSResource(sp::kSlotSkyFirst, sky_->GetAtmosphereVolume(0));
    renderer->SetPSResource(sp::kSlotSkyFirst + 1, sky_->GetAtmosphereVolume(1));
  }
  renderer->SetPSResource(sp::kSlotExposure,
                          toneMap_ != nullptr ? toneMap_->GetExposureTexture() : static_cast<vrx::Texture*>(nullptr));
  renderer->SetPSResource(sp::kSlotLocalShadow,
                          shadow_ != nullptr ? sp::TextureOf(shadow_->GetLocalMap()) : static_cast<vrx::Texture*>(nullptr));
  renderer->SetPSResource(sp::kSlotShadowLightData,
                          shadow_ != nullptr ? shadow_->GetLocalMatrixBuffer() : static_cast<vrx::GPUBuffer*>(nullptr));
  renderer->SetPSResource(sp::kSlotReflection, Or(slot24, Black()));
  renderer->SetPSResource(sp::kSlotMirror, Or(slot21, Black()));
  renderer->SetPSResource(sp::kSlotRefraction, Or(slot22, Black()));
  renderer->SetPSResource(sp::kSlotSceneDepth, Or(slot23, Black()));
}

// Empties what BindCommonResourcesWith bound, in the vertex stage too, and also the volume-fog
// texture and fog constants, which that method does not set itself. Render calls it at its end and
// when a target could not be acquired.
void SceneRenderer::UnbindCommonResources(vrx::Renderer* renderer) {
  for (uint32_t slot : {sp::kSlotLightProbes, sp::kSlotLightIndex}) {
    // The cast selects the buffer overload of SetPSResource, since a bare nullptr would fit the
    // texture overload equally well.
    renderer->SetPSResource(slot, static_cast<vrx::GPUBuffer*>(nullptr));
    renderer->SetVSResource(slot, nullptr);
  }
  renderer->SetPSResource(sp::kSlotShadowLightData, static_cast<vrx::GPUBuffer*>(nullptr));
  for (uint32_t slot : {sp::kSlotExposure, sp::kSlotLocalShadow, sp::kSlotSkyFirst, sp::kSlotSkyFirst + 1,
                        sp::kSlotVolumeFog, sp::kSlotReflection, sp::kSlotMirror, sp::kSlotRefraction,
                        sp::kSlotSceneDepth}) {
    renderer->SetPSResource(slot, static_cast<vrx::Texture*>(nullptr));
  }
  renderer->SetPSConstantBuffer(sp::kSlotSkyConstants, nullptr);
  renderer->SetPSConstantBuffer(sp::kSlotFogConstants, nullptr);
}

// Draws one pass of the mesh batch into whatever targets, viewport, depth state and blend state
// the caller has bound. It adds the light data, cascade map, environment and samplers itself, but
// relies on BindCommonResources having run before it.
void SceneRenderer::DrawPassWith(vrx::Renderer* renderer, uint32_t pass) {
  if (meshBatch_ == nullptr) return;
  vrx::RenderTarget* cascade = shadow_ != nullptr ? shadow_->GetCascadeMap() : nullptr;
  renderer->SetPSResource(sp::kSlotLightData, lightBuffer_);
  renderer->SetPSResource(sp::kSlotShadowMap, sp::TextureOf(cascade));
  renderer->SetPSResource(sp::kSlotEnvironment, environmentTexture);
  renderer->SetPSSampler(kShadowSamplerSlot, shadowSampler_);
  renderer->SetPSSampler(kWrapSamplerSlot, wrapSampler_);
  renderer->SetPSSampler(kClampSamplerSlot, clampSampler_);
  vrx::MeshDrawContext context;
  context.renderer = renderer;
  // The depth pre-pass and the reflection inputs draw with the opaque programs, every other pass
  // with the transparent ones; the pass number picks the parts.
  const bool opaque = pass == kDrawPassOpaque || pass == kDrawPassDepthPrePass || pass == kDrawPassReflectionInput;
  // For example, kDrawPassOutlineFirst is none of the three opaque passes and so takes the
  // transparent entry, while subPass still carries its own number.
  context.pass = opaque ? vrx::Material::kEntryOpaque : vrx::Material::kEntryTransparent;
  context.subPass = pass;
  meshBatch_->Draw(context, 0, 15, 1);
}

// Draws a small version of the frame from the mirror camera into target: opaque geometry into a
// G-buffer, deferred lighting, then transparent geometry. It borrows the main pass's depth buffer
// and scene targets, so it has to finish before Render clears them and starts the main G-buffer.
// PrepareFrameConstants must have filled mirrorConstants_ for this frame, which Render ensures by
// testing hasMirror_.
void SceneRenderer::RenderMirror(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::RenderTarget* depth) {
  vrx::Texture* color = sp::TextureOf(target);
  if (renderer == nullptr || color == nullptr || depth == nullptr) return;
  BindFrameConstants(renderer, mirrorConstants_);
  renderer->ClearDepthStencil(depth, 0.0f, 0, sp::kClearDepthOnly, 0);
  // A list of its own, so these temporaries belong to the mirror and not to the frame's list in
  // Render.
  sp::PooledTargets temporaries;
  const uint32_t width = color->GetDesc().width;
  const uint32_t height = color->GetDesc().height;
  vrx::RenderTarget* mirrorColor = Acquire(temporaries, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM), width, height, false);
  vrx::RenderTarget* first = Acquire(temporaries, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UINT), width, height, false);
  vrx::RenderTarget* second = Acquire(temporaries, sp::Format(vrx::RenderDataFormat::R16G16_UINT), width, height, false);
  // If a temporary is missing the three passes are skipped, but the code after this block still
  // puts the frame's constants and light index back.
  if (mirrorColor != nullptr && first != nullptr && second != nullptr) {
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (vrx::RenderTarget* cleared : {sceneTargets_[0], first, second, mirrorColor}) {
      renderer->ClearRenderTarget(cleared, zero, 0);
    }
    {
      vrx::ScopedMarker marker(renderer, "MirrorOpaque");
      // The attachment order matches the G-buffer in Render, so the same opaque programs can write
      // both. The difference is the colour image, which has 8 bits a channel here and 16-bit
      // floats there.
      vrx::RenderTarget* targets[4] = {mirrorColor, sceneTargets_[0], first, second};
      renderer->SetRenderTargets(4, targets, depth, false, nullptr, 0);
      renderer->SetViewport(0, 0, static_cast<int32_t>(view_.viewWidth), static_cast<int32_t>(view_.viewHeight));
      renderer->SetDepthStencilState(sp::kDepthTestWrite);
      // Mirrors see no clustered lights.
      BindCommonResourcesWith(renderer, emptyLightIndex_, nullptr, nullptr, nullptr, nullptr);
      DrawPassWith(renderer, kDrawPassOpaque);
    }
    renderer->SetPSResource(sp::kSlotRefraction, Black());
    renderer->SetPSResource(sp::kSlotSceneDepth, Black());
    renderer->SetPSResource(sp::kSlotReflection, White());
    {
      vrx::ScopedMarker marker(renderer, "MirrorDeferred");
      DeferredLightingInputs in;
      // The lighting writes straight into the caller's mirror texture while reading mirrorColor,
      // so source and destination stay separate textures.
      in.litTarget = target;
      in.sceneTarget1 = sceneTargets_[1];
      in.sceneTarget2 = sceneTargets_[2];
      in.gbufferColor = sp::TextureOf(mirrorColor);
      in.gbuffer[0] = sp::TextureOf(sceneTargets_[0]);
      in.gbuffer[1] = sp::TextureOf(first);
      in.gbuffer[2] = sp::TextureOf(second);
      // White stands for no occlusion. The renderer's ambient occlusion is computed later, from
      // the main view's depth, and would not fit this camera.
      in.ssao = White();
      in.depth = depth->GetTexture();
      in.areaMask = White();
      // The mirror image is the target of this very pass and cannot be sampled while it is
      // written, so white takes its slot.
      in.mirror = White();
      in.environment = accumulator_.globalCubemap;
      // Has to be given explicitly: RenderDeferredLighting replaces a null light index with
      // clusterLightIndex_, which would bring the main view's lights into the mirror.
      in.lightIndex = emptyLightIndex_;
      RenderDeferredLighting(renderer, in);
    }
    {
      vrx::ScopedMarker marker(renderer, "MirrorTransparent");
      // The lit image becomes the first attachment so that transparent surfaces draw over it,
      // against the depth the mirror's opaque pass left.
      vrx::RenderTarget* targets[4] = {target, sceneTargets_[0], sceneTargets_[1], sceneTargets_[2]};
      renderer->SetRenderTargets(4, targets, depth, false, nullptr, 0);
      DrawPassWith(renderer, kDrawPassTransparent);
    }
  }
  // Reached after a failed acquisition as well. Without this the main view would go on drawing
  // with the mirror's camera.
  BindFrameConstants(renderer, frameConstants_);
  renderer->SetPSResource(sp::kSlotLightIndex, clusterLightIndex_);
  renderer->SetVSResource(sp::kSlotLightIndex, clusterLightIndex_);
}

// Lights a finished G-buffer with one full-screen quad and writes three targets. Render and
// RenderMirror both use it, so whatever differs between them comes through the inputs: a null
// ssao, areaMask or shadowMask becomes white, and a null light index becomes the frame's. The
// G-buffer images must not be bound as targets of this pass.
void SceneRenderer::RenderDeferredLighting(vrx::Renderer* renderer, const DeferredLightingInputs& in) {
  const vrx::Texture* lit = sp::TextureOf(in.litTarget);
  if (renderer == nullptr || lit == nullptr) return;
  vrx::RenderTarget* targets[kDeferredTargetCount] = {in.litTarget, in.sceneTarget1, in.sceneTarget2};
  // Covers no more than the view, even in a larger target: a target 1920 wide with a view of 1280
  // gives 1280, and a target of 960 with the same view gives 960.
  const int32_t width = static_cast<int32_t>(std::min(lit->GetDesc().width, view_.viewWidth));
  const int32_t height = static_cast<int32_t>(std::min(lit->GetDesc().height, view_.viewHeight));
  BeginFullScreenPassTargets(renderer, targets, kDeferredTargetCount,
                             in.outline != nullptr ? Manager::kPostDeferredExOutline : Manager::kPostDeferred, 0, width,
                             height);
  vrx::RenderTarget* cascade = shadow_ != nullptr ? shadow_->GetCascadeMap() : nullptr;
  renderer->SetPSResource(sp::kSlotLightData, lightBuffer_);
  renderer->SetPSResource(sp::kSlotEnvironment, in.environment);
  renderer->SetPSResource(sp::kSlotShadowMap, sp::TextureOf(cascade));
  renderer->SetPSSampler(kShadowSamplerSlot, shadowSampler_);
  renderer->SetPSSampler(kWrapSamplerSlot, wrapSampler_);
  renderer->SetPSSampler(kClampSamplerSlot, clampSampler_);
  // Refraction and scene depth are null and so become black; they serve the transparent passes,
  // which come later. The call also replaces the mirror and reflection bindings left by the
  // geometry passes.
  BindCommonResourcesWith(renderer, in.lightIndex != nullptr ? in.lightIndex : clusterLightIndex_, Reflection(),
                          in.mirror, nullptr, nullptr);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  renderer->SetPSSampler(1, sp::kSamplerLinear);
  // Bound whenever the outline renderer exists, even if in.outline is null and the plain deferred
  // shader runs.
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, outline_ != nullptr ? outline_->GetConstants() : nullptr);
  renderer->SetPSConstantBuffer(sp::kSlotViewConstants, viewConstants_);
  renderer->SetPSResource(0, in.gbufferColor);
  for (uint32_t i = 0; i < 3; ++i) renderer->SetPSResource(1 + i, in.gbuffer[i]);
  renderer->SetPSResource(4, in.depth);
  renderer->SetPSResource(5, Or(in.ssao, White()));
  DeferredManager* materials = DeferredManager::GetInstance();
  renderer->SetPSResource(kSlotMaterialTable,
                          materials != nullptr ? materials->GetGPUBuffer() : static_cast<vrx::GPUBuffer*>(nullptr));
  renderer->SetPSResource(kSlotTurnAreas, turnAreaBuffer_);
  renderer->SetPSResource(kSlotAreaMask, Or(in.areaMask, White()));
  renderer->SetPSResource(kSlotShadowMask, Or(in.shadowMask, White()));
  // Null is fine here without a fallback, because the shader chosen above is then the one without
  // the outline.
  renderer->SetPSResource(kSlotOutline, in.outline);
  renderer->SetVertexBuffer(quad_, sp::kQuadStride, 0);
  renderer->SetPrimitiveTopology(sp::kTriangleStrip);
  // Four vertices of a triangle strip make the two triangles of the quad.
  renderer->Draw(4);
  // The inputs become render targets again soon after, for example the G-buffer colour, which
  // Render swaps into the role of spare. A texture still bound for reading could not be written.
  // Slots 6 and 7 held buffers and are emptied through the texture overload too.
  for (uint32_t slot = 0; slot < kDeferredTextureSlots; ++slot) {
    renderer->SetPSResource(slot, static_cast<vrx::Texture*>(nullptr));
  }
}

// Lends the effect manager three scene images for the length of one layer. The caller binds the
// targets beforehand and must not pass an image that is currently one of them; the last layer
// passes null as third for that slot.
void SceneRenderer::RenderEffectLayer(int32_t layer, vrx::Renderer* renderer, vrx::Texture* first,
                                      vrx::Texture* second, vrx::Texture* third) {
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  if (effects == nullptr || renderer == nullptr) return;
  effects->sceneTextures[0] = first;
  effects->sceneTextures[1] = second;
  effects->sceneTextures[2] = third;
  // The first two images are read with point sampling, while index 2 holds the shadow sampler.
  effects->sceneSamplers[0] = effects->sceneSamplers[1] = pointClampSampler_;
  effects->sceneSamplers[2] = shadowSampler_;
  effects->RenderLayer(renderer, layer);
  // The images are frame temporaries or scene targets, so the manager must not keep pointers to
  // them after the layer is drawn.
  std::fill(std::begin(effects->sceneTextures), std::end(effects->sceneTextures), nullptr);
}

}  // namespace tenvo::graphics
