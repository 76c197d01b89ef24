/*
 * Turns the differences between two render qualities into a set of bits, then carries out the work
 * for each bit with the render and device locks held. The comparison takes no lock, so an
 * unchanged quality costs no stall.
 */
#include "graphics/manager/graphics_options.h"

#include <cmath>

#include "core/graphics/render_device.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "platform/plat_sync.h"

namespace tenvo::graphics {
namespace {

// An absolute tolerance, far below the smallest step of the option scales (0.1 for the rendering
// scale), so it hides rounding noise but no real choice.
constexpr float kFloatChange = 1.1920929e-7f;

bool Differs(float a, float b) { return std::fabs(a - b) > kFloatChange; }

// What the change needs, before anything is locked.
uint32_t ChangesBetween(const RenderQuality& previous, const RenderQuality& current) {
  // The table rows are compared, not the quality numbers: two qualities whose rows share map size
  // and split count need no rebuild.
  const ShadowQualityRow& before = SceneRenderer::GetShadowQualityRow(previous.shadowQuality);
  const ShadowQualityRow& after = SceneRenderer::GetShadowQualityRow(current.shadowQuality);
  const bool shadowRows = before.mapSize != after.mapSize || before.splitCount != after.splitCount;
  uint32_t changes = 0;
  if (Differs(previous.renderingScale, current.renderingScale)) changes |= kChangedRenderingScale;
  if (shadowRows) changes |= kChangedShadowMaps;
  if (previous.volumetricQuality != current.volumetricQuality) changes |= kChangedVolumeFog;
  if (previous.ssaoQuality != current.ssaoQuality) changes |= kChangedSSAO;
  if (previous.ssrQuality != current.ssrQuality) changes |= kChangedSSR;
  // Shadow rows count here as well, so a changed map size alone gives 0x02 | 0x20 = 0x22.
  if (Differs(previous.distanceScale, current.distanceScale) || Differs(previous.lodScale, current.lodScale) ||
      shadowRows) {
    changes |= kChangedDistances;
  }
  if (previous.anisotropy != current.anisotropy) changes |= kChangedSamplers;
  return changes;
}

}  // namespace

uint32_t ApplyRenderQualityChange(const RenderQuality& previous, const RenderQuality& current, SceneRenderer& renderer,
                                  const RenderQualityChangeLinks& links) {
  const uint32_t changes = ChangesBetween(previous, current);
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (changes == 0 || device == nullptr) return 0;
  // The render thread draws nothing while the parts it uses are made again. The render lock comes
  // before the device's, in the order the frame takes them.
  plat::ScopedLock<plat::RecursiveMutex> render(device->GetContextMutex());
  plat::ScopedLock<plat::RecursiveMutex> lock(device->GetDeviceMutex());
  // Comes before every step below, because those replace resources that work already submitted may
  // still use.
  device->Flush();
  // A null link skips only the call; the bit stays set in the returned value.
  if ((changes & kChangedRenderingScale) != 0 && links.applyRenderingScale != nullptr) {
    links.applyRenderingScale(links.context, current.renderingScale);
  }
  if ((changes & kChangedShadowMaps) != 0) renderer.RebuildShadowMaps(current.shadowQuality);
  if ((changes & kChangedVolumeFog) != 0) renderer.RecreateVolumeFog(current.volumetricQuality);
  if ((changes & kChangedSSAO) != 0) renderer.RecreateSSAO(current.ssaoQuality);
  if ((changes & kChangedSSR) != 0) renderer.RecreateSSR(current.ssrQuality);
  if ((changes & kChangedDistances) != 0 && links.reapplyDistances != nullptr) links.reapplyDistances(links.context);
  // No level is passed, so the device must already hold the new anisotropy; ApplyGraphicsOption
  // hands it over through SetMaxAnisotropy.
  if ((changes & kChangedSamplers) != 0) device->RecreateSamplerStates();
  return changes;
}

}  // namespace tenvo::graphics
