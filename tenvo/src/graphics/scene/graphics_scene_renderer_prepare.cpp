// The scene renderer's frame preparation: shadows and lights, the split budgets, the screen
// colour, the frame, mirror and view constants, the turn areas, the charas' interaction spheres as
// the culling's colliders and the quad.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "chara/model/chara_sphere_feedback.h"
#include "core/graphics/light.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/scene/scene.h"
#include "core/scene/scene_environment.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/visibility/graphics_area_masks.h"
#include "graphics/scene/graphics_negaposi_renderer.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "graphics/scene/graphics_scene_pass.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/lighting/graphics_sky.h"

namespace tenvo::graphics {
namespace {

// The probe brightness at which the tint leaves the screen colour as it is.
constexpr float kProbeTintBrightness = 0.45f;

// Writes the whole of a CPU-writable buffer; false when it could not be mapped.
template <typename Buffer>
bool Upload(vrx::Renderer* renderer, Buffer* buffer, void* (*map)(Buffer*, vrx::Renderer*), const void* data,
            uint32_t bytes) {
  // A null renderer or buffer is an ordinary case, as Prepare itself accepts a null renderer:
  // nothing is written and the caller learns it from the result. The sizes are not compared, so
  // bytes must fit both the data and the buffer.
  if (renderer == nullptr || buffer == nullptr) return false;
  void* mapped = map(buffer, renderer);
  if (mapped == nullptr) return false;
  std::memcpy(mapped, data, bytes);
  buffer->Unmap(renderer);
  return true;
}

// These two give the differing Map methods one signature, so that Upload can take either as its
// map argument.
void* MapConstants(vrx::ConstantBuffer* buffer, vrx::Renderer* renderer) { return buffer->Map(renderer); }
void* MapBuffer(vrx::GPUBuffer* buffer, vrx::Renderer* renderer) { return buffer->Map(renderer, false, true); }

}  // namespace

// Repeats the preparation with the stored view. The reference then points at view_ itself, so the
// assignment at the start of the other overload is a self-assignment.
void SceneRenderer::Prepare(vrx::Renderer* renderer) { Prepare(renderer, view_); }

// Runs once before Render and turns the accumulated scene into constants and buffers. The order
// matters: shadow splits and screen colour feed the frame constants, those feed the mirror
// constants, and the quad is rewritten before Render uses it. Without an environment it stops
// after the shadow and view steps, leaving the previous constants in place.
void SceneRenderer::Prepare(vrx::Renderer* renderer, const ViewRecord& view) {
  view_ = view;
  // Cleared before the early returns, so a frame that stops there does not keep the mask of an
  // earlier frame's turn area. RenderDeferredLighting reads null as a white mask.
  activeAreaMask_ = nullptr;
  if (!initialized_) return;
  if (scene_ != nullptr) {
    vmath::Vector3 sceneMin;
    vmath::Vector3 sceneMax;
    GatherSceneBounds(&sceneMin, &sceneMax);
    UpdateShadowFrame(sceneMin, sceneMax);
  }
  // The flow's default samplers would be replaced below before anything draws: only its view.
  PrepareView(renderer);
  if (renderer != nullptr) {
    for (uint32_t slot = 0; slot < scene_pass::kPixelSamplerSlots; ++slot) {
      renderer->SetPSSampler(slot, scene_pass::kSamplerLinearWrap);
    }
  }
  // Has to come before PrepareFrameConstants, which reads the split distances and matrices out of
  // shadow_.
  if (shadow_ != nullptr) ApplySplitBudget(*shadow_, kSplitBudget, true);
  if (accumulator_.environment == nullptr) return;

  PrepareScreenColor();
  PrepareFrameConstants(renderer);
  // Compute work in the steps below can find this frame's constants in slot 0 now; Render binds
  // them for the other stages later.
  if (renderer != nullptr) renderer->SetCSConstantBuffer(0, frameConstants_);
  PrepareOcclusion(renderer);
  PrepareScreenPasses(renderer);
  if (sky_ != nullptr) {
    sky_->SetEnvironment(skyEnvironment.params, skyEnvironment.enabled, skyEnvironment.starCount,
                         skyEnvironment.starDistance);
    sky_->UpdateConstants(renderer, camera);
  }
  PrepareVolumeFog(renderer);
  PrepareTurnAreasAndViewConstants(renderer);
  if (negaPosi_ != nullptr) negaPosi_->Update(renderer, frameTime_);
  PrepareColliders(renderer);
  UpdateLightClusters(renderer);
  PrepareParticleFog(renderer);
  PrepareCullingAndFeedback(renderer);
  BlendEnvironmentProbes(renderer);
  // DrawPassWith binds environmentTexture, while deferred lighting takes globalCubemap from the
  // accumulator. Setting it after the probes are blended starts the frame with both on the same
  // cubemap.
  environmentTexture = accumulator_.globalCubemap;
  RewriteQuad(renderer);
  if (camera != nullptr) {
    // Stored near the end, so the steps above can still find the previous frame's camera in these
    // members. With no camera the old values stay.
    lastView_ = camera->view;
    lastViewProjection_ = camera->viewProjection;
    cameraPosition_ = camera->eye;
    cameraPositionValid_ = true;
  }
  PrepareDepthHeight(renderer);
}

// Weakens the screen tint in dark surroundings. The exponent is the probe's luminance divided by
// 0.45, capped at 1. At a luminance of 0.225 it is 0.5, so a channel of 0.25 rises to 0.5, nearer
// to white; at 0.45 or more the colour stays as it is.
void SceneRenderer::PrepareScreenColor() {
  vmath::Vector4 color = sceneColor.current;
  if (selfVariation && accumulator_.shCoefficients != nullptr) {
    vrx::LightProbeSH probe;
    // Nine coefficients are read, so shCoefficients has to point at that many.
    std::copy(accumulator_.shCoefficients, accumulator_.shCoefficients + 9, probe.coefficients);
    const float power = std::min(probe.GetAverageLuminance() / kProbeTintBrightness, 1.0f);
    // A zero exponent would turn the colour channels white, so a black probe leaves the tint
    // unchanged instead. Alpha is not touched in either case.
    if (power > 0.0f) {
      color.x = std::pow(color.x, power);
      color.y = std::pow(color.y, power);
      color.z = std::pow(color.z, power);
    }
  }
  screenColor_ = color;
  // Lets Render skip the mask pass when it would change nothing: the mask has no intensity and the
  // colour is exactly white, alpha included. The comparison has no tolerance, so 0.999 in one
  // channel already turns the filter on.
  colorFilterActive_ = (mapMask_ != nullptr && mapMask_->intensity.current > 0.0f) ||
                       vmath::LengthSqr(color - vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f)) > 0.0f;
}

// Collects the inputs, writes them to the CPU copy and uploads that. The CPU copy is kept because
// the mirror's constants are derived from it. The environment is dereferenced without a test,
// which relies on Prepare having returned early when it is null.
void SceneRenderer::PrepareFrameConstants(vrx::Renderer* renderer) {
  const vrx::SceneEnvironment& environment = *accumulator_.environment;
  FrameConstantInputs in;
  in.camera = camera;
  in.viewWidth = static_cast<float>(view_.viewWidth);
  in.viewHeight = static_cast<float>(view_.viewHeight);
  in.renderScaleX = view_.renderScaleX;
  in.renderScaleY = view_.renderScaleY;
  // The first directional light is the one the constants describe; with none the pointer is null.
  in.light = lights_ != nullptr && !lights_->directionalLights.IsEmpty() ? lights_->directionalLights[0] : nullptr;
  in.eventLighting = eventLighting;
  in.field = fieldValues;
  in.sceneTime = scene_ != nullptr ? scene_->GetTime() : 0.0f;
  in.shadowColor = environment.shadowColor;
  in.fogNear = environment.fogNear;
  in.fogFar = environment.fogFar;
  in.fogColor = environment.fogColor;
  in.fogIntensity = environment.fogIntensity;
  in.turnAreaValue = accumulator_.turnAreaValue;
  // The shaders read only the probes the probe buffer holds.
  in.probeCount = static_cast<uint32_t>(std::min<uint64_t>(accumulator_.lightProbes.GetCount(), kLightProbeCount));
  in.sphericalHarmonics = accumulator_.shCoefficients;
  in.sunDirection = sunDirection_;
  in.screenColor = screenColor_;
  if (shadow_ != nullptr) {
    const vrx::ShadowMapRenderer::InitParam& settings = shadow_->GetSettings();
    // Keeps the loops below within kMaxShadowSplits, whatever the settings ask for.
    const uint32_t splits = std::min(settings.splitCount, kMaxShadowSplits);
    in.splitCount = settings.splitCount;
    in.localShadowWidth = settings.localSize;
    in.shadowMapWidth = settings.cascadeWidth;
    in.shadowMapHeight = settings.cascadeHeight;
    in.fadeStart = shadow_->fadeStart;
    in.fadeEnd = shadow_->fadeEnd;
    // The last split gets no far distance here: three splits store entries 0 and 1. Writing i + 1
    // < splits also keeps zero splits from wrapping around, as splits - 1 would in unsigned
    // arithmetic.
    for (uint32_t i = 0; i + 1 < splits; ++i) in.splitFar[i] = shadow_->GetSplit(i).farDistance;
    in.splitMatrixCount = splits;
    // Stores the addresses of matrices owned by shadow_, so the inputs are good just for the call
    // below.
    for (uint32_t i = 0; i < splits; ++i) in.splitMatrices[i] = &shadow_->GetSplit(i).textureMatrix;
  }
  WriteFrameConstants(in, frameFloats_);
  Upload(renderer, frameConstants_, MapConstants, frameFloats_, kFrameConstantBytes);

  // Render tests this flag before it draws the mirror, so without a mirror camera the old contents
  // of mirrorConstants_ are not used.
  hasMirror_ = accumulator_.mirrorCamera != nullptr;
  if (!hasMirror_) return;
  mirrorCamera_.Copy(accumulator_.mirrorCamera);
  mirrorPlane_ = accumulator_.mirrorPlane;
  // The sun is worked out again with the mirror camera's inverse view, since the frame's
  // sunDirection_ was not made for that camera.
  const vmath::Vector3 mirrorSun =
      SunDirection(sunAngles.current.x, sunAngles.current.y, vmath::Inverse(mirrorCamera_.view));
  // Starts from frameFloats_, so WriteFrameConstants has to have filled them for this frame first.
  WriteMirrorConstants(frameFloats_, mirrorCamera_, mirrorPlane_, mirrorSun, mirrorFloats_);
  Upload(renderer, mirrorConstants_, MapConstants, mirrorFloats_, kFrameConstantBytes);
}

void SceneRenderer::PrepareTurnAreasAndViewConstants(vrx::Renderer* renderer) {
  // The floats past the count stay zero between frames: only the records of the last frame's
  // areas that this frame lacks need clearing.
  const uint32_t previousCount = turnAreaCount_;
  turnAreaCount_ = WriteTurnAreas(accumulator_.turnAreas, turnAreaValueHidden, turnAreaFloats_);
  // With five areas last frame and three now, records 3 and 4 are zeroed, that is the floats from
  // 3 * kTurnAreaFloats up to 5 * kTurnAreaFloats.
  if (previousCount > turnAreaCount_) {
    std::fill(turnAreaFloats_ + turnAreaCount_ * kTurnAreaFloats, turnAreaFloats_ + previousCount * kTurnAreaFloats,
              0.0f);
  }
  // When the last area disappears, one more upload carries the zeros to the GPU, and later frames
  // without areas skip it. If that upload fails the flag stays false and the next frame tries
  // again.
  if (turnAreaCount_ != 0 || !turnAreaBufferEmpty_) {
    const bool written = Upload(renderer, turnAreaBuffer_, MapBuffer, turnAreaFloats_, sizeof turnAreaFloats_);
    turnAreaBufferEmpty_ = written && turnAreaCount_ == 0;
  }

  ViewConstantInputs in;
  in.turnAreaCount = turnAreaCount_;
  in.viewWidth = static_cast<float>(view_.viewWidth);
  in.viewHeight = static_cast<float>(view_.viewHeight);
  in.renderScaleX = view_.renderScaleX;
  in.renderScaleY = view_.renderScaleY;
  in.activeTurnArea = accumulator_.activeTurnArea;
  // The pointer is borrowed from the active turn area and handed to the deferred lighting by
  // Render.
  activeAreaMask_ = accumulator_.activeTurnArea != nullptr ? accumulator_.activeTurnArea->mask : nullptr;
  in.aoColor = fieldValues.aoColor;
  in.shadowEdgeColor = accumulator_.environment->shadowEdgeColor;
  in.fogScale = fogConstantScale;
  uint32_t words[kViewConstantWords];
  WriteViewConstants(in, words);
  Upload(renderer, viewConstants_, MapConstants, words, kViewConstantBytes);
}

// Copies the spheres into fixed slots and uploads the whole array each time, so spheres of the
// last frame vanish. Those beyond kColliderCount are dropped. A null entry leaves its slot zeroed,
// with radius 0, and the later spheres keep their own indices.
void SceneRenderer::PrepareColliders(vrx::Renderer* renderer) {
  // The records are copied byte for byte into the buffer, so a changed struct size has to stop the
  // build.
  static_assert(sizeof(ColliderRecord) == kColliderBytes);
  ColliderRecord records[kColliderCount] = {};
  const vrx::Array<const InteractionSphereRecord*>& spheres = accumulator_.interactionSpheres.spheres;
  const uint64_t count = std::min<uint64_t>(spheres.GetCount(), kColliderCount);
  for (uint64_t i = 0; i < count; ++i) {
    const InteractionSphereRecord* sphere = spheres[i];
    if (sphere == nullptr) continue;
    records[i] = {{sphere->centre.x, sphere->centre.y, sphere->centre.z, sphere->radius},
                  {sphere->weight, 0.0f, 0.0f, 0.0f}};
  }
  Upload(renderer, colliderBuffer_, MapBuffer, records, sizeof records);
}

void SceneRenderer::RewriteQuad(vrx::Renderer* renderer) {
  // Full-screen passes then sample only the part of their sources this frame drew.
  vrx::SetFullScreenQuadScale(quad_, renderer, view_.renderScaleX, view_.renderScaleY);
}

}  // namespace tenvo::graphics
