// The scene renderer's screen passes that live across frames: their creation at the render size
// and for the qualities, their re-creation on a resize or an option change, their per-map resets
// and their share of the frame's preparation.
#include <new>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/post/graphics_antialiasing.h"
#include "graphics/visibility/graphics_area_masks.h"
#include "graphics/scene/graphics_deferred_shadow.h"
#include "graphics/post/graphics_dof.h"
#include "graphics/post/graphics_fxaa.h"
#include "graphics/post/graphics_glow.h"
#include "graphics/lighting/graphics_godray.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/visibility/graphics_mesh_instance.h"
#include "graphics/post/graphics_motion_blur.h"
#include "graphics/post/graphics_outline.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/scene/graphics_scene_pass.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/post/graphics_screen_filters.h"
#include "graphics/lighting/graphics_ssao.h"
#include "graphics/lighting/graphics_ssr.h"
#include "graphics/post/graphics_tone_mapping.h"

namespace tenvo::graphics {
namespace {

// Makes a pass and runs its set-up; a pass whose set-up fails is not kept, and its steps are
// skipped.
template <typename Pass, typename Setup>
Pass* Create(Setup setup) {
  // With nothrow, exhausted memory gives null instead of an exception, so setup runs on a real
  // object and the caller gets either a ready pass or null. The null tests throughout this class
  // rely on that.
  auto* pass = new (std::nothrow) Pass();
  if (pass != nullptr && !setup(*pass)) {
    delete pass;
    pass = nullptr;
  }
  return pass;
}

// Takes the pointer by reference so that the caller's member itself becomes null; a second Delete
// then does nothing, and later steps see the pass as absent.
template <typename Pass>
void Delete(Pass*& pass) {
  delete pass;
  pass = nullptr;
}

}  // namespace

// Needs the quad and the render size set beforehand. Most members are assigned without freeing
// what they held, so ReleaseScreenPasses has to run before this is called a second time. A pass
// that fails leaves its member null and the others are still made.
void SceneRenderer::CreateScreenPasses() {
  RecreateSSAO(ssaoQuality_);
  outline_ = Create<OutLineRenderer>([&](OutLineRenderer& pass) { return pass.Initialize(quad_); });
  glow_ = Create<GlowRenderer>(
      [&](GlowRenderer& pass) { return pass.Initialize(quad_, renderWidth_, renderHeight_); });
  RecreateSSR(ssrQuality_);
  toneMap_ = Create<ToneMapping>([&](ToneMapping& pass) { return pass.Initialize(quad_); });
  crossFade_ = Create<CrossFadeRenderer>([](CrossFadeRenderer& pass) { return pass.Initialize(); });
  // Has to come after the cross-fade is made: the capture filter is created in here only when
  // crossFade_ exists, and it is handed that pointer. Depth of field, motion blur and temporal
  // antialiasing also get their first objects here.
  ResizeScreenPasses(renderWidth_, renderHeight_);
  fxaa_ = Create<FXAARenderer>([](FXAARenderer& pass) { return pass.Initialize(); });
  deferredShadow_ = Create<DeferredShadowRenderer>([&](DeferredShadowRenderer& pass) { return pass.Initialize(quad_); });
  monotone_ = Create<MonotoneRenderer>([&](MonotoneRenderer& pass) { return pass.Initialize(quad_); });
  smaa_ = Create<SMAARenderer>([&](SMAARenderer& pass) { return pass.Initialize(quad_); });
  mapMask_ = Create<MapMaskRenderer>([&](MapMaskRenderer& pass) { return pass.Initialize(quad_); });
}

// Serves both the first creation and later size changes. SSAO, SSR and glow also depend on the
// render size but are not touched here, so a size change has to deal with them separately.
void SceneRenderer::ResizeScreenPasses(uint32_t width, uint32_t height) {
  // What scripts set survives a resize; only the GPU side is made again.
  if (dof_ == nullptr) dof_ = new (std::nothrow) DOFRenderer();
  // On failure the object goes, together with the settings it carried. The next resize starts over
  // with a fresh one, so a failed set-up is not final.
  if (dof_ != nullptr && !dof_->Initialize(quad_, width, height)) Delete(dof_);
  if (motionBlur_ == nullptr) motionBlur_ = new (std::nothrow) MotionBlurRenderer();
  if (motionBlur_ != nullptr && !motionBlur_->Initialize(quad_, width, height)) Delete(motionBlur_);
  // Without a cross-fade there is no capture to draw from, so no filter is made.
  if (crossFade_ != nullptr) {
    if (captureFilter_ == nullptr) captureFilter_ = new (std::nothrow) ScreenCaptureFilter();
    if (captureFilter_ != nullptr && !captureFilter_->Initialize(crossFade_, width, height)) {
      Delete(captureFilter_);
    }
  }
  // Unlike the passes above, this one is replaced as a whole, so nothing it gathered at the old
  // size carries over. The old one is freed before the new one is allocated, which avoids holding
  // both at once.
  Delete(taa_);
  taa_ = Create<TemporalAntiAliasing>([&](TemporalAntiAliasing& pass) { return pass.Initialize(quad_, width, height); });
}

// Every Delete leaves null behind, so the passes may be partly missing here, and
// CreateScreenPasses can follow.
void SceneRenderer::ReleaseScreenPasses() {
  Delete(ssao_);
  Delete(outline_);
  Delete(glow_);
  Delete(ssr_);
  Delete(toneMap_);
  Delete(dof_);
  Delete(motionBlur_);
  Delete(fxaa_);
  Delete(deferredShadow_);
  Delete(monotone_);
  // The filter draws from the cross-fade's capture: it goes first.
  Delete(captureFilter_);
  Delete(crossFade_);
  Delete(taa_);
  Delete(smaa_);
  Delete(mapMask_);
}

// Both sides must agree: the quality option is on and the scene's flags contain the bit. With smaa
// on but kFlagSMAA clear the answer is false, as it is without any quality settings.
bool SceneRenderer::Allows(bool RenderQuality::*option, uint32_t flag) const {
  return renderQuality != nullptr && renderQuality->*option && (flags & flag) != 0;
}

// The quality is stored before the size test, so a choice made while the size is still 0 is kept
// and CreateScreenPasses applies it later. Quality 0 does not stop the creation here, unlike in
// RecreateSSR.
void SceneRenderer::RecreateSSAO(int32_t quality) {
  ssaoQuality_ = quality;
  Delete(ssao_);
  if (renderWidth_ == 0 || renderHeight_ == 0) return;
  ssao_ = Create<SSAORenderer>(
      [&](SSAORenderer& pass) { return pass.Initialize(renderWidth_, renderHeight_, false, quality); });
  // A new target has undefined contents; clearing it lets a reader find no occlusion until the
  // pass has drawn for the first time. Without a device or immediate renderer this step is left
  // out.
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device != nullptr && device->GetImmediateRenderer() != nullptr) ClearSSAOResult(device->GetImmediateRenderer());
}

// A quality of 0 or less turns reflections off: the old pass is freed and ssr_ stays null, so
// Reflection answers null. The value is remembered even then, and also when the size is still 0.
void SceneRenderer::RecreateSSR(int32_t quality) {
  ssrQuality_ = quality;
  Delete(ssr_);
  if (quality <= 0 || renderWidth_ == 0 || renderHeight_ == 0) return;
  ssr_ = Create<ScreenSpaceReflection>(
      [&](ScreenSpaceReflection& pass) { return pass.Initialize(quad_, renderWidth_, renderHeight_, quality); });
}

void SceneRenderer::ClearSSAOResult(vrx::Renderer* renderer) {
  if (ssao_ == nullptr || ssao_->GetResult() == nullptr || renderer == nullptr) return;
  // Occlusion darkens by multiplying, so 1 in the colour channels leaves the lighting as it is.
  const float unoccluded[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  renderer->ClearRenderTarget(ssao_->GetResult(), unoccluded, 0);
}

vrx::Texture* SceneRenderer::Reflection() const {
  return ssr_ != nullptr ? scene_pass::TextureOf(ssr_->GetResult()) : nullptr;
}

// The caller must have checked ssr_, which is used here without a test. Copies of the scene's
// colour and first scene target are laid down at the reflection size, the reflection and
// transparent draws go on top, and the result feeds ssr_.
void SceneRenderer::RenderReflectionInputs(vrx::Renderer* renderer, vrx::RenderTarget* current,
                                           vrx::RenderTarget* halfDepth, vrx::Texture* depth) {
  namespace sp = scene_pass;
  const uint32_t width = ssr_->GetWidth();
  const uint32_t height = ssr_->GetHeight();
  const float scaleX = view_.renderScaleX;
  const float scaleY = view_.renderScaleY;
  // The casts cut off the fraction: a height of 135 at scale 0.5 gives 67 rows, not 68. Only this
  // part of the targets is drawn, while their full size stays the same.
  const int32_t drawnWidth = static_cast<int32_t>(static_cast<float>(width) * scaleX);
  const int32_t drawnHeight = static_cast<int32_t>(static_cast<float>(height) * scaleY);
  sp::PooledTargets held;
  const vrx::Texture* half = sp::TextureOf(halfDepth);
  vrx::RenderTarget* reflectionDepth = halfDepth;
  // Depth and colour targets bound together have to match in size, so the half depth is reused
  // only when both dimensions are equal. Otherwise a depth target of the right size is acquired
  // and filled from the full depth.
  if (half == nullptr || half->GetDesc().width != width || half->GetDesc().height != height) {
    reflectionDepth = sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R32_FLOAT), width, height, true);
    CopyDepthTo(renderer, depth, reflectionDepth);
  }
  vrx::RenderTarget* targets[4] = {
      sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM), width, height, false),
      sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R16G16B16A16_UINT), width, height, false),
      sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UINT), width, height, false),
      sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R16G16_UINT), width, height, false)};
  // The draw below binds all of them together, so one missing target ends the step before ssr_
  // renders anything.
  if (reflectionDepth == nullptr || targets[0] == nullptr || targets[1] == nullptr || targets[2] == nullptr ||
      targets[3] == nullptr) {
    return;
  }
  // Target 1 holds integers, which cannot be filtered, hence the point sampler; the colour copy
  // below can use the linear one. The source is unbound afterwards so that it can serve as a
  // render target again.
  BeginScaledFullScreenPass(renderer, targets[1], Manager::kPostCopyU32, scaleX, scaleY);
  renderer->SetPSResource(0, sp::TextureOf(sceneTargets_[0]));
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 1);
  renderer->CopyToTarget(quad_, targets[0], sp::TextureOf(current), false, drawnWidth, drawnHeight,
                         sp::kSamplerLinear, false);
  // Targets 0 and 1 already hold the copies, so the two draws add to the scene instead of starting
  // from nothing. The depth test hides what lies behind it, and the writes keep the depth in step
  // with what is drawn.
  renderer->SetRenderTargets(4, targets, reflectionDepth, false, nullptr, 0);
  renderer->SetViewport(0, 0, drawnWidth, drawnHeight);
  renderer->SetDepthStencilState(sp::kDepthTestWrite);
  DrawPassWith(renderer, kDrawPassReflectionInput);
  DrawPassWith(renderer, kDrawPassTransparent);
  // The targets are released from output first, because a texture cannot be written and read at
  // the same time. Target 3 is needed as the fourth output of the draws but is not among the
  // inputs of ssr_.
  renderer->SetRenderTargets(0, nullptr, nullptr, false, nullptr, 0);
  vrx::Texture* inputs[ScreenSpaceReflection::kInputCount] = {sp::TextureOf(targets[0]), sp::TextureOf(reflectionDepth),
                                                              sp::TextureOf(targets[1]), sp::TextureOf(targets[2])};
  ssr_->Render(renderer, inputs, scaleX, scaleY);
}

// Passed on to both depth of field and motion blur, since each is told about models separately; a
// missing one is skipped.
void SceneRenderer::ForgetModel(const vrx::ModelInstance* model, const void* key) {
  if (dof_ != nullptr) dof_->ForgetModel(model, key);
  if (motionBlur_ != nullptr) motionBlur_->ForgetModel(model, key);
}

void SceneRenderer::ReleaseModelNodes(const vrx::ModelInstance* model, const void* key) {
  if (dof_ != nullptr) dof_->ReleaseModel(model, key);
  if (motionBlur_ != nullptr) motionBlur_->ReleaseModel(model, key);
}

// The order of the arguments is turned round compared with the two methods above: the key comes
// first, then the model that is to be bound to it.
void SceneRenderer::RebindModelNodes(const void* key, vrx::ModelInstance* model) {
  if (dof_ != nullptr) dof_->RebindModel(key, model);
  if (motionBlur_ != nullptr) motionBlur_->RebindModel(key, model);
}

// The filter is drawn after the cross-fade and so lies on top of it. Both work on the finished
// frame, so the scales are 1 rather than the scene's render scale.
void SceneRenderer::RenderOverFrame(vrx::Renderer* renderer, vrx::RenderTarget* frame) {
  if (crossFade_ != nullptr) crossFade_->Render(renderer, frame, 1.0f, 1.0f);
  if (captureFilter_ != nullptr && captureFilter_->DrawsOverFrame()) {
    // Over a scene the live frame shows through the filter as it fades; without one (the filter
    // stood in for it, or the field did not draw) the capture does.
    vrx::Texture* under = sceneDrawn_ ? scene_pass::TextureOf(frame) : nullptr;
    captureFilter_->Render(renderer, under, frame, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  }
}

// Answers whether the blur was drawn. It runs only when a mode is applied and its layer is the
// application's; for another layer the caller gets false and the frame stays as it was.
bool SceneRenderer::RenderBlurOverUi(vrx::Renderer* renderer, vrx::RenderTarget* frame) {
  if (motionBlur_ == nullptr || motionBlur_->GetAppliedMode() == MotionBlurRenderer::kModeOff ||
      motionBlur_->GetAppliedLayer() != MotionBlurRenderer::kLayerApplication) {
    return false;
  }
  // The frame is both the source and the target of this call.
  motionBlur_->Render(renderer, frame, scene_pass::TextureOf(frame), nullptr, nullptr);
  return true;
}

// True means the scene is not to be drawn: the back buffer is bound and the viewport covers the
// display. False means the caller goes on with the normal frame. The image is made at the render
// size and scale, then copied to the display size.
bool SceneRenderer::RenderCaptureInPlaceOfScene(vrx::Renderer* renderer, vrx::RenderDevice& device) {
  namespace sp = scene_pass;
  if (captureFilter_ == nullptr || !captureFilter_->HidesScene()) return false;
  vrx::RenderTarget* backBuffer = device.GetMainColorTarget();
  // A filter that hides the scene but cannot be drawn yet skips the image and still ends in true,
  // so the scene stays hidden in that case too.
  if (captureFilter_->IsDrawable()) {
    sp::PooledTargets held;
    vrx::RenderTarget* image =
        sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM), renderWidth_, renderHeight_, false);
    const float scaleX = view_.renderScaleX;
    const float scaleY = view_.renderScaleY;
    // Without a target of its own the filter cannot draw: the frame is drawn as usual.
    if (image == nullptr || !captureFilter_->Render(renderer, nullptr, image, scaleX, scaleY, scaleX, scaleY, scaleX, scaleY)) {
      return false;
    }
    renderer->CopyToTarget(quad_, backBuffer, image->GetTexture(), false, static_cast<int32_t>(view_.displayWidth),
                           static_cast<int32_t>(view_.displayHeight), sp::kSamplerLinear, false);
  }
  // What is drawn next needs the back buffer with the main depth. With no back buffer the count is
  // 0, so the null pointer is not taken for a target.
  renderer->SetRenderTargets(backBuffer != nullptr ? 1 : 0, &backBuffer, device.GetMainDepthTarget(), false, nullptr, 0);
  renderer->SetViewport(0, 0, static_cast<int32_t>(view_.displayWidth), static_cast<int32_t>(view_.displayHeight));
  return true;
}

// With marks set, SSAO and tone mapping are also asked to drop what they built up, not just their
// parameters. keepCapture leaves the capture filter's parameters alone, so a capture on screen can
// outlast the reset.
void SceneRenderer::ResetScreenPasses(bool marks, bool keepCapture) {
  if (ssao_ != nullptr) {
    ssao_->lightVector = SSAORenderer::kDefaultLightVector;
    if (marks) ssao_->RequestClear();
  }
  if (toneMap_ != nullptr) {
    toneMap_->ResetPercentiles();
    if (marks) toneMap_->RequestReset();
  }
  if (glow_ != nullptr) glow_->ResetParameters();
  if (dof_ != nullptr) dof_->Reset();
  if (motionBlur_ != nullptr) motionBlur_->Stop();
  // Assigning a fresh tween also ends a change in progress, which setting the value alone would
  // not do.
  if (monotone_ != nullptr) monotone_->strength = vrx::Tween<float>{};
  if (mapMask_ != nullptr) mapMask_->Reset();
  if (captureFilter_ != nullptr && !keepCapture) captureFilter_->ResetParameters();
  // Depends on the quality option alone, not on kFlagTAA or marks, so history is dropped even if
  // the scene's flags hold the pass back at the moment.
  if (taa_ != nullptr && renderQuality != nullptr && renderQuality->taa) taa_->RequestReset();
}

// Runs once the frame's view, camera and field values are set and before the passes draw, since it
// uploads the constants they read. Passes that need a camera are skipped without one.
void SceneRenderer::PrepareScreenPasses(vrx::Renderer* renderer) {
  const float scaleX = view_.renderScaleX;
  const float scaleY = view_.renderScaleY;
  if (smaa_ != nullptr && Allows(&RenderQuality::smaa, kFlagSMAA)) {
    smaa_->UpdateConstants(renderer, renderWidth_, renderHeight_);
  }
  if (taa_ != nullptr && camera != nullptr && Allows(&RenderQuality::taa, kFlagTAA)) {
    taa_->UpdateConstants(renderer, *camera, scaleX, scaleY, frameTime_);
  }
  if (outline_ != nullptr) {
    outline_->UpdateConstants(renderer, renderWidth_, renderHeight_, 1920, 1080, scaleX, scaleY);
  }
  if (toneMap_ != nullptr) toneMap_->UpdateConstants(renderer);
  if (glow_ != nullptr) {
    // These values are written anew from the field on each call, so anything else stored in them
    // lasts only until the next frame.
    glow_->environmentIntensity = fieldValues.glowIntensity;
    glow_->environmentThreshold = fieldValues.glowThreshold;
    glow_->fadeStart = fieldValues.atmosphereFadeStart;
    glow_->fadeEnd = fieldValues.atmosphereFadeEnd;
    glow_->atmosphereIntensity = fieldValues.atmosphereIntensity;
    glow_->Update(renderer, scaleX, scaleY);
  }
  if (ssao_ != nullptr) {
    SSAORenderer::MapValues map;
    map.color = fieldValues.aoColor.GetXYZ();
    map.pc = fieldValues.aoIntensity;
    map.pe = fieldValues.aoLimit;
    map.pf = fieldValues.aoBias;
    map.rangeStart = fieldValues.aoFadeStart;
    map.rangeEnd = fieldValues.aoFadeEnd;
    // The map's values are handed over even without a camera; only the constants have to wait for
    // one.
    ssao_->SetMapValues(map);
    if (camera != nullptr) ssao_->UpdateConstants(renderer, *camera, scaleX, scaleY);
  }
  // The reflections reproject with the view-projection of the last frame, kept at its end.
  if (ssr_ != nullptr) ssr_->UpdateConstants(renderer, lastViewProjection_, scaleX, scaleY);
  if (camera != nullptr) {
    if (dof_ != nullptr) dof_->Update(renderer, *camera, frameTime_, scaleX, scaleY);
    if (motionBlur_ != nullptr) motionBlur_->Update(renderer, *camera, scaleX, scaleY, frameTime_);
  }
  // These three take the frame time but no camera, so their fades go on while no camera is set.
  if (captureFilter_ != nullptr) captureFilter_->Update(renderer, frameTime_);
  if (monotone_ != nullptr) monotone_->Update(renderer, frameTime_);
  if (mapMask_ != nullptr) mapMask_->Update(renderer, frameTime_);
  if (deferredShadow_ != nullptr) {
    const Manager* manager = Manager::GetInstance();
    deferredShadow_->Update(renderer, renderWidth_, renderHeight_,
                            manager != nullptr ? static_cast<float>(manager->GetRenderWidth()) : 0.0f,
                            manager != nullptr ? static_cast<float>(manager->GetRenderHeight()) : 0.0f, scaleX, scaleY);
  }
  if (crossFade_ != nullptr) crossFade_->Prepare(renderer);
  // Only the first god ray of the frame gets constants; further entries in the list are not
  // prepared here.
  if (!accumulator_.godRays.IsEmpty() && accumulator_.godRays[0] != nullptr && camera != nullptr) {
    accumulator_.godRays[0]->UpdateConstants(renderer, *camera, scaleX, scaleY);
  }
}

}  // namespace tenvo::graphics
