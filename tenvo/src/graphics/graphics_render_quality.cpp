/*
 * Turns saved graphics option bytes into render quality values through step formulas and a lookup
 * table. ApplyGraphicsOption checks every byte before setting anything, then writes only the
 * fields whose bytes passed. The light distance goes to a file-wide atomic instead, which
 * GetLightDistanceScale reads back.
 */
#include "graphics/graphics_render_quality.h"

#include <atomic>

#include "core/graphics/render_device.h"
#include "savedata/savedata_manager.h"

namespace tenvo::graphics {
namespace {

constexpr int32_t kAnisotropyLevels[] = {0, 2, 8, 16};

// Written by the update thread when an option changes, read by the render thread's culling.
std::atomic<float> g_lightDistanceScale{1.0f};

// Shared by draw distance and light distance: step 0 gives 1.0, step 1 gives 1.5, step 3 gives
// 2.5.
float DistanceScale(int32_t step) { return 1.0f + 0.5f * static_cast<float>(step); }

// 1.0 at step 0, then 1.5, 3.0, 4.5: the first step is smaller than the next ones.
float LodScale(int32_t step) { return step == 0 ? 1.0f : 1.5f + 1.5f * static_cast<float>(step - 1); }

// 0.5 to 0.9 in tenths below the middle step 5, then 0.2 a step: 1.0 at 5, 2.0 at 10, 4.0 at 20.
float RenderingScale(int32_t step) {
  return step < 5 ? 0.5f + 0.1f * static_cast<float>(step) : 1.0f + 0.2f * static_cast<float>(step - 5);
}

}  // namespace

void ApplyGraphicsOption(RenderQuality& quality, const savedata::SystemSaveData& data) {
  const uint8_t* settings = data.GetSettings();
  int32_t value[kGraphicsOptionCount];
  bool valid[kGraphicsOptionCount];
  // An option whose byte fails the check keeps its earlier value, so one bad byte does not disturb
  // the others.
  for (uint32_t i = 0; i < kGraphicsOptionCount; ++i) {
    value[i] = settings[savedata::SystemSaveData::kSettingGraphicsFirst + i];
    valid[i] = IsGraphicsOptionValue(i, value[i]);
  }
  if (valid[kOptionDrawDistance]) quality.distanceScale = DistanceScale(value[kOptionDrawDistance]);
  if (valid[kOptionLodDistance]) quality.lodScale = LodScale(value[kOptionLodDistance]);
  if (valid[kOptionRenderingScale]) quality.renderingScale = RenderingScale(value[kOptionRenderingScale]);
  if (valid[kOptionShadowMap]) quality.shadowQuality = value[kOptionShadowMap];
  if (valid[kOptionVolumetricLight]) quality.volumetricQuality = value[kOptionVolumetricLight];
  // The validity flag also guards the array index; step 2 reads 8.
  if (valid[kOptionAnisotropicFiltering]) quality.anisotropy = kAnisotropyLevels[value[kOptionAnisotropicFiltering]];
  if (valid[kOptionSsao]) quality.ssaoQuality = value[kOptionSsao];
  if (valid[kOptionSsr]) quality.ssrQuality = value[kOptionSsr];
  if (valid[kOptionAntiAliasing]) {
    const int32_t mode = value[kOptionAntiAliasing];
    // All three switches are rewritten together: 1 is FXAA alone, 2 SMAA alone, 3 SMAA with TAA.
    quality.fxaa = mode == 1;
    quality.smaa = mode == 2 || mode == 3;
    quality.taa = mode == 3;
  }
  if (valid[kOptionDepthOfField]) quality.depthOfField = value[kOptionDepthOfField] != 0;
  if (valid[kOptionLightDistance]) g_lightDistanceScale.store(DistanceScale(value[kOptionLightDistance]));
  // Runs even when the anisotropy byte was rejected, passing on the value the quality already
  // held.
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) device->SetMaxAnisotropy(quality.anisotropy);
}

float GetLightDistanceScale() { return g_lightDistanceScale.load(); }

}  // namespace tenvo::graphics
