// The scene renderer's volume fog: made at the volumetric quality (and again when it changes), its
// settings taken from the map each frame, the injection before the frame's passes and the
// scattering and composite after the reflections.
#include <algorithm>
#include <cstdint>
#include <new>

#include "core/graphics/camera.h"
#include "core/graphics/light.h"
#include "core/graphics/renderer.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "graphics/visibility/graphics_area_masks.h"
#include "graphics/lighting/graphics_particlefogrenderer.h"
#include "graphics/scene/graphics_scene_pass.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/lighting/graphics_volume_fog.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// The compute slots the injection also finds the shadow map and the light index at.
constexpr uint32_t kInjectShadowMapSlot = 16;
constexpr uint32_t kInjectLightIndexSlot = 12;

// An entry without a record sorts last.
int64_t KeyOf(const SceneAccumulator::VolumeFogEntry& entry) {
  return entry.fog != nullptr ? entry.fog->key : INT64_MAX;
}

}  // namespace

// The quality is kept even when nothing can be made yet, so CreateComputePasses later builds the
// fog with it. The old fog is deleted first; if the new one fails, the pointer stays null and
// IsVolumeFogOn returns false.
void SceneRenderer::RecreateVolumeFog(int32_t quality) {
  volumetricQuality_ = quality;
  if (!initialized_) return;
  delete volumeFog_;
  volumeFog_ = new (std::nothrow) VolumeFog();
  if (volumeFog_ != nullptr && !volumeFog_->Initialize(quad_, quality)) {
    delete volumeFog_;
    volumeFog_ = nullptr;
  }
}

// The intensity tested here is written by PrepareVolumeFog, so the answer holds for the current
// frame only once that has run.
bool SceneRenderer::IsVolumeFogOn() const {
  return volumeFog_ != nullptr && volumeFog_->intensity > 0.0f && (flags & kFlagVolumeFog) != 0;
}

void SceneRenderer::PrepareVolumeFog(vrx::Renderer* renderer) {
  if (volumeFog_ == nullptr || camera == nullptr) return;
  VolumeFog& fog = *volumeFog_;
  const VolumeFogEnvironment& map = volumeFogEnvironment;
  fog.nearClip = camera->nearClip;
  fog.far = map.far;
  fog.density = map.density;
  fog.lightBright = map.lightBright;
  fog.shadowmapIntensity = map.shadowmapIntensity;
  std::copy(map.color, map.color + 3, fog.color);
  const float luminance = 0.2126f * screenColor_.x + 0.7152f * screenColor_.y + 0.0722f * screenColor_.z;
  const float mask = mapMask_ != nullptr ? mapMask_->intensity.current : 0.0f;
  // The brightness of the screen colour, its w, the map mask and the larger of the two enables
  // multiply together, so any one of them can turn the fog off. White with w = 1, a mask of 0.25
  // and an enable of 1 gives 1 * 1 * 0.75 * 1 = 0.75. This must be set before the IsVolumeFogOn
  // test below, which reads it.
  fog.intensity = luminance * screenColor_.w * (1.0f - mask) * std::max(map.enable, map.enableExceptNx);
  if (IsVolumeFogOn()) {
    // Sorting before the cut to kMaxBoxes keeps the entries with the lowest keys. Being stable, it
    // leaves entries with equal keys in their list order, so their boxes do not swap places
    // through the sort.
    std::stable_sort(accumulator_.volumeFogs.begin(), accumulator_.volumeFogs.end(),
                     [](const SceneAccumulator::VolumeFogEntry& a, const SceneAccumulator::VolumeFogEntry& b) {
                       return KeyOf(a) < KeyOf(b);
                     });
  } else {
    // The fog can be off by its flag while the product above is positive; zeroing it makes the
    // constants agree.
    fog.intensity = 0.0f;
  }
  fog.nearFadeDist = map.nearFadeDist;
  fog.nearFadeValue = map.nearFadeValue;
  const VolumeFogRecord* boxes[VolumeFog::kMaxBoxes];
  // Entries beyond the fixed array are left out. An entry without a record still takes a place and
  // is passed as a null box.
  const auto count = static_cast<uint32_t>(std::min<uint64_t>(accumulator_.volumeFogs.GetCount(), VolumeFog::kMaxBoxes));
  for (uint32_t i = 0; i < count; ++i) boxes[i] = accumulator_.volumeFogs[i].fog;
  fog.UpdateConstants(renderer, boxes, count, *camera, view_.renderScaleX, view_.renderScaleY);
}

// With the fog off, the scattering is cleared instead of filled. With the fog on but no
// directional light, nothing is injected, and RenderVolumeFog skips the scattering under the same
// condition.
void SceneRenderer::InjectVolumeFog(vrx::Renderer* renderer) {
  if (volumeFog_ == nullptr) return;
  if (!IsVolumeFogOn()) {
    volumeFog_->ClearScatteringOnce(renderer);
    return;
  }
  if (lights_ == nullptr || lights_->directionalLights.IsEmpty()) return;
  vrx::RenderTarget* cascade = shadow_ != nullptr ? shadow_->GetCascadeMap() : nullptr;
  renderer->SetCSResource(kInjectShadowMapSlot, sp::TextureOf(cascade));
  renderer->SetCSResource(kInjectLightIndexSlot, clusterLightIndex_);
  renderer->SetCSSampler(kShadowSamplerSlot, shadowSampler_);
  volumeFog_->Inject(renderer, sp::TextureOf(cascade), clusterLightIndex_);
  // Neither resource may linger as a compute input: UpdateLightClusters binds the same light index
  // for writing. The casts choose between the texture and buffer overloads.
  renderer->SetCSResource(kInjectShadowMapSlot, static_cast<vrx::Texture*>(nullptr));
  renderer->SetCSResource(kInjectLightIndexSlot, static_cast<vrx::GPUBuffer*>(nullptr));
}

// A false result means no composite was drawn and neither target was touched, so the caller can
// tell whether the image changed.
bool SceneRenderer::RenderVolumeFog(vrx::Renderer* renderer, vrx::RenderTarget* current, vrx::RenderTarget* spare,
                                    vrx::Texture* depth) {
  if (!IsVolumeFogOn()) return false;
  vrx::ScopedMarker marker(renderer, "VolumeFogRender");
  // Only the scattering depends on a directional light; the composite below runs whenever the fog
  // is on.
  if (lights_ != nullptr && !lights_->directionalLights.IsEmpty()) volumeFog_->Scatter(renderer);
  volumeFog_->Composite(renderer, sp::TextureOf(current), depth, spare, view_.renderScaleX, view_.renderScaleY);
  return true;
}

void SceneRenderer::PrepareParticleFog(vrx::Renderer* renderer) {
  if (particleFog_ != nullptr) particleFog_->Compute(renderer, accumulator_.particleFogs, frameTime_);
}

void SceneRenderer::UpdateParticleFogs(vrx::Renderer* renderer) {
  if (particleFog_ == nullptr) return;
  // Held over the whole loop, so the list is walked and the fogs are updated under the manager's
  // mutex. The mutex is recursive, so the same thread may lock it again inside these calls.
  plat::ScopedLock<plat::RecursiveMutex> lock(particleFog_->GetMutex());
  for (ParticleFogRenderer* fog : accumulator_.particleFogs) {
    if (fog == nullptr) continue;
    fog->DrawTexture(renderer, quad_);
    fog->UpdateGPUBuffer(renderer);
  }
}

}  // namespace tenvo::graphics
