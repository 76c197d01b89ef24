#include "graphics/manager/graphics_render_quality.h"

#include "core/debug/debug_print.h"
#include "core/graphics/light.h"
#include "core/graphics/render_device.h"
#include "savedata/savedata_manager.h"

namespace tenvo::graphics {
namespace {

constexpr int32_t kAnisotropyLevels[] = {0, 2, 8, 16};
constexpr int32_t kAnisotropyLast = 3;
constexpr int32_t kShadowQualityLast = 2;
constexpr int32_t kVolumetricQualityLast = 2;
constexpr int32_t kScreenPassQualityLast = 3;
// The settings file's keys of the options, for the log.
constexpr const char* kOptionKeys[kGraphicsOptionCount] = {
    "draw_distance", "lod_distance", "light_distance", "rendering_scale", "shadow_map", "volumetric_light",
    "ssao", "ssr", "anisotropic_filtering", "anti_aliasing", "dof"};

float DistanceScale(int32_t step) { return 1.0f + 0.5f * static_cast<float>(step); }

// 1.0 at step 0, then 1.5, 3.0, 4.5: the first step is smaller than the next ones.
float LodScale(int32_t step) { return step == 0 ? 1.0f : 1.5f + 1.5f * static_cast<float>(step - 1); }

// 0.5 to 0.9 in tenths below the middle step 5, then 0.2 a step: 1.0 at 5, 2.0 at 10, 4.0 at 20.
float RenderingScale(int32_t step) {
  return step < 5 ? 0.5f + 0.1f * static_cast<float>(step) : 1.0f + 0.2f * static_cast<float>(step - 5);
}

// The step of an option that indexes a table: a byte past the table's last row takes that row.
// It is logged when the record did not hold that row already, so the options applied one by one
// at start-up log a bad byte once.
int32_t TableStep(uint32_t option, int32_t value, int32_t last, bool heldLast) {
  if (value <= last) return value;
  if (!heldLast) {
    VRX_LOG(3, "The graphics option %s is %d, past its last step %d: %d is used", kOptionKeys[option],
            static_cast<int>(value), static_cast<int>(last), static_cast<int>(last));
  }
  return last;
}

}  // namespace

void ApplyGraphicsOption(RenderQuality& quality, const savedata::SystemSaveData& data) {
  const uint8_t* settings = data.GetSettings();
  int32_t value[kGraphicsOptionCount];
  bool valid[kGraphicsOptionCount];
  for (uint32_t i = 0; i < kGraphicsOptionCount; ++i) {
    value[i] = settings[savedata::SystemSaveData::kSettingGraphicsFirst + i];
    valid[i] = IsGraphicsOptionValue(i, value[i]);
  }
  if (valid[kOptionDrawDistance]) quality.distanceScale = DistanceScale(value[kOptionDrawDistance]);
  if (valid[kOptionLodDistance]) quality.lodScale = LodScale(value[kOptionLodDistance]);
  if (valid[kOptionRenderingScale]) quality.renderingScale = RenderingScale(value[kOptionRenderingScale]);
  quality.shadowQuality = TableStep(kOptionShadowMap, value[kOptionShadowMap], kShadowQualityLast,
                                    quality.shadowQuality == kShadowQualityLast);
  quality.volumetricQuality = TableStep(kOptionVolumetricLight, value[kOptionVolumetricLight], kVolumetricQualityLast,
                                        quality.volumetricQuality == kVolumetricQualityLast);
  quality.anisotropy = kAnisotropyLevels[TableStep(kOptionAnisotropicFiltering, value[kOptionAnisotropicFiltering],
                                                   kAnisotropyLast,
                                                   quality.anisotropy == kAnisotropyLevels[kAnisotropyLast])];
  quality.ssaoQuality =
      TableStep(kOptionSsao, value[kOptionSsao], kScreenPassQualityLast, quality.ssaoQuality == kScreenPassQualityLast);
  quality.ssrQuality =
      TableStep(kOptionSsr, value[kOptionSsr], kScreenPassQualityLast, quality.ssrQuality == kScreenPassQualityLast);
  const int32_t mode = value[kOptionAntiAliasing];
  if (mode <= 3) {
    quality.fxaa = mode == 1;
    quality.smaa = mode == 2 || mode == 3;
    quality.taa = mode == 3;
  }
  quality.depthOfField = value[kOptionDepthOfField] != 0;
  // The light fades of every render flow reach out to their far clip times this scale.
  if (valid[kOptionLightDistance]) vrx::Light::distanceScale.store(DistanceScale(value[kOptionLightDistance]));
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) device->SetMaxAnisotropy(quality.anisotropy);
}

float GetLightDistanceScale() { return vrx::Light::distanceScale.load(); }

}  // namespace tenvo::graphics
