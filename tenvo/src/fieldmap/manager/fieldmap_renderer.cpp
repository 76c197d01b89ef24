/*
 * Draws the field's screen layers by stage and carries out rendering requests the manager has put
 * off. Menu background fades and quality changes are only recorded when asked for; the matching
 * apply call clears the request and then acts on it, so several requests between two applies end
 * as one. The static batch step collects camera, interaction and feedback inputs from the scene
 * renderer and passes them to the scene. SecondRenderer owns a separate render target, sized by
 * its factors, and hands its texture to the circle.
 */
#include "fieldmap/manager/fieldmap_renderer.h"

#include <algorithm>

#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"
#include "fieldmap/actors/fieldmap_terrain_actor.h"
#include "graphics/manager/graphics_options.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "graphics/visibility/graphics_instance_feedback.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/post/graphics_screen_filters.h"

#include "core/graphics/render_device.h"
#include "core/graphics/render_flow.h"
#include "core/graphics/render_resource.h"
#include "core/ui/ui_sprite.h"

namespace tenvo::fieldmap {

namespace {

// With nothing remembered yet the ratio is 1, which also avoids dividing by zero.
float Scale(uint32_t current, uint32_t remembered) {
  return remembered != 0 ? static_cast<float>(current) / static_cast<float>(remembered) : 1.0f;
}

}  // namespace

// Called with each stage number; a layer draws only in the call that matches its own stage. When
// both share a stage, the post-process goes first, so the sub screen lands on top and already sees
// a size remembered in the same call.
void ComposeStage(FieldComposition& composition, int32_t stage, vrx::Renderer* renderer, uint32_t backBufferWidth,
                  uint32_t backBufferHeight, RememberedSize* remembered) {
  if (composition.postProcessStage == stage) {
    const bool active = composition.postProcessActive && composition.postProcess != nullptr;
    if (active) {
      // The size is taken only on the call where the post-process becomes active, not on later
      // ones. If it started at 1280x720 and the back buffer is now 1920x1080, the sub screen below
      // draws at 1920 / 1280 = 1.5 on both axes.
      if (!composition.postProcessWasActive) {
        remembered->width = backBufferWidth;
        remembered->height = backBufferHeight;
      }
      composition.postProcess->Draw(renderer, 1.0f, 1.0f);
    }
    // Updated only in the matching stage; doing it in every call would let the other stages clear
    // it and make each frame look like a new start.
    composition.postProcessWasActive = active;
  }
  if (composition.subScreenStage == stage && composition.subScreenActive && composition.subScreen != nullptr) {
    composition.subScreen->Draw(renderer, Scale(backBufferWidth, remembered->width),
                                Scale(backBufferHeight, remembered->height));
  }
}

void DrawOverlay(const FieldComposition& composition, vrx::Renderer* renderer) {
  if (composition.overlay != nullptr && composition.overlayActive &&
      composition.overlayMode == FieldComposition::kOverlayMode) {
    composition.overlay->Draw(renderer, 1.0f, 1.0f);
  }
}

// The culling writes one feedback buffer of the ring per frame in flight.
static_assert(StaticMeshBatchRenderParams::kQueryRingSize == graphics::InstanceCollisionFeedback::kSlotCount);

// Reads the accumulator, the last view projection and the collider buffer of the scene renderer,
// so these must already hold the frame's values when this runs.
void Manager::PrepareStaticBatches(vrx::Renderer* target) {
  if (scene_ == nullptr) return;
  const graphics::SceneAccumulator& frame = sceneRenderer.GetAccumulator();
  StaticMeshBatchRenderParams params;
  params.renderer = target;
  params.camera = frame.camera;
  params.viewProjection = sceneRenderer.GetLastViewProjection();
  // The interaction volumes are the charas' spheres the renderer gathered for the frame; what the
  // culling finds of them goes to the feedback slot the frame asked for.
  params.interactionBuffer = sceneRenderer.GetColliderBuffer();
  // The count is capped in 64 bits before it is narrowed, so a huge count cannot wrap to a small
  // one. Spheres past kMaxInteractions take no part.
  params.interactionCount = static_cast<uint32_t>(
      std::min<uint64_t>(frame.interactionSpheres.spheres.GetCount(), StaticMeshBatchRenderParams::kMaxInteractions));
  // Without a feedback object the ring and its frame index keep the defaults of the params;
  // otherwise the one call supplies both, so they belong together.
  if (const graphics::InstanceCollisionFeedback* feedback = sceneRenderer.GetCollisionFeedback()) {
    params.queryRing = feedback->GetSignalledBuffers(&params.queryFrame);
  }
  params.quality = renderQuality;
  params.historyBlend = renderHistoryBlend;
  scene_->PrepareStaticBatches(params);
}

namespace {

// What the menu background fades to (amount, blur, colour blur, cover): the field dimmed and
// blurred behind the menu, and what it fades back to.
constexpr float kMenuBackgroundOn[4] = {0.8f, 4.0f, 1.0f, 0.5f};
constexpr float kMenuBackgroundOff[4] = {1.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

// Only records the request and touches no filter. A second call before the next apply replaces the
// first entirely, its time and variant included.
void Manager::SetMenuBackgroundEffect(bool on, float time, int32_t variant) {
  menuBackgroundRequest = MenuBackgroundRequest{true, on, time, variant};
}

void Manager::ApplyPendingMenuBackground() {
  if (!menuBackgroundRequest.pending) return;
  // Cleared before the filter is looked up, so a request made while there is no filter is dropped
  // and not tried again later.
  menuBackgroundRequest.pending = false;
  const bool on = menuBackgroundRequest.on;
  const float time = menuBackgroundRequest.time;
  const int32_t variant = menuBackgroundRequest.variant;
  graphics::ScreenCaptureFilter* filter = sceneRenderer.GetCaptureFilter();
  if (filter == nullptr) return;
  // The four values are read by index below, so their order in both tables must match the Start
  // calls. Switching on with a time of 0.25 moves blurAmount to 4 over that time, and switching
  // off brings it back to 0.
  const float* values = on ? kMenuBackgroundOn : kMenuBackgroundOff;
  filter->requestState = on ? graphics::ScreenCaptureFilter::kRequesting : 0;
  filter->color.Start(vmath::Vector3(1.0f, 1.0f, 1.0f), time, vrx::kEasingQuadraticOut);
  filter->amount.Start(values[0], time, vrx::kEasingQuadraticOut);
  filter->blurAmount.Start(values[1], time, vrx::kEasingQuadraticOut);
  filter->colorBlurStrength.Start(values[2], time, vrx::kEasingQuadraticOut);
  filter->cover.Start(values[3], time, vrx::kEasingQuadraticOut);
  // Variants 0 to 2 choose how the capture is shown and ask for a fresh one; others keep both.
  if (!on || variant < 0 || variant >= graphics::ScreenCaptureFilter::kVariantCount) return;
  filter->variant = variant;
  if (graphics::CrossFadeRenderer* capture = sceneRenderer.GetCrossFade()) {
    capture->hidden = variant;
    capture->captureRequest = true;
    capture->captured = false;
  }
}

// Does nothing unless a scene draw is held, so a repeated call does not unlock twice. The flag is
// cleared while the lock is still held, so the next holder's own mark cannot be overwritten.
void Manager::EndSceneDraw() {
  if (!sceneDrawHeld_) return;
  sceneDrawHeld_ = false;
  sceneRenderBusy.Unlock();
}

namespace {

// The static shadow casters of the map's objects, plants and terrain register again with the
// distances now in force.
void RefreshDrawRegistrations(Scene* scene) {
  if (scene == nullptr) return;
  scene->ForEachActor(
      [](vrx::Actor* actor) {
        // The hash decides the static_cast, so each case must name exactly the class it casts to;
        // actors with another hash are passed over.
        switch (actor->GetTypeHash()) {
          case ObjectActor::kTypeHash:
            static_cast<ObjectActor*>(actor)->UpdateShadowCasterRegistration(true);
            break;
          case PlantActor::kTypeHash:
            static_cast<PlantActor*>(actor)->RegisterShadowCasters(true);
            break;
          case TerrainActor::kTypeHash:
            static_cast<TerrainActor*>(actor)->RefreshShadowCasters();
            break;
          default:
            break;
        }
        return true;
      },
      0);
}

}  // namespace

void Manager::ApplyGraphicsOptionSettingIfChanged(const graphics::RenderQuality& previous,
                                                  const graphics::RenderQuality& current) {
  // Changes made before the next apply are merged: the first one's starting quality stays and only
  // the target moves on. A change from A to B followed by B to C is applied once, as A to C.
  if (!graphicsOptionsPending) pendingQuality[0] = previous;
  pendingQuality[1] = current;
  graphicsOptionsPending = true;
}

void Manager::ApplyPendingGraphicsOptions() {
  if (!graphicsOptionsPending) return;
  graphicsOptionsPending = false;
  graphics::RenderQualityChangeLinks links;
  // The lambdas below capture nothing so that they can serve as plain function pointers; the
  // manager reaches them through this context.
  links.context = this;
  links.applyRenderingScale = [](void* context, float scale) {
    if (auto* self = static_cast<Manager*>(context); self->applyRenderingScale != nullptr) self->applyRenderingScale(scale);
  };
  links.reapplyDistances = [](void* context) { RefreshDrawRegistrations(static_cast<Manager*>(context)->GetScene()); };
  graphics::ApplyRenderQualityChange(pendingQuality[0], pendingQuality[1], sceneRenderer, links);
}

// The flow wins when both are set, and the hook is called only without one.
void SecondRenderer::Render(vrx::Renderer* renderer) {
  if (flow != nullptr) {
    flow->Render(renderer);
  } else if (hook != nullptr) {
    hook(hookContext, renderer);
  }
}

// Rebuilds the target after a change of the factors, the flow or the hook. The old target goes
// first, so when no new one can be made the size stays zero and the circle loses its texture.
void SecondRenderer::Resize() {
  Finalize();
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if ((flow != nullptr || hook != nullptr) && device != nullptr) {
    vrx::RenderTargetDesc desc;
    desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
    // The product is cut to a whole number, so a very small factor can give 0, and then no target
    // is created. With a factor of 0.5 the side is half of kBaseSize.
    desc.width = static_cast<uint32_t>(static_cast<float>(kBaseSize) * factorX);
    desc.height = static_cast<uint32_t>(static_cast<float>(kBaseSize) * factorY);
    if (desc.width != 0 && desc.height != 0) output_ = device->CreateRenderTarget(desc);
    if (output_ != nullptr) {
      width_ = desc.width;
      height_ = desc.height;
    }
  }
  if (circle == nullptr) return;
  vrx::Texture* texture = output_ != nullptr ? output_->GetTexture() : nullptr;
  if (texture == nullptr) {
    circle->ClearTexture();
    return;
  }
  circle->SetTexture(texture, false);
  // Makes up for the target's size: half of kBaseSize gives a scale of 2. A texture here means a
  // target was made, so both sides are nonzero and can be divided by.
  circle->effectiveTexelScale = vrx::Vector2{static_cast<float>(kBaseSize) / static_cast<float>(width_),
                                             static_cast<float>(kBaseSize) / static_cast<float>(height_)};
}

// Can be called with no target or twice in a row. The size is reset along with the pointer so that
// a zero size and a null target go together.
void SecondRenderer::Finalize() {
  if (output_ != nullptr) vrx::ReleaseGraphicsResource(output_);
  output_ = nullptr;
  width_ = height_ = 0;
}

}  // namespace tenvo::fieldmap
