// The scene renderer's GPU culling and read-back passes: the Hi-Z pyramid with the occlusion
// queries and triangle culling that test against it, the instance-collision feedback and the
// depth-height query. Made, resized, reset, prepared and drawn from the renderer's steps.
#include <new>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/visibility/graphics_depth_height_query.h"
#include "graphics/visibility/graphics_hiz.h"
#include "graphics/visibility/graphics_instance_feedback.h"
#include "graphics/visibility/graphics_mesh_instance.h"
#include "graphics/visibility/graphics_occlusion_query.h"
#include "graphics/lighting/graphics_particlefogrenderer.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "graphics/scene/graphics_scene_pass.h"
#include "graphics/scene/graphics_scene_renderer.h"

namespace tenvo::graphics {

// Each pass is optional. The nothrow allocations give null instead of throwing, and the Hi-Z and
// the particle fog are deleted again when their Initialize fails, so later steps test the pointer
// before using it. The render size and quad_ are read here and must be set first.
void SceneRenderer::CreateComputePasses(vrx::Renderer* renderer) {
  depthHeight_ = new (std::nothrow) DepthHeightQuery();
  if (depthHeight_ != nullptr) depthHeight_->Initialize(renderer);
  hiz_ = new (std::nothrow) HiZRenderer();
  if (hiz_ != nullptr && !hiz_->Initialize(renderWidth_, renderHeight_, quad_)) {
    delete hiz_;
    hiz_ = nullptr;
  }
  occlusionQuery_ = new (std::nothrow) OcclusionQueryRenderer();
  if (occlusionQuery_ != nullptr) occlusionQuery_->Initialize(renderer);
  collisionFeedback_ = new (std::nothrow) InstanceCollisionFeedback();
  if (collisionFeedback_ != nullptr) collisionFeedback_->Initialize(renderer);
  // Passes the stored quality back in, so the setting is unchanged. The call makes no fog while
  // initialized_ is still false.
  RecreateVolumeFog(volumetricQuality_);
  particleFog_ = new (std::nothrow) ParticleFogManager();
  if (particleFog_ != nullptr && !particleFog_->Initialize()) {
    delete particleFog_;
    particleFog_ = nullptr;
  }
}

// Every pointer is nulled after its delete, so a second call finds only nulls and the per-frame
// steps skip the passes.
void SceneRenderer::ReleaseComputePasses() {
  delete depthHeight_;
  depthHeight_ = nullptr;
  delete hiz_;
  hiz_ = nullptr;
  delete occlusionQuery_;
  occlusionQuery_ = nullptr;
  // The accumulator keeps no way to the feedback past it.
  accumulator_.collisionFeedback = nullptr;
  accumulator_.interactionSpheres.ring = nullptr;
  delete collisionFeedback_;
  collisionFeedback_ = nullptr;
  delete volumeFog_;
  volumeFog_ = nullptr;
  delete particleFog_;
  particleFog_ = nullptr;
}

// A Hi-Z dropped after an earlier failure gets another chance at each resize, while an existing
// one is initialized again in place. Failing at the new size leaves it null.
void SceneRenderer::ResizeComputePasses(uint32_t width, uint32_t height) {
  if (hiz_ == nullptr) hiz_ = new (std::nothrow) HiZRenderer();
  if (hiz_ != nullptr && !hiz_->Initialize(width, height, quad_)) {
    delete hiz_;
    hiz_ = nullptr;
  }
}

// There is no renderer at hand here, so the Hi-Z clear is only requested; PrepareOcclusion carries
// it out.
void SceneRenderer::ResetComputePasses(bool marks) {
  if (!marks) return;
  if (hiz_ != nullptr) hiz_->RequestClear();
  if (volumeFog_ != nullptr) volumeFog_->RequestReset();
}

// The clear has to come before the queries' update, which is handed the same pyramid. A null Hi-Z
// is passed on as null.
void SceneRenderer::PrepareOcclusion(vrx::Renderer* renderer) {
  if (hiz_ != nullptr) hiz_->ClearIfRequested(renderer);
  if (occlusionQuery_ != nullptr) occlusionQuery_->Update(renderer, hiz_);
}

// The order matters: the feedback is reset before the triangle culling and updated after it.
// Without a camera the culling is skipped, but the reset and the update still run.
void SceneRenderer::PrepareCullingAndFeedback(vrx::Renderer* renderer) {
  if (collisionFeedback_ != nullptr) collisionFeedback_->ResetCurrent(renderer);
  if (camera != nullptr) {
    for (MeshPartInstance* part : accumulator_.triangleCulls) {
      if (part != nullptr) part->CullTriangles(renderer, hiz_, camera->viewProjection);
    }
  }
  if (collisionFeedback_ != nullptr) collisionFeedback_->Update(renderer);
}

void SceneRenderer::PrepareDepthHeight(vrx::Renderer* renderer) {
  if (depthHeight_ != nullptr) depthHeight_->Update(renderer);
}

void SceneRenderer::RenderHiZ(vrx::Renderer* renderer, vrx::Texture* depth) {
  vrx::ScopedMarker marker(renderer, "HiZBuild");
  if (hiz_ != nullptr) hiz_->Build(renderer, depth, view_.renderScaleX, view_.renderScaleY);
}

void SceneRenderer::DispatchDepthHeight(vrx::Renderer* renderer, vrx::Texture* depth, vrx::RenderTarget* fullDepth) {
  if (depthHeight_ == nullptr || !depthHeight_->HasUndispatched()) return;
  // The copy is made only when a query waits, and before the dispatch, which reads fullDepth
  // rather than the depth passed in.
  CopyDepthTo(renderer, depth, fullDepth);
  depthHeight_->Dispatch(renderer, scene_pass::TextureOf(fullDepth));
}

}  // namespace tenvo::graphics
