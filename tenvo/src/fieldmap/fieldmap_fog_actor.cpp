/*
 * Gathers the two kinds of fog actor for drawing, each frame's work starting in Accumulate.
 * Particle fog first carries out its pending renderer request, then lists the renderer if it is
 * ready and in view. Volume fog has no renderer: it rewrites its record and lists a pointer to it.
 * Both do nothing beyond the base class's work when the accumulator is not the game's own.
 */
#include "fieldmap/fieldmap_fog_actor.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "graphics/graphics_frame_constants.h"
#include "graphics/graphics_scene_accumulator.h"

namespace tenvo::fieldmap {

ParticleFogActor::~ParticleFogActor() { delete renderer_; }

// Runs only while a create request is carried out, so later changes to settings need another
// request to reach the renderer.
void ParticleFogActor::Configure(graphics::ParticleFogRenderer& renderer, const vmath::Matrix4& world) const {
  renderer.resolution = std::max(settings.resolution, graphics::ParticleFogRenderer::kMinResolution);
  renderer.SetParticleCount(settings.count);
  renderer.roughness = settings.roughness;
  renderer.density = settings.density;
  std::copy(settings.color, settings.color + 3, renderer.color);
  renderer.color[3] = 1.0f;
  std::copy(settings.shadowColor, settings.shadowColor + 3, renderer.shadowColor);
  renderer.shadowColor[3] = 1.0f;
  renderer.nearFadeBegin = settings.nearFadeBegin;
  renderer.nearFadeEnd = settings.nearFadeEnd;
  renderer.farFadeBegin = settings.farFadeBegin;
  renderer.farFadeEnd = settings.farFadeEnd;
  renderer.depthFadeWidth = settings.depthFadeWidth;
  std::copy(settings.velocityMin, settings.velocityMin + 3, renderer.velocityMin);
  std::copy(settings.velocityMax, settings.velocityMax + 3, renderer.velocityMax);
  renderer.lifeMin = settings.lifeMin;
  renderer.lifeMax = settings.lifeMax;
  renderer.scaleMin = settings.scaleMin;
  renderer.scaleMax = settings.scaleMax;
  renderer.scaleVelocityMin = settings.scaleVelocityMin;
  renderer.scaleVelocityMax = settings.scaleVelocityMax;
  renderer.useVolumeFog = settings.useVolumeFog;
  renderer.renderPriority = settings.renderPriority;
  // The scale is applied on the right, so it halves the box's axes and leaves its position alone:
  // a world scale of (10, 4, 10) gives axes of length 5, 2 and 5.
  renderer.box = world * vmath::Matrix4::Scale(vmath::Vector3(0.5f));
}

void ParticleFogActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  vrx::Actor::Accumulate(accumulator);
  auto* game = dynamic_cast<graphics::SceneAccumulator*>(accumulator);
  // Returning before the request is looked at keeps it pending for the next game accumulator.
  if (game == nullptr) return;
  if (rendererRequest == kRequestCreate && game->particleFogManager != nullptr) {
    if (renderer_ == nullptr) renderer_ = new (std::nothrow) graphics::ParticleFogRenderer(game->particleFogManager);
    if (renderer_ != nullptr) {
      Configure(*renderer_, GetTransform()->worldMatrix);
      renderer_->CreateResources();
    }
  } else if (rendererRequest == kRequestDestroy && renderer_ != nullptr) {
    // Only the resources go; the renderer object stays and is configured again by a later create
    // request.
    renderer_->ReleaseResources();
  }
  rendererRequest = kRequestNone;
  if (renderer_ == nullptr || !renderer_->IsReady() || game->skyVisible == 0) return;
  const vrx::BoundingBox* bounds = renderer_->GetBounds();
  const vmath::Vector3 centre = ((bounds->minimum + bounds->maximum) * 0.5f).GetXYZ();
  const float radius = vmath::Length((bounds->maximum - bounds->minimum).GetXYZ()) * 0.5f;
  if (!game->IsInView(centre, radius)) return;
  // The fog list feeds the compute work; the custom renderers put the fog into the mesh batch.
  game->particleFogs.PushBack(renderer_);
  game->customRenderers.PushBack(renderer_);
}

void VolumeFogActor::WriteRecord(const vmath::Matrix4& world) {
  // The inverse exists only if no axis of the world matrix is scaled to zero.
  graphics::StoreTransposed(vmath::Inverse(world), record.shaderData + kMatrixFloat);
  record.shaderData[kColorFloat] = color[0];
  record.shaderData[kColorFloat + 1] = color[1];
  record.shaderData[kColorFloat + 2] = color[2];
  record.shaderData[kDensityFloat] = density.current;
  record.shaderData[kFadeFloat] = edgeFade;
}

void VolumeFogActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  vrx::Actor::Accumulate(accumulator);
  auto* game = dynamic_cast<graphics::SceneAccumulator*>(accumulator);
  if (game == nullptr) return;
  const vmath::Matrix4& world = GetTransform()->worldMatrix;
  WriteRecord(world);
  // The unit cube's bounding sphere under the world matrix: half the diagonal of its three edges.
  const vmath::Vector3 centre = world.col[3].GetXYZ();
  // With edges 2, 3 and 6 the diagonal is sqrt(4 + 9 + 36) = 7, so the radius is 3.5.
  const float radius = 0.5f * std::sqrt(vmath::LengthSqr(world.col[0].GetXYZ()) + vmath::LengthSqr(world.col[1].GetXYZ()) +
                                        vmath::LengthSqr(world.col[2].GetXYZ()));
  if (!game->IsInView(centre, radius)) return;
  // The list holds the record's address, so the actor must outlive the list's use.
  game->volumeFogs.PushBack({&record, game->ViewDepth(centre)});
}

}  // namespace tenvo::fieldmap
