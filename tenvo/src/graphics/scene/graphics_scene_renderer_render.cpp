// The scene renderer's frame: its passes in their fixed order over the current and spare colour
// targets, and the frame of a field that does not draw.
#include <utility>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_manager.h"
#include "graphics/post/graphics_antialiasing.h"
#include "graphics/visibility/graphics_area_masks.h"
#include "graphics/scene/graphics_deferred_shadow.h"
#include "graphics/visibility/graphics_depth_height_query.h"
#include "graphics/post/graphics_dof.h"
#include "graphics/post/graphics_fxaa.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/post/graphics_motion_blur.h"
#include "graphics/visibility/graphics_mesh_instance.h"
#include "graphics/post/graphics_glow.h"
#include "graphics/lighting/graphics_godray.h"
#include "graphics/scene/graphics_negaposi_renderer.h"
#include "graphics/post/graphics_outline.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/scene/graphics_scene_pass.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/post/graphics_screen_filters.h"
#include "graphics/lighting/graphics_sky.h"
#include "graphics/lighting/graphics_ssao.h"
#include "graphics/lighting/graphics_ssr.h"
#include "graphics/post/graphics_tone_mapping.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// Belongs to the UI manager's own layers; the equal number among the effect layers below is
// unrelated.
constexpr int32_t kUiSceneLayer = 10;
// The values are identifiers and not a drawing order: Render draws layer 40 first, then 0, 10 and
// finally 30.
constexpr int32_t kEffectLayerPreTransparent = 40;
constexpr int32_t kEffectLayerTransparent = 0;
constexpr int32_t kEffectLayerAfterTransparent = 10;
constexpr int32_t kEffectLayerLast = 30;
constexpr uint32_t kGBufferTargets = 4;

// A null target, or one without a texture, counts as a different size. Render then takes a depth
// buffer from the pool instead of the device's.
bool SameSize(vrx::RenderTarget* target, uint32_t width, uint32_t height) {
  const vrx::Texture* texture = sp::TextureOf(target);
  return texture != nullptr && texture->GetDesc().width == width && texture->GetDesc().height == height;
}

}  // namespace

vrx::RenderTarget* SceneRenderer::Acquire(sp::PooledTargets& frame, uint32_t format, uint32_t width, uint32_t height,
                                          bool depth) {
  return sp::Acquire(frame, format, width, height, depth);
}

// Uses the renderer's quad and the current render scale, so RewriteQuad must have run for this
// view. The destination may be smaller than the source, as with the half-size depth.
void SceneRenderer::CopyDepthTo(vrx::Renderer* renderer, vrx::Texture* source, vrx::RenderTarget* destination) {
  sp::CopyDepth(renderer, quad_, source, destination, view_.renderScaleX, view_.renderScaleY, depthAlwaysState_);
}

// Draws the frame from what Prepare left behind. The colour image moves between two targets: a
// pass reads current, writes spare and the two are swapped, so current holds the newest image
// between passes. A new pass has to swap exactly when it has written spare, or its result is lost
// or a stale image is shown.
void SceneRenderer::Render(vrx::Renderer* renderer) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  // Set before the early returns, so a frame that stops there counts as not drawn.
  sceneDrawn_ = false;
  if (renderer == nullptr || device == nullptr || !initialized_) return;
  vrx::ScopedMarker frameMarker(renderer, "SceneRenderer::Render");
  // Holds the targets that are passed between passes, so it has to live until the end of the
  // method.
  sp::PooledTargets frame;
  const uint32_t width = renderWidth_;
  const uint32_t height = renderHeight_;
  const float scaleX = view_.renderScaleX;
  const float scaleY = view_.renderScaleY;

  BindFrameConstants(renderer, frameConstants_);
  renderer->SetRasterizerState(sp::kRasterizerDefault);
  renderer->SetPrimitiveTopology(sp::kTriangleList);
  {
    vrx::ScopedMarker marker(renderer, "ShadowMap");
    if (shadowPassHook != nullptr) shadowPassHook(shadowPassHookContext, renderer);
    // The mark is 0 from the depth pre-pass to the end of the opaque pass and -1 otherwise. It is
    // reset here so the shadow pass does not see an earlier value.
    SetPrePassMark(-1);
    if (lights_ != nullptr && !lights_->directionalLights.IsEmpty() && shadow_ != nullptr) {
      shadow_->Render(renderer, meshBatch_);
    }
  }
  // A filter that hides the scene stands in for it: no scene pass runs.
  if (captureFilter_ != nullptr && captureFilter_->HidesScene()) {
    // GPU particles are still advanced while the scene is hidden, so they do not stand still. No
    // scene depth exists yet, so white takes the place of both images.
    if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) {
      effects->sceneTextures[0] = effects->sceneTextures[1] = White();
      effects->sceneSamplers[0] = effects->sceneSamplers[1] = pointClampSampler_;
      effects->UpdateGpuParticles(renderer);
      effects->sceneTextures[0] = effects->sceneTextures[1] = nullptr;
    }
    // Returning false means that no image took the scene's place, and the normal frame goes on
    // below.
    if (RenderCaptureInPlaceOfScene(renderer, *device)) return;
  }
  sceneDrawn_ = true;

  InjectVolumeFog(renderer);

  // The device's depth buffer serves when it has the view's size; otherwise one of the render size.
  vrx::RenderTarget* depth = device->GetMainDepthTarget();
  if (!SameSize(depth, view_.viewWidth, view_.viewHeight)) {
    depth = Acquire(frame, sp::Format(vrx::RenderDataFormat::R32_FLOAT), width, height, true);
  }
  vrx::Texture* depthTexture = sp::TextureOf(depth);
  UpdateParticleFogs(renderer);
  if (sky_ != nullptr) sky_->UpdateLookups(renderer);

  vrx::RenderTarget* mirror = nullptr;
  // The mirror draws into the same depth buffer and scene targets as the main view, so it has to
  // be finished before they are cleared for the G-buffer.
  if (hasMirror_ && depth != nullptr) {
    mirror = Acquire(frame, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM), width, height, false);
    if (mirror != nullptr) RenderMirror(renderer, mirror, depth);
  }
  vrx::Texture* mirrorTexture = sp::TextureOf(mirror);

  // The G-buffer: current takes the colour, scene target 0 and two temporaries the rest.
  vrx::RenderTarget* current = Acquire(frame, sp::Format(vrx::RenderDataFormat::R16G16B16A16_FLOAT), width, height, false);
  vrx::RenderTarget* spare = Acquire(frame, sp::Format(vrx::RenderDataFormat::R16G16B16A16_FLOAT), width, height, false);
  vrx::RenderTarget* gbuffer[3] = {
      Acquire(frame, sp::Format(vrx::RenderDataFormat::R16G16B16A16_UINT), width, height, false),
      Acquire(frame, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UINT), width, height, false),
      Acquire(frame, sp::Format(vrx::RenderDataFormat::R16G16_UINT), width, height, false)};
  // The passes below use these targets without testing them again, so the frame is given up here.
  // RenderMirror may have bound the common resources by now, hence the unbinding.
  if (depth == nullptr || current == nullptr || spare == nullptr || gbuffer[1] == nullptr || gbuffer[2] == nullptr ||
      sceneTargets_[0] == nullptr) {
    UnbindCommonResources(renderer);
    return;
  }
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (vrx::RenderTarget* cleared : {gbuffer[1], gbuffer[2], sceneTargets_[0]}) renderer->ClearRenderTarget(cleared, zero, 0);
  // Depth is cleared to 0, so a pixel that nothing covers keeps 0. The mirror's depth goes with
  // it.
  renderer->ClearDepthStencil(depth, 0.0f, 0, sp::kClearDepthOnly, 0);
  renderer->ClearRenderTarget(current, zero, 0);
  renderer->ClearRenderTarget(spare, zero, 0);
  renderer->SetDepthStencilState(sp::kDepthTestWrite);
  // The array copies the pointer in current, which is fine because the first swap comes after the
  // last use of bindGBuffer.
  vrx::RenderTarget* gbufferTargets[kGBufferTargets] = {current, sceneTargets_[0], gbuffer[1], gbuffer[2]};
  const auto bindGBuffer = [&] {
    renderer->SetRenderTargets(kGBufferTargets, gbufferTargets, depth, false, nullptr, 0);
    renderer->SetViewport(0, 0, static_cast<int32_t>(view_.viewWidth), static_cast<int32_t>(view_.viewHeight));
  };
  bindGBuffer();
  // Neither the refraction nor the scene depth image exists yet; the null arguments turn into
  // black.
  BindCommonResources(renderer, nullptr, nullptr, nullptr, nullptr);
  if (sky_ != nullptr && sky_->IsEnabled() && accumulator_.skyVisible != 0) {
    sky_->Draw(renderer);
  } else {
    // Without a sky the background is grey.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    renderer->ClearRenderTarget(current, grey, 0);
  }

  // Constants, depth state, targets and viewport are set again so that the geometry passes do not
  // depend on what the sky's drawing left bound.
  BindFrameConstants(renderer, frameConstants_);
  vrx::Texture* reflection = Reflection();
  renderer->SetPSResource(sp::kSlotReflection, reflection != nullptr ? reflection : Black());
  // Without a mirror the slot keeps the black texture that BindCommonResources put there.
  if (mirrorTexture != nullptr) renderer->SetPSResource(sp::kSlotMirror, mirrorTexture);
  renderer->SetDepthStencilState(sp::kDepthTestWrite);
  bindGBuffer();
  if ((flags & kFlagZPrePass) != 0) {
    vrx::ScopedMarker marker(renderer, "ZPrePass");
    // The pre-pass fills depth alone. Colour writes must be switched on again afterwards, or the
    // opaque pass would leave the G-buffer empty.
    renderer->SetBlendState(sp::kBlendNoColor);
    SetPrePassMark(0);
    DrawPassWith(renderer, kDrawPassDepthPrePass);
    renderer->SetBlendState(sp::kBlendOpaque);
  }
  if ((flags & kFlagOpaque) != 0) {
    vrx::ScopedMarker marker(renderer, "OpaqueNormal");
    BindCommonResources(renderer, reflection, mirrorTexture, nullptr, nullptr);
    DrawPassWith(renderer, kDrawPassOpaque);
  }
  // Placed outside both conditions, so the mark is reset even if the opaque pass is switched off
  // by its flag.
  SetPrePassMark(-1);
  // Needs the finished opaque depth, and so comes after the opaque pass.
  RenderHiZ(renderer, depthTexture);

  // The shift rounds down, so 1920 by 1081 gives 960 by 540. Shadows, reflections, god rays and
  // motion blur read this copy too. It is not refreshed later, so it holds opaque depth for the
  // whole frame.
  vrx::RenderTarget* halfDepth =
      Acquire(frame, sp::Format(vrx::RenderDataFormat::R32_FLOAT), width >> 1, height >> 1, true);
  CopyDepthTo(renderer, depthTexture, halfDepth);

  // Ambient occlusion on the depth of its own size; without it the result is unoccluded.
  vrx::Texture* occlusion = ssao_ != nullptr ? sp::TextureOf(ssao_->GetResult()) : nullptr;
  if (ssao_ != nullptr && (flags & kFlagSSAO) != 0) {
    vrx::ScopedMarker marker(renderer, "SSAO");
    // At a render width of 1920, an occlusion buffer 1920 wide reads the full depth and a buffer
    // of another width reads the half-size copy.
    vrx::RenderTarget* ssaoDepth = ssao_->GetWidth() == width ? depth : halfDepth;
    // The last two G-buffer images are passed in reverse order here compared with the deferred
    // inputs below.
    ssao_->Render(renderer, ssaoDepth, sp::TextureOf(sceneTargets_[0]), sp::TextureOf(gbuffer[2]),
                  sp::TextureOf(gbuffer[1]), scaleX, scaleY);
  } else {
    // The lighting samples the result texture even when the pass is off, so it must not keep the
    // occlusion of an earlier frame.
    ClearSSAOResult(renderer);
  }

  {
    vrx::ScopedMarker marker(renderer, "Deferred");
    // The shadow mask and outline source are needed for this lighting step and nothing later, so
    // they get a list that ends with the block.
    sp::PooledTargets deferred;
    vrx::RenderTarget* cascade = shadow_ != nullptr ? shadow_->GetCascadeMap() : nullptr;
    renderer->SetPSResource(sp::kSlotShadowMap, sp::TextureOf(cascade));
    renderer->SetPSSampler(kShadowSamplerSlot, shadowSampler_);
    DeferredLightingInputs in;
    // The lighting reads the G-buffer colour from current and therefore has to write to spare.
    in.litTarget = spare;
    in.sceneTarget1 = sceneTargets_[1];
    in.sceneTarget2 = sceneTargets_[2];
    in.gbufferColor = sp::TextureOf(current);
    // Scene target 0 serves as the G-buffer's second image. The local gbuffer[0] is not part of
    // the G-buffer; the transparent passes write it later.
    in.gbuffer[0] = sp::TextureOf(sceneTargets_[0]);
    in.gbuffer[1] = sp::TextureOf(gbuffer[1]);
    in.gbuffer[2] = sp::TextureOf(gbuffer[2]);
    in.depth = depthTexture;
    // Null when no turn area is active; the lighting then uses white.
    in.areaMask = activeAreaMask_;
    in.mirror = mirrorTexture;
    in.environment = accumulator_.globalCubemap;
    in.ssao = occlusion;
    if (deferredShadow_ != nullptr) {
      vrx::RenderTarget* shadowMask =
          Acquire(deferred, sp::Format(vrx::RenderDataFormat::R8_UNORM), width, height, false);
      deferredShadow_->Render(renderer, shadowMask, depthTexture, sp::TextureOf(halfDepth), scaleX, scaleY);
      in.shadowMask = sp::TextureOf(shadowMask);
    }
    if (outline_ != nullptr && (flags & kFlagOutline) != 0) {
      vrx::RenderTarget* outlineTarget =
          outline_->RenderSource(renderer, deferred, width, height, sp::Scaled(width, scaleX), sp::Scaled(height, scaleY),
                                 depthTexture, sp::TextureOf(sceneTargets_[0]), sp::TextureOf(gbuffer[2]));
      // A texture here also makes RenderDeferredLighting choose the shader variant with the
      // outline.
      in.outline = sp::TextureOf(outlineTarget);
    }
    RenderDeferredLighting(renderer, in);
    std::swap(current, spare);
  }

  // Transparent surfaces test and write the real depth buffer while their shaders read scene
  // depth. One texture cannot serve both at once, so the shaders get this copy.
  vrx::RenderTarget* fullDepth = Acquire(frame, sp::Format(vrx::RenderDataFormat::R32_FLOAT), width, height, true);
  CopyDepthTo(renderer, depthTexture, fullDepth);
  vrx::Texture* fullDepthTexture = sp::TextureOf(fullDepth);
  renderer->SetPSSampler(sp::kSamplerSlotPointClamp, pointClampSampler_);

  if (ssr_ != nullptr) {
    vrx::ScopedMarker marker(renderer, "SSR");
    // Takes the lit image, so it runs after the lighting. That lighting has already sampled
    // Reflection(), so what is produced here can reach the opaque surfaces in the next frame at
    // the earliest.
    RenderReflectionInputs(renderer, current, halfDepth, depthTexture);
  }
  // The result tells whether spare was written; swapping without that would bring an old image
  // forward.
  if (RenderVolumeFog(renderer, current, spare, depthTexture)) std::swap(current, spare);

  if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) {
    effects->sceneTextures[0] = fullDepthTexture;
    effects->sceneTextures[1] = sp::TextureOf(sceneTargets_[0]);
    effects->sceneSamplers[0] = effects->sceneSamplers[1] = pointClampSampler_;
    effects->UpdateGpuParticles(renderer);
    // The manager must not hold on to frame images between uses; RenderEffectLayer supplies them
    // again for its layers.
    effects->sceneTextures[0] = effects->sceneTextures[1] = nullptr;
  }

  // PrepareScreenColor clears colorFilterActive_ when both mask and tint would leave the image
  // unchanged.
  if (mapMask_ != nullptr && colorFilterActive_) {
    mapMask_->Draw(renderer, spare, sp::TextureOf(current), sp::TextureOf(sceneTargets_[0]), depthTexture, scaleX, scaleY);
    std::swap(current, spare);
  }

  vrx::RenderTarget* transparentTargets[kGBufferTargets] = {spare, gbuffer[0], sceneTargets_[1], sceneTargets_[2]};
  const auto bindTransparent = [&] {
    // Spare changes with each swap, so the first attachment is looked up again at every bind. The
    // array's initial value would be out of date by the second transparent pass.
    transparentTargets[0] = spare;
    renderer->SetRenderTargets(kGBufferTargets, transparentTargets, depth, false, nullptr, 0);
    renderer->SetViewport(0, 0, static_cast<int32_t>(view_.viewWidth), static_cast<int32_t>(view_.viewHeight));
    renderer->SetDepthStencilState(sp::kDepthTestWrite);
  };
  {
    vrx::ScopedMarker marker(renderer, "Transparent0");
    // Transparent surfaces blend over the image in spare and sample the same image from current
    // for refraction. A target cannot be read while it is drawn to, so the image has to exist
    // twice.
    renderer->CopyToTarget(quad_, spare, sp::TextureOf(current), false, sp::Scaled(width, scaleX), sp::Scaled(height, scaleY),
                           sp::kSamplerLinear, false);
    bindTransparent();
    BindCommonResources(renderer, reflection, mirrorTexture, sp::TextureOf(current), fullDepthTexture);
    DrawPassWith(renderer, kDrawPassPreTransparent);
    if (depthHeight_ != nullptr && depthHeight_->HasUndispatched()) {
      DispatchDepthHeight(renderer, depthTexture, fullDepth);
      // The dispatch may leave other targets bound, so they are set again before the effects are
      // drawn.
      bindTransparent();
    }
    RenderEffectLayer(kEffectLayerPreTransparent, renderer, fullDepthTexture, sp::TextureOf(sceneTargets_[0]),
                      sp::TextureOf(current));
    DrawPassWith(renderer, kDrawPassTransparent);
    // These passes write depth as well, so the copy is refreshed for the shaders and effects of
    // Transparent2.
    CopyDepthTo(renderer, depthTexture, fullDepth);
    std::swap(current, spare);
  }

  if (toneMap_ != nullptr && toneMap_->enabled) {
    vrx::ScopedMarker marker(renderer, "ToneMap");
    // BindCommonResources left the exposure bound for the materials. Emptying the slot lets the
    // tone mapper write that texture; the bind in Transparent2 restores it.
    renderer->SetPSResource(sp::kSlotExposure, static_cast<vrx::Texture*>(nullptr));
    toneMap_->Measure(renderer, sp::TextureOf(current));
    toneMap_->Apply(renderer, spare, sp::TextureOf(current), scaleX, scaleY);
    std::swap(current, spare);
  }

  // The scene's own request for the two outline passes and the refraction. It is separate from
  // outline_ and kFlagOutline, which control the outline in the deferred lighting.
  const bool outline = accumulator_.outline != 0;
  vrx::RenderTarget* outlineSource = nullptr;
  if (outline) {
    // Keeps the image as it was before Transparent2, so that the refraction shader can read it
    // beside the finished one.
    outlineSource = Acquire(frame, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM), width, height, false);
    renderer->CopyToTarget(quad_, outlineSource, sp::TextureOf(current), true, sp::Scaled(width, scaleX),
                           sp::Scaled(height, scaleY), sp::kSamplerLinear, false);
  }

  {
    vrx::ScopedMarker marker(renderer, "Transparent2");
    // Same arrangement as in Transparent0: spare is drawn to and current is sampled.
    renderer->CopyToTarget(quad_, spare, sp::TextureOf(current), false, sp::Scaled(width, scaleX), sp::Scaled(height, scaleY),
                           sp::kSamplerLinear, false);
    bindTransparent();
    BindCommonResources(renderer, reflection, mirrorTexture, sp::TextureOf(current), fullDepthTexture);
    DrawPassWith(renderer, kDrawPassPostTransparent);
    if (outline) {
      DrawPassWith(renderer, kDrawPassOutlineFirst);
      DrawPassWith(renderer, kDrawPassOutlineSecond);
    }
    RenderEffectLayer(kEffectLayerTransparent, renderer, fullDepthTexture, sp::TextureOf(sceneTargets_[0]),
                      sp::TextureOf(current));
    // The result is in spare; current takes the image the last steps of the pass write.
    if (dof_ != nullptr && dof_->IsActive() && renderQuality != nullptr && renderQuality->depthOfField) {
      // Depth of field writes its result from spare into current. Without an outline that is the
      // finished image and no swap follows.
      dof_->Render(renderer, current, sp::TextureOf(spare), depthTexture, scaleX, scaleY);
      // The refraction reads the blurred result from spare.
      if (outline) std::swap(current, spare);
    } else if (!outline) {
      // With neither blur nor outline, a plain copy brings the result into current. With an
      // outline and no blur nothing is copied, because the refraction below reads spare and fills
      // current itself.
      renderer->CopyToTarget(quad_, current, sp::TextureOf(spare), false, sp::Scaled(width, scaleX), sp::Scaled(height, scaleY),
                             sp::kSamplerLinear, false);
    }
    // Whichever branch ran, current is the image that leaves this block, which is why the block
    // ends without a swap.
    renderer->SetRenderTargets(1, &current, depth, false, nullptr, 0);
    renderer->SetViewport(0, 0, static_cast<int32_t>(view_.viewWidth), static_cast<int32_t>(view_.viewHeight));
    if (outline) {
      Manager* manager = Manager::GetInstance();
      renderer->SetDepthStencilState(sp::kDepthOff);
      renderer->SetBlendState(sp::kBlendOpaque);
      renderer->SetVertexShader(manager != nullptr ? manager->vertexShaders[0] : nullptr, 0);
      renderer->SetPixelShader(manager != nullptr ? manager->pixelShaders[Manager::kPostRefraction] : nullptr);
      renderer->SetPSResource(0, sp::TextureOf(spare));
      renderer->SetPSResource(1, sp::TextureOf(outlineSource));
      renderer->SetPSResource(2, sp::TextureOf(gbuffer[0]));
      renderer->SetPSResource(3, sp::TextureOf(sceneTargets_[1]));
      renderer->SetPSSampler(0, sp::kSamplerPoint);
      renderer->SetPSSampler(1, sp::kSamplerLinear);
      renderer->SetVertexBuffer(quad_, sp::kQuadStride, 0);
      renderer->SetPrimitiveTopology(sp::kTriangleStrip);
      renderer->Draw(4);
      // Spare, gbuffer[0] and scene target 1 must not stay bound for reading, since spare is
      // written by the next pass that runs.
      for (uint32_t slot = 0; slot < 4; ++slot) renderer->SetPSResource(slot, static_cast<vrx::Texture*>(nullptr));
    }
    // Current is the bound target, so the effects sample spare instead. The second image is
    // gbuffer[0], written by the transparent passes, where the other layers get scene target 0.
    RenderEffectLayer(kEffectLayerAfterTransparent, renderer, fullDepthTexture, sp::TextureOf(gbuffer[0]),
                      sp::TextureOf(spare));
  }

  if (glow_ != nullptr && (flags & kFlagGlow) != 0) {
    vrx::ScopedMarker marker(renderer, "Glow");
    glow_->Render(renderer, spare, sp::TextureOf(current), depthTexture, sp::TextureOf(sceneTargets_[0]),
                  sp::TextureOf(sceneTargets_[1]), scaleX, scaleY);
    std::swap(current, spare);
  }
  // One god ray is drawn at most: the first in the list.
  const GodRayParam* godRay = accumulator_.godRays.IsEmpty() ? nullptr : accumulator_.godRays[0];
  if (godRay != nullptr && (flags & kFlagGodRay) != 0 && sceneDrawEnabled && accumulator_.skyVisible != 0) {
    vrx::ScopedMarker marker(renderer, "GodRay");
    godRay->Render(renderer, quad_, sp::TextureOf(current), sp::TextureOf(halfDepth), spare, scaleX, scaleY);
    std::swap(current, spare);
  }

  if (motionBlur_ != nullptr && motionBlur_->GetAppliedMode() != MotionBlurRenderer::kModeOff &&
      motionBlur_->GetAppliedLayer() == MotionBlurRenderer::kLayerScene) {
    vrx::ScopedMarker marker(renderer, "MotionBlur");
    // Source and target are both current, so no swap follows; the half-size depth still describes
    // opaque surfaces alone.
    motionBlur_->Render(renderer, current, sp::TextureOf(current), depthTexture, sp::TextureOf(halfDepth));
  }

  if (monotone_ != nullptr && monotone_->strength.current > 0.0f) {
    monotone_->Render(renderer, spare, sp::TextureOf(current), false, false, scaleX, scaleY);
    std::swap(current, spare);
  }
  if (negaPosi_ != nullptr && negaPosi_->IsActive()) {
    negaPosi_->Render(renderer, sp::TextureOf(current), spare, scaleX, scaleY);
    std::swap(current, spare);
  }

  // Draws directly onto current, and so needs no swap.
  if (crossFade_ != nullptr && crossFade_->GetAppliedHidden() == 0) crossFade_->Render(renderer, current, scaleX, scaleY);
  // The Render call stands last in the condition because it does the drawing; the swap follows
  // only if it reports success.
  if (captureFilter_ != nullptr && captureFilter_->IsDrawable() &&
      captureFilter_->Render(renderer, sp::TextureOf(current), spare, scaleX, scaleY, scaleX, scaleY, scaleX, scaleY)) {
    std::swap(current, spare);
  }
  if (taa_ != nullptr && Allows(&RenderQuality::taa, kFlagTAA)) {
    taa_->Resolve(renderer, spare, sp::TextureOf(current), depthTexture, sp::TextureOf(sceneTargets_[0]), scaleX, scaleY);
    std::swap(current, spare);
  }

  // The passes above have bound targets of their own. Effects and UI need the newest image again,
  // together with the scene's depth.
  renderer->SetRenderTargets(1, &current, depth, false, nullptr, 0);
  renderer->SetViewport(0, 0, static_cast<int32_t>(view_.viewWidth), static_cast<int32_t>(view_.viewHeight));
  // No colour image is passed, because current is the target being drawn to.
  RenderEffectLayer(kEffectLayerLast, renderer, fullDepthTexture, sp::TextureOf(sceneTargets_[0]), nullptr);
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // UI elements of this layer can read scene depth while it is drawn; white goes back afterwards
    // so that the UI manager does not keep a frame texture. Drawing here, before antialiasing and
    // the final copy, means the layer is smoothed and scaled with the scene.
    ui->auxiliaryTexture = fullDepthTexture;
    ui->DrawRenderLayer(device->GetImmediateRenderer(), kUiSceneLayer);
    ui->auxiliaryTexture = White();
  }

  // At most one of the two filters runs. If both are allowed, SMAA is used; FXAA gets its turn
  // when SMAA is not allowed or does not exist.
  if (smaa_ != nullptr && Allows(&RenderQuality::smaa, kFlagSMAA)) {
    smaa_->Render(renderer, spare, sp::TextureOf(current), scaleX, scaleY);
    std::swap(current, spare);
  } else if (fxaa_ != nullptr && Allows(&RenderQuality::fxaa, kFlagFXAA)) {
    fxaa_->Render(renderer, spare, sp::TextureOf(current), width, height, scaleX, scaleY, false);
    std::swap(current, spare);
  }

  // The last copy filters only when it scales. The frame's output is the device's main colour
  // target, which the framework composes into the window's back buffer after the frame.
  const bool unscaled = view_.displayWidth == view_.viewWidth && view_.displayHeight == view_.viewHeight;
  // A view of 1280 by 720 on a display of 1920 by 1080 is copied with linear filtering; equal
  // sizes use point sampling, which does not blend neighbouring texels.
  renderer->CopyToTarget(quad_, device->GetMainColorTarget(), sp::TextureOf(current), true,
                         static_cast<int32_t>(view_.displayWidth), static_cast<int32_t>(view_.displayHeight),
                         unscaled ? sp::kSamplerPoint : sp::kSamplerLinear, false);

  // Also clears the vertex-stage slots and constant buffers, which the loop below does not reach.
  UnbindCommonResources(renderer);
  // Covers the pixel slots bound outside the common set as well, such as light data, shadow map
  // and environment, so that no later pass finds one of this frame's targets still bound for
  // reading.
  for (uint32_t slot = 0; slot < sp::kPixelResourceSlots; ++slot) {
    renderer->SetPSResource(slot, static_cast<vrx::Texture*>(nullptr));
  }
}

// Stands in for Render when the field does not draw. It clears the device's main colour and depth
// targets, so whatever draws on top of the scene starts from opaque black and empty depth rather
// than the last frame. Unlike Render, it does not require initialized_.
void SceneRenderer::RenderWithoutScene(vrx::Renderer* renderer) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  sceneDrawn_ = false;
  if (renderer == nullptr || device == nullptr) return;
  BindFrameConstants(renderer, frameConstants_);
  renderer->SetRasterizerState(sp::kRasterizerDefault);
  renderer->SetPrimitiveTopology(sp::kTriangleList);
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The two targets are tested separately, so a missing one does not keep the other from being
  // cleared.
  if (vrx::RenderTarget* output = device->GetMainColorTarget()) renderer->ClearRenderTarget(output, black, 0);
  if (vrx::RenderTarget* depth = device->GetMainDepthTarget()) {
    renderer->ClearDepthStencil(depth, 0.0f, 0, sp::kClearDepthOnly, 0);
  }
  // The screen-capture filter's image, when it covers the screen, in place of the black frame.
  RenderCaptureInPlaceOfScene(renderer, *device);
}

}  // namespace tenvo::graphics
